// Arbitrary text through the project parser, on its own and as one line of a
// good file (so that accepted records are met often). A file it accepts holds
// no control character and no list index outside its list, and writing the
// record back gives a file that parses to the same record.
#include <cstdlib>
#include <string>
#include <string_view>

#include "ProjectFile.h"

namespace {

void Check(std::string_view text) {
    const auto parsed = dvt::ParseProjectFile(text);
    const auto* r = std::get_if<dvt::TProjectRecord>(&parsed);
    if (!r) {
        static const auto ctx = dvt::MakeContext();
        (void)dvt::ProjectErrorText(*ctx, std::get<dvt::ProjectError>(parsed));
        return;
    }
    if (!dvt::UnsavableProjectField(*r).empty()) std::abort();
    if (r->RadioGrpRST < 0 || r->RadioGrpRST >= dvt::kResetModeItems) std::abort();
    if (r->ComBoxPDISpd < 0 || r->ComBoxPDISpd >= dvt::kSpeedLevelItems) std::abort();
    const auto again = dvt::ParseProjectFile(dvt::WriteProjectFile(*r));
    const auto* r2 = std::get_if<dvt::TProjectRecord>(&again);
    if (!r2 || !(*r2 == *r)) std::abort();
}

const char* const kGoodLines[] = {
    ";DravikT36 Project File V2!", "Avr Chips:", "ATmega328P", "0", "34", "5", "0", "32", "1024", "128", "256",
    "32", "0", "0", "88", "16", "60", "217", "226", "253", "255", "0", "98", "255", "255", "0", "0", "0", "0",
    "0", "0", "0", "600", "900", "0", "250", "1000", "2", "3", "0", "1", "1", "1", "0x00001234", "0x02",
    "0x000100", "1", "777", "/tmp/target.hex", ";End Of File"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text);
    if (size == 0) return 0;
    const std::size_t replaced = data[0] % std::size(kGoodLines);
    std::string file;
    for (std::size_t i = 0; i < std::size(kGoodLines); ++i) {
        file += i == replaced ? std::string(text.substr(1)) : std::string(kGoodLines[i]);
        file += "\r\n";
    }
    Check(file);
    return 0;
}
