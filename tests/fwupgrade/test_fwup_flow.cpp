// The wizard's flow against the simulated loader: identification, upgrade and
// verify with every fault switch, driven tick by tick on a simulated clock.
#include <gtest/gtest.h>

#include <map>

#include "FwUpFlow.h"
#include "SimLoader.h"

namespace dvt::fwup {
namespace {

using test::Fault;

// Runs the wizard and its upgrade and verify operations against a simulated loader, without
// windows or real time. The harness stands in for both views, so log lines, captions, timers and
// bar positions land in plain fields the tests compare. No timer fires by itself: Identify ticks
// the identification timer, and RunProgress fires the transmit or receive timer until the
// operation finishes. Time is merely added up, timer intervals in elapsedMs and the link's waits
// in waitedMs. A typical test identifies the unit, sets a fault on the loader, presses a button
// and checks the last message box.
struct Harness : IWizardView, IProgressView {
    const FirmwareData& fw = BuiltInFirmware();
    // Declaration order matters from here on: the device points at the loader, the link uses the
    // device and the wizard uses the link and the dialogs, so each must be constructed before its
    // user.
    test::SimLoader loader{fw};
    test::FakeDevice device{&loader};
    int waitedMs = 0;
    FwUpLink link{device, [this](int ms) { waitedMs += ms; }};
    ScriptedDialogs dialogs;
    // The fields below are not yet constructed when the wizard gets *this, so its constructor may
    // keep the view but must not call it.
    FwUpWizard wizard{link, fw, *this, dialogs};

    std::vector<std::string> log, deviceList;
    std::string listText, devLabel = "设备......", caption, progressCaption, progressText;
    bool buttons = true, idTimer = false, windowClosed = false;
    int progressMax = 0, progressPos = 0, polls = 0, elapsedMs = 0, runs = 0;
    std::map<FwTimer, int> timers;  // running timers and their intervals
    // Points at an operation local to RunProgress, so it is non-null only while that loop runs.
    FwUpOperation* op = nullptr;

    void AddLog(const std::string& l) override { log.push_back(l); }
    void ClearLog() override { log.clear(); }
    // The wizard and the progress dialog share this override; op decides whose caption it is.
    void SetCaption(const std::string& t) override { (op ? progressCaption : caption) = t; }
    void SetDeviceList(const std::vector<std::string>& s, const std::string& t) override {
        deviceList = s;
        listText = t;
    }
    void SetDevLabel(const std::string& t) override { devLabel = t; }
    void SetOpButtonsEnabled(bool on) override { buttons = on; }
    void SetIdTimer(bool on) override { idTimer = on; }
    void CloseWindow() override { windowClosed = true; }
    // Runs the whole operation before returning, as a modal dialog would. The result is 0xEE when
    // the operation did not finish, either because no timer was left running or because the guard
    // ran out.
    std::uint8_t RunProgress(std::uint8_t mode) override {
        ++runs;
        FwUpOperation operation(link, fw, mode, *this);
        // Must be set before FormShow, or a caption set there would overwrite the wizard's own.
        op = &operation;
        operation.FormShow();
        // the timers fire in turn: the dialog only ever runs one of them
        for (int guard = 0; !operation.Finished() && guard < 100000; ++guard) {
            if (timers.count(FwTimer::Tx)) {
                // The interval is added before the tick, because the tick may stop its timer and
                // operator[] would then put it back with 0 ms.
                elapsedMs += timers[FwTimer::Tx];
                operation.TimerTxTimer();
            } else if (timers.count(FwTimer::Rx)) {
                elapsedMs += timers[FwTimer::Rx];
                ++polls;
                operation.TimerRxTimer();
            } else {
                // With no timer running nothing can finish the operation any more, so the loop
                // gives up and the caller gets 0xEE.
                break;
            }
        }
        op = nullptr;
        return operation.Finished() ? operation.OpResult() : std::uint8_t(0xEE);
    }

