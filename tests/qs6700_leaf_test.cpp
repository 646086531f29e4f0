// The QS6700 info leaf: a connection type, a general-purpose control byte, a
// block count and compact or extended blocks (media, MII PHYs with byte
// sequences, a device reset block). Leaves decoded and written back byte for
// byte, what is refused and with which message, the format version an
// extended block asks for, the limits of the leaf area, and the operations a
// QS6700 block or device lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "device.h"
#include "device_list.h"
#include "leaf_layout.h"
#include "media_block.h"
#include "mii_device.h"
#include "support/leaf_fixture.h"
#include "support/leaf_images.h"
#include "utildefs.h"

using namespace tessera;

namespace {

constexpr std::uint16_t kQS6700 = 0x0009;

// A leaf of connection type 0800h, control byte 1Fh and `count` compact TP
// blocks.
Bytes CompactLeaf(std::uint8_t count) {
  Bytes leaf = {0x00, 0x08, 0x1F, count};
  for (std::uint8_t i = 0; i < count; ++i) leaf.insert(leaf.end(), {0x00, 0x06, 0x00, 0x40});
  return leaf;
}

std::string Sequence(const std::vector<std::uint16_t>& seq, int digits) {
  std::string text = "[";
  for (std::size_t i = 0; i < seq.size(); ++i) text += (i ? " " : "") + Hex(seq[i], digits);
  return text + "]";
}

// The decoded device as one line: connection type, control byte, one entry
// per block of the media list, then the reset block when there is one.
std::string Describe(Device& device) {
  std::string text = "conn " + Hex(device.connType, 4) + " gpc " +
                     (device.leafExtra.empty() ? "--" : Hex(device.leafExtra.front(), 2));
  for (const std::unique_ptr<MediaBlock>& block : device.media) {
    text += "; ";
    if (block->IsPhy()) {
      const PhyInfo* r = block->GetPhyInfo();
      if (!r) {
        text += "phy without record";
        continue;
      }
      text += "phy " + std::to_string(r->phyNum) + " gpr " + Sequence(r->gprSeq, 2) + " reset " +
              Sequence(r->resetSeq, 2) + " caps " + Hex(r->mediaCaps, 4) + " adv " +
              Hex(r->nwayAdv, 4) + " only " + Hex(r->nwayOnly, 4) + " fdx " + Hex(r->fdxMap, 4) +
              " ttm " + Hex(r->ttmMap, 4);
    } else {
      text += std::string(block->GetExtended() ? "ext " : "compact ") +
              std::to_string(block->GetMediaCode()) + " gpd " + Hex(block->GetGPD(), 2) + " cmd " +
              Hex(block->GetCommand(), 4);
    }
  }
  auto& mii = dynamic_cast<MiiDevice&>(device);
  if (mii.resetBlock) {
    SeqWords words{};
    mii.GetResetSeq(words);
    const std::uint8_t length = mii.GetResetSeqLen();
    text += "; reset " + std::to_string(length) + " " +
            Sequence(std::vector<std::uint16_t>(words.begin(), words.begin() + length), 4);
  }
  return text;
}

using QS6700Test = LeafFixture<kQS6700>;

// --- Leaves that decode and write back to the same bytes ---

struct RoundTripCase {
  const char* name;
  Bytes leaf;
  std::string decoded;  // Describe() of the decoded device
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

const Bytes kTpCompact = {0x00, 0x06, 0x00, 0x40};    // TP, gpd 06h, command 4000h
const Bytes kSymCompact = {0x03, 0x0B, 0x4E, 0x00};   // SYM_SCR, gpd 0Bh, command 004Eh
const Bytes kTpFdCompact = {0x04, 0x01, 0x00, 0x00};  // TP full duplex
const Bytes kSymExtended = {0x85, 0x00, 0x03, 0x0B, 0x4E, 0x00};
const Bytes kFiberExtended = {0x85, 0x00, 0x07, 0x2C, 0x21, 0x80};
// A PHY without sequences: 10/100 half and full duplex, all advertised.
const Bytes kPhyNoSequences = {0x8C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x78,
                               0xE0, 0x01, 0x00, 0x50, 0x00, 0x18};
// PHY 2 with a two-byte general-purpose and a three-byte reset sequence; it
// can 10BaseT and 100BaseX half duplex and advertises all five media.
const Bytes kPhySequences = {0x91, 0x01, 0x02, 0x02, 0xAA, 0xBB, 0x03, 0x01, 0x02,
                             0x03, 0x00, 0x28, 0xE0, 0x03, 0x00, 0x00, 0x00, 0x08};
const Bytes kResetTwoWords = {0x86, 0x05, 0x02, 0x34, 0x12, 0x78, 0x56};
const Bytes kResetTenWords = {0x96, 0x05, 0x0A, 0x01, 0x00, 0x02, 0x00, 0x03,
                              0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07,
                              0x00, 0x08, 0x00, 0x09, 0x00, 0x0A, 0x00};

const RoundTripCase kRoundTrips[] = {
    {"CompactMedium", Concat({{0x00, 0x08, 0x1F, 0x01}, kTpCompact}),
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000"},
    {"CompactMedia", Concat({{0x03, 0x00, 0x2A, 0x03}, kSymCompact, kTpFdCompact, kTpCompact}),
     "conn 0003 gpc 2A; compact 3 gpd 0B cmd 004E; compact 4 gpd 01 cmd 0000; "
     "compact 0 gpd 06 cmd 4000"},
    {"ExtendedMedium", Concat({{0x04, 0x02, 0x1F, 0x01}, kSymExtended}),
     "conn 0204 gpc 1F; ext 3 gpd 0B cmd 004E"},
    {"CompactAndExtended",
     Concat({{0x00, 0x88, 0x00, 0x03}, kTpCompact, kFiberExtended, kSymCompact}),
     "conn 8800 gpc 00; compact 0 gpd 06 cmd 4000; ext 7 gpd 2C cmd 8021; "
     "compact 3 gpd 0B cmd 004E"},
    {"PhyWithoutSequences", Concat({{0x0D, 0x00, 0x1F, 0x01}, kPhyNoSequences}),
     "conn 000D gpc 1F; phy 0 gpr [] reset [] caps 7800 adv 01E0 only 0000 fdx 5000 ttm 1800"},
    {"PhyWithSequences", Concat({{0x09, 0x00, 0x1F, 0x01}, kPhySequences}),
     "conn 0009 gpc 1F; phy 2 gpr [AA BB] reset [01 02 03] caps 2800 adv 03E0 only 0340 "
     "fdx 0000 ttm 0800"},
    {"MediumAndTwoPhys",
     Concat({{0x00, 0x08, 0x1F, 0x03}, kTpCompact, kPhyNoSequences, kPhySequences}),
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000; "
     "phy 0 gpr [] reset [] caps 7800 adv 01E0 only 0000 fdx 5000 ttm 1800; "
     "phy 2 gpr [AA BB] reset [01 02 03] caps 2800 adv 03E0 only 0340 fdx 0000 ttm 0800"},
    {"MediumAndReset", Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, kResetTwoWords}),
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000; reset 2 [1234 5678]"},
    {"TwoMediaAndReset",
     Concat({{0x00, 0x08, 0x1F, 0x03}, kTpCompact, kSymExtended, kResetTwoWords}),
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000; ext 3 gpd 0B cmd 004E; reset 2 [1234 5678]"},
    {"PhyAndTenWordReset", Concat({{0x0E, 0x02, 0x1F, 0x02}, kPhySequences, kResetTenWords}),
     "conn 020E gpc 1F; phy 2 gpr [AA BB] reset [01 02 03] caps 2800 adv 03E0 only 0340 "
     "fdx 0000 ttm 0800; reset 10 [0001 0002 0003 0004 0005 0006 0007 0008 0009 000A]"},
};

using QS6700RoundTrip = LeafCases<kQS6700, RoundTripCase>;

TEST_P(QS6700RoundTrip, DecodesAndWritesBackTheSameBytes) {
  const RoundTripCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  ASSERT_EQ(device->ParseInfoLeaf(layout, ImageWith(kLeafAt, c.leaf), kLeafAt), 1);
  EXPECT_EQ(Describe(*device), c.decoded);

  SromImage out = ImageWith(0, {}, kUntouched);
  LeafPos offset = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, offset), 1);
  EXPECT_EQ(Slice(out, kLeafAt, c.leaf.size()), c.leaf);
  EXPECT_EQ(offset, kLeafAt + c.leaf.size());
  EXPECT_EQ(out[offset], kUntouched);
  EXPECT_EQ(out[kLeafAt - 1], kUntouched);
  EXPECT_EQ(ui.log, Lines{});
}

INSTANTIATE_TEST_SUITE_P(QS6700, QS6700RoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QS6700Test, PhyBlockKeepsThePlaceholderCodeAndNamesItsPhy) {
  std::unique_ptr<Device> device = Decoded(Concat({{0x09, 0x00, 0x1F, 0x01}, kPhySequences}));
  ASSERT_EQ(device->media.size(), 1u);
  MediaBlock& phy = *device->media[0];
  EXPECT_EQ(phy.IsPhy(), 1);
  EXPECT_EQ(phy.GetExtended(), 1);
  EXPECT_EQ(phy.GetMediaCode(), 11);
  EXPECT_EQ(phy.GetMII(), 0);
  EXPECT_EQ(phy.GetPhyNum(), 2);
  EXPECT_EQ(phy.GetPhyAddr(), 1);
  ASSERT_NE(phy.GetPhyInfo(), nullptr);
  EXPECT_EQ(phy.GetPhyInfo()->length, 17);
}

TEST_F(QS6700Test, ResetSequenceIsPaddedWithAllOnesWords) {
  std::unique_ptr<Device> device =
      Decoded(Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, kResetTwoWords}));
  auto& mii = dynamic_cast<MiiDevice&>(*device);
  SeqWords words{};
  mii.GetResetSeq(words);
  const SeqWords expected = {0x1234, 0x5678, 0xFFFF, 0xFFFF, 0xFFFF,
                             0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(words, expected);
  EXPECT_EQ(mii.GetResetSeqLen(), 2);
  ASSERT_TRUE(mii.resetBlock.has_value());
  EXPECT_EQ(mii.resetBlock->length, 2);
  EXPECT_EQ(mii.resetBlock->words, expected);
}

