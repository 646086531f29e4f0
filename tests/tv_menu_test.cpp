// The menu bar, its boxes and the status line: greyed commands, hints of
// the help contexts, keys and clicks that choose commands, quitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tv_harness.h"

namespace {

using namespace tv;

// An application that records the commands that reach it.
class RecordingApp : public Application {
 public:
  using Application::Application;
  // The base class goes first, so a command it deals with itself, such as cmQuit, is not recorded.
  // That is why the Alt-X that ends a run never shows up in the expected lists.
  void handleEvent(Event& event) override {
    Application::handleEvent(event);
    if (event.what == evCommand) {
      commands.push_back(event.message.command);
      clearEvent(event);
    }
  }
  std::vector<Command> commands;
};

struct MenuHarness {
  // The application keeps working on the screen it is given here, so screen must stay declared
  // before app: members are built in that order and destroyed in reverse.
  MenuHarness() : app(screen, tvtest::testMenuBar, tvtest::testStatusLine) {}
  HeadlessScreen screen;
  RecordingApp app;
  // Runs the script, which ends with Alt-X.
  void run() {
    // Keys are queued first and read once the loop runs. Without a final Alt-X the loop would use
    // up the script and throw ScriptExhausted.
    screen.key(kbAltX);
    app.run();
  }
  const Snapshot& shot(std::size_t i) const { return screen.snapshots().at(i); }
};

// Columns [from, from + n) of a line.
std::string columns(const std::string& line, int from, int n) {
  // Box-drawing characters take three bytes in UTF-8, so byte offsets are not columns. Decoding
  // first makes one element per column.
  std::u32string chars = decodeUtf8(line);
  std::string out;
  // Stops at the end of the line, so a range that reaches past it gives a shorter string instead
  // of failing.
  for (int i = from; i < from + n && i < int(chars.size()); ++i)
    appendUtf8(out, chars[std::size_t(i)]);
  return out;
}

TEST(TvMenuTest, BarAndStatusLineAsDrawn) {
  MenuHarness m;
  m.app.paint();
  EXPECT_EQ(columns(m.screen.line(0), 0, 16), "  File  Board   ");
  EXPECT_EQ(columns(m.screen.line(24), 0, 22), " Alt-X Exit  F10 Menu ");
}

TEST(TvMenuTest, OpenBoxShowsItemsAndGreysDisabledCommands) {
  MenuHarness m;
  m.app.disableCommands({tvtest::cmSave});
  m.screen.keys({altKey('f'), kbDown});  // opens File, moves from Save to Open
  m.screen.snapshot();
  // The first Esc already closes the whole menu; the second finds nothing open and does no harm.
  m.screen.keys({kbEsc, kbEsc});
  m.run();
  const Snapshot& s = m.shot(0);
  const std::vector<std::string> box = {
      "┌─────────────┐", "│ Save        │", "│ Open        │",
      "├─────────────┤", "│ Quit  Alt-X │", "└─────────────┘",
  };
  std::vector<std::string> shown;
  // The box hangs directly under the bar: six rows from screen row 1, 15 columns from column 1.
  // Save is therefore on row 2, Open on row 3 and Quit, below the separator, on row 5.
  for (int y = 1; y <= 6; ++y) shown.push_back(columns(s.lines[std::size_t(y)], 1, 15));
  EXPECT_EQ(shown, box);
  struct Case {
    const char* what;
    Point where;
    // The high hex digit is the background and the low one the foreground: 0x74 is red on light
    // grey, 0x24 red on green.
    Attr attr;
  };
  for (const Case& c : std::vector<Case>{
           {"disabled item: dark grey", {4, 2}, 0x78},
           {"disabled item's hot letter is not red", {3, 2}, 0x78},
           {"highlighted item: black on green", {4, 3}, 0x20},
           {"hot letter of the highlighted item", {3, 3}, 0x24},
           {"enabled item", {4, 5}, 0x70},
           {"hot letter of an enabled item: red", {3, 5}, 0x74},
           {"open title highlighted", {3, 0}, 0x20},
       })
    EXPECT_EQ(s.attrAt(c.where), c.attr) << c.what;
  EXPECT_TRUE(m.app.commands.empty());
}

TEST(TvMenuTest, ChoosingItemsSendsTheirCommandsUnlessDisabled) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool saveEnabled;
    std::vector<Command> sent;
  };
  // A box opens with its first item highlighted, and movement wraps at both ends. In
  // "left_wraps_to_last_title" Left goes from File to Board, whose box opens on Read, and Up wraps
  // to the last item, cmMap. In "down_skips_separator" two Downs go from Save over Open to Quit;
  // cmQuit is handled by the application, so the expected list is empty.
  const std::vector<Case> cases = {
      {"enter_on_first_item", {altKey('f'), kbEnter}, true, {tvtest::cmSave}},
      {"enter_on_disabled_item_does_nothing", {altKey('f'), kbEnter, kbEsc, kbEsc}, false, {}},
      {"hot_letter_in_box", {altKey('f'), 'o'}, true, {tvtest::cmOpen}},
      {"hot_letter_of_disabled_item", {altKey('f'), 's', kbEsc, kbEsc}, false, {}},
      {"f10_then_right_then_down_enter", {kbF10, kbRight, kbDown, kbEnter}, true, {tvtest::cmRead}},
      {"down_skips_separator", {altKey('f'), kbDown, kbDown, kbEnter}, true, {}},
      {"left_wraps_to_last_title", {altKey('f'), kbLeft, kbUp, kbEnter}, true, {tvtest::cmMap}},
      {"alt_letter_of_second_title", {altKey('b'), 'm'}, true, {tvtest::cmMap}},
      {"esc_twice_leaves", {altKey('b'), kbEsc, kbEsc}, true, {}},
  };
  for (const Case& c : cases) {
    // A new harness for each case, so that neither recorded commands nor a disabled Save carry
    // over to the next one.
    MenuHarness m;
    if (!c.saveEnabled) m.app.disableCommand(tvtest::cmSave);
    for (KeyCode k : c.keys) m.screen.key(k);
    m.run();
    // "down_skips_separator" chose Quit: the run ended there.
    std::vector<Command> sent = m.app.commands;
    EXPECT_EQ(sent, c.sent) << c.name;
  }
}

