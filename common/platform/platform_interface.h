// The table of platform operations that each backend fills: PCI
// configuration access in the manner of the PCI BIOS, x86 port I/O, the
// 8254-style tick counter and the memory-manager probe. The backends include
// this header only; the selector (platform.h) includes the backends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace srom::platform {

// The busy-wait for a deadline `ns` after the first reading of `clock_ns`:
// it ends with the first reading at or past the deadline, however long one
// reading takes, and always reads the clock at least twice.
template <class Clock>
void WaitForDeadline(Clock&& clock_ns, std::uint64_t ns) {
  const std::uint64_t deadline = clock_ns() + ns;
  while (clock_ns() < deadline) {
  }
}

class Platform {
 public:
  virtual ~Platform() = default;

  // PCI BIOS installation check: true when present (carry clear and "PCI ").
  virtual bool VerifyPciBios() = 0;
  // Finds the index-th function (0-based) with this vendor and device ID, in
  // ascending bus, device, function order. `handle` is bus in bits 8-15,
  // device in 3-7, function in 0-2.
  virtual bool FindPciDevice(std::uint16_t vendor, std::uint16_t device, std::uint16_t index,
                             std::uint16_t& handle) = 0;
  virtual bool ReadConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t& value) = 0;
  virtual bool WriteConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t value) = 0;

  // Port I/O; width 0 = 8 bits, 1 = 16 bits, 2 = 32 bits.
  virtual std::uint32_t InPort(std::uint16_t port, int width) = 0;
  virtual void OutPort(std::uint16_t port, int width, std::uint32_t value) = 0;

  // Latched count of a 16-bit down-counter stepping by 2 at 1.193182 MHz,
  // like channel 0 of the PC timer in square-wave mode.
  virtual std::uint16_t ReadTickCounter() = 0;

  // A monotonic clock in nanoseconds, on platforms that have one finer than
  // the tick counter (the real machine, and the simulated one, whose clock
  // is virtual). The delay then waits for a deadline on it, whatever one
  // reading of it costs. Without one the delay counts the tick counter's
  // steps.
  virtual bool HasNanosecondClock() const { return false; }
  virtual std::uint64_t ReadNanosecondClock() { return 0; }
  // Reads the nanosecond clock once and again until a reading lies `ns` or
  // more past the first one. A platform whose clock is a model (the
  // simulated machine) may give the outcome of those readings at once; the
  // clock must end where the readings one by one would have left it.
  virtual void WaitOnNanosecondClock(std::uint64_t ns) {
    WaitForDeadline([this] { return ReadNanosecondClock(); }, ns);
  }
  // The busy-wait for the end of an EEPROM's programming cycle: up to
  // `polls` times, a wait of `wait_ns` on the nanosecond clock and then a
  // 32-bit read of `port`, until the read shows `bit` set; whether it did.
  // A platform whose machine is a model (the simulated one) may give the
  // outcome at once, its clock and counters ending where the polls one by
  // one would have left them; others give nothing and the caller polls.
  virtual std::optional<bool> PollUntilSet(std::uint16_t /*port*/, std::uint32_t /*bit*/,
                                           int /*polls*/, std::uint64_t /*wait_ns*/) {
    return std::nullopt;
  }

  // True when a memory manager with virtual DMA services is active.
  virtual bool MemoryManagerActive() = 0;

  // The files the platform keeps while it drives the machine (those of a
  // simulated machine), each with what it is, as a message names it ("the
  // image file x.srom of simulated SROM a"): a program never writes over
  // them.
  struct KeptFile {
    std::string path;
    std::string what;
  };
  virtual std::vector<KeptFile> KeptFiles() const { return {}; }

  // Name of an operating-system driver bound to the controller at `handle`,
  // which would touch the controller's registers behind our back.
  virtual std::optional<std::string> BoundDriver(std::uint16_t handle) = 0;
};

}  // namespace srom::platform
