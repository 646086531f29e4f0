// What the tests of the block dialogs share: the editor on the headless
// screen with its messages through a script, data decoded as Load or Read
// Device decodes it, a dual-function CardBus template made directly, and the
// image rebuilt from the data.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device_list.h"
#include "header_commands.h"
#include "header_window.h"
#include "idblock.h"
#include "rom_app.h"
#include "srom_size.h"
#include "support/editor_screen.h"
#include "support/run_program.h"
#include "support/script_model_ui.h"
#include "template_files.h"
#include "tv/headless_screen.h"

namespace blocktest {

using namespace tessera;

inline std::string Screen(const tv::Snapshot& shot) {
  std::string text;
  for (const std::string& line : shot.lines) text += line + "\n";
  return text;
}

inline bool Shows(const tv::Snapshot& shot, const std::string& text) {
  return Screen(shot).find(text) != std::string::npos;
}

// True when one row shows every part, in this order.
inline bool ShowsInOrder(const tv::Snapshot& shot, const std::vector<std::string>& parts) {
  for (const std::string& line : shot.lines) {
    std::size_t at = 0;
    bool all = true;
    for (const std::string& part : parts) {
      at = line.find(part, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      at += part.size();
    }
    if (all) return true;
  }
  return false;
}

// The editor on the headless screen, its messages recorded by the script.
struct Editor {
  // The application makes the created template's list the current one; the
  // data a test has set up before stays current.
  explicit Editor(EditorState& s) : devices_(s.CurrInfo.devices), app{screen, s}, state(s) {
    if (devices_) s.CurrInfo.devices = devices_;
  }
  DeviceList* devices_;
  tv::HeadlessScreen screen;
  ScriptModelUi ui;
  ROMApp app;
  EditorState& state;

  // Shows the header window of the data, posts the command, then the
  // script, then Quit, and runs the loop.
  void Run(tv::Command command, const std::function<void(tv::HeadlessScreen&)>& script) {
    ROMHeader(app, state);
    screen.post(tv::Event::command(command));
    script(screen);
    screen.post(tv::Event::command(tv::cmQuit));
    app.run();
  }
  // The messages recorded, one per line.
  std::string Messages() const { return ui.Text(); }
};

class BlockDialogs : public ::testing::Test {
 public:
  void TearDown() override {
    RemoveHeaderWindow(state.frmHeaderData);
    state.TemplateList.clear();
    state.LoadedList.clear();
  }

  // `bytes` with the controllers of `codes` decoded as the data of a
  // template file (DataMode 0) or of a board (1), in engineering mode
  // unless `edit` is 0. The questions of the decoding are answered no.
  void Decode(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint16_t>& codes,
              int edit = 1, std::uint16_t dataMode = 0) {
    ScriptModelUi quiet;
    state.LoadedList.clear();
    for (std::uint16_t code : codes) state.LoadedList.push_back(MakeDevice(code, 0));
    state.flags = {};
    state.flags.editFlag = static_cast<std::uint16_t>(edit);
    state.flags.DataMode = dataMode;
    state.flags.BigSROM = bytes.size() > 128;
    for (std::uint16_t code : codes) CountControllerKind(state.flags, code);
    SromImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    // As a load finds it: a 4K image carries the block at 480 when it is
    // valid; a 1K image's block is found by the decoding.
    if (state.flags.BigSROM) state.flags.EnableMagicMode = HasMagicBlock(state.flags, image);
    InitROMInfo(state.CurrInfo);
    state.CurrInfo.devices = &state.LoadedList;
    ASSERT_EQ(GetROMForm(state.flags, image, state.CurrInfo), 1) << quiet.Text();
    state.SROMContents = image;
    state.flags.ChangeTuples = 0;
  }

  // A created template of one dual-function CardBus controller with an ID
  // block and tuples in the SROM (so a 4K SROM), the modem function as
  // `modem` says and a Magic Packet block as `magic` says; its IDs entered.
  void DualFunctionTemplate(bool modem, bool magic = false) {
    state.TemplateList.clear();
    state.TemplateList.push_back(MakeDevice(0x4819, 0));
    state.TemplateList[0]->SetDefault();
    state.TemplateList[0]->media.push_back(state.TemplateList[0]->DefMedData(0));
    InitROMInfo(state.CurrInfo);
    state.CurrInfo.devices = &state.TemplateList;
    state.CurrInfo.ieeeAddress = {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x07};
    state.CurrInfo.subVendorId = 0x1011;
    state.CurrInfo.subSystemId = 0x6950;
    state.CurrInfo.cisLow = 2;
    state.SROMContents.fill(0);
    state.SROMContents[4] = 2;
    state.flags = {};
    state.flags.editFlag = 1;
    state.flags.DataMode = 2;
    state.flags.EnableIDBlock = state.flags.ValidIDData = 1;
    state.flags.CISSupp = state.flags.SROMTuples = 1;
    state.flags.BigSROM = 1;
    state.flags.ChangeTuples = 0;
    state.flags.EnableModem = modem;
    if (modem) state.SROMContents[14] = 1;
    state.flags.CardBusDevices = state.flags.DualFuncDevices = state.flags.MagicDevices = 1;
    state.flags.EnableMagicMode = magic;
  }

  // The image the data rebuilds to (the data itself is left as it is).
  SromImage Rebuild() {
    ScriptModelUi quiet;
    EditorFlags flags = state.flags;
    RomStr info = state.CurrInfo;
    SromImage image{};
    EXPECT_EQ(WriteROMForm(flags, info, image), 1) << quiet.Text();
    return image;
  }

  EditorState state;
};

// The bytes of a bundled file (a template or a lab SROM).
inline std::vector<std::uint8_t> BundledBytes(const std::string& relative) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in(ReadFile(std::string(SOURCE_DIR) + "/examples/lab/" + relative));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) bytes.push_back(static_cast<std::uint8_t>(std::stoul(line, nullptr, 16)));
  return bytes;
}

}  // namespace blocktest
