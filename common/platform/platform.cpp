/*
 * Picks the machine the program drives and passes the shared code's calls on to it. SROM_MACHINE
 * decides twice, for the lock file and for the backend, so the two agree as long as the variable
 * does not change between the calls. The remaining functions keep no state: they forward to the
 * Platform they are given, turn bool results into 1 or 0 and fit port values to the access width.
 */
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "linux/linux_platform.h"
#include "sim/sim_machine.h"

namespace srom::platform {

HardwareLockFile HardwareLockPath() {
  const char* machine = std::getenv("SROM_MACHINE");
  if (machine) return {machine, false};
  return {"/run/lock/quillon-srom.lock", true};
}

std::unique_ptr<Platform> StartPlatform(std::string& problem) {
  const char* machine = std::getenv("SROM_MACHINE");
  // A variable that is set but empty still selects the simulated machine; only an unset one leads
  // to the real one.
  if (machine != nullptr) {
    try {
      return SimMachine::Load(machine);
    } catch (const std::exception& e) {
      problem = std::string("Error : Simulated machine file ") + machine + ": " + e.what() + "\n";
      return nullptr;
    }
  }
  return linux_platform::Open(problem);
}

int VerifyPCI_BIOS(Platform& platform) {
  return platform.VerifyPciBios() ? 1 : 0;
}

int FindPCIDevice(Platform& platform, std::uint16_t vendor, std::uint16_t device,
                  std::uint16_t index, std::uint16_t& handle) {
  return platform.FindPciDevice(vendor, device, index, handle) ? 1 : 0;
}

int ReadConfigWord(Platform& platform, std::uint16_t handle, std::uint16_t offset,
                   std::uint16_t& value) {
  return platform.ReadConfigWord(handle, offset, value) ? 1 : 0;
}

int WriteConfigWord(Platform& platform, std::uint16_t handle, std::uint16_t offset,
                    std::uint16_t value) {
  return platform.WriteConfigWord(handle, offset, value) ? 1 : 0;
}

void asm_in_from_port(Platform& platform, std::uint16_t port, int width, void* destination) {
  // Refused before the port is touched, so a bad width leaves both the register and `destination`
  // as they were.
  if (width < 0 || width > 2) return;
  const std::uint32_t value = platform.InPort(port, width);
  // The copy has exactly the access width, so the bytes after it at `destination` stay unchanged,
  // and memcpy needs no alignment.
  if (width == 0) {
    const auto byte = static_cast<std::uint8_t>(value);
    std::memcpy(destination, &byte, 1);
  } else if (width == 1) {
    const auto word = static_cast<std::uint16_t>(value);
    std::memcpy(destination, &word, 2);
  } else {
    std::memcpy(destination, &value, 4);
  }
}

void asm_out_to_port(Platform& platform, std::uint16_t port, int width, std::uint32_t value) {
  if (width < 0 || width > 2) return;
  platform.OutPort(port, width, value);
}

std::uint32_t ReadRegDword(Platform& platform, std::uint16_t port) {
  std::uint32_t value = 0;
  asm_in_from_port(platform, port, 2, &value);
  return value;
}

std::uint16_t READTICKCOUNTER(Platform& platform) {
  return platform.ReadTickCounter();
}

bool MemoryManagerActive(Platform& platform) {
  return platform.MemoryManagerActive();
}

}  // namespace srom::platform