TEST_F(QS6700Test, Bit6OfACompactCodeByteIsIgnoredAndWrittenAsZero) {
  std::unique_ptr<Device> device = Decoded({0x00, 0x08, 0x1F, 0x01, 0x43, 0x0B, 0x4E, 0x00});
  EXPECT_EQ(Describe(*device), "conn 0800 gpc 1F; compact 3 gpd 0B cmd 004E");
  SromImage out{};
  LeafPos offset = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, offset), 1);
  EXPECT_EQ(Slice(out, kLeafAt, 8), (Bytes{0x00, 0x08, 0x1F, 0x01, 0x03, 0x0B, 0x4E, 0x00}));
}

// The length of a reset block's sequence is also the switch that keeps the
// block: an empty reset sequence leaves the device without a reset block, and
// the leaf is written back without it.
TEST_F(QS6700Test, EmptyResetBlockIsNotWrittenBack) {
  std::unique_ptr<Device> device =
      Decoded(Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x82, 0x05, 0x00}}));
  EXPECT_FALSE(dynamic_cast<MiiDevice&>(*device).resetBlock.has_value());
  SromImage out = ImageWith(0, {}, kUntouched);
  LeafPos offset = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, offset), 1);
  EXPECT_EQ(Slice(out, kLeafAt, 9), Concat({{0x00, 0x08, 0x1F, 0x01}, kTpCompact, {kUntouched}}));
}

