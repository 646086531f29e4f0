// Cost of the SROM protocol as a user sees it: a whole-part read and a
// program-and-verify as a production run does it, on a 93LC46B and on a
// 93C66, against the floor that the protocol itself sets
// (srom_protocol_floor.h: every prescribed wait of 840 ns, plus the part's
// programming cycles, counted from the command formats and not from our
// code).
//
// Two runs of each:
//   WholeSromRead, ProgramAndVerify   on the simulated machine, in virtual
//       time (what the trace's virtual_ns reports). Counters: floor_us, the
//       protocol's floor; virtual_us, the virtual time taken;
//       virtual_over_floor. The benchmark's own time is host time spent
//       simulating.
//       part_limit_us, what the part itself allows (its data-sheet clock
//       and sequential read).
//   ...RealClock   the same code on the same simulated EEPROM, but every
//       wait a real busy-wait on this host's CLOCK_MONOTONIC, as on the
//       real machine; the platform operations cost what the simulator models
//       for them (the host time spent simulating them is left out), and all
//       else real host time, on the simulator's clock, so the programming
//       cycles last as long as on a real part. Counters: real_us, the median
//       run; real_over_floor; host_reading_ns, one reading of this host's
//       clock, measured; and virtual_over_real, the virtual time of a
//       simulated run whose machine file sets that reading (clock_read_ns)
//       over the median: 1 when the trace's virtual_ns is what the run takes
//       with real waits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "dev.h"
#include "platform/linux/linux_platform.h"
#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "srom.h"
#include "srom_protocol_floor.h"

using namespace srom;
using namespace srom::platform;
using srom_bench::Part;

namespace {

constexpr std::uint64_t kWriteCycleUs = 2000;

// The cost of one reading of this host's CLOCK_MONOTONIC: the median of 21
// batches of 20000 readings each (a preempted batch only lengthens its own
// figure), rounded to whole nanoseconds, at least 1. Measured once.
std::uint64_t HostClockReadingNs() {
  static const std::uint64_t measured = [] {
    constexpr int kBatches = 21, kReadings = 20000;
    std::vector<double> batches;
    for (int b = 0; b < kBatches; ++b) {
      const std::uint64_t start = linux_platform::MonotonicNs();
      for (int i = 0; i < kReadings; ++i) benchmark::DoNotOptimize(linux_platform::MonotonicNs());
      batches.push_back(static_cast<double>(linux_platform::MonotonicNs() - start) / kReadings);
    }
    std::nth_element(batches.begin(), batches.begin() + kBatches / 2, batches.end());
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(batches[kBatches / 2] + 0.5));
  }();
  return measured;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The simulated machine with its waits taken in real time, on one clock:
// the simulator's. Every platform operation costs what the simulator models
// for it (the host time spent simulating it is left out: it is not what a
// port access costs on a board); every other host nanosecond -- the
// delay's readings of the clock and the code between the operations --
// moves the simulator's clock on as it passes. So each wait is a real
// busy-wait of this host, and the EEPROM's programming cycles end when they
// would on a real part.
class RealClockMachine final : public Platform {
 public:
  explicit RealClockMachine(std::unique_ptr<SimMachine> sim)
      : sim_(std::move(sim)),
        reading_ns_(HostClockReadingNs()),
        last_host_(linux_platform::MonotonicNs()) {}

