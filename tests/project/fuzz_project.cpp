// Arbitrary text through the project parser. A file it accepts holds no
// control character and no list index outside its list, and writing the
// record back gives a file that parses to the same record.
#include <cstdlib>
#include <string_view>

#include "ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = dvt::ParseProjectFile(text);
    const auto* r = std::get_if<dvt::TProjectRecord>(&parsed);
    if (!r) {
        (void)dvt::ProjectErrorText(std::get<dvt::ProjectError>(parsed));
        return 0;
    }
    if (!dvt::UnsavableProjectField(*r).empty()) std::abort();
    if (r->RadioGrpRST < 0 || r->RadioGrpRST >= dvt::kResetModeItems) std::abort();
    if (r->ComBoxPDISpd < 0 || r->ComBoxPDISpd >= dvt::kSpeedLevelItems) std::abort();
    const auto again = dvt::ParseProjectFile(dvt::WriteProjectFile(*r));
    const auto* r2 = std::get_if<dvt::TProjectRecord>(&again);
    if (!r2 || !(*r2 == *r)) std::abort();
    return 0;
}
