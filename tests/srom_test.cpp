// The host side of the SROM protocol against the simulated controller and
// EEPROM: the exact CSR9 sequences, size detection, transfers and their
// errors, and the power mode left behind.
#include "srom.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "dev.h"
#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "support/capture_ui.h"
#include "support/sim_lab.h"
#include "support/timer_platform.h"

using namespace srom;
using namespace srom::platform;

namespace {

// The bus sits in the high byte, the device in bits 3 to 7 and the function in the low three bits,
// so this is 0120h. It has to agree with the bus and device that OneBoard gives its controller, or
// InitOurDevice would look for a board that is not there.
constexpr std::uint16_t kHandle = (1 << 8) | (4 << 3);  // bus 1, device 4, function 0

// One board: a controller at bus 1 device 4 wired to one SROM.
struct OneBoard {
  // Members are destroyed in reverse order, so the machine goes before the lab it was loaded from.
  // The tests also read the SROM contents back through the lab after a write.
  SimLab lab;
  std::unique_ptr<SimMachine> owned;
  // Borrowed from `owned` and valid as long as the board is.
  SimMachine* machine = nullptr;

  // The defaults describe a healthy 93LC46B board, and a test overrides just what it is about.
  // SROM faults and controller faults are separate arguments because they go to different
  // simulated parts.
  explicit OneBoard(const std::string& part = "93LC46B",
                    std::optional<std::vector<std::uint8_t>> image = std::nullopt,
                    nlohmann::json srom_faults = nlohmann::json::array(),
                    std::vector<std::string> controller_faults = {},
                    const std::string& cfdd = "0000") {
    // The name "a" ties the controller to the SROM added next. Tests use the same name to fetch
    // the part's bytes and state.
    lab.AddController(
        {.bus = 1, .device = 4, .cfdd = cfdd, .srom = "a", .faults = std::move(controller_faults)});
    lab.AddSrom({.name = "a", .part = part, .image = std::move(image), .faults = srom_faults});
    // Both parts must be added before this, since the machine is built from what Write returns.
    owned = SimMachine::Load(lab.Write());
    machine = owned.get();
  }
  // The board's machine, reporting to `ui`.
  Context On(UserInterface& ui) const { return Context(*machine, ui); }
};

// The step of 7 is odd, so any 256 consecutive bytes are distinct and a misplaced word shows up:
// byte 10 is 71 (47h), byte 11 is 78 (4Eh). The pattern then repeats, so in a 512-byte image byte
// 256 equals byte 0.
std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// The three CSR9 writes of one bit: data, data with the clock, data.
void Bit(std::vector<std::uint32_t>& seq, int bit) {
  // Bit 0 is chip select, bit 1 the clock and bit 2 the data to the SROM. The data value stands
  // before the clock rises and stays after it falls, so a 1 gives 2805h, 2807h, 2805h.
  const std::uint32_t v = bit ? 0x2805 : 0x2801;
  seq.insert(seq.end(), {v, v | 2, v});
}

// One clock pulse with chip select low, then one with it high and the data line at 0. The part
// waits for a 1 as its start bit, so the second pulse does not begin a command.
const std::vector<std::uint32_t> kSettler = {0x2800, 0x2802, 0x2800, 0x2801, 0x2803, 0x2801};

TEST(SromProtocol, ReadOfOneWordIsTheGoldenSequence) {
  OneBoard board("93LC46B", Counting(128));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value()) << ui.errors;
  // The comparison below is exact, so the log must begin with ReadSROM. Whatever setup left in it
  // is taken out and dropped before recording starts.
  board.machine->TakeCsr9Writes();
  board.machine->RecordCsr9Writes(true);

