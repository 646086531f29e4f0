// The regrouping of MII media between the leaf form (one PHY block listing
// its media as bitmaps) and the edit form (one block per MII medium), on
// every model with MII PHYs: the QS6700 (type 1 PHY blocks, byte sequences)
// and the QS6800, QS6900 and QS6950 (type 3, word sequences and an interrupt
// byte).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media_block.h"
#include "support/leaf_images.h"
#include "support/model_fixture.h"

using namespace tessera;

namespace {

// The one code in this suite whose leaf gets a control byte after the first word, a compact TP
// block and type 1 PHY blocks. PhyLeaf, which is given the code, and IsQS6700 both branch on it.
constexpr std::uint16_t kQS6700 = 0x0009;
// Decoded places a leaf at this offset and Encoded writes from it, so the bytes of the two can be
// compared directly.
constexpr std::size_t kLeafAt = 30;

// One PHY block of a leaf. On the QS6700 the sequence elements are bytes and
// there is no interrupt byte.
struct PhySpec {
  std::uint8_t phyNum = 0;
  // Elements are 16 bits wide for all models, but PhyLeaf keeps only the low byte on the QS6700. A
  // test that runs on every model must use values up to 0xFF here and in resetSeq, or its round
  // trip cannot match.
  std::vector<std::uint16_t> gprSeq;
  std::vector<std::uint16_t> resetSeq;
  // Bits used by the tests: 0x8000 is 100BaseT4 (media code 15), 0x4000 100BaseX FDX (14), 0x2000
  // 100BaseX HDX (13), 0x1000 10BaseT FDX (10) and 0x0800 10BaseT HDX (9). fdxMap and ttmMap use
  // the same positions.
  std::uint16_t mediaCaps = 0;
  // The advertisement bit of a medium is its capability bit shifted right by 6: 0x4000 becomes
  // 0x0100, 0x0800 becomes 0x0020.
  std::uint16_t nwayAdv = 0;
  std::uint16_t fdxMap = 0;
  std::uint16_t ttmMap = 0;
  // May be set for every model; PhyLeaf leaves it out on the QS6700.
  std::uint8_t miiInterrupt = 0;
};

// Low byte first: 0x0801 is stored as 01 08.
void PutWord(Bytes& out, std::uint16_t word) {
  out.push_back(static_cast<std::uint8_t>(word & 0xFF));
  out.push_back(static_cast<std::uint8_t>(word >> 8));
}

// A leaf of controller `code`: a TP medium, the PHY blocks, and a reset
// block when `resetWords` is not empty.
Bytes PhyLeaf(std::uint16_t code, const std::vector<PhySpec>& phys,
              const std::vector<std::uint16_t>& resetWords = {}) {
  const bool qs6700 = code == kQS6700;
  Bytes leaf = {0x00, 0x08};
  if (qs6700) leaf.push_back(0x1F);  // general-purpose control
  // The block count covers the TP block, the PHY blocks and the optional reset block: two PHYs
  // with reset words give 4.
  leaf.push_back(static_cast<std::uint8_t>(1 + phys.size() + (resetWords.empty() ? 0 : 1)));
  // The compact block has no length byte. The other form starts with 0x86, that is 0x80 plus the 6
  // bytes that follow it.
  if (qs6700)
    leaf.insert(leaf.end(), {0x00, 0x00, 0x00, 0x00});  // compact TP block
  else
    leaf.insert(leaf.end(), {0x86, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00});  // SIA TP block
  for (const PhySpec& phy : phys) {
    Bytes block;
    block.push_back(qs6700 ? 0x01 : 0x03);
    block.push_back(phy.phyNum);
    // The general-purpose sequence comes before the reset sequence. Each is preceded by its number
    // of elements, not bytes, so two elements give a count of 2 although they fill four bytes on
    // the type 3 models. An empty sequence still has its count byte of 0.
    for (const auto* seq : {&phy.gprSeq, &phy.resetSeq}) {
      block.push_back(static_cast<std::uint8_t>(seq->size()));
      for (std::uint16_t element : *seq) {
        if (qs6700)
          block.push_back(static_cast<std::uint8_t>(element));
        else
          PutWord(block, element);
      }
    }
    PutWord(block, phy.mediaCaps);
    PutWord(block, phy.nwayAdv);
    PutWord(block, phy.fdxMap);
    PutWord(block, phy.ttmMap);
    if (!qs6700) block.push_back(phy.miiInterrupt);
    // The block is built apart because its length comes first. The length counts everything after
    // itself, type byte included, with the top bit set, so a block may hold at most 127 bytes. A
    // type 3 block with two general-purpose words and one reset word has 2 + 5 + 3 + 8 + 1 = 19
    // bytes and gets 0x93.
    leaf.push_back(static_cast<std::uint8_t>(0x80 | block.size()));
    leaf.insert(leaf.end(), block.begin(), block.end());
  }
  if (!resetWords.empty()) {
    // Two bytes per word plus the type and count bytes: two reset words give 6, stored as 0x86.
    leaf.push_back(static_cast<std::uint8_t>(0x80 | (2 * resetWords.size() + 2)));
    leaf.push_back(0x05);
    leaf.push_back(static_cast<std::uint8_t>(resetWords.size()));
    for (std::uint16_t word : resetWords) PutWord(leaf, word);
  }
  return leaf;
}

// An edit-form MII medium as the adapter window shows it.
struct Medium {
  int code;
  int phyNum;
  int nwayAdv;
  int nwayOnly;
  int ttm;
  bool operator==(const Medium&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Medium& m) {
  return out << "{code " << m.code << ", phy " << m.phyNum << ", adv " << m.nwayAdv << ", only "
             << m.nwayOnly << ", ttm " << m.ttm << "}";
}

// Keeps the order of the device's list, so a comparison with the result also checks the order in
// which media were expanded.
std::vector<Medium> MiiMedia(Device& device) {
  std::vector<Medium> media;
  for (const auto& block : device.media) {
    // PHY blocks are skipped as well as non-MII media: they are the leaf form, and only the edit
    // form is wanted here.
    if (!block->GetMII() || block->IsPhy()) continue;
    media.push_back({block->GetMediaCode(), block->GetPhyNum(), block->GetNwayAdv(),
                     block->GetNwayOnly(), block->GetTTM_Bit()});
  }
  return media;
}

// The bitmaps of a PHY record, for comparing.
struct Bitmaps {
  int phyNum;
  // All but nwayOnly have a counterpart in PhySpec. That map uses the advertisement positions and
  // marks media that are advertised without being a capability.
  std::uint16_t mediaCaps, nwayAdv, nwayOnly, fdxMap, ttmMap;
  bool operator==(const Bitmaps&) const = default;
};

// std::hex stays set on a stream, so the closing std::dec is needed to keep later numbers in the
// same failure message decimal.
std::ostream& operator<<(std::ostream& out, const Bitmaps& b) {
  return out << std::hex << "{phy " << b.phyNum << ", caps " << b.mediaCaps << ", adv " << b.nwayAdv
             << ", only " << b.nwayOnly << ", fdx " << b.fdxMap << ", ttm " << b.ttmMap << "}"
             << std::dec;
}

class PhyGrouping : public ModelFixture, public ::testing::WithParamInterface<std::uint16_t> {
 protected:
  bool IsQS6700() const { return GetParam() == kQS6700; }

