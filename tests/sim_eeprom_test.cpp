// The simulated Microwire EEPROM, driven pin by pin as a host would clock it:
// what a 93LC46B and a 93C66 accept, what they refuse, and their faults.
#include "platform/sim/sim_eeprom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace srom;
using namespace srom::platform;

namespace {

constexpr std::uint64_t kCycleNs = 2'000'000;  // a 2 ms programming cycle
constexpr std::uint64_t kEdgeNs = 1000;        // time between pin changes

std::vector<std::uint16_t> Counting(EepromPart part) {
  std::vector<std::uint16_t> words(static_cast<std::size_t>(PartInfo(part).words));
  for (std::size_t n = 0; n < words.size(); ++n) words[n] = static_cast<std::uint16_t>(0x1100 + n);
  return words;
}

// A host's hands on the four pins, with its own clock.
class Host {
 public:
  explicit Host(SimEeprom& eeprom) : eeprom_(eeprom) {}

  void Pins(bool cs, bool sk, bool di) {
    now_ += kEdgeNs;
    eeprom_.SetPins(cs, sk, di, now_);
  }
  void Select() {
    Pins(false, false, false);
    Pins(true, false, false);
  }
  void Deselect() { Pins(false, false, false); }
  // One bit: DI set up with the clock low, sampled on the rising edge.
  void Clock(bool di) {
    Pins(true, false, di);
    Pins(true, true, di);
    Pins(true, false, di);
  }
  void Send(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) Clock(((value >> i) & 1) != 0);
  }
  bool Do() { return eeprom_.DataOut(now_); }
  void Wait(std::uint64_t ns) { now_ += ns; }
  std::uint64_t now() const { return now_; }

  int abits() const { return eeprom_.address_bits(); }
  std::uint32_t ones() const { return (1U << abits()) - 1; }

  // Start bit, opcode, address: the head of every command.
  void Head(std::uint32_t opcode, std::uint32_t address) {
    Clock(true);
    Send(opcode, 2);
    Send(address, abits());
  }
  // The next 16 bits on DO, D15 first, one per rising edge.
  std::uint16_t Shift16() {
    std::uint16_t word = 0;
    for (int i = 0; i < 16; ++i) {
      Pins(true, true, false);
      word = static_cast<std::uint16_t>((word << 1) | (Do() ? 1 : 0));
      Pins(true, false, false);
    }
    return word;
  }
  // A whole READ of one word; fails the test when the dummy 0 is missing.
  std::uint16_t Read(std::uint32_t address) {
    Select();
    Head(0b10, address);
    EXPECT_FALSE(Do()) << "no dummy 0 after the address of word " << address;
    const std::uint16_t word = Shift16();
    Deselect();
    return word;
  }
  void Ewen() {
    Select();
    Head(0b00, ones());
    Deselect();
  }
  void Ewds() {
    Select();
    Head(0b00, 0);
    Deselect();
  }
  void Write(std::uint32_t address, std::uint16_t data) {
    Select();
    Head(0b01, address);
    Send(data, 16);
    Deselect();
  }
  void Erase(std::uint32_t address) {
    Select();
    Head(0b11, address);
    Deselect();
  }
  void Eral() {
    Select();
    Head(0b00, 0b10U << (abits() - 2));
    Deselect();
  }
  void Wral(std::uint16_t data) {
    Select();
    Head(0b00, 0b01U << (abits() - 2));
    Send(data, 16);
    Deselect();
  }
  // Raises CS and reports DO: 0 busy, 1 ready.
  bool StatusReady() {
    Select();
    const bool ready = Do();
    Deselect();
    return ready;
  }

 private:
  SimEeprom& eeprom_;
  std::uint64_t now_ = 0;
};

class EepromByPart : public ::testing::TestWithParam<EepromPart> {
 protected:
  SimEeprom eeprom{GetParam(), Counting(GetParam()), kCycleNs, {}};
  Host host{eeprom};
};

INSTANTIATE_TEST_SUITE_P(Parts, EepromByPart,
                         ::testing::Values(EepromPart::k93LC46B, EepromPart::k93C66),
                         [](const auto& info) { return std::string(PartInfo(info.param).name); });

