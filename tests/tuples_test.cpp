// CardBus tuples written into a simulated 4K SROM: the offsets that the CIS
// pointer names and their limits, the tuples file format, the length and
// collision rules, the pointer read back from the SROM in the plain and the
// Magic Packet layout, and the refusals that keep tuples inside the SROM and
// off the Magic Packet block.
#include "tuples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crc.h"
#include "dev.h"
#include "flags.h"
#include "list.h"
#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "production.h"
#include "run.h"
#include "srom.h"
#include "support/capture_ui.h"
#include "support/sim_lab.h"

using namespace srom;
using namespace srom::platform;
using namespace burnline;

namespace {

constexpr std::uint16_t kHandle = (1 << 8) | (4 << 3);  // bus 1, device 4, function 0
// Device 5 on the same bus, so 0x0128 against 0x0120 for kHandle. It serves the test that writes
// two SROMs in one run.
constexpr std::uint16_t kSecondHandle = (1 << 8) | (5 << 3);

// CIS pointer bytes 4-5: address space 2 (the SROM), byte 5 the Ethernet
// tuples offset as (offset + 512) / 8.
constexpr std::uint16_t SromPointer(std::uint8_t byte5) {
  // The shift binds tighter than the OR, so byte 5 lands in the high byte of the low pointer word:
  // 0x50 gives 0x5002.
  return static_cast<std::uint16_t>(0x0002 | byte5 << 8);
}
// Pointer byte 5 (or 6) for an SROM offset.
constexpr std::uint8_t PointerByte(int offset) {
  // 128 gives 640 / 8 = 0x50 and 504 gives 1016 / 8 = 0x7F. The division drops a remainder, so the
  // offset must be a multiple of 8 to come back unchanged from byte x 8 - 512.
  return static_cast<std::uint8_t>((offset + 512) / 8);
}

// What a step that ends the whole run leaves: the exit code the run stops
// with (none when it goes on) and what the step wrote to standard error.
struct RunStop {
  // Empty means that the step let the run go on, so comparing it with 1 also fails when no stop
  // was requested.
  std::optional<int> code;
  std::string errors;
};
// A named predicate rather than a bare find, so that EXPECT_PRED2 prints both the captured text
// and the part that was expected in it.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
// Runs a step that may stop the run. The stop code is cleared first, so a Run reused over many
// cases cannot report the code of an earlier one. The step must not capture standard error itself,
// because googletest allows one such capture at a time.
template <class Step>
RunStop StopOf(burnline::Run& run, Step step) {
  run.StopCode.reset();
  testing::internal::CaptureStderr();
  step();
  return {run.StopCode, testing::internal::GetCapturedStderr()};
}

// Consecutive values make a shifted, swapped or repeated byte visible in a comparison. The tests
// start Ethernet blocks at 1 and modem blocks at 0x80, and with the lengths in use (72 at most)
// the two ranges do not meet, so a byte from the wrong block shows too.
std::vector<std::uint8_t> Counting(std::size_t n, int first) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// Bytes as a tuples file: "%02x " pairs.
std::string TuplesText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    // Two digits, the space and the terminating null fill the four characters exactly.
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x ", b);
    text += pair;
  }
  return text;
}

// A range that runs past the end yields an empty vector, so a comparison with expected bytes fails
// instead of reading out of bounds.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                std::size_t n) {
  if (from + n > bytes.size()) return {};
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

// An image whose header holds `cis` at bytes 4-7 and format 4, with bytes
// 128 on FFh like an unprogrammed tuples area.
SromImage Header(const std::array<std::uint8_t, 4>& cis, std::size_t size) {
  // The image starts as zeros and carries no CRC yet. Callers add the CRCs last, because the
  // pointer at 4-7 and the format at 18 lie inside the range that either ROM CRC covers.
  SromImage image{};
  // For a 128-byte image this range is empty, and nothing is filled.
  std::fill(image.begin() + 128, image.begin() + static_cast<std::ptrdiff_t>(size), 0xFF);
  std::copy(cis.begin(), cis.end(), image.begin() + 4);
  image[18] = 4;
  image[19] = 1;
  return image;
}

// SromImage has one fixed size for every part, while a simulated part takes just its own bytes:
// 128 for the 1K part, 512 for the 4K part.
std::vector<std::uint8_t> Bytes(const SromImage& image, std::size_t size) {
  return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size)};
}

// The plain layout: the ROM CRC over 0-125 at 126-127.
std::vector<std::uint8_t> PlainImage(const std::array<std::uint8_t, 4>& cis, std::size_t size) {
  SromImage image = Header(cis, size);
  // The CRC word lies just behind the 126 bytes it covers, so storing it does not change its own
  // input.
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  return Bytes(image, size);
}

