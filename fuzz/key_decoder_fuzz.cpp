// Arbitrary terminal input through the raw key decoder into the editor's
// dialogs on the headless screen: a bundled template or lab SROM decoded as
// Load and Read Device decode it, one editing dialog open on it (a
// controller's adapter window, the media dialog of one of its media, or the
// ID block or Magic Packet block dialog where the header window offers
// them), the decoded keys, mouse reports and the end of the terminal's input
// given to it, and the image rebuilt from whatever the dialog left.
//
// Input: byte 0 picks the dialog (of the list built at start: every
// controller's adapter window, every medium's dialog and the block dialogs
// of every source, each editable and read-only); the rest (at most 512
// bytes) is what the terminal sent, a byte FFh standing for the Esc delay
// passing with no byte. Every input starts from a fresh decoding, a fresh screen and
// application and cleared histories. The dialogs get the editor's own
// seam, except that ending the program ends the input instead.
// Checked on every input: no crash, no hang, no leak; nothing read or
// written outside its buffer (AddressSanitizer).
//
// Nothing the keys reach writes a file or a machine: the application is the
// editor's without its menus and status line (so no Save, Save As or Write
// Device), the dialogs write no file, and SROM_MACHINE names a copy of the
// lab machine in a directory of the process's own, made once.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataline.h"
#include "device_list.h"
#include "editor_app.h"
#include "editor_state.h"
#include "editor_ui.h"
#include "id_block_commands.h"
#include "support/lab_sources.h"
#include "template_files.h"
#include "tv/app.h"
#include "tv/headless_screen.h"
#include "tv/history.h"
#include "tv/input_decoder.h"

using namespace tessera;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostInputBytes = 512;
constexpr unsigned char kDelayPassed = 0xFF;

struct Exit {};

void Require(bool condition) {
  if (!condition) std::abort();
}

// The editor's seam with the end of the program turned into an exception;
// while quiet, messages are dropped and questions answered No (the decoding
// before a dialog opens, the rebuild after it).
class FuzzUi final : public ModelUi {
 public:
  explicit FuzzUi(EditorState& state) : inner_(&state) { previous_ = SetModelUi(this); }
  ~FuzzUi() override { SetModelUi(previous_); }
  FuzzUi(const FuzzUi&) = delete;
  FuzzUi& operator=(const FuzzUi&) = delete;

  void Error(std::string_view text) override {
    if (!quiet) inner_.Error(text);
  }
  bool Prompt(std::string_view text) override { return !quiet && inner_.Prompt(text); }
  void Information(std::string_view text) override {
    if (!quiet) inner_.Information(text);
  }
  void Warning(std::string_view text) override {
    if (!quiet) inner_.Warning(text);
  }
  bool SaveAsBigSrom() override { return !quiet && inner_.SaveAsBigSrom(); }
  Answer AskInformation(std::string_view text) override {
    return quiet ? Answer::kNo : inner_.AskInformation(text);
  }
  bool TuplesInSrom() override { return !quiet && inner_.TuplesInSrom(); }
  void InformationIn(const BoxBounds& bounds, std::string_view text) override {
    if (!quiet) inner_.InformationIn(bounds, text);
  }
  [[noreturn]] void ExitProgram(int) override { throw Exit{}; }
  void OpenInfoWin(Device& device) override { inner_.OpenInfoWin(device); }
  int OpenMediaWin(Device& device, MediaBlock* block) override {
    return inner_.OpenMediaWin(device, block);
  }
  int OpenPhyWin(Device& device, MediaBlock* block) override {
    return inner_.OpenPhyWin(device, block);
  }

  bool quiet = false;

 private:
  EditorUi inner_;
  ModelUi* previous_ = nullptr;
};

using lab_sources::Source;
const std::vector<Source>& Sources() {
  return lab_sources::AllSources();
}

// Decodes a source into the state as Load or Read Device leaves it.
bool Decode(const Source& source, EditorState& state) {
  const std::uint16_t edit = state.flags.editFlag;
  state.flags = {};
  state.flags.editFlag = edit;
  state.LoadedList.clear();
  InitROMInfo(state.CurrInfo);
  return lab_sources::ReadAndDecode(source, state);
}

// One dialog to open.
enum class Dialog { adapter, media, idBlock, magicBlock };
struct Case {
  Dialog dialog;
  std::size_t source;
  std::size_t controller;  // adapter window and media dialog
  std::size_t medium;      // media dialog
  bool editable;
};

std::vector<Case> Cases;