TEST(TvMenuTest, EnablingACommandTakesEffectInTheOpenMenu) {
  MenuHarness m;
  m.app.disableCommand(tvtest::cmSave);
  m.screen.keys({altKey('f'), kbEnter, kbEsc, kbEsc});
  m.run();
  EXPECT_TRUE(m.app.commands.empty());
  // The command is enabled between two runs of the same application. The same keys that sent
  // nothing in the first run must now send cmSave, so the menu has to look up the state again.
  m.app.enableCommand(tvtest::cmSave);
  m.screen.keys({altKey('f'), kbEnter});
  m.run();
  EXPECT_EQ(m.app.commands, std::vector<Command>{tvtest::cmSave});
}

TEST(TvMenuTest, MouseOpensATitleAndChoosesAnItem) {
  MenuHarness m;
  m.screen.click({9, 0});  // "Board"
  m.screen.snapshot();
  // Row 1 is the top border of the box and row 2 its first item, so row 3 is the second. The
  // picture is taken before this click because choosing an item closes the box.
  m.screen.click({10, 3});  // second item of its box: Byte map
  m.run();
  EXPECT_NE(m.shot(0).lines[2].find("Read"), std::string::npos);
  EXPECT_EQ(m.app.commands, std::vector<Command>{tvtest::cmMap});
}

TEST(TvMenuTest, ClickOutsideAnOpenMenuClosesIt) {
  MenuHarness m;
  m.screen.click({2, 0});
  m.screen.click({60, 15});
  m.screen.snapshot();
  m.run();
  // Row 2 is where Save would stand if the File box were still open.
  EXPECT_EQ(m.shot(0).lines[2].find("Save"), std::string::npos);
  EXPECT_TRUE(m.app.commands.empty());
}

