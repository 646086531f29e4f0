// End to end on a real terminal (a tmux pane): the ncursesw screen draws
// the message box and the file dialog, reads the keys that tmux sends
// whatever TERM says, works in 80 x 24 and 80 x 25, leaves the terminal as
// it found it after a normal exit and a fatal signal sent from outside,
// takes the control keys as keys (no signal keys, no flow control) and
// drops the strings that terminals send, refuses a terminal that cannot
// move its cursor, and ends when the terminal is closed under it. Skipped
// where tmux is not installed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_pane.h"
#include "tv/commands.h"

namespace {

std::string readFile(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the terminal is back in line mode with echo.
bool lineMode(const std::string& stty) {
  return stty.find(" icanon") != std::string::npos && stty.find(" echo ") != std::string::npos &&
         stty.find("-icanon") == std::string::npos;
}

// What tmux knows of the modes the program may have switched on: cursor
// keys and keypad in application (transmit) mode, mouse reporting, the
// alternate screen, the cursor shown.
const char* const modes =
    "keypad_cursor=#{keypad_cursor_flag} keypad=#{keypad_flag} mouse=#{mouse_any_flag} "
    "sgr=#{mouse_sgr_flag} alternate=#{alternate_on} cursor=#{cursor_flag}";
const char* const modesAsFound = "keypad_cursor=0 keypad=0 mouse=0 sgr=0 alternate=0 cursor=1";

class TvTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the probe; its pid and key log go to a folder of its own, which
  // goes with the probe started before it.
  TmuxPane& start(std::vector<std::string> env, int columns = 80, int rows = 25,
                  bool ignoreHangup = false, const std::string& cwd = "") {
    pane_.reset();
    dir_ = std::make_unique<TempDir>();
    pane_ = std::make_unique<TmuxPane>(TV_PROBE_PATH,
                                       std::vector<std::string>{*dir_ / "pid", *dir_ / "keys"},
                                       std::move(env), cwd, columns, rows, ignoreHangup);
    return *pane_;
  }
  void TearDown() override {
    pane_.reset();
    dir_.reset();
  }
  pid_t pid() const { return std::atoi(readFile(*dir_ / "pid").c_str()); }
  // The keys the probe was given, one name a line.
  std::vector<std::string> keysLogged() const {
    std::vector<std::string> out;
    std::istringstream in(readFile(*dir_ / "keys"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TvTerminalTest, DrawsTheBoxTakesKeysAndRestoresTheTerminal) {
  TmuxPane& p = start({});
  ASSERT_TRUE(p.WaitFor("Probe ready")) << p.Screen();
  const std::string s = p.Screen();
  EXPECT_NE(s.find("Confirm"), std::string::npos) << s;
  EXPECT_NE(s.find("╔"), std::string::npos) << "box characters in UTF-8\n" << s;
  EXPECT_NE(s.find("Alt-X Exit"), std::string::npos) << s;
  p.Keys("n");
  ASSERT_TRUE(p.WaitFor("░")) << s;
  p.Keys("M-x");
  EXPECT_EQ(p.ExitStatus(), 13) << "cmNo, then Alt-X ended the loop";
  EXPECT_TRUE(lineMode(p.TerminalSettings())) << p.TerminalSettings();
  EXPECT_EQ(p.Screen().find("Probe ready"), std::string::npos) << "the program's screen is gone";
  EXPECT_EQ(p.Display(modes), modesAsFound);
}

// SIGINT and SIGTERM sent from outside leave the terminal as a normal exit
// does, under the terminal types that switch keypad transmit mode on and
// those that do not.
TEST_F(TvTerminalTest, FatalSignalRestoresTheTerminal) {
  struct Case {
    const char* term;
    int signal;
  };
  for (const Case& c : std::vector<Case>{{"xterm-256color", SIGTERM},
                                         {"xterm-256color", SIGINT},
                                         {"screen-256color", SIGTERM},
                                         {"screen-256color", SIGINT},
                                         {"linux", SIGTERM},
                                         {"rxvt-unicode", SIGTERM}}) {
    const std::string name = std::string(c.term) + " " + strsignal(c.signal);
    TmuxPane& p = start({std::string("TERM=") + c.term});
    ASSERT_TRUE(p.WaitFor("Probe ready")) << name << "\n" << p.Screen();
    if (std::string(c.term) == "xterm-256color") {
      EXPECT_EQ(p.Display("#{keypad_cursor_flag}"), "1") << "keypad transmit mode while it runs";
    }
    ASSERT_GT(pid(), 0);
    ::kill(pid(), c.signal);
    EXPECT_EQ(p.ExitStatus(), 128 + c.signal) << name;
    EXPECT_TRUE(lineMode(p.TerminalSettings())) << name << "\n" << p.TerminalSettings();
    EXPECT_EQ(p.Display(modes), modesAsFound) << name;
    // The Linux console has no alternate screen: what was drawn stays there
    // after any exit.
    if (std::string(c.term) != "linux") {
      EXPECT_EQ(p.Screen().find("Probe ready"), std::string::npos) << name << ": screen is gone";
    }
  }
}

// The file dialog keeps its typed name through Home, End, Delete, the
// arrows with Ctrl, the function keys and unknown sequences, whatever TERM
// says: tmux sends its own sequences for them, not the ones that TERM's
// description lists.
TEST_F(TvTerminalTest, KeysInTheFileDialogUnderEveryTerminalType) {
  const std::vector<const char*> terms = {"xterm-256color", "screen-256color", "tmux-256color",
                                          "linux",          "vt100",           "rxvt-unicode"};
  for (const char* term : terms) {
    for (int rows : {24, 25}) {
      const std::string name = std::string(term) + " 80x" + std::to_string(rows);
      const TempDir folder;
      const std::filesystem::path files = folder.path();
      std::ofstream(files / "a.rom") << "x";
      TmuxPane& p = start({std::string("TERM=") + term}, 80, rows, false, files.string());
      ASSERT_TRUE(p.WaitFor("Probe ready")) << name << "\n" << p.Screen();
      p.Keys("n");
      ASSERT_TRUE(p.WaitFor("░")) << name;
      {
        // 80 x 24 is enough: menu bar, desktop and status line.
        const std::string s = p.Screen();
        std::vector<std::string> lines;
        std::istringstream in(s);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_GE(lines.size(), std::size_t(rows)) << name;
        EXPECT_NE(lines[std::size_t(rows - 1)].find("Alt-X Exit"), std::string::npos)
            << name << "\n"
            << s;
        EXPECT_NE(lines[0].find("FILE"), std::string::npos) << name << "\n" << s;
      }
      p.Keys("M-f");
      ASSERT_TRUE(p.WaitFor("Quit")) << name << "\n" << p.Screen();
      p.Keys("o");
      ASSERT_TRUE(p.WaitFor("Load")) << name << "\n" << p.Screen();
      p.Keys("board one", true);
      p.Keys("Home");
      p.Keys("DC");  // Delete
      p.Keys("End");
      p.Keys("C-Left");
      p.Keys("X", true);
      p.Keys("F1");
      p.Keys("F5");
      p.Keys("F12");
      p.Keys("Home");
      p.Keys("C-Right");
      p.Keys("Y", true);
      // What other terminals send: the Linux console's F1, rxvt's Home and
      // Ctrl-Left, VT220's End; an unknown sequence; a mouse wheel report.
      p.Bytes("1b 5b 5b 41");
      p.Bytes("1b 5b 37 7e");
      p.Bytes("1b 4f 64");
      p.Bytes("1b 5b 34 7e");
      p.Bytes("1b 5b 39 39 3b 35 7e");
      p.Bytes("1b 4f 32 7a");
      p.Keys("Z", true);
      ASSERT_TRUE(p.WaitFor("oard YXoneZ")) << name << "\n" << p.Screen();
      const std::string s = p.Screen();
      EXPECT_NE(s.find("Load"), std::string::npos) << name << ": the dialog is still open\n" << s;
      EXPECT_NE(s.find("oard YXoneZ"), std::string::npos) << name << "\n" << s;
      p.Keys("Escape");
      ASSERT_TRUE(p.WaitFor("░")) << name;
      p.Keys("M-x");
      EXPECT_EQ(p.ExitStatus(), 13) << name;
      std::vector<std::string> named;  // the keys that are no plain characters
      std::vector<std::string> opened;
      for (const std::string& k : keysLogged()) {
        if (k.rfind("Open: ", 0) == 0)
          opened.push_back(k);
        else if (k.size() > 1)
          named.push_back(k);
      }
      EXPECT_EQ(named, (std::vector<std::string>{
                           "Alt-F", "Space", "Home", "Del", "End", "Ctrl-Left", "F1", "F5", "F12",
                           "Home", "Ctrl-Right", "F1", "Home", "Ctrl-Left", "End", "Esc", "Alt-X"}))
          << name;
      EXPECT_EQ(opened, std::vector<std::string>{"Open: " + std::to_string(tv::cmCancel) + " " +
                                                 (files / "oard YXoneZ").string()})
          << name << ": Esc cancelled the dialog, nothing else ended it";
      EXPECT_EQ(p.Display(modes), modesAsFound) << name;
      pane_.reset();
    }
  }
}

// Ctrl-C, Ctrl-\, Ctrl-S, Ctrl-Q and Ctrl-Z reach the program as keys: it
// neither ends nor stops, and the screen goes on changing after Ctrl-S. A
// title report, a DCS and an APC string give no key; the terminal is
// given back with its signal keys and flow control.
TEST_F(TvTerminalTest, ControlKeysAreKeysAndTerminalStringsAreDropped) {
  for (const char* term : {"xterm-256color", "screen-256color", "linux", "vt100"}) {
    TmuxPane& p = start({std::string("TERM=") + term});
    ASSERT_TRUE(p.WaitFor("Probe ready")) << term << "\n" << p.Screen();
    p.Keys("n");
    ASSERT_TRUE(p.WaitFor("░")) << term;
    p.Keys("C-c");
    p.Bytes("1c 13");  // Ctrl-\, Ctrl-S
    p.Keys("M-f");
    ASSERT_TRUE(p.WaitFor("Quit")) << term << ": the screen still changes after Ctrl-S\n"
                                   << p.Screen();
    p.Keys("Escape");
    for (int i = 0; i < ScaledTries(100) && p.Screen().find("Quit") != std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(p.Screen().find("Quit"), std::string::npos) << term << ": the menu closed";
    p.Bytes("11 1a");  // Ctrl-Q, Ctrl-Z
    p.Keys("a", true);
    p.Bytes("1b 5d 30 3b 74 69 74 6c 65 07");     // Esc ] 0;title BEL
    p.Bytes("1b 50 3e 7c 78 74 65 72 6d 1b 5c");  // Esc P >|xterm ST
    p.Bytes("1b 5f 47 69 3d 31 3b 4f 4b 1b 5c");  // an APC string
    p.Keys("b", true);
    p.Keys("M-x");
    EXPECT_EQ(p.ExitStatus(), 13) << term << ": cmNo, then Alt-X; no signal ended the probe";
    EXPECT_EQ(keysLogged(), (std::vector<std::string>{"Ctrl-C", "Ctrl-\\", "Ctrl-S", "Alt-F",
                                                      "Ctrl-Q", "Ctrl-Z", "a", "b", "Alt-X"}))
        << term;
    const std::string stty = p.TerminalSettings();
    EXPECT_TRUE(lineMode(stty)) << term << "\n" << stty;
    EXPECT_EQ(stty.find("-isig"), std::string::npos) << term << "\n" << stty;
    EXPECT_EQ(stty.find("-ixon"), std::string::npos) << term << "\n" << stty;
  }
}

TEST_F(TvTerminalTest, TheMouseWheelAndClicksReachTheProgram) {
  TmuxPane& p = start({"TERM=xterm-256color"});
  ASSERT_TRUE(p.WaitFor("Probe ready")) << p.Screen();
  EXPECT_EQ(p.Display("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1") << "mouse reporting is on";
  p.Keys("n");
  ASSERT_TRUE(p.WaitFor("░"));
  // SGR reports: wheel down at column 10, row 5; a click at 40, 12.
  p.Bytes("1b 5b 3c 36 35 3b 31 30 3b 35 4d");
  p.Bytes("1b 5b 3c 30 3b 34 30 3b 31 32 4d 1b 5b 3c 30 3b 34 30 3b 31 32 6d");
  // X10: a click at 3, 4.
  p.Bytes("1b 5b 4d 20 23 24 1b 5b 4d 23 23 24");
  p.Keys("M-x");
  EXPECT_EQ(p.ExitStatus(), 13);
  EXPECT_EQ(keysLogged(), (std::vector<std::string>{"WheelDown 9,4", "Press 39,11", "Release 39,11",
                                                    "Press 2,3", "Release 2,3", "Alt-X"}));
}

TEST_F(TvTerminalTest, WithoutUtf8TheTerminalsOwnCharactersAreUsed) {
  for (const char* term : {"xterm-256color", "screen-256color", "linux", "vt100"}) {
    TmuxPane& p = start({std::string("TERM=") + term, "LANG=C", "LC_ALL=C"});
    ASSERT_TRUE(p.WaitFor("Probe ready")) << term << "\n" << p.Screen();
    const std::string s = p.Screen();
    EXPECT_EQ(s.find('#'), std::string::npos) << term << ": no '#' stand-ins\n" << s;
    EXPECT_EQ(s.find('?'), std::string::npos) << term << ": no '?' stand-ins\n" << s;
    // The frame in the terminal's line-drawing set (tmux keeps its VT100
    // letters, 'q' a horizontal line, with the character set switched).
    EXPECT_NE(s.find("qqqqqqqq Confirm qqqq"), std::string::npos) << term << "\n" << s;
    const std::string escaped = p.Screen(true);
    EXPECT_TRUE(escaped.find('\x0e') != std::string::npos ||
                escaped.find("\033(0") != std::string::npos)
        << term << ": the alternate character set is used";
    p.Keys("y");
    ASSERT_TRUE(p.WaitFor("Alt-X")) << term;
    p.Keys("M-x");
    EXPECT_EQ(p.ExitStatus(), 12) << term;
  }
}

TEST_F(TvTerminalTest, ATerminalThatCannotMoveItsCursorIsRefused) {
  struct Case {
    const char* term;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {"dumb", "tv_probe: the terminal \"dumb\" (TERM) cannot move its cursor"},
           {"no-such-terminal",
            "tv_probe: the terminal type \"no-such-terminal\" (TERM) is not known"}}) {
    TmuxPane& p = start({std::string("TERM=") + c.term});
    EXPECT_EQ(p.ExitStatus(), 1) << c.term;
    std::string s = p.Screen();
    for (char& ch : s)
      if (ch == '\n') ch = ' ';
    EXPECT_NE(s.find(c.message), std::string::npos) << c.term << "\n" << p.Screen();
  }
}

TEST_F(TvTerminalTest, AltXQuitsOnATooSmallTerminal) {
  for (int rows : {23, 12}) {
    TmuxPane& p = start({"TERM=xterm-256color"}, 80, rows);
    ASSERT_TRUE(p.WaitFor("enlarge the window")) << p.Screen();
    EXPECT_NE(p.Screen().find("80 x " + std::to_string(rows) + " characters"), std::string::npos);
    p.Keys("M-x");
    EXPECT_EQ(p.ExitStatus(), tv::cmCancel) << "the question was cancelled, then the loop ended";
    EXPECT_EQ(p.Display(modes), modesAsFound);
  }
}

TEST_F(TvTerminalTest, TheViewsFollowTheTerminalsSize) {
  TmuxPane& p = start({"TERM=screen-256color"});
  ASSERT_TRUE(p.WaitFor("Probe ready")) << p.Screen();
  p.Keys("n");
  ASSERT_TRUE(p.WaitFor("░"));
  auto lastLine = [&] {
    std::string s = p.Screen();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
  };
  p.Resize(100, 30);
  ASSERT_TRUE(p.WaitFor("Alt-X Exit")) << p.Screen();
  for (int i = 0; i < 100 && lastLine().find("Alt-X Exit") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(p.Display("#{pane_height}"), "30");
  EXPECT_NE(lastLine().find("Alt-X Exit"), std::string::npos) << p.Screen();
  p.Resize(80, 20);
  EXPECT_TRUE(p.WaitFor("The terminal is 80 x 20 characters")) << p.Screen();
  p.Resize(80, 24);
  EXPECT_TRUE(p.WaitFor("Alt-X Exit")) << p.Screen();
  EXPECT_NE(lastLine().find("Alt-X Exit"), std::string::npos) << p.Screen();
  p.Keys("M-x");
  EXPECT_EQ(p.ExitStatus(), 13);
}

// With SIGHUP ignored the program outlives its terminal; the end of its
// input ends it as Quit does, instead of reading for ever.
TEST_F(TvTerminalTest, TheEndOfInputEndsTheProgram) {
  TmuxPane& p = start({"TERM=xterm-256color"}, 80, 25, true);
  ASSERT_TRUE(p.WaitFor("Probe ready")) << p.Screen();
  const pid_t probe = pid();
  ASSERT_GT(probe, 0);
  p.CloseTerminal();
  EXPECT_EQ(p.ExitStatus(), tv::cmCancel) << "the question was cancelled, then the loop ended";
  const std::vector<std::string> log = keysLogged();
  EXPECT_EQ(log, std::vector<std::string>{"End of input"});
  if (::kill(probe, 0) == 0) {
    ::kill(probe, SIGKILL);
    ADD_FAILURE() << "the probe still runs after its terminal closed";
  }
}

}  // namespace