  // A device of the model decoded from `leaf`; decoding must be silent.
  std::unique_ptr<Device> Decoded(const Bytes& leaf) {
    std::unique_ptr<Device> device = MakeDevice(GetParam(), 0);
    SromImage image{};
    std::copy(leaf.begin(), leaf.end(), image.begin() + kLeafAt);
    // The parser reports success as 1. The check does not stop the test, because a function that
    // returns a value cannot use ASSERT.
    EXPECT_EQ(device->ParseInfoLeaf(layout, image, kLeafAt), 1) << ui.Text();
    EXPECT_EQ(ui.Text(), "") << "decoding the leaf";
    // Leaves the log empty, so what a test later finds in ui.log comes from the regrouping alone.
    ui.Clear();
    return device;
  }

  // The leaf the device writes at 30.
  Bytes Encoded(Device& device) {
    SromImage image{};
    LeafPos p = kLeafAt;
    EXPECT_EQ(device.WriteInfoLeaf(layout, image, p), 1) << ui.Text();
    // WriteInfoLeaf has moved p past the last byte written, so the range from kLeafAt to p is
    // exactly the leaf.
    return Bytes(image.begin() + kLeafAt, image.begin() + p);
  }

  // An empty device of the model with the given non-MII media codes.
  std::unique_ptr<Device> WithMedia(std::initializer_list<std::uint8_t> codes) {
    std::unique_ptr<Device> device = MakeDevice(GetParam(), 0);
    for (std::uint8_t code : codes) device->media.push_back(device->DefMedData(code));
    return device;
  }

