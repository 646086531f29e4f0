// Serial access to the SROM through the controller's CSR9: selecting a
// controller, waking it from its power-saving modes and restoring them,
// detecting the SROM size, and the Microwire READ, WRITE, EWEN and EWDS bit
// sequences, every edge followed by Delay840nSec. Written against the
// register, so the same code drives a real board and the simulated one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "utildefs.h"

namespace srom {

// CSR9 bits.
inline constexpr std::uint32_t kCsr9ChipSelect = 0x0001;
inline constexpr std::uint32_t kCsr9Clock = 0x0002;
inline constexpr std::uint32_t kCsr9DataIn = 0x0004;
inline constexpr std::uint32_t kCsr9DataOut = 0x0008;
inline constexpr std::uint32_t kCsr9RomSelect = 0x0800;
inline constexpr std::uint32_t kCsr9WriteOperation = 0x2000;
inline constexpr std::uint16_t kCsr9Offset = 0x48;

// Configuration registers.
inline constexpr std::uint16_t kConfigRevision = 0x08;
inline constexpr std::uint16_t kConfigIoBaseLow = 0x10;
inline constexpr std::uint16_t kConfigIoBaseHigh = 0x12;
inline constexpr std::uint16_t kConfigCfddHigh = 0x42;
inline constexpr std::uint16_t kCfddSleep = 0x8000;
inline constexpr std::uint16_t kCfddSnooze = 0x4000;

// Most polls of DO after a word write before the write is given up.
inline constexpr int kWriteBusyPolls = 20000;

// Progress of long transfers, for a display on a terminal: called after each
// word with the words done and the words of the whole call.
using SromProgress = std::function<void(std::size_t done, std::size_t total)>;

// The serial access to one selected controller's SROM: what InitOurDevice
// found, handed to every SROM operation. The operations change only
// RegCFDDHigh (the power mode saved before an access, given back after it).
struct SromPort : SromSize {
  std::uint16_t Handle = 0;  // PCI location handle
  std::uint16_t CSR0 = 0;    // I/O base of the CSRs
  std::uint16_t CSR9 = 0;    // the serial ROM register, CSR0 + 48h
  // Bit number of the highest address bit: 5 for a 93LC46B, 7 for a 93C66.
  std::uint16_t SROM_93LC46B_LastAddressBit = 0;
  std::uint16_t RegCFDDHigh = 0;  // upper CFDD half saved by SaveCurrentMode
  SromProgress Progress;          // empty: no progress reported
};

// Waits one tick of the 1.193182 MHz timer (about 840 ns) by busy-waiting,
// on the platform's clock: WaitOnNanosecondClock(kDelayNs) where the
// platform has a nanosecond clock, else DelayOneTick on its tick counter.
void Delay840nSec();
// The least wait of Delay840nSec on a nanosecond clock.
inline constexpr std::uint64_t kDelayNs = 840;
// Reads the 16-bit down-counter once and again until the first reading minus
// the current one (wrapping) is at least 2: the timer's next step.
void DelayOneTick(const std::function<std::uint16_t()>& counter);

// Selects the controller at `handle`: checks its I/O base, finds CSR9, wakes
// the chip, detects the SROM size and gives the chip its power mode back.
// Nothing when any step fails (messages written).
std::optional<SromPort> InitOurDevice(std::uint16_t handle);
// Detects the SROM size into `port` (address bits and BigSROM); 0 when the
// SROM does not answer (message written).
int InitSROM(SromPort& port);
// The size probe: 5 for a 6-bit part, 7 for an 8-bit one, 0 when the SROM
// did not answer; sets port.BigSROM.
int CheckSROMAddress(SromPort& port);
// Saves the upper CFDD half into port.RegCFDDHigh.
int SaveCurrentMode(SromPort& port);
// Writes port.RegCFDDHigh back, or that value with sleep (and snooze) cleared.
int ReconstructLastMode(const SromPort& port);
int ExitSleepMode(const SromPort& port);
int ExitSnoozeMode(const SromPort& port);
int WakeUpChip(const SromPort& port);
int SROMSettler(const SromPort& port);
void WriteCommandEWEN(const SromPort& port);
void WriteCommandEWDS(const SromPort& port);

// Reads `count` bytes from the even byte `address` into `buffer` (which must
// hold at least `count` bytes); `address` is advanced past the words read.
int ReadSROM(SromPort& port, std::uint16_t& address, std::size_t count,
             std::span<std::uint8_t> buffer);
// Selects the controller and reads its whole SROM (128 or 512 bytes by the
// size found) into `image`, which is cleared first and takes that size. The
// port of the controller, or nothing on failure (messages written).
std::optional<SromPort> ReadWholeSROM(std::uint16_t handle, SromImage& image);
// Writes `count` bytes of `buffer` from the even byte `address`.
int WriteSROM(SromPort& port, std::uint16_t& address, std::size_t count,
              std::span<const std::uint8_t> buffer);

}  // namespace srom