// The Magic Packet layout as burnline writes it: the ROM CRC over 0-93 at
// 94-95 and the block at 96 (1K) or 480 (4K) with its CRC-8 at block byte 30.
std::vector<std::uint8_t> MagicImage(const std::array<std::uint8_t, 4>& cis, std::size_t size) {
  SromImage image = Header(cis, size);
  // The block takes the last 32 bytes of the part in both sizes: 480-511 of 512 or 96-127 of 128.
  const std::size_t block = size == 512 ? 480 : 96;
  // On a 4K image this removes the FFh bytes that Header put there. It has to come before the
  // block's fields are stored.
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(block),
            image.begin() + static_cast<std::ptrdiff_t>(block + 32), 0);
  const IeeeAddr address = {0x00, 0x00, 0xf8, 0x12, 0x34, 0x56};
  std::copy(address.begin(), address.end(), image.begin() + static_cast<std::ptrdiff_t>(block + 6));
  PutWord(image, block + 12, 0x0103);
  // Computed once the address and the word at block byte 12 are in place; a later change to the
  // address makes the check value wrong, which the broken-image test uses.
  image[block + 30] = CRC8(std::span(image).subspan(block, 32), 16);
  // Bytes 0-93 end before either block position, so this CRC does not depend on the block, and
  // damage to the block leaves it right.
  PutWord(image, 94, ROMCRC(std::span(image).first(94)));
  return Bytes(image, size);
}

// A 4K image whose ROM CRC stays at 126-127 and which keeps a Magic Packet
// block at 480 with a right CRC-8.
std::vector<std::uint8_t> PlainImageWithMagicBlock(const std::array<std::uint8_t, 4>& cis) {
  // Starts from a Magic Packet image to get a block with a right CRC-8, then moves only the ROM
  // CRC. Bytes 94-95 are cleared first because they fall inside the 0-125 range of the plain CRC,
  // and the block at 480 lies outside it and stays as it was.
  const auto magic = MagicImage(cis, 512);
  SromImage image{};
  std::copy(magic.begin(), magic.end(), image.begin());
  PutWord(image, 94, 0);
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  return Bytes(image, 512);
}

// What one WriteTuplesToSROM call gave back. The result starts at -1, which differs from both the
// 0 of a refusal and the 1 of a success that the tests expect.
struct Outcome {
  int result = -1;
  std::string out;     // standard output
  std::string errors;  // what went through Error
};

// One CardBus board: its controller at bus 1, device 4 wired to SROM "a",
// selected as the current SROM, with the settings of a run that has just
// written a template (so the pointer is the one passed in).
class Board {
 public:
  // Describes the controller and its SROM first, since lab.Write() produces what SimMachine::Load
  // reads. The run is then pointed at a group that holds this one device. `faults` is a JSON array
  // of failures that the simulated part is to show.
  explicit Board(const std::string& part = "93C66",
                 std::optional<std::vector<std::uint8_t>> image = std::nullopt,
                 nlohmann::json faults = nlohmann::json::array()) {
    LabController controller;
    controller.bus = 1;
    controller.device = 4;
    controller.device_id = "0019";
    controller.revision = "41";
    controller.srom = "a";
    lab.AddController(controller);
    LabSrom srom;
    srom.name = "a";
    srom.part = part;
    srom.image = std::move(image);
    srom.faults = std::move(faults);
    lab.AddSrom(srom);
    machine = SimMachine::Load(lab.Write());
    // Messages go to standard error until Write() installs a capturing interface. Tests that use
    // StopOf therefore call WriteTuplesToSROM directly, so that the text lands in the stream
    // StopOf captures.
    run.context = Context(*machine, console_);
    InsertItem(group_.get(), &device_);
    run.CurrROM = &group_;
    run.DevIndx = 0;
    run.MagicFormat = 0;
    run.settings.seen[kFlagTemplate] = 1;
    // Refusal tests compare the whole SROM with this copy to show that nothing was written.
    before = lab.SromBytes("a");
  }
  // group_ is declared after `run` and so is destroyed before it. Clearing the pointer keeps the
  // run from holding the address of a dead group.
  ~Board() { run.CurrROM = nullptr; }
  // The board's machine, reporting to `ui`.
  Context On(UserInterface& ui) const { return Context(*machine, ui); }

  // No template in this run: the pointer comes from the SROM.
  void NoTemplate() { run.settings.seen[kFlagTemplate] = 0; }
  // Sets both the flag and the file name, which together stand for the option on the command line.
  // The file must keep its place in the lab directory until the write reads it.
  void Ethernet(const std::string& text) {
    run.settings.seen[kFlagEthernetTuples] = 1;
    run.settings.EthernetFileName = File("ethernet.txt", text);
  }
  void Modem(const std::string& text) {
    run.settings.seen[kFlagModemTuples] = 1;
    run.settings.ModemFileName = File("modem.txt", text);
  }
  // Writes into the lab's own directory, so boards do not share tuples files. A second call with
  // the same name replaces the text.
  std::string File(const std::string& name, const std::string& text) {
    WriteFile(lab.path(name), text);
    return lab.path(name);
  }
  std::vector<std::uint8_t> Srom() const { return lab.SromBytes("a"); }

  // Separates the two channels: progress lines from standard output go to `out`, and what is
  // reported through the user interface goes to `errors`. Each call has its own CaptureUi, so
  // errors do not pile up over calls. A high word of 0 means no modem tuples pointer.
  Outcome Write(std::uint16_t cis_low, std::uint16_t cis_high = 0) {
    CaptureUi ui;
    run.context = On(ui);
    testing::internal::CaptureStdout();
    Outcome outcome;
    outcome.result = WriteTuplesToSROM(run, cis_low, cis_high);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.errors = ui.errors;
    return outcome;
  }

  // Declared ahead of the machine, so the lab outlives the machine that was loaded from it.
  SimLab lab;
  std::unique_ptr<SimMachine> machine;
  burnline::Run run{Settings{}};
  std::vector<std::uint8_t> before;  // the SROM as the board came

