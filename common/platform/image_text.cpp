// Reading and writing the image text format. Nothing in the text can make
// the reader store past its 512 bytes.
#include "image_text.h"

#include <algorithm>

namespace srom {

bool ImageTextReader::Feed(char c) {
  if (full()) return false;
  if (in_comment_) {
    if (c == '\n') in_comment_ = false;
    return true;
  }
  if (c == ';') {
    in_comment_ = true;
    return true;
  }
  const int digit = HexDigit(c);
  if (digit < 0) return true;
  if (high_nibble_ < 0) {
    high_nibble_ = digit;
    return true;
  }
  bytes_[stored_] = static_cast<std::uint8_t>((high_nibble_ << 4) | digit);
  ++stored_;
  high_nibble_ = -1;
  return !full();
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ImageTextRead ReadImageTextBytes(std::FILE* file, ImageTextBytes bytes) {
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  ImageTextRead read;
  if (!file) return read;
  ImageTextReader reader(bytes);
  std::size_t chars = 0;
  bool in_comment = false;
  int digits = 0;  // digits after the 512th byte, outside comments
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (++chars > kMostImageTextChars) {
      read.surplus = true;
      break;
    }
    if (!reader.full()) {
      reader.Feed(static_cast<char>(c));
      continue;
    }
    if (in_comment) {
      in_comment = c != '\n';
    } else if (c == ';') {
      in_comment = true;
    } else if (HexDigit(c) >= 0 && ++digits == 2) {
      read.surplus = true;
      break;
    }
  }
  read.bytes = reader.bytes();
  return read;
}

bool WriteImageText(std::FILE* file, std::span<const std::uint8_t> bytes) {
  if (!file) return false;
  for (const std::uint8_t b : bytes) {
    if (std::fprintf(file, "%02x\n", b) != 3) return false;
  }
  // A full disk shows only when the buffered lines reach the file.
  return std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace srom
