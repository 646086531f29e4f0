// Every dialog and window that the editor builds, with the edit flag set
// (where the labels carry their hot letters) and for every model and
// medium: within one of them no hot letter is marked twice, so Alt with a
// letter always reaches the one control that shows it. The same for each
// menu of both menu trees. The dialogs that the editor builds and runs in
// one step (the questions, the file dialog, the ID block with its buttons)
// are looked at on the screen's first wait for a key.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "byte_map.h"
#include "cardbus.h"
#include "code_names_list.h"
#include "code_tables.h"
#include "command_fields.h"
#include "device_list.h"
#include "device_number.h"
#include "devinfo.h"
#include "dualfunc.h"
#include "editor_state.h"
#include "editor_ui.h"
#include "header_window.h"
#include "id_block_commands.h"
#include "idblock_dialog.h"
#include "magicblk.h"
#include "mediainfo.h"
#include "phy_shut.h"
#include "phyinfo.h"
#include "rom_app.h"
#include "srom_chooser.h"
#include "template_window.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/file_dialog.h"
#include "tv/headless_screen.h"
#include "tv/menu.h"
#include "tv/msgbox.h"
#include "tv/text_views.h"

using namespace tessera;

namespace {

// The marked letters of a view and the views inside it: button titles,
// labels, the items of check boxes and radio buttons.
void CollectMarks(const tv::View& view, std::map<char, std::vector<std::string>>& marks) {
  const auto add = [&](const std::string& text) {
    if (const char letter = tv::hotKey(text)) marks[letter].push_back(text);
  };
  if (const auto* button = dynamic_cast<const tv::Button*>(&view)) add(button->title());
  if (const auto* label = dynamic_cast<const tv::Label*>(&view)) add(label->text());
  if (const auto* cluster = dynamic_cast<const tv::Cluster*>(&view))
    for (const std::string& item : cluster->items()) add(item);
  if (const auto* group = dynamic_cast<const tv::Group*>(&view))
    for (const tv::View* child : group->children()) CollectMarks(*child, marks);
}

// "C: Enable ~C~LKRUN, ~C~ancel" for each letter marked more than once.
std::string Repeated(const std::map<char, std::vector<std::string>>& marks) {
  std::string report;
  for (const auto& [letter, texts] : marks) {
    if (texts.size() < 2) continue;
    report += std::string(1, letter) + ":";
    for (const std::string& text : texts) report += " \"" + text + "\"";
    report += "\n";
  }
  return report;
}

std::string RepeatedIn(const tv::View& view) {
  std::map<char, std::vector<std::string>> marks;
  CollectMarks(view, marks);
  return Repeated(marks);
}

std::string RepeatedInMenu(const std::vector<tv::MenuItem>& items) {
  std::map<char, std::vector<std::string>> marks;
  for (const tv::MenuItem& item : items)
    if (const char letter = tv::hotKey(item.name)) marks[letter].push_back(item.name);
  std::string report = Repeated(marks);
  for (const tv::MenuItem& item : items)
    if (item.isSubMenu()) report += RepeatedInMenu(item.subMenu);
  return report;
}

// A headless screen that looks at the innermost modal view each time the
// program waits for a key, before it gives the scripted one.
class InspectingScreen : public tv::HeadlessScreen {
 public:
  tv::Event waitEvent() override {
    if (tv::Application* app = tv::Application::current())
      if (tv::View* top = app->topView(); top && top != app) {
        seen.push_back(top);
        report += RepeatedIn(*top);
      }
    return HeadlessScreen::waitEvent();
  }
  std::vector<const tv::View*> seen;
  std::string report;
};

// The controller codes of the five models.
const std::uint16_t kCodes[] = {0x0014, 0x0009, 0x0019, 0x2019, 0x4019, 0x4119, 0x4819, 0x4919};

class HotLetters : public ::testing::Test {
 protected:
  void SetUp() override {
    state.flags.editFlag = 1;
    state.flags.DataMode = 2;
    ui = std::make_unique<EditorUi>(&state);
    app = std::make_unique<ROMApp>(screen, state);
  }
  void TearDown() override {
    app.reset();
    ui.reset();
    state.TemplateList.clear();
  }
  // Checks one built dialog or window.
  void Check(const std::string& name, const tv::View& view) {
    EXPECT_EQ(RepeatedIn(view), "") << name << ": hot letters marked more than once";
    ++checked;
  }
  // Runs what builds and runs a dialog, with Esc for its first key, and
  // checks the dialog it waited in.
  void CheckRun(const std::string& name, const std::function<void()>& run) {
    screen.seen.clear();
    screen.report.clear();
    screen.key(tv::kbEsc);
    run();
    EXPECT_FALSE(screen.seen.empty()) << name << ": no dialog waited for a key";
    EXPECT_EQ(screen.report, "") << name << ": hot letters marked more than once";
    ++checked;
  }

