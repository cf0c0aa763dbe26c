// Every save of the program goes through here: the new bytes go to a file of
// their own beside the file they replace, which then takes its name in one
// step, so a full disk or a failed write leaves the old file as it was. The
// replaced file keeps its permission bits, and a symbolic link stays a link:
// the save writes its target.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dvt {

// The file a save of `path` replaces: path itself, or the file its chain of
// symbolic links ends at (which need not exist yet). 0, or the errno value
// that stops the resolution (ELOOP for a circle of links).
int ResolveSaveTarget(const std::string& path, std::string& target);

// Writes bytes as the whole new content of path. Returns 0 or the errno value
// of the step that failed; on failure the old file is untouched.
int SaveFileWhole(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace dvt