  // Appends an edit-form MII medium of any code (also one no model lists).
  static void AddMii(Device& device, std::uint8_t code, std::uint8_t phyNum,
                     std::uint8_t phyAddr = 1, std::uint8_t nwayAdv = 1, std::uint8_t nwayOnly = 0,
                     std::uint8_t ttm = 0) {
    // The block is made through a prototype taken from the device, which also works for codes such
    // as 11 or 16. The prototype itself is dropped on return. The default arguments describe an
    // advertised capability without the TTM bit, at PHY address 1.
    const std::unique_ptr<MediaBlock> prototype = device.DefMedData(0);
    std::unique_ptr<MediaBlock> block = prototype->NewBlock(code);
    block->SetMIIInfo(MIIInfo{.phyAddr = phyAddr,
                              .phyNum = phyNum,
                              .nwayAdv = nwayAdv,
                              .nwayOnly = nwayOnly,
                              .ttm = ttm});
    device.media.push_back(std::move(block));
  }

  // The media codes in list order, PHY blocks shown as -1.
  static std::vector<int> Layout(Device& device) {
    std::vector<int> layout;
    for (const auto& block : device.media)
      layout.push_back(block->IsPhy() ? -1 : block->GetMediaCode());
    return layout;
  }

  static std::vector<Bitmaps> PhyBitmaps(Device& device) {
    std::vector<Bitmaps> phys;
    for (const auto& block : device.media) {
      if (!block->IsPhy()) continue;
      const PhyInfo* r = block->GetPhyInfo();
      // A missing record is reported and passed over, so that the remaining PHY blocks are still
      // compared and the null pointer is not read.
      if (!r) {
        ADD_FAILURE() << "PHY block without a record";
        continue;
      }
      // The number is held both in the block and in its record, so renumbering has to change the
      // two together.
      EXPECT_EQ(block->GetPhyNum(), r->phyNum) << "block and record disagree";
      phys.push_back({r->phyNum, r->mediaCaps, r->nwayAdv, r->nwayOnly, r->fdxMap, r->ttmMap});
    }
    return phys;
  }

