// The real machine's backend on this Linux host: the timer-style tick
// counter and the busy-wait built on it, the refusal without root, and the
// PCI functions as sysfs lists them (order, handles, registers, drivers).
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "srom.h"
#include "support/command_line.h"
#include "support/timer_platform.h"

using namespace srom;
using namespace srom::platform;

namespace {

constexpr double kTickNs = 1e9 / 1193182.0;

// The count at a clock reading: down by 2 per 1.193182 MHz input clock,
// modulo 65536, also after days of uptime, where the nanoseconds times the
// timer's clock no longer fit 64 bits.
TEST(LinuxTickCounter, CountsDownByTwoAtTheTimerClock) {
  struct Case {
    std::uint64_t ns;
    std::uint16_t count;
  };
  for (const Case c :
       {Case{0, 0x0000}, Case{838, 0x0000},  // the first input clock ends at 838.1 ns
        Case{839, 0xfffe}, Case{1676, 0xfffe}, Case{1677, 0xfffc},
        Case{54925000, 0x0002},       // 65535 clocks: two short of a whole turn
        Case{1000000000, 0x9644}}) {  // 1193182 clocks, 2386364 counts
    EXPECT_EQ(linux_platform::TickCountAt(c.ns), c.count) << c.ns << " ns";
  }
  // Far into the uptime the count is the exact quotient, computed here
  // without the 64-bit limit.
  for (const std::uint64_t ns : {std::uint64_t{15460000000000},    // 4 h 18 min
                                 std::uint64_t{8640000000000000},  // 100 days
                                 std::uint64_t{1} << 63}) {
    const auto ticks =
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(ns) * 1193182 / 1000000000);
    EXPECT_EQ(linux_platform::TickCountAt(ns), static_cast<std::uint16_t>(0 - 2 * ticks)) << ns;
  }
}

