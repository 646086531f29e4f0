// The image text format, as the bytes of a file: ";" starts a comment that
// runs to the end of the line; "0"-"9", "a"-"f" and "A"-"F" are hexadecimal
// digits and everything else is skipped; digits pair up across skipped
// characters, high nibble first; a single digit left at the end is dropped;
// at most 512 bytes are stored. Written as one "%02x\n" line per byte. The
// image files of the programs (image_file.h) and the simulated SROMs' image
// files both are this text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace srom {

// The most bytes the text holds: those of a 4K-bit SROM.
inline constexpr std::size_t kImageTextBytes = 512;
using ImageTextBytes = std::span<std::uint8_t, kImageTextBytes>;

// Incremental reader of the image text format, fed one character at a time.
class ImageTextReader {
 public:
  explicit ImageTextReader(ImageTextBytes bytes) : bytes_(bytes) {}
  // Takes one character; returns false once 512 bytes are stored (stop).
  bool Feed(char c);
  std::size_t bytes() const { return stored_; }
  bool full() const { return stored_ >= kImageTextBytes; }

 private:
  ImageTextBytes bytes_;
  std::size_t stored_ = 0;
  bool in_comment_ = false;
  int high_nibble_ = -1;
};

// The value of a hexadecimal digit of either case, or -1 (the character's
// byte value only: no C library classification, which a negative char would
// send out of range).
int HexDigit(int c);

// The most characters an image text file is read for: far more than any
// image with its comments needs.
inline constexpr std::size_t kMostImageTextChars = std::size_t{1} << 20;
struct ImageTextRead {
  std::size_t bytes = 0;  // bytes stored, 0 to 512
  bool surplus = false;   // a byte more than 512 follows, or the file goes on
                          // past kMostImageTextChars characters
};
// Reads the text of an open file into `bytes` (cleared first) and then goes
// on, for at most kMostImageTextChars characters in all, to tell whether the
// file holds more than the largest image: such a file is no image, not one
// to cut short.
ImageTextRead ReadImageTextBytes(std::FILE* file, ImageTextBytes bytes);

// Writes the bytes as "%02x\n" lines; false when a line is not written whole
// (or the buffered lines do not reach the file).
bool WriteImageText(std::FILE* file, std::span<const std::uint8_t> bytes);

}  // namespace srom