  bool VerifyPciBios() override {
    return Modelled([&] { return sim_->VerifyPciBios(); });
  }
  bool FindPciDevice(std::uint16_t vendor, std::uint16_t device, std::uint16_t index,
                     std::uint16_t& handle) override {
    return Modelled([&] { return sim_->FindPciDevice(vendor, device, index, handle); });
  }
  bool ReadConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t& value) override {
    return Modelled([&] { return sim_->ReadConfigWord(handle, offset, value); });
  }
  bool WriteConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t value) override {
    return Modelled([&] { return sim_->WriteConfigWord(handle, offset, value); });
  }
  std::uint32_t InPort(std::uint16_t port, int width) override {
    return Modelled([&] { return sim_->InPort(port, width); });
  }
  void OutPort(std::uint16_t port, int width, std::uint32_t value) override {
    Modelled([&] {
      sim_->OutPort(port, width, value);
      return 0;
    });
  }
  std::uint16_t ReadTickCounter() override { return linux_platform::TickCounter(); }
  bool HasNanosecondClock() const override { return true; }
  std::uint64_t ReadNanosecondClock() override {
    const std::uint64_t now = linux_platform::MonotonicNs();
    sim_->AdvanceVirtualTime(now - last_host_);
    last_host_ = now;
    return sim_->virtual_ns();
  }
  bool MemoryManagerActive() override {
    return Modelled([&] { return sim_->MemoryManagerActive(); });
  }
  std::optional<std::string> BoundDriver(std::uint16_t handle) override {
    return sim_->BoundDriver(handle);
  }

 private:
  // The host time since the last event counts, less the one reading that
  // timing the operation adds to it (the start of the reading before it,
  // the end of the one after it); the operation itself costs its model.
  template <class Call>
  std::invoke_result_t<Call&> Modelled(Call&& call) {
    const std::uint64_t before = linux_platform::MonotonicNs();
    const std::uint64_t gap = before - last_host_;
    sim_->AdvanceVirtualTime(gap > reading_ns_ ? gap - reading_ns_ : 0);
    auto result = call();
    last_host_ = linux_platform::MonotonicNs();
    return result;
  }
  std::unique_ptr<SimMachine> sim_;
  std::uint64_t reading_ns_;
  std::uint64_t last_host_;
};

// One SROM of `part` wired to `controllers` controllers (bus 1, devices 4
// on), the platform of the benchmark's context for its lifetime.
struct Bench {
  std::filesystem::path dir;
  SimMachine* machine = nullptr;  // owned by `platform`
  std::unique_ptr<Platform> platform;
  mutable StandardErrorUi ui;
  std::uint16_t handle = (1 << 8) | (4 << 3);