// --- Leaves that are refused or reported ---

struct ErrorCase {
  const char* name;
  Bytes leaf;
  int result;
  Lines log;
  std::string decoded;  // Describe() of what the decoding left
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kUnsupportedType2 =
    "error: Encountered medium block of type 2 for 6700 - unsupported by this version...\n"
    "Program will skip this medium block. Its data will not be saved or displayed...\n";
const std::string kUnsupportedTypeA =
    "error: Encountered medium block of type a for 6700 - unsupported by this version...\n"
    "Program will skip this medium block. Its data will not be saved or displayed...\n";
const std::string kNotModified =
    "error: Data in template file / SROM will not be modified until written to.\n";
const std::string kBadLength = "error: Illegal data - length of media block for 6700 illegal";

const ErrorCase kErrors[] = {
    // 0400h is a QS6601 connection type only.
    {"ConnectionType0400",
     Concat({{0x00, 0x04, 0x1F, 0x01}, kTpCompact}),
     0,
     {"error: Illegal connection type encountered."},
     "conn 0400 gpc --"},
    {"ConnectionType8900",
     Concat({{0x00, 0x89, 0x1F, 0x01}, kTpCompact}),
     0,
     {"error: Illegal connection type encountered."},
     "conn 8900 gpc --"},
    // MII AUI is a connection type of no model.
    {"ConnectionType000C",
     Concat({{0x0C, 0x00, 0x1F, 0x01}, kTpCompact}),
     0,
     {"error: Illegal connection type encountered."},
     "conn 000C gpc --"},
    {"NoBlocks", {0x00, 0x08, 0x1F, 0x00}, 0, {"error: Illegal media count."}, "conn 0800 gpc --"},
    {"OnlyAResetBlock",
     Concat({{0x00, 0x08, 0x1F, 0x01}, kResetTwoWords}),
     0,
     {"error: Illegal media count."},
     "conn 0800 gpc --"},
    // MII AUI (12) belongs to no model; what was decoded before stays.
    {"MediaCode12",
     Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x0C, 0x00, 0x00, 0x00}}),
     0,
     {"error: Illegal media code encountered"},
     "conn 0800 gpc --; compact 0 gpd 06 cmd 4000"},
    {"ExtendedMediaCode17",
     Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x85, 0x00, 0x11, 0x00, 0x00, 0x00}}),
     0,
     {"error: Illegal media code encountered"},
     "conn 0800 gpc --; compact 0 gpd 06 cmd 4000"},
    // Length 8 for two words (6).
    {"ResetLengthDisagrees",
     Concat(
         {{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x88, 0x05, 0x02, 0x34, 0x12, 0x78, 0x56, 0, 0}}),
     0,
     {"error: Incorrect Block Format"},
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000"},
    // Eleven words, length 24: one more than a reset sequence holds.
    {"ResetOfElevenWords",
     Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x98, 0x05, 0x0B}, Bytes(22, 0x11)}),
     0,
     {"error: Incorrect Block Format"},
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000"},
    // A type 2 block is reported and skipped; the blocks after it decode.
    {"UnsupportedType2",
     Concat({{0x00, 0x08, 0x1F, 0x03}, kTpCompact, {0x83, 0x02, 0xAA, 0xBB}, kTpFdCompact}),
     1,
     {kUnsupportedType2, kNotModified},
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000; compact 4 gpd 01 cmd 0000"},
    {"UnsupportedTypeAFirst",
     Concat({{0x00, 0x08, 0x1F, 0x02}, {0x81, 0x0A}, kSymExtended}),
     1,
     {kUnsupportedTypeA, kNotModified},
     "conn 0800 gpc 1F; ext 3 gpd 0B cmd 004E"},
    // An extended medium says six bytes follow; five are its fields.
    {"ExtendedMediumLength6",
     Concat({{0x00, 0x08, 0x1F, 0x01}, {0x86, 0x00, 0x03, 0x0B, 0x4E, 0x00}}),
     1,
     {kBadLength},
     "conn 0800 gpc 1F; ext 3 gpd 0B cmd 004E"},
    {"PhyLength13",
     Concat({{0x0D, 0x00, 0x1F, 0x01},
             {0x8D, 0x01, 0x00, 0x00, 0x00, 0x00, 0x78, 0xE0, 0x01, 0x00, 0x50, 0x00, 0x18}}),
     1,
     {kBadLength},
     "conn 000D gpc 1F; phy 0 gpr [] reset [] caps 7800 adv 01E0 only 0000 fdx 5000 ttm 1800"},
    // MII BNC (11) is the decoder's placeholder: such a medium is dropped
    // without a word, compact or extended.
    {"CompactCode11Dropped",
     Concat({{0x00, 0x08, 0x1F, 0x02}, {0x0B, 0x00, 0x00, 0x00}, kTpCompact}),
     1,
     {},
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000"},
    {"ExtendedCode11Dropped",
     Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x85, 0x00, 0x0B, 0x00, 0x00, 0x00}}),
     1,
     {},
     "conn 0800 gpc 1F; compact 0 gpd 06 cmd 4000"},
};

