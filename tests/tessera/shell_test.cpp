// The editor's shell on the headless screen: the menu trees, the command
// sets, the hints, the dispatch and its upgrade questions.
#include <gtest/gtest.h>

#include "device_list.h"
#include "editor_ui.h"
#include "rom_app.h"
#include "support/model_fixture.h"
#include "switch.h"
#include "tv/headless_screen.h"
#include "tv/menu.h"

using namespace tessera;

namespace {

// Keeps one EditorState for the test, while each test makes its own screen and ROMApp on top of
// it. The app works on this state directly, so a test can set flags before or after creating it
// and read the results after run().
class Shell : public ::testing::Test {
 protected:
  void TearDown() override {
    // The record points at TemplateList once an app was made, so both are reset together and no
    // controllers stay reachable through it.
    state.TemplateList.clear();
    InitROMInfo(state.CurrInfo);
  }
  // The names of a menu's items.
  static std::vector<std::string> Items(const tv::MenuItem& menu) {
    std::vector<std::string> names;
    // The names keep their tildes, which mark the hot key letter, so the expected lists contain
    // them too.
    for (const tv::MenuItem& item : menu.subMenu) names.push_back(item.name);
    return names;
  }

  // The editor's state, at its start values: no switch given.
  EditorState state;
};

TEST_F(Shell, WithoutTheSwitchTheReducedTree) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  const auto& menu = app.menuBar()->menu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].name, "~F~ILE");
  EXPECT_EQ(Items(menu[0]), (std::vector<std::string>{"~S~ave ROM", "~Q~uit"}));
  EXPECT_EQ(menu[1].name, "S~R~OM");
  EXPECT_EQ(menu[1].helpCtx, tv::hcNoContext);
  EXPECT_EQ(Items(menu[1]), (std::vector<std::string>{"~R~ead Device"}));
  EXPECT_FALSE(app.commandEnabled(cmSaveSROM));
  EXPECT_TRUE(app.commandEnabled(cmReadDevice));
  // Creating the app is what connects the record to the template list.
  EXPECT_EQ(state.CurrInfo.devices, &state.TemplateList);
  app.paint();
  // On the screen the tildes are gone, and only the letters between them remain.
  EXPECT_EQ(screen.line(0).substr(0, 12), "  FILE  SROM");
  EXPECT_EQ(screen.line(24).substr(0, 21), " Alt-X Exit  F10 Menu");
}

TEST_F(Shell, WithTheSwitchTheFullTreeWithItsHelpContexts) {
  // Has to be set before the app is created, because the menu tree is chosen then.
  state.flags.editFlag = 1;
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  const auto& menu = app.menuBar()->menu();
  EXPECT_EQ(Items(menu[0]),
            (std::vector<std::string>{"Save ~D~ata", "Save ~S~ROM", "~L~oad", "~Q~uit"}));
  EXPECT_EQ(Items(menu[1]), (std::vector<std::string>{"~R~ead Device", "~C~reate Template",
                                                      "~B~yte map", "~W~rite"}));
  EXPECT_EQ(menu[0].helpCtx, 1000);
  EXPECT_EQ(menu[1].helpCtx, 1005);
  // Commands and help contexts are checked as plain numbers, so renumbering a constant shows up
  // here. The contexts run in menu order: 1000 for the first menu with 1001-1004 for its items,
  // 1005 for the second with 1006-1009. The status line finds its hints by the same numbers.
  const std::vector<std::pair<tv::Command, tv::HelpCtx>> items = {
      {menu[0].subMenu[0].command, menu[0].subMenu[0].helpCtx},
      {menu[0].subMenu[1].command, menu[0].subMenu[1].helpCtx},
      {menu[0].subMenu[2].command, menu[0].subMenu[2].helpCtx},
      {menu[0].subMenu[3].command, menu[0].subMenu[3].helpCtx},
      {menu[1].subMenu[0].command, menu[1].subMenu[0].helpCtx},
      {menu[1].subMenu[1].command, menu[1].subMenu[1].helpCtx},
      {menu[1].subMenu[2].command, menu[1].subMenu[2].helpCtx},
      {menu[1].subMenu[3].command, menu[1].subMenu[3].helpCtx}};
  EXPECT_EQ(items, (std::vector<std::pair<tv::Command, tv::HelpCtx>>{{255, 1001},
                                                                     {254, 1002},
                                                                     {1008, 1003},
                                                                     {1, 1004},
                                                                     {252, 1006},
                                                                     {1013, 1007},
                                                                     {248, 1008},
                                                                     {253, 1009}}));
  EXPECT_EQ(menu[0].subMenu[3].keyCode, tv::kbAltX);
  // At the start these four are off, while loading, reading a device and creating a template are
  // available.
  for (tv::Command c : {cmSaveData, cmByteMap, cmSaveSROM, cmWrite})
    EXPECT_FALSE(app.commandEnabled(c)) << c;
  for (tv::Command c : {cmLoad, cmReadDevice, cmCreateTemplate}) EXPECT_TRUE(app.commandEnabled(c));
}

