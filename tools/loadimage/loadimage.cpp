// loadimage CHIP FILE OUT: chooses CHIP by name as the chip dialog does, loads
// FILE through the main program's file-type rule and readers, writes the
// flash image from FlashBase to FlashEnd to OUT as raw bytes, and prints the
// load's results on one line. For timing the whole load and comparing its
// output with srec_cat's. For a touch controller it loads FILE as the touch
// load does and writes the 6,144-byte block the program sends. Its messages
// are the English edition's (its own texts from the English language file
// beside it); it exits with 1, writing nothing, when the file
// gave an error or was refused (the program's refusal: a damaged touch file,
// a file that gave no data at all).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "DVxParsFileAT.h"
#include "Dialogs.h"
#include "FileCommands.h"
#include "InfoLog.h"
#include "MessageTexts.h"
#include "XmtTouchSett.h"

namespace {

// Boxes go to standard error; a line error answers Abort, so a damaged file
// ends the load as the operator's Abort would. Every box a load opens says
// that something of the file was refused or left out.
class StderrDialogs : public dvt::ScriptedDialogs {
public:
    int boxes = 0;
    dvt::MsgResult MessageBox(dvt::MsgKind kind, const std::string& caption, const std::string& text,
                              dvt::MsgButtons buttons) override {
        ++boxes;
        std::fprintf(stderr, "%s\n", text.c_str());
        ScriptedDialogs::MessageBox(kind, caption, text, buttons);
        return buttons == dvt::MsgButtons::OkAbort ? dvt::MsgResult::Abort : dvt::MsgResult::Ok;
    }
};

bool WriteOut(const char* path, const std::uint8_t* bytes, std::size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
    if (out) return true;
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
}

// A file the program refuses (a damaged touch file, a file that gave no
// data) leaves nothing loaded: its reason is what the load logged.
bool Refused(const dvt::DvtContext& ctx, const dvt::RecordingInfoLog& log, const char* file) {
    if (ctx.TargetFileLoaded) return false;
    for (const std::string& line : log.lines)
        if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "%s: refused, nothing loaded\n", file);
    return true;
}

// The touch load's outcome: the block.
int FinishTouchLoad(const dvt::DvtContext& ctx, int boxes, const char* out) {
    if (boxes != 0) return 1;
    if (const std::string overrun = dvt::TouchBlockOverrunLine(ctx); !overrun.empty())
        std::fprintf(stderr, "%s\n", overrun.c_str());
    if (!WriteOut(out, ctx.FlashImage.data(), dvt::kTouchImageBytes)) return 1;
    const dvt::TChipSettings& s = ctx.ChipSettings;
    std::printf("ConfigStart=0x%04X ConfigEnd=0x%04X FlashSize=%uKB FlashSum=0x%04X FlashCheckValue=0x%04X\n",
                unsigned(s.TouchConfigStart), unsigned(s.TouchConfigEnd), unsigned(s.FlashSize),
                unsigned(s.FlashSum), unsigned(s.FlashCheckValue));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: loadimage CHIP FILE OUT\n");
        return 2;
    }
    auto ctx = dvt::MakeContext();
    ctx->LanguageChinese = 0;
    // The English edition's texts, from the language file beside the tool.
    std::error_code error;
    const std::filesystem::path texts =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "DravikT3x_EN.ini";
    if (error || !std::filesystem::is_regular_file(texts)) {
        std::fprintf(stderr, "cannot read the language file %s\n", texts.c_str());
        return 2;
    }
    dvt::LoadMessageTexts(*ctx, texts.string());
    if (!dvt::SelectChipByName(*ctx, argv[1])) {
        std::fprintf(stderr, "unknown chip: %s\n", argv[1]);
        return 2;
    }
    StderrDialogs dialogs;
    dvt::RecordingInfoLog log;
    dvt::NoWindowFileHost window;
    // The digest is not part of the image; with a digest of its own the tool
    // does not load the digest library at all.
    dvt::TFileCommands commands(*ctx, dialogs, log, window, nullptr, {}, [](const char*, char*) { return 0; });
    commands.UseTouchReaders({});
    const bool touch = ctx->ChipSettings.FamilyCode == dvt::famTouch;
    try {
        commands.LoadTargetFile(argv[2]);
    } catch (const dvt::FileIoError& e) {
        std::fprintf(stderr, "%s\n", dvt::FileErrorText(*ctx, e).c_str());
        return 1;
    }
    if (Refused(*ctx, log, argv[2])) return 1;
    if (touch) return FinishTouchLoad(*ctx, dialogs.boxes, argv[3]);
    if (dialogs.boxes != 0) return 1;
    const dvt::TChipSettings& s = ctx->ChipSettings;
    const dvt::ImageSpan span = dvt::FlashImageSpan(s);
    if (!WriteOut(argv[3], ctx->FlashImage.data() + span.First, span.Count)) return 1;
    const std::uint32_t last = span.Count ? std::uint32_t(span.First + span.Count - 1) : 0;
    const std::uint32_t sum = span.Count ? dvt::CalcImageByteSum(ctx->FlashImage, std::uint32_t(span.First), last) : 0;
    // The load's summary took the check value of this same range already.
    const std::uint16_t cv = span.Count ? s.FlashCheckValue : 0;
    std::printf("FileChecksum=0x%08X ImageStart=0x%08X ImageEnd=0x%08X FlashSum=0x%08X FlashCheckValue=0x%04X\n",
                std::uint32_t(ctx->FileChecksum), std::uint32_t(ctx->ImageStart), std::uint32_t(ctx->ImageEnd), sum, cv);
    return 0;
}
