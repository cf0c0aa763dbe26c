// The engine with four real serial components (Qt SerialPort) and simulated
// units on pseudo-terminals, inside the Qt event loop of a GUI suite.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReceiveFakes.h"
#include "SimUnit.h"
#include "TComm.h"

namespace dvt::testing_fakes {

struct PtyRigBase {
    std::unique_ptr<DvtContext> ctxPtr = MakeContext();
    DvtContext& ctx = *ctxPtr;
    RecordingInfoLog log;
    RecordingEngineHost host;
    FakeLister lister;
    FakeGauge gauges[4];
    ChannelEngine engine{ctx, log, host, lister};
    std::vector<std::unique_ptr<TComm>> comms;
    std::vector<std::unique_ptr<sim::SimUnit>> units;

    explicit PtyRigBase(int unitCount) {
        AddTestTexts(ctx);
        for (int n = 1; n <= 4; ++n) {
            comms.push_back(std::make_unique<TComm>(n, &engine));
            ctx.Ch(n).Comm = comms.back().get();
            ctx.Ch(n).Gauge = &gauges[n - 1];
        }
        engine.SetDelay({});
        for (int i = 0; i < unitCount; ++i) {
            units.push_back(std::make_unique<sim::SimUnit>());
            std::string err;
            EXPECT_TRUE(units.back()->Start(&err)) << err;
            lister.ports.push_back(units.back()->PortPath());
        }
    }
    ~PtyRigBase() {
        for (auto& c : comms) c->Close();
    }
    // The unit on channel n's port.
    sim::SimUnit* UnitOf(int n) {
        for (auto& u : units)
            if (u->PortPath() == ctx.Ch(n).PortName) return u.get();
        return nullptr;
    }
};

}  // namespace dvt::testing_fakes
