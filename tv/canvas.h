// Drawing into the screen grid on behalf of one view: coordinates are the
// view's own (0,0 is its top-left cell) and everything outside the part of
// the view that its owners let show is cut off.
#pragma once

#include <string_view>

#include "tv/geometry.h"
#include "tv/screen.h"

namespace tv {

class Canvas {
 public:
  // clip and origin are in screen coordinates.
  Canvas(Grid& grid, Rect clip, Point origin) : grid_(&grid), clip_(clip), origin_(origin) {}

  // The canvas of a child whose bounds are given in this canvas' coordinates.
  Canvas child(const Rect& bounds) const;

  void put(int x, int y, char32_t ch, Attr attr);
  void fill(const Rect& r, char32_t ch, Attr attr);
  // Changes the attribute of the cells of r, keeping their characters.
  void recolour(const Rect& r, Attr attr);
  // Writes UTF-8 text on row y from column x, at most maxWidth columns;
  // returns the number of columns written.
  int writeStr(int x, int y, std::string_view text, Attr attr, int maxWidth = 1 << 20);
  // The same for a text with "~X~" markers: the marked letters get hot.
  int writeCStr(int x, int y, std::string_view text, Attr normal, Attr hot, int maxWidth = 1 << 20);

 private:
  Grid* grid_;
  Rect clip_;
  Point origin_;
};

}  // namespace tv