  // ParsePhyBlocks on a leaf of one PHY #5 with these bitmaps; returns the
  // messages shown.
  std::vector<std::string> ExpandOnePhy(std::uint16_t caps, std::uint16_t adv, std::uint16_t fdx,
                                        std::uint16_t ttm) {
    // Decoded has already checked that the log is empty, so the log returned holds only what
    // ParsePhyBlocks said. The number 5 is what the expected messages show as "#5".
    std::unique_ptr<Device> device = Decoded(
        PhyLeaf(GetParam(),
                {{.phyNum = 5, .mediaCaps = caps, .nwayAdv = adv, .fdxMap = fdx, .ttmMap = ttm}}));
    EXPECT_EQ(device->ParsePhyBlocks(), 1);
    return ui.log;
  }
};

TEST_P(PhyGrouping, CapabilitiesExpandIntoOneMediumEach) {
  std::unique_ptr<Device> device = Decoded(PhyLeaf(
      GetParam(),
      {{.phyNum = 0, .mediaCaps = 0x6800, .nwayAdv = 0x01A0, .fdxMap = 0x4000, .ttmMap = 0x0800}}));
  // 0x6800 is 0x4000 + 0x2000 + 0x0800, which gives codes 14, 13 and 9, and 0x01A0 advertises the
  // same three. The maps agree with each medium, so no message is expected.
  EXPECT_EQ(device->ParsePhyBlocks(), 1);
  EXPECT_EQ(ui.log, std::vector<std::string>{});
  EXPECT_EQ(Layout(*device), (std::vector<int>{0, 14, 13, 9}));
  EXPECT_EQ(MiiMedia(*device), (std::vector<Medium>{{14, 0, 1, 0, 0},  //
                                                    {13, 0, 1, 0, 0},
                                                    {9, 0, 1, 0, 1}}));
  // Both lists must exist before their sizes are read. Expanding fills the PHY list and the work
  // list alike, one entry per PHY.
  ASSERT_TRUE(device->phyList.has_value());
  ASSERT_TRUE(device->phyWorkList.has_value());
  EXPECT_EQ(device->phyList->size(), 1u);
  EXPECT_EQ(device->phyWorkList->size(), 1u);
}

TEST_P(PhyGrouping, AdvertisementOnlyPhyIsReportedAsWithoutCapability) {
  std::unique_ptr<Device> device =
      Decoded(PhyLeaf(GetParam(), {{.phyNum = 0, .mediaCaps = 0, .nwayAdv = 0x0200}}));
  // The result is 1 in spite of the "error:" line: the message does not stop the expansion, and
  // the advertised 100BaseT4 still becomes a medium with nwayOnly set.
  EXPECT_EQ(device->ParsePhyBlocks(), 1);
  EXPECT_EQ(ui.log, (std::vector<std::string>{
                        "warning: 100BaseT4 in Nway Advertisement but not in Media Capabilities",
                        "error: Illegal template: No media capability defined for the phy"}));
  EXPECT_EQ(MiiMedia(*device), (std::vector<Medium>{{15, 0, 1, 1, 0}}));
}

TEST_P(PhyGrouping, MediumOfTwoPhysEndsTheProgram) {
  std::unique_ptr<Device> device =
      Decoded(PhyLeaf(GetParam(), {{.phyNum = 0, .mediaCaps = 0x0800, .ttmMap = 0x0800},
                                   {.phyNum = 1, .mediaCaps = 0x2800, .ttmMap = 0x0800}}));
  try {
    // Both PHYs claim 10BaseT HDX: 0x2800 is 0x2000 + 0x0800. The exit arrives here as a
    // ProgramExit exception, and reaching the next line means the conflict was missed.
    device->ParsePhyBlocks();
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(ui.log,
            (std::vector<std::string>{
                "error: Illegal template: medium supported by two different phys", "exit: 1"}));
}

TEST_P(PhyGrouping, PhyNumbersBecomeConsecutiveAfterTheOtherMedia) {
  // Edit form: TP, MII 100BaseTx on PHY 7, BNC, MII TP on PHY 3, MII 100BaseTx
  // FDX on PHY 7.
  std::unique_ptr<Device> device = WithMedia({0});
  AddMii(*device, 13, 7);
  device->media.push_back(device->DefMedData(1));
  AddMii(*device, 9, 3, 1, 1, 0, 1);
  AddMii(*device, 14, 7, 1, 0);
  int firstPhy = -1;
  EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 1);
  // The index of the first PHY block in the regrouped list: TP and BNC come first, so it is 2.
  EXPECT_EQ(firstPhy, 2);
  EXPECT_EQ(Layout(*device), (std::vector<int>{0, 1, -1, -1}));
  // PHYs are ordered by their old numbers, not by their place in the list: 3 becomes 0 and 7
  // becomes 1. The two media of PHY 7 merge into 0x6000, but only 0x0080 is advertised because
  // code 14 was added with nwayAdv 0.
  EXPECT_EQ(PhyBitmaps(*device), (std::vector<Bitmaps>{{0, 0x0800, 0x0020, 0, 0, 0x0800},
                                                       {1, 0x6000, 0x0080, 0, 0x4000, 0}}));
  EXPECT_EQ(ui.log, std::vector<std::string>{});
}

TEST_P(PhyGrouping, ConsistentPhysComeBackUnchanged) {
  // Full-duplex capabilities exactly in the FDX maps, 10BaseT capabilities
  // exactly in the TTM maps, nothing advertised without being a capability.
  const std::vector<PhySpec> phys = {{.phyNum = 0,
                                      .gprSeq = {0x01, 0x0F},
                                      .resetSeq = {0x08},
                                      .mediaCaps = 0x1800,
                                      .nwayAdv = 0x0040,
                                      .fdxMap = 0x1000,
                                      .ttmMap = 0x1800,
                                      .miiInterrupt = 0x5A},
                                     {.phyNum = 1,
                                      .resetSeq = {0x80, 0x00, 0x3F},
                                      .mediaCaps = 0xE000,
                                      .nwayAdv = 0x0380,
                                      .fdxMap = 0x4000,
                                      .ttmMap = 0x0000,
                                      .miiInterrupt = 0x03}};
  const Bytes leaf = PhyLeaf(GetParam(), phys, {0x0801, 0x0000});
  std::unique_ptr<Device> device = Decoded(leaf);

  EXPECT_EQ(device->ParsePhyBlocks(), 1);
  // Media follow the PHYs in leaf order. Within a PHY the order is 15, 14, 13, 9, 10, so 9 comes
  // before 10 although its bit is lower. The reset block has no entry in this list, yet it must
  // reappear in the encoded leaf.
  EXPECT_EQ(Layout(*device), (std::vector<int>{0, 9, 10, 15, 14, 13}));
  int firstPhy = -1;
  EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 1);
  EXPECT_EQ(firstPhy, 1);
  device->DropPhyLists();  // as the adapter window does after it
  EXPECT_EQ(ui.log, std::vector<std::string>{});
  EXPECT_EQ(Encoded(*device), leaf);
}

TEST_P(PhyGrouping, LeafPhyNumbersAreRenumberedWithTheirSequences) {
  PhySpec three = {.phyNum = 3,
                   .gprSeq = {0x11},
                   .resetSeq = {0x22, 0x33},
                   .mediaCaps = 0x0800,
                   .nwayAdv = 0x0020,
                   .ttmMap = 0x0800,
                   .miiInterrupt = 0x0C};
  PhySpec seven = {.phyNum = 7,
                   .gprSeq = {0x44, 0x55},
                   .mediaCaps = 0x4000,
                   .nwayAdv = 0x0100,
                   .fdxMap = 0x4000,
                   .miiInterrupt = 0x0D};
  std::unique_ptr<Device> device = Decoded(PhyLeaf(GetParam(), {three, seven}));

  EXPECT_EQ(device->ParsePhyBlocks(), 1);
  int firstPhy = -1;
  EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 1);
  EXPECT_EQ(firstPhy, 1);
  device->DropPhyLists();
  // Only the numbers differ in the expected leaf. The sequences and interrupt bytes are different
  // for the two PHYs, so a sequence given to the wrong PHY would show.
  three.phyNum = 0;
  seven.phyNum = 1;
  EXPECT_EQ(Encoded(*device), PhyLeaf(GetParam(), {three, seven}));
}

