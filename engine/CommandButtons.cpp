/*
 * Turns a command click into work on the connected units, driven by one table row per command. Run
 * takes the row through a chain of checks, each of which can end the command with a message or log
 * line before any channel is touched. StartOn then prepares each free, found channel, or channel 1
 * alone, and sends the first packet; later packets are not sent from here. Chip settings and
 * images are shared by all channels, which is why several checks look at units that are still
 * running.
 */
#include "CommandButtons.h"

#include "FormatText.h"
#include "RunGuard.h"
#include "SettingsDownload.h"
#include "TextCut.h"

namespace dvt {

namespace {

using enum Command;
using enum Need;
using GV = GaugeValue;
using FP = FirstPacket;

// clang-format off
constexpr CommandSpec kCommands[kCommandCount] = {
    // id            handler                    ch1    needs           panel  state           auto        timeout     clrRx  log key                          SAM key                        literal after  gauge              fixed use    first         sub
    {AutoRun,        "AutoSpdBtnXClick",        false, {Chip, File},   true,  csErase,        1,          2000,       true,  "cstChipNChipErase",             nullptr,                       false, false, GV::Fixed,             2000, false, FP::Operation,    opErase},
    {Download,       "SpdBtnDownLoadClick",     false, {Chip, File},   true,  csDownload,     kUnchanged, kUnchanged, true,  "cstProgDownData",               nullptr,                       false, false, GV::Fixed,             0,    false, FP::Download,     0},
    {BlankCheck,     "SpdBtnBlankChkClick",     false, {Chip, None},   false, csBlankCheck,   0,          1500,       true,  "cstChipNchipnull",              nullptr,                       false, false, GV::FlashSizePlus1000, 0,    true,  FP::Operation,    opBlankCheck},
    {Erase,          "SpdBtnEraseClick",        false, {Chip, None},   false, csErase,        0,          2000,       true,  "cstChipNChipErase",             nullptr,                       false, false, GV::Fixed,             2000, true,  FP::Operation,    opErase},
    {Program,        "SpdBtnProgClick",         false, {File, Chip},   false, csProgram,      0,          500,        true,  "cstChipNStartchipprog",         nullptr,                       false, false, GV::FlashSize,         0,    false, FP::FlashBlock,   0},
    {Verify,         "SpdBtnVerifyClick",       false, {Chip, File},   true,  csVerify,       0,          500,        true,  "cstChipNStartDataValid",        nullptr,                       false, false, GV::FlashSize,         0,    false, FP::BlockRequest, 0},
    {WriteConfig,    "SpdBtnWrtConfigClick",    false, {Chip, None},   false, csWriteConfig,  0,          500,        true,  "cstChipNWriteFuseByte",         "cstChipWriteUseRowAndSecu",   false, false, GV::Fixed,             500,  true,  FP::UserData,     opWriteConfig},
    {ReadUserRow,    "ReadUserSignature1Click", false, {Chip, None},   false, csReadUserRow,  kUnchanged, 500,        false, "cstChipNRetrieveChipUserSign",  nullptr,                       false, false, GV::Fixed,             500,  true,  FP::Operation,    opReadUserRow},
    {WriteUserRow,   "WriteUserSignature1Click",false, {Chip, None},   false, csWriteUserRow, kUnchanged, 500,        true,  "cstChipNWriteChipUserSign",     nullptr,                       false, false, GV::Fixed,             500,  true,  FP::UserData,     opWriteUserRow},
    {ReadInfo,       "ReadAvrxxChipID1Click",   false, {Chip, None},   false, csReadInfo,     kUnchanged, 500,        true,  "cstChipNReadChip",              nullptr,                       false, false, GV::Fixed,             500,  true,  FP::Operation,    opReadInfo},
    {ReadChipMemory, "ReadChipMemory1Click",    true,  {Chip, None},   false, csReadFlash,    kUnchanged, 1000,       true,  "cstReadchipMainFlash",          nullptr,                       false, true,  GV::FlashSize,         0,    false, FP::BlockRequest, 0},
    {ReadEeprom,     "ReadEEPData1Click",       true,  {Chip, None},   false, csReadEeprom,   kUnchanged, 1000,       true,  "Read Chip EEP Data...........", nullptr,                       true,  true,  GV::FlashSize,         0,    false, FP::ReadEeprom,   0},
};
// clang-format on

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run.
std::span<const CommandSpec> CommandTable() { return kCommands; }

// Only channel 1 ever fills the shared images. Reading chip info counts for families 0xA0 to 0xAF
// only: 0xA3 does, while 0x70 and the touch code 0xFA do not.
bool TakesAnswersIntoImages(int channel, std::uint8_t state, std::uint8_t familyCode) {
    if (channel != 1) return false;
    if (state == csReadFlash || state == csReadEeprom) return true;
    return state == csReadInfo && familyCode >= 0xA0 && familyCode <= 0xAF;
}

// The enum value is the row index, and the id column is not consulted. Rows must therefore stay in
// the order of Command, or a click would start another command.
const CommandSpec& CommandSpecOf(Command c) { return kCommands[std::size_t(c)]; }

TCommands::TCommands(ChannelEngine& engine, TAnswerMachine& answers, IDialogs& dialogs)
    : engine_(engine), ctx_(engine.Context()), answers_(answers), dialogs_(dialogs) {}

// Needs are tested in the row's order and the first one missing ends the check, so the user sees
// one message at a time. With neither chip nor file, Program asks for the file first and Verify
// for the chip. None leaves the key null and passes.
bool TCommands::Preconditions(const CommandSpec& s) {
    for (Need need : s.Needs) {
        const char* key = nullptr;
        if (need == Chip && !ctx_.ChipSelected) key = "cstChipTySelAndConf";
        if (need == File && !ctx_.TargetFileLoaded) key = "cstLoadTargetFile";
        if (!key) continue;
        dialogs_.MessageBox(MsgKind::Information, std::string(kAppTitle), ctx_.Msg(key), MsgButtons::Ok);
        return false;
    }
    return true;
}

// Verify is the only command refused for this family, and the refusal goes to the log without a
// dialog.
bool TCommands::RefusedForTouch(const CommandSpec& s) {
    if (s.Id != Verify || ctx_.ChipSettings.FamilyCode != kTouchFamilyCode) return false;
    engine_.Log().AddInfo(ctx_.Msg("cstTouchNotVerified"));
    return true;
}

// Works in both directions: a channel 1 that is filling the images holds back every new command,
// and a command that would fill them is held while units run. Otherwise a unit could be sent image
// bytes that are being replaced.
bool TCommands::HeldByRunningUnits(const CommandSpec& s) {
    const std::uint8_t family = ctx_.ChipSettings.FamilyCode;
    for (int n = 1; n <= kChannelCount; ++n) {
        const TChannel& c = ctx_.Ch(n);
        if (c.Busy && TakesAnswersIntoImages(n, c.State, family)) {
            LogHeldAction(ctx_, engine_.Log(), HeldAction::WhileImagesTaken);
            return true;
        }
    }
    // A command that would take answers into the images waits for every
    // unit (it starts on channel 1 when that unit is there and free).
    const TChannel& c1 = ctx_.Ch(1);
    // A command for channel 1 only counts even when that unit is busy, because Run starts it there
    // without testing Busy. Reading chip info with channel 1 busy goes to the other channels,
    // leaves the images alone and may pass.
    const bool startsOnChannel1 = c1.Found && (s.Channel1Only || !c1.Busy);
    if (startsOnChannel1 && TakesAnswersIntoImages(1, s.State, family))
        return RefusedWhileRunning(ctx_, engine_.Log(), HeldAction::ReadChip);
    return false;
}

bool TCommands::CollectOptions() {
    if (!hooks_.CollectProgOptions) return true;
    // With no unit running, the options go straight into the shared record; a false result from
    // the hook cancels the command.
    if (!AnyChannelBusy(ctx_)) return hooks_.CollectProgOptions(ctx_.ChipSettings);
    // The running units read the record at every packet: collect beside it.
    TChipSettings collected = ctx_.ChipSettings;
    // The hook gets the copy, so a cancelled or differing set leaves the shared record untouched.
    if (!hooks_.CollectProgOptions(collected)) return false;
    // Equal options let another unit start beside the running ones. A difference refuses the
    // command, as the running units would otherwise get new settings halfway through.
    if (collected == ctx_.ChipSettings) return true;
    LogHeldAction(ctx_, engine_.Log(), HeldAction::ChangedOptions);
    return false;
}

bool TCommands::SerialStepRefused(const CommandSpec& s) {
    if (s.First != FP::Download) return false;  // only the download sends serial numbers
    const TChipSettings& settings = ctx_.ChipSettings;
    // All units found count here, not just the free ones. Four units allow a step of up to 65535 /
    // 4 = 16383; zero units are taken as one to keep the division defined.
    const int units = ctx_.DevicesFound;
    if (SerialStepFits(settings, units)) return false;
    // The text as typed is preferred, so the message can quote what the user entered instead of
    // the converted number.
    const std::string step =
        QuotedValue(hooks_.SerialStepText ? hooks_.SerialStepText() : std::to_string(settings.SnStepEntered));
    // The units take the step's 16 bits: a negative step is a large one (-1 is 0xFFFF).
    const unsigned limit = 0xFFFFu / unsigned(std::max(units, 1));
    // bits may be empty, and then the message has no 16-bit value to show. Otherwise it names that
    // value too, so a step of -1 appears together with 65535.
    const auto bits = SerialStepBits(settings);
    const std::string text = bits ? FormatText(ctx_.Msg("cstSnStepTooLarge"), {step, *bits, *bits, units, limit})
                                  : FormatText(ctx_.Msg("cstSnStepBeyond16Bits"), {step, units, limit});
    dialogs_.MessageBox(MsgKind::Error, std::string(kAppTitle), text, MsgButtons::Ok);
    return true;
}

void TCommands::Run(Command id) {
    const CommandSpec& s = CommandSpecOf(id);
    // This happens before the checks, so the tool bar is activated even when the command is then
    // refused.
    if (s.ActivateToolBar && hooks_.ActivateToolBar) hooks_.ActivateToolBar();
    if (!Preconditions(s)) return;
    // The family means something only once a chip is selected, which the preconditions have just
    // established for Verify.
    if (RefusedForTouch(s)) return;
    if (HeldByRunningUnits(s)) return;
    if (!CollectOptions()) return;
    // The step is read from ChipSettings, which CollectOptions may just have rewritten, so this
    // check has to come after it.
    if (SerialStepRefused(s)) return;

    if (s.Channel1Only) {
        if (ctx_.Ch(1).Found) StartOn(1, s);
        else engine_.Log().AddInfo(ctx_.Msg("cstDeviceNotConnected"));
        return;
    }
    // Busy channels are skipped and carry on with their own operation. The count stays 0 when no
    // channel is both found and free.
    int count = 0;
    for (int n = 1; n <= kChannelCount; ++n) {
        const TChannel& c = ctx_.Ch(n);
        if (c.Busy || !c.Found) continue;
        ++count;
        StartOn(n, s);
    }
    if (count == 0) engine_.Log().AddInfo(ctx_.Msg("cstDevNotConn"));
}

void TCommands::StartOn(int n, const CommandSpec& s) {
    TChannel& c = ctx_.Ch(n);
    // AutoRun and Erase set the same State and send the same first packet; this value is what
    // tells the two apart on the channel. Rows with kUnchanged keep the earlier value.
    if (s.AutoRun != kUnchanged) c.AutoRun = std::uint8_t(s.AutoRun);
    // A missing hook counts as not ticked. Other commands leave UserRowLast as it was.
    if (s.AutoRun == 1) c.UserRowLast = hooks_.PrgUserRowTicked && hooks_.PrgUserRowTicked() ? 1 : 0;
    if (s.ClearRx) {
        // Nothing received before the command may count as its answer. What
        // the port holds is handled first, in the channel's state before the
        // command: a progress packet counts, an answer that belongs to no
        // request is dropped. Only an unfinished frame is dropped unseen.
        if (c.Comm) c.Comm->TakeReceived();
        if (!c.RxInEvent) {
            c.RxCount = 0;
            c.RxDropping = 0;
        }
    }
    // State and Timeout are set after the port is emptied, because each received frame re-arms the
    // time-out: a blank check's 1500 ticks would otherwise fall back to 1000.
    c.State = s.State;
    // For some rows this value is replaced when the first packet goes out: Verify's 500 becomes
    // 300 in SendBlockRequest, and Program's 500 becomes 1000 in SendNextFlashBlock.
    if (s.Timeout != kUnchanged) c.Timeout = std::uint16_t(s.Timeout);
    if (!s.LogAfterBegin) LogStart(n, s);

    const std::uint16_t flashSize = ctx_.ChipSettings.FlashSize;
    std::uint16_t value = s.GaugeFixed;
    // A FlashSize of 128 gives 1128 here; rows of the Fixed kind keep the table's number.
    if (s.Gauge == GV::FlashSizePlus1000) value = std::uint16_t(flashSize + 1000);
    if (s.Gauge == GV::FlashSize) value = flashSize;
    engine_.BeginOperation(n, value, s.UseValue);

    if (s.LogAfterBegin) LogStart(n, s);
    // Sending comes last, so the channel's state and time-out are in place before an answer can
    // arrive.
    SendFirst(n, s);
}

void TCommands::LogStart(int n, const CommandSpec& s) {
    // A literal row holds the text itself in LogKey, so it is neither looked up nor given the
    // channel number.
    if (s.LogIsLiteral) {
        engine_.Log().AddInfo(s.LogKey);
        return;
    }
    // Only WriteConfig has a second key. The test has no upper bound, so the touch family 0xFA
    // also gets that text.
    const char* key = s.LogKeySam && ctx_.ChipSettings.FamilyCode >= 0xA0 ? s.LogKeySam : s.LogKey;
    engine_.Log().AddInfo(FormatText(ctx_.Msg(key), {n}));
}

void TCommands::SendFirst(int n, const CommandSpec& s) {
    // First packets draw from the answer machine's source, so replacing that source there also
    // covers the packets sent here.
    const RandomByteSource& rnd = answers_.Random();
    switch (s.First) {
    case FP::Operation: SendCommand(ctx_, n, cmdOperation, s.SubCommand, rnd); break;
    case FP::Download: answers_.SendNextDownload(n); break;
    case FP::FlashBlock: SendNextFlashBlock(ctx_, n, rnd); break;
    case FP::BlockRequest: SendBlockRequest(ctx_, n, rnd); break;
    case FP::UserData: SendUserData(ctx_, n, s.SubCommand, rnd); break;
    // SendBlockRequest would ask for flash while Phase is 0, so the EEPROM command is sent
    // directly. This path arms no time-out of its own.
    case FP::ReadEeprom: SendCommand(ctx_, n, cmdReadEeprom, ctx_.Ch(n).BlockIndex, rnd); break;
    }
}

}  // namespace dvt
