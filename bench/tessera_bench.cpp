// The editor's start: from nothing to the first complete frame on the
// headless screen (the tables and prototypes, the application with its
// menus, status line and desktop, the banner box painted); the same from
// process start in a real terminal (the program exec'd on a pseudo-terminal
// of 80 x 24 on the bundled lab machine); and the peak memory of the real
// program on a pseudo-terminal, from its start through the banner to Alt-X.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "command_fields.h"
#include "device_list.h"
#include "devinfo.h"
#include "editor_state.h"
#include "editor_ui.h"
#include "mediainfo.h"
#include "phy_shut.h"
#include "phyinfo.h"
#include "qs6900_family.h"
#include "rom_app.h"
#include "switch.h"
#include "template_files.h"
#include "tv/desktop.h"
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
  screen.snapshot();  // the banner box, painted
  screen.key(tv::kbEnter);
  app.Banner();
  benchmark::DoNotOptimize(screen.snapshots().size());
  editor.TemplateList.clear();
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

// First frame in a real terminal, from process start.
//
// The program is forked and exec'd on the master side of a pseudo-terminal
// of 80 columns and 24 rows (TERM=xterm-256color), on a copy of the bundled
// lab machine (SROM_MACHINE). Times, from the exec (the child's reading of
// CLOCK_MONOTONIC right before it calls exec, sent to the parent through a
// close-on-exec pipe; the clock is the same for every process):
//   setup_ms   the arrival of the terminal's initialisation: the first
//              output, which opens with the switch to the alternate screen
//              (ESC [ ? 1049 h) and the terminal modes
//   frame_ms   the arrival of the last byte of the first complete screen.
//              The screen is complete once the output holds the
//              initialisation, the banner box's text ("tessera 1.0" and
//              "QS66xx-QS69xx controllers") and the status line, which is
//              the last row drawn ("Alt-X" then "Menu"), and then nothing
//              more arrives for kQuietMs: frame_ms is the arrival of the
//              last byte before that quiet spell.
//   exec_ms    from fork to exec.
// The benchmark's own time is exec to first frame, per run.
constexpr int kQuietMs = 150;
constexpr int kGiveUpMs = 10000;

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool FirstFrameComplete(std::string_view out) {
  const auto at = [&](std::string_view text, std::size_t from = 0) { return out.find(text, from); };
  const std::size_t alt_x = at("Alt-X");
  return at("\x1b[?1049h") != std::string_view::npos &&
         at("tessera 1.0") != std::string_view::npos &&
         at("QS66xx-QS69xx controllers") != std::string_view::npos &&
         alt_x != std::string_view::npos && at("Menu", alt_x) != std::string_view::npos;
}

// The bundled lab, copied so that the run leaves the checkout alone.
struct LabCopy {
  LabCopy() {
    const std::string here = __FILE__;
    const std::filesystem::path lab =
        std::filesystem::path(here.substr(0, here.rfind('/'))) / ".." / "examples" / "lab";
    dir = std::filesystem::temp_directory_path() / ("tessera-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::copy(lab, dir, std::filesystem::copy_options::recursive);
  }
  ~LabCopy() { std::filesystem::remove_all(dir); }
  LabCopy(const LabCopy&) = delete;
  LabCopy& operator=(const LabCopy&) = delete;
  std::filesystem::path dir;
};

struct FirstFrame {
  double exec_ms = 0, setup_ms = 0, frame_ms = 0;
  long peak_kb = 0;
  bool complete = false;
};

FirstFrame RunToFirstFrame(const std::filesystem::path& machine) {
  FirstFrame result;
  int exec_pipe[2];
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) return result;
  int master = -1;
  winsize size{24, 80, 0, 0};
  const double forked = MonotonicMs();
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    ::close(exec_pipe[0]);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("SROM_MACHINE", machine.c_str(), 1);
    const double exec_at = MonotonicMs();
    (void)!::write(exec_pipe[1], &exec_at, sizeof exec_at);
    ::execl(TESSERA_PATH, TESSERA_PATH, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(exec_pipe[1]);
  if (child < 0) {
    ::close(exec_pipe[0]);
    return result;
  }
  double execed = 0;
  ssize_t got_time = -1;
  do {
    got_time = ::read(exec_pipe[0], &execed, sizeof execed);
  } while (got_time < 0 && errno == EINTR);
  ::close(exec_pipe[0]);
  if (got_time != static_cast<ssize_t>(sizeof execed)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    return result;
  }
  result.exec_ms = execed - forked;

  std::string out;
  double last_byte = 0;
  const double give_up = execed + kGiveUpMs;
  char buffer[8192];
  while (MonotonicMs() < give_up) {
    const bool complete = FirstFrameComplete(out);
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, complete ? kQuietMs : 20);
    if (ready == 0 && complete) {
      result.complete = true;
      break;
    }
    if (ready <= 0) continue;
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    const double now = MonotonicMs();
    if (out.empty()) result.setup_ms = now - execed;
    out.append(buffer, static_cast<std::size_t>(got));
    last_byte = now;
  }
  result.frame_ms = last_byte - execed;

