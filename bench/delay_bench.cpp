// The busy-wait that follows every SROM signal edge, as the real machine
// runs it (a deadline on CLOCK_MONOTONIC): Delay840nSec called back to back,
// as the serial protocol calls it when an edge is held for two waits; the
// same wait right after a register access, as every edge has it (a write
// to CSR9, then the wait); and the cost of one reading of the tick counter
// and of the clock.
//
// Command line: delay_bench [--repetitions=N] [Google Benchmark options]
//   --repetitions=N   how many times each delay benchmark is run (default
//                     3); each repetition is reported, with their mean,
//                     median and spread. Taken out before Google
//                     Benchmark reads its own options; it holds for these
//                     two benchmarks whatever --benchmark_repetitions says
//                     (which still sets the others').
//
// Counters of BM_Delay840nSec:
//   mean_ns, median_ns  time per call
//   ratio_to_840        mean_ns / 840
//   reading_ns          the cost of one reading of the clock, measured here
//   over_deadline_ns    mean_ns - 840: what a wait costs beyond its deadline
//                       (the first reading, the reading that passes the
//                       deadline, and the loop around the call); the run
//                       fails above 1.10 x 840 plus four readings
//   cpu_per_wall        CPU time of the thread / wall time: about 1 for a
//                       busy-wait, near 0 for a loop that sleeps
//   voluntary_switches  times the thread gave up the processor (0 for a
//                       busy-wait)
//
// Counters of BM_Delay840nSecAfterRegisterAccess (one edge per iteration:
// the register write, then Delay840nSec):
//   wait_mean_ns, wait_median_ns  from the end of the write to the end of
//                       the wait
//   shortest_wait_ns    the shortest such wait: the protocol needs 840 ns
//                       after every edge, and the run fails below it
//   edge_mean_ns        the whole edge, write and wait
//   access_ns           edge_mean_ns - wait_mean_ns: the write itself
//   port_io             1 when the write is a real port write (port 80h,
//                       the POST port that every PC decodes and nothing
//                       reads; needs port access from the kernel), 0 when
//                       this host gives no port access and a fenced store
//                       to memory stands in for it
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define DELAY_BENCH_X86_PORTS 1
#else
#define DELAY_BENCH_X86_PORTS 0
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "platform/platform.h"
#include "srom.h"
#include "support/timer_platform.h"

using namespace srom;
using namespace srom::platform;