  std::vector<std::uint8_t> buffer(2);
  std::uint16_t address = 10;  // word 5
  // The address and length count bytes, while the SROM is addressed in words: 10 / 2 gives word 5,
  // sent as 000101. The address is passed by reference and moves on by the bytes read.
  ASSERT_EQ(ReadSROM(*port, address, 2, buffer), 1) << ui.errors;
  EXPECT_EQ(address, 12);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{Counting(128)[10], Counting(128)[11]}));

  // A data bit takes two writes here, clock high and clock low, because the host sends nothing
  // while the SROM drives its output. The whole read is 6 + 3 + 6 + 18 + 32 + 1 = 66 writes. Reads
  // of CSR9 are not part of this list, so the data itself is checked through the buffer.
  const std::vector<std::uint32_t> golden = {
      0x2800, 0x2802, 0x2800, 0x2801, 0x2803, 0x2801,                  // settle
      0x2805, 0x2807, 0x2805,                                          // start bit
      0x2805, 0x2807, 0x2805, 0x2801, 0x2803, 0x2801,                  // READ 10
      0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801,                  // A5 A4 = 0 0
      0x2801, 0x2803, 0x2801, 0x2805, 0x2807, 0x2805,                  // A3 A2 = 0 1
      0x2801, 0x2803, 0x2801, 0x2805, 0x2807, 0x2805,                  // A1 A0 = 0 1
      0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801,  // D15..D12
      0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801,  // D11..D8
      0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801,  // D7..D4
      0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801, 0x2803, 0x2801,  // D3..D0
      0x2800,                                                          // deselect
  };
  EXPECT_EQ(board.machine->TakeCsr9Writes(), golden);
}

TEST(SromProtocol, WriteOfOneWordIsTheGoldenSequence) {
  OneBoard board("93LC46B", std::vector<std::uint8_t>(128, 0xFF));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value()) << ui.errors;
  board.machine->TakeCsr9Writes();
  board.machine->RecordCsr9Writes(true);

  // The low byte comes first in memory, but the word goes out on the wire from its highest bit
  // down.
  const std::vector<std::uint8_t> data = {0x34, 0x12};  // word 1234h
  std::uint16_t address = 10;
  ASSERT_EQ(WriteSROM(*port, address, 2, data), 1) << ui.errors;

  // Settling happens once, before three commands: enable, write, disable. Programming begins when
  // chip select falls after the last data bit. The 2801h that follows selects the part again so
  // that its busy/ready state can be read, and that polling adds no writes however long it takes.
  const std::vector<std::uint32_t> golden = {
      0x2800, 0x2802, 0x2800, 0x2801, 0x2803, 0x2801,  // settle
      // EWEN: start, 00, six 1s, the last dropping chip select
      0x2805, 0x2807, 0x2805, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2805, 0x2807,
      0x2805, 0x2805, 0x2807, 0x2805, 0x2805, 0x2807, 0x2805, 0x2805, 0x2807, 0x2805, 0x2805,
      0x2807, 0x2805, 0x2805, 0x2807, 0x2804, 0x2801, 0x2803, 0x2801, 0x2800,  // trailing clock
      // WRITE: start, 01, address 000101
      0x2805, 0x2807, 0x2805, 0x2801, 0x2803, 0x2801, 0x2805, 0x2807, 0x2805, 0x2801, 0x2803,
      0x2801, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2805, 0x2807, 0x2805, 0x2801,
      0x2803, 0x2801, 0x2805, 0x2807, 0x2805,
      // data 0001 0010 0011 0100
      0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2805, 0x2807,
      0x2805, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2805, 0x2807, 0x2805, 0x2801,
      0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2805, 0x2807, 0x2805,
      0x2805, 0x2807, 0x2805, 0x2801, 0x2803, 0x2801, 0x2805, 0x2807, 0x2805, 0x2801, 0x2803,
      0x2801, 0x2801, 0x2803, 0x2801, 0x2800, 0x2801,  // start programming, then watch busy/ready
      0x2800,                                          // deselect after ready
      // EWDS: start, 00, six 0s, the last dropping chip select
      0x2805, 0x2807, 0x2805, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803,
      0x2801, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2801, 0x2803, 0x2801, 0x2801,
      0x2803, 0x2801, 0x2801, 0x2803, 0x2800, 0x2801, 0x2803, 0x2801, 0x2800,  // trailing clock
  };
  EXPECT_EQ(board.machine->TakeCsr9Writes(), golden);
  const auto bytes = board.lab.SromBytes("a");
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes[10], 0x34);
  EXPECT_EQ(bytes[11], 0x12);
  // The next word is still erased, so the write touched no more than the word asked for.
  EXPECT_EQ(bytes[12], 0xFF);
}