using QS6700Errors = LeafCases<kQS6700, ErrorCase>;

TEST_P(QS6700Errors, ReportsAndKeepsWhatWasDecoded) {
  const ErrorCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(device->ParseInfoLeaf(layout, ImageWith(kLeafAt, c.leaf), kLeafAt), c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(Describe(*device), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(QS6700, QS6700Errors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Only an extended block has a type byte. A leaf whose one block is a compact
// medium with general-purpose data 05h is a leaf of one medium, not a leaf of
// only a reset block.
TEST_F(QS6700Test, OneCompactMediumWithGeneralPurposeData05IsDecoded) {
  const Bytes leaf = {0x00, 0x08, 0x1F, 0x01, 0x00, 0x05, 0x00, 0x40};
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(device->ParseInfoLeaf(layout, ImageWith(kLeafAt, leaf), kLeafAt), 1);
  EXPECT_EQ(ui.log, Lines{});
  EXPECT_EQ(Describe(*device), "conn 0800 gpc 1F; compact 0 gpd 05 cmd 4000");
}

TEST_F(QS6700Test, SkippedBlockLeavesOneBlockLessThanTheCount) {
  const Bytes leaf =
      Concat({{0x00, 0x08, 0x1F, 0x03}, kTpCompact, {0x83, 0x02, 0xAA, 0xBB}, kTpFdCompact});
  std::unique_ptr<Device> device = NewDevice();
  ASSERT_EQ(device->ParseInfoLeaf(layout, ImageWith(kLeafAt, leaf), kLeafAt), 1);
  ASSERT_EQ(device->media.size(), 2u);
  SromImage out = ImageWith(0, {}, kUntouched);
  LeafPos offset = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, offset), 1);
  EXPECT_EQ(Slice(out, kLeafAt, 12), Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, kTpFdCompact}));
  EXPECT_EQ(offset, kLeafAt + 12u);
}

