// The platform operations: PCI configuration access in the manner of the PCI
// BIOS, x86 port I/O, the 8254-style tick counter and the memory-manager
// probe. One abstract table (platform_interface.h), two backends: `linux`
// (the real machine, through libpci and ioperm/iopl) and `sim` (a simulated
// machine read from a JSON file). The backend is chosen once at start-up by
// StartPlatform; nothing above this folder asks which one runs.
//
// The platform is a value its program owns (each program's main, or the
// command that drives the machine) and hands, in a context, to the serial
// access and the discovery: nothing here is global.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform_interface.h"

namespace srom::platform {

// Starts the backend that SROM_MACHINE chooses (unset: linux; set: sim with
// that file). Nothing on failure, and `problem` holds the message that names
// the problem, for the caller to report.
std::unique_ptr<Platform> StartPlatform(std::string& problem);

// A file that every program locks, before it starts the platform, for as
// long as it drives the machine's controllers, so that two runs never clock
// one SROM at the same time: the machine file of a simulated machine, a
// fixed lock file on the real one, made when it is missing.
struct HardwareLockFile {
  std::string path;
  bool create;
};
HardwareLockFile HardwareLockPath();

// The operations of `platform` under the names that the shared code uses.
// The PCI BIOS calls return 1 on success and 0 on failure.
int VerifyPCI_BIOS(Platform& platform);
int FindPCIDevice(Platform& platform, std::uint16_t vendor, std::uint16_t device,
                  std::uint16_t index, std::uint16_t& handle);
int ReadConfigWord(Platform& platform, std::uint16_t handle, std::uint16_t offset,
                   std::uint16_t& value);
int WriteConfigWord(Platform& platform, std::uint16_t handle, std::uint16_t offset,
                    std::uint16_t value);
// Reads the port; stores 1, 2 or 4 bytes at `destination` by `width` (0, 1,
// 2); any other width does nothing.
void asm_in_from_port(Platform& platform, std::uint16_t port, int width, void* destination);
// Writes the low 8, 16 or all 32 bits of `value` by the same width codes.
void asm_out_to_port(Platform& platform, std::uint16_t port, int width, std::uint32_t value);
std::uint32_t ReadRegDword(Platform& platform, std::uint16_t port);
std::uint16_t READTICKCOUNTER(Platform& platform);
// The memory-manager bit (bit 5 of the BIOS data area byte at 0040:007Bh).
bool MemoryManagerActive(Platform& platform);

}  // namespace srom::platform
