// The legacy address-ROM layout of older boards: its checksum, its 32-byte
// layout and its recognition.
#include "oldform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crc.h"

using namespace srom;

namespace {

// One fixed table serves both directions: FullThirtyTwoBytes expects it as output and
// RecognisedWithItsAddressWhateverFollowsByte31 feeds it in, so writer and recogniser are not
// merely checked against each other.
constexpr std::array<std::uint8_t, 32> kLayoutOf001122334455 = {
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x88, 0xFF, 0xFF, 0x88, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00,
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x88, 0xFF, 0xFF, 0x00, 0x55, 0xAA, 0xFF, 0x00, 0x55, 0xAA};

// Only the first kLegacyBytes come from FillLegacyBuf; the rest of the image stays zero from its
// initialisation.
SromImage LegacyImage(const IeeeAddr& address) {
  SromImage image{};
  FillLegacyBuf(std::span(image).first<kLegacyBytes>(), address);
  return image;
}

}  // namespace

// The expected bytes fit a 16-bit sum that is doubled before each further high-byte-first word,
// with carries added back: 0011h doubled plus 2233h is 2255h, and that doubled plus 4455h is
// 88FFh. In the second case 8000h doubles to 10000h, wraps to 0001h and doubles again to 0002h.
TEST(LegacyChecksum, WorkedExamples) {
  struct Case {
    IeeeAddr address;
    std::array<std::uint8_t, 2> checksum;
  };
  const Case cases[] = {
      {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {0x88, 0xFF}},
      {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x02}},  // top bit carried around
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00}},  // FFFFh stored as 0
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, {0x00, 0x01}},
  };
  for (const Case& c : cases) {
    // No expected checksum contains EEh, so a byte left unwritten fails the comparison.
    std::array<std::uint8_t, 2> checksum{0xEE, 0xEE};
    check_sum(c.address, checksum);
    EXPECT_EQ(checksum, c.checksum)
        << "address ending " << int{c.address[5]} << ", first " << int{c.address[0]};
  }
}

TEST(LegacyLayout, FullThirtyTwoBytes) {
  std::array<std::uint8_t, kLegacyBytes> buffer;
  buffer.fill(0xEE);
  FillLegacyBuf(buffer, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  EXPECT_EQ(buffer, kLayoutOf001122334455);
}

TEST(LegacyLayout, RecognisedWithItsAddressWhateverFollowsByte31) {
  SromImage image{};
  std::copy(kLayoutOf001122334455.begin(), kLayoutOf001122334455.end(), image.begin());
  std::fill(image.begin() + 32, image.end(), 0x5A);
  OldFormData data{};
  EXPECT_EQ(IsFormVerIntermediate1(image, &data), 1);
  EXPECT_EQ(data.address, (IeeeAddr{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(IsFormVerIntermediate1(image), 1);  // no record to fill
}

// In an all-zero image the address and its checksum already agree, since zeros sum to zero, so the
// pattern from byte 24 on has to decide.
TEST(LegacyLayout, ZerosAreRecognisedOnlyWithTheTestPattern) {
  SromImage image{};
  EXPECT_EQ(IsFormVerIntermediate1(image), 0);
  const std::uint8_t pattern[] = {0xFF, 0x00, 0x55, 0xAA, 0xFF, 0x00, 0x55, 0xAA};
  std::copy(std::begin(pattern), std::end(pattern), image.begin() + 24);
  OldFormData data{};
  // The expected address is zero, so a non-zero start value proves that it was really stored.
  data.address.fill(0xEE);
  EXPECT_EQ(IsFormVerIntermediate1(image, &data), 1);
  EXPECT_EQ(data.address, IeeeAddr{});
}

TEST(LegacyLayout, AnySingleChangedByteBreaksRecognition) {
  const SromImage good = LegacyImage({0x00, 0x00, 0xF8, 0x01, 0x02, 0x03});
  ASSERT_EQ(IsFormVerIntermediate1(good), 1);
  for (std::size_t i = 0; i < kLegacyBytes; ++i) {
    // The masks flip the lowest bit, the highest bit and the whole byte.
    for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      SromImage image = good;
      image[i] ^= flip;
      OldFormData data{};
      EXPECT_EQ(IsFormVerIntermediate1(image, &data), 0) << "byte " << i << " xor " << int{flip};
      EXPECT_EQ(data.address, IeeeAddr{}) << "address stored on failure, byte " << i;
    }
  }
}

TEST(LegacyLayout, ShortSpanIsNotRecognised) {
  const SromImage good = LegacyImage({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  // The first 31 bytes alone are not enough; nothing past the span is read.
  const std::vector<std::uint8_t> short_copy(good.begin(), good.begin() + 31);
  OldFormData data{};
  EXPECT_EQ(IsFormVerIntermediate1(short_copy, &data), 0);
  EXPECT_EQ(data.address, IeeeAddr{});
  EXPECT_EQ(IsFormVerIntermediate1({}, &data), 0);
  // Exactly 32 bytes is the shortest span accepted.
  EXPECT_EQ(IsFormVerIntermediate1(std::span(good).first(32)), 1);
}

TEST(LegacyLayout, FailsTheRomCrcCheck) {
  // The check must fail under either BigSROM setting.
  for (const int big : {0, 1}) {
    SromImage image = LegacyImage({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    image.BigSROM = big;
    EXPECT_EQ(CheckCRC(image), 0);
  }
}