 private:
  StandardErrorUi console_;  // the run's messages, on standard error
  // Declared before group_, which is given its address, so the device is still alive when the
  // group is destroyed.
  DevInf device_{kHandle, 0x4119, 0};
  DevGroup group_ = NewList<DevInf>();
};

// ---------------------------------------------------------------------------
// Offsets and their limits.

TEST(TuplesDeathTest, OffsetLimitsDependOnTheLayout) {
  // The offset functions need no board: they take the layout from run.MagicFormat and leave their
  // result in the run.
  burnline::Run run{Settings{}};
  struct Case {
    std::uint8_t byte;
    int magic;
    int offset;           // accepted offset, or -1
    const char* refusal;  // the middle of the message when refused
  };
  // An offset is byte x 8 - 512, and both limits are inclusive: 128 to 504 in the plain layout, 96
  // to 472 in the Magic Packet layout. So 0x4B gives 600 - 512 = 88, too low even for Magic
  // Packet, and 0x7C gives 480, where the Magic Packet block starts. Bytes below 0x40 wrap round
  // as unsigned 16-bit values and meet the upper limit, not the lower one.
  const Case cases[] = {
      {0x50, 0, 128, nullptr},  // the lowest start
      {0x50, 1, 128, nullptr},
      {0x4C, 0, -1, "must be greater than 80h"},
      {0x4C, 1, 96, nullptr},  // legal only in the Magic Packet layout
      {0x4B, 1, -1, "must be greater than 60h"},
      {0x40, 0, -1, "must be greater than 80h"},  // offset 0
      {0x40, 1, -1, "must be greater than 60h"},
      {0x7F, 0, 504, nullptr},  // the highest start
      {0x80, 0, -1, "cannot exceed 01f8h"},
      {0x7C, 0, 480, nullptr},
      {0x7B, 1, 472, nullptr},
      {0x7C, 1, -1, "cannot exceed 01d8h"},
      {0x00, 0, -1, "cannot exceed 01f8h"},  // 0 x 8 - 512 wraps to FE00h
      {0x3F, 1, -1, "cannot exceed 01d8h"},  // wraps to FFF8h
      {0xFF, 0, -1, "cannot exceed 01f8h"},  // 1528, beyond the SROM
  };
  for (const Case& c : cases) {
    // The byte is widened to int because a std::uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << "byte " << int{c.byte} << " magic " << c.magic);
    run.MagicFormat = c.magic;
    run.EthernetOffset = 0x100;  // a modem offset must differ from it
    if (c.refusal) {
      const std::string tail =
          std::string(" Tuples Offset ") + c.refusal + ".\nPlease correct template.\n";
      // A refusal does not exit the process: the function returns false and leaves code 1 in the
      // run. The test can therefore go on to the modem check and to the next case.
      const RunStop ethernet =
          StopOf(run, [&] { EXPECT_FALSE(GetEthernetTuplesOffset(run, SromPointer(c.byte))); });
      EXPECT_EQ(ethernet.code, 1);
      EXPECT_PRED2(Contains, ethernet.errors, std::string("Error : Ethernet" + tail));
      const RunStop modem = StopOf(run, [&] { EXPECT_FALSE(GetModemTuplesOffset(run, c.byte)); });
      EXPECT_EQ(modem.code, 1);
      EXPECT_PRED2(Contains, modem.errors, std::string("Error : Modem" + tail));
    } else {
      // The modem offset goes first, while the Ethernet offset is still 256. In the other order
      // both would be the same offset, and the modem tuples would be refused for not differing.
      // The next case sets 256 again.
      GetModemTuplesOffset(run, c.byte);
      EXPECT_EQ(run.ModemOffset, c.offset);
      GetEthernetTuplesOffset(run, SromPointer(c.byte));
      EXPECT_EQ(run.EthernetOffset, c.offset);
    }
  }
  run.MagicFormat = 0;
}

// 0x50 names offset 128, which is within the limits, so only the rule that the two offsets differ
// can refuse it.
TEST(TuplesDeathTest, ModemTuplesAtTheEthernetOffsetEndTheProgram) {
  burnline::Run run{Settings{}};
  run.MagicFormat = 0;
  run.EthernetOffset = 128;
  const RunStop stop = StopOf(run, [&] { EXPECT_FALSE(GetModemTuplesOffset(run, 0x50)); });
  EXPECT_EQ(stop.code, 1);
  EXPECT_PRED2(Contains, stop.errors,
               std::string("Error : Modem Tuples must differ from ethernet "
                           "tuples.\nPlease correct template.\n"));
}

// Byte 0x40 decodes to offset 0. The tuples file is readable and short, so the offset alone stops
// the run, and WriteTuplesToSROM returns 0 with the SROM unchanged.
TEST(TuplesDeathTest, AnOffsetErrorEndsTheRunBeforeAnythingIsWritten) {
  Board board;
  board.Ethernet("01 02 03 04");
  const RunStop stop =
      StopOf(board.run, [&] { EXPECT_EQ(WriteTuplesToSROM(board.run, SromPointer(0x40), 0), 0); });
  EXPECT_EQ(stop.code, 1);
  EXPECT_PRED2(Contains, stop.errors,
               std::string("Error : Ethernet Tuples Offset must be greater "
                           "than 80h.\nPlease correct template.\n"));
  EXPECT_EQ(board.Srom(), board.before);
}