  // `clock_read_ns`: what one reading of the clock costs the simulated
  // machine (0: the machine file's default).
  Bench(const Part& part, int controllers, bool real_clock, std::uint64_t clock_read_ns = 0) {
    dir = std::filesystem::temp_directory_path() / ("srom-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream machine_file(dir / "machine.json");
    machine_file << "{\"pci_bios\":true,\"memory_manager\":false,";
    if (clock_read_ns) machine_file << "\"clock_read_ns\":" << clock_read_ns << ",";
    machine_file << "\"controllers\":[";
    for (int i = 0; i < controllers; ++i)
      machine_file << (i ? "," : "") << "{\"bus\":1,\"device\":" << 4 + i
                   << ",\"function\":0,\"device_id\":\"0019\",\"revision\":\"22\",\"io_base\":\""
                   << std::hex << 0xe000 + 0x100 * i << std::dec
                   << "\",\"cfdd\":\"0000\",\"srom\":\"a\",\"faults\":[]}";
    machine_file << "],\"sroms\":{\"a\":{\"part\":\"" << part.name
                 << "\",\"image\":\"a.srom\",\"write_cycle_us\":" << kWriteCycleUs
                 << ",\"faults\":[]}}}";
    machine_file.close();
    auto loaded = SimMachine::Load((dir / "machine.json").string());
    machine = loaded.get();
    if (real_clock) {
      platform = std::make_unique<RealClockMachine>(std::move(loaded));
    } else {
      platform = std::move(loaded);
    }
  }
  ~Bench() {
    platform.reset();
    std::filesystem::remove_all(dir);
  }
  Context context() const { return Context(*platform, ui); }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;
};

// The clock a run is timed on: the simulator's, which follows the host's in
// the waits when they run in real time.
double Now(const Bench& bench) {
  return static_cast<double>(bench.machine->virtual_ns());
}

// A whole-part read: select the controller (size detection is not part of
// the floor, so the clock starts after it), then read every word.
bool ReadWhole(const Bench& bench, const Part& part, double& spent_ns) {
  std::optional<SromPort> port = InitOurDevice(bench.context(), bench.handle);
  if (!port) return false;
  SromImage image{};
  std::uint16_t address = 0;
  const double before = Now(bench);
  if (!ReadSROM(*port, address, part.bytes(), image)) return false;
  spent_ns = Now(bench) - before;
  return true;
}

// As a production run does it: select, write the whole part, then verify
// through each of the two controllers of the SROM.
bool ProgramVerify(const Bench& bench, const Part& part, double& spent_ns) {
  DevGroup group = NewList<DevInf>();
  DevInf first{bench.handle, 0x2019, 0};
  DevInf second{static_cast<std::uint16_t>(bench.handle + (1 << 3)), 0x2019, 0};
  InsertItem(group.get(), &second);
  InsertItem(group.get(), &first);
  SromImage image{};
  for (std::size_t i = 0; i < part.bytes(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
  const double before = Now(bench);
  std::optional<SromPort> port = InitOurDevice(bench.context(), bench.handle);
  if (!port) return false;
  std::uint16_t address = 0;
  if (!WriteSROM(*port, address, part.bytes(), image)) return false;
  if (!VerifySROM(port->context, image, group)) return false;
  spent_ns = Now(bench) - before;
  return true;
}

using Operation = bool (*)(const Bench&, const Part&, double&);

void Simulated(benchmark::State& state, Operation operation, const Part& part, int controllers,
               double floor_ns, double part_limit_ns) {
  Bench bench(part, controllers, false);
  double spent = 0;
  for (auto _ : state) {
    if (!operation(bench, part, spent)) {
      state.SkipWithError("the SROM operation failed");
      return;
    }
  }
  state.counters["floor_us"] = floor_ns / 1000.0;
  state.counters["virtual_us"] = spent / 1000.0;
  state.counters["virtual_over_floor"] = spent / floor_ns;
  state.counters["part_limit_us"] = part_limit_ns / 1000.0;
  state.counters["virtual_over_part_limit"] = spent / part_limit_ns;
}

void RealClock(benchmark::State& state, Operation operation, const Part& part, int controllers,
               double floor_ns) {
  double virtual_ns = 0;
  {
    Bench simulated(part, controllers, false, HostClockReadingNs());
    if (!operation(simulated, part, virtual_ns)) {
      state.SkipWithError("the SROM operation failed");
      return;
    }
  }
  Bench bench(part, controllers, true);
  std::vector<double> runs;
  for (auto _ : state) {
    double spent = 0;
    if (!operation(bench, part, spent)) {
      state.SkipWithError("the SROM operation failed");
      return;
    }
    runs.push_back(spent);
  }
  const double median = Median(runs);
  state.counters["floor_us"] = floor_ns / 1000.0;
  state.counters["real_us"] = median / 1000.0;
  state.counters["real_over_floor"] = median / floor_ns;
  state.counters["host_reading_ns"] = static_cast<double>(HostClockReadingNs());
  state.counters["virtual_over_real"] = virtual_ns / median;
}

double ReadFloor(const Part& part) {
  return static_cast<double>(srom_bench::WholeReadFloorNs(part));
}
double ProgramFloor(const Part& part) {
  return static_cast<double>(srom_bench::ProgramAndVerifyFloorNs(part, 2, kWriteCycleUs * 1000));
}
double ReadLimit(const Part& part) {
  return static_cast<double>(srom_bench::PartWholeReadNs(part));
}
double ProgramLimit(const Part& part) {
  return static_cast<double>(srom_bench::PartProgramAndVerifyNs(part, 2, kWriteCycleUs * 1000));
}

void WholeSromRead(benchmark::State& state, const Part* part) {
  Simulated(state, ReadWhole, *part, 1, ReadFloor(*part), ReadLimit(*part));
}
void WholeSromReadRealClock(benchmark::State& state, const Part* part) {
  RealClock(state, ReadWhole, *part, 1, ReadFloor(*part));
}
void ProgramAndVerify(benchmark::State& state, const Part* part) {
  Simulated(state, ProgramVerify, *part, 2, ProgramFloor(*part), ProgramLimit(*part));
}
void ProgramAndVerifyRealClock(benchmark::State& state, const Part* part) {
  RealClock(state, ProgramVerify, *part, 2, ProgramFloor(*part));
}

BENCHMARK_CAPTURE(WholeSromRead, 93LC46B, &srom_bench::k93C46)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeSromRead, 93C66, &srom_bench::k93C66)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeSromReadRealClock, 93LC46B, &srom_bench::k93C46)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(WholeSromReadRealClock, 93C66, &srom_bench::k93C66)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(ProgramAndVerify, 93LC46B, &srom_bench::k93C46)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProgramAndVerify, 93C66, &srom_bench::k93C66)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(ProgramAndVerifyRealClock, 93LC46B, &srom_bench::k93C46)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(ProgramAndVerifyRealClock, 93C66, &srom_bench::k93C66)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