TEST(SromProtocol, TheSequencesFollowTheAddressWidthOfA93C66) {
  OneBoard board("93C66", std::vector<std::uint8_t>(512, 0xFF));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value());
  // Recording is switched on before the log is emptied, the reverse of the tests above. Both
  // orders work because no SROM access falls between the two calls.
  board.machine->RecordCsr9Writes(true);
  board.machine->TakeCsr9Writes();
  std::vector<std::uint8_t> buffer(2);
  // 1FEh is 510, the last word of 512 bytes. Its number, 255, sets all eight address bits, so an
  // address sent with six bits could not match.
  std::uint16_t address = 0x1FE;  // word 255
  ASSERT_EQ(ReadSROM(*port, address, 2, buffer), 1);
  std::vector<std::uint32_t> expected = kSettler;
  // Start bit, READ 10, then eight address bits: eleven in all, against nine for the 93LC46B.
  for (int b : {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}) Bit(expected, b);
  for (int i = 0; i < 16; ++i) expected.insert(expected.end(), {0x2803, 0x2801});
  expected.push_back(0x2800);
  EXPECT_EQ(board.machine->TakeCsr9Writes(), expected);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xFF, 0xFF}));
}

struct SizeCase {
  const char* part;
  nlohmann::json faults;
  // Serves twice: as whether InitOurDevice yields a port, and as the value InitSROM returns.
  int init_result;
  // Index of the highest address bit, one less than the width: 5 for six bits, 7 for eight. A
  // failed probe leaves 0.
  int last_address_bit;
  // 1 stands for 512 bytes and 0 for 128. A failed probe also ends at 0.
  int big;
  const char* errors;
};

class SromSizeDetection : public ::testing::TestWithParam<SizeCase> {};

// The SROM pulls its output low once it has received its last address bit, so the number of bits
// clocked in before that zero gives the width. The detection is run once through InitOurDevice and
// once directly through InitSROM.
TEST_P(SromSizeDetection, FindsTheAddressWidthByTheDummyZero) {
  const SizeCase& c = GetParam();
  OneBoard board(c.part, std::nullopt, c.faults);
  CaptureUi ui;
  const std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  EXPECT_EQ(port.has_value() ? 1 : 0, c.init_result);
  EXPECT_EQ(ui.errors, c.errors);
  if (port) {
    EXPECT_EQ(port->SROM_93LC46B_LastAddressBit, c.last_address_bit);
    EXPECT_EQ(port->BigSROM, c.big);
    EXPECT_EQ(port->SromBytes(), c.big ? 512u : 128u);
  }
  // The probe itself, on a port whose size says the opposite beforehand.
  SromPort probe = port.value_or(SromPort{});
  // When opening failed there is no port to copy and the probe starts from an empty one, so the
  // handle and the CSR9 address are filled in by hand.
  probe.Handle = kHandle;
  probe.CSR9 = 0xe000 + kCsr9Offset;
  // Starting from the wrong size shows that InitSROM sets the field itself. For a 93LC46B it
  // begins at 1 and must come back as 0.
  probe.BigSROM = 1 - c.big;
  CaptureUi quiet;
  // The direct probe gets its own listener, and `quiet` has to live until InitSROM returns.
  probe.context = board.On(quiet);
  EXPECT_EQ(InitSROM(probe), c.init_result);
  EXPECT_EQ(probe.SROM_93LC46B_LastAddressBit, c.last_address_bit);
  EXPECT_EQ(probe.BigSROM, c.big);
}

// In the failing case two messages are joined: the first ends its line, the second does not. The
// strings are compared exactly, so the missing final newline matters.
INSTANTIATE_TEST_SUITE_P(
    Parts, SromSizeDetection,
    ::testing::Values(SizeCase{"93LC46B", nlohmann::json::array(), 1, 5, 0, ""},
                      SizeCase{"93C66", nlohmann::json::array(), 1, 7, 1, ""},
                      SizeCase{"93LC46B", nlohmann::json::array({"no_answer"}), 0, 0, 0,
                               "SROM did not become busy in read command\n"
                               "Error initializing SROM"}));

