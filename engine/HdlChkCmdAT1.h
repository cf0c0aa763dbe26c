// The answer state machine of every channel: what each answer of a unit does
// to the operation in progress (next packet, next step of the automatic run,
// success or failure), the verify compare and, on channel 1, the read-back of
// flash, EEPROM and a touch controller's configuration into the images.
// Plain C++: the window fills the hooks (check boxes, views, family reports,
// touch routines); an unset hook is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ChannelEngine.h"
#include "CommATM1.h"
#include "Dialogs.h"

namespace dvt {

// The family reports that a read-information or read-user-row answer runs.
enum class ReadReport : std::uint8_t {
    None,
    AvrTpiInfo, AvrIspInfo, UpdiDxInfo, UpdiInfo, XmegaInfo, SamCDLEInfo, Sam4LInfo, Sam4SInfo, SamG5Info,
    UpdiUserRow, UpdiDxUserRow, SamCDLEUserPage, Sam4LUserPage, Sam4SUserPage, SamG5UserPage,
};
constexpr std::size_t kReadReportCount = 16;
ReadReport ReadInfoReportFor(std::uint8_t familyCode);
ReadReport ReadUserRowReportFor(std::uint8_t familyCode);
std::string_view ReadReportName(ReadReport r);  // "ShowUpdiInfo"

// The time-out a step writes before the sender re-arms its own (ticks).
constexpr std::uint16_t kStepTimeout = 500;

struct AnswerHooks {
    std::function<bool()> TouchIndexTicked;  // ChkBoxTIndx
    // The texts of the chip-name and product boxes, sent with a download.
    std::function<std::string()> ChipNameText, ProductText;

    std::function<void(std::int64_t from, std::int64_t to)> ShowFlashData, ShowFileSummary;
    std::function<void()> ShowEepData, ShowEepSummary, ShowUserSignature;

    // By ReadReport; each prints from the channel's RxPacket.
    std::array<std::function<void(int channel)>, kReadReportCount> Reports;

    // Touch controllers. TakeTouchImage is the step every touch load ends
    // with: the record takes the image read back (its information block, the
    // header fields, the sizes and the image sums).
    std::function<void()> TakeTouchImage, WriteRawConfigFile, ShowTouchVersionInfo, ShowTouchObjectTable;
};

class TAnswerMachine {
public:
    TAnswerMachine(ChannelEngine& engine, IDialogs& dialogs);

    AnswerHooks& Hooks() { return hooks_; }
    // Pseudo-random bytes of the settings header (tests fix them).
    void SetRandom(RandomByteSource rnd) { rnd_ = std::move(rnd); }
    const RandomByteSource& Random() const { return rnd_; }

    // Makes HandleAnswer the engine's handler of identified channels' frames.
    void Bind();

    // A complete frame of an identified channel, in its RxFrame.
    void HandleAnswer(int channel, std::uint16_t frameLen);
    // Hands an answer status to the handler of the channel's State.
    void DispatchAnswer(int channel, std::uint8_t status);

    // The next packet of a download (by Phase), with the window's texts.
    void SendNextDownload(int channel);

    // Verify and read-back steps; the answer is in the channel's RxPacket.
    void CompareFlashBlock(int channel);
    void CompareEeprom(int channel);
    void StoreReadFlashBlock();
    void StoreReadEeprom();
    void TouchReadBack();
    // The last step of the automatic run: write the user row or the configuration.
    void StartWriteStep(int channel);

private:
    void DownloadStep(int n, std::uint8_t status);
    void EraseAnswer(int n, std::uint8_t status);
    void BlankCheckAnswer(int n, std::uint8_t status);
    void ProgramAnswer(int n, std::uint8_t status);
    void TouchProgramAnswer(int n, std::uint8_t status);
    void VerifyAnswer(int n, std::uint8_t status);
    void ReadBackAnswer(std::uint8_t status);
    void EepromReadBackAnswer(std::uint8_t status);
    void TouchReadBackAnswer(std::uint8_t status);
    void WriteAnswer(int n, std::uint8_t status);
    void ReadInfoAnswer(int n, std::uint8_t status);
    void ReadUserRowAnswer(int n, std::uint8_t status);

    // Ends the operation as failed and logs the status line.
    void Fail(int n, std::uint8_t status);
    // A step that expects data: true when the answer is a data answer with at
    // least `need` data bytes; otherwise the operation has failed.
    bool TakeData(int n, std::uint8_t status, std::size_t need);
    // The mismatch box; the channel's watchdog is paused while it is open.
    MsgResult AskMismatch(int n, std::uint64_t index, std::uint8_t fileByte, std::uint8_t chipByte);
    // Ends a verify that found a difference, unless the operation was ended
    // or replaced while a box was open.
    void EndMismatch(int n, std::uint32_t serial);
    void AfterFlashCompared(int n);
    void RunReport(ReadReport r, int n);
    void TakeReadBackAsTarget();
    // The read-back's flash blocks wait here until the last answer of the
    // read-back has arrived: a read-back that fails part-way leaves the
    // images as they were.
    void StageReadFlashBlock();
    void CommitReadFlash();
    // The block just answered was the 4 KB at BlockIndex: moves on and says
    // whether another block follows.
    bool NextBlock(int n);
    // The EEPROM phase of programming or verify: its gauge runs 50 to 100.
    void EnterEepromPhase(int n, const char* stem);
    void SetGauge(int n, int position);
    void LogKey(int n, const char* stem);  // "cstC" + n + stem

    ChannelEngine& engine_;
    DvtContext& ctx_;
    IInfoLog& log_;
    IDialogs& dialogs_;
    RandomByteSource rnd_;
    AnswerHooks hooks_;

    struct StagedBlock {
        std::uint64_t at;  // first image index
        std::array<std::uint8_t, kFlashBlockBytes> bytes;
    };
    std::vector<StagedBlock> staged_;
    std::uint32_t stagedSerial_ = 0;  // the channel-1 operation the staged blocks belong to
};

// The first image row (16 bytes each) of a 4 KB flash block: offsets from
// FlashBase where it lies above 0x10000, else target addresses.
std::uint64_t BlockFirstRow(std::uint32_t flashBase, std::uint16_t blockIndex);

}  // namespace dvt