// --- The format version the leaf needs ---

struct FormatCase {
  const char* name;
  Bytes leaf;
  std::uint8_t before;
  std::uint8_t after;
  friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

const FormatCase kFormats[] = {
    {"CompactOnly", CompactLeaf(3), 1, 1},
    {"CompactOnlyKeepsAHigherVersion", CompactLeaf(1), 3, 3},
    {"ExtendedMedium", Concat({{0x00, 0x08, 0x1F, 0x01}, kSymExtended}), 1, 4},
    {"Phy", Concat({{0x09, 0x00, 0x1F, 0x01}, kPhySequences}), 1, 4},
    {"CompactAndReset", Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, kResetTwoWords}), 1, 4},
    // The skipped block is not written again: the data left fits format 1.
    {"CompactAndSkipped", Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x83, 0x02, 0xAA, 0xBB}}),
     1, 1},
    // A reset block of no words is not kept: nothing needs format 4.
    {"CompactAndEmptyReset", Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x82, 0x05, 0x00}}), 1,
     1},
    // An extended medium with the placeholder's code 11 is not kept either.
    {"CompactAndPlaceholderCode",
     Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0x85, 0x00, 0x0B, 0x08, 0x00, 0x00}}), 1, 1},
    {"ExtendedKeepsAHigherVersion", Concat({{0x00, 0x08, 0x1F, 0x01}, kSymExtended}), 5, 5},
};

