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
  if (!file) return {};
  const ImageTextRead read = ReadImageTextBytes(file, image);
  image.BigSROM = read.bytes == kImageBufferSize ? 1 : 0;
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

std::optional<std::string> TopologyName(const std::string& image_name) {
  const std::size_t slash = image_name.rfind('/');
  const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = image_name.find('.', component);
  if (dot == std::string::npos) return std::nullopt;
  return image_name.substr(0, dot).append(kTopologySuffix);
}

int SanityCheck(UserInterface& ui, const std::string& template_name, std::uint16_t code) {
  const std::optional<std::string> topology = TopologyName(template_name);
  // Opened for reading only: nothing writes it, and a template set may be
  // read-only (a shared folder, another user's files).
  InputText input;
  if (topology) {
    input = ReadInputFile(*topology, kMostTopologyChars);
  } else {
    input.fault = InputFault::kCannotOpen;
  }
  if (input.fault == InputFault::kNotRegular) ui.Error(NotRegularMessage(*topology));
  if (input.fault == InputFault::kCannotOpen || input.fault == InputFault::kNotRegular) {
    ui.Error("Unable to open topology file");
    return -1;
  }
  // One hexadecimal number of at most four characters, as "%04x\n" reads it:
  // leading white space, then the digits. An empty file (or one of only
  // white space) ends in EOF, not a conversion: that is a reading error too.
  unsigned int value = 0;
  if (!input.ok() || std::sscanf(input.text.c_str(), "%4x", &value) != 1) {
    ui.Error("Error reading topology file");
    return -1;
  }
  return value == code ? 1 : 0;
}

}  // namespace srom
