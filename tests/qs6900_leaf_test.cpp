// The info leaf of the QS6800, QS6900 and QS6950: every block extended
// (80h + L, type), SIA media with optional CSR13-CSR15 values, SYM media with
// a command word (QS6900, QS6950), MII PHY blocks with word sequences and an
// interrupt byte, the device reset block and the QS6950 GPR block.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "media_block.h"
#include "qs6900_family.h"
#include "support/leaf_images.h"
#include "support/model_fixture.h"

using namespace tessera;

namespace {

constexpr std::uint16_t kQS6800 = 0x0019, kQS6900 = 0x2019, kQS6950 = 0x4019, kQS6950Rev49 = 0x4919;
// Leaves decoded here must end below 126. The longest round trip leaf has 3 + 13 + 15 + 20 + 7 + 8
// = 66 bytes and ends at 96, which leaves room for another block.
constexpr std::size_t kLeafAt = 30;  // 27 + 3: the leaf of a single controller

// TP, gppc 080Fh, gppd 0801h. L = 6.
const Bytes kSia = {0x86, 0x02, 0x00, 0x0F, 0x08, 0x01, 0x08};
// BNC, gppc 0000h, gppd 0001h.
const Bytes kBnc = {0x86, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00};
// TP full duplex with CSR13 EF01h, CSR14 FF7Fh, CSR15 0008h. L = 12.
const Bytes kSiaExt = {0x8C, 0x02, 0x44, 0x01, 0xEF, 0x7F, 0xFF,
                       0x08, 0x00, 0x0F, 0x08, 0x01, 0x08};
// SYM_SCR as an SIA block (type 2): kept as type 2.
const Bytes kSiaSymScr = {0x86, 0x02, 0x03, 0x3F, 0x00, 0x0C, 0x00};
// SYM_SCR, gppc 080Fh, gppd 0800h, command 406Dh. L = 8.
const Bytes kSym = {0x88, 0x04, 0x03, 0x0F, 0x08, 0x00, 0x08, 0x6D, 0x40};
// SYM_SCR full duplex with CSR13 0001h, CSR14 0502h, CSR15 2808h, command 8001h. L = 14.
const Bytes kSymExt = {0x8E, 0x04, 0x45, 0x01, 0x00, 0x02, 0x05, 0x08,
                       0x28, 0x3F, 0x00, 0x0C, 0x00, 0x01, 0x80};
// PHY #1: GPR sequence 0801h 0000h, reset sequence 0805h, capabilities 7800h
// (10BaseT HDX/FDX, 100BaseX HDX/FDX), advertisement 01E0h, FDX map 5000h,
// TTM map 1800h, interrupt byte 5Ah. L = 13 + 2*2 + 2*1 = 19.
const Bytes kPhy = {0x93, 0x03, 0x01, 0x02, 0x01, 0x08, 0x00, 0x00, 0x01, 0x05,
                    0x08, 0x00, 0x78, 0xE0, 0x01, 0x00, 0x50, 0x00, 0x18, 0x5A};
// PHY #0 without sequences: 100BaseT4 only. L = 13.
const Bytes kPhyT4 = {0x8D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80,
                      0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
// Reset sequence 0801h 0000h. L = 6.
const Bytes kReset = {0x86, 0x05, 0x02, 0x01, 0x08, 0x00, 0x00};
// GPR sequence 1234h 5678h on link fail and in D3 (mask 09h). L = 7.
const Bytes kGpr = {0x87, 0x06, 0x09, 0x02, 0x34, 0x12, 0x78, 0x56};

// Builds a leaf from a three-byte header and the blocks in the given order. The count is passed by
// hand and not taken from the list, so that a case can state a wrong one, such as Leaf(0, {kSia}).
// It counts reset and GPR blocks as well as media.
Bytes Leaf(std::uint8_t count, std::initializer_list<Bytes> blocks,
           std::uint16_t connType = 0x0800) {
  // The connection type is stored low byte first: the default 0800h becomes 00h 08h. The count
  // follows at offset 2, so the first block starts at offset 3.
  Bytes leaf = {static_cast<std::uint8_t>(connType & 0xFF),
                static_cast<std::uint8_t>(connType >> 8), count};
  // Blocks follow each other without padding. A block takes L + 1 bytes because L leaves out the
  // length byte itself: kSia has L = 6 and occupies 7 bytes.
  for (const Bytes& block : blocks) leaf.insert(leaf.end(), block.begin(), block.end());
  return leaf;
}

// Lists the codes in the order of the media list, so a comparison also catches swapped or missing
// blocks. Reset and GPR blocks do not show up here, because the device keeps them outside this
// list.
std::vector<int> MediaCodes(Device& device) {
  std::vector<int> codes;
  for (const auto& block : device.media) codes.push_back(block->GetMediaCode());
  return codes;
}

int Length(MediaBlock& block) {
  return static_cast<MediaBlock&>(block).GetLength();
}

// The expected messages are compared character for character. The missing space after "displayed."
// belongs to the text, so adding one here makes the non-extended cases fail.
const std::string kBlockNotSaved =
    "error: Block's data will not be saved or displayed.Data in template file / SROM will not be "
    "modified until written to.\n";
const std::string kNotModified =
    "error: Data in template file / SROM will not be modified until written to.\n";

// The model is given as the message spells it, which is not always the constant's name: the QS6950
// cases pass "6900C".
std::string NonExtendedNotice(const std::string& model) {
  return "error: Encountered non-extended medium block for " + model +
         " - unsupported.\nIf block isn't changed, program will skip this medium block...\n";
}

// The type is passed as text because the message prints it in hex without a prefix: block type 0Ah
// appears as "a".
std::string UnsupportedType(const std::string& type, const std::string& model) {
  return "error: Encountered medium block of type " + type + " for " + model +
         " - unsupported by this version...\nProgram will skip this medium block. Its data will "
         "not be saved or displayed...\n";
}

class QS69FamilyLeaf : public ModelFixture {
 protected:
  // Places the leaf in an image at the given position and parses it there. The layout comes from
  // the fixture and keeps its changes between calls, so a test that decodes twice must reset the
  // fields it checks again.
  std::unique_ptr<Device> Decode(std::uint16_t code, const Bytes& leaf, int& result,
                                 std::size_t at = kLeafAt) {
    std::unique_ptr<Device> device = MakeDevice(code, 0);
    EXPECT_NE(device, nullptr);
    // ASSERT macros need a function returning void, so a missing device is recorded by EXPECT_NE
    // and handed back as null. In that case result keeps the caller's value.
    if (!device) return device;
    result = device->ParseInfoLeaf(layout, ImageWith(at, leaf), static_cast<std::uint16_t>(at));
    return device;
  }
};

// ---------------------------------------------------------------- round trips

struct RoundTripCase {
  // The name becomes part of the test name, so it must be unique within the suite and made of
  // letters and digits.
  const char* name;
  std::uint16_t code;
  Bytes leaf;
};

class QS69FamilyRoundTrip : public QS69FamilyLeaf,
                            public ::testing::WithParamInterface<RoundTripCase> {};

// Decodes at 30, encodes the same device into an empty image at 30 and compares. Nothing may be
// logged on either way, so blocks that the model skips or asks about do not belong in these cases.
TEST_P(QS69FamilyRoundTrip, DecodedLeafIsWrittenBackByteForByte) {
  const RoundTripCase& c = GetParam();
  // The parser reports 0 or 1, so -1 shows that no result was stored.
  int result = -1;
  std::unique_ptr<Device> device = Decode(c.code, c.leaf, result);
  ASSERT_EQ(result, 1) << ui.Text();
  EXPECT_EQ(ui.Text(), "");
  EXPECT_EQ(layout.MinFormat, 4);

  SromImage out{};
  // The position is passed in and out: it starts at the first byte of the leaf and must end just
  // past the last. For kSiaExt and kBnc the leaf has 3 + 13 + 7 = 23 bytes, so it moves from 30 to
  // 53.
  LeafPos p = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, p), 1) << ui.Text();
  EXPECT_EQ(p, kLeafAt + c.leaf.size());
  EXPECT_EQ(Slice(out, kLeafAt, c.leaf.size()), c.leaf);
  // Comparing the whole image, not just the slice, catches stray writes before or after the leaf.
  EXPECT_EQ(out, ImageWith(kLeafAt, c.leaf)) << "bytes outside the leaf were touched";
  EXPECT_EQ(ui.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    QS69Leaves, QS69FamilyRoundTrip,
    ::testing::Values(RoundTripCase{"QS6800Sia", kQS6800, Leaf(1, {kSia})},
                      RoundTripCase{"QS6800SiaWithCsrs", kQS6800, Leaf(2, {kSiaExt, kBnc})},
                      RoundTripCase{"QS6800PhyAndReset", kQS6800,
                                    Leaf(4, {kSia, kPhy, kPhyT4, kReset})},
                      RoundTripCase{"QS6900Sia", kQS6900, Leaf(2, {kSia, kSiaExt})},
                      RoundTripCase{"QS6900SymScrAsSiaBlock", kQS6900, Leaf(1, {kSiaSymScr})},
                      RoundTripCase{"QS6900Sym", kQS6900, Leaf(1, {kSym})},
                      RoundTripCase{"QS6900SymWithCsrs", kQS6900, Leaf(2, {kSymExt, kSym})},
                      RoundTripCase{"QS6900PhyAndReset", kQS6900, Leaf(3, {kSym, kPhy, kReset})},
                      RoundTripCase{"QS6950SiaAndSym", kQS6950, Leaf(3, {kSiaExt, kSym, kSymExt})},
                      RoundTripCase{"QS6950ResetOnly", kQS6950, Leaf(2, {kSia, kReset})},
                      RoundTripCase{"QS6950GprOnly", kQS6950, Leaf(2, {kSia, kGpr})},
                      RoundTripCase{"QS6950MediaResetAndGpr", kQS6950,
                                    Leaf(5, {kSiaExt, kSymExt, kPhy, kReset, kGpr})},
                      RoundTripCase{"QS6950Rev49MediaResetAndGpr", kQS6950Rev49,
                                    Leaf(4, {kSym, kPhyT4, kReset, kGpr})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QS69FamilyLeaf, MediaPhyResetAndGprBlocksDecodeIntoTheirFields) {
  int result = -1;
  std::unique_ptr<Device> device =
      Decode(kQS6950, Leaf(5, {kSiaExt, kSymExt, kPhy, kReset, kGpr}), result);
  ASSERT_EQ(result, 1) << ui.Text();
  ASSERT_EQ(device->media.size(), 3u);

  MediaBlock& sia = *device->media[0];
  EXPECT_EQ(sia.GetMediaCode(), 4);
  EXPECT_EQ(sia.GetBlockType(), 2);
  EXPECT_EQ(sia.GetEXTbit(), 0x40);
  ASSERT_NE(sia.GetEXTData(), nullptr);
  EXPECT_EQ(*sia.GetEXTData(), (ExtData{0x01, 0xEF, 0x7F, 0xFF, 0x08, 0x00}));
  EXPECT_EQ(sia.GetGPPC(), 0x080F);
  EXPECT_EQ(sia.GetGPPD(), 0x0801);
  EXPECT_EQ(sia.GetExtended(), 1);
  EXPECT_EQ(Length(sia), 12);

  MediaBlock& sym = *device->media[1];
  EXPECT_EQ(sym.GetMediaCode(), 5);
  EXPECT_EQ(sym.GetBlockType(), 4);
  ASSERT_NE(sym.GetEXTData(), nullptr);
  EXPECT_EQ(*sym.GetEXTData(), (ExtData{0x01, 0x00, 0x02, 0x05, 0x08, 0x28}));
  EXPECT_EQ(sym.GetCommand(), 0x8001);
  EXPECT_EQ(Length(sym), 14);

  MediaBlock& phy = *device->media[2];
  EXPECT_EQ(phy.IsPhy(), 1);
  EXPECT_EQ(phy.GetPhyNum(), 1);
  EXPECT_EQ(phy.GetPhyAddr(), 1);
  EXPECT_EQ(Length(phy), 19);
  const PhyInfo* record = phy.GetPhyInfo();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->phyNum, 1);
  EXPECT_EQ(record->gprSeq, (std::vector<std::uint16_t>{0x0801, 0x0000}));
  EXPECT_EQ(record->resetSeq, (std::vector<std::uint16_t>{0x0805}));
  EXPECT_EQ(record->mediaCaps, 0x7800);
  EXPECT_EQ(record->nwayAdv, 0x01E0);
  EXPECT_EQ(record->nwayOnly, 0);
  EXPECT_EQ(record->fdxMap, 0x5000);
  EXPECT_EQ(record->ttmMap, 0x1800);
  EXPECT_EQ(static_cast<MediaBlock&>(phy).GetMIIConnInt(), 0x5A);

  SeqWords words{};
  EXPECT_EQ(device->GetResetSeqLen(), 2);
  device->GetResetSeq(words);
  EXPECT_EQ(words, (SeqWords{0x0801, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                             0xFFFF}));
  EXPECT_EQ(device->GetGPRSeqLen(), 2);
  device->GetGPRSeq(words);
  EXPECT_EQ(words, (SeqWords{0x1234, 0x5678, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                             0xFFFF}));
  EXPECT_EQ(device->GetGPRMask(), 0x09);
}

// Without the 40h flag the six CSR bytes are absent: an SIA block has 1 + 1 + 4 = 6 bytes after
// the length byte, and a SYM block 8 with its command.
TEST_F(QS69FamilyLeaf, BlocksWithoutCsrsHaveTheShortLengths) {
  int result = -1;
  std::unique_ptr<Device> device = Decode(kQS6900, Leaf(2, {kSia, kSym}), result);
  ASSERT_EQ(result, 1) << ui.Text();
  ASSERT_EQ(device->media.size(), 2u);
  EXPECT_EQ(device->media[0]->GetEXTbit(), 0);
  // A block without CSR values returns a null pointer, not an empty array, so callers must test it
  // before use.
  EXPECT_EQ(device->media[0]->GetEXTData(), nullptr);
  EXPECT_EQ(Length(*device->media[0]), 6);
  EXPECT_EQ(device->media[1]->GetEXTbit(), 0);
  EXPECT_EQ(device->media[1]->GetCommand(), 0x406D);
  EXPECT_EQ(Length(*device->media[1]), 8);
}

TEST_F(QS69FamilyLeaf, AdvertisedBitsWithoutCapabilityAreAdvertisementOnly) {
  // Capability 2000h (100BaseX HDX), advertisement 00A0h: 0020h (10BaseT HDX)
  // is advertised without being a capability.
  const Bytes phy = {0x8D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x20,
                     0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  int result = -1;
  std::unique_ptr<Device> device = Decode(kQS6800, Leaf(1, {phy}), result);
  ASSERT_EQ(result, 1) << ui.Text();
  ASSERT_EQ(device->media.size(), 1u);
  ASSERT_NE(device->media[0]->GetPhyInfo(), nullptr);
  // Capability 2000h corresponds to advertisement bit 0080h (2000h shifted right by 6). Taking
  // 0080h out of 00A0h leaves 0020h.
  EXPECT_EQ(device->media[0]->GetPhyInfo()->nwayOnly, 0x0020);
}

// ------------------------------------------------------------- shared leaves

TEST_F(QS69FamilyLeaf, DevicesDecodedFromOneLeafShareIt) {
  for (std::uint16_t code : {kQS6800, kQS6900, kQS6950}) {
    SCOPED_TRACE(code);
    // The leaf holds only blocks that the three models accept. A SYM block would be skipped by the
    // QS6800 with a message, and the comparison would then cover less than the leaf.
    const Bytes leaf = Leaf(4, {kSiaExt, kBnc, kPhy, kReset});
    int first = -1, second = -1;
    std::unique_ptr<Device> a = Decode(code, leaf, first);
    std::unique_ptr<Device> b = Decode(code, leaf, second);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 1);
    // The comparison is asked from both sides, since an answer that depends on which device is the
    // caller would make sharing depend on the order of the devices.
    EXPECT_EQ(a->SameDevInfo(b.get()), 1);
    EXPECT_EQ(b->SameDevInfo(a.get()), 1);
  }
}

TEST_F(QS69FamilyLeaf, DevicesDifferingInOneFieldDoNotShareALeaf) {
  // QS6900 leaf: SIA with CSRs at 3, SYM at 16, PHY at 25, reset at 45.
  const Bytes base = Leaf(4, {kSiaExt, kSym, kPhy, kReset});
  constexpr std::size_t kSiaAt = 3, kSymAt = 16, kPhyAt = 25;
  // Names a byte of the base leaf by its offset and gives the value that replaces it.
  struct Patch {
    const char* field;
    std::size_t at;
    std::uint8_t value;
  };
  // The patches leave length and count bytes alone, so each changed leaf still decodes with result
  // 1 and differs in content only. Offsets are counted from the block's length byte: kPhyAt + 12
  // is the high byte of capabilities 7800h, which becomes 3800h. If kPhy gets longer sequences,
  // the offsets behind them must move too.
  const Patch patches[] = {
      {"connection type 8800h", 1, 0x88},
      {"CSR13 of the SIA medium", kSiaAt + 3, 0x02},
      {"gppd of the SIA medium", kSiaAt + 12, 0x09},
      {"media code of the SIA medium", kSiaAt + 2, 0x40},
      {"gppc of the SYM medium", kSymAt + 3, 0x0E},
      {"command of the SYM medium", kSymAt + 8, 0x00},
      {"PHY number", kPhyAt + 2, 0x02},
      {"GPR word of the PHY", kPhyAt + 4, 0x03},
      {"reset word of the PHY", kPhyAt + 9, 0x07},
      {"capabilities of the PHY", kPhyAt + 12, 0x38},
      {"advertisement of the PHY", kPhyAt + 13, 0x60},
      {"FDX map of the PHY", kPhyAt + 16, 0x10},
      {"TTM map of the PHY", kPhyAt + 18, 0x08},
  };
  int result = -1;
  std::unique_ptr<Device> original = Decode(kQS6900, base, result);
  ASSERT_EQ(result, 1) << ui.Text();
  for (const Patch& patch : patches) {
    SCOPED_TRACE(patch.field);
    // Every round starts from a fresh copy, so exactly one byte differs from the original and
    // patches do not add up.
    Bytes leaf = base;
    leaf[patch.at] = patch.value;
    std::unique_ptr<Device> changed = Decode(kQS6900, leaf, result);
    ASSERT_EQ(result, 1) << ui.Text();
    EXPECT_EQ(original->SameDevInfo(changed.get()), 0);
    EXPECT_EQ(changed->SameDevInfo(original.get()), 0);
  }

  // One medium fewer.
  std::unique_ptr<Device> shorter = Decode(kQS6900, Leaf(3, {kSiaExt, kPhy, kReset}), result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(original->SameDevInfo(shorter.get()), 0);
  // The same leaf on another model.
  std::unique_ptr<Device> other = Decode(kQS6950, base, result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(original->SameDevInfo(other.get()), 0);
}

// ----------------------------------------------------------- decoding faults

struct DecodeCase {
  const char* name;
  std::uint16_t code;
  Bytes leaf;
  std::deque<bool> answers;  // to "Change block to extended?"
  // 1 means that the leaf was accepted, possibly with blocks skipped or reported; 0 means that
  // decoding stopped.
  int result;
  // The complete log in order, prompts included. An extra message fails the case just as a missing
  // one does.
  std::vector<std::string> log;
  std::vector<int> mediaCodes;  // what stays in the media list (11: a PHY block)
};

class QS69FamilyDecode : public QS69FamilyLeaf, public ::testing::WithParamInterface<DecodeCase> {};

// Besides the result and the messages, this checks the media list after a fault: what was decoded
// before the fault stays in it, so a result of 0 does not imply an empty list.
TEST_P(QS69FamilyDecode, ReportsAndKeepsWhatWasDecoded) {
  const DecodeCase& c = GetParam();
  // The answers must be in place before decoding, because the prompt is raised while the leaf is
  // being parsed.
  ui.answers = c.answers;
  int result = -1;
  std::unique_ptr<Device> device = Decode(c.code, c.leaf, result);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(MediaCodes(*device), c.mediaCodes);
  EXPECT_EQ(layout.MinFormat, 4) << "any extended leaf needs format 4, even a rejected one";
}

const Bytes kSiaNonExtended = {0x06, 0x02, 0x00, 0x0F, 0x08, 0x01, 0x08};
// Unknown type 7, L = 3.
const Bytes kType7 = {0x83, 0x07, 0xAA, 0xBB};
// Unknown type 0Ah, L = 2.
const Bytes kType10 = {0x82, 0x0A, 0x00};
// Reset block whose length byte (5) disagrees with its two words.
const Bytes kResetBadLength = {0x85, 0x05, 0x02, 0x01, 0x08, 0x00, 0x00};
// Reset block of eleven words.
const Bytes kResetEleven = {0x98, 0x05, 0x0B, 1, 0, 2, 0, 3, 0,  4, 0,  5, 0,
                            6,    0,    7,    0, 8, 0, 9, 0, 10, 0, 11, 0};
// The length is right here and in kGprMask10, so only the mask can cause the refusal: 00h selects
// nothing, and 10h sets a bit outside the accepted values used elsewhere, 01h and 09h.
const Bytes kGprMask00 = {0x87, 0x06, 0x00, 0x02, 0x34, 0x12, 0x78, 0x56};
const Bytes kGprMask10 = {0x87, 0x06, 0x10, 0x02, 0x34, 0x12, 0x78, 0x56};
// The mask is acceptable, but L says 8 where type, mask, count and two words make 7.
const Bytes kGprBadLength = {0x88, 0x06, 0x01, 0x02, 0x34, 0x12, 0x78, 0x56};
// An SIA medium of L = 7 with one byte more than it needs, last in the leaf.
const Bytes kSiaTooLong = {0x87, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00};
// A PHY block of L = 16 that holds 13 bytes.
const Bytes kPhyBadLength = {0x90, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80,
                             0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};

DecodeCase ConnTypeCase(const char* name, std::uint16_t code) {
  // 0400h is a connection type of the QS6601 only.
  return {name, code, Leaf(1, {kSia}, 0x0400),
          {},   0,    {"error: Illegal connection type encountered."},
          {}};
}

// A count of 0 is illegal, and so is a leaf whose counted blocks are only reset or GPR blocks
// known to the model: at least one other block is required.
DecodeCase CountCase(const char* name, std::uint16_t code, Bytes leaf) {
  return {name, code, std::move(leaf), {}, 0, {"error: Illegal media count."}, {}};
}

// Both answers end with result 1. With yes, the block is kept and the codes are 0 and 1. With no,
// it is dropped, and code 1 shows that the decoder still found the BNC block behind it.
DecodeCase NonExtendedCase(const char* name, std::uint16_t code, const std::string& model,
                           bool yes) {
  return {name,
          code,
          Leaf(2, {kSiaNonExtended, kBnc}),
          {yes},
          1,
          {NonExtendedNotice(model), kBlockNotSaved,
           std::string("prompt: Change block to extended? -> ") + (yes ? "yes" : "no")},
          yes ? std::vector<int>{0, 1} : std::vector<int>{1}};
}

DecodeCase SkippedTypeCase(const char* name, std::uint16_t code, const Bytes& block,
                           const std::string& type, const std::string& model) {
  return {name,  code, Leaf(3, {kSia, block, kBnc}),
          {},    1,    {UnsupportedType(type, model), kNotModified},
          {0, 1}};
}

DecodeCase LengthCase(const char* name, std::uint16_t code, const std::string& model) {
  return {name,  code, Leaf(2, {kSia, kSiaTooLong}),
          {},    1,    {"error: Illegal data - length of media block for " + model + " illegal"},
          {0, 1}};
}

// A malformed reset or GPR block ends decoding with 0, while the SIA medium before it stays in the
// list. kResetEleven has a matching length, 1 + 1 + 22 = 24, so it is refused for its word count:
// a sequence has room for ten.
DecodeCase FormatCase(const char* name, std::uint16_t code, const Bytes& block) {
  return {name, code, Leaf(2, {kSia, block}), {}, 0, {"error: Incorrect Block Format"}, {0}};
}

INSTANTIATE_TEST_SUITE_P(
    QS69Leaves, QS69FamilyDecode,
    ::testing::Values(
        ConnTypeCase("QS6800IllegalConnectionType", kQS6800),
        ConnTypeCase("QS6900IllegalConnectionType", kQS6900),
        ConnTypeCase("QS6950IllegalConnectionType", kQS6950),
        CountCase("QS6800NoBlocks", kQS6800, Leaf(0, {kSia})),
        CountCase("QS6950NoBlocks", kQS6950, Leaf(0, {kSia})),
        CountCase("QS6800OnlyReset", kQS6800, Leaf(1, {kReset})),
        CountCase("QS6900OnlyReset", kQS6900, Leaf(1, {kReset})),
        CountCase("QS6950OnlyReset", kQS6950, Leaf(1, {kReset})),
        CountCase("QS6950OnlyGpr", kQS6950, Leaf(1, {kGpr})),
        // A lone GPR block is an unknown block to the QS6900: skipped.
        DecodeCase{"QS6900OnlyGprIsSkipped",
                   kQS6900,
                   Leaf(1, {kGpr}),
                   {},
                   1,
                   {UnsupportedType("6", "6900"), kNotModified},
                   {}},
        // SYM_SCR is no QS6800 medium; MII AUI (12) and MII 100BaseFx (16)
        // are no medium of any model.
        DecodeCase{"QS6800SymScrMedium",
                   kQS6800,
                   Leaf(2, {kSia, kSiaSymScr}),
                   {},
                   0,
                   {"error: Illegal media code encountered"},
                   {0}},
        DecodeCase{"QS6900MiiAuiMedium",
                   kQS6900,
                   Leaf(2, {kBnc, {0x86, 0x02, 0x0C, 0, 0, 0, 0}}),
                   {},
                   0,
                   {"error: Illegal media code encountered"},
                   {1}},
        DecodeCase{"QS6950MiiFxMedium",
                   kQS6950,
                   Leaf(1, {{0x86, 0x02, 0x10, 0, 0, 0, 0}}),
                   {},
                   0,
                   {"error: Illegal media code encountered"},
                   {}},
        FormatCase("QS6800ResetLengthMismatch", kQS6800, kResetBadLength),
        FormatCase("QS6900ResetLengthMismatch", kQS6900, kResetBadLength),
        FormatCase("QS6950ResetLengthMismatch", kQS6950, kResetBadLength),
        FormatCase("QS6900ResetOfElevenWords", kQS6900, kResetEleven),
        FormatCase("QS6950GprMask00", kQS6950, kGprMask00),
        FormatCase("QS6950GprMask10", kQS6950, kGprMask10),
        FormatCase("QS6950GprLengthMismatch", kQS6950, kGprBadLength),
        NonExtendedCase("QS6800NonExtendedSkipped", kQS6800, "6800", false),
        NonExtendedCase("QS6900NonExtendedSkipped", kQS6900, "6900", false),
        NonExtendedCase("QS6950NonExtendedSkipped", kQS6950, "6900C", false),
        NonExtendedCase("QS6800NonExtendedKept", kQS6800, "6800", true),
        NonExtendedCase("QS6900NonExtendedKept", kQS6900, "6900", true),
        NonExtendedCase("QS6950NonExtendedKept", kQS6950, "6900C", true),
        SkippedTypeCase("QS6800SymBlock", kQS6800, kSym, "4", "6800"),
        SkippedTypeCase("QS6800GprBlock", kQS6800, kGpr, "6", "6800"),
        SkippedTypeCase("QS6900GprBlock", kQS6900, kGpr, "6", "6900"),
        SkippedTypeCase("QS6800Type7", kQS6800, kType7, "7", "6800"),
        SkippedTypeCase("QS6900Type7", kQS6900, kType7, "7", "6900"),
        SkippedTypeCase("QS6950Type7", kQS6950, kType7, "7", "6900C"),
        SkippedTypeCase("QS6950TypeAInHex", kQS6950, kType10, "a", "6900C"),
        LengthCase("QS6800LengthMismatch", kQS6800, "6800"),
        LengthCase("QS6900LengthMismatch", kQS6900, "6900"),
        LengthCase("QS6950LengthMismatch", kQS6950, "6900C"),
        DecodeCase{"QS6950PhyLengthMismatch",
                   kQS6950,
                   Leaf(2, {kSia, kPhyBadLength}),
                   {},
                   1,
                   {"error: Illegal data - length of media block for 6900C illegal"},
                   {0, 11}},
        // The QS6800 and QS6900 take the reset block as the last block: the
        // passes that meet it stay on it, and what follows is not read.
        DecodeCase{
            "QS6900ResetBeforeAMedium", kQS6900, Leaf(3, {kSia, kReset, kBnc}), {}, 1, {}, {0}},
        // The QS6950 decodes its device blocks where they stand.
        DecodeCase{
            "QS6950ResetBeforeAMedium", kQS6950, Leaf(3, {kSia, kReset, kBnc}), {}, 1, {}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepting the change must affect the encoder too: the first byte goes in as 06h and has to come
// out as 86h, with the rest of the block unchanged.
TEST_F(QS69FamilyLeaf, NonExtendedBlockTurnedExtendedIsWrittenExtended) {
  ui.answers = {true};
  int result = -1;
  std::unique_ptr<Device> device = Decode(kQS6900, Leaf(2, {kSiaNonExtended, kBnc}), result);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(device->media.size(), 2u);
  EXPECT_EQ(device->media[0]->GetExtended(), 1);
  EXPECT_EQ(device->media[0]->GetGPPC(), 0x080F);
  EXPECT_EQ(device->media[0]->GetGPPD(), 0x0801);

  SromImage out{};
  LeafPos p = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, p), 1);
  // The leaf has 3 + 7 + 7 = 17 bytes. The expected one is built from kSia, the extended form of
  // the block that was read.
  EXPECT_EQ(Slice(out, kLeafAt, 17), Leaf(2, {kSia, kBnc}));
}

TEST_F(QS69FamilyLeaf, ResetAndGprDecodedAlongWithTheirWords) {
  // GPR mask 09h (link fail and D3) is accepted.
  int result = -1;
  std::unique_ptr<Device> device = Decode(kQS6950, Leaf(3, {kSia, kReset, kGpr}), result);
  ASSERT_EQ(result, 1) << ui.Text();
  EXPECT_EQ(MediaCodes(*device), (std::vector<int>{0}));
  // The blocks are members of QS6950 and not of Device. The cast is valid because the device was
  // made from the kQS6950 code.
  auto& qs6950 = static_cast<QS6950&>(*device);
  ASSERT_TRUE(qs6950.resetBlock.has_value());
  ASSERT_TRUE(qs6950.gprBlock.has_value());
  EXPECT_EQ(qs6950.gprBlock->mask, 0x09);
  // This length counts words, not bytes: 2 here, while the length byte of the block says 7.
  EXPECT_EQ(qs6950.gprBlock->length, 2);
}

// ------------------------------------------------------------------ offsets

// A leaf placed so that the position just past it is `end`: decoded there,
// and encoded there after being decoded at 30. A leaf ending at 125 fits; one
// that reaches 126 (the ROM CRC) is refused with "Illegal offset value" by
// the decoder and by the encoder alike.
struct OffsetCase {
  const char* name;
  std::uint16_t code;
  Bytes leaf;
  std::uint16_t end;
};

class QS69FamilyOffset : public QS69FamilyLeaf, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(QS69FamilyOffset, LeavesEndBeforeTheRomCrc) {
  const OffsetCase& c = GetParam();
  // kSia alone makes a leaf of 3 + 7 = 10 bytes, so an end of 125 places it at 115 and an end of
  // 126 at 116.
  const std::size_t offset = c.end - c.leaf.size();
  // The end is the position after the last byte. With an end of 126 the last byte is at 125, in
  // front of the CRC, and the leaf is still refused, so the comparison must stay strict.
  const bool fits = c.end < 126;
  const std::vector<std::string> expected =
      fits ? std::vector<std::string>{} : std::vector<std::string>{"error: Illegal offset value"};

  int result = -1;
  std::unique_ptr<Device> placed = Decode(c.code, c.leaf, result, offset);
  EXPECT_EQ(result, fits ? 1 : 0);
  EXPECT_EQ(ui.log, expected) << "decoding at " << offset;
  EXPECT_EQ(layout.MinFormat, 4);
  // The log is compared again after encoding, so the decoder's messages must be gone by then.
  ui.Clear();

  // A refused decode gives no complete device to encode. The leaf is therefore decoded again at
  // 30, where it fits, and only the encoder meets the limit.
  std::unique_ptr<Device> device = Decode(c.code, c.leaf, result);
  ASSERT_EQ(result, 1) << ui.Text();
  SromImage out{};
  LeafPos p = static_cast<LeafPos>(offset);
  EXPECT_EQ(device->WriteInfoLeaf(layout, out, p), fits ? 1 : 0);
  EXPECT_EQ(ui.log, expected) << "encoding at " << offset;
  // After a refusal neither the position nor the image is checked, so callers should not rely on
  // either.
  if (fits) {
    EXPECT_EQ(p, c.end);
    EXPECT_EQ(Slice(out, offset, c.leaf.size()), c.leaf);
  }
}

// Reset block k = 1 (L = 4) and GPR block k = 1 (L = 5).
const Bytes kShortReset = {0x84, 0x05, 0x01, 0x0F, 0x08};
const Bytes kShortGpr = {0x85, 0x06, 0x01, 0x01, 0x01, 0x00};

INSTANTIATE_TEST_SUITE_P(
    QS69Leaves, QS69FamilyOffset,
    ::testing::Values(
        OffsetCase{"QS6800MediumEndsAt125", kQS6800, Leaf(1, {kSia}), 125},
        OffsetCase{"QS6800MediumReaches126", kQS6800, Leaf(1, {kSia}), 126},
        OffsetCase{"QS6900MediumReaches126", kQS6900, Leaf(1, {kSia}), 126},
        OffsetCase{"QS6950MediumEndsAt125", kQS6950, Leaf(1, {kSia}), 125},
        OffsetCase{"QS6950MediumReaches126", kQS6950, Leaf(1, {kSia}), 126},
        OffsetCase{"QS6900PhyEndsAt125", kQS6900, Leaf(2, {kSia, kPhy}), 125},
        OffsetCase{"QS6900PhyReaches126", kQS6900, Leaf(2, {kSia, kPhy}), 126},
        OffsetCase{"QS6800ResetEndsAt125", kQS6800, Leaf(2, {kSia, kShortReset}), 125},
        OffsetCase{"QS6800ResetReaches126", kQS6800, Leaf(2, {kSia, kShortReset}), 126},
        OffsetCase{"QS6900ResetReaches126", kQS6900, Leaf(2, {kSia, kShortReset}), 126},
        OffsetCase{"QS6950ResetEndsAt125", kQS6950, Leaf(2, {kSia, kShortReset}), 125},
        OffsetCase{"QS6950ResetReaches126", kQS6950, Leaf(2, {kSia, kShortReset}), 126},
        OffsetCase{"QS6950GprEndsAt125", kQS6950, Leaf(3, {kSia, kShortReset, kShortGpr}), 125},
        OffsetCase{"QS6950GprReaches126", kQS6950, Leaf(3, {kSia, kShortReset, kShortGpr}), 126}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QS69FamilyLeaf, LeafStartingAtTheRomCrcIsRefused) {
  // Three kinds of bad start: 124 is before the CRC but the ten bytes run over it, 126 is on the
  // CRC, and 400 is far behind it.
  for (std::uint16_t offset : {124, 126, 400}) {
    SCOPED_TRACE(offset);
    ui.Clear();
    // MinFormat is lowered in each round. Otherwise the 4 left by the round before would satisfy
    // the check below even if this decode had not set it.
    layout.MinFormat = 1;
    int result = -1;
    std::unique_ptr<Device> device = Decode(kQS6900, Leaf(1, {kSia}), result, offset);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"error: Illegal offset value"}));
    EXPECT_EQ(layout.MinFormat, 4);
  }
}

// The 1K Magic Packet layout keeps its ROM CRC at 94: a leaf reaching 94 asks
// whether the image is to become a 4K one.
struct MagicCase {
  const char* name;
  std::uint16_t offset;
  std::deque<bool> saveAsBig;
  int result;
  std::vector<std::string> log;
  int bigSrom;
};

class QS69FamilyMagic : public QS69FamilyLeaf, public ::testing::WithParamInterface<MagicCase> {};

// Runs the question twice, first in the decoder at the given offset, then in the encoder with a
// device decoded at 30.
TEST_P(QS69FamilyMagic, ReachingTheMagicBlockAsksForA4KImage) {
  const MagicCase& c = GetParam();
  const Bytes leaf = Leaf(1, {kSiaExt});  // 16 bytes

  layout.EnableMagicMode = 1;
  ui.saveAsBig = c.saveAsBig;
  int result = -1;
  std::unique_ptr<Device> placed = Decode(kQS6950, leaf, result, c.offset);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(ui.log, c.log) << "decoding";
  EXPECT_EQ(layout.BigSROM, c.bigSrom);

  layout.EnableMagicMode = 0;
  // The first half may have left BigSROM at 1. With that value the encoder would take the image as
  // 4K already and not ask, so the flag has to be cleared.
  layout.BigSROM = 0;
  ui.Clear();
  std::unique_ptr<Device> device = Decode(kQS6950, leaf, result);
  ASSERT_EQ(result, 1);
  layout.EnableMagicMode = 1;
  // The answer is supplied again, because the encoder raises the question anew.
  ui.saveAsBig = c.saveAsBig;
  SromImage out{};
  LeafPos p = c.offset;
  EXPECT_EQ(device->WriteInfoLeaf(layout, out, p), c.result);
  EXPECT_EQ(ui.log, c.log) << "encoding";
  EXPECT_EQ(layout.BigSROM, c.bigSrom);
}

INSTANTIATE_TEST_SUITE_P(
    QS69Leaves, QS69FamilyMagic,
    ::testing::Values(
        MagicCase{"EndsBefore94", 77, {}, 1, {}, 0},
        MagicCase{"Reaches94SavedAs4K", 78, {true}, 1, {"space for magic: save as 4K"}, 1},
        MagicCase{"Reaches94LeavesDeleted", 78, {false}, 0, {"space for magic: delete leaves"}, 0},
        MagicCase{"As4KStillEndsBefore126",
                  110,
                  {true},
                  0,
                  {"space for magic: save as 4K", "error: Illegal offset value"},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// With BigSROM already set no question is logged: the leaf of 10 bytes at 116 reaches 126 and is
// refused directly.
TEST_F(QS69FamilyLeaf, MagicPacketBlockIn4KImageStillEndsLeavesAt126) {
  layout.EnableMagicMode = 1;
  layout.BigSROM = 1;
  int result = -1;
  std::unique_ptr<Device> device = Decode(kQS6800, Leaf(1, {kSia}), result, 116);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"error: Illegal offset value"}));
}

}  // namespace
