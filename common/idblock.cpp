// The ID block (image bytes 0-17: subsystem IDs, CIS pointer, dual-function
// and boot ROM options) with its CRC-8 at byte 16, and the Magic Packet block
// (32 bytes at 96 in a 1K image, at 480 in a 4K one) with its CRC-8 at block
// byte 30. The CRC-8 over 9 or 16 words leaves out exactly the CRC byte.
#include "idblock.h"

#include <algorithm>
#include <span>

#include "crc.h"

namespace srom {

namespace {
constexpr std::size_t kIdBlockWords = kIdBlockBytes / 2;
}  // namespace

std::uint8_t IDCRC(const SromImage& image) {
  return CRC8(std::span<const std::uint8_t>(image).first(kIdBlockBytes), kIdBlockWords);
}

int CheckIDBlockCRC(const SromImage& image) {
  return image[kIdBlockCrcIndex] == IDCRC(image) ? 1 : 0;
}

int NullIDBlock(const SromImage& image) {
  const auto block = std::span<const std::uint8_t>(image).first(kIdBlockBytes);
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; }) ? 1 : 0;
}

bool HasMagicBlock(const SromImage& image) {
  const auto block =
      std::span<const std::uint8_t>(image).subspan(MagicBlockOffset(image), kMagicBlockBytes);
  return CheckCRC8(block, kMagicBlockWords, kMagicBlockCrcIndex) != 0;
}

std::size_t MagicBlockOffset(const SromSize& size) {
  return size.MagicBlockOffset();
}

}  // namespace srom
