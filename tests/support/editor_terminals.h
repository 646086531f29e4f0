// What the editor's end-to-end tests in tmux share: the terminals they run
// on (the terminal types of tmux and screen, of xterm and its kin, and of the
// Linux console, each at 80 x 24, the default xterm, VT100 and serial-console
// size, and 80 x 25, and a VT100 at 80 x 24), and the wait that answers the
// decoding's questions.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_wrapper.h"
#include "support/tmux_pane.h"

struct EditorTerminal {
  std::string term;
  int rows;
};

inline const std::vector<EditorTerminal> kEditorTerminals = {
    {"screen-256color", 24}, {"screen-256color", 25}, {"xterm-256color", 24},
    {"xterm-256color", 25},  {"linux", 24},           {"linux", 25},
    {"vt100", 24},
};

inline void PrintTo(const EditorTerminal& t, std::ostream* os) {
  *os << "TERM=" << t.term << " 80 x " << t.rows;
}

// "screen_256color_80x24": a test name's part.
inline std::string EditorTerminalName(const ::testing::TestParamInfo<EditorTerminal>& info) {
  std::string name = info.param.term + "_80x" + std::to_string(info.param.rows);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Waits until the editor in `pane` shows `text`, answering No to the
// decoding's questions on the way (they depend on the board; none of them
// changes the data): false when it never came. The question that shows
// `yesTo`, when one is given, is answered Yes (once the screen changed, the
// next one is looked at).
inline bool AnsweringNoUntil(TmuxPane& pane, const std::string& text,
                             const std::string& yesTo = "") {
  for (int i = 0; i < ScaledTries(200); ++i) {
    const std::string screen = pane.Screen();
    if (screen.find(text) != std::string::npos) {
      pane.Settle();
      return true;
    }
    if (!yesTo.empty() && screen.find(yesTo) != std::string::npos) {
      pane.Keys("y");
      for (int j = 0; j < ScaledTries(40) && pane.Screen() == screen; ++j)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (screen.find("Tuples Location") != std::string::npos)
      pane.Keys("Escape");
    else if (screen.find("Would you like") != std::string::npos ||
             screen.find("Do you want") != std::string::npos)
      pane.Keys("n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
