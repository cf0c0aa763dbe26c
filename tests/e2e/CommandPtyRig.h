// The engine with the answer state machine and the command table over real
// serial components, its units found on their pseudo-terminals.
#pragma once

#include "QtWait.h"
#include "commands/CommandRig.h"
#include "receive/PtyRig.h"

namespace dvt::testing_fakes {

struct CommandPtyRig : PtyRigBase {
    ScriptedDialogs dialogs;
    TAnswerMachine answers{engine, dialogs};
    TCommands commands{engine, answers, dialogs};

    explicit CommandPtyRig(int unitCount) : PtyRigBase(unitCount) {
        AddKeyTexts(ctx);
        answers.Bind();
        engine.BitBtnFindDevClick();
        EXPECT_TRUE(testing_wait::WaitFor([&] { return ctx.DevicesFound == unitCount; }, testing_wait::kPatienceMs));
        log.lines.clear();
        ctx.ChipSelected = 1;
    }
};

}  // namespace dvt::testing_fakes
