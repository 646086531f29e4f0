// The busy-wait that follows every SROM signal edge, as the real machine
// runs it (a deadline on CLOCK_MONOTONIC): Delay840nSec called back to back,
// as the serial protocol calls it, and the cost of one reading of the tick
// counter and of the clock.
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
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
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

void BM_Delay840nSec(benchmark::State& state) {
  auto previous = InstallPlatform(std::make_unique<TimerPlatform>(linux_platform::TickCounter,
                                                                 linux_platform::MonotonicNs));
  std::vector<double> per_call;
  per_call.reserve(static_cast<std::size_t>(state.max_iterations));

  const double reading = ReadingNs();
  Delay840nSec();  // start as a run of edges does, right after a wait
  const long switches_before = VoluntarySwitches();
  const double cpu_start = Now(CLOCK_THREAD_CPUTIME_ID);
  const double wall_start = Now(CLOCK_MONOTONIC);
  double last = wall_start;
  for (auto _ : state) {
    Delay840nSec();
    const double now = Now(CLOCK_MONOTONIC);
    per_call.push_back(now - last);
    last = now;
  }
  const double wall = last - wall_start;
  const double cpu = Now(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  const long switches = VoluntarySwitches() - switches_before;
  InstallPlatform(std::move(previous));

  if (per_call.empty()) return;
  const double mean = wall / static_cast<double>(per_call.size());
  auto middle = per_call.begin() + static_cast<std::ptrdiff_t>(per_call.size() / 2);
  std::nth_element(per_call.begin(), middle, per_call.end());
  state.counters["mean_ns"] = mean;
  state.counters["median_ns"] = *middle;
  state.counters["ratio_to_840"] = mean / kNominalNs;
  state.counters["reading_ns"] = reading;
  state.counters["over_deadline_ns"] = mean - kNominalNs;
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  state.counters["voluntary_switches"] = static_cast<double>(switches);
  if (mean > kMostMean + 4 * reading) {
    const std::string error = "Delay840nSec waits more than 1.10 x 840 ns and four readings on the mean (" +
                              std::to_string(mean) + " ns)";
    state.SkipWithError(error.c_str());
  } else if (wall > 0 && cpu / wall < 0.5) {
    state.SkipWithError("Delay840nSec gives up the processor instead of busy-waiting");
  }
}
BENCHMARK(BM_Delay840nSec)->Iterations(200000)->Repetitions(3)->ReportAggregatesOnly(false);

void BM_TickCounterRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(linux_platform::TickCounter());
}
BENCHMARK(BM_TickCounterRead);

void BM_ClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(linux_platform::MonotonicNs());
}
BENCHMARK(BM_ClockRead);

}  // namespace

BENCHMARK_MAIN();