  (void)!::write(master, "\r", 1);  // the banner
  Drain(master, 100);
  (void)!::write(master, "\x1bx", 2);  // Alt-X
  Drain(master, 200);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ::close(master);
  result.peak_kb = usage.ru_maxrss;
  return result;
}

void BM_FirstFrameInATerminal(benchmark::State& state) {
  LabCopy lab;
  double exec = 0, setup = 0, frame = 0, least_frame = 1e12;
  long peak_kb = 0;
  int runs = 0;
  for (auto _ : state) {
    const FirstFrame run = RunToFirstFrame(lab.dir / "machine.json");
    if (!run.complete) {
      state.SkipWithError("the first frame did not come");
      return;
    }
    state.SetIterationTime(run.frame_ms / 1e3);
    exec += run.exec_ms;
    setup += run.setup_ms;
    frame += run.frame_ms;
    least_frame = std::min(least_frame, run.frame_ms);
    peak_kb = std::max(peak_kb, run.peak_kb);
    ++runs;
  }
  if (runs == 0) return;
  state.counters["exec_ms"] = exec / runs;
  state.counters["setup_ms"] = setup / runs;
  state.counters["frame_ms"] = frame / runs;
  state.counters["least_frame_ms"] = least_frame;
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
}
BENCHMARK(BM_FirstFrameInATerminal)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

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
}
BENCHMARK(BM_MediaDialogOpenAndFirstRedraw)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The bundled templates, found from this file.
std::string TemplatePath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../examples/lab/templates/" + name;
}

// A decoded template: the state as Load leaves it.
struct DecodedTemplate {
  explicit DecodedTemplate(const std::string& name) {
    state.engineer = 1;
    state.flags.editFlag = 1;
    state.flags.DataMode = 0;
    ReadImageFile(state.flags, TemplatePath(name + ".txt"), state.SROMContents);
    ReadTopologyFile(state.flags, TemplatePath(name + ".top"), "r", state.LoadedList);
    state.CurrInfo.devices = &state.LoadedList;
    GetROMForm(state.flags, state.SROMContents, state.CurrInfo);
  }
  ~DecodedTemplate() { state.LoadedList.clear(); }
  EditorState state;
};

// The messages of the decoding, and the media dialogs, answered quietly.
class QuietUi final : public ModelUi {
 public:
  QuietUi() : previous_(SetModelUi(this)) {}
  ~QuietUi() override { SetModelUi(previous_); }
  void Error(std::string_view) override {}
  bool Prompt(std::string_view) override { return false; }
  void Information(std::string_view) override {}
  void Warning(std::string_view) override {}
  bool SaveAsBigSrom() override { return false; }
  Answer AskInformation(std::string_view) override { return Answer::kNo; }
  bool TuplesInSrom() override { return false; }
  [[noreturn]] void ExitProgram(int status) override { std::exit(status); }

 private:
  ModelUi* previous_;
};

// One dialog made, put on the desktop and the whole screen painted, then
// taken off again, per iteration.
template <class Make>
void OpenAndDraw(benchmark::State& bench, Make make) {
  {
    QuietUi quiet;
    DecodedTemplate data("qs6950-4k");
    tv::HeadlessScreen screen;
    tv::Application app(screen);
    AdapterContext context;
    context.editable = true;
    context.layout = &data.state.flags;
    Device& device = *data.state.LoadedList.at(0);
    for (auto _ : bench) {
      std::unique_ptr<tv::View> dialog = make(context, device);
      tv::View* shown = dialog.get();
      app.deskTop()->insert(std::move(dialog));
      app.redraw();
      app.deskTop()->destroy(shown);
    }
  }
}