    void SetText(const std::string& t) override { progressText = t; }
    void SetMaximum(int m) override { progressMax = m; }
    void SetPosition(int p) override {
        // Checks the bar on each move in every test, so the maximum has to be set before the first
        // position above 0.
        EXPECT_LE(p, progressMax);
        progressPos = p;
    }
    void StartTimer(FwTimer t, int ms) override { timers[t] = ms; }
    void StopTimer(FwTimer t) override { timers.erase(t); }
    void CloseDialog() override {}

    // Ticks until the wizard switches its timer off, 50 times at most. Running out of ticks is not
    // reported here, so tests that depend on the result check DeviceFound.
    void Identify() {
        wizard.FormShow();
        for (int i = 0; idTimer && i < 50; ++i) wizard.Timer1Timer();
    }
    // Needs at least one box shown, since back() on an empty vector is undefined.
    const ScriptedDialogs::Shown& LastBox() const { return dialogs.shown.back(); }
};

TEST(FwUpWizardFlow, StartUpShowsTheBannerAndIdentifiesTheUnit) {
    Harness h;
    h.Identify();
    ASSERT_GE(h.log.size(), 7u);
    EXPECT_EQ(h.log[0], " *----------------------------------------------------*");
    EXPECT_EQ(h.log[1], " *    DravikT36 Firmware_V1 Upgrade, 2025-03-28     *");
    EXPECT_EQ(h.log[3], " *            更新区 CheckSum 1 = 0x830F              *");
    EXPECT_EQ(h.log[4], " *            更新区 CheckSum 2 = 0x438C              *");
    EXPECT_EQ(h.log[6], "");
    EXPECT_EQ(h.caption, "DravikT36 Firmware_V1 Upgrade Wizard - VI39");
    EXPECT_EQ(h.deviceList, std::vector<std::string>{"FT5ZQ2K1"});
    EXPECT_TRUE(h.wizard.DeviceFound());
    EXPECT_EQ(h.devLabel, "DravikT36AT Loader V5");
    EXPECT_EQ(h.loader.idQueries, 1);
}

// Each row gives the loader's answer and what must remain visible afterwards. A wrong name changes
// the label but logs no "not found" line; count 0 and silence do the reverse. Only silence makes
// the wizard ask again, four queries in all.
TEST(FwUpWizardFlow, IdentificationOutcomes) {
    const struct {
        const char* what;
        std::string name;
        Fault fault;
        bool silent;
        bool found;
        std::string label;
        bool notFoundLine;
        int queries;
    } cases[] = {
        {"match", "DravikT36AT Loader V5", Fault::None, false, true, "DravikT36AT Loader V5", false, 1},
        {"another name", "DravikT36XX Loader", Fault::None, false, false, "设备不匹配，请检查并确认", false, 1},
        {"name too short", "DravikT36A", Fault::None, false, false, "设备不匹配，请检查并确认", false, 1},
        {"count 0", "DravikT36AT Loader V5", Fault::IdCountZero, false, false, "设备......", true, 1},
        {"silence", "", Fault::None, true, false, "设备......", true, 4},
    };
    for (const auto& c : cases) {
        Harness h;
        h.loader.name = c.name.empty() ? "x" : c.name;
        h.loader.fault = c.fault;
        if (c.silent) h.device.Close(), h.loader.vanished = false;
        // A fake device without a loader records what is written and answers nothing, which gives
        // the silent case.
        test::FakeDevice quiet{nullptr};
        FwUpLink quietLink{quiet, nullptr};
        // Both wizards report to the same harness, so just one of them may be started per case.
        FwUpWizard quietWizard{quietLink, h.fw, h, h.dialogs};
        FwUpWizard& w = c.silent ? quietWizard : h.wizard;
        w.FormShow();
        // Identify is bound to h.wizard, so its loop is repeated here for whichever wizard was
        // chosen.
        for (int i = 0; h.idTimer && i < 50; ++i) w.Timer1Timer();
        EXPECT_FALSE(h.idTimer) << c.what;
        EXPECT_EQ(w.DeviceFound(), c.found) << c.what;
        EXPECT_EQ(h.devLabel, c.label) << c.what;
        EXPECT_EQ(h.log.back() == "未发现设备!，请检查连接！", c.notFoundLine) << c.what;
        if (c.silent) {
            // No loader counts queries here, so they are counted on the wire: a query frame holds
            // the byte A3 once, and four queries therefore give four.
            EXPECT_EQ(std::count(quiet.written.begin(), quiet.written.end(), 0xA3), c.queries) << c.what;
        } else {
            EXPECT_EQ(h.loader.idQueries, c.queries) << c.what;
        }
    }
}

// Identify is not called, so no unit has been found. Both buttons must stop before RunProgress,
// which runs == 0 proves, and each shows its own error box.
TEST(FwUpWizardFlow, UpgradeBeforeIdentificationReportsACommunicationError) {
    Harness h;
    h.wizard.SpdBtnDownLoadClick();
    h.wizard.SpdBtnVerifyClick();
    EXPECT_EQ(h.runs, 0);
    ASSERT_EQ(h.dialogs.shown.size(), 2u);
    for (const auto& box : h.dialogs.shown) {
        EXPECT_EQ(box.text, "串口同通讯错误！");
        EXPECT_EQ(box.kind, MsgKind::Error);
    }
    EXPECT_EQ(h.dialogs.beeps, 0);
}

TEST(FwUpWizardFlow, UpgradeWritesSixteenBlocksInOrderThenVerifies) {
    Harness h;
    h.Identify();
    h.wizard.SpdBtnDownLoadClick();
    std::vector<std::uint16_t> expect;
    // Addresses step by 0x400 while a block holds 2048 bytes, so one address covers two bytes.
    // From 0x2000 to 0x5C00 that makes 0x3C00 / 0x400 + 1 = 16 blocks.
    for (std::uint16_t a = 0x2000; a <= 0x5C00; a += 0x400) expect.push_back(a);
    EXPECT_EQ(h.loader.blockAddresses, expect);
    // Compares as many bytes as the loader's memory holds, so the image must be at least that
    // long.
    EXPECT_TRUE(std::equal(h.loader.memory.begin(), h.loader.memory.end(), h.fw.image.begin()));
    EXPECT_EQ(h.progressCaption, "Firmware Program Dialog");
    EXPECT_EQ(h.progressText, "Programming the Block...");
    EXPECT_EQ(h.progressMax, 16);
    EXPECT_EQ(h.progressPos, 16);
    EXPECT_EQ(h.LastBox().text, "操作成功！/Operation Success!");
    EXPECT_EQ(h.LastBox().kind, MsgKind::Information);
    EXPECT_EQ(h.dialogs.beeps, 1);
    EXPECT_EQ(h.log.back(), "操作成功！/Operation Success!");
    // Each block costs one transmit and one receive tick, 60 ms together, so 16 blocks take 960
    // ms. Identification ticks are not counted in elapsedMs.
    EXPECT_EQ(h.elapsedMs, 16 * (40 + 20));
    // The link's waits add up over Identify and the upgrade, since the counter is not reset
    // between them.
    EXPECT_EQ(h.waitedMs, 50 + 200);

    // Uses the same harness, so the loader's memory still holds the image just written and the
    // sums can match.
    h.wizard.SpdBtnVerifyClick();
    EXPECT_EQ(h.loader.verifyCommands, 1);
    EXPECT_EQ(h.progressCaption, "Firmware Verification Dialog");
    EXPECT_EQ(h.progressText, "Verify the Program Block...");
    EXPECT_EQ(h.progressPos, 100);
    EXPECT_EQ(h.LastBox().text, "操作成功！/Operation Success!");
    EXPECT_EQ(h.dialogs.beeps, 2);
}

// Ties the simulator's sums to the ones stored with the image. If the image changes without its
// sums, this fails along with the successful verify above.
TEST(FwUpWizardFlow, TheLoadersSumsOfTheTestImageAreTheExpectedSums) {
    const FirmwareData& fw = BuiltInFirmware();
    EXPECT_EQ(test::SimLoader::Sum1(fw.image), fw.expectedSum1);
    EXPECT_EQ(test::SimLoader::Sum2(fw.image), fw.expectedSum2);
}

// Two ways to the same message: with no fault the memory was never programmed, and with WrongSums
// it was programmed correctly but the loader reports other sums.
TEST(FwUpWizardFlow, VerifyOfAnUnwrittenUnitOrWrongSumsReportsTheSumMismatch) {
    for (Fault f : {Fault::None, Fault::WrongSums}) {
        Harness h;
        h.Identify();
        if (f == Fault::WrongSums) h.wizard.SpdBtnDownLoadClick();  // written, then misreported
        // Set after the upgrade, so that the upgrade itself runs undisturbed.
        h.loader.fault = f;
        h.wizard.SpdBtnVerifyClick();
        EXPECT_EQ(h.LastBox().text, "总数据校验和不一致！");
        EXPECT_EQ(h.LastBox().kind, MsgKind::Error);
    }
}

TEST(FwUpWizardFlow, EachFaultEndsTheUpgradeWithItsOwnResult) {
    // Blocks count from 0, so blocks 0 to 4 succeed and the sixth one meets the fault.
    const int k = 5;
    // A loader that goes silent has stored k = 5 blocks and is polled 100 times before the
    // timeout. One that answers badly has already stored the block, so 6 are counted and the first
    // answer ends the upgrade. Status 0x55 has no text of its own and gets the general failure
    // message.
    const struct {
        const char* what;
        Fault fault;
        std::uint8_t status;
        std::string text;
        int blocks;   // blocks the loader stored
        int maxPolls;  // polls of the last block at most
    } cases[] = {
        {"silence from block k", Fault::SilentFromBlock, 0, "串口接收超时！", k, 100},
        {"NAK status 73", Fault::NakStatus, 73, "编程过程出错，数据无法写入！", k + 1, 1},
        {"NAK status without a text", Fault::NakStatus, 0x55, "操作失败/(Operation Failed!)", k + 1, 1},
        {"wrong ack check value", Fault::WrongAckCheck, 0, "数据包校验和不正确！", k + 1, 1},
        {"ack length 0", Fault::AckLengthZero, 0, "数据包的数据与其长度值不一致！", k + 1, 1},
        {"bad escape", Fault::BadEscape, 0, "数据包格式不对！", k + 1, 1},
        {"short ack", Fault::ShortAck, 0, "数据包长度与其指示不一致！", k + 1, 1},
        {"vanished device", Fault::VanishAtBlock, 0, "串口接收超时！", k, 100},
    };
    for (const auto& c : cases) {
        Harness h;
        h.Identify();
        // The fault is set after Identify, so that identification succeeds first.
        h.loader.fault = c.fault;
        h.loader.block = k;
        h.loader.status = c.status;
        h.wizard.SpdBtnDownLoadClick();
        EXPECT_EQ(h.LastBox().text, c.text) << c.what;
        EXPECT_EQ(h.LastBox().kind, MsgKind::Error) << c.what;
        EXPECT_EQ(h.dialogs.beeps, 0) << c.what;
        EXPECT_EQ(int(h.loader.blockAddresses.size()), c.blocks) << c.what;
        // every block before k took one poll
        EXPECT_EQ(h.polls, k + c.maxPolls) << c.what;
    }
}

// Without a closing delimiter the link cannot tell whether more bytes will come, so it waits until
// the last poll and then decodes what it has. The other 15 blocks take one poll each and block 3
// takes all 100.
TEST(FwUpWizardFlow, AnUnclosedAcknowledgementIsTakenOnTheLastPoll) {
    Harness h;
    h.Identify();
    h.loader.fault = Fault::MissingCloseC0;
    h.loader.block = 3;
    h.wizard.SpdBtnDownLoadClick();
    EXPECT_EQ(h.LastBox().text, "操作成功！/Operation Success!");
    EXPECT_EQ(h.polls, 15 + 100);
}

// The first poll of a block finds part of the answer and must keep it for the second, hence 16 * 2
// = 32 polls. The verify answer has to survive the same split.
TEST(FwUpWizardFlow, AnswersSplitAcrossUsbDeliveriesDoNotEndTheUpgrade) {
    Harness h;
    h.Identify();
    h.loader.fault = Fault::SplitDelivery;
    h.wizard.SpdBtnDownLoadClick();
    EXPECT_EQ(h.LastBox().text, "操作成功！/Operation Success!");
    EXPECT_EQ(h.polls, 16 * 2);
    h.wizard.SpdBtnVerifyClick();
    EXPECT_EQ(h.LastBox().text, "操作成功！/Operation Success!");
}

TEST(FwUpWizardFlow, VerifyStatusAnswersAndSilence) {
    const struct {
        Fault fault;
        std::uint8_t status;
        std::string text;
        int polls;
    } cases[] = {
        {Fault::VerifyStatus, 96, "Flash损坏或出错!", 1},
        {Fault::VerifyStatus, 41, "命令错误或不认识！", 1},
        {Fault::SilentFromBlock, 0, "串口接收超时！", 100},
    };
    for (const auto& c : cases) {
        Harness h;
        h.Identify();
        h.loader.fault = c.fault;
        h.loader.status = c.status;
        // Verify sends no blocks, so the loader is also marked as vanished to get silence here.
        if (c.fault == Fault::SilentFromBlock) h.loader.vanished = true;
        h.wizard.SpdBtnVerifyClick();
        EXPECT_EQ(h.LastBox().text, c.text);
        EXPECT_EQ(h.polls, c.polls);
        // The bar moves with the polls: one answered poll leaves it at 1, a hundred silent ones at
        // 100.
        EXPECT_EQ(h.progressPos, c.polls == 100 ? 100 : 1);  // an answer ends it at once
    }
}

TEST(FwUpWizardFlow, RefreshDisablesTheButtonsUntilFindIdentifiesAgain) {
    Harness h;
    h.Identify();
    ASSERT_TRUE(h.wizard.DeviceFound());
    h.wizard.BitBtnFreshClick();
    EXPECT_FALSE(h.buttons);
    EXPECT_FALSE(h.wizard.DeviceFound());
    EXPECT_FALSE(h.idTimer);
    // The handler is called directly, past the disabled button, so the wizard's own check has to
    // refuse.
    h.wizard.SpdBtnDownLoadClick();
    EXPECT_EQ(h.LastBox().text, "串口同通讯错误！");
    h.wizard.BitBtnFindClick("FT5ZQ2K1");
    EXPECT_TRUE(h.idTimer);
    for (int i = 0; h.idTimer && i < 50; ++i) h.wizard.Timer1Timer();
    EXPECT_TRUE(h.wizard.DeviceFound());
    EXPECT_TRUE(h.buttons);
}

// The failed open must leave the identification timer off, or the wizard would go on querying a
// port that is not open.
TEST(FwUpWizardFlow, FindOnAnUnknownSerialLogsThePortError) {
    Harness h;
    h.Identify();
    h.wizard.BitBtnFindClick("nothere");
    EXPECT_EQ(h.log.back(), "串口错误(COM Port Error!)!");
    EXPECT_FALSE(h.idTimer);
}

TEST(FwUpWizardFlow, ExitClosesTheDeviceAndTheWindow) {
    Harness h;
    h.Identify();
    h.wizard.SpdBtnExitClick();
    EXPECT_FALSE(h.device.IsOpen());
    EXPECT_TRUE(h.windowClosed);
}

TEST(FwUpWizardFlow, StandInDataIsNeverSentToARealUnit) {
    Harness h;
    h.Identify();
    // The refusal depends on the device as well as the data: the same image may be written to a
    // simulated unit.
    h.device.hardware = true;
    FirmwareData standIn = h.fw;
    standIn.standIn = true;
    // This wizard has identified nothing, yet the box shows the refusal and not the communication
    // error, so the data check comes before the device check.
    FwUpWizard w{h.link, standIn, h, h.dialogs};
    // Drops the identification bytes, so that anything found later was sent by the two clicks.
    h.device.written.clear();
    w.SpdBtnDownLoadClick();
    w.SpdBtnVerifyClick();
    EXPECT_EQ(h.runs, 0);
    EXPECT_TRUE(h.device.written.empty());
    ASSERT_EQ(h.dialogs.shown.size(), 2u);
    EXPECT_EQ(h.LastBox().text, kStandInRefusal);
    EXPECT_EQ(h.LastBox().kind, MsgKind::Error);
}

}  // namespace
}  // namespace dvt::fwup