// A reading of the counter lies between the counts of two clock readings
// taken around it, however long the process is held between them: the
// counter never runs ahead of the clock nor falls behind it. A pair more
// than half a turn of the counter apart (27 ms) says nothing and is left out.
TEST(LinuxTickCounter, AReadingFollowsTheClockAroundIt) {
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t before = linux_platform::MonotonicNs();
    const std::uint16_t count = linux_platform::TickCounter();
    const std::uint64_t after = linux_platform::MonotonicNs();
    if (after - before > 27000000) continue;
    ASSERT_EQ(count % 2, 0);
    const std::uint16_t first = linux_platform::TickCountAt(before);
    const std::uint16_t last = linux_platform::TickCountAt(after);
    // Counts down, wrapping like the timer.
    const auto since_first = static_cast<std::uint16_t>(first - count);
    const auto whole_span = static_cast<std::uint16_t>(first - last);
    ASSERT_LE(since_first, whole_span)
        << "reading " << i << ": " << count << " outside " << first << " .. " << last;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// The delay as the real machine runs it: its tick counter and its
// nanosecond clock.
std::unique_ptr<TimerPlatform> RealMachineTimer() {
  return std::make_unique<TimerPlatform>(linux_platform::TickCounter, linux_platform::MonotonicNs);
}

// A clock that the test moves on by a fixed step per reading.
struct SteppedClock {
  std::uint64_t now = 1000;
  std::uint64_t step = 0;
  int readings = 0;
  std::uint64_t Read() {
    ++readings;
    const std::uint64_t shown = now;
    now += step;
    return shown;
  }
};

TEST(WaitForDeadline, EndsWithTheFirstReadingAtLeast840nsAfterTheFirst) {
  struct Case {
    std::uint64_t step;
    int readings;  // the first, then every one up to the first past the deadline
  };
  for (const Case c :
       {Case{1, 841}, Case{100, 10}, Case{300, 4}, Case{839, 3}, Case{840, 2}, Case{800000, 2}}) {
    SteppedClock clock{.step = c.step};
    platform::WaitForDeadline([&clock] { return clock.Read(); }, kDelayNs);
    EXPECT_EQ(clock.readings, c.readings) << "step " << c.step;
    EXPECT_GE(clock.now - c.step - 1000, kDelayNs) << "step " << c.step;
  }
}

// Where one reading of the clock costs half a microsecond (clock sources
// without a fast path, virtual machines, a loaded host), a wait still lasts
// at least 840 ns and ends soon after: not when the process happens to be
// preempted. Lower bound on every wait; the upper one, on the median, is
// loose enough for a loaded machine.
TEST(LinuxDelay, AWaitEndsSoonAfter840nsWhenReadingTheClockIsSlow) {
  const auto slow = [](auto read) {
    return [read] {
      const std::uint64_t until = linux_platform::MonotonicNs() + 500;
      while (linux_platform::MonotonicNs() < until) {
      }
      return read();
    };
  };
  TimerPlatform timer(slow(linux_platform::TickCounter), slow(linux_platform::MonotonicNs));
  std::vector<double> waits;
  for (int i = 0; i < 400; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Delay840nSec(timer);
    waits.push_back(
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(waits.begin(), waits.end());
  EXPECT_GE(waits.front(), 840.0);
  EXPECT_LT(waits[waits.size() / 2], 20000.0) << "a wait is not over when its time has come";
}

TEST(LinuxTickCounter, BackToBackDelaysLastOneTimerPeriodEach) {
  const std::unique_ptr<Platform> machine = RealMachineTimer();
  Platform& timer = *machine;
  constexpr int kCalls = 20000;
  Delay840nSec(timer);  // line up with a step of the counter
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) Delay840nSec(timer);
  const double elapsed_ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  // Each call waits for the next step of the counter: never less than one
  // period in all (a preempted run can only take longer).
  EXPECT_GE(elapsed_ns, (kCalls - 1) * kTickNs);
}

TEST(LinuxTickCounter, AWaitAfterARegisterAccessLastsAWholePeriod) {
  const std::unique_ptr<Platform> machine = RealMachineTimer();
  Platform& timer = *machine;
  double shortest_ns = 1e9;
  for (int i = 0; i < 2000; ++i) {
    // Something else takes a moment, as a port access does, then the wait.
    const auto busy_until =
        std::chrono::steady_clock::now() + std::chrono::nanoseconds(300 + i % 700);
    while (std::chrono::steady_clock::now() < busy_until) {
    }
    const auto start = std::chrono::steady_clock::now();
    Delay840nSec(timer);
    shortest_ns = std::min(
        shortest_ns,
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  EXPECT_GE(shortest_ns, 0.95 * kTickNs);
}

std::string RootMessage(const char* program) {
  return std::string("Error : ") + program +
         " needs root to reach the PCI configuration space and the I/O ports of the "
         "controllers.\n"
         "       Run it as root, or set SROM_MACHINE to use a simulated machine.\n";
}

TEST(LinuxPlatformOpen, RefusesWithoutRootWithOneClearMessage) {
  // As an unprivileged user (the test drops root in a child when it has it).
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
        std::string problem;
        const auto platform = linux_platform::Open(problem, "burnline");
        std::fputs(problem.c_str(), stderr);
        std::_Exit(platform ? 0 : 3);
      },
      ::testing::ExitedWithCode(3), ExactRegex(RootMessage("burnline")));
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
        std::string problem;
        linux_platform::Open(problem, "");
        std::fputs(problem.c_str(), stderr);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), ExactRegex(RootMessage("This program")));
}

// Root without CAP_SYS_ADMIN, as in a container: sysfs shows only the first
// 64 bytes of configuration space, so the platform refuses to open rather
// than fail on the first register above them.
bool DropSysAdmin() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const std::uint32_t bit = 1u << CAP_SYS_ADMIN;
  data[0].effective &= ~bit;
  data[0].permitted &= ~bit;
  data[0].inheritable &= ~bit;
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(LinuxPlatformOpen, RefusesRootThatCannotReadTheWholeConfigurationSpace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  if (!std::filesystem::exists("/sys/bus/pci/devices/0000:00:00.0")) GTEST_SKIP() << "no PCI";
  EXPECT_EXIT(
      {
        if (!DropSysAdmin()) std::_Exit(2);
        std::string problem;
        const auto platform = linux_platform::Open(problem, "burnline");
        std::fputs(problem.c_str(), stderr);
        std::_Exit(platform ? 0 : 3);
      },
      ::testing::ExitedWithCode(3), ExactRegex(RootMessage("burnline")));
}

// The domain-0 functions that sysfs lists, by handle, with their IDs.
struct SysfsFunction {
  std::uint16_t vendor, device;
  std::string name;
};

std::uint16_t ReadHexFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  unsigned value = 0;
  in >> std::hex >> value;
  return static_cast<std::uint16_t>(value);
}

