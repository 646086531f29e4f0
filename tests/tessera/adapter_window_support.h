// What the adapter window tests share: the editor's seam with the media
// dialogs scripted (every other box and dialog is the editor's own), the
// bundled templates and lab SROMs decoded into an editor state, the window
// opened on the headless screen, and the leaf a controller is written as.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device_list.h"
#include "editor_state.h"
#include "editor_ui.h"
#include "support/lab_sources.h"
#include "template_files.h"
#include "tv/app.h"
#include "tv/headless_screen.h"

namespace adapter_test {

using namespace tessera;

// The editor's seam, with OpenMediaWin answered by `onMedia` (no dialog:
// the call is recorded and answered 0, as a cancelled dialog).
class ScriptedMediaUi final : public ModelUi {
 public:
  explicit ScriptedMediaUi(EditorState& state) : inner_(&state) { previous_ = SetModelUi(this); }
  ~ScriptedMediaUi() override { SetModelUi(previous_); }

  void Error(std::string_view text) override {
    log.push_back("error: " + std::string(text));
    if (!quiet) inner_.Error(text);
  }
  bool Prompt(std::string_view text) override {
    log.push_back("prompt: " + std::string(text));
    return !quiet && inner_.Prompt(text);
  }
  void Information(std::string_view text) override {
    log.push_back("info: " + std::string(text));
    if (!quiet) inner_.Information(text);
  }
  void Warning(std::string_view text) override {
    log.push_back("warning: " + std::string(text));
    if (!quiet) inner_.Warning(text);
  }
  bool SaveAsBigSrom() override { return !quiet && inner_.SaveAsBigSrom(); }
  Answer AskInformation(std::string_view text) override {
    log.push_back("ask: " + std::string(text));
    return quiet ? Answer::kNo : inner_.AskInformation(text);
  }
  bool TuplesInSrom() override { return !quiet && inner_.TuplesInSrom(); }
  [[noreturn]] void ExitProgram(int status) override { inner_.ExitProgram(status); }
  void OpenInfoWin(Device& device) override { inner_.OpenInfoWin(device); }
  int OpenPhyWin(Device& device, MediaBlock* block) override {
    return inner_.OpenPhyWin(device, block);
  }
  int OpenMediaWin(Device& device, MediaBlock* block) override {
    log.push_back("media dialog");
    return onMedia ? onMedia(device, block) : 0;
  }

  std::function<int(Device&, MediaBlock*)> onMedia;
  std::vector<std::string> log;
  // While set, messages are only logged and questions answered No (the
  // decoding before a window opens; the rebuild).
  bool quiet = false;

 private:
  EditorUi inner_;
  ModelUi* previous_ = nullptr;
};

using lab_sources::AllSources;
using lab_sources::LabPath;
using lab_sources::Source;

class AdapterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    state.engineer = 1;
    state.flags.editFlag = 1;
  }
  void TearDown() override {
    state.LoadedList.clear();
    state.TemplateList.clear();
  }

  // Decodes a source into the state as Load or Read Device leaves it: 1 or
  // 0 after a message.
  bool Decode(const Source& source) {
    ui.quiet = true;
    const bool decoded = DecodeQuietly(source);
    ui.quiet = false;
    if (decoded) ui.log.clear();
    return decoded;
  }
  bool DecodeQuietly(const Source& source) {
    const std::uint16_t edit = state.flags.editFlag;
    state.flags = {};
    state.flags.editFlag = edit;
    state.LoadedList.clear();
    InitROMInfo(state.CurrInfo);
    if (source.image == "created") {
      // Create Template with one controller of the first code, given the
      // model's first medium (ports 080fh and 0001h).
      state.flags.DataMode = 2;
      std::unique_ptr<Device> device = MakeDevice(source.codes.at(0), 0);
      device->SetDefault();
      std::unique_ptr<MediaBlock> medium = device->DefMedData(0);
      medium->SetGPPC(0x080f);
      medium->SetGPPD(0x0001);
      medium->SetTouched(1);
      device->media.push_back(std::move(medium));
      state.LoadedList.push_back(std::move(device));
      state.CurrInfo.devices = &state.LoadedList;
      return true;
    }
    return lab_sources::ReadAndDecode(source, state);
  }

  // The image rebuilt from the state (the state's flags are not changed).
  SromImage Rebuild() {
    EditorFlags flags = state.flags;
    SromImage image{};
    ui.quiet = true;
    const std::size_t logged = ui.log.size();
    EXPECT_EQ(WriteROMForm(flags, state.CurrInfo, image), 1);
    ui.log.resize(logged);
    ui.quiet = false;
    return image;
  }

  // The leaf controller `index` is written as, in hex ("0008 02 ..." run
  // together).
  std::string Leaf(std::size_t index) {
    Device& device = *state.LoadedList.at(index);
    SromImage image{};
    LeafLayout layout;
    layout.BigSROM = 1;
    LeafPos p = 30;
    EXPECT_EQ(device.WriteInfoLeaf(layout, image, p), 1);
    std::ostringstream out;
    for (LeafPos i = 30; i < p; ++i) {
      static const char* digits = "0123456789abcdef";
      out << digits[image[i] >> 4] << digits[image[i] & 15];
    }
    return out.str();
  }

  // Opens the adapter window of controller `index` as the header window
  // does; the screen's script must close it.
  void Open(std::size_t index) {
    state.CurrAdap = state.LoadedList.at(index).get();
    state.CurrAdapIndx = static_cast<int>(index);
    state.CurrAdap->OpenInfoWin();
  }

  EditorState state;
  tv::HeadlessScreen screen;
  tv::Application app{screen};
  ScriptedMediaUi ui{state};
  std::string Log() const {
    std::string text;
    for (const std::string& line : ui.log) text += line + "\n";
    return text;
  }
};

inline std::string ScreenText(const tv::Snapshot& shot) {
  std::string text;
  for (const std::string& line : shot.lines) text += line + "\n";
  return text;
}

inline bool Shows(const tv::Snapshot& shot, const std::string& text) {
  return ScreenText(shot).find(text) != std::string::npos;
}

}  // namespace adapter_test