TEST_P(EepromByPart, DummyZeroFollowsExactlyTheLastAddressBit) {
  host.Select();
  host.Clock(true);
  host.Send(0b10, 2);
  for (int bit = 0; bit < host.abits(); ++bit) {
    EXPECT_TRUE(host.Do()) << "DO driven before address bit " << bit;
    host.Clock(false);
  }
  EXPECT_FALSE(host.Do());
  EXPECT_EQ(host.Shift16(), 0x1100);
}

TEST_P(EepromByPart, ReadsEveryWordAndClocksOnIntoTheNextWords) {
  const int last = PartInfo(GetParam()).words - 1;
  EXPECT_EQ(host.Read(5), 0x1105);
  EXPECT_EQ(host.Read(static_cast<std::uint32_t>(last)), 0x1100 + last);

  host.Select();
  host.Head(0b10, static_cast<std::uint32_t>(last - 1));
  EXPECT_FALSE(host.Do());
  EXPECT_EQ(host.Shift16(), 0x1100 + last - 1);
  EXPECT_EQ(host.Shift16(), 0x1100 + last);
  EXPECT_EQ(host.Shift16(), 0x1100);  // from the last word round to word 0
  host.Deselect();
  EXPECT_EQ(eeprom.words_read(), 5U);
}

TEST_P(EepromByPart, LeadingZerosBeforeTheStartBitAreIgnored) {
  host.Select();
  host.Send(0, 7);
  host.Head(0b10, 3);
  EXPECT_FALSE(host.Do());
  EXPECT_EQ(host.Shift16(), 0x1103);
}

TEST_P(EepromByPart, ReadsOneWhenNothingDrivesDo) {
  EXPECT_TRUE(host.Do());  // deselected
  host.Select();
  EXPECT_TRUE(host.Do());  // selected, no command
  host.Clock(true);
  host.Send(0b10, 1);
  EXPECT_TRUE(host.Do());  // a command half clocked in
  host.Send(0, 1 + host.abits());
  host.Deselect();
  EXPECT_TRUE(host.Do());  // CS dropped in the middle of the read
  EXPECT_EQ(host.Read(2), 0x1102);
}

TEST_P(EepromByPart, WritesAreDisabledAtPowerUp) {
  EXPECT_FALSE(eeprom.writes_enabled());
  host.Write(7, 0xBEEF);
  EXPECT_TRUE(host.StatusReady());
  host.Wait(2 * kCycleNs);
  EXPECT_EQ(host.Read(7), 0x1107);
  EXPECT_EQ(eeprom.words_written(), 0U);
}

TEST_P(EepromByPart, WriteIsBusyForTheCycleThenReadyAndProgrammed) {
  std::vector<int> programmed;
  eeprom.OnProgrammed([&](int index) { programmed.push_back(index); });
  host.Ewen();
  EXPECT_TRUE(eeprom.writes_enabled());
  host.Write(7, 0xBEEF);
  const std::uint64_t cycle_start = host.now();

  host.Select();
  EXPECT_FALSE(host.Do());  // busy
  host.Pins(false, false, false);
  EXPECT_TRUE(host.Do());  // CS low: DO not driven, even while busy
  host.Pins(true, false, false);
  host.Wait(kCycleNs - (host.now() - cycle_start) - 1);
  EXPECT_FALSE(host.Do());  // 1 ns before the end of the cycle
  EXPECT_TRUE(programmed.empty());
  host.Wait(1);
  EXPECT_TRUE(host.Do());  // ready
  host.Deselect();

  EXPECT_EQ(programmed, std::vector<int>{7});
  EXPECT_EQ(eeprom.words_written(), 1U);
  EXPECT_EQ(eeprom.words()[7], 0xBEEF);
  EXPECT_EQ(host.Read(7), 0xBEEF);
  EXPECT_EQ(host.Read(8), 0x1108);
}

