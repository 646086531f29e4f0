// Shared definitions of the SROM suite: the SROM image buffer, the IEEE
// address, the controller vendor and the few globals that the image format and
// the serial access share. Nothing here touches hardware or files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Every image buffer is 512 bytes, cleared before use. A 1K-bit SROM (64
// words) fills bytes 0-127, a 4K-bit SROM (256 words) all 512. Image byte 2n is
// the low byte of SROM word n.
inline constexpr std::size_t kImageBufferSize = 512;
inline constexpr std::size_t kSmallSromBytes = 128;
inline constexpr std::size_t kBigSromBytes = 512;
using SromImage = std::array<std::uint8_t, kImageBufferSize>;

// An IEEE (Ethernet) address, byte 0 first as it is printed.
using IeeeAddr = std::array<std::uint8_t, 6>;

// PCI vendor ID of the controller family.
inline constexpr std::uint16_t kQuillonVendorId = 0x1011;

// 1 while the SROM (or image) being handled is a 4K-bit one; set by the size
// detection of the serial access and read by the checksum code.
extern int BigSROM;

// Number of bytes of an SROM of the current size.
inline std::size_t SromBytes() { return BigSROM ? kBigSromBytes : kSmallSromBytes; }
