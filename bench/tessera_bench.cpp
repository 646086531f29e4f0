// The editor's start: from nothing to the first complete frame on the
// headless screen (the tables and prototypes, the application with its
// menus, status line and desktop, the banner box painted); and the peak
// memory of the real program on a pseudo-terminal, from its start through
// the banner to Alt-X.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "device_list.h"
#include "editor_ui.h"
#include "rom_app.h"
#include "switch.h"
#include "tv/headless_screen.h"
#include "tv/msgbox.h"

using namespace tessera;

namespace {

// Builds the editor as main() does (in engineering mode) and paints its
// first frame (the banner).
void StartEditor() {
  EditorState editor;
  editor.engineer = 1;
  editor.flags.editFlag = 1;
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, editor);
  InitDevList();
  CheckDevList();
  screen.snapshot();  // the banner box, painted
  screen.key(tv::kbEnter);
  app.Banner();
  benchmark::DoNotOptimize(screen.snapshots().size());
  editor.TemplateList.clear();
  FreeDevList();
}

void BM_StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) StartEditor();
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

// Reads what the program shows for `ms` milliseconds.
void Drain(int fd, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0 && ::read(fd, buffer, sizeof buffer) <= 0) return;
  }
}

void BM_PeakMemoryOfTheProgram(benchmark::State& state) {
  long peakKb = 0;
  for (auto _ : state) {
    int master = -1;
    winsize size{25, 80, 0, 0};
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::execl(TESSERA_PATH, TESSERA_PATH, "engineermode", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    Drain(master, 300);
    (void)!::write(master, "\r", 1);  // the banner
    Drain(master, 200);
    (void)!::write(master, "\x1bx", 2);  // Alt-X
    Drain(master, 200);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ::close(master);
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_PeakMemoryOfTheProgram)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
