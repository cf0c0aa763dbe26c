// The command buttons: every operation an operator starts from the tool bar,
// the command menu or a key. One table says, per command, what it needs, what
// it sets on each channel it starts, what it logs and which packet goes
// first; one routine runs any row of it. Plain C++: the window binds its
// buttons and menu items to Run and fills the hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "ChannelEngine.h"
#include "Dialogs.h"
#include "HdlChkCmdAT1.h"

namespace dvt {

enum class Command : std::uint8_t {
    AutoRun,         // AutoSpdBtnXClick
    Download,        // SpdBtnDownLoadClick
    BlankCheck,      // SpdBtnBlankChkClick
    Erase,           // SpdBtnEraseClick
    Program,         // SpdBtnProgClick
    Verify,          // SpdBtnVerifyClick
    WriteConfig,     // SpdBtnWrtConfigClick
    ReadUserRow,     // ReadUserSignature1Click
    WriteUserRow,    // WriteUserSignature1Click
    ReadInfo,        // ReadAvrxxChipID1Click
    ReadChipMemory,  // ReadChipMemory1Click (channel 1)
    ReadEeprom,      // ReadEEPData1Click (channel 1)
};
constexpr std::size_t kCommandCount = 12;

// What a command needs before it runs, in the order tested.
enum class Need : std::uint8_t { None, Chip, File };

// The gauge maximum the command asks BeginOperation for.
enum class GaugeValue : std::uint8_t {
    Fixed,              // the row's value
    FlashSizePlus1000,  // FlashSize + 1000, as a 16-bit sum
    FlashSize,          // raw FlashSize
};

enum class FirstPacket : std::uint8_t {
    Operation,       // SendCommand cmdOperation with the row's sub-command
    Download,        // SendNextDownload: the settings packet
    FlashBlock,      // SendNextFlashBlock: flash block 0 (touch: the 6 KB block)
    BlockRequest,    // SendBlockRequest: read flash block 0
    UserData,        // SendUserData with the row's sub-command
    ReadEeprom,      // SendCommand cmdReadEeprom, parameter BlockIndex
};

inline constexpr int kUnchanged = -1;

struct CommandSpec {
    Command Id;
    const char* Handler;
    bool Channel1Only;       // the read-back: channel 1, found, busy or not
    Need Needs[2];
    bool ActivateToolBar;    // PanelBtns becomes the active control first
    TChannelState State;
    int AutoRun;             // 0, 1 or kUnchanged
    int Timeout;             // ticks written before the first packet, or kUnchanged
    bool ClearRx;            // drop bytes held from earlier answers
    const char* LogKey;      // message key formatted with the channel number
    const char* LogKeySam;   // used instead for FamilyCode 0xA0 and up (or null)
    bool LogIsLiteral;       // LogKey is the text itself
    bool LogAfterBegin;
    GaugeValue Gauge;
    std::uint16_t GaugeFixed;
    bool UseValue;           // false: the gauge maximum is the block count
    FirstPacket First;
    std::uint16_t SubCommand;
};

std::span<const CommandSpec> CommandTable();
const CommandSpec& CommandSpecOf(Command c);

struct CommandHooks {
    // Copies the window's options into the record; false when a number text
    // did not parse (its box was shown): the command stops.
    std::function<bool(TChipSettings& into)> CollectProgOptions;
    std::function<void()> ActivateToolBar;
    // ChkBoxPrgUrSg: the automatic run ends by writing the user row instead
    // of the configuration. Read once, at the run's start.
    std::function<bool()> PrgUserRowTicked;
    // The serial-number step box's text, as a refused step is named.
    std::function<std::string()> SerialStepText;
};

// Whether a command of channel `channel` in `state` takes its answers into
// the images or the user row (the read-back; the chip information of a SAM
// C/D/L/E chip, whose user row channel 1 takes). Such a command runs alone:
// nothing else may send or compare what it replaces half-way.
bool TakesAnswersIntoImages(int channel, std::uint8_t state, std::uint8_t familyCode);

class TCommands {
public:
    TCommands(ChannelEngine& engine, TAnswerMachine& answers, IDialogs& dialogs);

    CommandHooks& Hooks() { return hooks_; }

    void Run(Command c);

    void AutoSpdBtnXClick() { Run(Command::AutoRun); }
    void SpdBtnDownLoadClick() { Run(Command::Download); }
    void SpdBtnBlankChkClick() { Run(Command::BlankCheck); }
    void SpdBtnEraseClick() { Run(Command::Erase); }
    void SpdBtnProgClick() { Run(Command::Program); }
    void SpdBtnVerifyClick() { Run(Command::Verify); }
    void SpdBtnWrtConfigClick() { Run(Command::WriteConfig); }
    void ReadUserSignature1Click() { Run(Command::ReadUserRow); }
    void WriteUserSignature1Click() { Run(Command::WriteUserRow); }
    void ReadAvrxxChipID1Click() { Run(Command::ReadInfo); }
    void ReadChipMemory1Click() { Run(Command::ReadChipMemory); }
    void ReadEEPData1Click() { Run(Command::ReadEeprom); }

private:
    bool Preconditions(const CommandSpec& s);
    // A touch controller is not verified: the unit reads its configuration
    // as one block on channel 1 only (the read-back), and a compare over
    // flash blocks would end at the chip's flash size, short of a larger
    // configuration, and report bytes it never compared as verified. The
    // command is refused with a log line.
    bool RefusedForTouch(const CommandSpec& s);
    // Refuses, with its log line, a command that would change what a
    // running one sends or compares.
    bool HeldByRunningUnits(const CommandSpec& s);
    // The option collection; while units run it must leave their record as
    // it is, so the command goes on only when nothing would change.
    bool CollectOptions();
    // Refuses, with its box, a download whose serial-number step cannot
    // give every unit numbers of its own.
    bool SerialStepRefused(const CommandSpec& s);
    void StartOn(int n, const CommandSpec& s);
    void LogStart(int n, const CommandSpec& s);
    void SendFirst(int n, const CommandSpec& s);

    ChannelEngine& engine_;
    DvtContext& ctx_;
    TAnswerMachine& answers_;
    IDialogs& dialogs_;
    CommandHooks hooks_;
};

}  // namespace dvt
