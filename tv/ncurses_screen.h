// The screen of a real terminal, through ncursesw: keys (Alt with a letter
// as Esc followed by the letter), the mouse, size changes, the classic
// colours (or reverse and bold video on a terminal without colours), and
// the terminal's box characters (UTF-8, or the alternate character set in
// other locales). The terminal is restored when the screen is destroyed,
// at exit() and when a fatal signal ends the program. One such screen may
// exist at a time.
#pragma once

#include <stdexcept>

#include "tv/screen.h"

namespace tv {

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NcursesScreen : public Screen {
 public:
  // Throws TerminalError when standard input or output is not a terminal
  // that ncurses can drive.
  NcursesScreen();
  ~NcursesScreen() override;

  bool hasColours() const override { return colours_; }
  void flush() override;
  Event waitEvent() override;

 private:
  Event readKey();
  bool colours_ = false;
  bool utf8_ = false;
  bool wideColours_ = false;
  long lastPressMs_ = -1000;
  Point lastPress_{-1, -1};
};

}  // namespace tv
