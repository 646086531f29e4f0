// The real machine on Linux: PCI configuration access through libpci
// (domain 0 only, so that every function has a 16-bit location handle), port
// I/O with iopl/inl/outl, a tick counter derived from CLOCK_MONOTONIC, and the
// sysfs driver link of each PCI function.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../platform_interface.h"

// libpci's handles, declared where libpci declares them.
struct pci_access;
struct pci_dev;

namespace srom::platform {

class LinuxPlatform;

namespace linux_platform {
// Opens the real machine. Needs root (port I/O and configuration registers
// above 40h); on failure `problem` holds a complete message line. The
// messages name the running program.
std::unique_ptr<Platform> Open(std::string& problem);
// The same, naming `program` in the messages ("This program" when empty).
std::unique_ptr<Platform> Open(std::string& problem, std::string_view program);

// The PC timer's channel 0 as the shared delay expects it: a 16-bit count
// that steps down by 2 per 1.193182 MHz input clock, derived from
// CLOCK_MONOTONIC. Needs no privileges.
std::uint16_t TickCounter();
// The count that TickCounter shows when CLOCK_MONOTONIC reads `ns`.
std::uint16_t TickCountAt(std::uint64_t ns);
// CLOCK_MONOTONIC in nanoseconds: the clock the delay's deadline is set on.
std::uint64_t MonotonicNs();

// The sysfs name of a domain-0 function, "0000:BB:DD.F", from its handle.
std::string SysfsName(std::uint16_t handle);
}  // namespace linux_platform

class LinuxPlatform : public Platform {
 public:
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  bool VerifyPciBios() override;
  bool FindPciDevice(std::uint16_t vendor, std::uint16_t device, std::uint16_t index,
                     std::uint16_t& handle) override;
  bool ReadConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t& value) override;
  bool WriteConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t value) override;
  // Without port access from the kernel these stop the program with a
  // message: a register that cannot be read has no value to return.
  std::uint32_t InPort(std::uint16_t port, int width) override;
  void OutPort(std::uint16_t port, int width, std::uint32_t value) override;
  std::uint16_t ReadTickCounter() override;
  bool HasNanosecondClock() const override { return true; }
  std::uint64_t ReadNanosecondClock() override;
  bool MemoryManagerActive() override;
  std::optional<std::string> BoundDriver(std::uint16_t handle) override;

  // False when the kernel refused port I/O for a reason other than
  // privileges (for instance a kernel built without it).
  bool PortsAvailable() const { return port_problem_.empty(); }

 private:
  friend std::unique_ptr<Platform> linux_platform::Open(std::string&, std::string_view);

  // One PCI function of domain 0, as the enumeration sees it.
  struct Function {
    std::uint16_t handle;
    std::uint16_t vendor;
    std::uint16_t device;
    pci_dev* dev;  // owned by access_
  };

  LinuxPlatform() = default;
  pci_dev* Lookup(std::uint16_t handle) const;
  [[noreturn]] void NoPorts() const;

  struct AccessCloser {
    void operator()(pci_access* access) const;  // pci_cleanup
  };

  std::unique_ptr<pci_access, AccessCloser> access_;
  std::vector<Function> functions_;  // ascending bus, device, function
  std::string port_problem_;         // empty while port I/O works
};

}  // namespace srom::platform