  InspectingScreen screen;
  EditorState state;
  std::unique_ptr<EditorUi> ui;
  std::unique_ptr<ROMApp> app;
  int checked = 0;
};

TEST_F(HotLetters, NoDialogMarksALetterTwice) {
  // The adapter windows, the media dialogs of every medium and the PHY
  // dialogs of each model.
  for (std::uint16_t code : kCodes) {
    const std::string model = "controller " + std::to_string(code);
    std::unique_ptr<Device> device = MakeDevice(code, 0);
    ASSERT_TRUE(device) << model;
    AdapterContext adapter;
    adapter.editable = true;
    const AdapterWindowKind kind = AdapterWindowOf(*device);
    if (kind.qs6700)
      Check(model + " adapter window", QS6700Info(adapter));
    else
      Check(model + " adapter window",
            DevInfoWin(adapter, kind.title, kind.resetSeq, kind.phyShutdown));
    if (device->mediaNames) {
      for (const CodeAndName* medium : *device->mediaNames) {
        std::unique_ptr<MediaBlock> block =
            device->DefMedData(static_cast<std::uint8_t>(medium->code & 0xFF));
        if (!block) continue;
        MediaWinContext context;
        context.editable = true;
        std::unique_ptr<TMediaInfo> dialog = MakeMediaInfo(*device, *block, context);
        ASSERT_TRUE(dialog) << model;
        Check(model + " medium " + std::string(medium->name), *dialog);
      }
    }
    if (std::unique_ptr<PhyInfoWin> phy = MakePhyInfoWin(*device, true))
      Check(model + " PHY dialog", *phy);
  }
  Check("PHY dialog", PhyInfoWin(true));
  Check("Kite PHY dialog", KitePhyInfoWin(true));
  Check("Kite2 PHY dialog", Kite2PhyInfoWin(true));
  Check("Meadow PHY dialog", MeadowPhyInfoWin(true));
  Check("reset sequence", ResetSeqWin(true));
  Check("PHY shutdown", PhyShutDownWin(true));
  Check("command fields", CommandFieldsWin(true));

  // The ID block's dialogs.
  int valid = 0;
  int latch = 0;
  Check("CardBus", TCardBus(true, valid));
  Check("function 0 options", TFunc0_HwOptionsWin(true, latch));
  Check("boot ROM size", TBROMSizeWin(true, 0));
  Check("boot ROM size, single latch", TBROMSizeWin(true, 1));
  Check("function 1 options", TFunc1_HwOptionsWin(true));
  Check("misc options", TMiscHwOptionsWin(true));
  Check("tuples offsets", TTuplesOffset(true, false));
  Check("tuples offsets with the modem", TTuplesOffset(true, true));
  std::uint8_t id = 0, subClass = 0, interface = 0;
  Check("modem information", TModemInfo(true, ModemCodes{id, subClass, interface}));
  Check("modem type", TModemType());
  Check("modem class code", TModemClassCode());
  for (int tuplesInSrom : {0, 1}) {
    state.flags.EnableIDBlock = 1;
    state.flags.CISSupp = 1;
    state.flags.SROMTuples = tuplesInSrom;
    state.flags.DualFuncDevices = 1;
    state.flags.EnableModem = 1;
    CheckRun("ID block, tuples in the " + std::string(tuplesInSrom ? "SROM" : "boot ROM"),
             [&] { IDBlockCommand(*app, state); });
  }
  std::array<std::uint8_t, 32> magic{};
  const srom::IeeeAddr address{};
  Check("Magic Packet block", TMagicBlock(true, MagicBlockState{valid, valid, magic, address}));

  // The editor's windows.
  state.flags.EnableMagicMode = 1;
  Check("header window", THeaderData(*app, state));
  Check("template window", TemplateData(*app, state));
  DeviceList* chosenSROM = nullptr;
  Device* chosenDev = nullptr;
  Check("SROM chooser", TSROMList(chosenSROM, chosenDev));
  int choice = 0;
  Check("code chooser", CodeNamesList(MediaNames, "Available Media", choice));
  const SromImage image{};
  Check("byte map", TByteMap(image, false));
  Check("byte map of a 4K SROM", TByteMap(image, true));

  // The questions, the message boxes and the file dialogs.
  CheckRun("tuples location", [] { TTuplesLocation(); });
  const DeviceList none;
  int number = 0;
  CheckRun("device number", [&] { AskDeviceNumber(*app, true, none, number); });
  CheckRun("space for the Magic Packet block", [] { TSpaceForMagic(); });
  for (std::uint16_t buttons : std::initializer_list<std::uint16_t>{
           tv::mfOKButton, tv::mfYesNoCancel, std::uint16_t(tv::mfYesButton | tv::mfNoButton),
           tv::mfOKCancel})
    CheckRun("message box " + std::to_string(buttons),
             [&] { tv::messageBox("Text", tv::mfInformation | buttons); });
  CheckRun("file dialog to save", [&] { app->ChooseFile("File to save data", tv::fdOKButton); });
  CheckRun("file dialog to load", [&] { app->ChooseFile("File to load", tv::fdOpenButton); });
  EXPECT_GT(checked, 40);
}

TEST(HotLettersOfMenus, NoMenuMarksALetterTwice) {
  for (bool fullTree : {false, true}) {
    const std::unique_ptr<tv::MenuBar> bar = ROMApp::initMenuBar(tv::Rect(0, 0, 80, 25), fullTree);
    ASSERT_TRUE(bar);
    EXPECT_EQ(RepeatedInMenu(bar->menu()), "") << (fullTree ? "full tree" : "reduced tree");
  }
}

}  // namespace
