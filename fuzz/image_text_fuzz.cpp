// Arbitrary bytes as an image text file (a template, an SROM copy or a dump).
// Whatever the file holds, the reader stores at most 512 bytes, leaves the
// rest of the buffer cleared, and reads the same image from a FILE* as from
// memory, and the whole-file reader agrees with it; the checks that run on a
// freshly read image take any contents.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "crc.h"
#include "idblock.h"
#include "image_file.h"
#include "oldform.h"

using namespace srom;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::size_t ReadThroughFile(const std::uint8_t* data, std::size_t size, SromImage& image) {
  // fmemopen wants a writable buffer; "r" never writes to it. An empty input
  // is an empty stream (a buffer of size 0 is allowed by glibc).
  std::vector<std::uint8_t> copy(data, data + size);
  copy.push_back(0);
  std::FILE* file = fmemopen(copy.data(), size, "r");
  Require(file != nullptr);
  const std::size_t count = ReadImageText(file, image);
  std::fclose(file);
  return count;
}

// The whole-file reader: the same image, and a surplus exactly when more
// than the largest image is there.
void ReadWholeThroughFile(const std::uint8_t* data, std::size_t size, const SromImage& expected,
                          std::size_t expected_count) {
  std::vector<std::uint8_t> copy(data, data + size);
  copy.push_back(0);
  std::FILE* file = fmemopen(copy.data(), size, "r");
  Require(file != nullptr);
  SromImage image;
  image.fill(0x3C);
  const ImageTextRead read = ReadWholeImageText(file, image);
  std::fclose(file);
  Require(read.bytes == expected_count);
  Require(image == expected);
  if (read.surplus && size <= kMostImageTextChars) Require(read.bytes == kImageBufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SromImage from_file;
  from_file.fill(0xA5);
  const std::size_t file_count = ReadThroughFile(data, size, from_file);

  SromImage from_text;
  from_text.fill(0x5A);
  const std::size_t text_count =
      ParseImageText(std::string_view(reinterpret_cast<const char*>(data), size), from_text);

  Require(file_count <= kImageBufferSize);
  Require(file_count == text_count);
  Require(from_file == from_text);
  Require(from_file.BigSROM == (file_count == kBigSromBytes ? 1 : 0));
  Require(from_text.BigSROM == from_file.BigSROM);
  for (std::size_t i = file_count; i < from_file.size(); ++i) Require(from_file[i] == 0);
  ReadWholeThroughFile(data, size, from_file, file_count);

  // What the programs do next with an image they have read.
  const int crc = CheckCRC(from_file);
  Require(crc >= 0 && crc <= 2);
  static_cast<void>(HasMagicBlock(from_file));
  static_cast<void>(CheckIDBlockCRC(from_file));

  OldFormData legacy{};
  const int stored = IsFormVerIntermediate1(std::span(from_file).first(file_count), &legacy);
  const int whole = IsFormVerIntermediate1(from_file);
  if (file_count >= kLegacyBytes) Require(stored == whole);
  if (file_count < kLegacyBytes) Require(stored == 0);
  return 0;
}