TEST_P(PhyGrouping, AdvertisementOnlyFullDuplexMediaSetTheirFdxBits) {
  std::unique_ptr<Device> device = WithMedia({0});
  AddMii(*device, 13, 0);              // a capability
  AddMii(*device, 14, 0, 1, 1, 1);     // 100BaseX FDX, advertised only
  AddMii(*device, 10, 0, 1, 1, 1, 1);  // 10BaseT FDX, advertised only
  int firstPhy = -1;
  EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 1);
  // Code 13 alone is a capability (0x2000). All three are advertised: 0x0100 + 0x0080 + 0x0040 =
  // 0x01C0, of which 0x0140 is advertised only. The FDX map still gets 0x4000 + 0x1000, bits that
  // mediaCaps does not have.
  EXPECT_EQ(PhyBitmaps(*device),
            (std::vector<Bitmaps>{{0, 0x2000, 0x01C0, 0x0140, 0x5000, 0x1000}}));
}

TEST_P(PhyGrouping, DeviceWithoutMiiMediaIsLeftAlone) {
  std::unique_ptr<Device> device = WithMedia({0, 1, 2});
  // Starts at 9 to show that the call writes 0 here even when it returns 0 for nothing collected.
  int firstPhy = 9;
  EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 0);
  EXPECT_EQ(firstPhy, 0);
  EXPECT_EQ(Layout(*device), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ui.log, std::vector<std::string>{});
}