void BM_OpenAdapterWindow(benchmark::State& bench) {
  OpenAndDraw(bench, [](const AdapterContext& context, Device& device) {
    auto window = std::make_unique<DevInfoWin>(context, "QS6950 Info", true, true);
    window->InitData(device);
    return std::unique_ptr<tv::View>(std::move(window));
  });
}
BENCHMARK(BM_OpenAdapterWindow)->Unit(benchmark::kMicrosecond);

void BM_OpenQS6700Window(benchmark::State& bench) {
  OpenAndDraw(bench, [](const AdapterContext& context, Device&) {
    return std::unique_ptr<tv::View>(std::make_unique<QS6700Info>(context));
  });
}
BENCHMARK(BM_OpenQS6700Window)->Unit(benchmark::kMicrosecond);

void BM_OpenPhyInfo(benchmark::State& bench) {
  QS6950MediaBlock phy(0x0B);
  phy.MakeIsAPhy(1);
  PhyInfo record;
  record.gprSeq = {0x1234, 0x5678};
  record.resetSeq = {0x0001};
  record.miiInterrupt = 2;
  phy.SetPhyInfo(record);
  phy.SetTouched(1);
  OpenAndDraw(bench, [&phy](const AdapterContext& context, Device& device) {
    std::unique_ptr<PhyInfoWin> dialog = MakePhyInfoWin(device, context.editable);
    dialog->setData(&phy);
    return std::unique_ptr<tv::View>(std::move(dialog));
  });
}
BENCHMARK(BM_OpenPhyInfo)->Unit(benchmark::kMicrosecond);

void BM_OpenResetSeq(benchmark::State& bench) {
  OpenAndDraw(bench, [](const AdapterContext& context, Device& device) {
    auto dialog = std::make_unique<ResetSeqWin>(context.editable);
    SeqWords words = NULL_ARRAY;
    device.GetResetSeq(words);
    dialog->setData(words, device.GetResetSeqLen());
    return std::unique_ptr<tv::View>(std::move(dialog));
  });
}
BENCHMARK(BM_OpenResetSeq)->Unit(benchmark::kMicrosecond);

void BM_OpenPhyShutdown(benchmark::State& bench) {
  OpenAndDraw(bench, [](const AdapterContext& context, Device& device) {
    auto dialog = std::make_unique<PhyShutDownWin>(context.editable);
    SeqWords words = NULL_ARRAY;
    device.GetGPRSeq(words);
    dialog->setData(words, device.GetGPRSeqLen());
    dialog->States()->setValue(dialog->GetFlagMask(device.GetGPRMask()));
    return std::unique_ptr<tv::View>(std::move(dialog));
  });
}
BENCHMARK(BM_OpenPhyShutdown)->Unit(benchmark::kMicrosecond);

void BM_OpenCommandFields(benchmark::State& bench) {
  OpenAndDraw(bench, [](const AdapterContext& context, Device& device) {
    auto dialog = std::make_unique<CommandFieldsWin>(context.editable);
    dialog->setData(device.media.at(1).get());  // the SYM medium
    return std::unique_ptr<tv::View>(std::move(dialog));
  });
}
BENCHMARK(BM_OpenCommandFields)->Unit(benchmark::kMicrosecond);

// Decode a template, open its adapter window, OK, rebuild the image.
void BM_DecodeEditRebuild(benchmark::State& bench, const char* name) {
  {
    tv::HeadlessScreen screen;
    tv::Application app(screen);
    QuietUi quiet;
    for (auto _ : bench) {
      DecodedTemplate data(name);
      AdapterContext context;
      context.editable = true;
      context.layout = &data.state.flags;
      for (auto& device : data.state.LoadedList) {
        screen.post(tv::Event::command(tv::cmOK));
        OpenInfoWindow(*device, context);
      }
      SromImage image{};
      WriteROMForm(data.state.flags, data.state.CurrInfo, image);
      benchmark::DoNotOptimize(image);
    }
  }
}
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6601, "qs6601")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6700, "qs6700")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6900, "qs6900")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6950_4k, "qs6950-4k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6950_magic, "qs6950-magic")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
