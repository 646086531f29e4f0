// The image text files and the topology file.
//
// An image file is read character by character: comments from ";" to the
// end of the line are skipped, hexadecimal digits of either case pair up into
// bytes whatever lies between them, and reading stops at end of file or once
// the 512-byte buffer is full. Nothing in the file can make the reader store
// past the buffer. The topology file beside a template holds one controller
// code per line; burnline reads only its first line.
#include "image_file.h"

#include <memory>

#include "file_ptr.h"
#include "ui.h"

namespace srom {

namespace {

constexpr std::string_view kTopologySuffix = ".top";

}  // namespace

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
  image_[bytes_] = static_cast<std::uint8_t>((high_nibble_ << 4) | digit);
  ++bytes_;
  high_nibble_ = -1;
  return !full();
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t ReadImageText(std::FILE* file, SromImage& image) {
  image.fill(0);
  if (!file) return 0;
  ImageTextReader reader(image);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (!reader.Feed(static_cast<char>(c))) break;
  }
  image.BigSROM = reader.full() ? 1 : 0;
  return reader.bytes();
}

ImageTextRead ReadWholeImageText(std::FILE* file, SromImage& image) {
  image.fill(0);
  ImageTextRead read;
  if (!file) return read;
  ImageTextReader reader(image);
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
  image.BigSROM = reader.full() ? 1 : 0;
  read.bytes = reader.bytes();
  return read;
}

std::size_t ParseImageText(std::string_view text, SromImage& image) {
  image.fill(0);
  ImageTextReader reader(image);
  for (const char c : text) {
    if (!reader.Feed(c)) break;
  }
  image.BigSROM = reader.full() ? 1 : 0;
  return reader.bytes();
}

ImageFileRead LoadImageText(const std::string& name, SromImage& image, bool update) {
  image.fill(0);
  image.BigSROM = 0;
  ImageFileRead read;
  const InputText input = ReadInputFile(name, kMostImageTextChars, update);
  read.fault = input.fault;
  read.error = input.error;
  if (!input.ok()) return read;
  read.bytes = ParseImageText(input.text, image);
  read.too_long = input.cut && read.bytes < kImageBufferSize;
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

std::optional<std::string> TopologyName(const std::string& image_name) {
  const std::size_t slash = image_name.rfind('/');
  const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = image_name.find('.', component);
  if (dot == std::string::npos) return std::nullopt;
  return image_name.substr(0, dot).append(kTopologySuffix);
}

int SanityCheck(const std::string& template_name, std::uint16_t code) {
  const std::optional<std::string> topology = TopologyName(template_name);
  // Opened for reading only: nothing writes it, and a template set may be
  // read-only (a shared folder, another user's files).
  InputText input;
  if (topology) {
    input = ReadInputFile(*topology, kMostTopologyChars);
  } else {
    input.fault = InputFault::kCannotOpen;
  }
  if (input.fault == InputFault::kNotRegular) Error(NotRegularMessage(*topology));
  if (input.fault == InputFault::kCannotOpen || input.fault == InputFault::kNotRegular) {
    Error("Unable to open topology file");
    return -1;
  }
  // One hexadecimal number of at most four characters, as "%04x\n" reads it:
  // leading white space, then the digits. An empty file (or one of only
  // white space) ends in EOF, not a conversion: that is a reading error too.
  unsigned int value = 0;
  if (!input.ok() || std::sscanf(input.text.c_str(), "%4x", &value) != 1) {
    Error("Error reading topology file");
    return -1;
  }
  return value == code ? 1 : 0;
}

}  // namespace srom
