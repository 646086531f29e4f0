// The display part of the real terminal: the grid shown through ncursesw,
// in the classic colours (or reverse and bold video on a terminal without
// colours) with the terminal's box characters (UTF-8, or the alternate
// character set in other locales, where block characters the terminal
// lacks become cells of solid colour), and the cursor. It needs the
// console set up first.
#pragma once

#include "tv/geometry.h"
#include "tv/screen.h"

namespace tv {

class TerminalDisplay {
 public:
  // Sets the colour pairs up when the terminal has colours.
  explicit TerminalDisplay(bool utf8);

  bool hasColours() const { return colours_; }
  // Shows the grid and the cursor.
  void show(const Grid& grid, Point cursor, bool cursorVisible);

 private:
  bool colours_ = false;
  bool utf8_ = false;
  bool wideColours_ = false;
};

}  // namespace tv
