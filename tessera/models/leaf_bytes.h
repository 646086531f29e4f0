// Bounded access to an image for the leaf codecs. A leaf comes from a board
// or a file and its counts and lengths may point anywhere: a read past the
// 512-byte buffer yields 0 and a write past it is dropped, so that a bad leaf
// can only fail its position checks, never reach outside the buffer.
#pragma once

#include <cstdint>

#include "leaf_layout.h"
#include "utildefs.h"

namespace tessera {

inline std::uint8_t LeafByte(const SromImage& image, LeafPos at) {
  return at < image.size() ? image[at] : 0;
}

inline std::uint16_t LeafWord(const SromImage& image, LeafPos at) {
  return static_cast<std::uint16_t>(LeafByte(image, at) | (LeafByte(image, at + 1) << 8));
}

// Writes at `at` and moves it past the bytes written.
inline void PutLeafByte(SromImage& image, LeafPos& at, std::uint8_t value) {
  if (at < image.size()) image[at] = value;
  ++at;
}

inline void PutLeafWord(SromImage& image, LeafPos& at, std::uint16_t value) {
  PutLeafByte(image, at, static_cast<std::uint8_t>(value & 0xFF));
  PutLeafByte(image, at, static_cast<std::uint8_t>(value >> 8));
}

}  // namespace tessera
