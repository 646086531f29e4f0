// The ROM CRC and the CRC-8 of an SROM image, and the check that tells a
// valid image (plain or Magic Packet layout) from garbage.
//
// The ROM CRC is the IEEE 802.3 CRC-32 (reflected polynomial EDB88320h,
// preset FFFFFFFFh, final complement) over the image bytes; the SROM keeps its
// low 16 bits. The CRC-8 (polynomial 07h, MSB first, preset FFh, no final
// complement) runs over 16-bit words as the SROM shifts them out, high bit
// first, so the bytes enter in the order 1, 0, 3, 2, ... and the last word
// gives only its high byte: the byte left out is where the CRC-8 is stored.
#include "crc.h"

#include <algorithm>

namespace srom {

namespace {

constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;
constexpr std::uint8_t kCrc8Polynomial = 0x07;

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? kCrc32Polynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

const std::array<std::uint32_t, 256> CrcTable = MakeCrcTable();

std::uint32_t DOCrc(std::span<const std::uint8_t> data) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : data) c = CrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::uint16_t ROMCRC(std::span<const std::uint8_t> data) {
  return static_cast<std::uint16_t>(DOCrc(data) & 0xFFFF);
}

std::uint8_t CRC8(std::span<const std::uint8_t> words, std::size_t count) {
  // Never more words than the bytes given can hold.
  count = std::min(count, words.size() / 2);
  std::uint8_t r = 0xFF;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned word = words[2 * i] | (unsigned{words[2 * i + 1]} << 8);
    const int last_bit = (i + 1 == count) ? 8 : 0;
    for (int n = 15; n >= last_bit; --n) {
      const unsigned d = (word >> n) & 1;
      const unsigned f = d ^ ((r >> 7) & 1);
      r = static_cast<std::uint8_t>(r << 1);
      if (f) r ^= kCrc8Polynomial;
    }
  }
  return r;
}

int CheckCRC8(std::span<const std::uint8_t> block, std::size_t count, std::size_t index) {
  if (index >= block.size()) return 0;
  return CRC8(block, count) == block[index] ? 1 : 0;
}

int CheckCRC(const SromImage& image) {
  const std::span<const std::uint8_t> bytes(image);
  if (ROMCRC(bytes.first(kPlainCrcCovers)) == GetWord(image, kPlainCrcCovers)) return 1;
  if (ROMCRC(bytes.first(kMagicCrcCovers)) != GetWord(image, kMagicCrcCovers)) return 0;
  // Magic Packet layout: the block's CRC-8 sits at block byte 30, which is
  // image byte 126 for a 1K SROM and 510 for a 4K one.
  const std::size_t block = image.BigSROM ? kBigMagicBlock : kSmallMagicBlock;
  return CheckCRC8(bytes.subspan(block, 2 * kMagicBlockWords), kMagicBlockWords,
                   kMagicBlockCrcIndex)
             ? 1
             : 2;
}

// A word that would not fit in the buffer is neither stored nor read (it
// reads as 0): callers pass fixed layout offsets, never a value from a file.
void PutWord(SromImage& image, std::size_t offset, std::uint16_t value) {
  if (offset >= image.size() || image.size() - offset < 2) return;
  image[offset] = static_cast<std::uint8_t>(value & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetWord(const SromImage& image, std::size_t offset) {
  if (offset >= image.size() || image.size() - offset < 2) return 0;
  return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

}  // namespace srom