using QS6700Format = LeafCases<kQS6700, FormatCase>;

TEST_P(QS6700Format, ExtendedBlocksNeedFormat4) {
  const FormatCase& c = GetParam();
  layout.MinFormat = c.before;
  std::unique_ptr<Device> device = NewDevice();
  device->ParseInfoLeaf(layout, ImageWith(kLeafAt, c.leaf), kLeafAt);
  EXPECT_EQ(layout.MinFormat, c.after);
}

INSTANTIATE_TEST_SUITE_P(QS6700, QS6700Format, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The leaf area: the ROM CRC at 126, and 94 in the 1K Magic Packet layout ---

struct OffsetCase {
  const char* name;
  LeafPos at;
  int result;
  Lines log;
  std::size_t media;    // blocks decoded
  std::size_t written;  // leaf bytes written when encoding at `at`
  friend void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }
};

// Two compact blocks: 12 bytes. The position just past a block or the leaf
// stays below 126, the ROM CRC.
const OffsetCase kOffsets[] = {
    {"LastByte124", 113, 1, {}, 2, 12},
    {"LastByte125", 114, 0, {kIllegalOffset}, 2, 8},
    {"HeaderCrossesTheCrc", 122, 0, {kIllegalOffset}, 0, 4},
    {"StartsAt126", 126, 0, {kIllegalOffset}, 0, 0},
    {"NearFFFF", 0xFFF0, 0, {kIllegalOffset}, 0, 0},
    {"AtFFFF", 0xFFFF, 0, {kIllegalOffset}, 0, 0},
};

using QS6700Offsets = LeafCases<kQS6700, OffsetCase>;

