// The engine, the answer state machine and the command table over fake serial
// components: a test reads what each channel sent (as a unit decodes it) and
// feeds the unit's answers back through the receive path. The texts a test
// reads are their own keys, so a log line names the key it came from; every
// other text is the shipped English one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandButtons.h"
#include "FormatText.h"
#include "HdlChkCmdAT1.h"
#include "RunGuard.h"
#include "ShippedTexts.h"
#include "receive/ReceiveFakes.h"
#include "SimUnit.h"
#include "UnitDecode.h"

namespace dvt::testing_fakes {

inline void AddKeyTexts(DvtContext& ctx) {
    static const char* kChannelStems[] = {
        "Erasechipoperationsucc", "StartingChipProg", "Thechipisempty", "Thechipisnotempty",
        "WriteEEPDataMem", "StartDataValid", "StartFlashDataValid", "Programmingoperationsucc",
        "WriteConfigByteoperationsucc", "Flashdatavalidationsucc", "StartEEPDataValid",
        "EEPdatavalidationsucc", "WriteConfigData", "MainFlashreadsuccStartreadingEEPdata",
        "MainFlashreadsucc", "ReadEEPdatasucc", "Operationtimeout"};
    for (int n = 1; n <= 4; ++n) {
        for (const char* stem : kChannelStems) {
            const std::string key = ChannelKey("cstC", n, stem);
            ctx.MessageTexts[key] = key;
        }
        const std::string buf = ChannelKey("cstC", n, "BufAddr");
        ctx.MessageTexts[buf] = buf + " %d %d %d";
        ctx.MessageTexts[ChannelKey("cstProg", n, "OpTimeOut")] = ChannelKey("cstProg", n, "OpTimeOut");
        ctx.MessageTexts[ChannelKey("cstDownLoadAccuSS", n)] = ChannelKey("cstDownLoadAccuSS", n);
    }
    for (const char* key : {"cstChipNChipErase", "cstProgDownData", "cstChipNchipnull", "cstChipNStartchipprog",
                            "cstChipNStartDataValid", "cstChipNWriteFuseByte", "cstChipWriteUseRowAndSecu",
                            "cstChipNRetrieveChipUserSign", "cstChipNWriteChipUserSign", "cstChipNReadChip"})
        ctx.MessageTexts[key] = std::string(key) + " %d";
    for (const char* key : {"cstReadchipMainFlash", "cstDevNotConn", "cstDeviceNotConnected", "cstChipTySelAndConf",
                            "cstLoadTargetFile", "cstStrDefErrVerify", "cstStrDefErrPktChkSum",
                            "cstStrDefRdPrtErr", "cstStrDefErrNotEmpty", "cstStrDefErrExeCmd"})
        ctx.MessageTexts[key] = key;
    ctx.MessageTexts["cstAllDataCheckSum"] = "cstAllDataCheckSum %x";
    ctx.MessageTexts["cstErrStrDefFormatS"] = "cstErrStrDefFormatS ";
    ctx.MessageTexts["cstStrDefErrPkt"] = "cstStrDefErrPkt";
    ctx.MessageTexts["cstStrDefOperSUcces"] = "cstStrDefOperSUcces";
}

struct CommandRig : EngineRig {
    ScriptedDialogs dialogs;
    TAnswerMachine answers{engine, dialogs};
    TCommands commands{engine, answers, dialogs};
    int collects = 0;
    bool userRowBox = false;
    std::vector<std::string> views;  // view refreshes, in order

    explicit CommandRig(int found = 4) {
        LoadShippedTexts(ctx);
        AddTestTexts(ctx);
        AddKeyTexts(ctx);
        answers.Bind();
        answers.SetRandom([] { return std::uint8_t(0x5A); });
        commands.Hooks().CollectProgOptions = [this](TChipSettings&) {
            ++collects;
            return true;
        };
        commands.Hooks().PrgUserRowTicked = [this] { return userRowBox; };
        AnswerHooks& h = answers.Hooks();
        h.ShowFlashData = [this](std::int64_t a, std::int64_t b) {
            views.push_back("ShowFlashData " + std::to_string(a) + ".." + std::to_string(b));
        };
        h.ShowFileSummary = [this](std::int64_t a, std::int64_t b) {
            views.push_back("ShowFileSummary " + std::to_string(a) + ".." + std::to_string(b));
        };
        h.ShowEepData = [this] { views.push_back("ShowEepData"); };
        h.ShowEepSummary = [this] { views.push_back("ShowEepSummary"); };
        for (int n = 1; n <= found; ++n) {
            ctx.Ch(n).Found = 1;
            comms[n - 1].open = true;
        }
        ctx.ChipSelected = 1;
        ctx.TargetFileLoaded = 1;
        Chip(0x20, 12, 512);
    }

