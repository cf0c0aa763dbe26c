// Every save of the program goes through here: the new bytes go to a file of
// their own beside the file they replace, which then takes its name in one
// step, so a full disk or a failed write leaves the old file as it was. The
// replaced file keeps its permission bits, and a symbolic link stays a link:
// the save writes its target. Logs are saved as new files beside the ones
// already there.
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

// Writes bytes, whole, as a new file that never replaces one: under path when
// no file (or link) of that name exists, else under the first free name with a
// number before the extension ("a.log", "a_1.log", "a_2.log", ...). Two
// programs saving under one name at once both keep their files. savedAs (may
// be null) gets the name taken. 0, or the errno value of the step that failed;
// then nothing is written.
int SaveNewFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* savedAs = nullptr);

}  // namespace dvt
