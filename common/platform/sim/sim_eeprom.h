// A serial Microwire EEPROM of the 93C46/93C66 families in 16-bit
// organisation, modelled pin by pin: chip select (CS), clock (SK), data in
// (DI) and data out (DO). It decodes the start bit, the opcodes READ, WRITE,
// ERASE, EWEN, EWDS, ERAL and WRAL, drives the dummy 0 before read data, and
// runs a self-timed programming cycle during which DO reads 0 (busy) until it
// reads 1 (ready). Writes are ignored while writes are not enabled. Nothing
// else in the simulator knows the protocol.
//
// The rules, as the real parts have them:
// - DI is sampled on the rising edge of SK while CS is high (and was high
//   before the edge). Zeros clocked in before the start bit (a 1) are ignored.
// - After the start bit come two opcode bits and the address bits (6 on the
//   93LC46B, 8 on the 93C66), A-high first. Opcode 00 takes its sub-command
//   from the two top address bits: 11 EWEN, 00 EWDS, 10 ERAL, 01 WRAL; the
//   remaining address bits are don't-care.
// - READ drives the dummy 0 on DO as soon as the last address bit is in, then
//   one data bit per rising edge, D15 first; clocking on reads the following
//   words (wrapping from the last word to word 0) until CS falls.
// - WRITE and WRAL take 16 data bits, D15 first. WRITE, ERASE, ERAL, WRAL,
//   EWEN and EWDS are carried out when CS falls after exactly their number of
//   bits; a command cut short or clocked on past its end by even one bit does
//   nothing. Programming needs writes enabled (EWEN; disabled at power-up).
// - Programming is self-timed: it runs for the write cycle time from the fall
//   of CS. Meanwhile DO reads 0 whenever CS is high, and every clock is
//   ignored (a command clocked in while busy is lost as a whole); afterwards DO
//   reads 1. The words change when the cycle ends.
// - DO reads 1 whenever nothing drives it: CS low, between commands, while a
//   command is being clocked in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace srom::platform {

enum class EepromPart { k93LC46B, k93C66 };

// The parts the simulator knows, in one table.
struct EepromPartInfo {
  EepromPart part;
  std::string_view name;  // as the machine file names it
  int words;              // 16-bit words
  int address_bits;
};
inline constexpr std::array<EepromPartInfo, 2> kEepromParts = {{
    {EepromPart::k93LC46B, "93LC46B", 64, 6},
    {EepromPart::k93C66, "93C66", 256, 8},
}};
const EepromPartInfo& PartInfo(EepromPart part);
std::optional<EepromPart> PartByName(std::string_view name);

struct EepromFaults {
  bool no_answer = false;   // DO stays 1; the part takes no command at all
  bool stuck_busy = false;  // a programming cycle never ends; nothing programmed
  bool never_busy = false;  // programming commands are ready at once, nothing programmed
  int fail_write_at_word =
      -1;  // programming this word (or ERAL/WRAL) never ends, nothing programmed
};

class SimEeprom {
 public:
  // `words` must hold exactly the part's number of words (throws
  // std::invalid_argument otherwise).
  SimEeprom(EepromPart part, std::vector<std::uint16_t> words, std::uint64_t write_cycle_ns,
            EepromFaults faults);

  // Drives the pins at virtual time `now_ns` (which never goes back).
  void SetPins(bool cs, bool sk, bool di, std::uint64_t now_ns);
  // The level of DO at virtual time `now_ns` (1 when nothing drives it).
  bool DataOut(std::uint64_t now_ns);
  // True while a programming cycle is under way at `now_ns`.
  bool Busy(std::uint64_t now_ns);
  // From when DO reads 1 while the pins stay as they are: 0 when it does
  // already, the end of the programming cycle under way, or never (the
  // largest time) while a cycle never ends; nothing while DO follows the
  // data being read out.
  std::optional<std::uint64_t> DataOutSetFrom() const;
  // Lets a programming cycle under way run to its end, as the part does when
  // the host stops talking to it but the board keeps its power (a program
  // that exits right after starting a write). A cycle that never ends (the
  // stuck faults) stays as it is.
  void CompletePendingCycle();

  EepromPart part() const { return part_; }
  int address_bits() const { return PartInfo(part_).address_bits; }
  std::size_t word_count() const { return words_.size(); }
  const std::vector<std::uint16_t>& words() const { return words_; }
  // The contents as image bytes: byte 2n the low byte of word n.
  std::vector<std::uint8_t> ImageBytes() const;
  // Words shifted out completely (their D0 driven) by READ.
  std::uint64_t words_read() const { return words_read_; }
  // Words changed by completed programming cycles (ERAL and WRAL count all).
  std::uint64_t words_written() const { return words_written_; }
  bool writes_enabled() const { return write_enabled_; }

  // Called after each completed programming of a word (its index) or of the
  // whole part (index -1), so the owner can save the contents at once.
  void OnProgrammed(std::function<void(int)> callback) { on_programmed_ = std::move(callback); }
  // Called in the same places to keep the contents where they live; false
  // when they could not be kept: the programming did not take (the words
  // keep their old values) and the part stays busy, so the write fails.
  void OnSave(std::function<bool(int)> callback) { on_save_ = std::move(callback); }

 private:
  enum class Phase {
    kIdle,       // CS high, waiting for the start bit
    kCommand,    // shifting in opcode and address
    kReadData,   // shifting out data
    kWriteData,  // shifting in the 16 data bits of WRITE or WRAL
    kComplete,   // every bit of the command is in; CS falling carries it out
    kVoid,       // clocked past the end, or clocked while busy: CS falling does nothing
  };
  enum class Command { kNone, kWrite, kErase, kEwen, kEwds, kEral, kWral };

  void Clock(bool di);
  void Decode();
  void Execute(std::uint64_t now_ns);
  void StartCycle(std::uint64_t now_ns);
  void EndCycleIfDue(std::uint64_t now_ns);
  void Program();

  EepromPart part_;
  std::vector<std::uint16_t> words_;
  std::uint64_t write_cycle_ns_;
  EepromFaults faults_;
  std::function<void(int)> on_programmed_;
  std::function<bool(int)> on_save_;

  // Pins as last driven.
  bool cs_ = false, sk_ = false;

  // The command being clocked in or out.
  Phase phase_ = Phase::kIdle;
  Command command_ = Command::kNone;
  int bits_ = 0;  // opcode and address bits received
  std::uint32_t shift_ = 0;
  int data_bits_ = 0;  // data bits received by WRITE/WRAL
  std::uint16_t data_ = 0;
  int address_ = 0;
  bool read_dummy_ = false;  // READ: the dummy 0 is on DO
  int read_bit_ = 0;         // READ: the data bit on DO (15 to 0)

  bool write_enabled_ = false;

  // The programming cycle.
  bool busy_ = false;
  bool busy_forever_ = false;
  std::uint64_t busy_until_ns_ = 0;
  Command pending_command_ = Command::kNone;
  int pending_address_ = 0;
  std::uint16_t pending_value_ = 0;

  std::uint64_t words_read_ = 0, words_written_ = 0;
};

}  // namespace srom::platform