TEST_F(Shell, HintsByHelpContextAndTheByteMapByDataMode) {
  // The line follows DataMode itself, not a copy: the loop below changes the mode after the line
  // was made and expects other hints.
  HelpStatusLine line(tv::Rect(0, 24, 80, 25), {}, state.flags.DataMode);
  // 1008 is left out because its text depends on the data mode. The last two entries show that a
  // context without a hint gives an empty text.
  const std::pair<tv::HelpCtx, const char*> hints[] = {
      {1000, "Save or load SROM data"},
      {1001, "Save currently entered data to disk"},
      {1002, "Save exact SROM contents to disk"},
      {1003, "Load SROM data from disk"},
      {1004, "Exit to DOS"},
      {1005, "Command for viewing SROMs of adapters on the machine"},
      {1006, "Choose an SROM to view"},
      {1007, "Create a template file for writing to the SROM later"},
      {1009, "Write the currently displayed data to the chosen SROM"},
      {0, ""},
      {1010, ""}};
  for (const auto& [context, text] : hints) EXPECT_EQ(line.hint(context), text) << context;
  const char* byteMap[] = {"Display a byte map of the template file",
                           "Display a byte map of the chosen SROM",
                           "Display a byte map of the created template"};
  for (std::uint16_t mode = 0; mode < 3; ++mode) {
    state.flags.DataMode = mode;
    EXPECT_EQ(line.hint(1008), byteMap[mode]);
  }
}

TEST_F(Shell, CommandsPrepareTheFlags) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  // The flags start with values other than the expected ones, so each check below proves that the
  // command changed them.
  state.engineer = 1;
  state.flags.editFlag = 0;
  state.flags.MinFormat = 4;
  state.flags.EnableModem = 1;
  // Create Template puts its window on the desktop; the menu stays usable.
  screen.post(tv::Event::command(cmCreateTemplate));
  // Events are handled in the order they were queued, so the picture is taken after the window
  // opens and before the quit.
  screen.snapshot();
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();
  EXPECT_EQ(state.flags.editFlag, 1);
  EXPECT_EQ(state.flags.MinFormat, 1);
  EXPECT_EQ(state.flags.EnableModem, 0);
  // 2 is the mode whose byte map hint speaks of the created template.
  EXPECT_EQ(state.flags.DataMode, 2);
  ASSERT_EQ(screen.snapshots().size(), 1u);
  // Looks through all rows, so the test does not depend on where the window is placed.
  bool shown = false;
  for (const std::string& l : screen.snapshots()[0].lines)
    shown |= l.find("Adapters sharing SROM") != std::string::npos;
  EXPECT_TRUE(shown);
}

// Write on data whose version is below what it fits asks first; No writes
// nothing, Yes upgrades the version (the rebuild must succeed).
TEST_F(Shell, WriteAsksToUpgradeTheFormat) {
  struct Case {
    tv::KeyCode answer;
    int versionAfter;
    bool runs;
  };
  const Case cases[] = {{'n', 2, false}, {'y', 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versionAfter);
    tv::HeadlessScreen screen;
    EditorUi ui;
    ROMApp app(screen, state);
    // The state outlives the app of the first case, so the list, the version and MinFormat are all
    // set up again. The case with yes would otherwise start from what the first one left.
    state.TemplateList.clear();
    state.TemplateList.push_back(MakeDevice(0x2019, 0));
    state.TemplateList[0]->SetDefault();
    // One medium is needed, because WriteROMForm refuses a controller without media and the
    // upgrade would then not go through.
    state.TemplateList[0]->media.push_back(state.TemplateList[0]->DefMedData(0));
    state.CurrInfo.formatVersion = 2;
    state.flags.MinFormat = 4;
    screen.post(tv::Event::command(cmWrite));
    screen.snapshot();
    screen.key(c.answer);
    // The first picture shows the question, this one what the answer led to. After no, nothing
    // more should appear.
    screen.snapshot();
    // Only the path after yes ends in a message that has to be closed before the quit.
    if (c.runs) screen.key(tv::kbEnter);
    screen.post(tv::Event::command(tv::cmQuit));
    app.run();
    EXPECT_EQ(state.CurrInfo.formatVersion, c.versionAfter);
    const auto& shots = screen.snapshots();
    ASSERT_EQ(shots.size(), 2u);
    std::string first, second;
    for (const std::string& l : shots[0].lines) first += l + "\n";
    for (const std::string& l : shots[1].lines) second += l + "\n";
    EXPECT_NE(first.find("Warning"), std::string::npos) << first;
    EXPECT_NE(first.find("Proceed?"), std::string::npos) << first;
    // Yes goes on to the write, which finds no board chosen.
    EXPECT_EQ(second.find("No adapters defined") != std::string::npos, c.runs) << second;
  }
}

}  // namespace