// Every controller's adapter window and every medium's dialog, of every
// source that decodes, and its block dialogs where the header window shows
// their buttons.
void BuildCases() {
  for (std::size_t s = 0; s < Sources().size(); ++s) {
    EditorState state;
    state.engineer = 1;
    state.flags.editFlag = 1;
    FuzzUi ui(state);
    ui.quiet = true;
    try {
      if (!Decode(Sources()[s], state)) continue;
    } catch (const Exit&) {
      continue;
    }
    for (std::size_t c = 0; c < state.LoadedList.size(); ++c) {
      Device& device = *state.LoadedList[c];
      device.ParsePhyBlocks();
      const std::size_t media = device.media.size();
      for (bool editable : {true, false}) {
        Cases.push_back({Dialog::adapter, s, c, 0, editable});
        for (std::size_t m = 0; m < media; ++m) Cases.push_back({Dialog::media, s, c, m, editable});
      }
      device.DropPhyLists();
    }
    for (bool editable : {true, false}) {
      if (state.LoadedList.empty()) break;
      if (state.flags.EnableIDBlock) Cases.push_back({Dialog::idBlock, s, 0, 0, editable});
      if (state.flags.EnableMagicMode) Cases.push_back({Dialog::magicBlock, s, 0, 0, editable});
    }
    state.LoadedList.clear();
    state.TemplateList.clear();
  }
  Require(!Cases.empty());
}

// The process's own directory with a copy of the lab machine in it: the
// simulated machine of every input, removed when the process ends. (The
// working directory stays where libFuzzer was started: it writes the
// corpus and the crash inputs there.)
fs::path MachineDir;

void RemoveMachineDir() {
  std::error_code ec;
  fs::remove_all(MachineDir, ec);
}

void MakeMachineDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/key_decoder_fuzz.XXXXXX";
  Require(::mkdtemp(pattern.data()) != nullptr);
  MachineDir = pattern;
  const fs::path& dir = MachineDir;
  std::atexit(RemoveMachineDir);
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples/lab")) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && (name == "machine.json" || entry.path().extension() == ".srom"))
      fs::copy_file(entry.path(), dir / name);
  }
  Require(::setenv("SROM_MACHINE", (dir / "machine.json").c_str(), 1) == 0);
  ::unsetenv("SROM_MACHINE_TRACE");
}

// The terminal's bytes as events, in the order they arrive.
std::vector<tv::Event> Events(std::string_view bytes) {
  tv::InputDecoder decoder;
  std::vector<tv::Event> events;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) != kDelayPassed) continue;
    decoder.feed(bytes.substr(start, i - start), events);
    if (decoder.waiting() != tv::InputDecoder::Wait::none) decoder.expire(events);
    Require(decoder.waiting() == tv::InputDecoder::Wait::none);
    start = i + 1;
  }
  return events;
}

void Run(const Case& c, const std::vector<tv::Event>& events) {
  EditorState state;
  state.engineer = 1;
  state.flags.editFlag = 1;
  tv::HeadlessScreen screen;
  EditorApp app(screen, {}, {});
  FuzzUi ui(state);
  ui.quiet = true;
  if (!Decode(Sources()[c.source], state)) std::abort();  // it decoded at start
  state.flags.editFlag = c.editable ? 1 : 0;
  ui.quiet = false;
  for (const tv::Event& event : events) screen.post(event);
  screen.endOfInput();

  Device& device = *state.LoadedList.at(c.controller);
  try {
    switch (c.dialog) {
      case Dialog::adapter:
        state.CurrAdap = &device;
        state.CurrAdapIndx = static_cast<int>(c.controller);
        device.OpenInfoWin();
        break;
      case Dialog::media: {
        // As the adapter window does around its media dialogs: the PHY
        // blocks out of the media list before, back in after.
        device.ParsePhyBlocks();
        const bool ok = device.OpenMediaWin(device.media.at(c.medium).get()) == 1;
        if (ok) device.phyList = std::move(device.phyWorkList);
        device.phyWorkList.reset();
        int first = 0;
        device.CollectPhyBlocks(&first);
        device.DropPhyLists();
        break;
      }
      case Dialog::idBlock:
        IDBlockCommand(app, state);
        break;
      case Dialog::magicBlock:
        MagicBlockCommand(app, state);
        break;
    }
  } catch (const Exit&) {
    return;
  } catch (const tv::ScriptExhausted&) {
    std::abort();  // the end of the input ends every dialog
  }

  // The image the edited data rebuilds to.
  ui.quiet = true;
  EditorFlags flags = state.flags;
  SromImage rebuilt{};
  try {
    static_cast<void>(WriteROMForm(flags, state.CurrInfo, rebuilt));
  } catch (const Exit&) {
  }
  state.LoadedList.clear();
  state.TemplateList.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeMachineDir();
  BuildCases();
  std::fprintf(stderr, "key_decoder_fuzz: %zu dialogs to open\n", Cases.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Case& c = Cases[data[0] % Cases.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1,
                               std::min(size - 1, kMostInputBytes));
  const std::vector<tv::Event> events = Events(bytes);

  tv::historyClear();
  TDataLine::ResetPaletteChoice();
  Run(c, events);
  return 0;
}
