// The real machine on Linux.
//
// PCI configuration space is reached through libpci's sysfs method. A PCI
// BIOS names a function by a 16-bit handle (bus, device, function), which
// cannot carry a PCI domain, so only domain 0 is enumerated. Every read goes
// through pci_read_block, which says whether the kernel really delivered the
// bytes: without CAP_SYS_ADMIN sysfs gives only the first 64 bytes of the
// header, and pci_read_word would hand back FFFFh for the rest as if it were
// the register's contents.
//
// The controllers' CSRs are I/O ports anywhere in the 64K space; ioperm
// opens the whole space (the kernel's port bitmap covers all 65536 ports)
// without the other privileges that iopl would grant.
//
// The shared delay reads channel 0 of the PC timer. Here that counter is
// computed from CLOCK_MONOTONIC: a 16-bit count that steps down by 2 at
// 1.193182 MHz, as channel 0 does in the square-wave mode the BIOS sets up.
// Reading it costs a vDSO call, so the delay loop busy-waits about one
// period without any system call, and never sleeps.
#include "linux_platform.h"

// libpci's header has no C++ linkage block of its own.
extern "C" {
#include <pci/pci.h>
}
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define SROM_HAVE_X86_PORTS 1
#else
#define SROM_HAVE_X86_PORTS 0
#endif

