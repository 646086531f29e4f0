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
#include "editor_state.h"
#include "editor_ui.h"
#include "mediainfo.h"
#include "rom_app.h"
#include "switch.h"
#include "tv/headless_screen.h"
#include "tv/desktop.h"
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

// The media dialogs: one medium of a decoded leaf (the MII media split
// out of their PHY blocks, as the adapter window holds them), its dialog
// built and filled, and the first full redraw of the screen with it on the
// desktop.
struct MediaDialogCase {
  const char* name;
  std::uint16_t code;
  std::vector<std::uint8_t> leaf;
  std::size_t medium;
};

const MediaDialogCase kMediaDialogs[] = {
    {"QS6601 SIA",
     0x0014,
     {0x00, 0x08, 0x03, 0x00, 0x41, 0x09, 0x00, 0x05, 0x07, 0x06, 0x00, 0x02},
     1},
    {"QS6700 GPR",
     0x0009,
     {0x00, 0x08, 0x1f, 0x02, 0x00, 0x08, 0x9e, 0x40, 0x02, 0x09, 0x10, 0x80},
     0},
    {"QS6700 MII",
     0x0009,
     {0x00, 0x08, 0x1f, 0x02, 0x00, 0x08, 0x9e, 0x40, 0x8c, 0x01, 0x00,
      0x00, 0x00, 0x00, 0x08, 0x20, 0x00, 0x00, 0x00, 0x00, 0x08},
     1},
    {"QS6800 SIA", 0x0019, {0x00, 0x08, 0x01, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00}, 0},
    {"QS6900 SIA+EXT",
     0x2019,
     {0x00, 0x08, 0x01, 0x8c, 0x02, 0x44, 0x01, 0x00, 0x3f, 0x7f, 0x08, 0x00, 0x0f, 0x08, 0x05,
      0x00},
     0},
    {"QS6950 MII",
     0x4119,
     {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00, 0x8f, 0x03, 0x00,
      0x00, 0x01, 0x34, 0x12, 0x00, 0x18, 0x60, 0x00, 0x00, 0x10, 0x00, 0x18, 0x01},
     2},
};

void BM_MediaDialogOpenAndFirstRedraw(benchmark::State& state) {
  const MediaDialogCase& c = kMediaDialogs[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(c.name);
  InitDevList();
  {
    EditorState editor;
    tv::HeadlessScreen screen;
    EditorUi ui(&editor);
    ROMApp app(screen, editor);
    SromImage image{};
    image[18] = 4;
    image[19] = 1;
    image[27] = 30;
    std::copy(c.leaf.begin(), c.leaf.end(), image.begin() + 30);
    DeviceList devices;
    devices.push_back(MakeDevice(c.code, 0));
    editor.CurrInfo.devices = &devices;
    if (!GetROMForm(editor.flags, image, editor.CurrInfo)) state.SkipWithError("not decoded");
    editor.flags.editFlag = 1;
    Device& device = *devices[0];
    device.ParsePhyBlocks();
    MediaBlock& medium = *device.media.at(c.medium);
    MediaWinContext context;
    context.editable = true;
    context.layout = &editor.flags;
    for (auto _ : state) {
      std::unique_ptr<TMediaInfo> dialog = MakeMediaInfo(device, medium, context);
      dialog->setData(&medium);
      dialog->selectNext(false);
      app.deskTop()->insertView(*dialog);
      app.paint();
      app.deskTop()->remove(dialog.get());
      benchmark::DoNotOptimize(screen.line(5));
    }
    device.DropPhyLists();
    editor.CurrInfo.devices = nullptr;
  }
  FreeDevList();
}
BENCHMARK(BM_MediaDialogOpenAndFirstRedraw)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