TEST_P(PhyGrouping, DuplexBitContraryToTheMediumIsNoticed) {
  struct Case {
    std::uint16_t caps, fdx, ttm;
    std::string notice;
  };
  // The TTM bit is right in each row, set for the 10BaseT media and clear for the others, and
  // nothing is advertised. The duplex notice is therefore the only message.
  const Case cases[] = {
      {0x8000, 0x8000, 0x0000, "info: changed FDX bit of 100BaseT4 medium to 0 on phy chip #5"},
      {0x4000, 0x0000, 0x0000, "info: changed FDX bit of 100BaseX FDX medium to 1 on phy chip #5"},
      {0x2000, 0x2000, 0x0000, "info: changed FDX bit of 100BaseX HDX medium to 0 on phy chip #5"},
      {0x0800, 0x0800, 0x0800, "info: changed FDX bit of 10BaseT HDX medium to 0 on phy chip #5"},
      {0x1000, 0x0000, 0x1000, "info: changed FDX bit of 10BaseT FDX medium to 0 on phy chip #5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    // Needed on each pass: Decoded expects an empty log and would fail on the notice left by the
    // previous case.
    ui.Clear();
    EXPECT_EQ(ExpandOnePhy(c.caps, 0, c.fdx, c.ttm), std::vector<std::string>{c.notice});
  }
}

TEST_P(PhyGrouping, TtmBitContraryToTheMediumIsWarned) {
  struct Case {
    std::uint16_t caps, fdx, ttm;
    std::string warning;
  };
  // Here the FDX bits are right and the TTM bit is wrong: set for a 100 Mbit medium, or clear for
  // a 10BaseT one.
  const Case cases[] = {
      {0x8000, 0x0000, 0x8000,
       "warning: Mismatch between medium (100BaseT4) and TTM bit on phy chip #5"},
      {0x4000, 0x4000, 0x4000,
       "warning: Mismatch between medium (100BaseX FDX) and TTM bit on phy chip #5"},
      {0x2000, 0x0000, 0x2000,
       "warning: Mismatch between medium (100BaseX HDX) and TTM bit on phy chip #5"},
      {0x0800, 0x0000, 0x0000,
       "warning: Mismatch between medium (10BaseT HDX) and TTM bit on phy chip #5"},
      {0x1000, 0x1000, 0x0000,
       "warning: Mismatch between medium (10BaseT FDX) and TTM bit on phy chip #5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    ui.Clear();
    EXPECT_EQ(ExpandOnePhy(c.caps, 0, c.fdx, c.ttm), std::vector<std::string>{c.warning});
  }
}

TEST_P(PhyGrouping, AdvertisementWithoutCapabilityIsWarnedAndKeptAsAdvertisedOnly) {
  // The advertisement warning names this medium differently on the QS6700, whereas the TTM and
  // duplex messages read the same on every model.
  const std::string tenBaseT = IsQS6700() ? "10BaseTx" : "10BaseT";
  struct Case {
    std::uint16_t adv;
    int code;
    std::string name;
  };
  const Case cases[] = {
      {0x0200, 15, "100BaseT4"}, {0x0100, 14, "100BaseX FDX"},    {0x0080, 13, "100BaseX HDX"},
      {0x0020, 9, tenBaseT},     {0x0040, 10, tenBaseT + " FDX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    std::unique_ptr<Device> device =
        Decoded(PhyLeaf(GetParam(), {{.phyNum = 2, .mediaCaps = 0, .nwayAdv = c.adv}}));
    EXPECT_EQ(device->ParsePhyBlocks(), 1);
    // Exactly two messages: the FDX and TTM maps are empty, yet an advertised-only 10BaseT or
    // full-duplex medium brings no duplex or TTM message.
    EXPECT_EQ(ui.log,
              (std::vector<std::string>{
                  "warning: " + c.name + " in Nway Advertisement but not in Media Capabilities",
                  "error: Illegal template: No media capability defined for the phy"}));
    EXPECT_EQ(MiiMedia(*device), (std::vector<Medium>{{c.code, 2, 1, 1, 0}}));
  }
}

TEST_P(PhyGrouping, MediaNamingPhy21hAreKeyedByAddress) {
  // The first medium names its PHY by address: addresses 5, 0 (counting as
  // 20h), 3 and 1Fh become PHYs 1, 3, 0 and 2.
  std::unique_ptr<Device> device = WithMedia({2});
  AddMii(*device, 9, 0x21, 5, 1, 0, 1);
  // Its own PHY number 0 does not count, nor does the 4 of the last medium: once the first MII
  // medium has 21h, all four are keyed by address.
  AddMii(*device, 13, 0, 0);
  AddMii(*device, 10, 0x21, 3, 0, 0, 1);
  AddMii(*device, 14, 4, 0x1F);
  int firstPhy = -1;
  EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 1);
  EXPECT_EQ(firstPhy, 1);
  EXPECT_EQ(Layout(*device), (std::vector<int>{2, -1, -1, -1, -1}));
  EXPECT_EQ(PhyBitmaps(*device), (std::vector<Bitmaps>{{0, 0x1000, 0, 0, 0x1000, 0x1000},
                                                       {1, 0x0800, 0x0020, 0, 0, 0x0800},
                                                       {2, 0x4000, 0x0100, 0, 0x4000, 0},
                                                       {3, 0x2000, 0x0080, 0, 0, 0}}));
}

TEST_P(PhyGrouping, AddressKeysKeepTheOldPhyBlock) {
  const Bytes leaf = PhyLeaf(GetParam(), {{.phyNum = 0,
                                           .gprSeq = {0x21},
                                           .resetSeq = {0x42},
                                           .mediaCaps = 0x2000,
                                           .nwayAdv = 0x0080,
                                           .miiInterrupt = 0x99}});
  std::unique_ptr<Device> device = Decoded(leaf);
  EXPECT_EQ(device->ParsePhyBlocks(), 1);
  // The TP medium is left alone. An equal leaf afterwards means that the sequences and the
  // interrupt byte came through the change from number to address.
  for (const auto& block : device->media)
    if (block->GetMII()) block->SetPhyNum(0x21);  // the PHY at address 1
  int firstPhy = -1;
  EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 1);
  device->DropPhyLists();
  EXPECT_EQ(Encoded(*device), leaf);
}

TEST_P(PhyGrouping, MiiMediaWithoutPhyBitsAreLost) {
  for (std::uint8_t code : {11, 12, 16, 17}) {
    SCOPED_TRACE(static_cast<int>(code));
    // Beside a medium with bits, on the same PHY.
    std::unique_ptr<Device> device = WithMedia({0});
    AddMii(*device, code, 0);
    AddMii(*device, 13, 0);
    int firstPhy = -1;
    EXPECT_EQ(device->CollectPhyBlocks(&firstPhy), 1);
    // The medium without a bit leaves no trace: the PHY record holds only the 0x2000 and 0x0080 of
    // code 13.
    EXPECT_EQ(Layout(*device), (std::vector<int>{0, -1}));
    EXPECT_EQ(PhyBitmaps(*device), (std::vector<Bitmaps>{{0, 0x2000, 0x0080, 0, 0, 0}}));

    // Alone: its PHY is dropped with it.
    std::unique_ptr<Device> lone = WithMedia({0});
    AddMii(*lone, code, 0);
    EXPECT_EQ(lone->CollectPhyBlocks(&firstPhy), 1);
    // One past the end of a list that holds only TP. The call returns 1 here without leaving any
    // PHY block, so firstPhy must be checked against the list size before it is used as an index.
    EXPECT_EQ(firstPhy, 1);
    EXPECT_EQ(Layout(*lone), (std::vector<int>{0}));
  }
  EXPECT_EQ(ui.log, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(PhyModels, PhyGrouping,
                         ::testing::Values(0x0009, 0x0019, 0x2019, 0x4019, 0x4819),
                         [](const auto& info) {
                           // Test names must be unique within the suite. A further controller code
                           // needs a case of its own, or it would share the default name with
                           // 0x4819.
                           switch (info.param) {
                             case 0x0009:
                               return std::string("QS6700");
                             case 0x0019:
                               return std::string("QS6800");
                             case 0x2019:
                               return std::string("QS6900");
                             case 0x4019:
                               return std::string("QS6950");
                             default:
                               return std::string("QS6950Rev48");
                           }
                         });

}  // namespace

namespace {

using PhyWindow = ModelFixture;

// The adapter window's way with the PHY lists: on OK the work list, as the
// dialogs left it, becomes the PHY list. The PHY blocks come back from it,
// by number: a PHY the dialogs dropped gives its sequences to nobody, and a
// PHY block the dialogs made (and handed to the device) is the one reused.
TEST_F(PhyWindow, CollectingTakesThePhyBlocksOfThePhyList) {
  // Two PHYs: 10BaseT HDX with reset word 1111h, 100BaseTx HDX with 2222h.
  const std::uint8_t leaf[] = {0x00, 0x08, 0x02, 0x8F, 0x03, 0x00, 0x00, 0x01, 0x11,
                               0x11, 0x00, 0x08, 0x20, 0x00, 0x00, 0x00, 0x00, 0x08,
                               0x00, 0x8F, 0x03, 0x01, 0x00, 0x01, 0x22, 0x22, 0x00,
                               0x20, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  SromImage image{};
  // This leaf has two PHY blocks and no TP block, so the collected list holds PHY blocks only and
  // media[0] is one. Each length byte 0x8F stands for 15 bytes: type, number, two counts, one
  // reset word, four bitmaps and the interrupt byte.
  std::copy(std::begin(leaf), std::end(leaf), image.begin() + 30);
  auto device = MakeDevice(0x2019, 0);
  ASSERT_EQ(device->ParseInfoLeaf(layout, image, 30), 1) << ui.Text();
  ASSERT_EQ(device->ParsePhyBlocks(), 1);
  ASSERT_EQ(device->phyList->size(), 2u);
  // The dialogs drop PHY 0 and its medium (code 9), and the user confirms.
  device->phyWorkList->erase(device->phyWorkList->begin());
  // The erased entry was PHY 0, so the copied list holds only PHY 1, the one that medium 13
  // belongs to.
  device->phyList = device->phyWorkList;
  std::erase_if(device->media, [](const auto& m) { return m->GetMediaCode() == 9; });
  int first = -1;
  ASSERT_EQ(device->CollectPhyBlocks(&first), 1);
  device->DropPhyLists();
  ASSERT_EQ(device->media.size(), 1u);
  const PhyInfo* kept = device->media[0]->GetPhyInfo();
  ASSERT_NE(kept, nullptr);
  // The surviving PHY moves from number 1 to 0 but must keep its own reset word. Matching by the
  // new number or by position in the old leaf would give 0x1111.
  EXPECT_EQ(kept->resetSeq, std::vector<std::uint16_t>{0x2222});
  EXPECT_EQ(kept->phyNum, 0);

  // A PHY block a dialog made keeps what was entered in it.
  ASSERT_EQ(device->ParsePhyBlocks(), 1);
  std::unique_ptr<MediaBlock> made = device->DefMedData(13);  // any block of the model
  made->MakeIsAPhy(1);
  PhyInfo record;
  // Number 0 is what the remaining medium carries after the first collection, so this block is the
  // one found for it.
  record.phyNum = 0;
  record.gprSeq = {0x4321};
  made->SetPhyInfo(record);
  // Ownership goes to the device and made is empty afterwards. The lists hold plain pointers, so
  // the returned one is used from here on.
  MediaBlock* adopted = device->AdoptPhyBlock(std::move(made));
  *device->phyWorkList = {adopted};
  device->phyList = device->phyWorkList;
  ASSERT_EQ(device->CollectPhyBlocks(&first), 1);
  device->DropPhyLists();
  ASSERT_EQ(device->media.size(), 1u);
  // Compares addresses: the collected list must contain the very block that was handed over, not a
  // new one with the same contents.
  EXPECT_EQ(device->media[0].get(), adopted);
  EXPECT_EQ(device->media[0]->GetPhyInfo()->gprSeq, std::vector<std::uint16_t>{0x4321});
}

}  // namespace
