// The persistence of a simulated SROM: its image file (in the image text
// format, one "%02x\n" line per byte) read when the machine is loaded, and
// every programmed word written into it at once, in place, so that the part
// survives the process like a real one and a run that dies leaves it as it
// would leave a real part: every word either old or new.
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

// The image file of one simulated SROM as the part writes it. The first
// save writes the whole file anew (a temporary file that replaces it) unless the file
// already holds the part's contents as "%02x\n" lines, one per byte; from
// then on a programmed word is its six characters written in place, as a
// real part keeps each word where it is.
class ImageFileWriter {
 public:
  explicit ImageFileWriter(std::filesystem::path path) : path_(std::move(path)) {}
  ~ImageFileWriter();
  ImageFileWriter(const ImageFileWriter&) = delete;
  ImageFileWriter& operator=(const ImageFileWriter&) = delete;

  // Keeps the part's contents `bytes` after word `index` was programmed
  // (-1: every word); false with `problem` set when it could not.
  bool Save(std::span<const std::uint8_t> bytes, int index, std::string& problem);

 private:
  bool OpenInPlace(std::span<const std::uint8_t> bytes, int index);
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace srom::platform
