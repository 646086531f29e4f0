// Small helpers of the leaf tests: byte strings, images holding a leaf, and
// the bytes of an image range (bounded by the image).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "utildefs.h"

using srom::SromImage;
using Bytes = std::vector<std::uint8_t>;

// An image filled with `fill`, holding `leaf` from `at` (what fits).
inline SromImage ImageWith(std::size_t at, const Bytes& leaf, std::uint8_t fill = 0) {
  SromImage image;
  image.fill(fill);
  for (std::size_t i = 0; i < leaf.size() && at + i < image.size(); ++i) image[at + i] = leaf[i];
  return image;
}

// The bytes at `at` .. `at + size` (what lies inside the image).
inline Bytes Slice(const SromImage& image, std::size_t at, std::size_t size) {
  const std::size_t from = std::min(at, image.size());
  const std::size_t to = std::min(at + size, image.size());
  return Bytes(image.begin() + static_cast<long>(from), image.begin() + static_cast<long>(to));
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `value` as `digits` upper-case hexadecimal digits.
inline std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}
