// Arbitrary bytes through the ELF reader and the configuration step. Half the
// inputs get a well-formed header in front, so the program headers and the
// segment routing see fuzzed values from the start.
#include <vector>

#include "FuzzSupport.h"
#include "ParseELF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    auto& ctx = readers_fuzz::Context(data[0]);
    readers_fuzz::QuietDialogs dlg;
    readers_fuzz::QuietLog log;
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    if ((data[1] & 1) == 0) {
        dvt::LoadElfImage(ctx, dlg, log, rest);
        return 0;
    }
    std::vector<std::uint8_t> file(52, 0);
    file[0] = 0x7F;
    file[1] = 'E';
    file[2] = 'L';
    file[3] = 'F';
    file[4] = 1;
    file[5] = 1;
    file[28] = 52;               // e_phoff
    file[42] = 32;               // e_phentsize
    file[44] = data[1] >> 1;     // e_phnum
    file.insert(file.end(), rest.begin(), rest.end());
    dvt::LoadElfImage(ctx, dlg, log, file);
    return 0;
}