// ---------------------------------------------------------------------------
// The tuples file and the write.

TEST(Tuples, FiveBytesAt128FillAWholeLastWord) {
  Board board;
  board.Ethernet("01 03 00 00 FF\n");
  const Outcome outcome = board.Write(SromPointer(0x50));
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.out, "Ethernet Tuples written to SROM at offset   80h.\n");
  // The length counts the bytes of the file, not the sixth byte that pads the last word.
  EXPECT_EQ(board.run.EthernetTuplesLen, 5);
  const auto srom = board.Srom();
  ASSERT_EQ(srom.size(), 512u);
  // The slice covers 126-134: two untouched bytes, the five tuple bytes, the 00h that pads the
  // word at 132-133, and the untouched byte behind it.
  EXPECT_EQ(Slice(srom, 126, 9),
            (std::vector<std::uint8_t>{0xff, 0xff, 0x01, 0x03, 0x00, 0x00, 0xff, 0x00, 0xff}));
  EXPECT_EQ(Slice(srom, 0, 128), Slice(board.before, 0, 128));
  // 134 + 378 = 512, so everything after the padded word is compared up to the end of the part.
  EXPECT_EQ(Slice(srom, 134, 378), Slice(board.before, 134, 378));
}

TEST(Tuples, TuplesFileTakesHexDigitPairsAndSkipsEverythingElse) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::uint8_t> bytes;
  };
  // Digits are paired in order, whatever stands between them: "0x12 ; 34" has the digits 0 1 2 3
  // 4, which give 01 and 23 and leave the 4 over. The string with null bytes is split so that a
  // hex escape does not swallow the digit after it, and its explicit length of 9 keeps the nulls.
  // In the last case the half-finished pair "3" must survive 9000 other characters before its "4"
  // arrives.
  const Case cases[] = {
      {"lines of pairs",
       "13 03 43 49 53\n21 02 06 00\nff\n",
       {0x13, 0x03, 0x43, 0x49, 0x53, 0x21, 0x02, 0x06, 0x00, 0xff}},
      {"any separators, both cases", "A0:b1-C2;\td3", {0xa0, 0xb1, 0xc2, 0xd3}},
      {"no separators", "0102aB", {0x01, 0x02, 0xab}},
      {"pairs run across other characters", "1 2 3 4", {0x12, 0x34}},
      {"no prefixes and no comments", "0x12 ; 34\n", {0x01, 0x23}},  // the 4 is left alone
      {"a trailing single digit is dropped", "aa bb c", {0xaa, 0xbb}},
      {"any bytes",
       std::string("\x00\xff"
                   "1\x00\x80"
                   "2\r\n\x1a",
                   9),
       {0x12}},
      {"pairs far into a long file",
       std::string(100000, ' ') + "12 3" + std::string(9000, 'z') + "4",
       {0x12, 0x34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case, so bytes written by an earlier case cannot make a later one pass.
    Board board;
    board.Ethernet(c.text);
    const Outcome outcome = board.Write(SromPointer(0x50));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(board.run.EthernetTuplesLen, c.bytes.size());
    EXPECT_EQ(Slice(board.Srom(), 128, c.bytes.size()), c.bytes);
  }
}

// The end is offset plus length: 480 + 24 = 504 is accepted and 480 + 25 = 505 is refused. A modem
// block that is too long also keeps back an Ethernet block that would fit, so both lengths are
// checked before the first write.
TEST(Tuples, ABlockMustEndBy504) {
  struct Case {
    const char* name;
    std::size_t ethernet_length;
    int modem_offset;  // -1: no modem tuples
    std::size_t modem_length;
    const char* refusal;
  };
  const Case cases[] = {
      {"Ethernet tuples ending at 504", 24, -1, 0, nullptr},
      {"Ethernet tuples one byte longer", 25, -1, 0,
       "Error : Ethernet tuples too long to fit into SROM\n"},
      {"modem tuples ending at 504", 4, 480, 24, nullptr},
      {"modem tuples one byte longer", 4, 480, 25,
       "Error : Modem tuples too long to fit into SROM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    // The Ethernet block at 480 alone, at 128 when the modem block is at 480.
    const int ethernet_offset = c.modem_offset < 0 ? 480 : 128;
    const auto ethernet = Counting(c.ethernet_length, 1);
    const auto modem = Counting(c.modem_length, 0x80);
    board.Ethernet(TuplesText(ethernet));
    std::uint16_t cis_high = 0;
    if (c.modem_offset >= 0) {
      board.Modem(TuplesText(modem));
      // The modem offset is byte 6 of the pointer, the low byte of the high word, so it needs no
      // shift: 480 gives 0x007C.
      cis_high = PointerByte(c.modem_offset);
    }
    const Outcome outcome = board.Write(SromPointer(PointerByte(ethernet_offset)), cis_high);
    if (c.refusal) {
      EXPECT_EQ(outcome.result, 0);
      EXPECT_EQ(outcome.errors, c.refusal);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(board.Srom(), board.before);  // neither block written
    } else {
      EXPECT_EQ(outcome.result, 1);
      EXPECT_EQ(outcome.errors, "");
      const auto srom = board.Srom();
      EXPECT_EQ(Slice(srom, ethernet_offset, ethernet.size()), ethernet);
      if (c.modem_offset >= 0) {
        EXPECT_EQ(Slice(srom, c.modem_offset, modem.size()), modem);
      }
      // The last eight bytes stay untouched even when a block ends exactly at 504.
      EXPECT_EQ(Slice(srom, 504, 8), Slice(board.before, 504, 8));
    }
  }
}

// The lower block's offset plus its length must be less than the start of the higher block,
// whichever kind is lower. 128 + 63 = 191 passes against 192 although the padding then fills byte
// 191, because the length is the one from the file; 128 + 72 = 200 fails against 200.
TEST(Tuples, BlocksMustBeSeparatedByAFreeByte) {
  struct Case {
    int ethernet_offset;
    std::size_t ethernet_length;
    int modem_offset;
    std::size_t modem_length;
    bool collide;
  };
  const Case cases[] = {
      {128, 64, 192, 8, true},  // 128 + 64 is not below 192
      {128, 64, 200, 8, false},
      {128, 63, 192, 8, false},  // the padding byte of the odd block is the free byte
      {200, 8, 128, 72, true},   // the modem block lower
      {200, 8, 128, 71, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Ethernet " << c.ethernet_offset << "+" << c.ethernet_length
                                    << ", modem " << c.modem_offset << "+" << c.modem_length);
    Board board;
    const auto ethernet = Counting(c.ethernet_length, 1);
    const auto modem = Counting(c.modem_length, 0x80);
    board.Ethernet(TuplesText(ethernet));
    board.Modem(TuplesText(modem));
    const Outcome outcome =
        board.Write(SromPointer(PointerByte(c.ethernet_offset)), PointerByte(c.modem_offset));
    if (c.collide) {
      EXPECT_EQ(outcome.result, 0);
      EXPECT_EQ(
          outcome.errors,
          "Error : Ethernet and Modem Tuples cannot colide.\nPlease correct template or tuples\n");
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(board.Srom(), board.before);
      // The checks below hold for accepted pairs only.
      continue;
    }
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.errors, "");
    char expected[160];
    // The Ethernet line comes first even where the modem block lies lower. %4x pads on the left,
    // so 128 prints as two spaces and 80.
    std::snprintf(expected, sizeof expected,
                  "Ethernet Tuples written to SROM at offset %4xh.\n"
                  "Modem Tuples written to SROM at offset %4xh.\n",
                  c.ethernet_offset, c.modem_offset);
    EXPECT_EQ(outcome.out, expected);
    const auto srom = board.Srom();
    EXPECT_EQ(Slice(srom, c.ethernet_offset, ethernet.size()), ethernet);
    EXPECT_EQ(Slice(srom, c.modem_offset, modem.size()), modem);
  }
}

// Byte 5 stays at the legal 0x50, so only the address space differs from an accepted pointer. Such
// a pointer is passed over silently: result 0, with neither a progress line nor an error.
TEST(Tuples, OnlyAddressSpace2DesignatesTheSrom) {
  for (std::uint16_t space : {0, 1, 3, 7}) {
    SCOPED_TRACE(testing::Message() << "address space " << space);
    Board board;
    board.Ethernet("01 02 03 04");
    const Outcome outcome = board.Write(static_cast<std::uint16_t>(0x5000 | space));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(board.Srom(), board.before);
  }
}

// Pointer byte 0x60 gives 768 - 512 = 256, a legal modem offset, so the refusal comes from the
// missing Ethernet tuples alone.
TEST(Tuples, ModemTuplesNeedEthernetTuples) {
  Board board;
  board.Modem("01 02 03 04");
  const Outcome outcome = board.Write(SromPointer(0x50), 0x60);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.errors, "Error : You must provide ethernet tuples.\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(board.Srom(), board.before);
}

// One run writes the same two files to two SROMs in turn. If the lengths carried over, the second
// pass would report 10 and 6 instead of 5 and 3.
TEST(Tuples, LengthsStartFromZeroForEverySrom) {
  burnline::Run run{Settings{}};
  SimLab lab;
  for (const char* name : {"a", "b"}) {
    LabController controller;
    controller.bus = 1;
    // The device numbers must match kHandle and kSecondHandle, since the handles are how the run
    // finds each controller.
    controller.device = name[0] == 'a' ? 4 : 5;
    controller.device_id = "0019";
    controller.revision = "41";
    controller.srom = name;
    lab.AddController(controller);
    LabSrom srom;
    srom.name = name;
    srom.part = "93C66";
    lab.AddSrom(srom);
  }
  const std::unique_ptr<SimMachine> machine = SimMachine::Load(lab.Write());
  DevInf first{kHandle, 0x4119, 0}, second{kSecondHandle, 0x4119, 0};
  DevGroup group_a = NewList<DevInf>(), group_b = NewList<DevInf>();
  InsertItem(group_a.get(), &first);
  InsertItem(group_b.get(), &second);
  run.MagicFormat = 0;
  run.settings.seen[kFlagTemplate] = 1;
  run.settings.seen[kFlagEthernetTuples] = 1;
  run.settings.seen[kFlagModemTuples] = 1;
  WriteFile(lab.path("e.txt"), "01 03 00 00 ff");
  WriteFile(lab.path("m.txt"), "aa bb cc");
  run.settings.EthernetFileName = lab.path("e.txt");
  run.settings.ModemFileName = lab.path("m.txt");

  CaptureUi ui;
  run.context = Context(*machine, ui);
  testing::internal::CaptureStdout();
  // The loop counts with the run's own index, and CurrROM has to be switched along with it to name
  // the group of the SROM being written.
  for (run.DevIndx = 0; run.DevIndx < 2; ++run.DevIndx) {
    run.CurrROM = run.DevIndx == 0 ? &group_a : &group_b;
    EXPECT_EQ(WriteTuplesToSROM(run, SromPointer(0x50), 0x60), 1);
    EXPECT_EQ(run.EthernetTuplesLen, 5);
    EXPECT_EQ(run.ModemTuplesLen, 3);
  }
  // Ends the capture; the progress lines themselves are not checked here.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ui.errors, "");
  for (const char* name : {"a", "b"}) {
    SCOPED_TRACE(name);
    const auto srom = lab.SromBytes(name);
    EXPECT_EQ(Slice(srom, 128, 6), (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x00, 0xff, 0x00}));
    // Pointer byte 0x60 puts the modem tuples at 256, and the three bytes get a 00h to fill their
    // second word.
    EXPECT_EQ(Slice(srom, 256, 4), (std::vector<std::uint8_t>{0xaa, 0xbb, 0xcc, 0x00}));
  }
  // The groups are declared after the run and are destroyed first, so the pointer to them is
  // dropped here.
  run.CurrROM = nullptr;
}

