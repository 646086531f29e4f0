// A serial Microwire EEPROM of the 93C46/93C66 families in 16-bit
// organisation, modelled pin by pin: chip select (CS), clock (SK), data in
// (DI) and data out (DO). It decodes the start bit, the opcodes READ, WRITE,
// ERASE, EWEN, EWDS, ERAL and WRAL, drives the dummy 0 before read data, and
// runs a self-timed programming cycle during which DO reads 0 (busy) until it
// reads 1 (ready). Writes are ignored while writes are not enabled. Nothing
// else in the simulator knows the protocol.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class EepromPart { k93LC46B, k93C66 };

struct EepromFaults {
  bool no_answer = false;    // DO stays 1
  bool stuck_busy = false;   // never ready after a write
  bool never_busy = false;   // ready at once, nothing programmed
  int fail_write_at_word = -1;  // this word is not programmed and stays busy
};

class SimEeprom {
 public:
  SimEeprom(EepromPart part, std::vector<std::uint16_t> words, std::uint64_t write_cycle_ns,
            EepromFaults faults);

  // Drives the pins at virtual time `now_ns`.
  void SetPins(bool cs, bool sk, bool di, std::uint64_t now_ns);
  // The level of DO at virtual time `now_ns` (1 when nothing drives it).
  bool DataOut(std::uint64_t now_ns);

  EepromPart part() const { return part_; }
  int address_bits() const;  // 6 or 8
  const std::vector<std::uint16_t>& words() const { return words_; }
  std::uint64_t words_read() const { return words_read_; }
  std::uint64_t words_written() const { return words_written_; }
  bool writes_enabled() const { return write_enabled_; }

  // Called after each completed programming of a word (index, value) or of
  // the whole part (index -1), so the owner can save the contents at once.
  void OnProgrammed(std::function<void(int)> callback) { on_programmed_ = std::move(callback); }

 private:
  enum class State { kIdle, kOpcode, kAddress, kReadData, kWriteData, kDone };
  void Clock(bool di, std::uint64_t now_ns);
  void Finish(std::uint64_t now_ns);
  void Complete(std::uint64_t now_ns);

  EepromPart part_;
  std::vector<std::uint16_t> words_;
  std::uint64_t write_cycle_ns_;
  EepromFaults faults_;
  std::function<void(int)> on_programmed_;

  bool cs_ = false, sk_ = false;
  State state_ = State::kIdle;
  int bits_ = 0;
  std::uint32_t shift_ = 0;
  int opcode_ = 0;
  int address_ = 0;
  std::uint16_t data_ = 0;
  bool do_ = true;
  bool write_enabled_ = false;
  bool busy_ = false;
  bool busy_forever_ = false;
  std::uint64_t busy_until_ns_ = 0;
  int pending_word_ = -2;  // word to program when the cycle ends
  std::uint16_t pending_value_ = 0;
  bool status_shown_ = false;
  std::uint64_t words_read_ = 0, words_written_ = 0;
};