TEST(SromTransfers, AddressAndLengthChecks) {
  OneBoard board("93LC46B", Counting(128));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value());
  // Larger than any length requested below, so the buffer cannot be what limits a read.
  std::vector<std::uint8_t> buffer(512);

  // 127 + 1 would still fit in 128 bytes, so the oddness of the address alone causes the refusal.
  std::uint16_t address = 127;
  EXPECT_EQ(ReadSROM(*port, address, 1, buffer), 0);
  EXPECT_EQ(ui.errors, "ROM Address is ODD!\n");

  ui.errors.clear();
  address = 0;
  // Two bytes past the end of a 128-byte part. The read of exactly 128 below shows that the limit
  // itself is allowed.
  EXPECT_EQ(ReadSROM(*port, address, 130, buffer), 0);
  EXPECT_EQ(ui.errors, "Address or data length is too big for SROM\n");

  ui.errors.clear();
  address = 0;
  EXPECT_EQ(ReadSROM(*port, address, 128, buffer), 1);
  EXPECT_EQ(ui.errors, "");
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 128), Counting(128));
}

TEST(SromTransfers, AReadContinuesWhereTheLastEnded) {
  OneBoard board("93LC46B", Counting(128));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value());
  std::vector<std::uint8_t> buffer(128);
  std::uint16_t address = 0;
  ASSERT_EQ(ReadSROM(*port, address, 126, buffer), 1);
  EXPECT_EQ(address, 126);
  // The address still holds 126 from the first read, and the subspan moves the destination by the
  // same amount. Afterwards it is 128, one past the last byte, which is a valid end position.
  ASSERT_EQ(ReadSROM(*port, address, 2, std::span(buffer).subspan(126)), 1);
  EXPECT_EQ(address, 128);
  EXPECT_EQ(buffer, Counting(128));
}

TEST(SromTransfers, AnOddCountWritesTheLastByteWithAZeroHighByte) {
  OneBoard board("93LC46B", std::vector<std::uint8_t>(128, 0xFF));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value());
  const std::vector<std::uint8_t> data = {0x11, 0x22, 0x33};
  std::uint16_t address = 0;
  ASSERT_EQ(WriteSROM(*port, address, 3, data), 1) << ui.errors;
  // Three bytes take two words, 2211h and 0033h, so the address advances to 4 rather than 3.
  EXPECT_EQ(address, 4);
  const auto bytes = board.lab.SromBytes("a");
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
            (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x00, 0xFF, 0xFF}));

  // An odd count on reading stores only the low byte of the last word.
  std::vector<std::uint8_t> back(4, 0xAA);
  address = 0;
  ASSERT_EQ(ReadSROM(*port, address, 3, back), 1);
  // The SROM holds 00h in the fourth byte, yet the buffer keeps its AAh: an odd read does not
  // write past the count requested.
  EXPECT_EQ(back, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0xAA}));
}

struct WriteFaultCase {
  nlohmann::json faults;
  const char* errors;
  std::uint8_t word0_low;  // what word 0 holds afterwards
  bool writes_disabled;    // a part stuck busy cannot take the disable command
};

class SromWriteFaults : public ::testing::TestWithParam<WriteFaultCase> {};

// The faults strike during programming, so opening the port still succeeds. The power mode starts
// at C000h and must be C000h again although the write fails.
TEST_P(SromWriteFaults, FailOnTheWordAndLeaveThePowerModeRestored) {
  const WriteFaultCase& c = GetParam();
  OneBoard board("93LC46B", std::vector<std::uint8_t>(128, 0xFF), c.faults, {}, "c000");
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value());
  // Four bytes make two words, which lets one case fail on the second word after the first has
  // been stored.
  const std::vector<std::uint8_t> data(4, 0x5A);
  std::uint16_t address = 0;
  EXPECT_EQ(WriteSROM(*port, address, 4, data), 0);
  EXPECT_EQ(ui.errors, c.errors);
  EXPECT_EQ(board.lab.SromBytes("a")[0], c.word0_low);
  EXPECT_EQ(board.machine->Cfdd(kHandle), std::optional<std::uint16_t>(0xC000));
  // Shows whether the disable command got through. After a busy timeout the part ignores it and
  // stays write-enabled, while a part that never went busy accepts it.
  EXPECT_EQ(board.machine->Srom("a")->writes_enabled(), !c.writes_disabled);
}