namespace srom::platform {

namespace {

constexpr const char* kSysfsDevices = "/sys/bus/pci/devices";
constexpr std::uint64_t kTimerHz = 1193182;  // the PC timer's input clock
constexpr std::uint16_t kConfigSpaceBytes = 256;

std::string Who(std::string_view program) {
  return program.empty() ? std::string("This program") : std::string(program);
}

[[maybe_unused]] std::string RootMessage(std::string_view program) {
  return "Error : " + Who(program) +
         " needs root to reach the PCI configuration space and the I/O ports of the "
         "controllers.\n"
         "       Run it as root, or set SROM_MACHINE to use a simulated machine.\n";
}

// libpci calls this for failures it cannot return from (a sysfs tree that
// disappears under it, out of memory). It must not return.
[[maybe_unused]] __attribute__((noreturn, format(printf, 1, 2))) void PciFatal(char* msg, ...) {
  std::fflush(stdout);
  std::fputs("Error : PCI configuration access failed: ", stderr);
  va_list args;
  va_start(args, msg);
  std::vfprintf(stderr, msg, args);
  va_end(args);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  std::exit(1);
}

// Failed reads and writes come back to us as results and are reported by
// the callers, once; libpci's own warnings would only repeat them.
[[maybe_unused]] __attribute__((format(printf, 1, 2))) void PciQuiet(char*, ...) {}

}  // namespace

namespace linux_platform {

// The count follows the clock at the timer's own pace, without state: any
// reading, however long after the last one, shows where the timer would
// be. The wait itself does not rely on the count's phase: on this machine
// it is a deadline on the clock (see Delay840nSec).
std::uint16_t TickCountAt(std::uint64_t ns) {
  constexpr std::uint64_t kNs = 1000000000u;
  // Whole seconds and the rest apart: ns * kTimerHz would overflow after
  // about four hours of uptime.
  const std::uint64_t ticks = ns / kNs * kTimerHz + ns % kNs * kTimerHz / kNs;
  // Down-counter, two counts per input clock, modulo 65536.
  return static_cast<std::uint16_t>(std::uint64_t{0} - ticks * 2);
}

std::uint16_t TickCounter() {
  return TickCountAt(MonotonicNs());
}

std::uint64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::string SysfsName(std::uint16_t handle) {
  char name[sizeof "0000:bb:dd.f"];
  std::snprintf(name, sizeof name, "0000:%02x:%02x.%x", handle >> 8, (handle >> 3) & 0x1f,
                handle & 0x7);
  return name;
}

std::unique_ptr<Platform> Open(std::string& problem) {
  return Open(problem, program_invocation_short_name ? program_invocation_short_name : "");
}

std::unique_ptr<Platform> Open(std::string& problem, std::string_view program) {
  problem.clear();
#if !SROM_HAVE_X86_PORTS
  problem = "Error : " + Who(program) +
            " reaches the controllers through x86 I/O ports, which this processor does not "
            "have.\n"
            "       Set SROM_MACHINE to use a simulated machine.\n";
  return nullptr;
#else
  if (geteuid() != 0) {
    problem = RootMessage(program);
    return nullptr;
  }
  std::unique_ptr<LinuxPlatform> platform(new LinuxPlatform());
  if (ioperm(0, 65536, 1) != 0) {
    const int error = errno;
    if (error == EPERM) {
      problem = RootMessage(program);
      return nullptr;
    }
    // A kernel built without legacy port I/O. The PCI bus can still be
    // listed (a machine without controllers needs nothing more); the first
    // port access stops the program with this message.
    platform->port_problem_ =
        std::string("Error : This kernel gives no access to I/O ports (ioperm: ") +
        std::strerror(error) +
        "),\n"
        "       so the registers of the controllers cannot be reached.\n"
        "       Set SROM_MACHINE to use a simulated machine.\n";
  }
  if (access(kSysfsDevices, R_OK) != 0) {
    problem = std::string("Error : Cannot list the PCI bus: ") + kSysfsDevices + ": " +
              std::strerror(errno) + ".\n";
    return nullptr;
  }

  platform->access_.reset(pci_alloc());
  pci_access* access = platform->access_.get();
  access->method = PCI_ACCESS_SYS_BUS_PCI;
  access->error = PciFatal;
  access->warning = PciQuiet;
  access->debug = PciQuiet;
  pci_init(access);
  pci_scan_bus(access);

  for (pci_dev* dev = access->devices; dev != nullptr; dev = dev->next) {
    if (dev->domain != 0) continue;  // no 16-bit handle can name it
    pci_fill_info(dev, PCI_FILL_IDENT);
    const auto handle =
        static_cast<std::uint16_t>((dev->bus << 8) | ((dev->dev & 0x1f) << 3) | (dev->func & 0x7));
    platform->functions_.push_back({handle, dev->vendor_id, dev->device_id, dev});
  }
  std::sort(platform->functions_.begin(), platform->functions_.end(),
            [](const auto& a, const auto& b) { return a.handle < b.handle; });
  // Root without CAP_SYS_ADMIN (a container, say) sees only the first 64
  // bytes of each function; the controllers' power-mode register is beyond.
  if (!platform->functions_.empty()) {
    u8 probe[2] = {};
    if (!pci_read_block(platform->functions_.front().dev, 0x40, probe, sizeof probe)) {
      problem = RootMessage(program);
      return nullptr;
    }
  }
  return platform;
#endif
}

}  // namespace linux_platform

void LinuxPlatform::AccessCloser::operator()(pci_access* access) const {
  pci_cleanup(access);
}

LinuxPlatform::~LinuxPlatform() = default;

bool LinuxPlatform::VerifyPciBios() {
  return access_ != nullptr;
}

bool LinuxPlatform::FindPciDevice(std::uint16_t vendor, std::uint16_t device, std::uint16_t index,
                                  std::uint16_t& handle) {
  unsigned matches = 0;
  for (const Function& function : functions_) {
    if (function.vendor != vendor || function.device != device) continue;
    if (matches == index) {
      handle = function.handle;
      return true;
    }
    ++matches;
  }
  return false;
}

pci_dev* LinuxPlatform::Lookup(std::uint16_t handle) const {
  const auto found = std::lower_bound(
      functions_.begin(), functions_.end(), handle,
      [](const Function& function, std::uint16_t h) { return function.handle < h; });
  return found != functions_.end() && found->handle == handle ? found->dev : nullptr;
}

bool LinuxPlatform::ReadConfigWord(std::uint16_t handle, std::uint16_t offset,
                                   std::uint16_t& value) {
  pci_dev* dev = Lookup(handle);
  if (dev == nullptr || offset % 2 != 0 || offset >= kConfigSpaceBytes) return false;
  u8 bytes[2] = {};
  if (!pci_read_block(dev, offset, bytes, sizeof bytes)) return false;
  value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool LinuxPlatform::WriteConfigWord(std::uint16_t handle, std::uint16_t offset,
                                    std::uint16_t value) {
  pci_dev* dev = Lookup(handle);
  if (dev == nullptr || offset % 2 != 0 || offset >= kConfigSpaceBytes) return false;
  u8 bytes[2] = {static_cast<u8>(value & 0xff), static_cast<u8>(value >> 8)};
  return pci_write_block(dev, offset, bytes, sizeof bytes) != 0;
}

void LinuxPlatform::NoPorts() const {
  std::fflush(stdout);
  std::fputs(port_problem_.c_str(), stderr);
  std::fflush(stderr);
  std::exit(1);
}

std::uint32_t LinuxPlatform::InPort(std::uint16_t port, int width) {
  if (!PortsAvailable()) NoPorts();
#if SROM_HAVE_X86_PORTS
  switch (width) {
    case 0:
      return inb(port);
    case 1:
      return inw(port);
    case 2:
      return inl(port);
    default:
      break;
  }
#else
  (void)port;
  (void)width;
#endif
  return 0;
}

void LinuxPlatform::OutPort(std::uint16_t port, int width, std::uint32_t value) {
  if (!PortsAvailable()) NoPorts();
#if SROM_HAVE_X86_PORTS
  switch (width) {
    case 0:
      outb(static_cast<std::uint8_t>(value), port);
      break;
    case 1:
      outw(static_cast<std::uint16_t>(value), port);
      break;
    case 2:
      outl(value, port);
      break;
    default:
      break;
  }
#else
  (void)port;
  (void)width;
  (void)value;
#endif
}

std::uint16_t LinuxPlatform::ReadTickCounter() {
  return linux_platform::TickCounter();
}

std::uint64_t LinuxPlatform::ReadNanosecondClock() {
  return linux_platform::MonotonicNs();
}

bool LinuxPlatform::MemoryManagerActive() {
  return false;
}

std::optional<std::string> LinuxPlatform::BoundDriver(std::uint16_t handle) {
  std::error_code error;
  const std::filesystem::path link =
      std::filesystem::path(kSysfsDevices) / linux_platform::SysfsName(handle) / "driver";
  const std::filesystem::path target = std::filesystem::read_symlink(link, error);
  if (error || target.filename().empty()) return std::nullopt;
  return target.filename().string();
}

}  // namespace srom::platform
