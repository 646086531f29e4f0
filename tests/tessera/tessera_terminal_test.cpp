// The real editor on a real terminal (a tmux pane), under the terminal
// types and sizes people use (support/editor_terminals.h): the menus with
// and without the hidden switch, the greyed Save ROM, the hints on the
// status line, Alt-X with exit status 1 and the terminal given back in line
// mode; a terminal that cannot move its cursor refused with status 1; the
// terminal closed under the editor ends it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/editor_terminals.h"
#include "support/tmux_pane.h"

namespace {

class TesseraTerminal : public ::testing::TestWithParam<EditorTerminal> {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the editor on the terminal of the test's parameter and dismisses
  // the banner.
  std::unique_ptr<TmuxPane> Start(const std::vector<std::string>& args, bool ignoreHangup = false) {
    const EditorTerminal& t = GetParam();
    auto pane =
        std::make_unique<TmuxPane>(TESSERA_PATH, args, std::vector<std::string>{"TERM=" + t.term},
                                   "", 80, t.rows, ignoreHangup);
    EXPECT_TRUE(pane->WaitFor("tessera 1.0")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("F10 Menu")) << pane->Screen();
    return pane;
  }
  // Opens a menu with its Alt letter and returns the screen once `shows` is on it.
  std::string OpenMenu(TmuxPane& pane, const std::string& key, const std::string& shows) {
    pane.Keys(key);
    EXPECT_TRUE(pane.WaitFor(shows)) << pane.Screen();
    return pane.Screen();
  }
};

bool Has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

TEST_P(TesseraTerminal, WithoutTheSwitchOnlyReadingAndSavingARom) {
  auto pane = Start({});
  std::string file = OpenMenu(*pane, "M-f", "Quit");
  EXPECT_TRUE(Has(file, "Save ROM"));
  EXPECT_FALSE(Has(file, "Save Data"));
  EXPECT_FALSE(Has(file, "Load"));
  // Save ROM is highlighted first and greyed (no SROM read yet); its hint
  // is on the status line.
  EXPECT_TRUE(Has(file, "Save exact SROM contents to disk"));
  const std::string colours = pane->Screen(true);
  const std::size_t item = colours.find("Save ROM");
  ASSERT_NE(item, std::string::npos);
  const std::size_t quit = colours.find("Quit");
  // The two items are drawn in different colours: the escapes before them differ.
  EXPECT_NE(colours.substr(colours.rfind('\x1b', item), item - colours.rfind('\x1b', item)),
            colours.substr(colours.rfind('\x1b', quit), quit - colours.rfind('\x1b', quit)));
  pane->Keys("Down");
  EXPECT_TRUE(pane->WaitFor("Exit to DOS"));
  pane->Keys("Escape");
  pane->Keys("Escape");

  std::string srom = OpenMenu(*pane, "M-r", "Read Device");
  EXPECT_FALSE(Has(srom, "Create Template"));
  EXPECT_FALSE(Has(srom, "Write"));
  EXPECT_TRUE(Has(srom, "Choose an SROM to view"));
  pane->Keys("Escape");
  pane->Keys("Escape");

  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);
  const std::string settings = pane->TerminalSettings();
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_NE(settings.find(" echo"), std::string::npos) << settings;
}

TEST_P(TesseraTerminal, TheSwitchGivesTheFullMenus) {
  for (const std::string arg : {"engineermode", "ENGINEERMODE", "engineermodeandmore"}) {
    SCOPED_TRACE(arg);
    auto pane = Start({arg});
    std::string file = OpenMenu(*pane, "M-f", "Quit");
    EXPECT_TRUE(Has(file, "Save Data"));
    EXPECT_TRUE(Has(file, "Save SROM"));
    EXPECT_TRUE(Has(file, "Load"));
    pane->Keys("Right");
    EXPECT_TRUE(pane->WaitFor("Create Template")) << pane->Screen();
    const std::string srom = pane->Screen();
    EXPECT_TRUE(Has(srom, "Byte map"));
    EXPECT_TRUE(Has(srom, "Write"));
    // The first item of the menu is highlighted with its hint.
    EXPECT_TRUE(Has(srom, "Choose an SROM to view"));
    pane->Keys("Down");
    EXPECT_TRUE(pane->WaitFor("Create a template file for writing to the SROM later"));
    pane->Keys("Down");
    EXPECT_TRUE(pane->WaitFor("Display a byte map of the chosen SROM"));
    pane->Keys("Escape");
    pane->Keys("Escape");
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
}

TEST_P(TesseraTerminal, AnUnknownArgumentBeforeTheSwitchLeavesItOff) {
  auto pane = Start({"bogus", "engineermode"});
  std::string file = OpenMenu(*pane, "M-f", "Quit");
  EXPECT_FALSE(Has(file, "Save Data"));
  pane->Keys("Escape");
  pane->Keys("Escape");
  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);
}

// With SIGHUP ignored (as under nohup) the closed terminal is seen as the end
// of its input: the editor ends as after Quit, instead of reading on.
TEST_P(TesseraTerminal, ClosingTheTerminalEndsTheEditor) {
  auto pane = Start({}, /*ignoreHangup=*/true);
  // A menu open: its loop ends too.
  pane->Keys("M-r");
  ASSERT_TRUE(pane->WaitFor("Read Device")) << pane->Screen();
  pane->CloseTerminal();
  EXPECT_EQ(pane->ExitStatus(5), 1) << "ended as after Quit, not reading on";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TesseraTerminal, ::testing::ValuesIn(kEditorTerminals),
                         EditorTerminalName);

TEST(TesseraProgram, ATerminalThatCannotMoveItsCursorIsRefused) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane(TESSERA_PATH, {}, {"TERM=dumb"});
  EXPECT_EQ(pane.ExitStatus(), 1);
  std::string s = pane.Screen();
  for (char& ch : s)
    if (ch == '\n') ch = ' ';
  EXPECT_NE(s.find("tessera: the terminal \"dumb\" (TERM) cannot move its cursor"),
            std::string::npos)
      << pane.Screen();
}

TEST(TesseraProgram, TheHiddenSwitchIsNotInTheProgramFile) {
  std::ifstream in(TESSERA_PATH, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 10000u);
  EXPECT_EQ(bytes.find("engineermode"), std::string::npos);
  EXPECT_EQ(bytes.find("ENGINEERMODE"), std::string::npos);
}

}  // namespace