std::map<std::uint16_t, SysfsFunction> SysfsFunctions() {
  std::map<std::uint16_t, SysfsFunction> functions;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/pci/devices", error)) {
    unsigned domain, bus, dev, fn;
    const std::string name = entry.path().filename().string();
    if (std::sscanf(name.c_str(), "%x:%x:%x.%x", &domain, &bus, &dev, &fn) != 4 || domain != 0)
      continue;
    functions[static_cast<std::uint16_t>(bus << 8 | dev << 3 | fn)] = {
        ReadHexFile(entry.path() / "vendor"), ReadHexFile(entry.path() / "device"), name};
  }
  return functions;
}

class LinuxPlatformAsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    std::string problem;
    opened_ = linux_platform::Open(problem, "burnline");
    ASSERT_TRUE(opened_) << problem;
    platform_ = dynamic_cast<LinuxPlatform*>(opened_.get());
    ASSERT_NE(platform_, nullptr);
    functions_ = SysfsFunctions();
  }
  std::unique_ptr<Platform> opened_;
  LinuxPlatform* platform_ = nullptr;
  std::map<std::uint16_t, SysfsFunction> functions_;
};

TEST_F(LinuxPlatformAsRoot, FindsEveryFunctionInBusDeviceFunctionOrder) {
  EXPECT_TRUE(platform_->VerifyPciBios());
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::uint16_t>> by_id;
  for (const auto& [handle, function] : functions_)  // std::map: ascending handles
    by_id[{function.vendor, function.device}].push_back(handle);
  for (const auto& [id, handles] : by_id) {
    for (std::size_t index = 0; index <= handles.size(); ++index) {
      std::uint16_t handle = 0;
      const bool found =
          platform_->FindPciDevice(id.first, id.second, static_cast<std::uint16_t>(index), handle);
      if (index < handles.size()) {
        ASSERT_TRUE(found) << std::hex << id.first << ":" << id.second << " #" << index;
        EXPECT_EQ(handle, handles[index]);
        EXPECT_EQ(linux_platform::SysfsName(handle), functions_.at(handle).name);
      } else {
        EXPECT_FALSE(found) << "enumeration goes on past the last match";
      }
    }
  }
}

TEST_F(LinuxPlatformAsRoot, ReadsConfigurationWordsAndRefusesWhatItCannotRead) {
  ASSERT_FALSE(functions_.empty());
  const auto& [handle, function] = *functions_.begin();
  std::uint16_t value = 0;
  ASSERT_TRUE(platform_->ReadConfigWord(handle, 0x00, value));
  EXPECT_EQ(value, function.vendor);
  ASSERT_TRUE(platform_->ReadConfigWord(handle, 0x02, value));
  EXPECT_EQ(value, function.device);
  // Registers at 40h and above are read too (they need root).
  EXPECT_TRUE(platform_->ReadConfigWord(handle, 0x42, value));

  value = 0x1234;
  EXPECT_FALSE(platform_->ReadConfigWord(handle, 0x100, value));  // past the 256 bytes
  EXPECT_FALSE(platform_->ReadConfigWord(handle, 0x03, value));   // not a word offset
  std::uint16_t unused = 0xffff;
  while (functions_.count(unused)) --unused;
  EXPECT_FALSE(platform_->ReadConfigWord(unused, 0x00, value));  // no such function
  EXPECT_FALSE(platform_->WriteConfigWord(unused, 0x04, 0));
  EXPECT_EQ(value, 0x1234) << "a failed read must not produce a value";
}

TEST_F(LinuxPlatformAsRoot, NamesTheDriverBoundToAFunction) {
  for (const auto& [handle, function] : functions_) {
    std::error_code error;
    const auto link = std::filesystem::read_symlink(
        std::filesystem::path("/sys/bus/pci/devices") / function.name / "driver", error);
    const std::optional<std::string> expected =
        error ? std::nullopt : std::optional(link.filename().string());
    EXPECT_EQ(platform_->BoundDriver(handle), expected) << function.name;
  }
  EXPECT_FALSE(platform_->MemoryManagerActive());
}

TEST_F(LinuxPlatformAsRoot, PortAccessWithoutKernelSupportStopsWithAMessage) {
  if (platform_->PortsAvailable()) GTEST_SKIP() << "this kernel gives port access";
  EXPECT_EXIT(platform_->InPort(0x80, 0), ::testing::ExitedWithCode(1),
              "^Error : This kernel gives no access to I/O ports");
  EXPECT_EXIT(platform_->OutPort(0x80, 2, 0), ::testing::ExitedWithCode(1),
              "registers of the controllers cannot be reached");
}

}  // namespace
