// Host time of a whole production run on a simulated machine of 16 and of
// 64 blank boards: discovery, grouping by probing, and programming and
// verifying every SROM from a template with addresses from addr.log. No
// real waiting happens on the simulator, so this is the software's own
// cost. Counters: median_ms, the host (wall) time of the median run;
// per_board_ms, that per board (how the run grows with the machine);
// cpu_per_board_ms, the processor time (user and system) of the median run
// per board; virtual_s, the run's virtual time from the simulator's trace:
// what the run takes with real waits on real boards.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "crc.h"

using namespace srom;

namespace {

namespace fs = std::filesystem;

void WriteLab(const fs::path& dir, int boards) {
  fs::create_directories(dir);
  std::ofstream machine(dir / "machine.json");
  machine << "{\"pci_bios\":true,\"memory_manager\":false,\"controllers\":[";
  for (int i = 0; i < boards; ++i) {
    char base[16];
    std::snprintf(base, sizeof base, "%04x", 0x8000 + 0x100 * i);
    machine << (i ? "," : "") << "{\"bus\":" << 1 + i / 8 << ",\"device\":" << i % 8
            << ",\"function\":0,\"device_id\":\"0009\",\"revision\":\"00\",\"io_base\":\"" << base
            << "\",\"cfdd\":\"0000\",\"srom\":\"s" << i << "\",\"faults\":[]}";
  }
  machine << "],\"sroms\":{";
  for (int i = 0; i < boards; ++i)
    machine << (i ? "," : "") << "\"s" << i << "\":{\"part\":\"93LC46B\",\"image\":\"s" << i
            << ".srom\",\"write_cycle_us\":2000,\"faults\":[]}";
  machine << "}}";

  SromImage image{};
  image[18] = 4;
  image[19] = 1;
  image[27] = 30;
  image[31] = 0x1F;
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  std::ofstream tpl(dir / "t.txt");
  for (std::size_t i = 0; i < 128; ++i) {
    char line[4];
    std::snprintf(line, sizeof line, "%02x\n", image[i]);
    tpl << line;
  }
  std::ofstream(dir / "t.top") << "0009\n";
  std::ofstream(dir / "addr.max") << "02-00-5e-10-ff-ff\n";
}

// Runs burnline on the lab; its exit code, and in `cpu_ms` the processor
// time it took.
int RunBurnline(const fs::path& dir, const fs::path& trace, double& cpu_ms) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("SROM_MACHINE", (dir / "machine.json").c_str(), 1);
    setenv("SROM_MACHINE_TRACE", trace.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "r", stdin);
    execl(BURNLINE_PATH, BURNLINE_PATH, "template=t.txt", "/nolog", nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The virtual_ns of the last line of the trace file; 0 when there is none.
double LastVirtualNs(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  const std::string key = "\"virtual_ns\":";
  const std::size_t at = last.find(key);
  if (at == std::string::npos) return 0;
  return std::strtod(last.c_str() + at + key.size(), nullptr);
}

// The image file of board `i`'s SROM.
std::string ImageName(int i) {
  std::string name = "s";
  name += std::to_string(i);
  name += ".srom";
  return name;
}

void BlankBoards(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / ("srom-run-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  WriteLab(dir, boards);
  const fs::path trace = dir / "trace.jsonl";
  double virtual_ns = 0;
  std::vector<std::pair<double, double>> runs;  // wall, processor time
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < boards; ++i) fs::remove(dir / ImageName(i));
    std::ofstream(dir / "addr.log") << "02-00-5e-10-00-00\n";
    fs::remove(trace);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    double cpu_ms = 0;
    if (RunBurnline(dir, trace, cpu_ms) != 0) state.SkipWithError("burnline failed");
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    runs.emplace_back(ms, cpu_ms);
    state.PauseTiming();
    virtual_ns = LastVirtualNs(trace);
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  state.counters["boards"] = boards;
  if (!runs.empty()) {
    std::sort(runs.begin(), runs.end());
    const auto [median_ms, cpu_ms] = runs[runs.size() / 2];
    state.counters["median_ms"] = median_ms;
    state.counters["per_board_ms"] = median_ms / boards;
    state.counters["cpu_per_board_ms"] = cpu_ms / boards;
  }
  state.counters["virtual_s"] = virtual_ns / 1e9;
}

BENCHMARK(BlankBoards)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
