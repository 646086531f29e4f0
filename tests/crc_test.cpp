// The ROM CRC, the CRC-8 of the ID and Magic Packet blocks, and CheckCRC
// over the plain and Magic Packet layouts of 1K and 4K images.
#include "crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "idblock.h"

using namespace srom;

namespace {

// An image of the given SROM size (1 = 4K, 0 = 1K).
SromImage OfSize(SromImage image, int big) {
  image.BigSROM = big;
  return image;
}

std::span<const std::uint8_t> Bytes(const char* text) {
  return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

// An image with a few leaf bytes, so that no test passes on zeros alone.
SromImage SampleImage() {
  SromImage image{};
  image[18] = 4;  // format version
  image[19] = 1;  // one controller
  const std::uint8_t address[] = {0x00, 0x00, 0xF8, 0x12, 0x34, 0x56};
  std::memcpy(&image[20], address, sizeof address);
  image[27] = 0x1E;  // leaf offset 30
  for (std::size_t i = 30; i < 60; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  return image;
}

// Stores a valid Magic Packet block at `offset`: its CRC-8 at block byte 30.
void PutMagicBlock(SromImage& image, std::size_t offset) {
  for (std::size_t i = 0; i < 14; ++i) image[offset + i] = static_cast<std::uint8_t>(0xA0 + i);
  image[offset + kMagicBlockCrcIndex] =
      CRC8(std::span<const std::uint8_t>(image).subspan(offset, 32), kMagicBlockWords);
}

void SealPlain(SromImage& image) {
  PutWord(image, 126, ROMCRC(std::span<const std::uint8_t>(image).first(126)));
}

void SealMagic(SromImage& image) {
  PutWord(image, 94, ROMCRC(std::span<const std::uint8_t>(image).first(94)));
}

}  // namespace

TEST(RomCrc, AbcIsTheLowHalfOfItsCrc32) {
  EXPECT_EQ(DOCrc(Bytes("abc")), 0x352441C2u);
  EXPECT_EQ(ROMCRC(Bytes("abc")), 0x41C2);
  EXPECT_EQ(CrcTable[1], 0x77073096u);

  SromImage image{};
  PutWord(image, 126, ROMCRC(Bytes("abc")));
  EXPECT_EQ(image[126], 0xC2);
  EXPECT_EQ(image[127], 0x41);
  EXPECT_EQ(GetWord(image, 126), 0x41C2);
}

TEST(RomCrc, WorkedImages) {
  struct Case {
    std::uint8_t fill;
    std::size_t length;
    std::uint16_t crc;
  };
  for (const Case c : {Case{0xFF, 126, 0x6A15}, Case{0x00, 126, 0x6523}, Case{0x00, 94, 0x309C}}) {
    SromImage image{};
    std::fill_n(image.begin(), c.length, c.fill);
    EXPECT_EQ(ROMCRC(std::span<const std::uint8_t>(image).first(c.length)), c.crc)
        << "fill " << int{c.fill} << " length " << c.length;
  }
  SromImage ones{};
  std::fill_n(ones.begin(), 126, 0xFF);
  SealPlain(ones);
  EXPECT_EQ(ones[126], 0x15);
  EXPECT_EQ(ones[127], 0x6A);
}

TEST(Crc8, TakesHighByteFirstAndOnlyTheHighByteOfTheLastWord) {
  std::uint8_t words[] = {0x62, 0x61, 0x00, 0x63};
  EXPECT_EQ(CRC8(words, 2), 0x74);
  words[2] = 0x5A;  // low byte of the last word: not covered
  EXPECT_EQ(CRC8(words, 2), 0x74);
  words[3] = 0x64;  // high byte of the last word: covered
  EXPECT_NE(CRC8(words, 2), 0x74);
}

TEST(Crc8, NeverReadsBeyondTheBytesGiven) {
  const std::uint8_t words[] = {0x62, 0x61, 0x00};
  // Only one whole word is there; the half word is not read.
  EXPECT_EQ(CRC8(words, 2), CRC8(std::span(words).first(2), 1));
  EXPECT_EQ(CRC8({}, 9), 0xFF);
  EXPECT_EQ(CheckCRC8(words, 1, 3), 0);  // CRC index outside the block
}

TEST(IdBlock, WorkedCrcs) {
  SromImage image{};
  EXPECT_EQ(IDCRC(image), 0xE1);
  image[0] = 0x34;
  image[1] = 0x12;  // subsystem vendor ID 1234h
  EXPECT_EQ(IDCRC(image), 0x75);
  image[16] = 0x75;
  EXPECT_EQ(CheckIDBlockCRC(image), 1);
  EXPECT_EQ(NullIDBlock(image), 0);
}

TEST(IdBlock, AllZeroIsNullNotValid) {
  const SromImage image{};
  EXPECT_EQ(NullIDBlock(image), 1);
  EXPECT_EQ(CheckIDBlockCRC(image), 0);
}

TEST(IdBlock, EveryByteButTheCrcByteIsCovered) {
  const SromImage base{};
  for (std::size_t i = 0; i < kIdBlockBytes; ++i) {
    SromImage image = base;
    image[i] ^= 0x01;
    if (i == kIdBlockCrcIndex) {
      EXPECT_EQ(IDCRC(image), IDCRC(base)) << "byte " << i;
    } else {
      EXPECT_NE(IDCRC(image), IDCRC(base)) << "byte " << i;
    }
  }
}

TEST(MagicBlock, WorkedCrcs) {
  std::array<std::uint8_t, 32> block{};
  EXPECT_EQ(CRC8(block, kMagicBlockWords), 0x27);
  block.fill(0xFF);
  EXPECT_EQ(CRC8(block, kMagicBlockWords), 0xDB);
}

TEST(MagicBlock, ByteThirtyIsLeftOutAndByteThirtyOneIsCovered) {
  std::array<std::uint8_t, 32> block{};
  block[30] = 0x99;
  EXPECT_EQ(CRC8(block, kMagicBlockWords), 0x27);
  block[31] = 0x01;
  EXPECT_NE(CRC8(block, kMagicBlockWords), 0x27);
}

TEST(MagicBlock, PresenceFollowsTheSromSize) {
  SromImage image{};
  PutMagicBlock(image, 96);
  EXPECT_EQ(MagicBlockOffset(OfSize(image, 0)), 96u);
  EXPECT_TRUE(HasMagicBlock(OfSize(image, 0)));
  EXPECT_EQ(MagicBlockOffset(OfSize(image, 1)), 480u);
  EXPECT_FALSE(HasMagicBlock(OfSize(image, 1)));
  PutMagicBlock(image, 480);
  EXPECT_TRUE(HasMagicBlock(OfSize(image, 1)));
  // Zeros are no block: their CRC-8 is 27h, not 0.
  EXPECT_FALSE(HasMagicBlock(SromImage{}));
}

TEST(CheckCrc, AllZeroImageIsBad) {
  for (const int big : {0, 1}) {
    EXPECT_EQ(CheckCRC(OfSize(SromImage{}, big)), 0) << "BigSROM " << big;
  }
}

TEST(CheckCrc, PlainImageIsGoodWhateverTheBigBlockHolds) {
  SromImage image = SampleImage();
  SealPlain(image);
  EXPECT_EQ(CheckCRC(OfSize(image, 0)), 1);
  image.BigSROM = 1;
  for (std::size_t i = 480; i < 512; ++i) image[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(CheckCRC(image), 1);
  image[40] ^= 0x10;
  EXPECT_EQ(CheckCRC(image), 0);
}

// Magic Packet layouts: ROM CRC at 94, block CRC-8 at 126 (1K) or 510 (4K).
TEST(CheckCrc, MagicLayouts) {
  struct Case {
    const char* layout;
    int big;
    std::size_t block;
    bool seal_plain;  // tessera's 4K layout keeps the ROM CRC at 126
  };
  const Case cases[] = {
      {"1K", 0, 96, false},
      {"4K as burnline writes it", 1, 480, false},
      {"4K as tessera writes it", 1, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    SromImage image = OfSize(SampleImage(), c.big);
    PutMagicBlock(image, c.block);
    if (c.seal_plain) {
      SealPlain(image);
    } else {
      SealMagic(image);
    }
    EXPECT_EQ(CheckCRC(image), 1);

    image[c.block + kMagicBlockCrcIndex] ^= 0xFF;
    // The plain CRC at 126 decides alone when it is right.
    EXPECT_EQ(CheckCRC(image), c.seal_plain ? 1 : 2);
  }
}

TEST(CheckCrc, BlockCrcIsReadWhereTheSromSizePutsIt) {
  // A 4K burnline image with a good block at 480 and nothing at 96.
  SromImage image = SampleImage();
  PutMagicBlock(image, 480);
  SealMagic(image);
  EXPECT_EQ(CheckCRC(OfSize(image, 1)), 1);
  EXPECT_EQ(CheckCRC(OfSize(image, 0)), 2);
}

TEST(CheckCrc, RomCrcAtNinetyFourWrongIsBad) {
  SromImage image = OfSize(SampleImage(), 0);
  PutMagicBlock(image, 96);
  SealMagic(image);
  image[94] ^= 0x01;
  EXPECT_EQ(CheckCRC(image), 0);
}

TEST(ImageWords, LittleEndianAndKeptInsideTheBuffer) {
  SromImage image{};
  PutWord(image, 20, 0xBEEF);
  EXPECT_EQ(image[20], 0xEF);
  EXPECT_EQ(image[21], 0xBE);
  EXPECT_EQ(GetWord(image, 20), 0xBEEF);

  PutWord(image, 510, 0x1234);
  EXPECT_EQ(GetWord(image, 510), 0x1234);
  image[511] = 0x77;
  PutWord(image, 511, 0xFFFF);  // would run past byte 511: not stored
  PutWord(image, 4096, 0xFFFF);
  EXPECT_EQ(image[511], 0x77);
  EXPECT_EQ(GetWord(image, 511), 0);
  EXPECT_EQ(GetWord(image, static_cast<std::size_t>(-1)), 0);
}
