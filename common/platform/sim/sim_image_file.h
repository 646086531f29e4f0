// The persistence of a simulated SROM: its image file (in the image text
// format, one "%02x\n" line per byte) read when the machine is loaded, and
// written whole after every programmed word so that the part survives the
// process like a real one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "sim_eeprom.h"

namespace srom::platform {

// Reads an SROM's image file into the part's words; a missing file (in a
// directory that exists) is a blank part, every word FFFFh. Throws
// MachineFileError, its text starting with `where`.
std::vector<std::uint16_t> LoadImageFile(const std::filesystem::path& path,
                                         const EepromPartInfo& info, const std::string& where);

// Removes the temporary files that saves of this image left behind when
// their process was killed ("<image>.XXXXXX" beside the file the image path
// names); a save under way in another process keeps its own.
void RemoveStaleTemporaries(const std::filesystem::path& path);

// Writes `bytes` as "%02x\n" lines to `path` so that the file is always
// either the old image or the new one; false with `problem` set when it
// could not.
bool SaveImageFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                   std::string& problem);

}  // namespace srom::platform
