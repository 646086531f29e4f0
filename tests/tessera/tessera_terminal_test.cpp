// The real editor on a real terminal (a tmux pane), under the terminal
// types and sizes people use (support/editor_terminals.h): the menus with
// and without the hidden switch, the greyed Save ROM, the hints on the
// status line, Alt-X with exit status 1 and the terminal given back in line
// mode; the control keys taken as keys and the terminal's strings dropped
// while a line has the focus; a terminal that cannot move its cursor
// refused with status 1; the terminal closed under the editor ends it.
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

// Ctrl-C, Ctrl-\, Ctrl-S, Ctrl-Q and Ctrl-Z typed into the file name line
// of Load are keys that the line does not take: the editor neither ends
// nor stops nor freezes its screen, and the line keeps exactly the letters
// typed. A title report (Esc ] 0;title BEL), a DCS string and an APC string
// leave nothing in the line either (their splits over reads are the
// decoder's tests).
TEST_P(TesseraTerminal, ControlKeysAndTerminalStringsLeaveTheLineAsTyped) {
  auto pane = Start({"engineermode"});
  OpenMenu(*pane, "M-f", "Quit");
  pane->Keys("l");
  ASSERT_TRUE(pane->WaitFor("File to load")) << pane->Screen();
  pane->Keys("ab", true);
  pane->Keys("C-c");
  pane->Bytes("1c 13");  // Ctrl-\, Ctrl-S
  pane->Keys("cd", true);
  ASSERT_TRUE(pane->WaitFor("abcd")) << "the screen goes on after Ctrl-S\n" << pane->Screen();
  pane->Bytes("11 1a");                             // Ctrl-Q, Ctrl-Z
  pane->Bytes("1b 5d 30 3b 74 69 74 6c 65 07");     // Esc ] 0;title BEL
  pane->Bytes("1b 50 31 24 72 30 6d 1b 5c");        // Esc P 1$r0m ST
  pane->Bytes("1b 5f 47 69 3d 31 3b 4f 4b 1b 5c");  // an APC string
  pane->Keys("ef", true);
  ASSERT_TRUE(pane->WaitFor("abcdef")) << pane->Screen();
  const std::string screen = pane->Screen();
  EXPECT_TRUE(Has(screen, "File to load")) << screen;
  for (const char* leaked : {"0;e", "title", "1$r", "0m", "Gi=", ";OK"})
    EXPECT_FALSE(Has(screen, leaked)) << leaked << "\n" << screen;
  pane->Keys("Escape");
  ASSERT_TRUE(pane->WaitFor("F10 Menu")) << pane->Screen();
  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);
  const std::string settings = pane->TerminalSettings();
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-isig"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-ixon"), std::string::npos) << settings;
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