    // A chip of the family with `kb` KB of flash (or bytes with bit 15) at 0.
    void Chip(std::uint8_t family, std::uint16_t flashSize, std::uint16_t eepromSize, std::uint32_t base = 0) {
        TChipSettings& s = ctx.ChipSettings;
        s.FamilyCode = family;
        s.FlashSize = flashSize;
        s.EepromSize = eepromSize;
        s.FlashBase = base;
        s.FlashEnd = base + FlashSizeBytes(flashSize) - 1;
    }

    std::size_t Sent(int n) const { return comms[n - 1].writes.size(); }
    unit::Packet Last(int n) const {
        const auto& w = comms[n - 1].writes;
        return w.empty() ? unit::Packet{} : unit::DecodeFrame(w.back());
    }
    // The unit's answer to the last packet sent on channel n.
    void Reply(int n, const Bytes& payload) { Raw(n, sim::SlipFrame(sim::AnswerPacket(Last(n).Bytes, payload))); }
    void Status(int n, std::uint8_t status) { Reply(n, {status}); }
    void Raw(int n, const Bytes& bytes) { engine.CommReceiveData(n, bytes); }

    // The line of an action refused while units run, in the context's language.
    std::string Held(HeldAction a) const {
        const std::string text = ctx.Msg(HeldActionKey(a));
        EXPECT_FALSE(text.empty()) << HeldActionKey(a);
        return text;
    }
    bool Logged(const std::string& line) const {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
    int LinesStartingWith(const std::string& prefix) const {
        return int(std::count_if(log.lines.begin(), log.lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// Answers the last packet sent on channel n as a unit whose chip holds the
// loaded images would.
inline void ServeOne(CommandRig& r, int n) {
    const unit::Packet p = r.Last(n);
    if (p.Command == 0x9B) {
        const std::uint64_t at = BlockFirstRow(r.ctx.ChipSettings.FlashBase, p.Parameter) * 16;
        r.Reply(n, Bytes(r.ctx.FlashImage.begin() + std::ptrdiff_t(at), r.ctx.FlashImage.begin() + std::ptrdiff_t(at + 4096)));
    } else if (p.Command == 0x9D) {
        r.Reply(n, Bytes(r.ctx.EepromImage.begin(), r.ctx.EepromImage.begin() + r.ctx.ChipSettings.EepromSize));
    } else {
        r.Status(n, 0x00);
    }
}

// Answers as ServeOne until the channel is idle or `failAt` (a packet count
// from 0) is reached, where it answers `failStatus` instead. Returns the
// commands (and parameters) seen.
inline std::vector<std::string> Serve(CommandRig& r, int n, int failAt = -1, std::uint8_t failStatus = 0x45) {
    std::vector<std::string> seen;
    for (int k = 0; r.ctx.Ch(n).Busy && k < 10000; ++k) {
        const unit::Packet p = r.Last(n);
        char name[16];
        std::snprintf(name, sizeof name, "%02X/%X", p.Command, p.Parameter);
        seen.push_back(p.Command == 0x53 ? "53" : name);
        if (k == failAt) r.Status(n, failStatus);
        else ServeOne(r, n);
    }
    return seen;
}

inline void FillPattern(CommandRig& r) {
    for (std::size_t i = 0; i < 64 * 1024; ++i) r.ctx.FlashImage[i] = std::uint8_t(i * 13 + 1);
    for (std::size_t i = 0; i < kEepromImageSize; ++i) r.ctx.EepromImage[i] = std::uint8_t(i * 3 + 7);
}

// Reproducible line noise: bytes from a linear congruential generator, so a
// failing case can be replayed.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : seed_(seed) {}
    Bytes operator()(std::size_t n) {
        Bytes b(n);
        for (std::uint8_t& x : b) {
            seed_ = seed_ * 1664525u + 1013904223u;
            x = std::uint8_t(seed_ >> 24);
        }
        return b;
    }

private:
    std::uint32_t seed_;
};

}  // namespace dvt::testing_fakes
