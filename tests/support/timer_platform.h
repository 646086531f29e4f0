// A platform with nothing but a timer, as the delay sees it: every PCI and
// port operation fails or reads all ones, and the tick counter is whatever
// the test or benchmark wires up; with a nanosecond clock as well it waits
// as the real machine does, for a deadline on that clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

class TimerPlatform : public srom::platform::Platform {
 public:
  explicit TimerPlatform(std::function<std::uint16_t()> counter,
                         std::function<std::uint64_t()> clock_ns = {})
      : counter_(std::move(counter)), clock_ns_(std::move(clock_ns)) {}
  bool VerifyPciBios() override { return false; }
  bool FindPciDevice(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t&) override {
    return false;
  }
  bool ReadConfigWord(std::uint16_t, std::uint16_t, std::uint16_t&) override { return false; }
  bool WriteConfigWord(std::uint16_t, std::uint16_t, std::uint16_t) override { return false; }
  std::uint32_t InPort(std::uint16_t, int) override { return 0xFFFFFFFF; }
  void OutPort(std::uint16_t, int, std::uint32_t) override {}
  std::uint16_t ReadTickCounter() override { return counter_(); }
  bool HasNanosecondClock() const override { return static_cast<bool>(clock_ns_); }
  std::uint64_t ReadNanosecondClock() override { return clock_ns_(); }
  bool MemoryManagerActive() override { return false; }
  std::optional<std::string> BoundDriver(std::uint16_t) override { return std::nullopt; }

 private:
  std::function<std::uint16_t()> counter_;
  std::function<std::uint64_t()> clock_ns_;
};
