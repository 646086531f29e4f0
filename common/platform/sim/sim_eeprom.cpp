/*
 * Plays the EEPROM as a state machine driven by pin changes: SetPins turns edges into bits, Clock
 * gathers them, Decode picks the phase that follows, and the fall of CS carries out a complete
 * command. Programming is split in two, as StartCycle notes what to write and Program changes the
 * words once the cycle is over. There is no timer: time comes in only as the caller's now_ns, so a
 * finished cycle takes effect at the next call that brings a late enough time. SetPins, DataOut
 * and Busy therefore settle a due cycle before they look at any state.
 */
#include "sim_eeprom.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace srom::platform {

namespace {

// The start bit is not counted: it moves the phase to kCommand and is never shifted in.
constexpr int kOpcodeBits = 2;
constexpr int kDataBits = 16;

// Opcodes (the two bits after the start bit).
constexpr std::uint32_t kOpExtended = 0b00;  // sub-command in the top address bits
constexpr std::uint32_t kOpWrite = 0b01;
constexpr std::uint32_t kOpRead = 0b10;
constexpr std::uint32_t kOpErase = 0b11;

// Sub-commands of opcode 00 (the two top address bits).
constexpr std::uint32_t kSubEwds = 0b00;
constexpr std::uint32_t kSubWral = 0b01;
constexpr std::uint32_t kSubEral = 0b10;
constexpr std::uint32_t kSubEwen = 0b11;

constexpr std::uint16_t kErased = 0xFFFF;

// The shortest programming cycle, whatever the part is given: long enough
// that the first poll of DO after chip select drops and rises again (one
// delay and two register accesses later) finds the part busy, as a real
// part always is.
constexpr std::uint64_t kShortestCycleNs = 5000;

}  // namespace

const EepromPartInfo& PartInfo(EepromPart part) {
  for (const auto& info : kEepromParts)
    if (info.part == part) return info;
  throw std::invalid_argument("unknown EEPROM part");
}

std::optional<EepromPart> PartByName(std::string_view name) {
  for (const auto& info : kEepromParts)
    if (info.name == name) return info.part;
  return std::nullopt;
}

SimEeprom::SimEeprom(EepromPart part, std::vector<std::uint16_t> words,
                     std::uint64_t write_cycle_ns, EepromFaults faults)
    : part_(part), words_(std::move(words)), write_cycle_ns_(write_cycle_ns), faults_(faults) {
  // This check also keeps addresses in range: 6 address bits reach at most 63 of 64 words, 8 bits
  // at most 255 of 256.
  const auto expected = static_cast<std::size_t>(PartInfo(part).words);
  if (words_.size() != expected) {
    throw std::invalid_argument("a " + std::string(PartInfo(part).name) + " holds " +
                                std::to_string(expected) + " words, not " +
                                std::to_string(words_.size()));
  }
}

std::vector<std::uint8_t> SimEeprom::ImageBytes() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words_.size() * 2);
  for (const std::uint16_t word : words_) {
    // Splitting by shifts fixes the order on any host: 0x1234 gives 0x34, then 0x12.
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return bytes;
}

void SimEeprom::SetPins(bool cs, bool sk, bool di, std::uint64_t now_ns) {
  EndCycleIfDue(now_ns);
  const bool cs_was = cs_, sk_was = sk_;
  cs_ = cs;
  sk_ = sk;
  if (faults_.no_answer) return;

  if (cs_was && !cs) {
    // Must come before the phase is reset, since kComplete is the only sign that exactly the right
    // number of bits came in.
    if (phase_ == Phase::kComplete) Execute(now_ns);
    phase_ = Phase::kIdle;
  } else if (!cs_was && cs) {
    // A new selection: whatever was clocked before is forgotten.
    phase_ = Phase::kIdle;
  } else if (cs_was && cs && sk && !sk_was) {
    if (busy_) {
      // kVoid outlasts the cycle until CS changes, so the tail of a command begun while busy
      // cannot pass for a new start bit.
      phase_ = Phase::kVoid;  // the part listens to nothing while it programs
    } else {
      Clock(di);
    }
  }
}

bool SimEeprom::DataOut(std::uint64_t now_ns) {
  EndCycleIfDue(now_ns);
  if (faults_.no_answer || !cs_) return true;
  if (busy_) return false;
  if (phase_ == Phase::kReadData) {
    if (read_dummy_) return false;
    return ((words_.at(static_cast<std::size_t>(address_)) >> read_bit_) & 1) != 0;
  }
  return true;
}

std::optional<std::uint64_t> SimEeprom::DataOutSetFrom() const {
  if (faults_.no_answer || !cs_) return 0;
  // No time is passed in, so the cycle may already be over; its end is then a past time, which
  // still answers the question.
  if (busy_) return busy_forever_ ? ~std::uint64_t{0} : busy_until_ns_;
  if (phase_ == Phase::kReadData) return std::nullopt;
  return 0;
}

bool SimEeprom::Busy(std::uint64_t now_ns) {
  EndCycleIfDue(now_ns);
  return busy_;
}

void SimEeprom::CompletePendingCycle() {
  // Passing the end time itself makes the cycle due at once, whatever the caller's clock says.
  if (busy_ && !busy_forever_) EndCycleIfDue(busy_until_ns_);
}

