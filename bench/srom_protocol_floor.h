// Two yardsticks for the time an SROM operation takes, counted from the
// Microwire EEPROM's command formats, never from the code that drives them.
//
// The floor: the command sequence the host prescribes -- one command per
// word, every line change held for one wait -- with every wait exactly
// 840 ns, plus the part's programming cycles. The code cannot beat it while
// it keeps that sequence; a benchmark divides the time a run takes by it, so
// a ratio near 1 says the code adds nothing to the sequence, and a ratio
// above 1 shows exactly what it adds (port accesses, clock readings, polling
// granularity). The part itself needs less than 840 ns per line change. A
// production run's verification is counted as the code does it: on a 4K
// part it reads all 512 bytes back through every controller.
//
// The part's own limit (PartLimit below): what the EEPROM itself allows, at
// its data-sheet clock and with its sequential read (one READ command, then
// the words one after the other for as long as the clock runs), plus the
// same programming cycles. It is what any host could reach at best.
//
// The host drives chip select (CS), clock (SK) and data in (DI) by writing
// CSR9, one line change per write, and every change must stand for one
// period of the PC timer (~840 ns) before the next: that is the slowest
// clock high and low time, data set-up time and chip-select low time of the
// 93C46/93C66 parts at any supply voltage. A wait is therefore the unit
// here; a floor is a number of waits plus the part's own self-timed
// programming cycles.
//
// Counts, by the part's command formats (16-bit organisation):
//
//   one bit clocked in           3 waits: DI set up with SK low, SK high
//                                (the part samples DI on the rising edge),
//                                SK low again
//   one data bit clocked out     3 waits: SK high held for two (the high
//                                time, then DO's access time after the
//                                rising edge before the host samples it),
//                                SK low for one
//   settling                     10 waits: two clock pulses, each of one
//                                wait with SK low, two with SK high and two
//                                with SK low again -- the first with CS low
//                                (a part halfway through a command drops
//                                it), the second with CS high and DI low (a
//                                zero before a start bit, which the part
//                                ignores)
//   deselect                     1 wait: CS low for its minimum low time
//   a command's head             start bit 1, two opcode bits, then the
//                                address bits: 6 on a 93C46-family part, 8
//                                on a 93C66-family one
//   READ                         head; the part answers with the dummy 0
//                                at once; 16 data bits out; deselect
//   WRITE                        head; 16 data bits in; CS falling starts
//                                the self-timed programming cycle (the
//                                deselect's wait runs inside it); CS high
//                                again shows busy, then ready once the
//                                cycle is over; deselect
//   EWEN, EWDS                   head (address bits 11... or 00...), CS
//                                falling with the last bit carries the
//                                command out; one more clock with CS high
//                                and DI low leaves the part idle; deselect
//   size detection               settling, then a READ head with all-zero
//                                address bits: a 6-bit part drives the dummy
//                                0 after six address bits, an 8-bit part only
//                                after two more; the READ is dropped with a
//                                deselect
//
// A whole-part read is one settling and one READ per word; a whole-part
// write is one settling, EWEN, one WRITE per word, EWDS. A production run
// selects the part (size detection), writes it, then verifies it through
// every controller wired to it: size detection and a whole-part read each.
#pragma once

#include <cstdint>