TEST(TvMenuTest, StatusLineShowsTheHintOfTheHighlightedEntry) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    const char* hint;
  };
  const std::vector<Case> cases = {
      {"no_menu", {}, ""},
      {"f10_highlights_first_title", {kbF10}, "File commands"},
      {"box_first_item", {altKey('f')}, "Save the data"},
      {"box_second_item", {altKey('f'), kbDown}, "Open a file"},
      {"box_last_item", {altKey('f'), kbUp}, "Leave the program"},
      {"other_title", {kbF10, kbRight}, "Board commands"},
      {"other_box", {altKey('b'), kbDown}, "Show the bytes"},
  };
  for (const Case& c : cases) {
    MenuHarness m;
    for (KeyCode k : c.keys) m.screen.key(k);
    m.screen.snapshot();
    m.screen.keys({kbEsc, kbEsc});
    m.run();
    const std::string line = m.shot(0).lines[24];
    // The bar before the hint belongs to the hint: with an empty hint the line ends after the
    // status items.
    const std::string expected =
        std::string(" Alt-X Exit  F10 Menu ") + (*c.hint ? std::string("│ ") + c.hint : "");
    // The width is counted in characters, not bytes. With "File commands" the expected text is 22
    // + 2 + 13 = 37 columns but 39 bytes, because the bar takes three.
    EXPECT_EQ(columns(line, 0, int(decodeUtf8(expected).size())), expected) << c.name;
    // The rest of the row must be blank, so that no part of an earlier hint can remain. The 80 is
    // just an upper limit: starting at 37, columns() stops at the end of the line after 43
    // characters.
    EXPECT_EQ(columns(line, int(decodeUtf8(expected).size()), 80),
              std::string(80 - decodeUtf8(expected).size(), ' '))
        << c.name;
  }
}

TEST(TvMenuTest, StatusLineKeysAndClicks) {
  struct Case {
    const char* name;
    std::function<void(HeadlessScreen&)> script;
    std::vector<Command> sent;
  };
  const std::vector<Case> cases = {
      {"alt_x_quits", [](HeadlessScreen&) {}, {}},
      {"click_on_f10_opens_the_menu",
       [](HeadlessScreen& s) {
         // Column 14 lies in "F10 Menu", which fills columns 12 to 21. The click acts like the F10
         // key and only highlights File, so the first Enter opens the box and the second chooses
         // Save.
         s.click({14, 24});
         s.key(kbEnter);
         s.key(kbEnter);
       },
       {tvtest::cmSave}},
      {"item_shortcut_works_without_menu",
       [](HeadlessScreen& s) {
         s.key(kbF10);
         s.key(kbEsc);
       },
       {}},
  };
  for (const Case& c : cases) {
    MenuHarness m;
    c.script(m.screen);
    m.run();  // ends with Alt-X: the run returning is the check
    EXPECT_EQ(m.app.commands, c.sent) << c.name;
  }
}

TEST(TvMenuTest, DisabledQuitKeepsTheLoopRunning) {
  MenuHarness m;
  m.app.disableCommand(cmQuit);
  m.screen.key(kbAltX);
  m.screen.snapshot();
  // The exception is the proof here: it means the loop went on asking for input after Alt-X. The
  // snapshot queued behind the key was taken for the same reason.
  EXPECT_THROW(m.app.run(), ScriptExhausted) << "Alt-X does nothing while Quit is disabled";
  EXPECT_EQ(m.screen.snapshots().size(), 1u);
  EXPECT_EQ(m.screen.snapshots()[0].attrAt({1, 24}), 0x78) << "the Exit item is greyed";
}

// A dialog that ends its run with any command it is sent.
class EndingDialog : public Dialog {
 public:
  using Dialog::Dialog;
  void handleEvent(Event& event) override {
    Dialog::handleEvent(event);
    // Commands that the base class leaves over, such as cmRead, end the run here, so execView
    // returns the command of the pressed button.
    if (event.what == evCommand) {
      endModal(event.message.command);
      clearEvent(event);
    }
  }
};

