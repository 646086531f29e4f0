// Shared definitions of the SROM suite: the SROM image buffer, the IEEE
// address and the controller vendor. Nothing here touches hardware or files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace srom {

// Every image buffer is 512 bytes, cleared before use. A 1K-bit SROM (64
// words) fills bytes 0-127, a 4K-bit SROM (256 words) all 512. Image byte 2n is
// the low byte of SROM word n.
inline constexpr std::size_t kImageBufferSize = 512;
inline constexpr std::size_t kSmallSromBytes = 128;
inline constexpr std::size_t kBigSromBytes = 512;
//
// An image is the 512-byte buffer (indexing, iterators, data(), size() ==
// 512, fill, conversion to std::span, comparison of the bytes) plus the size
// of the SROM it belongs to, which decides where its checksums and its Magic
// Packet block lie. Two images compare equal when their bytes do.
struct SromImage : std::array<std::uint8_t, kImageBufferSize> {
  int BigSROM = 0;  // 1 for a 4K-bit SROM, 0 for a 1K-bit one

  // Bytes of the SROM: 128 or 512.
  std::size_t SromBytes() const { return BigSROM ? kBigSromBytes : kSmallSromBytes; }
};

// Two SROMs read alike: the same size and the same bytes.
inline bool ReadAlike(const SromImage& a, const SromImage& b) {
  return a.BigSROM == b.BigSROM && a == b;
}

// An IEEE (Ethernet) address, byte 0 first as it is printed.
using IeeeAddr = std::array<std::uint8_t, 6>;

// PCI vendor ID of the controller family.
inline constexpr std::uint16_t kQuillonVendorId = 0x1011;

}  // namespace srom