namespace srom_bench {

inline constexpr std::uint64_t kWaitNs = 840;  // one period of the timer, rounded up

inline constexpr std::uint64_t kWaitsPerBitIn = 3;
inline constexpr std::uint64_t kWaitsPerBitOut = 3;
inline constexpr std::uint64_t kSettleWaits = 2 * (1 + 2 + 2);
inline constexpr std::uint64_t kDeselectWaits = 1;
inline constexpr std::uint64_t kHeadBits = 1 + 2;  // start bit, opcode
inline constexpr std::uint64_t kDataBits = 16;
inline constexpr std::uint64_t kTrailingClockWaits = kWaitsPerBitIn;

// One part of the families, as the protocol sees it.
struct Part {
  const char* name;
  std::uint64_t address_bits;
  std::uint64_t words;
  std::uint64_t bytes() const { return 2 * words; }
};
inline constexpr Part k93C46{"93LC46B", 6, 64};
inline constexpr Part k93C66{"93C66", 8, 256};

constexpr std::uint64_t HeadWaits(const Part& part) {
  return (kHeadBits + part.address_bits) * kWaitsPerBitIn;
}
constexpr std::uint64_t ReadWordWaits(const Part& part) {
  return HeadWaits(part) + kDataBits * kWaitsPerBitOut + kDeselectWaits;
}
// Without the programming cycle, which starts with CS falling and covers
// the wait that follows it.
constexpr std::uint64_t WriteWordWaits(const Part& part) {
  return HeadWaits(part) + kDataBits * kWaitsPerBitIn + kDeselectWaits;
}
constexpr std::uint64_t EnableOrDisableWaits(const Part& part) {
  return HeadWaits(part) + kTrailingClockWaits + kDeselectWaits;
}
// The READ head is clocked in as far as the part's address width; a 6-bit
// part answers there, an 8-bit one needs both extra bits.
constexpr std::uint64_t SizeDetectionWaits(const Part& part) {
  return kSettleWaits + HeadWaits(part) + kDeselectWaits;
}
constexpr std::uint64_t WholeReadWaits(const Part& part) {
  return kSettleWaits + part.words * ReadWordWaits(part);
}
constexpr std::uint64_t WholeWriteWaits(const Part& part) {
  return kSettleWaits + 2 * EnableOrDisableWaits(part) + part.words * WriteWordWaits(part);
}
constexpr std::uint64_t ProgramAndVerifyWaits(const Part& part, std::uint64_t controllers) {
  return SizeDetectionWaits(part) + WholeWriteWaits(part) +
         controllers * (SizeDetectionWaits(part) + WholeReadWaits(part));
}

// Floors in nanoseconds; `write_cycle_ns` is the part's self-timed
// programming time per word (at least the one wait after CS falls).
constexpr std::uint64_t WholeReadFloorNs(const Part& part) {
  return WholeReadWaits(part) * kWaitNs;
}
constexpr std::uint64_t ProgramAndVerifyFloorNs(const Part& part, std::uint64_t controllers,
                                                std::uint64_t write_cycle_ns) {
  const std::uint64_t cycle = write_cycle_ns > kWaitNs ? write_cycle_ns : kWaitNs;
  return ProgramAndVerifyWaits(part, controllers) * kWaitNs + part.words * cycle;
}

// The part's own limit. The serial clock assumed is 2 MHz, the highest
// clock that 93C46- and 93C66-family parts take over their whole supply
// range (some grades run faster at 5 V): 500 ns a clock cycle, one bit per
// cycle in either direction.
inline constexpr std::uint64_t kPartClockNs = 500;
// A sequential read of the whole part: start bit, opcode, address, the
// dummy 0, then every data bit of every word.
constexpr std::uint64_t PartWholeReadNs(const Part& part) {
  return (kHeadBits + part.address_bits + 1 + kDataBits * part.words) * kPartClockNs;
}
// Every word written with its own WRITE command and programming cycle,
// between EWEN and EWDS, then the whole part read back sequentially through
// each controller.
constexpr std::uint64_t PartProgramAndVerifyNs(const Part& part, std::uint64_t controllers,
                                               std::uint64_t write_cycle_ns) {
  const std::uint64_t enable = (kHeadBits + part.address_bits) * kPartClockNs;
  const std::uint64_t write = (kHeadBits + part.address_bits + kDataBits) * kPartClockNs;
  return 2 * enable + part.words * (write + write_cycle_ns) + controllers * PartWholeReadNs(part);
}

// The counts worked out by hand, so that a slip in the formulas shows.
static_assert(ReadWordWaits(k93C46) == 27 + 48 + 1);
static_assert(WholeReadWaits(k93C46) == 10 + 64 * 76);
static_assert(WholeReadWaits(k93C66) == 10 + 256 * 82);
static_assert(WriteWordWaits(k93C46) == 27 + 48 + 1);
static_assert(EnableOrDisableWaits(k93C46) == 27 + 4);
static_assert(SizeDetectionWaits(k93C46) == 38 && SizeDetectionWaits(k93C66) == 44);
static_assert(WholeWriteWaits(k93C66) == 10 + 2 * 37 + 256 * 82);
static_assert(PartWholeReadNs(k93C46) == (3 + 6 + 1 + 1024) * 500);

}  // namespace srom_bench
