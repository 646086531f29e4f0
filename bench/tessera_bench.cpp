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

#include "command_fields.h"
#include "devinfo.h"
#include "device_list.h"
#include "editor_state.h"
#include "editor_ui.h"
#include "mediainfo.h"
#include "phy_shut.h"
#include "phyinfo.h"
#include "qs6900_family.h"
#include "rom_app.h"
#include "switch.h"
#include "template_files.h"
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
  InitDevList();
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
  FreeDevList();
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
  InitDevList();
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
  FreeDevList();
}
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6601, "qs6601")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6700, "qs6700")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6900, "qs6900")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6950_4k, "qs6950-4k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEditRebuild, qs6950_magic, "qs6950-magic")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