TEST_P(QS6700Offsets, DecodingStopsAtTheRomCrc) {
  const OffsetCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(device->ParseInfoLeaf(layout, ImageWith(c.at, CompactLeaf(2)),
                                  static_cast<std::uint16_t>(c.at)),
            c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(device->media.size(), c.media);
}

TEST_P(QS6700Offsets, EncodingStopsAtTheRomCrc) {
  const OffsetCase& c = GetParam();
  std::unique_ptr<Device> device = Decoded(CompactLeaf(2));
  SromImage out = ImageWith(0, {}, kUntouched);
  LeafPos offset = c.at;
  EXPECT_EQ(device->WriteInfoLeaf(layout, out, offset), c.result);
  EXPECT_EQ(ui.log, c.log);
  SromImage expected = ImageWith(0, {}, kUntouched);
  const Bytes leaf = CompactLeaf(2);
  for (std::size_t i = 0; i < c.written; ++i) expected[c.at + i] = leaf[i];
  EXPECT_EQ(out, expected);
  if (c.result) {
    EXPECT_EQ(offset, c.at + leaf.size());
  }
}

INSTANTIATE_TEST_SUITE_P(QS6700, QS6700Offsets, ::testing::ValuesIn(kOffsets),
                         [](const auto& info) { return std::string(info.param.name); });

// A PHY block at the end of the leaf area whose length bytes are all FFh: its
// sequences would run past the end of the image. Nothing outside the image is
// read, and the leaf is refused.
TEST_F(QS6700Test, PhyWithHugeSequencesAtTheEndOfTheImageIsRefused) {
  SromImage image;
  image.fill(0xFF);
  const Bytes leaf = {0x00, 0x08, 0x1F, 0x01, 0xFF, 0x01};
  for (std::size_t i = 0; i < leaf.size(); ++i) image[120 + i] = leaf[i];
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(device->ParseInfoLeaf(layout, image, 120), 0);
  EXPECT_EQ(ui.log, (Lines{kBadLength, kIllegalOffset}));
}

TEST_F(QS6700Test, SkippedBlockWithAHugeLengthIsRefusedAtTheEnd) {
  const Bytes leaf = Concat({{0x00, 0x08, 0x1F, 0x02}, kTpCompact, {0xFF, 0x02}});
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(device->ParseInfoLeaf(layout, ImageWith(100, leaf), 100), 0);
  EXPECT_EQ(ui.log, (Lines{"error: Encountered medium block of type 2 for 6700 - unsupported by "
                           "this version...\nProgram will skip this medium block. Its data will "
                           "not be saved or displayed...\n",
                           kNotModified, kIllegalOffset}));
}

struct MagicCase {
  const char* name;
  int bigSrom;  // layout.BigSROM before
  LeafPos at;
  std::uint8_t blocks;  // compact blocks of the leaf
  std::deque<bool> saveAsBig;
  int result;
  Lines log;
  int bigAfter;
  void Prepare(LeafLayout& layout, ScriptModelUi& ui) const {
    layout.EnableMagicMode = 1;
    layout.BigSROM = bigSrom;
    ui.saveAsBig = saveAsBig;
  }
  friend void PrintTo(const MagicCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kSaveAs4K = "space for magic: save as 4K";
const std::string kDeleteLeaves = "space for magic: delete leaves";

const MagicCase kMagicCases[] = {
    {"EndsBefore94", 0, 85, 1, {}, 1, {}, 0},
    {"Reaches94SavedAs4K", 0, 86, 1, {true}, 1, {kSaveAs4K}, 1},
    {"Reaches94LeavesDeleted", 0, 86, 1, {false}, 0, {kDeleteLeaves}, 0},
    // Asked once; the rest of the leaf goes on in the 4K layout.
    {"RunsOnAfterSaveAs4K", 0, 80, 6, {true}, 1, {kSaveAs4K}, 1},
    // A 4K image keeps its ROM CRC at 126 too.
    {"SavedAs4KStillEndsBefore126", 0, 86, 10, {true}, 0, {kSaveAs4K, kIllegalOffset}, 1},
    {"Already4KNoQuestion", 1, 86, 2, {}, 1, {}, 1},
    {"Already4KLastByte125", 1, 114, 2, {}, 0, {kIllegalOffset}, 1},
};

using QS6700Magic = LeafCases<kQS6700, MagicCase>;

TEST_P(QS6700Magic, DecodingAsksForRoomForTheMagicPacketBlock) {
  const MagicCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(device->ParseInfoLeaf(layout, ImageWith(c.at, CompactLeaf(c.blocks)),
                                  static_cast<std::uint16_t>(c.at)),
            c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(layout.BigSROM, c.bigAfter);
}

TEST_P(QS6700Magic, EncodingAsksForRoomForTheMagicPacketBlock) {
  const MagicCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  // Decoded at the start of the image, well before the Magic Packet block.
  ASSERT_EQ(device->ParseInfoLeaf(layout, ImageWith(0, CompactLeaf(c.blocks)), 0), 1);
  SromImage out{};
  LeafPos offset = c.at;
  EXPECT_EQ(device->WriteInfoLeaf(layout, out, offset), c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(layout.BigSROM, c.bigAfter);
  if (c.result) {
    EXPECT_EQ(Slice(out, c.at, 4u + 4u * c.blocks), CompactLeaf(c.blocks));
  }
}

INSTANTIATE_TEST_SUITE_P(QS6700, QS6700Magic, ::testing::ValuesIn(kMagicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- One leaf for several controllers ---

TEST_F(QS6700Test, DevicesDifferingOnlyInTheControlByteAreNotTheSame) {
  const Bytes leaf = Concat({{0x00, 0x08, 0x1F, 0x03}, kTpCompact, kSymExtended, kPhySequences});
  Bytes otherControl = leaf;
  otherControl[2] = 0x1E;
  std::unique_ptr<Device> first = Decoded(leaf);
  std::unique_ptr<Device> same = Decoded(leaf);
  std::unique_ptr<Device> other = Decoded(otherControl);
  EXPECT_EQ(first->SameDevInfo(same.get()), 1);
  EXPECT_EQ(first->SameDevInfo(other.get()), 0);
  EXPECT_EQ(other->SameDevInfo(first.get()), 0);
}

// --- What a QS6700 block or device lacks ---

const MissingCase kMissingInBlock[] = {
    {"getextbit", [](MediaBlock& b) { return long{b.GetEXTbit()}; }},
    {"setextbit", [](MediaBlock& b) { return long{b.SetEXTbit(0x40)}; }},
    {"getextdata", [](MediaBlock& b) { return long{b.GetEXTData() != nullptr}; }},
    {"setextdata",
     [](MediaBlock& b) {
       b.SetEXTData(ExtData{1, 2, 3, 4, 5, 6});
       return 0L;
     }},
    {"getfunc1_hwoptions", [](MediaBlock& b) { return long{b.GetFunc1_HwOptions()}; }},
    {"setfunc1_hwoptions", [](MediaBlock& b) { return long{b.SetFunc1_HwOptions(7)}; }},
    {"getmischwoptions", [](MediaBlock& b) { return long{b.GetMiscHwOptions()}; }},
    {"setmischwoptions", [](MediaBlock& b) { return long{b.SetMiscHwOptions(7)}; }},
    {"getfunc0_hwoptions", [](MediaBlock& b) { return long{b.GetFunc0_HwOptions()}; }},
    {"setfunc0_hwoptions", [](MediaBlock& b) { return long{b.SetFunc0_HwOptions(7)}; }},
    {"getgppd", [](MediaBlock& b) { return long{b.GetGPPD()}; }},
    {"setgppd", [](MediaBlock& b) { return long{b.SetGPPD(0x1234)}; }},
    {"getgppc", [](MediaBlock& b) { return long{b.GetGPPC()}; }},
    {"setgppc", [](MediaBlock& b) { return long{b.SetGPPC(0x1234)}; }},
};

using QS6700BlockLacks = LeafCases<kQS6700, MissingCase>;

TEST_P(QS6700BlockLacks, ReportsTheOperationByName) {
  std::unique_ptr<Device> device = Decoded(Concat({{0x00, 0x08, 0x1F, 0x01}, kSymCompact}));
  MediaBlock& block = *device->media[0];
  EXPECT_EQ(GetParam().call(block), 0);
  EXPECT_EQ(ui.log, Lines{"error: " + std::string(GetParam().text)});
  EXPECT_EQ(Describe(*device), "conn 0800 gpc 1F; compact 3 gpd 0B cmd 004E");
}

INSTANTIATE_TEST_SUITE_P(QS6700, QS6700BlockLacks, ::testing::ValuesIn(kMissingInBlock),
                         [](const auto& info) { return std::string(info.param.text); });

const DeviceMissingCase kMissingInDevice[] = {
    {"getgprseqlen", [](Device& d) { return long{d.GetGPRSeqLen()}; }},
    {"setgprseqlen",
     [](Device& d) {
       d.SetGPRSeqLen(3);
       return 0L;
     }},
    // The words handed in come back as they were.
    {"getgprseq",
     [](Device& d) {
       SeqWords w{};
       d.GetGPRSeq(w);
       return long{w[0]};
     }},
    {"setgprseq",
     [](Device& d) {
       d.SetGPRSeq(SeqWords{1, 2, 3}, 1);
       return 0L;
     }},
    {"getgprmask", [](Device& d) { return long{d.GetGPRMask()}; }},
    {"setgprmask",
     [](Device& d) {
       d.SetGPRMask(0x0F);
       return 0L;
     }},
};

using QS6700DeviceLacks = LeafCases<kQS6700, DeviceMissingCase>;

TEST_P(QS6700DeviceLacks, ReportsTheOperationByName) {
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(GetParam().call(*device), 0);
  EXPECT_EQ(ui.log, Lines{"error: " + std::string(GetParam().text)});
}

INSTANTIATE_TEST_SUITE_P(QS6700, QS6700DeviceLacks, ::testing::ValuesIn(kMissingInDevice),
                         [](const auto& info) { return std::string(info.param.text); });

}  // namespace