// With "fail_write_at_word" at 1, word 0 is programmed and reads 5Ah, then word 1 stays busy. The
// other two cases fail on word 0, which remains FFh. The message appears once, so the transfer
// stops at the failing word.
INSTANTIATE_TEST_SUITE_P(
    Faults, SromWriteFaults,
    ::testing::Values(WriteFaultCase{nlohmann::json::array({"stuck_busy"}),
                                     "SROM did not end busy state in write command\n", 0xFF, false},
                      WriteFaultCase{nlohmann::json::array({"never_busy"}),
                                     "SROM did not become busy in write command\n", 0xFF, true},
                      WriteFaultCase{
                          nlohmann::json::array({nlohmann::json{{"fail_write_at_word", 1}}}),
                          "SROM did not end busy state in write command\n", 0x5A, false}));

// Both opening the port and reading need the chip awake, and the register must show 8000h again
// after the two of them.
TEST(SromPowerModes, ASleepingChipIsWokenForTheAccessAndPutBackToSleep) {
  OneBoard board("93LC46B", Counting(128), nlohmann::json::array(), {}, "8000");
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value()) << ui.errors;
  std::vector<std::uint8_t> buffer(128);
  std::uint16_t address = 0;
  ASSERT_EQ(ReadSROM(*port, address, 128, buffer), 1) << ui.errors;
  EXPECT_EQ(buffer, Counting(128));
  EXPECT_EQ(board.machine->Cfdd(kHandle), std::optional<std::uint16_t>(0x8000));
}

struct SelectFaultCase {
  std::vector<std::string> faults;
  const char* errors;
};

class SromSelectFaults : public ::testing::TestWithParam<SelectFaultCase> {};

// These faults belong to the controller, not the SROM, and prevent InitOurDevice from returning a
// port at all.
TEST_P(SromSelectFaults, ReportTheirMessages) {
  OneBoard board("93LC46B", Counting(128), nlohmann::json::array(), GetParam().faults);
  CaptureUi ui;
  EXPECT_FALSE(InitOurDevice(board.On(ui), kHandle).has_value());
  EXPECT_EQ(ui.errors, GetParam().errors);
}

// The serial access reports to the user interface of its port's context:
// the one installed for the program's own messages hears nothing of it.
TEST(SromContext, TheAccessReportsToItsContextOnly) {
  OneBoard board("93LC46B", Counting(128), nlohmann::json::array(), {"csr9_dead"});
  CaptureUi heard;
  // The order of these two matters. If `heard` were created last it would be the installed
  // interface too, and a message sent to the wrong one would go unnoticed.
  CaptureUi installed;  // installed last: the program's interface
  EXPECT_FALSE(InitOurDevice(board.On(heard), kHandle).has_value());
  EXPECT_EQ(heard.errors, "Unable to access CSR9. Did not access SROM");
  EXPECT_EQ(installed.errors, "");
}

// The failed configuration write passes through three levels that each add a message. Only the
// first ends with a newline, so the other two run together.
INSTANTIATE_TEST_SUITE_P(
    Faults, SromSelectFaults,
    ::testing::Values(SelectFaultCase{{"csr9_dead"}, "Unable to access CSR9. Did not access SROM"},
                      SelectFaultCase{{"bar_high_nonzero"},
                                      "Bad BIOS initialization value in CBIO reg bits 16..31\n"},
                      SelectFaultCase{{"config_read_fails"}, "Failed to read configuration WORD\n"},
                      SelectFaultCase{
                          {"config_write_fails"},
                          "Failed to write configuration WORD\nFailed to exit sleep mode"
                          "Failed to wake up chip"}));

}  // namespace

namespace {

TEST(SromVerification, AFourKSromIsComparedWhole) {
  auto image = Counting(512);
  OneBoard board("93C66", image);
  CaptureUi ui;
  DevInf controller{kHandle, 0x4119, 0};
  DevGroup group = NewList<DevInf>();
  InsertItem(group.get(), &controller);
  SromImage expected{};
  std::copy(image.begin(), image.end(), expected.begin());
  EXPECT_EQ(VerifySROM(board.On(ui), expected, group), 1);
  // Byte 300 lies in word 150, out of reach of a six-bit address. Flipping one bit there must turn
  // the result to 0, which a comparison of the first 128 bytes would miss.
  expected[300] ^= 1;  // beyond the first 128 bytes
  EXPECT_EQ(VerifySROM(board.On(ui), expected, group), 0);
  // A mismatch is told by the return value alone, not as an error message.
  EXPECT_EQ(ui.errors, "");
}

}  // namespace

