// Host time of a whole production run on a simulated machine of 16 blank
// boards: discovery, grouping by probing, and programming and verifying
// every SROM from a template with addresses from addr.log. No real waiting
// happens on the simulator, so this is the software's own cost.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "crc.h"

using namespace srom;

namespace {

namespace fs = std::filesystem;
constexpr int kBoards = 16;

void WriteLab(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream machine(dir / "machine.json");
  machine << "{\"pci_bios\":true,\"memory_manager\":false,\"controllers\":[";
  for (int i = 0; i < kBoards; ++i) {
    char base[8];
    std::snprintf(base, sizeof base, "%04x", 0x8000 + 0x100 * i);
    machine << (i ? "," : "") << "{\"bus\":" << 1 + i / 8 << ",\"device\":" << i % 8
            << ",\"function\":0,\"device_id\":\"0009\",\"revision\":\"00\",\"io_base\":\"" << base
            << "\",\"cfdd\":\"0000\",\"srom\":\"s" << i << "\",\"faults\":[]}";
  }
  machine << "],\"sroms\":{";
  for (int i = 0; i < kBoards; ++i)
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

int RunBurnline(const fs::path& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("SROM_MACHINE", (dir / "machine.json").c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "r", stdin);
    execl(BURNLINE_PATH, BURNLINE_PATH, "template=t.txt", "/nolog", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SixteenBlankBoards(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("srom-run-bench-" + std::to_string(getpid()));
  WriteLab(dir);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kBoards; ++i) fs::remove(dir / ("s" + std::to_string(i) + ".srom"));
    std::ofstream(dir / "addr.log") << "02-00-5e-10-00-00\n";
    state.ResumeTiming();
    if (RunBurnline(dir) != 0) state.SkipWithError("burnline failed");
  }
  fs::remove_all(dir);
}

BENCHMARK(SixteenBlankBoards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
