// The screen that views draw to: a grid of character cells with PC text
// attributes (foreground colour in bits 0-3, background in bits 4-6), and
// the abstract terminal behind it. A backend shows the grid (flush) and
// delivers input (waitEvent); ncurses_screen.h drives a real terminal,
// headless_screen.h a grid that tests script and read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tv/event.h"
#include "tv/geometry.h"

namespace tv {

using Attr = std::uint8_t;

// PC colours, as the attribute nibbles hold them.
enum Colour : std::uint8_t {
  black,
  blue,
  green,
  cyan,
  red,
  magenta,
  brown,
  lightGray,
  darkGray,
  lightBlue,
  lightGreen,
  lightCyan,
  lightRed,
  lightMagenta,
  yellow,
  white
};
constexpr Attr makeAttr(Colour fg, Colour bg) {
  return Attr((bg & 7) << 4 | fg);
}

struct Cell {
  char32_t ch = U' ';
  Attr attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Grid {
 public:
  explicit Grid(Point size = {80, 25}) { resize(size); }
  Point size() const { return size_; }
  void resize(Point size);
  void fill(Cell c);
  // The cell at (x, y), or nullptr outside the grid.
  Cell* at(int x, int y);
  const Cell* at(int x, int y) const;
  // Row y as UTF-8 text, every column included.
  std::string line(int y) const;

 private:
  Point size_;
  std::vector<Cell> cells_;
};

// UTF-8 helpers for the text that views draw.
std::u32string decodeUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t c);

class Screen {
 public:
  virtual ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Grid& grid() { return grid_; }
  const Grid& grid() const { return grid_; }
  Point size() const { return grid_.size(); }

  // Whether the terminal shows colours; without them the application uses
  // its monochrome palette.
  virtual bool hasColours() const = 0;
  // Shows the grid and the cursor.
  virtual void flush() = 0;
  // Waits for the next input event. A change of the terminal's size is
  // reported as an evResize event after the grid has taken the new size.
  virtual Event waitEvent() = 0;

  void setCursor(Point p, bool visible) {
    cursor_ = p;
    cursorVisible_ = visible;
  }
  Point cursor() const { return cursor_; }
  bool cursorVisible() const { return cursorVisible_; }

 protected:
  explicit Screen(Point size) : grid_(size) {}

 private:
  Grid grid_;
  Point cursor_;
  bool cursorVisible_ = false;
};

}  // namespace tv