// The file parses to 300000 bytes where 376 fit between 128 and 504. It must end in the ordinary
// length message, with the SROM unchanged.
TEST(Tuples, HugeTuplesFileIsRefusedByItsLength) {
  Board board;
  std::string text;
  for (int i = 0; i < 300000; ++i) text += "ff ";  // 300000 bytes of tuples
  board.Ethernet(text);
  const Outcome outcome = board.Write(SromPointer(0x50));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.errors, "Error : Ethernet tuples too long to fit into SROM\n");
  EXPECT_EQ(board.Srom(), board.before);
}

TEST(TuplesDeathTest, UnreadableTuplesFileEndsTheProgram) {
  struct Case {
    const char* name;
    bool modem;
    bool directory;
    const char* message;
  };
  const Case cases[] = {
      {"missing Ethernet file", false, false, "Error : Unable to open ethernet tuples file\n"},
      {"Ethernet file is a directory", false, true,
       "Error : Unable to open ethernet tuples file\n"},
      {"missing modem file", true, false, "Error : Unable to open modem tuples file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.Ethernet("01 02");
    // A directory exists but cannot be read as a file, and it must give the same message as a
    // missing one.
    const std::string bad = c.directory ? board.lab.dir() : board.lab.path("missing.txt");
    if (c.modem) {
      // The flag is set through a good file first and only the name is replaced afterwards, so the
      // option counts as given. The Ethernet file stays readable in this case, and the unchanged
      // SROM shows that both files are read before anything is written.
      board.Modem("03 04");
      board.run.settings.ModemFileName = bad;
    } else {
      board.run.settings.EthernetFileName = bad;
    }
    const RunStop stop = StopOf(
        board.run, [&] { EXPECT_EQ(WriteTuplesToSROM(board.run, SromPointer(0x50), 0x60), 0); });
    EXPECT_EQ(stop.code, 1);
    EXPECT_PRED2(Contains, stop.errors, std::string(c.message));
    EXPECT_EQ(board.Srom(), board.before);
  }
}

TEST(Tuples, FailedWritesAreReported) {
  {
    SCOPED_TRACE("Ethernet block");
    // Word 64 is byte 128, the first word of the Ethernet block. The nested braces build a JSON
    // array holding one object.
    Board board("93C66", std::nullopt, nlohmann::json::array({{{"fail_write_at_word", 64}}}));
    board.Ethernet("01 02 03 04");
    const Outcome outcome = board.Write(SromPointer(0x50));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.out, "");
    // Only the end is compared, since messages about the failed write itself may come before this
    // line.
    EXPECT_TRUE(outcome.errors.ends_with("Error during ethernet tuples write.\n"))
        << outcome.errors;
  }
  {
    SCOPED_TRACE("modem block");
    // Word 100 is byte 200, the first word of the modem block, so the Ethernet block before it is
    // written normally.
    Board board("93C66", std::nullopt, nlohmann::json::array({{{"fail_write_at_word", 100}}}));
    board.Ethernet("01 02 03 04");
    board.Modem("05 06 07 08");
    const Outcome outcome = board.Write(SromPointer(0x50), PointerByte(200));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.out, "Ethernet Tuples written to SROM at offset   80h.\n");
    EXPECT_TRUE(outcome.errors.ends_with("Error during modem tuples write.\n")) << outcome.errors;
    // A failed modem write does not undo the Ethernet block: its four bytes stay in the SROM
    // although the result is 0.
    EXPECT_EQ(Slice(board.Srom(), 128, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  }
}

// ---------------------------------------------------------------------------
// The refusals that keep tuples inside the SROM and off the Magic Packet
// block.

TEST(Tuples, A1KSromHasNoRoomForTuples) {
  struct Case {
    int magic;
    std::uint8_t byte5;
    const char* errors;
  };
  // At 128 the tuples lie beyond the part: the write refuses them, and a
  // line says why; at 96 in the Magic Packet layout they would overwrite its
  // block at 96-127.
  for (const Case& c :
       {Case{0, 0x50,
             "Address or data length is too big for SROM\n"
             "Error during ethernet tuples write.\n"
             "Error : SROM #2 is of 1K size and has no room for tuples.\n"},
        Case{1, 0x4C,
             "Error : Ethernet tuples would overwrite the Magic Packet block at offset 60h\n"}}) {
    SCOPED_TRACE(testing::Message() << "magic " << c.magic);
    Board board("93LC46B");
    // The index counts from 0, so 1 appears as "SROM #2" in the expected message.
    board.run.DevIndx = 1;
    board.run.MagicFormat = c.magic;
    board.Ethernet("01 02 03 04");
    const Outcome outcome = board.Write(SromPointer(c.byte5));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(board.Srom(), board.before);
  }
}

TEST(Tuples, TuplesNeverReachTheMagicPacketBlock) {
  struct Case {
    const char* name;
    int magic;
    int ethernet_offset;
    std::size_t ethernet_length;
    int modem_offset;  // -1: none
    std::size_t modem_length;
    const char* refusal;
    // The default lets the rows that do not need it leave it out.
    bool block_kept_at_480 = false;  // plain ROM CRC, yet a block with a right CRC-8
  };
  // From 472, 8 bytes end exactly at 480 and are accepted, while 9 bytes end at 481 and are
  // refused. In the plain layout 481 is still below 504, so it passes unless a block with a right
  // CRC-8 is found at 480: the block is protected even when the ROM CRC says plain.
  const Case cases[] = {
      {"Ethernet block ending at 480", 1, 472, 8, -1, 0, nullptr},
      {"Ethernet block reaching 480", 1, 472, 9, -1, 0,
       "Error : Ethernet tuples would overwrite the Magic Packet block at offset 1e0h\n"},
      {"modem block reaching 480", 1, 96, 2, 472, 9,
       "Error : Modem tuples would overwrite the Magic Packet block at offset 1e0h\n"},
      {"plain layout: no block at 480", 0, 472, 9, -1, 0, nullptr},
      {"plain ROM CRC, block kept at 480", 0, 472, 9, -1, 0,
       "Error : Ethernet tuples would overwrite the Magic Packet block at offset 1e0h\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer in the image plays no part in where the tuples go: the board acts as if a
    // template had been written, so the pointer passed to Write counts.
    const std::array<std::uint8_t, 4> pointer = {0x02, 0x4C, 0x00, 0x00};
    const auto image = c.magic               ? MagicImage(pointer, 512)
                       : c.block_kept_at_480 ? PlainImageWithMagicBlock(pointer)
                                             : PlainImage(pointer, 512);
    Board board("93C66", image);
    board.run.MagicFormat = c.magic;
    const auto ethernet = Counting(c.ethernet_length, 1);
    board.Ethernet(TuplesText(ethernet));
    std::uint16_t cis_high = 0;
    if (c.modem_offset >= 0) {
      // Nine pairs, to agree with modem_length in the one row that has a modem block; 472 + 9 =
      // 481 passes the start of the Magic Packet block.
      board.Modem("aa bb cc dd ee ff 11 22 33");
      cis_high = PointerByte(c.modem_offset);
    }
    const Outcome outcome = board.Write(SromPointer(PointerByte(c.ethernet_offset)), cis_high);
    const auto srom = board.Srom();
    if (c.refusal) {
      EXPECT_EQ(outcome.result, 0);
      EXPECT_EQ(outcome.errors, c.refusal);
      EXPECT_EQ(srom, board.before);
    } else {
      EXPECT_EQ(outcome.result, 1);
      EXPECT_EQ(outcome.errors, "");
      EXPECT_EQ(Slice(srom, c.ethernet_offset, ethernet.size()), ethernet);
      if (c.magic) {
        EXPECT_EQ(Slice(srom, 480, 32), Slice(image, 480, 32));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The pointer read from the SROM when no template was written.

TEST(Tuples, PointerFromAPlainImageInTheSrom) {
  Board board("93C66", PlainImage({0x02, 0x50, 0x00, 0x00}, 512));
  board.NoTemplate();
  // Set wrongly on purpose, so that the 0 expected below can only come from reading the image's
  // layout.
  board.run.MagicFormat = 1;
  board.Ethernet("aa bb cc");
  const Outcome outcome = board.Write(0, 0);  // what the SROM holds counts
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.out, "Ethernet Tuples written to SROM at offset   80h.\n");
  EXPECT_EQ(board.run.MagicFormat, 0);
  const auto srom = board.Srom();
  EXPECT_EQ(Slice(srom, 128, 4), (std::vector<std::uint8_t>{0xaa, 0xbb, 0xcc, 0x00}));
  EXPECT_EQ(Slice(srom, 0, 128), Slice(board.before, 0, 128));
}

// Byte 0x4C names offset 96, which the Magic Packet layout would allow. The ROM CRC at 126-127
// marks the image as plain, so the limit of 128 applies and the run stops.
TEST(TuplesDeathTest, PlainImageInTheSromKeepsTheLowLimitAt128) {
  Board board("93C66", PlainImage({0x02, 0x4C, 0x00, 0x00}, 512));
  board.NoTemplate();
  board.Ethernet("aa bb");
  const RunStop stop = StopOf(board.run, [&] { EXPECT_EQ(WriteTuplesToSROM(board.run, 0, 0), 0); });
  EXPECT_EQ(stop.code, 1);
  EXPECT_PRED2(Contains, stop.errors,
               std::string("Error : Ethernet Tuples Offset must be greater "
                           "than 80h.\n"));
}

// The board starts with MagicFormat 0. The ROM CRC at 94-95 makes the read set it to 1, and only
// then is offset 96 legal.
TEST(Tuples, PointerFromAMagicPacketImageInTheSrom) {
  Board board("93C66", MagicImage({0x02, 0x4C, 0x00, 0x00}, 512));
  board.NoTemplate();
  board.Ethernet("aa bb cc dd");
  const Outcome outcome = board.Write(0, 0);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.out, "Ethernet Tuples written to SROM at offset   60h.\n");
  EXPECT_EQ(board.run.MagicFormat, 1);
  const auto srom = board.Srom();
  EXPECT_EQ(Slice(srom, 96, 4), (std::vector<std::uint8_t>{0xaa, 0xbb, 0xcc, 0xdd}));
  EXPECT_EQ(Slice(srom, 0, 96), Slice(board.before, 0, 96));
  // 100 + 412 = 512, so this also shows that the Magic Packet block at 480 is intact.
  EXPECT_EQ(Slice(srom, 100, 412), Slice(board.before, 100, 412));
}

// Calls GetCISPointer directly, because a 1K part has no room for a tuples write that could
// succeed. The pointer bytes 02 50 60 00 come back as two little-endian words, 0x5002 and 0x0060.
TEST(Tuples, GetCISPointerReadsA1KMagicPacketImage) {
  Board board("93LC46B", MagicImage({0x02, 0x50, 0x60, 0x00}, 128));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value()) << ui.errors;
  std::uint16_t cis_low = 0, cis_high = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(GetCISPointer(board.run, *port, cis_low, cis_high), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cis_low, 0x5002);
  EXPECT_EQ(cis_high, 0x0060);
  EXPECT_EQ(board.run.MagicFormat, 1);
}

TEST(Tuples, PointerOfABrokenImageIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    const char* message;
  };
  auto plain_format_3 = PlainImage({0x02, 0x50, 0x00, 0x00}, 512);
  // Byte 18 lies inside both CRC ranges, so this one change alters the format and spoils the CRC
  // as well.
  plain_format_3[18] = 3;  // neither CRC right, and no Magic Packet format
  auto neither_crc = PlainImage({0x02, 0x50, 0x00, 0x00}, 512);
  neither_crc[10] ^= 1;  // format 4, but no CRC matches
  auto magic_big = MagicImage({0x02, 0x4C, 0x00, 0x00}, 512);
  // 486 is block byte 6, the first address byte. It lies outside 0-93, so the ROM CRC still
  // matches and only the block's CRC-8 can refuse the image.
  magic_big[486] ^= 1;  // the Magic Packet address at 480
  auto magic_small = MagicImage({0x02, 0x50, 0x00, 0x00}, 128);
  magic_small[102] ^= 1;  // the Magic Packet address at 96
  const Case cases[] = {
      {"format 3 with a bad CRC", plain_format_3, "Error : Bad CRC Value.\n"},
      {"format 4 with both CRCs bad", neither_crc, "Error : Bad CRC Value.\n"},
      {"4K Magic Packet block with a bad CRC-8", magic_big,
       "Error : Bad CRC8 value in Magic Packet block.\n"},
      {"1K Magic Packet block with a bad CRC-8", magic_small,
       "Error : Bad CRC8 value in Magic Packet block.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(c.image.size() == 512 ? "93C66" : "93LC46B", c.image);
    board.NoTemplate();
    board.Ethernet("aa bb");
    // The pointer passed in is valid on purpose: without a template it must not stand in for the
    // one in the broken image.
    const Outcome outcome = board.Write(SromPointer(0x50), 0);
    EXPECT_EQ(outcome.result, 0);
    // These messages go to standard output and not through the user interface, so they are
    // expected in `out` while `errors` stays empty.
    EXPECT_EQ(outcome.out, c.message);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(board.Srom(), board.before);
  }
}

TEST(Tuples, GetCISPointerReportsAFailedRead) {
  Board board("93C66", PlainImage({0x02, 0x50, 0x00, 0x00}, 512));
  CaptureUi ui;
  // The port is opened on the working machine, so the fault is met by the read of the pointer and
  // not by the selection of the controller.
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value()) << ui.errors;
  // The part stops answering once the controller has been selected.
  SimLab dead;
  LabController controller;
  controller.bus = 1;
  controller.device = 4;
  controller.device_id = "0019";
  controller.revision = "41";
  controller.srom = "a";
  dead.AddController(controller);
  LabSrom srom;
  srom.name = "a";
  srom.part = "93C66";
  srom.faults = nlohmann::json::array({"no_answer"});
  dead.AddSrom(srom);
  const std::unique_ptr<SimMachine> died = SimMachine::Load(dead.Write());
  port->context = Context(*died, ui);  // the same port, on the machine whose SROM died

  std::uint16_t cis_low = 0, cis_high = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(GetCISPointer(board.run, *port, cis_low, cis_high), 0);
  // One failure is reported on two channels: GetCISPointer prints its own line to standard output,
  // and the read beneath it reports the cause through the port's user interface.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : ReadSROM failed.\n");
  EXPECT_EQ(ui.errors, "SROM did not become busy in read command\n");
}

}  // namespace
