// Shared definitions of the SROM suite: the SROM image buffer, the IEEE
// address and the controller vendor. Nothing here touches hardware or files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "srom_layout.h"

namespace srom {

// An image is the 512-byte buffer (indexing, iterators, data(), size() ==
// 512, fill, conversion to std::span, comparison of the bytes) plus the size
// of the SROM it belongs to, which decides where its checksums and its Magic
// Packet block lie. Two images compare equal when their bytes do.
struct SromImage : std::array<std::uint8_t, kImageBufferSize>, SromSize {};

// Two SROMs read alike: the same size and the same bytes.
inline bool ReadAlike(const SromImage& a, const SromImage& b) {
  return a.SameSize(b) && a == b;
}

// An IEEE (Ethernet) address, byte 0 first as it is printed.
using IeeeAddr = std::array<std::uint8_t, 6>;

// PCI vendor ID of the controller family.
inline constexpr std::uint16_t kQuillonVendorId = 0x1011;

}  // namespace srom
