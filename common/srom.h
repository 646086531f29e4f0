// Serial access to the SROM through the controller's CSR9: selecting a
// controller, waking it from its power-saving modes and restoring them,
// detecting the SROM size, and the Microwire READ, WRITE, EWEN and EWDS bit
// sequences, every edge followed by Delay840nSec. Written against the
// register, so the same code drives a real board and the simulated one.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "utildefs.h"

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

// State of the selected controller.
extern std::uint16_t Handle;
extern std::uint16_t CSR0;
extern std::uint16_t CSR9;
extern std::uint16_t SROM_93LC46B_LastAddressBit;
extern std::uint16_t RegCFDDHigh;

// Waits one tick of the 1.193182 MHz timer (about 840 ns) by busy-waiting.
void Delay840nSec();

int InitOurDevice(std::uint16_t handle);
int InitSROM();
int CheckSROMAddress();
int SaveCurrentMode(std::uint16_t handle);
int ReconstructLastMode(std::uint16_t handle);
int ExitSleepMode(std::uint16_t handle);
int ExitSnoozeMode(std::uint16_t handle);
int WakeUpChip(std::uint16_t handle);
int SROMSettler();
void WriteCommandEWEN();
void WriteCommandEWDS();

// Reads `count` bytes from the even byte `address` into `buffer` (which must
// hold at least `count` bytes); `address` is advanced past the words read.
int ReadSROM(std::uint16_t& address, std::size_t count, std::span<std::uint8_t> buffer);
// Selects the controller and reads its whole SROM (128 or 512 bytes by the
// size found) into `image`, which is cleared first.
int ReadWholeSROM(std::uint16_t handle, SromImage& image);
// Writes `count` bytes of `buffer` from the even byte `address`.
int WriteSROM(std::uint16_t& address, std::size_t count, std::span<const std::uint8_t> buffer);

// Progress of long transfers, for a display on a terminal: called after each
// word with the words done and the words of the whole call. Empty by default.
using SromProgress = std::function<void(std::size_t done, std::size_t total)>;
void SetSromProgress(SromProgress progress);
