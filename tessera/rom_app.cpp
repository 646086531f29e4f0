#include "rom_app.h"

#include "byte_map.h"
#include "file_commands.h"
#include "header_commands.h"
#include "read_device.h"
#include "strfmt.h"
#include "tv/menu.h"
#include "tv/msgbox.h"
#include "ui.h"

namespace tessera {

HelpStatusLine::HelpStatusLine(const tv::Rect& bounds, std::vector<tv::StatusDef> defs,
                               const std::uint16_t& dataMode)
    : tv::StatusLine(bounds, std::move(defs)), dataMode_(dataMode) {}

std::string HelpStatusLine::hint(tv::HelpCtx context) {
  switch (context) {
    case hcFileMenu:
      return "Save or load SROM data";
    case hcSaveData:
      return "Save currently entered data to disk";
    case hcSaveSROM:
      return "Save exact SROM contents to disk";
    case hcLoad:
      return "Load SROM data from disk";
    case hcQuit:
      return "Exit to DOS";
    case hcSromMenu:
      return "Command for viewing SROMs of adapters on the machine";
    case hcReadDevice:
      return "Choose an SROM to view";
    case hcCreateTemplate:
      return "Create a template file for writing to the SROM later";
    case hcByteMap:
      switch (dataMode_) {
        case 0:
          return "Display a byte map of the template file";
        case 1:
          return "Display a byte map of the chosen SROM";
        default:
          return "Display a byte map of the created template";
      }
    case hcWrite:
      return "Write the currently displayed data to the chosen SROM";
    default:
      return "";
  }
}

std::unique_ptr<tv::MenuBar> ROMApp::initMenuBar(tv::Rect r, bool fullTree) {
  using tv::menuItem;
  using tv::subMenu;
  // The bar takes just the top row of the rectangle it is given.
  r.b.y = r.a.y + 1;
  std::vector<tv::MenuItem> menu;
  if (fullTree) {
    menu = {subMenu("~F~ILE", hcFileMenu,
                    {menuItem("Save ~D~ata", cmSaveData, tv::kbNoKey, hcSaveData),
                     menuItem("Save ~S~ROM", cmSaveSROM, tv::kbNoKey, hcSaveSROM),
                     menuItem("~L~oad", cmLoad, tv::kbNoKey, hcLoad),
                     menuItem("~Q~uit", tv::cmQuit, tv::kbAltX, hcQuit)}),
            subMenu("S~R~OM", hcSromMenu,
                    {menuItem("~R~ead Device", cmReadDevice, tv::kbNoKey, hcReadDevice),
                     menuItem("~C~reate Template", cmCreateTemplate, tv::kbNoKey, hcCreateTemplate),
                     menuItem("~B~yte map", cmByteMap, tv::kbNoKey, hcByteMap),
                     menuItem("~W~rite", cmWrite, tv::kbNoKey, hcWrite)})};
  } else {
    // Both trees send the same command codes, so handleEvent needs no knowledge of which one is
    // shown.
    menu = {subMenu("~F~ILE", hcFileMenu,
                    {menuItem("~S~ave ROM", cmSaveSROM, tv::kbNoKey, hcSaveSROM),
                     menuItem("~Q~uit", tv::cmQuit, tv::kbAltX, hcQuit)}),
            subMenu("S~R~OM", tv::hcNoContext,
                    {menuItem("~R~ead Device", cmReadDevice, tv::kbNoKey, hcReadDevice)})};
  }
  return std::make_unique<tv::MenuBar>(r, std::move(menu));
}

std::unique_ptr<tv::StatusLine> ROMApp::initStatusLine(tv::Rect r, const std::uint16_t& dataMode) {
  r.a.y = r.b.y - 1;
  // The single definition spans contexts 0 to 0xFFFF, so the same two keys show everywhere and
  // only the hint changes.
  return std::make_unique<HelpStatusLine>(
      r,
      std::vector<tv::StatusDef>{{0,
                                  0xFFFF,
                                  {tv::statusItem("~Alt-X~ Exit", tv::kbAltX, tv::cmQuit),
                                   tv::statusItem("~F10~ Menu", tv::kbF10, tv::cmMenu)}}},
      dataMode);
}

// The two lambdas capture the parameter, not state_, because the base class is constructed before
// that member is bound. The status line keeps a reference into the flags, so the state must
// outlive the application.
ROMApp::ROMApp(tv::Screen& screen, EditorState& state)
    : EditorApp(
          screen, [&state](tv::Rect r) { return initMenuBar(r, state.flags.editFlag != 0); },
          [&state](tv::Rect r) { return initStatusLine(r, state.flags.DataMode); }),
      state_(state) {
  state_.CurrInfo.devices = &state_.TemplateList;
}

void ROMApp::Banner() {
  tv::messageBox("\x03tessera 1.0\n\x03SROM editor for the\n\x03QS66xx-QS69xx controllers",
                 tv::mfInformation | tv::mfOKButton);
}

// With version 1 and data that fits 4, a refusal stops Write but lets the other commands run at
// version 1. Acceptance sets the version to 4, and a failed rebuild of the image then also stops
// the command.
bool ROMApp::UpgradeQuestion(int which) {
  RomStr& info = state_.CurrInfo;
  const int version = info.formatVersion;
  const int fits = state_.flags.MinFormat;
  if (version >= fits) return true;
  if (which == 3) {
    if (!Prompt(StrPrintf("The format version is %d but data fits format %d or higher.\n Version "
                          "number will be upgraded in order to write to ROM.\nProceed?",
                          version, fits)))
      return false;
  } else if (!Prompt(StrPrintf(
                 "The format version is %d but data fits format %d or higher.\n Upgrade format?",
                 version, fits))) {
    return true;  // the command runs with the old version
  }
  info.formatVersion = static_cast<std::uint8_t>(fits);
  if (which == 2) return true;  // Save Data rebuilds the image itself
  return WriteROMForm(state_.flags, info, state_.SROMContents) != 0;
}

void ROMApp::handleEvent(tv::Event& event) {
  // The base class goes first and may consume the event; what is left is looked at only if it is
  // still a command.
  tv::Application::handleEvent(event);
  if (event.what != tv::evCommand) return;
  EditorFlags& flags = state_.flags;
  const tv::Command command = event.message.command;
  switch (command) {
    case cmReadDevice: {
      // Cancel in the chooser, or a failed discovery, changes nothing: the
      // data shown keeps the flags it was shown with.
      const EditorFlags before = flags;
      flags.MinFormat = 1;
      // GetROMForm clears editFlag when the user declines an upgrade, so an engineering session
      // gets it back here before the next decoding.
      if (state_.engineer) flags.editFlag = 1;
      flags.EnableModem = 0;
      flags.ChangeTuples = 1;
      // ChooseSROM also returns true when the read or the decoding failed. The old data is gone by
      // then, so the old flags must not come back.
      if (!ChooseSROM(*this, state_)) flags = before;
      break;
    }
    case cmLoad: {
      const EditorFlags before = flags;  // put back when the load does not complete
      flags.MinFormat = 1;
      if (state_.engineer) flags.editFlag = 1;
      flags.IDSupported = 1;
      flags.CardBusDevices = flags.DualFuncDevices = flags.MagicDevices = 0;
      flags.EnableModem = 0;
      flags.ChangeTuples = 1;
      Load(*this, state_, before);
      break;
    }
    case cmCreateTemplate:
      flags.MinFormat = 1;
      if (state_.engineer) flags.editFlag = 1;
      flags.EnableModem = 0;
      CreateTemplate(*this, state_);
      break;
    case cmByteMap:
      if (UpgradeQuestion(1)) ByteMap(*this, state_);
      break;
    case cmSaveSROM:
      if (UpgradeQuestion(1)) SaveROM(*this, state_);
      break;
    case cmSaveData:
      if (UpgradeQuestion(2)) SaveData(*this, state_);
      break;
    case cmWrite:
      if (UpgradeQuestion(3)) WriteROM(state_);
      break;
    default:
      // Returns without clearing the event, so a command unknown here stays available to others.
      return;
  }
  clearEvent(event);
}

}  // namespace tessera