namespace {

// The counter runs downwards in 16 bits, and the delay is over when it stands at least 2 below the
// first value read. The subtraction must wrap: 0001h - FFFFh is 2 in 16 bits.
TEST(SromDelay, WaitsForOneStepOfTheCounterAcrossItsWrap) {
  struct Case {
    std::vector<std::uint16_t> counts;
    std::size_t reads;  // the delay ends with the read that shows the step
  };
  // In the second case the count falls by 1 at a time, 0000h, FFFFh, FFFEh. It ends at the third
  // read because the distance is taken from the first value, not from the previous one.
  const Case cases[] = {
      {{0x0001, 0x0001, 0xFFFF, 0xFFFD}, 3},  // 0001h to FFFFh is a step of 2
      {{0x0000, 0xFFFF, 0xFFFE}, 3},          // a step of 1 is not yet one clock
      {{0x1234, 0x1232}, 2},
  };
  for (const auto& c : cases) {
    std::size_t reads = 0;
    TimerPlatform timer([&] {
      // Past the end of the list the last count repeats, which keeps the index in range.
      const std::uint16_t count = reads < c.counts.size() ? c.counts[reads] : c.counts.back();
      ++reads;
      return count;
    });
    Delay840nSec(timer);
    // An exact count catches a delay that ends too early as well as one that reads on after the
    // step.
    EXPECT_EQ(reads, c.reads);
  }
}

}  // namespace

namespace {

TEST(SromProtocol, AWriteToA93C66EnablesAndDisablesWithEightAddressBits) {
  OneBoard board("93C66", std::vector<std::uint8_t>(512, 0xFF));
  CaptureUi ui;
  std::optional<SromPort> port = InitOurDevice(board.On(ui), kHandle);
  ASSERT_TRUE(port.has_value());
  board.machine->RecordCsr9Writes(true);
  board.machine->TakeCsr9Writes();
  // Just the top bit of the word is set, so swapped bytes or a reversed bit order would change the
  // sequence.
  const std::vector<std::uint8_t> data = {0x00, 0x80};  // word 8000h
  std::uint16_t address = 0x1FE;                        // word 255
  ASSERT_EQ(WriteSROM(*port, address, 2, data), 1) << ui.errors;

  std::vector<std::uint32_t> expected = kSettler;
  for (int b : {1, 0, 0, 1, 1, 1, 1, 1, 1, 1}) Bit(expected, b);  // EWEN, all but the last 1
  expected.insert(expected.end(), {0x2805, 0x2807, 0x2804});      // the last drops CS
  // Chip select rises again for one more clock pulse with data 0, then falls. The disable command
  // below ends the same way.
  expected.insert(expected.end(), {0x2801, 0x2803, 0x2801, 0x2800});
  for (int b : {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}) Bit(expected, b);  // WRITE, address FFh
  Bit(expected, 1);
  for (int i = 0; i < 15; ++i) Bit(expected, 0);  // data 8000h
  // Dropping chip select starts programming, raising it shows busy/ready, and the last write
  // deselects the part once it is ready.
  expected.insert(expected.end(), {0x2800, 0x2801, 0x2800});
  for (int b : {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}) Bit(expected, b);  // EWDS, all but the last 0
  // The last 0 is written out by hand because its final write lowers the clock and chip select
  // together, where Bit would leave the part selected with 2801h.
  expected.insert(expected.end(), {0x2801, 0x2803, 0x2800});
  expected.insert(expected.end(), {0x2801, 0x2803, 0x2801, 0x2800});
  EXPECT_EQ(board.machine->TakeCsr9Writes(), expected);
  const auto bytes = board.lab.SromBytes("a");
  // Word 255 occupies bytes 510 and 511, low byte first.
  EXPECT_EQ(bytes[510], 0x00);
  EXPECT_EQ(bytes[511], 0x80);
}

}  // namespace
