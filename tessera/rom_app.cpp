#include "rom_app.h"

#include <cstdlib>

#include "editor_flags.h"
#include "file_commands.h"
#include "strfmt.h"
#include "switch.h"
#include "tv/menu.h"
#include "tv/msgbox.h"
#include "ui.h"

std::uint16_t DataMode = 1;
DeviceList TemplateList;
ROMApp* SROMApp = nullptr;

std::string HelpStatusLine::hint(tv::HelpCtx context) {
  switch (context) {
    case hcFileMenu: return "Save or load SROM data";
    case hcSaveData: return "Save currently entered data to disk";
    case hcSaveSROM: return "Save exact SROM contents to disk";
    case hcLoad: return "Load SROM data from disk";
    case hcQuit: return "Exit to DOS";
    case hcSromMenu: return "Command for viewing SROMs of adapters on the machine";
    case hcReadDevice: return "Choose an SROM to view";
    case hcCreateTemplate: return "Create a template file for writing to the SROM later";
    case hcByteMap:
      switch (DataMode) {
        case 0: return "Display a byte map of the template file";
        case 1: return "Display a byte map of the chosen SROM";
        default: return "Display a byte map of the created template";
      }
    case hcWrite: return "Write the currently displayed data to the chosen SROM";
    default: return "";
  }
}

std::unique_ptr<tv::MenuBar> ROMApp::initMenuBar(tv::Rect r) {
  using tv::menuItem;
  using tv::subMenu;
  r.b.y = r.a.y + 1;
  std::vector<tv::MenuItem> menu;
  if (EditFlag()) {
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
    menu = {subMenu("~F~ILE", hcFileMenu,
                    {menuItem("~S~ave ROM", cmSaveSROM, tv::kbNoKey, hcSaveSROM),
                     menuItem("~Q~uit", tv::cmQuit, tv::kbAltX, hcQuit)}),
            subMenu("S~R~OM", tv::hcNoContext,
                    {menuItem("~R~ead Device", cmReadDevice, tv::kbNoKey, hcReadDevice)})};
  }
  return std::make_unique<tv::MenuBar>(r, std::move(menu));
}

std::unique_ptr<tv::StatusLine> ROMApp::initStatusLine(tv::Rect r) {
  r.a.y = r.b.y - 1;
  return std::make_unique<HelpStatusLine>(
      r, std::vector<tv::StatusDef>{{0,
                                     0xFFFF,
                                     {tv::statusItem("~Alt-X~ Exit", tv::kbAltX, tv::cmQuit),
                                      tv::statusItem("~F10~ Menu", tv::kbF10, tv::cmMenu)}}});
}

ROMApp::ROMApp(tv::Screen& screen) : tv::Application(screen, initMenuBar, initStatusLine) {
  dataCommands += cmSaveData;
  dataCommands += cmByteMap;
  deviceCommands += cmSaveSROM;
  deviceCommands += cmWrite;
  disableCommands(dataCommands);
  disableCommands(deviceCommands);
  SROMApp = this;
  CurrInfo.devices = &TemplateList;
}

ROMApp::~ROMApp() {
  if (SROMApp == this) SROMApp = nullptr;
}

void ROMApp::outOfMemory() {
  Error("Out of memory");
  std::exit(1);
}

void ROMApp::Banner() {
  tv::messageBox(
      "\x03tessera 1.0\n\x03SROM editor for the\n\x03QS66xx-QS69xx controllers",
      tv::mfInformation | tv::mfOKButton);
}

void ROMApp::NotAvailable(const char* what) {
  tv::messageBox(StrPrintf("%s is not available in this version.", what),
                 tv::mfInformation | tv::mfOKButton);
}

bool ROMApp::UpgradeQuestion(int which) {
  const int version = CurrInfo.formatVersion;
  const int fits = MinFormat;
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
  CurrInfo.formatVersion = static_cast<std::uint8_t>(fits);
  if (which == 2) return true;  // Save Data rebuilds the image itself
  return WriteROMForm(CurrInfo, SROMContents) != 0;
}

void ROMApp::handleEvent(tv::Event& event) {
  tv::Application::handleEvent(event);
  if (event.what != tv::evCommand) return;
  const tv::Command command = event.message.command;
  switch (command) {
    case cmReadDevice: {
      // Cancel in the chooser, or a failed discovery, changes nothing: the
      // data shown keeps the flags it was shown with.
      const EditorFlagCopy before = EditorFlagCopy::Take();
      MinFormat = 1;
      if (engineer) EditFlag() = 1;
      EnableModem = 0;
      ChangeTuples = 1;
      sromChosen = false;
      ChooseSROM();
      if (!sromChosen) before.Restore();
      break;
    }
    case cmLoad:
      KeepFlagsBeforeLoad();  // put back when the load does not complete
      MinFormat = 1;
      if (engineer) EditFlag() = 1;
      IDSupported = 1;
      CardBusDevices = DualFuncDevices = MagicDevices = 0;
      EnableModem = 0;
      ChangeTuples = 1;
      Load();
      break;
    case cmCreateTemplate:
      MinFormat = 1;
      if (engineer) EditFlag() = 1;
      EnableModem = 0;
      CreateTemplate();
      break;
    case cmByteMap:
      if (UpgradeQuestion(1)) ByteMap();
      break;
    case cmSaveSROM:
      if (UpgradeQuestion(1)) SaveROM();
      break;
    case cmSaveData:
      if (UpgradeQuestion(2)) SaveData();
      break;
    case cmWrite:
      if (UpgradeQuestion(3)) WriteROM();
      break;
    default:
      return;
  }
  clearEvent(event);
}