TEST_P(EepromByPart, CommandsWhileBusyAreIgnored) {
  host.Ewen();
  host.Write(1, 0x0001);
  host.Ewds();  // while busy: lost
  host.Wait(kCycleNs);
  EXPECT_TRUE(host.StatusReady());
  EXPECT_TRUE(eeprom.writes_enabled());
  host.Write(2, 0x0002);  // still enabled, so this one programs
  host.Wait(kCycleNs);
  EXPECT_EQ(host.Read(1), 0x0001);
  EXPECT_EQ(host.Read(2), 0x0002);
}

TEST_P(EepromByPart, EwdsDisablesWriting) {
  host.Ewen();
  host.Ewds();
  host.Write(3, 0x0000);
  host.Wait(kCycleNs);
  EXPECT_EQ(host.Read(3), 0x1103);
}

TEST_P(EepromByPart, EraseEralAndWral) {
  host.Ewen();
  host.Erase(4);
  host.Wait(kCycleNs);
  EXPECT_EQ(host.Read(4), 0xFFFF);
  EXPECT_EQ(host.Read(5), 0x1105);

  host.Wral(0x5AA5);
  host.Wait(kCycleNs);
  EXPECT_EQ(host.Read(0), 0x5AA5);
  EXPECT_EQ(host.Read(static_cast<std::uint32_t>(PartInfo(GetParam()).words - 1)), 0x5AA5);

  host.Eral();
  host.Wait(kCycleNs);
  EXPECT_FALSE(eeprom.Busy(host.now()));
  for (const auto word : eeprom.words()) ASSERT_EQ(word, 0xFFFF);
  EXPECT_EQ(eeprom.words_written(), 1U + 2U * eeprom.word_count());
}

// Commands that a real part does not carry out: each leaves writes enabled
// (except where it tries to change that) and every word as it was.
struct RefusedCase {
  const char* name;
  void (*clock)(Host&);
};

const RefusedCase kRefused[] = {
    {"write with 15 data bits",
     [](Host& h) {
       h.Select();
       h.Head(0b01, 9);
       h.Send(0x1234, 15);
       h.Deselect();
     }},
    {"write with 17 data bits",
     [](Host& h) {
       h.Select();
       h.Head(0b01, 9);
       h.Send(0x1234, 17);
       h.Deselect();
     }},
    {"write with one address bit short",
     [](Host& h) {
       h.Select();
       h.Clock(true);
       h.Send(0b01, 2);
       h.Send(9, h.abits() - 1);
       h.Send(0x1234, 16);
       h.Deselect();
     }},
    {"erase clocked one bit past its end",
     [](Host& h) {
       h.Select();
       h.Head(0b11, 9);
       h.Clock(false);
       h.Deselect();
     }},
    {"eral cut short",
     [](Host& h) {
       h.Select();
       h.Clock(true);
       h.Send(0b00, 2);
       h.Send(0b10, 2);
       h.Deselect();
     }},
    {"wral with 16 data bits and one more",
     [](Host& h) {
       h.Select();
       h.Head(0b00, 0b01U << (h.abits() - 2));
       h.Send(0x1234, 17);
       h.Deselect();
     }},
    {"ewds clocked one bit past its end",
     [](Host& h) {
       h.Select();
       h.Head(0b00, 0);
       h.Clock(false);
       h.Deselect();
     }},
};

TEST_P(EepromByPart, RefusesCommandsOfTheWrongLength) {
  for (const auto& c : kRefused) {
    SimEeprom part(GetParam(), Counting(GetParam()), kCycleNs, {});
    Host h(part);
    h.Ewen();
    c.clock(h);
    EXPECT_TRUE(h.StatusReady()) << c.name;
    h.Wait(2 * kCycleNs);
    EXPECT_EQ(part.words(), Counting(GetParam())) << c.name;
    EXPECT_TRUE(part.writes_enabled()) << c.name;
    EXPECT_EQ(part.words_written(), 0U) << c.name;
  }
}

TEST_P(EepromByPart, EwenCutShortOrTooLongDoesNotEnable) {
  for (const int bits : {-1, 1}) {
    SimEeprom part(GetParam(), Counting(GetParam()), kCycleNs, {});
    Host h(part);
    h.Select();
    h.Clock(true);
    h.Send(0b00, 2);
    h.Send((1U << (h.abits() + bits)) - 1, h.abits() + bits);
    h.Deselect();
    EXPECT_FALSE(part.writes_enabled()) << "address bits " << h.abits() + bits;
  }
}

