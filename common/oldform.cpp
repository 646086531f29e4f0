// The legacy address-ROM layout of older boards: the IEEE address and its
// checksum, a mirrored copy, a plain copy and a test pattern in bytes 0-31.
//
// The checksum is an end-around-carry (ones' complement) sum of the three
// big-endian address words, the running sum rotated left by one bit before
// each word is added; a final FFFFh (ones' complement zero) is stored as 0.
#include "oldform.h"

#include <algorithm>

namespace srom {

namespace {

constexpr std::uint32_t kCarryLimit = 0x10000;
constexpr std::uint32_t kOnesComplementMax = 0xFFFF;
constexpr std::array<std::uint8_t, 8> kTestPattern = {0xFF, 0x00, 0x55, 0xAA,
                                                      0xFF, 0x00, 0x55, 0xAA};

// Folds a carry out of bit 15 back into bit 0.
std::uint32_t EndAroundCarry(std::uint32_t k) {
  return k >= kCarryLimit ? k - kOnesComplementMax : k;
}

}  // namespace

void check_sum(const IeeeAddr& address, std::array<std::uint8_t, 2>& checksum) {
  std::uint32_t k = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    k = EndAroundCarry(2 * k);
    k = EndAroundCarry(k + (std::uint32_t{address[2 * i]} << 8) + address[2 * i + 1]);
  }
  if (k == kOnesComplementMax) k = 0;
  checksum[0] = static_cast<std::uint8_t>(k >> 8);
  checksum[1] = static_cast<std::uint8_t>(k & 0xFF);
}

void FillLegacyBuf(std::span<std::uint8_t, kLegacyBytes> buffer, const IeeeAddr& address) {
  std::array<std::uint8_t, 2> checksum{};
  check_sum(address, checksum);
  // Bytes 0-7: the address and C1 C0.
  std::copy(address.begin(), address.end(), buffer.begin());
  buffer[6] = checksum[0];
  buffer[7] = checksum[1];
  // Bytes 8-15: bytes 0-7 mirrored.
  std::reverse_copy(buffer.begin(), buffer.begin() + 8, buffer.begin() + 8);
  // Bytes 16-23: bytes 0-7 again; bytes 24-31: the test pattern.
  std::copy(buffer.begin(), buffer.begin() + 8, buffer.begin() + 16);
  std::copy(kTestPattern.begin(), kTestPattern.end(), buffer.begin() + 24);
}

int IsFormVerIntermediate1(std::span<const std::uint8_t> image, OldFormData* data) {
  if (image.size() < kLegacyBytes) return 0;
  IeeeAddr address{};
  std::copy_n(image.begin(), address.size(), address.begin());
  std::array<std::uint8_t, kLegacyBytes> expected{};
  FillLegacyBuf(expected, address);
  if (!std::equal(expected.begin(), expected.end(), image.begin())) return 0;
  if (data) data->address = address;
  return 1;
}

}  // namespace srom