TEST(TvMenuTest, ButtonsFollowTheCommandSet) {
  MenuHarness m;
  m.app.disableCommand(tvtest::cmRead);
  EndingDialog d(Rect(10, 3, 50, 12), "Board");
  Button* read = d.insert(std::make_unique<Button>(Rect(2, 2, 12, 4), "~R~ead", tvtest::cmRead));
  d.insert(std::make_unique<Button>(Rect(14, 2, 24, 4), "O~K~", cmOK, bfDefault));
  EXPECT_TRUE(read->getState(sfDisabled)) << "created while its command is disabled";
  m.screen.key(altKey('r'));
  m.screen.snapshot();
  // The button starts at column 10 + 2 = 12 and at screen row 3 + 2 + 1 = 6, the 1 being the menu
  // bar; the click lands inside it.
  m.screen.click({15, 6});
  m.screen.key(kbEsc);
  EXPECT_EQ(m.app.execView(d), cmCancel) << "neither Alt-R nor a click pressed it";
  EXPECT_EQ(m.shot(0).attrAt({15, 6}), 0x78) << "greyed";
  // The dialog is not running at this moment. Its second run must still find the button enabled,
  // although the button was created disabled.
  m.app.enableCommand(tvtest::cmRead);
  m.screen.key(altKey('r'));
  EXPECT_EQ(m.app.execView(d), tvtest::cmRead) << "pressed once the command was enabled";
  EXPECT_FALSE(read->getState(sfDisabled));
}

TEST(TvMenuTest, EscInADropDownClosesTheWholeMenu) {
  // The last entry leaves the menu with F10 instead of Esc; both must close the box and the bar in
  // one step.
  const std::vector<std::vector<KeyCode>> ways = {
      {altKey('f'), kbDown, kbEsc}, {kbF10, kbEnter, kbEsc}, {kbF10, kbDown, kbEsc}, {kbF10, kbEsc},
      {altKey('b'), kbF10},
  };
  for (const auto& keys : ways) {
    MenuHarness m;
    std::string name;
    for (KeyCode k : keys) {
      m.screen.key(k);
      name += keyName(k) + " ";
    }
    m.screen.snapshot();
    // With the bar still active, 'b' would open the Board menu and Enter
    // choose Read.
    m.screen.keys({'b', kbEnter});
    m.screen.snapshot();
    m.run();
    // Picture 0 is taken right after the closing key and picture 1 after the two further keys;
    // both must show an idle menu bar.
    for (std::size_t i = 0; i < 2; ++i) {
      const Snapshot& s = m.shot(i);
      // These columns hold the top border of the File box when it is open and the desktop pattern
      // when it is not.
      EXPECT_EQ(columns(s.lines[1], 1, 6), "░░░░░░") << name << "no box is open";
      EXPECT_EQ(s.attrAt({3, 0}), 0x70) << name << "no title is highlighted";
      EXPECT_EQ(s.attrAt({9, 0}), 0x70) << name << "no title is highlighted";
    }
    EXPECT_TRUE(m.app.commands.empty()) << name;
  }
}

TEST(TvMenuTest, ShortcutsActWhileAMenuIsOpen) {
  const std::vector<std::vector<KeyCode>> ways = {
      {altKey('f'), kbAltX},
      {altKey('f'), kbDown, kbAltX},
      {kbF10, kbAltX},
      {altKey('b'), kbDown, kbAltX},
  };
  for (const auto& keys : ways) {
    MenuHarness m;
    for (KeyCode k : keys) m.screen.key(k);
    std::string name;
    for (KeyCode k : keys) name += keyName(k) + " ";
    // No Alt-X after the script: the run ends only if the one in the menu
    // quit.
    EXPECT_NO_THROW(m.app.run()) << name;
    // Nothing is left in the script, so it was the last key, Alt-X, that ended the run.
    EXPECT_EQ(m.screen.pending(), 0u) << name;
  }
  // A disabled shortcut does nothing, and the menu stays open.
  MenuHarness m;
  m.app.disableCommand(cmQuit);
  m.screen.keys({altKey('f'), kbAltX});
  m.screen.snapshot();
  EXPECT_THROW(m.app.run(), ScriptExhausted);
  EXPECT_NE(m.shot(0).lines[2].find("Save"), std::string::npos);
}

TEST(TvMenuTest, EndOfInputWithAMenuOpenEndsTheRun) {
  MenuHarness m;
  m.screen.keys({altKey('f'), kbDown});
  // Ends the input without a quit key. The open menu has to give up waiting as well, or run()
  // would not return.
  m.screen.endOfInput();
  m.app.run();  // returning is the check
  EXPECT_TRUE(m.app.inputEnded());
}

}  // namespace
