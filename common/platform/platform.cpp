#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "linux/linux_platform.h"
#include "sim/sim_machine.h"
#include "strfmt.h"
#include "ui.h"

namespace srom::platform {

namespace {
// Constant-initialized, so it is there before any other static needs it; read
// on every platform operation, so it is a plain variable, not a function's
// static with its guard.
std::unique_ptr<Platform> g_platform;
}  // namespace

Platform& CurrentPlatform() {
  auto& platform = g_platform;
  if (!platform) [[unlikely]] {
    std::fputs("Internal error: no platform selected\n", stderr);
    std::abort();
  }
  return *platform;
}

std::unique_ptr<Platform> InstallPlatform(std::unique_ptr<Platform> platform) {
  std::swap(g_platform, platform);
  return platform;
}

HardwareLockFile HardwareLockPath() {
  const char* machine = std::getenv("SROM_MACHINE");
  if (machine) return {machine, false};
  return {"/run/lock/quillon-srom.lock", true};
}

bool StartPlatform() {
  const char* machine = std::getenv("SROM_MACHINE");
  if (machine != nullptr) {
    try {
      InstallPlatform(SimMachine::Load(machine));
    } catch (const std::exception& e) {
      Error(StrPrintf("Error : Simulated machine file %s: %s\n", machine, e.what()));
      return false;
    }
    return true;
  }
  std::string problem;
  auto real = linux_platform::Open(problem);
  if (!real) {
    Error(problem);
    return false;
  }
  InstallPlatform(std::move(real));
  return true;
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
  if (width < 0 || width > 2) return;
  const std::uint32_t value = platform.InPort(port, width);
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
