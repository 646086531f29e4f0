// The QS6601 info leaf: a connection type, a media count of 1 to 4 and one
// block per medium, the media code in bits 0-5 and the EXT flag in bit 6 with
// CSR13, CSR14 and CSR15 after it. Leaves decoded and written back byte for
// byte, what is refused and with which message, the limits of the leaf area,
// and every operation a QS6601 block or device lacks.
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
#include "support/leaf_fixture.h"
#include "support/leaf_images.h"
#include "utildefs.h"

using namespace tessera;

namespace {

// Template argument of the fixture and of each LeafCases alias below, so all the tests here run on
// the same device model.
constexpr std::uint16_t kQS6601 = 0x0014;

// The decoded device as one line: the connection type, then per block its
// media code and, with EXT, the six CSR bytes.
std::string Describe(Device& device) {
  std::string text = "conn " + Hex(device.connType, 4);
  for (const std::unique_ptr<MediaBlock>& block : device.media) {
    text += "; " + std::to_string(block->GetMediaCode());
    // Fetched before the EXT bit is looked at, so that a block whose flag and data disagree shows
    // up in the text instead of being hidden.
    const ExtData* data = block->GetEXTData();
    if (block->GetEXTbit()) {
      // The flag is printed with the value GetEXTbit returns, so the expected strings read "ext
      // 40": bit 6 in its place, not reduced to 1.
      text += " ext " + Hex(block->GetEXTbit(), 2) + " [";
      // EXT without data leaves the brackets empty, which no expected string contains, so a block
      // that lost its CSR values fails the comparison.
      if (data)
        for (std::size_t i = 0; i < data->size(); ++i) text += (i ? " " : "") + Hex((*data)[i], 2);
      text += "]";
    } else if (data) {
      // The opposite mismatch, CSR data on a block that reports no EXT. No expected string has
      // this text either.
      text += " data without EXT";
    }
  }
  return text;
}

// BNC with CSR13 EF09h, CSR14 0705h, CSR15 0006h.
const Bytes kBncExt = {0x41, 0x09, 0xEF, 0x05, 0x07, 0x06, 0x00};
// 42h is the EXT flag 40h plus media code 2. The six CSR bytes all differ, so a swapped or shifted
// byte cannot go unnoticed.
const Bytes kAuiExt = {0x42, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
// 44h is 40h plus media code 4. The low byte of each CSR comes first, so this reads CSR13 EF0Dh,
// CSR14 FF3Dh, CSR15 0008h.
const Bytes kTpFdExt = {0x44, 0x0D, 0xEF, 0x3D, 0xFF, 0x08, 0x00};

using QS6601Test = LeafFixture<kQS6601>;

// --- Leaves that decode and write back to the same bytes ---

struct RoundTripCase {
  const char* name;
  // Both the input and the expected output: the test decodes these bytes and wants the same ones
  // from the write.
  Bytes leaf;
  std::string decoded;  // Describe() of the decoded device
  // GoogleTest finds PrintTo by argument-dependent lookup and then shows the case by name in its
  // messages rather than dumping the raw object.
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

// The first two bytes are the connection type, low byte first: 00 09 gives 0900. The third is the
// count, and the blocks follow without padding, so AllWithCsrs takes 3 + 3 * 7 = 24 bytes. Its
// media codes run 4, 2, 1 to show that the order in the leaf is kept and not sorted.
const RoundTripCase kRoundTrips[] = {
    // Powerup & Dynamic AutoSense with Nway, TP without EXT: four bytes.
    {"NwayAutosenseTp", {0x00, 0x09, 0x01, 0x00}, "conn 0900; 0"},
    {"BncWithCsrs", Concat({{0x01, 0x00, 0x01}, kBncExt}),
     "conn 0001; 1 ext 40 [09 EF 05 07 06 00]"},
    {"FourMedia", Concat({{0x00, 0x08, 0x04, 0x00}, kBncExt, {0x02, 0x04}}),
     "conn 0800; 0; 1 ext 40 [09 EF 05 07 06 00]; 2; 4"},
    {"AllWithCsrs", Concat({{0x00, 0x04, 0x03}, kTpFdExt, kAuiExt, kBncExt}),
     "conn 0400; 4 ext 40 [0D EF 3D FF 08 00]; 2 ext 40 [01 02 03 04 05 06]; "
     "1 ext 40 [09 EF 05 07 06 00]"},
    {"NoSelectedMedia", {0xFF, 0xFF, 0x02, 0x04, 0x00}, "conn FFFF; 4; 0"},
};

using QS6601RoundTrip = LeafCases<kQS6601, RoundTripCase>;

// The text from Describe is checked as well as the bytes, because a decoder and an encoder with
// the same mistake would still give back equal bytes.
TEST_P(QS6601RoundTrip, DecodesAndWritesBackTheSameBytes) {
  const RoundTripCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  ASSERT_EQ(device->ParseInfoLeaf(layout, ImageWith(kLeafAt, c.leaf), kLeafAt), 1);
  EXPECT_EQ(Describe(*device), c.decoded);

  // The whole image starts as kUntouched, so a byte written outside the leaf can be told from one
  // that was left alone.
  SromImage out = ImageWith(0, {}, kUntouched);
  // WriteInfoLeaf takes the start from offset and moves it on. After success it is the position
  // just past the leaf.
  LeafPos offset = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, offset), 1);
  EXPECT_EQ(Slice(out, kLeafAt, c.leaf.size()), c.leaf);
  EXPECT_EQ(offset, kLeafAt + c.leaf.size());
  // The neighbours on both sides must keep the fill value: the write may neither run over the end
  // nor start a byte early.
  EXPECT_EQ(out[offset], kUntouched);
  EXPECT_EQ(out[kLeafAt - 1], kUntouched);
  EXPECT_EQ(ui.log, Lines{});
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique within the suite, which limits what a case's name may be.
INSTANTIATE_TEST_SUITE_P(QS6601, QS6601RoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Leaves that are refused ---

struct ErrorCase {
  const char* name;
  Bytes leaf;
  // Return value expected from ParseInfoLeaf. It is not 0 throughout: the two cases with media
  // code 11 expect 1 and an empty log.
  int result;
  // The complete log, compared as a whole, so a second message after the first error would also
  // fail the case.
  Lines log;
  std::string decoded;  // Describe() of what the decoding left
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

// A refusal does not clear the device: the connection type is stored even when it is itself
// illegal, and blocks decoded before the bad one remain. In MediaCode5WithExt the byte 45h is EXT
// plus code 5, so the code is judged without its flag bit.
const ErrorCase kErrors[] = {
    // SYM_SCR and Powerup Autosense only are connection types of the later models.
    {"ConnectionType0003",
     {0x03, 0x00, 0x01, 0x00},
     0,
     {"error: Illegal connection type encountered."},
     "conn 0003"},
    {"ConnectionType8800",
     {0x00, 0x88, 0x01, 0x00},
     0,
     {"error: Illegal connection type encountered."},
     "conn 8800"},
    {"NoMedia", {0x00, 0x08, 0x00, 0x00}, 0, {"error: Illegal media count."}, "conn 0800"},
    // Refused before any block is read.
    {"FiveMedia",
     {0x00, 0x08, 0x05, 0x00, 0x01, 0x02, 0x04, 0x00},
     0,
     {"error: Illegal media count."},
     "conn 0800"},
    // SYM_SCR is not a QS6601 medium; the TP block before it stays.
    {"MediaCode3",
     {0x00, 0x08, 0x02, 0x00, 0x03},
     0,
     {"error: Illegal media code encountered"},
     "conn 0800; 0"},
    {"MediaCode5WithExt",
     Concat({{0x00, 0x08, 0x01}, {0x45, 1, 2, 3, 4, 5, 6}}),
     0,
     {"error: Illegal media code encountered"},
     "conn 0800"},
    {"MediaCode9",
     {0x00, 0x08, 0x01, 0x09},
     0,
     {"error: Illegal media code encountered"},
     "conn 0800"},
    // MII BNC (11) passes the legality check and is kept.
    {"MediaCode11Kept", {0x00, 0x08, 0x02, 0x00, 0x0B}, 1, {}, "conn 0800; 0; 11"},
    {"MediaCode11WithExtKept",
     Concat({{0x00, 0x08, 0x01}, {0x4B, 1, 2, 3, 4, 5, 6}}),
     1,
     {},
     "conn 0800; 11 ext 40 [01 02 03 04 05 06]"},
};

using QS6601Errors = LeafCases<kQS6601, ErrorCase>;

// The expectations are EXPECT and not ASSERT, so a wrong result still lets the log and the partly
// decoded device be reported.
TEST_P(QS6601Errors, ReportsAndKeepsWhatWasDecoded) {
  const ErrorCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(device->ParseInfoLeaf(layout, ImageWith(kLeafAt, c.leaf), kLeafAt), c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(Describe(*device), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(QS6601, QS6601Errors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Encoding accepts code 11 just as decoding does. The sixth byte compared is still kUntouched, so
// the block takes one byte and the leaf five.
TEST_F(QS6601Test, MediumCode11IsWrittenBack) {
  std::unique_ptr<Device> device = Decoded({0x00, 0x08, 0x02, 0x00, 0x0B});
  SromImage out = ImageWith(0, {}, kUntouched);
  LeafPos offset = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, offset), 1);
  EXPECT_EQ(Slice(out, kLeafAt, 6), (Bytes{0x00, 0x08, 0x02, 0x00, 0x0B, kUntouched}));
}

// --- The leaf area: the ROM CRC at 126, and 94 in the 1K Magic Packet layout ---

struct OffsetCase {
  const char* name;
  Bytes leaf;
  // Start of the leaf. The table goes up to FFFFh, where a position kept in 16 bits would wrap:
  // FFFFh + 1 becomes 0, which would look as if it were below 126.
  LeafPos at;
  int result;
  Lines log;
  // Includes the block that runs into the limit, since it is already in the list when the error
  // comes. ExtBlockLastByte125 therefore expects 2 blocks along with result 0.
  std::size_t media;    // blocks decoded
  // A refused write keeps what went out before the limit was met. For OneByteBlockLastByte125 the
  // connection type and count go to 122 to 124, and the block due at 125 is left out, which makes
  // 3.
  std::size_t written;  // leaf bytes written when encoding at `at`
  friend void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }
};

// Four bytes of connection type, count and TP block, then seven for BNC with its CSRs. From 114
// the next free position is 114 + 11 = 125, which is allowed; from 115 it is 126, which is not.
const Bytes kTpAndBncExt = Concat({{0x00, 0x08, 0x02, 0x00}, kBncExt});  // 11 bytes

// A block may not reach the ROM CRC: the position just past it stays below 126.
const OffsetCase kOffsets[] = {
    {"ExtBlockLastByte124", kTpAndBncExt, 114, 1, {}, 2, 11},
    // The CSR block would end on the ROM CRC: it is not written.
    {"ExtBlockLastByte125", kTpAndBncExt, 115, 0, {kIllegalOffset}, 2, 4},
    {"ExtBlockPastTheLeafArea", kTpAndBncExt, 117, 0, {kIllegalOffset}, 2, 4},
    {"OneByteBlockLastByte124", {0x00, 0x08, 0x01, 0x04}, 121, 1, {}, 1, 4},
    {"OneByteBlockLastByte125", {0x00, 0x08, 0x01, 0x04}, 122, 0, {kIllegalOffset}, 1, 3},
    {"CountAt126", {0x00, 0x08, 0x01, 0x04}, 124, 0, {kIllegalOffset}, 0, 2},
    {"StartsAt126", {0x00, 0x08, 0x01, 0x04}, 126, 0, {kIllegalOffset}, 0, 0},
    {"NearFFFF", {0x00, 0x08, 0x01, 0x04}, 0xFFF8, 0, {kIllegalOffset}, 0, 0},
    {"AtFFFF", {0x00, 0x08, 0x01, 0x04}, 0xFFFF, 0, {kIllegalOffset}, 0, 0},
};

using QS6601Offsets = LeafCases<kQS6601, OffsetCase>;

TEST_P(QS6601Offsets, DecodingStopsAtTheRomCrc) {
  const OffsetCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  // ParseInfoLeaf is given its start as 16 bits, while WriteInfoLeaf works on a LeafPos. The
  // largest start in the table, FFFFh, still fits, so the cast loses nothing.
  EXPECT_EQ(
      device->ParseInfoLeaf(layout, ImageWith(c.at, c.leaf), static_cast<std::uint16_t>(c.at)),
      c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(device->media.size(), c.media);
}

TEST_P(QS6601Offsets, EncodingStopsAtTheRomCrc) {
  const OffsetCase& c = GetParam();
  // The case's position is not used for this decoding, so the limit is met by the write alone and
  // the log holds only the messages of the write.
  std::unique_ptr<Device> device = Decoded(c.leaf);
  SromImage out = ImageWith(0, {}, kUntouched);
  LeafPos offset = c.at;
  EXPECT_EQ(device->WriteInfoLeaf(layout, out, offset), c.result);
  EXPECT_EQ(ui.log, c.log);
  // The full image is compared, not just the leaf, so a stray byte anywhere fails, including one
  // on the ROM CRC.
  SromImage expected = ImageWith(0, {}, kUntouched);
  // With written at 0 the loop does not run, so the cases at FFF8h and FFFFh index nothing outside
  // the image.
  for (std::size_t i = 0; i < c.written; ++i) expected[c.at + i] = c.leaf[i];
  EXPECT_EQ(out, expected);
  // The end position is checked for a complete leaf only. Where offset stands after a refusal is
  // left open.
  if (c.result) {
    EXPECT_EQ(offset, c.at + c.leaf.size());
  }
}

INSTANTIATE_TEST_SUITE_P(QS6601, QS6601Offsets, ::testing::ValuesIn(kOffsets),
                         [](const auto& info) { return std::string(info.param.name); });

// The Magic Packet block of a 1K image starts its CRC at 94.
struct MagicCase {
  const char* name;
  LeafPos at;
  // Scripted answers to the question whether to save as 4K. Empty where no question is expected;
  // the log then has to be empty as well.
  std::deque<bool> saveAsBig;
  int result;
  Lines log;
  // Expected BigSROM after the call: 1 only when the answer was to save as 4K, otherwise still 0.
  int bigAfter;
  // Switches on the Magic Packet layout and loads the answers. Both have to be in place before the
  // leaf is parsed or written, or the lower limit would not apply.
  void Prepare(LeafLayout& layout, ScriptModelUi& ui) const {
    layout.EnableMagicMode = 1;
    ui.saveAsBig = saveAsBig;
  }
  friend void PrintTo(const MagicCase& c, std::ostream* os) { *os << c.name; }
};

// Connection type 0800, one medium, TP without EXT: four bytes, so the start alone decides whether
// 94 is reached.
const Bytes kTpLeaf = {0x00, 0x08, 0x01, 0x00};

// From 89 the next free position is 93 and nothing is asked. From 90 it is 94, and the question
// comes although the last leaf byte is at 93. Answering yes lets the call succeed; answering no
// makes it return 0 with no illegal offset error.
const MagicCase kMagicCases[] = {
    {"EndsBefore94", 89, {}, 1, {}, 0},
    {"Reaches94SavedAs4K", 90, {true}, 1, {"space for magic: save as 4K"}, 1},
    {"Reaches94LeavesDeleted", 90, {false}, 0, {"space for magic: delete leaves"}, 0},
};

using QS6601Magic = LeafCases<kQS6601, MagicCase>;

TEST_P(QS6601Magic, DecodingAsksForRoomForTheMagicPacketBlock) {
  const MagicCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  EXPECT_EQ(
      device->ParseInfoLeaf(layout, ImageWith(c.at, kTpLeaf), static_cast<std::uint16_t>(c.at)),
      c.result);
  EXPECT_EQ(ui.log, c.log);
  // The answer has to reach the layout, not just the return value, because BigSROM is where the
  // change to 4K is kept.
  EXPECT_EQ(layout.BigSROM, c.bigAfter);
}

TEST_P(QS6601Magic, EncodingAsksForRoomForTheMagicPacketBlock) {
  const MagicCase& c = GetParam();
  std::unique_ptr<Device> device = NewDevice();
  // Decoded at 0, where the leaf ends far below 94, so this step neither asks the question nor
  // uses up the scripted answer meant for the write.
  ASSERT_EQ(device->ParseInfoLeaf(layout, ImageWith(0, kTpLeaf), 0), 1);
  SromImage out{};
  LeafPos offset = c.at;
  EXPECT_EQ(device->WriteInfoLeaf(layout, out, offset), c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(layout.BigSROM, c.bigAfter);
  // The bytes are compared only after success. What a refused write leaves in the image is not
  // fixed here.
  if (c.result) {
    EXPECT_EQ(Slice(out, c.at, kTpLeaf.size()), kTpLeaf);
  }
}

INSTANTIATE_TEST_SUITE_P(QS6601, QS6601Magic, ::testing::ValuesIn(kMagicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- One leaf for several controllers ---

// Two QS6601 controllers share a leaf only when it is written the same for
// both: connection type, media codes and the CSR values of every block.
TEST_F(QS6601Test, DevicesAreTheSameByConnectionTypeMediaCodesAndCsrValues) {
  // The reference for the four comparisons. Each of the other leaves is built to match it except
  // in the part its name gives.
  std::unique_ptr<Device> first = Decoded(Concat({{0x00, 0x08, 0x02, 0x00}, kBncExt}));
  std::unique_ptr<Device> otherCsrs =
      Decoded(Concat({{0x00, 0x08, 0x02, 0x00}, {0x41, 1, 2, 3, 4, 5, 6}}));
  std::unique_ptr<Device> otherConn = Decoded(Concat({{0x00, 0x09, 0x02, 0x00}, kBncExt}));
  // Code 2 without EXT against code 1 with EXT, so this block differs in its flag and CSR data as
  // well as in its media code.
  std::unique_ptr<Device> otherMedia = Decoded({0x00, 0x08, 0x02, 0x00, 0x02});
  // Decoded separately from equal bytes, so the match has to come from comparing values and not
  // from sharing blocks.
  std::unique_ptr<Device> same = Decoded(Concat({{0x00, 0x08, 0x02, 0x00}, kBncExt}));
  EXPECT_EQ(first->SameDevInfo(same.get()), 1);
  EXPECT_EQ(first->SameDevInfo(otherCsrs.get()), 0);
  EXPECT_EQ(first->SameDevInfo(otherConn.get()), 0);
  EXPECT_EQ(first->SameDevInfo(otherMedia.get()), 0);
}

// --- What a QS6601 block or device lacks ---

const MissingCase kMissingInBlock[] = {
    {"getblocktype", [](MediaBlock& b) { return long{b.GetBlockType()}; }},
    {"setblocktype", [](MediaBlock& b) { return long{b.SetBlockType(2)}; }},
    {"getfunc1_hwoptions", [](MediaBlock& b) { return long{b.GetFunc1_HwOptions()}; }},
    {"setfunc1_hwoptions", [](MediaBlock& b) { return long{b.SetFunc1_HwOptions(7)}; }},
    {"getmischwoptions", [](MediaBlock& b) { return long{b.GetMiscHwOptions()}; }},
    {"setmischwoptions", [](MediaBlock& b) { return long{b.SetMiscHwOptions(7)}; }},
    {"getfunc0_hwoptions", [](MediaBlock& b) { return long{b.GetFunc0_HwOptions()}; }},
    {"setfunc0_hwoptions", [](MediaBlock& b) { return long{b.SetFunc0_HwOptions(7)}; }},
    {"gettouched", [](MediaBlock& b) { return long{b.GetTouched()}; }},
    {"settouched", [](MediaBlock& b) { return long{b.SetTouched(1)}; }},
    {"isphy", [](MediaBlock& b) { return long{b.IsPhy()}; }},
    {"makeisaphy", [](MediaBlock& b) { return long{b.MakeIsAPhy(1)}; }},
    {"isexternalphy", [](MediaBlock& b) { return long{b.IsExternalPhy()}; }},
    {"makeexternalphy", [](MediaBlock& b) { return long{b.MakeExternalPhy(1)}; }},
    {"getphyinfo", [](MediaBlock& b) { return long{b.GetPhyInfo() != nullptr}; }},
    {"setphyinfo",
     [](MediaBlock& b) {
       // Nothing is returned from the call here, so the constant 0 satisfies the result check and
       // the logged message is what the case really tests. The other entries ending in 0L work the
       // same way.
       b.SetPhyInfo(PhyInfo{});
       return 0L;
     }},
    {"GetPhyNum", [](MediaBlock& b) { return long{b.GetPhyNum()}; }},
    {"SetPhyNum", [](MediaBlock& b) { return long{b.SetPhyNum(1)}; }},
    {"GetPhyAddr", [](MediaBlock& b) { return long{b.GetPhyAddr()}; }},
    {"SetPhyAddr", [](MediaBlock& b) { return long{b.SetPhyAddr(1)}; }},
    {"GetNwayAdv", [](MediaBlock& b) { return long{b.GetNwayAdv()}; }},
    {"SetNwayAdv", [](MediaBlock& b) { return long{b.SetNwayAdv(1)}; }},
    {"GetNwayOnly", [](MediaBlock& b) { return long{b.GetNwayOnly()}; }},
    {"SetNwayOnly", [](MediaBlock& b) { return long{b.SetNwayOnly(1)}; }},
    {"GetTTM_Bit", [](MediaBlock& b) { return long{b.GetTTM_Bit()}; }},
    {"SetTTM_Bit", [](MediaBlock& b) { return long{b.SetTTM_Bit(1)}; }},
    {"getextended", [](MediaBlock& b) { return long{b.GetExtended()}; }},
    {"setextended", [](MediaBlock& b) { return long{b.SetExtended(1)}; }},
    {"getMIIinfo", [](MediaBlock& b) { return long{b.GetMIIInfo() != nullptr}; }},
    {"setMIIinfo",
     [](MediaBlock& b) {
       b.SetMIIInfo(MIIInfo{});
       return 0L;
     }},
    {"getgpd", [](MediaBlock& b) { return long{b.GetGPD()}; }},
    {"setgpd", [](MediaBlock& b) { return long{b.SetGPD(5)}; }},
    {"getgppd", [](MediaBlock& b) { return long{b.GetGPPD()}; }},
    {"setgppd", [](MediaBlock& b) { return long{b.SetGPPD(0x1234)}; }},
    {"getgppc", [](MediaBlock& b) { return long{b.GetGPPC()}; }},
    {"setgppc", [](MediaBlock& b) { return long{b.SetGPPC(0x1234)}; }},
    {"getcommand", [](MediaBlock& b) { return long{b.GetCommand()}; }},
    {"setcommand", [](MediaBlock& b) { return long{b.SetCommand(0x4000)}; }},
    {"getmii", [](MediaBlock& b) { return long{b.GetMII()}; }},
    {"setmii", [](MediaBlock& b) { return long{b.SetMII(1)}; }},
    {"updatebitmaps",
     [](MediaBlock& b) {
       // The block is passed as its own argument simply because the call needs one. Describe then
       // confirms that it was not altered.
       b.UpdateBitMaps(&b);
       return 0L;
     }},
    {"setbitmapsuptodate", [](MediaBlock& b) { return long{b.SetBitmapsUpToDate(1)}; }},
    {"getbitmapsuptodate", [](MediaBlock& b) { return long{b.GetBitmapsUpToDate()}; }},
    // Nothing is appended to the list handed in.
    {"parsephyblock",
     [](MediaBlock& b) {
       MediaList out;
       b.ParsePhyBlock(&out);
       return static_cast<long>(out.size());
     }},
};

using QS6601BlockLacks = LeafCases<kQS6601, MissingCase>;

// Each operation runs on a block with EXT and CSR data, so that a setter that wrongly stored
// something would have values to disturb.
TEST_P(QS6601BlockLacks, ReportsTheOperationByName) {
  std::unique_ptr<Device> device = Decoded(Concat({{0x00, 0x08, 0x01}, kBncExt}));
  MediaBlock& block = *device->media[0];
  // Getters and setters alike return 0. For GetPhyInfo and GetMIIInfo the entry compares with
  // nullptr first, so 0 there means a null pointer came back.
  EXPECT_EQ(GetParam().call(block), 0);
  // The text is both the test's name and the expected message, so it has to match the message
  // letter for letter, upper and lower case included. Comparing the whole log also rules out a
  // second message.
  EXPECT_EQ(ui.log, Lines{"error: " + std::string(GetParam().text)});
  EXPECT_EQ(Describe(*device), "conn 0800; 1 ext 40 [09 EF 05 07 06 00]");
}

INSTANTIATE_TEST_SUITE_P(QS6601, QS6601BlockLacks, ::testing::ValuesIn(kMissingInBlock),
                         [](const auto& info) { return std::string(info.param.text); });

const DeviceMissingCase kMissingInDevice[] = {
    {"getresetseqlen", [](Device& d) { return long{d.GetResetSeqLen()}; }},
    {"setresetseqlen",
     [](Device& d) {
       d.SetResetSeqLen(2);
       return 0L;
     }},
    // The words handed in come back as they were.
    {"getreserseq",
     [](Device& d) {
       SeqWords w{};
       // w starts as zeros, so returning its first word gives 0 only if the call left that word
       // alone.
       d.GetResetSeq(w);
       return long{w[0]};
     }},
    {"setresetseq",
     [](Device& d) {
       // Non-zero words are handed in, so that storing them by mistake would not look the same as
       // storing nothing.
       d.SetResetSeq(SeqWords{1, 2}, 1);
       return 0L;
     }},
    {"getgprseqlen", [](Device& d) { return long{d.GetGPRSeqLen()}; }},
    {"setgprseqlen",
     [](Device& d) {
       d.SetGPRSeqLen(3);
       return 0L;
     }},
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

using QS6601DeviceLacks = LeafCases<kQS6601, DeviceMissingCase>;

// Beyond the message, this checks that a refused setter has no effect on the leaf: the write comes
// after the call, on the same device.
TEST_P(QS6601DeviceLacks, ReportsTheOperationByName) {
  std::unique_ptr<Device> device = Decoded({0x00, 0x09, 0x01, 0x00});
  EXPECT_EQ(GetParam().call(*device), 0);
  EXPECT_EQ(ui.log, Lines{"error: " + std::string(GetParam().text)});
  // The leaf is written as before.
  SromImage out{};
  LeafPos offset = kLeafAt;
  ASSERT_EQ(device->WriteInfoLeaf(layout, out, offset), 1);
  // The leaf is four bytes long. The fifth is the zero that out started with, so a sequence length
  // or mask of non-zero value appended after the media block would be seen.
  EXPECT_EQ(Slice(out, kLeafAt, 5), (Bytes{0x00, 0x09, 0x01, 0x00, 0x00}));
}

INSTANTIATE_TEST_SUITE_P(QS6601, QS6601DeviceLacks, ::testing::ValuesIn(kMissingInDevice),
                         [](const auto& info) { return std::string(info.param.text); });

}  // namespace