void SimEeprom::Clock(bool di) {
  switch (phase_) {
    case Phase::kIdle:
      // Leading zeros are ignored; the first 1 is the start bit.
      if (di) {
        phase_ = Phase::kCommand;
        bits_ = 0;
        shift_ = 0;
        data_bits_ = 0;
        data_ = 0;
        command_ = Command::kNone;
      }
      break;
    case Phase::kCommand:
      shift_ = (shift_ << 1) | (di ? 1U : 0U);
      // Due after 8 bits on the 93LC46B and 10 on the 93C66.
      if (++bits_ == kOpcodeBits + address_bits()) Decode();
      break;
    case Phase::kWriteData:
      data_ = static_cast<std::uint16_t>((data_ << 1) | (di ? 1U : 0U));
      if (++data_bits_ == kDataBits) phase_ = Phase::kComplete;
      break;
    case Phase::kReadData:
      // Data bits go out on the rising edge, D15 first, and on into the
      // following words for as long as the clock runs.
      if (read_dummy_) {
        // The first edge after the address replaces the dummy with D15, so the 16th edge puts D0
        // out.
        read_dummy_ = false;
        read_bit_ = 15;
      } else if (read_bit_ == 0) {
        address_ = (address_ + 1) % static_cast<int>(words_.size());
        read_bit_ = 15;
      } else {
        --read_bit_;
      }
      // Counted as D0 appears, so a word cut off earlier by CS is not counted.
      if (read_bit_ == 0) ++words_read_;
      break;
    case Phase::kComplete:
      phase_ = Phase::kVoid;  // one bit too many: the command is void
      break;
    case Phase::kVoid:
      break;
  }
}

void SimEeprom::Decode() {
  const int abits = address_bits();
  // With 6 address bits, READ of word 5 arrives as 10 000101, or 0x85: 0x85 >> 6 is 2, the opcode,
  // and the low six bits are 5.
  const std::uint32_t opcode = shift_ >> abits;
  address_ = static_cast<int>(shift_ & ((1U << abits) - 1));
  switch (opcode) {
    case kOpRead:
      phase_ = Phase::kReadData;
      read_dummy_ = true;
      break;
    case kOpWrite:
      command_ = Command::kWrite;
      phase_ = Phase::kWriteData;
      break;
    case kOpErase:
      command_ = Command::kErase;
      phase_ = Phase::kComplete;
      break;
    case kOpExtended:
      // For 00 110000 the address is 0x30, and 0x30 >> 4 is 3: EWEN.
      switch (static_cast<std::uint32_t>(address_) >> (abits - 2)) {
        case kSubEwen:
          command_ = Command::kEwen;
          phase_ = Phase::kComplete;
          break;
        case kSubEwds:
          command_ = Command::kEwds;
          phase_ = Phase::kComplete;
          break;
        case kSubEral:
          command_ = Command::kEral;
          phase_ = Phase::kComplete;
          break;
        case kSubWral:
          command_ = Command::kWral;
          phase_ = Phase::kWriteData;
          break;
      }
      break;
  }
}

void SimEeprom::Execute(std::uint64_t now_ns) {
  switch (command_) {
    case Command::kEwen:
      write_enabled_ = true;
      break;
    case Command::kEwds:
      write_enabled_ = false;
      break;
    case Command::kWrite:
    case Command::kErase:
    case Command::kEral:
    case Command::kWral:
      // Without EWEN no cycle starts, so DO never shows busy and the host sees the part ready with
      // its words unchanged.
      if (write_enabled_) StartCycle(now_ns);
      break;
    case Command::kNone:
      break;
  }
}

void SimEeprom::StartCycle(std::uint64_t now_ns) {
  if (faults_.never_busy) return;
  pending_command_ = command_;
  pending_address_ = address_;
  // ERASE and ERAL take no data bits; they program all ones through the same path as a write.
  pending_value_ = command_ == Command::kWrite || command_ == Command::kWral ? data_ : kErased;
  busy_ = true;
  const bool whole_part = command_ == Command::kEral || command_ == Command::kWral;
  // A negative fault word means no such fault. With 5, a WRITE or ERASE of word 5 hangs, as does
  // any ERAL or WRAL, while word 6 programs normally.
  const bool failing_word =
      faults_.fail_write_at_word >= 0 && (whole_part || address_ == faults_.fail_write_at_word);
  if (faults_.stuck_busy || failing_word) {
    // busy_until_ns_ is not set on this path, so busy_forever_ has to be tested before that time
    // is used.
    busy_forever_ = true;
    return;
  }
  // A write cycle of 0 started at 1000 ns ends at 6000 ns.
  busy_until_ns_ = now_ns + std::max(write_cycle_ns_, kShortestCycleNs);
}

void SimEeprom::EndCycleIfDue(std::uint64_t now_ns) {
  if (!busy_ || busy_forever_ || now_ns < busy_until_ns_) return;
  // Cleared before Program, which sets it again when the contents could not be saved.
  busy_ = false;
  Program();
}

void SimEeprom::Program() {
  int index = -1;
  // The copy is needed only to undo a failed save, so it is skipped when no save callback is set.
  const std::vector<std::uint16_t> before = on_save_ ? words_ : std::vector<std::uint16_t>();
  if (pending_command_ == Command::kWrite || pending_command_ == Command::kErase) {
    index = pending_address_;
    words_.at(static_cast<std::size_t>(index)) = pending_value_;
    ++words_written_;
  } else {
    for (auto& word : words_) word = pending_value_;
    words_written_ += words_.size();
  }
  pending_command_ = Command::kNone;
  // The words already hold the new values here, so a callback that reads words() gets the contents
  // to keep.
  if (on_save_ && !on_save_(index)) {
    words_ = before;
    busy_ = true;
    // Nothing in this class clears this again: DO reads 0 at every later selection, and
    // CompletePendingCycle leaves the part as it is.
    busy_forever_ = true;
    return;
  }
  // Reached only when the save succeeded or none was asked for.
  if (on_programmed_) on_programmed_(index);
}

}  // namespace srom::platform
