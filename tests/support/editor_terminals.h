// The terminals the editor's end-to-end tests run on: the terminal types of
// tmux and screen, of xterm and its kin, and of the Linux console, each at
// 80 x 24 (the default xterm, VT100 and serial-console size) and 80 x 25,
// and a VT100 at 80 x 24.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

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
