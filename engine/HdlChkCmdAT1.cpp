/*
 * Carries a channel's running operation forward, one answer of the programmer at a time.
 * HandleAnswer decodes a received frame, DispatchAnswer picks the step by the channel's State, and
 * the step sends the next packet, moves an automatic run to its next operation, or ends the
 * operation. Phase separates the flash part from the EEPROM part, and BlockIndex is the position
 * within it; both must be right before a send, because the send calls are given no block number.
 * An automatic run goes from erase through program and verify to writing the configuration or the
 * user row. Bind has to be called before the engine delivers answers here.
 */
#include "HdlChkCmdAT1.h"

#include <algorithm>
#include <cstring>

#include "ATxComRT.h"
#include "ChannelIo.h"
#include "FormatText.h"
#include "ReportSpans.h"

namespace dvt {

namespace {

// The blank check's own negative result. BlankCheckAnswer reports it with a message of its own
// instead of treating it as a failed exchange.
constexpr std::uint8_t kNotBlank = 0x15;
constexpr std::size_t kDataPos = kPacketHeadSize;  // data of a data answer start here

// Two codes mean success for steps that expect a bare status. Steps that expect data accept only
// lsOk, see TakeData.
bool Good(std::uint8_t status) { return status == lsOk || status == lsOkUnit; }

void Call(const std::function<void()>& f) {
    if (f) f();
}

// Capped at the image size, since the result is used as a copy length into EepromImage and into
// buffers of that size.
std::size_t EepromCount(const TChipSettings& s) { return std::min<std::size_t>(s.EepromSize, kEepromImageSize); }

struct ReportRow {
    std::uint8_t from, to;  // FamilyCode range, first match wins
    ReadReport report;
};

// The row for 0x74 must stay ahead of the 0x70 to 0x7F row, or that family would get the general
// UPDI report. A code in no row, such as 0xB4, has no report.
constexpr ReportRow kInfoReports[] = {
    {0x00, 0x0F, ReadReport::AvrTpiInfo}, {0x10, 0x6F, ReadReport::AvrIspInfo}, {0x74, 0x74, ReadReport::UpdiDxInfo},
    {0x70, 0x7F, ReadReport::UpdiInfo},   {0x80, 0x9F, ReadReport::XmegaInfo},  {0xA0, 0xAF, ReadReport::SamCDLEInfo},
    {0xB0, 0xB0, ReadReport::Sam4LInfo},  {0xB8, 0xB8, ReadReport::Sam4SInfo},  {0xC0, 0xC0, ReadReport::SamG5Info},
};

// Here the UPDI families are listed one by one, so 0x71 has an information report but no user row
// report.
constexpr ReportRow kUserRowReports[] = {
    {0x70, 0x70, ReadReport::UpdiUserRow},     {0x78, 0x78, ReadReport::UpdiUserRow},
    {0x74, 0x74, ReadReport::UpdiDxUserRow},   {0xA0, 0xAF, ReadReport::SamCDLEUserPage},
    {0xB0, 0xB0, ReadReport::Sam4LUserPage},   {0xB8, 0xB8, ReadReport::Sam4SUserPage},
    {0xC0, 0xC0, ReadReport::SamG5UserPage},
};

template <std::size_t N>
ReadReport Lookup(const ReportRow (&rows)[N], std::uint8_t code) {
    for (const ReportRow& r : rows)
        if (code >= r.from && code <= r.to) return r.report;
    return ReadReport::None;
}

}  // namespace

ReadReport ReadInfoReportFor(std::uint8_t familyCode) { return Lookup(kInfoReports, familyCode); }
ReadReport ReadUserRowReportFor(std::uint8_t familyCode) { return Lookup(kUserRowReports, familyCode); }

// The enum value is the index, so a new report needs its name at the same position in this list.
std::string_view ReadReportName(ReadReport r) {
    static constexpr std::string_view kNames[kReadReportCount] = {
        "",
        "ShowAvrTpiInfo",
        "ShowAvrIspInfo",
        "ShowUpdiDxInfo",
        "ShowUpdiInfo",
        "ShowXmegaInfo",
        "ShowSamCDLEInfo",
        "ShowSam4LInfo",
        "ShowSam4SInfo",
        "ShowSamG5Info",
        "ShowUpdiUserRow",
        "ShowUpdiDxUserRow",
        "ShowSamCDLEUserPage",
        "ShowSam4LUserPage",
        "ShowSam4SUserPage",
        "ShowSamG5UserPage",
    };
    return kNames[std::size_t(r)];
}

// Gives the 16-byte row at which a block starts in the flash image. A block index counts units of
// 1 KB, which is 64 rows: base 0x2000 and index 4 give 512 + 256 = row 768, byte address 0x3000. A
// base above 0x10000 is left out, so such a chip's data is counted from the start of the image.
std::uint64_t BlockFirstRow(std::uint32_t flashBase, std::uint16_t blockIndex) {
    const std::uint64_t base = flashBase > 0x10000u ? 0 : flashBase / 16u;
    return base + std::uint64_t(blockIndex) * 64u;
}

TAnswerMachine::TAnswerMachine(ChannelEngine& engine, IDialogs& dialogs)
    : engine_(engine), ctx_(engine.Context()), log_(engine.Log()), dialogs_(dialogs), rnd_(PlatformRandomBytes()) {}

// The handler keeps a pointer to this object, so the object must live as long as the engine may
// deliver answers.
void TAnswerMachine::Bind() {
    engine_.SetAnswerHandler([this](int channel, std::uint16_t frameLen) { HandleAnswer(channel, frameLen); });
}

void TAnswerMachine::HandleAnswer(int n, std::uint16_t frameLen) {
    TChannel& c = ctx_.Ch(n);
    // The length is cut to the frame buffer before a span is made over it, so a larger count
    // cannot reach past the array.
    const std::size_t len = std::min<std::size_t>(frameLen, c.RxFrame.size());
    const std::uint8_t decoded = SlipDecode(c, std::span<const std::uint8_t>(c.RxFrame.data(), len));
    if (c.State < csIdle) {
        if (decoded != lsOk) {
            Fail(n, lsFrameError);
            return;
        }
        // A progress packet may arrive in the middle of an operation. It is handed on without
        // touching the step, so it is never mistaken for the answer the step is waiting for.
        if (c.RxPacket[0] == kProgressType) {
            engine_.HandleProgressPkt(n);
            return;
        }
        DispatchAnswer(n, CheckAnswer(c));
        return;
    }
    // Idle: only a clean progress packet counts; a damaged frame must never
    // be taken for the last one again.
    if (decoded == lsOk) engine_.HandleProgressPkt(n);
}

// State alone decides which step gets the answer, so code that starts an operation must set it
// before the answer can arrive. A read-back state on a channel other than 1 leaves the switch by
// break and is ended as a failure below.
void TAnswerMachine::DispatchAnswer(int n, std::uint8_t status) {
    const TChannel& c = ctx_.Ch(n);
    const bool touch = ctx_.ChipSettings.FamilyCode == kTouchFamilyCode;
    switch (c.State) {
    case csDownload: DownloadStep(n, status); return;
    case csErase: EraseAnswer(n, status); return;
    case csBlankCheck: BlankCheckAnswer(n, status); return;
    case csProgram:
        if (touch) TouchProgramAnswer(n, status);
        else ProgramAnswer(n, status);
        return;
    case csVerify: VerifyAnswer(n, status); return;
    case csReadFlash:
        if (n != 1) break;  // the read-back exists on channel 1 only
        if (touch) TouchReadBackAnswer(status);
        else ReadBackAnswer(status);
        return;
    case csWriteConfig:
    case csWriteUserRow: WriteAnswer(n, status); return;
    case csReadInfo: ReadInfoAnswer(n, status); return;
    case csReadUserRow: ReadUserRowAnswer(n, status); return;
    case csReadEeprom:
        if (n != 1) break;
        EepromReadBackAnswer(status);
        return;
    default:
        if (c.State >= csIdle) return;
        break;
    }
    // A state that no step handles must not leave the channel half-ended.
    engine_.EndOperation(n, 1);
    engine_.ShowAnswerCode(n, status);
}

// The names come from the window's hooks when they are bound. Without them the chip name is taken
// from the settings record and the product text is empty.
void TAnswerMachine::SendNextDownload(int n) {
    const std::string chip = hooks_.ChipNameText ? hooks_.ChipNameText() : ctx_.ChipSettings.ChipName;
    const std::string product = hooks_.ProductText ? hooks_.ProductText() : std::string();
    dvt::SendNextDownload(ctx_, n, chip, product, rnd_);
}

// ---- steps with one-byte answers ----

void TAnswerMachine::DownloadStep(int n, std::uint8_t status) {
    if (!Good(status)) {
        Fail(n, status);
        return;
    }
    TChannel& c = ctx_.Ch(n);
    switch (c.Phase) {
    case 0:  // the settings packet was taken
        c.BlockIndex = 0;
        c.Phase = 1;
        SendNextDownload(n);
        return;
    case 1:
        if (NextBlock(n)) {
            SendNextDownload(n);
        } else if (ctx_.ChipSettings.WriteEeprom) {
            c.Phase = 2;
            c.BlockIndex = 0;
            SendNextDownload(n);
        } else {
            engine_.EndOperation(n, 0);
            SendReset(ctx_, n, cmdReset);
        }
        return;
    case 2:
        c.BlockIndex = std::uint16_t(c.BlockIndex + 4);
        // The EEPROM part continues the gauge from where the flash blocks left it.
        SetGauge(n, c.BlockTotal + c.BlockIndex);
        // The index counts 1 KB units and has just moved on by 4, so an EEPROM of 4096 bytes or
        // less is finished after one packet: 4 * 1024 >= 4096.
        if (std::uint32_t(c.BlockIndex) * 1024u >= ctx_.ChipSettings.EepromSize) {
            engine_.EndOperation(n, 0);
            SendReset(ctx_, n, cmdReset);
        } else {
            SendNextDownload(n);
        }
        return;
    default:
        engine_.EndOperation(n, 1);
        engine_.ShowAnswerCode(n, status);
        return;
    }
}

// A single erase ends here. In an automatic run the same answer starts programming on this
// channel, with State and Timeout set before the operation begins and the first block sent last.
void TAnswerMachine::EraseAnswer(int n, std::uint8_t status) {
    if (!Good(status)) {
        Fail(n, status);
        return;
    }
    LogKey(n, "Erasechipoperationsucc");
    TChannel& c = ctx_.Ch(n);
    if (!c.AutoRun) {
        engine_.EndOperation(n, 0);
        return;
    }
    LogKey(n, "StartingChipProg");
    c.State = csProgram;
    c.Timeout = kStepTimeout;
    // Every channel's gauge runs against the block count (a flash size in
    // bytes would leave it near its start until the end).
    engine_.BeginOperation(n, ctx_.ChipSettings.FlashSize, false);
    SendNextFlashBlock(ctx_, n, rnd_);
}

void TAnswerMachine::BlankCheckAnswer(int n, std::uint8_t status) {
    if (Good(status)) {
        LogKey(n, "Thechipisempty");
        engine_.EndOperation(n, 0);
    } else if (status == kNotBlank) {
        LogKey(n, "Thechipisnotempty");
        engine_.EndOperation(n, 1);
    } else {
        Fail(n, status);
    }
}

// In phase 0 each good answer asks for the next flash block. After the last one the EEPROM is sent
// if WriteEeprom is set; its single answer arrives with Phase 1, skips the block handling and ends
// the programming step.
void TAnswerMachine::ProgramAnswer(int n, std::uint8_t status) {
    if (!Good(status)) {
        Fail(n, status);
        return;
    }
    TChannel& c = ctx_.Ch(n);
    const char* verifyText = "StartFlashDataValid";
    if (c.Phase == 0) {
        if (NextBlock(n)) {
            SendNextFlashBlock(ctx_, n, rnd_);
            return;
        }
        c.BlockIndex = 0;
        if (ctx_.ChipSettings.WriteEeprom) {
            EnterEepromPhase(n, "WriteEEPDataMem");
            SendNextFlashBlock(ctx_, n, rnd_);
            return;
        }
        // Reached only when no EEPROM was written, so the log announces a plain data check instead
        // of a flash check that an EEPROM check will follow.
        verifyText = "StartDataValid";
    }
    LogKey(n, "Programmingoperationsucc");
    if (!c.AutoRun) {
        engine_.EndOperation(n, 0);
        return;
    }
    LogKey(n, verifyText);
    c.State = csVerify;
    c.Timeout = kStepTimeout;
    engine_.BeginOperation(n, ctx_.ChipSettings.FlashSize, false);
    SendBlockRequest(ctx_, n, rnd_);
}

// One answer settles the whole step: there is no block sequence here, and AutoRun is not looked
// at, so no verify follows.
void TAnswerMachine::TouchProgramAnswer(int n, std::uint8_t status) {
    engine_.EndOperation(n, Good(status) ? 0 : 1);
    engine_.ShowAnswer(n, status);
}

// Handles both the configuration and the user row, with the same log message. It is also the end
// of an automatic run, as nothing is started after it.
void TAnswerMachine::WriteAnswer(int n, std::uint8_t status) {
    if (!Good(status)) {
        Fail(n, status);
        return;
    }
    LogKey(n, "WriteConfigByteoperationsucc");
    engine_.EndOperation(n, 0);
}

// ---- steps with data answers ----

bool TAnswerMachine::TakeData(int n, std::uint8_t status, std::size_t need) {
    TChannel& c = ctx_.Ch(n);
    if (status != lsOk) {
        engine_.EndOperation(n, 1);
        // A success code is no success where data were expected.
        if (status == lsOkUnit) engine_.ShowAnswerCode(n, status);
        else engine_.ShowAnswer(n, status);
        return false;
    }
    const std::size_t length = std::size_t(c.RxPacket[6] | (c.RxPacket[7] << 8));
    // The overhead test has to come first: with a shorter packet the subtraction would go below
    // zero, turn into a huge count and pass the test against need. A declared length of 1 is
    // refused as well, since it cannot be a data answer.
    if (c.RxPacketLen < kPacketOverhead || length == 1 || c.RxPacketLen - kPacketOverhead < need) {
        Fail(n, lsFrameError);
        return false;
    }
    // Whatever reads the answer finds zeros, never an earlier answer, beyond it.
    std::fill(c.RxPacket.begin() + c.RxPacketLen, c.RxPacket.end(), std::uint8_t(0));
    return true;
}

void TAnswerMachine::ReadInfoAnswer(int n, std::uint8_t status) {
    const std::uint8_t family = ctx_.ChipSettings.FamilyCode;
    if (!TakeData(n, status, ReadInfoDataBytes(ctx_.ChipSettings))) return;
    // The report runs while the answer is still in RxPacket and before the operation ends. A
    // family without a report, or a hook that is not bound, still ends as a success.
    RunReport(ReadInfoReportFor(family), n);
    if (family >= 0xA0 && family <= 0xAF) Call(hooks_.ShowUserSignature);
    engine_.EndOperation(n, 0);
}

void TAnswerMachine::ReadUserRowAnswer(int n, std::uint8_t status) {
    const std::uint8_t family = ctx_.ChipSettings.FamilyCode;
    if (!TakeData(n, status, ReadUserRowDataBytes(ctx_.ChipSettings))) return;
    RunReport(ReadUserRowReportFor(family), n);
    engine_.EndOperation(n, 0);
}

void TAnswerMachine::RunReport(ReadReport r, int n) {
    if (r == ReadReport::None) return;
    if (auto& f = hooks_.Reports[std::size_t(r)]) f(n);
}

// Flash arrives block by block, the EEPROM in one answer that must hold all the bytes to be
// compared.
void TAnswerMachine::VerifyAnswer(int n, std::uint8_t status) {
    if (ctx_.Ch(n).Phase == 0) {
        if (TakeData(n, status, kFlashBlockBytes)) CompareFlashBlock(n);
    } else {
        if (TakeData(n, status, EepromCount(ctx_.ChipSettings))) CompareEeprom(n);
    }
}

// Returns the operator's choice only. Because other events run while the box is open, the channel
// may have a different operation afterwards, so callers note OpSerial beforehand and finish
// through EndMismatch.
MsgResult TAnswerMachine::AskMismatch(int n, std::uint64_t index, std::uint8_t fileByte, std::uint8_t chipByte) {
    TChannel& c = ctx_.Ch(n);
    const std::string text = FormatText(ctx_.Msg(ChannelKey("cstC", n, "BufAddr")),
                                        {static_cast<unsigned long long>(index), unsigned(fileByte), unsigned(chipByte)});
    // The box runs a nested event loop: the channel's received bytes wait in
    // its buffer (the receive event is still in progress) and its time-out
    // waits for the operator.
    c.BoxOpen = 1;
    const MsgResult r = dialogs_.MessageBox(MsgKind::Error, std::string(kAppTitle), text, MsgButtons::YesAbort);
    c.BoxOpen = 0;
    return r;
}

void TAnswerMachine::EndMismatch(int n, std::uint32_t serial) {
    TChannel& c = ctx_.Ch(n);
    // If the operation was ended or replaced while the box was open, the channel is left alone;
    // otherwise a newer operation would be closed with this one's result.
    if (c.OpSerial != serial || !c.Busy) return;
    engine_.EndOperation(n, lsDataMismatch);
    engine_.ShowAnswer(n, lsDataMismatch);
}

void TAnswerMachine::CompareFlashBlock(int n) {
    TChannel& c = ctx_.Ch(n);
    const TChipSettings& s = ctx_.ChipSettings;
    // The compared bytes leave the packet before any box opens.
    std::array<std::uint8_t, kFlashBlockBytes> chip;
    std::memcpy(chip.data(), c.RxPacket.data() + kDataPos, chip.size());
    // Taken before a box can open, so EndMismatch can compare it with the channel's serial
    // afterwards.
    const std::uint32_t serial = c.OpSerial;
    const std::uint64_t firstRow = BlockFirstRow(s.FlashBase, c.BlockIndex);
    const std::uint32_t flashBytes = s.FlashBytes();

    bool mismatch = false;
    bool aborted = false;
    for (std::uint32_t r = 0; r < kFlashBlockBytes / 16 && !aborted; ++r) {
        const std::uint64_t at = (firstRow + r) * 16u;
        // Rows starting at or past FlashEnd are not compared, and a row that would run past the
        // image is not read.
        if (at >= s.FlashEnd || at + 16 > kFlashImageSize) break;
        for (std::uint32_t k = 0; k < 16; ++k) {
            const std::uint8_t fileByte = ctx_.FlashImage[std::size_t(at + k)];
            const std::uint8_t chipByte = chip[r * 16 + k];
            if (fileByte == chipByte) continue;
            // Remembered even when the operator continues: Yes only goes on to further differing
            // bytes of the same row, and the verify fails either way.
            mismatch = true;
            if (AskMismatch(n, at + k, fileByte, chipByte) == MsgResult::Abort) {
                aborted = true;
                break;
            }
        }
        // Stops at the first row with a difference. It also stops at the end of a chip smaller
        // than a block: size word 0x8200 means 512 bytes, so the loop ends after r = 31.
        if (mismatch || (r + 1) * 16 >= flashBytes) break;
    }
    if (mismatch) {
        EndMismatch(n, serial);
        return;
    }
    AfterFlashCompared(n);
}

// Reached only when the block matched. It requests the next block, and after the last one goes on
// to the EEPROM, to the write step of an automatic run, or to the end.
void TAnswerMachine::AfterFlashCompared(int n) {
    TChannel& c = ctx_.Ch(n);
    if (NextBlock(n)) {
        SendBlockRequest(ctx_, n, rnd_);
        return;
    }
    c.BlockIndex = 0;
    LogKey(n, "Flashdatavalidationsucc");
    if (ctx_.ChipSettings.WriteEeprom) {
        EnterEepromPhase(n, "StartEEPDataValid");
        SendBlockRequest(ctx_, n, rnd_);
    } else if (c.AutoRun) {
        StartWriteStep(n);
    } else {
        engine_.EndOperation(n, 0);
    }
}

void TAnswerMachine::CompareEeprom(int n) {
    TChannel& c = ctx_.Ch(n);
    const std::size_t count = EepromCount(ctx_.ChipSettings);
    std::array<std::uint8_t, kEepromImageSize> chip;
    // TakeData was asked for this same count, so the packet is known to hold these bytes. The rest
    // of the local array stays unset and is not read.
    std::memcpy(chip.data(), c.RxPacket.data() + kDataPos, count);
    const std::uint32_t serial = c.OpSerial;
    for (std::size_t i = 0; i < count; ++i) {
        if (ctx_.EepromImage[i] == chip[i]) continue;
        AskMismatch(n, i, ctx_.EepromImage[i], chip[i]);  // one box, whichever button
        EndMismatch(n, serial);
        return;
    }
    LogKey(n, "EEPdatavalidationsucc");
    if (c.AutoRun) StartWriteStep(n);
    else engine_.EndOperation(n, 0);
}

// Last step of an automatic run. The work is one packet, so the gauge gets a fixed maximum instead
// of the block count, and WriteAnswer ends the run when the answer comes.
void TAnswerMachine::StartWriteStep(int n) {
    TChannel& c = ctx_.Ch(n);
    // The box as it stood when the run started (the window keeps it to the
    // chip chosen, whatever family that is).
    if (c.UserRowLast) {
        c.State = csWriteUserRow;
        c.Timeout = kStepTimeout;
        log_.AddInfo(FormatText("C%d: Start Prog UserSignature Data.....", {n}));
        engine_.BeginOperation(n, kStepTimeout, true);
        SendUserData(ctx_, n, opWriteUserRow, rnd_);
    } else {
        c.State = csWriteConfig;
        c.Timeout = kStepTimeout;
        engine_.BeginOperation(n, kStepTimeout, true);
        LogKey(n, "WriteConfigData");
        SendUserData(ctx_, n, opWriteConfig, rnd_);
    }
}

// ---- read-back, channel 1 ----

void TAnswerMachine::ReadBackAnswer(std::uint8_t status) {
    if (ctx_.Ch(1).Phase == 0) {
        if (TakeData(1, status, kFlashBlockBytes)) StoreReadFlashBlock();
    } else {
        if (TakeData(1, status, EepromCount(ctx_.ChipSettings))) StoreReadEeprom();
    }
}

void TAnswerMachine::EepromReadBackAnswer(std::uint8_t status) {
    if (TakeData(1, status, EepromCount(ctx_.ChipSettings))) StoreReadEeprom();
}

void TAnswerMachine::TakeReadBackAsTarget() {
    // The images now hold a chip's contents, not a file's: no digest or file
    // checksum of an earlier file may travel with them.
    ctx_.TargetFileLoaded = 1;
    // Set from the current family each time, so reading back an ordinary chip clears a flag left
    // by an earlier touch image.
    ctx_.TouchImageLoaded = ctx_.ChipSettings.FamilyCode == kTouchFamilyCode;
    ctx_.ReadBackSinceLoad = 1;
    ctx_.FileDigest.fill(0);
    ctx_.FileDigestText.clear();
    ctx_.FileChecksum = 0;
}

// Blocks are kept aside until the read-back is complete, so a read that fails half-way leaves
// FlashImage as it was. A changed OpSerial means the held blocks belong to an earlier operation,
// and they are dropped.
void TAnswerMachine::StageReadFlashBlock() {
    const TChannel& c = ctx_.Ch(1);
    if (stagedSerial_ != c.OpSerial) {
        staged_.clear();
        stagedSerial_ = c.OpSerial;
    }
    StagedBlock& b = staged_.emplace_back();
    b.at = BlockFirstRow(ctx_.ChipSettings.FlashBase, c.BlockIndex) * 16u;
    std::memcpy(b.bytes.data(), c.RxPacket.data() + kDataPos, b.bytes.size());
}

// Must run before EndOperation: ending an operation counts OpSerial up, and the blocks would then
// no longer count as belonging to the current one and would be discarded.
void TAnswerMachine::CommitReadFlash() {
    const bool ours = stagedSerial_ == ctx_.Ch(1).OpSerial;
    for (const StagedBlock& b : staged_) {
        if (!ours || b.at >= kFlashImageSize) continue;
        // A block that crosses the end of the image is cut there: one starting 1024 bytes before
        // the end copies only 1024 bytes.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(b.bytes.size(), kFlashImageSize - b.at));
        std::memcpy(ctx_.FlashImage.data() + b.at, b.bytes.data(), n);
    }
    staged_.clear();
    // Clearing alone would keep the memory, which can be as large as the flash that was read.
    staged_.shrink_to_fit();
}

void TAnswerMachine::StoreReadFlashBlock() {
    TChannel& c = ctx_.Ch(1);
    const TChipSettings& s = ctx_.ChipSettings;
    // Has to come before NextBlock, which moves BlockIndex on; the block would otherwise be stored
    // at the next one's address.
    StageReadFlashBlock();
    if (NextBlock(1)) {
        SendBlockRequest(ctx_, 1, rnd_);
        return;
    }
    // The flash blocks stay staged while the EEPROM is read, so a failure there also leaves the
    // flash image unchanged. The chip having an EEPROM is enough here; WriteEeprom is not asked.
    if (s.EepromSize > 0) {
        LogKey(1, "MainFlashreadsuccStartreadingEEPdata");
        c.BlockIndex = 0;
        c.Phase = 1;
        SendBlockRequest(ctx_, 1, rnd_);
        return;
    }
    CommitReadFlash();
    LogKey(1, "MainFlashreadsucc");
    TakeReadBackAsTarget();
    engine_.EndOperation(1, 0);
    if (hooks_.ShowFileSummary) hooks_.ShowFileSummary(s.FlashBase, s.FlashEnd);
    if (hooks_.ShowFlashData) hooks_.ShowFlashData(s.FlashBase, s.FlashEnd);
}

// Ends both a flash read-back that includes the EEPROM and an EEPROM-only read. State tells them
// apart and must be read before EndOperation.
void TAnswerMachine::StoreReadEeprom() {
    const TChannel& c = ctx_.Ch(1);
    const TChipSettings& s = ctx_.ChipSettings;
    // The end of a flash read-back too: its blocks go in with the EEPROM.
    if (c.State == csReadFlash) CommitReadFlash();
    // The chip's EEPROM replaces the whole image: past the range read it is
    // erased, as after a file, so nothing of an earlier file goes with it.
    ctx_.EepromImage.fill(0xFF);
    std::memcpy(ctx_.EepromImage.data(), c.RxPacket.data() + kDataPos, EepromCount(s));
    LogKey(1, "ReadEEPdatasucc");
    engine_.EndOperation(1, 0);
    TakeReadBackAsTarget();
    if (hooks_.ShowFileSummary) hooks_.ShowFileSummary(s.FlashBase, s.FlashEnd);
    if (hooks_.ShowFlashData) hooks_.ShowFlashData(s.FlashBase, s.FlashEnd);
    Call(hooks_.ShowEepSummary);
    Call(hooks_.ShowEepData);
}

// The whole block comes in one answer, so nothing is staged: TakeData has checked the full length
// before the image is touched.
void TAnswerMachine::TouchReadBackAnswer(std::uint8_t status) {
    if (TakeData(1, status, kTouchBlockBytes)) TouchReadBack();
}

void TAnswerMachine::TouchReadBack() {
    const TChannel& c = ctx_.Ch(1);
    TakeReadBackAsTarget();
    // The block's bytes; the touch step clears what lies past the block, as
    // after a touch load.
    std::memcpy(ctx_.FlashImage.data(), c.RxPacket.data() + kDataPos, kTouchBlockBytes);
    Call(hooks_.TakeTouchImage);
    engine_.EndOperation(1, 0);

    // A reference, so values that the TakeTouchImage hook puts into the record are the ones shown
    // and logged below. The end address is widened to the last byte of its row: 0x0412 becomes
    // 0x041F.
    const TChipSettings& s = ctx_.ChipSettings;

    // The rows a touch load shows: an earlier file's first address has no say.
    if (hooks_.ShowFlashData) hooks_.ShowFlashData(s.FlashBase, std::int64_t(s.TouchConfigEnd | 0xFu));
    Call(hooks_.WriteRawConfigFile);
    Call(hooks_.ShowTouchVersionInfo);
    if (hooks_.TouchIndexTicked && hooks_.TouchIndexTicked()) Call(hooks_.ShowTouchObjectTable);
    log_.AddInfo(FormatText(ctx_.Msg("cstAllDataCheckSum"), {unsigned(s.FlashSum)}));
    log_.AddInfo("");
}

// ---- helpers ----

void TAnswerMachine::Fail(int n, std::uint8_t status) {
    engine_.EndOperation(n, 1);
    engine_.ShowAnswer(n, status);
}

// Moves on by one block of 4 KB and tells whether it still has to be handled. With BlockTotal 6,
// blocks 0 and 4 are handled, then index 8 returns false. The index is then at or past the total,
// so callers set it back to 0 before an EEPROM part.
bool TAnswerMachine::NextBlock(int n) {
    TChannel& c = ctx_.Ch(n);
    c.BlockIndex = std::uint16_t(c.BlockIndex + 4);
    SetGauge(n, c.BlockIndex + 1);
    return c.BlockIndex < c.BlockTotal;
}

// Used for programming and verifying. The EEPROM takes a single exchange, so the gauge is simply
// set to 50 of 100. The caller must already have reset BlockIndex and must send the packet
// afterwards.
void TAnswerMachine::EnterEepromPhase(int n, const char* stem) {
    TChannel& c = ctx_.Ch(n);
    c.Phase = 1;
    c.Timeout = kStepTimeout;
    if (c.Gauge) {
        c.Gauge->SetProgress(50);
        c.Gauge->SetMaxValue(100);
    }
    LogKey(n, stem);
}

void TAnswerMachine::SetGauge(int n, int position) {
    if (IGauge* g = ctx_.Ch(n).Gauge) g->SetProgress(position);
}

// A key that the language file does not hold gives an empty text, so the operation goes on without
// its message.
void TAnswerMachine::LogKey(int n, const char* stem) { log_.AddInfo(ctx_.Msg(ChannelKey("cstC", n, stem))); }

}  // namespace dvt
