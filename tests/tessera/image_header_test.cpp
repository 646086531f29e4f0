// The parts of an image around its info leaves, decoded and encoded without
// a question: every bundled SROM and template gives its own bytes back when
// its ID block, header, controller table and Magic Packet fields are decoded
// and encoded again and its checksums placed by its layout.
#include "image_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crc.h"
#include "idblock.h"
#include "image_file.h"
#include "srom_layout.h"

using namespace tessera;

namespace {

std::string LabPath(const std::string& name) {
  return std::string(SOURCE_DIR) + "/examples/lab/" + name;
}

SromImage Load(const std::string& name) {
  SromImage image{};
  const ImageFileRead read = LoadImageText(LabPath(name), image);
  EXPECT_TRUE(read.ok()) << name;
  return image;
}

std::vector<std::uint8_t> Bytes(const SromImage& image) {
  return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.SromBytes())};
}

// The layout an image is in: its size, and a Magic Packet block when one is
// there.
LeafLayout LayoutOf(const SromImage& image) {
  LeafLayout layout;
  layout.Size() = image.Size();
  layout.EnableMagicMode = DecodeMagicFields(layout, image) ? 1 : 0;
  return layout;
}

// The bytes that the decoders take and the encoders write, cleared: the ID
// block and header, the controller table, the Magic Packet fields and the
// checksums of the layout. The leaves and everything else stay.
SromImage WithoutHeader(const LeafLayout& layout, const SromImage& image) {
  SromImage rest = image;
  const std::size_t table = kControllerTable + kControllerEntryBytes * image[kControllerCount];
  std::fill(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(table), 0);
  const bool smallMagic = layout.EnableMagicMode && !layout.BigSROM;
  const std::size_t crc = smallMagic ? kMagicCrcCovers : kPlainCrcCovers;
  rest[crc] = rest[crc + 1] = 0;
  if (layout.EnableMagicMode) {
    const std::size_t block = layout.MagicBlockOffset();
    std::fill_n(rest.begin() + static_cast<std::ptrdiff_t>(block), kMagicFields, 0);
    rest[block + kMagicBlockCrcIndex] = 0;
  }
  return rest;
}

// Every bundled image in the layouts of this family (the lab's QS6601 holds
// the legacy address-ROM layout instead).
class BundledImage : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledImage, DecodedAndEncodedAgainGivesItsBytes) {
  const SromImage image = Load(GetParam());
  ASSERT_NE(CheckCRC(image), 0) << "a bundled image is valid";
  const LeafLayout layout = LayoutOf(image);

  SromImage rebuilt = WithoutHeader(layout, image);
  EncodeImageHeader(DecodeImageHeader(image), rebuilt);
  if (const std::optional<MagicFields> fields = DecodeMagicFields(layout, image))
    EncodeMagicFields(layout, *fields, rebuilt);
  PlaceChecksums(layout, rebuilt);

  EXPECT_EQ(Bytes(rebuilt), Bytes(image));
}

INSTANTIATE_TEST_SUITE_P(Lab, BundledImage,
                         ::testing::Values("qs6700.srom", "qs6900.srom", "templates/qs6601.txt",
                                           "templates/qs6700.txt", "templates/qs6900.txt",
                                           "templates/qs6950-4k.txt",
                                           "templates/qs6950-magic.txt"));

TEST(ImageHeader, TheFieldsAreWhereTheLayoutPutsThem) {
  // The lab's two-controller board: ID block 1011h/6900h, CIS pointer in
  // the expansion ROM, format 4, two controllers sharing one leaf.
  const ImageHeader header = DecodeImageHeader(Load("qs6900.srom"));
  EXPECT_EQ(header.subVendorId, 0x1011);
  EXPECT_EQ(header.subSystemId, 0x6900);
  EXPECT_EQ(header.cisPointer & kCisSpaceMask, kCisSpaceRom);
  EXPECT_EQ(header.idBlockCrc, 0xF0);
  EXPECT_EQ(header.formatVersion, 4);
  EXPECT_EQ(header.controllerCount, 2);
  EXPECT_EQ(header.ieeeAddress, (IeeeAddr{0x02, 0x00, 0x5E, 0x0F, 0x00, 0x02}));
  ASSERT_EQ(header.controllers.size(), 2u);
  EXPECT_EQ(header.controllers[0].deviceNumber, 4);
  EXPECT_EQ(header.controllers[0].leafOffset, 0x21);
  EXPECT_EQ(header.controllers[1].deviceNumber, 5);
  EXPECT_EQ(header.controllers[1].leafOffset, 0x21);
}

TEST(ImageHeader, TheIdBlockIsNullBadOrValid) {
  SromImage image{};
  EXPECT_EQ(IdBlockStateOf(image), IdBlockState::kNull);
  image[kSubVendorId] = 0x34;
  image[kSubVendorId + 1] = 0x12;
  EXPECT_EQ(IdBlockStateOf(image), IdBlockState::kBadCrc);
  image[kIdBlockCrcIndex] = 0x75;  // the CRC-8 of an ID block of vendor 1234h alone
  EXPECT_EQ(IdBlockStateOf(image), IdBlockState::kValid);
}

TEST(ImageHeader, AControllerTablePastTheBufferReadsZeroAndIsNotWritten) {
  // 255 controllers would run the table to byte 791: the entries past the
  // buffer read 0, and writing them leaves the buffer as it was.
  SromImage image{};
  image.BigSROM = 1;
  image[kControllerCount] = 255;
  const ImageHeader header = DecodeImageHeader(image);
  ASSERT_EQ(header.controllers.size(), 255u);
  EXPECT_EQ(header.controllers.back().deviceNumber, 0);
  EXPECT_EQ(header.controllers.back().leafOffset, 0);
  SromImage rebuilt{};
  rebuilt.BigSROM = 1;
  EncodeImageHeader(header, rebuilt);
  EXPECT_EQ(Bytes(rebuilt), Bytes(image));
}

TEST(ImageHeader, APlainOneKImageWhoseBlockBytesAreZeroCarriesNoMagicBlock) {
  // Bytes 96-125 zero: the block's CRC-8 over them may match by chance, but
  // the plain ROM CRC at 126 is right, so the image is in the plain layout.
  for (int vendor = 0; vendor < 0x10000; ++vendor) {
    SromImage image{};
    image[kSubVendorId] = static_cast<std::uint8_t>(vendor & 0xFF);
    image[kSubVendorId + 1] = static_cast<std::uint8_t>(vendor >> 8);
    LeafLayout layout;
    PlaceChecksums(layout, image);
    if (!HasMagicBlock(image)) continue;  // the block's CRC-8 does not match
    layout.EnableMagicMode = 0;
    EXPECT_FALSE(DecodeMagicFields(layout, image).has_value());
    return;
  }
  FAIL() << "no image whose block CRC-8 matches by chance";
}

}  // namespace