TEST_P(EepromByPart, ClockRisingTogetherWithChipSelectIsNotAnEdge) {
  host.Deselect();
  host.Pins(true, true, true);  // no setup time for CS: not sampled
  host.Pins(true, false, true);
  host.Send(0b10, 2);
  host.Send(0, host.abits());
  // Had the first edge been a start bit, this would be a READ with its dummy
  // 0 on DO; as it is, the 1 of "10" was the start bit and the address is
  // still one bit short.
  EXPECT_TRUE(host.Do());
  host.Deselect();
  EXPECT_EQ(host.Read(0), 0x1100);
}

TEST_P(EepromByPart, CycleStartedJustBeforeTheHostLeavesStillCompletes) {
  host.Ewen();
  host.Write(6, 0x0606);
  EXPECT_EQ(eeprom.words()[6], 0x1106);
  eeprom.CompletePendingCycle();
  EXPECT_EQ(eeprom.words()[6], 0x0606);
  EXPECT_FALSE(eeprom.Busy(host.now()));
}

class EepromFault : public ::testing::Test {
 protected:
  static SimEeprom Part(EepromFaults faults) {
    return SimEeprom(EepromPart::k93LC46B, Counting(EepromPart::k93LC46B), kCycleNs, faults);
  }
};

TEST_F(EepromFault, NoAnswerKeepsDoHighAndTakesNothing) {
  SimEeprom part = Part({.no_answer = true});
  Host h(part);
  h.Select();
  h.Head(0b10, 0);
  EXPECT_TRUE(h.Do());  // no dummy 0
  h.Deselect();
  h.Ewen();
  h.Write(0, 0);
  EXPECT_TRUE(h.StatusReady());
  h.Wait(kCycleNs);
  EXPECT_EQ(part.words(), Counting(EepromPart::k93LC46B));
}

TEST_F(EepromFault, StuckBusyNeverEndsItsCycle) {
  SimEeprom part = Part({.stuck_busy = true});
  Host h(part);
  EXPECT_EQ(h.Read(1), 0x1101);  // reading works
  h.Ewen();
  h.Write(1, 0x0000);
  h.Wait(1000 * kCycleNs);
  EXPECT_FALSE(h.StatusReady());
  part.CompletePendingCycle();
  EXPECT_FALSE(h.StatusReady());
  EXPECT_EQ(part.words()[1], 0x1101);
}

TEST_F(EepromFault, NeverBusyIsReadyAtOnceAndProgramsNothing) {
  SimEeprom part = Part({.never_busy = true});
  Host h(part);
  h.Ewen();
  h.Write(1, 0x0000);
  EXPECT_TRUE(h.StatusReady());
  h.Wait(kCycleNs);
  EXPECT_EQ(h.Read(1), 0x1101);
  EXPECT_EQ(part.words_written(), 0U);
}

TEST_F(EepromFault, FailWriteAtWordHangsOnThatWordOnly) {
  SimEeprom part = Part({.fail_write_at_word = 9});
  Host h(part);
  h.Ewen();
  h.Write(8, 0x0808);
  h.Wait(kCycleNs);
  EXPECT_TRUE(h.StatusReady());
  h.Write(9, 0x0909);
  h.Wait(1000 * kCycleNs);
  EXPECT_FALSE(h.StatusReady());
  EXPECT_EQ(part.words()[8], 0x0808);
  EXPECT_EQ(part.words()[9], 0x1109);
}

TEST(SimEepromParts, TableNamesBothParts) {
  EXPECT_EQ(PartByName("93LC46B"), EepromPart::k93LC46B);
  EXPECT_EQ(PartByName("93C66"), EepromPart::k93C66);
  EXPECT_EQ(PartByName("93c66"), std::nullopt);
  EXPECT_THROW(SimEeprom(EepromPart::k93C66, std::vector<std::uint16_t>(64), kCycleNs, {}),
               std::invalid_argument);
}

}  // namespace
