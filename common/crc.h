// The two checksums of an SROM image: the ROM CRC (the low 16 bits of the
// IEEE 802.3 CRC-32 over the image bytes) and the CRC-8 (polynomial
// x^8+x^2+x+1, preset FFh) over 16-bit words in SROM bit order, which guards
// the ID block and the Magic Packet block. CheckCRC decides whether an image
// is valid in the plain or in the Magic Packet layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "utildefs.h"

namespace srom {

// Where the checksums sit: srom_layout.h.

extern const std::array<std::uint32_t, 256> CrcTable;

// The full CRC-32 of `data`.
std::uint32_t DOCrc(std::span<const std::uint8_t> data);
// Its low 16 bits: the ROM CRC.
std::uint16_t ROMCRC(std::span<const std::uint8_t> data);
// CRC-8 over `count` words of `words` (byte 2i low, 2i+1 high), the last
// word contributing its high byte only. `words` must hold 2 * count bytes.
std::uint8_t CRC8(std::span<const std::uint8_t> words, std::size_t count);
// 1 when CRC8(block, count) equals block[index], else 0 (also when index is
// outside the block).
int CheckCRC8(std::span<const std::uint8_t> block, std::size_t count, std::size_t index);
// 0 bad, 1 good, 2 Magic Packet layout with a bad block CRC-8. The image's
// size places the Magic Packet block (480 for 4K, 96 for 1K).
int CheckCRC(const SromImage& image);

// Stores a 16-bit value little-endian at image[offset].
void PutWord(SromImage& image, std::size_t offset, std::uint16_t value);
// Reads the 16-bit little-endian value at image[offset].
std::uint16_t GetWord(const SromImage& image, std::size_t offset);

}  // namespace srom