namespace {

constexpr double kNominalNs = 840.0;
constexpr double kMostMean = 1.10 * kNominalNs;
constexpr int kDefaultRepetitions = 3;

double Now(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The mean cost of one reading of the clock the delay waits on.
double ReadingNs() {
  constexpr int kReadings = 100000;
  const double start = Now(CLOCK_MONOTONIC);
  for (int i = 0; i < kReadings; ++i) benchmark::DoNotOptimize(linux_platform::MonotonicNs());
  return (Now(CLOCK_MONOTONIC) - start) / kReadings;
}

long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

std::unique_ptr<Platform> RealMachineTimer() {
  return std::make_unique<TimerPlatform>(linux_platform::TickCounter, linux_platform::MonotonicNs);
}

void BM_Delay840nSec(benchmark::State& state) {
  const std::unique_ptr<Platform> timer = RealMachineTimer();
  std::vector<double> per_call;
  per_call.reserve(static_cast<std::size_t>(state.max_iterations));

  const double reading = ReadingNs();
  Delay840nSec(*timer);  // start as a run of edges does, right after a wait
  const long switches_before = VoluntarySwitches();
  const double cpu_start = Now(CLOCK_THREAD_CPUTIME_ID);
  const double wall_start = Now(CLOCK_MONOTONIC);
  double last = wall_start;
  for (auto _ : state) {
    Delay840nSec(*timer);
    const double now = Now(CLOCK_MONOTONIC);
    per_call.push_back(now - last);
    last = now;
  }
  const double wall = last - wall_start;
  const double cpu = Now(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  const long switches = VoluntarySwitches() - switches_before;

  if (per_call.empty()) return;
  const double mean = wall / static_cast<double>(per_call.size());
  state.counters["mean_ns"] = mean;
  state.counters["median_ns"] = Median(per_call);
  state.counters["ratio_to_840"] = mean / kNominalNs;
  state.counters["reading_ns"] = reading;
  state.counters["over_deadline_ns"] = mean - kNominalNs;
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  state.counters["voluntary_switches"] = static_cast<double>(switches);
  if (mean > kMostMean + 4 * reading) {
    const std::string error =
        "Delay840nSec waits more than 1.10 x 840 ns and four readings on the mean (" +
        std::to_string(mean) + " ns)";
    state.SkipWithError(error.c_str());
  } else if (wall > 0 && cpu / wall < 0.5) {
    state.SkipWithError("Delay840nSec gives up the processor instead of busy-waiting");
  }
}

// The register that the edge writes: port 80h where this process may do
// port I/O, else a word of memory written and fenced.
class RegisterAccess {
 public:
  RegisterAccess() {
#if DELAY_BENCH_X86_PORTS
    port_io_ = ioperm(kPostPort, 1, 1) == 0;
#endif
  }
  ~RegisterAccess() {
#if DELAY_BENCH_X86_PORTS
    if (port_io_) ioperm(kPostPort, 1, 0);
#endif
  }
  RegisterAccess(const RegisterAccess&) = delete;
  RegisterAccess& operator=(const RegisterAccess&) = delete;

  void Write(std::uint32_t value) {
#if DELAY_BENCH_X86_PORTS
    if (port_io_) {
      outb(static_cast<std::uint8_t>(value), kPostPort);
      return;
    }
#endif
    stand_in_.store(value, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
  bool port_io() const {
    return port_io_;
  }

 private:
  static constexpr unsigned short kPostPort = 0x80;
  bool port_io_ = false;
  std::atomic<std::uint32_t> stand_in_{0};
};

void BM_Delay840nSecAfterRegisterAccess(benchmark::State& state) {
  const std::unique_ptr<Platform> timer = RealMachineTimer();
  RegisterAccess csr9;
  std::vector<double> waits, edges;
  waits.reserve(static_cast<std::size_t>(state.max_iterations));
  edges.reserve(static_cast<std::size_t>(state.max_iterations));

  std::uint32_t value = 0x2801;
  Delay840nSec(*timer);
  double last = Now(CLOCK_MONOTONIC);
  for (auto _ : state) {
    value ^= 0x0002;  // the clock line, up and down, as a bit is clocked
    csr9.Write(value);
    const double written = Now(CLOCK_MONOTONIC);
    Delay840nSec(*timer);
    const double waited = Now(CLOCK_MONOTONIC);
    waits.push_back(waited - written);
    edges.push_back(waited - last);
    last = waited;
  }
  if (waits.empty()) return;

  double wait_sum = 0, edge_sum = 0;
  for (const double w : waits) wait_sum += w;
  for (const double e : edges) edge_sum += e;
  const double wait_mean = wait_sum / static_cast<double>(waits.size());
  const double edge_mean = edge_sum / static_cast<double>(edges.size());
  const double shortest = *std::min_element(waits.begin(), waits.end());
  state.counters["wait_mean_ns"] = wait_mean;
  state.counters["wait_median_ns"] = Median(waits);
  state.counters["shortest_wait_ns"] = shortest;
  state.counters["edge_mean_ns"] = edge_mean;
  state.counters["access_ns"] = edge_mean - wait_mean;
  state.counters["port_io"] = csr9.port_io() ? 1 : 0;
  state.SetLabel(csr9.port_io() ? "port 80h" : "stand-in store (no port access)");
  // The reading that ends the wait lies before the measurement's own
  // reading, so a wait measured here is never shorter than the wait itself.
  if (shortest < kNominalNs) {
    const std::string error =
        "a wait after a register access lasted only " + std::to_string(shortest) + " ns";
    state.SkipWithError(error.c_str());
  }
}

void BM_TickCounterRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(linux_platform::TickCounter());
}
BENCHMARK(BM_TickCounterRead);

void BM_ClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(linux_platform::MonotonicNs());
}
BENCHMARK(BM_ClockRead);

// Takes --repetitions=N out of the command line; the default when absent.
// False (message written) when its value is not a whole number from 1 on.
bool TakeRepetitions(int& argc, char** argv, int& repetitions) {
  constexpr std::string_view kOption = "--repetitions=";
  repetitions = kDefaultRepetitions;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.substr(0, kOption.size()) != kOption) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string value(argument.substr(kOption.size()));
    char* end = nullptr;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || parsed < 1 || parsed > 1000) {
      std::fprintf(stderr,
                   "delay_bench: --repetitions needs a whole number from 1 to 1000, not \"%s\"\n",
                   value.c_str());
      return false;
    }
    repetitions = static_cast<int>(parsed);
  }
  argc = kept;
  argv[argc] = nullptr;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = kDefaultRepetitions;
  if (!TakeRepetitions(argc, argv, repetitions)) return 2;
  benchmark::RegisterBenchmark("BM_Delay840nSec", BM_Delay840nSec)
      ->Iterations(200000)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(false);
  benchmark::RegisterBenchmark("BM_Delay840nSecAfterRegisterAccess",
                               BM_Delay840nSecAfterRegisterAccess)
      ->Iterations(200000)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
