// Drawing a view into the grid, cut to what its owners let show.
#include "tv/canvas.h"

namespace tv {

// Maps a view's own coordinates to screen cells and drops what falls outside the clip rectangle. A
// child canvas intersects its clip with the parent's, so a nested view cannot draw past its
// owners; fill and the text writers reach the grid through put, which does the clipping.
Canvas Canvas::child(const Rect& bounds) const {
  Rect abs = bounds;
  abs.move(origin_.x, origin_.y);
  return Canvas(*grid_, clip_.intersect(abs), abs.a);
}

void Canvas::put(int x, int y, char32_t ch, Attr attr) {
  Point p{origin_.x + x, origin_.y + y};
  if (!clip_.contains(p)) return;
  if (Cell* c = grid_->at(p.x, p.y)) *c = {ch, attr};
}

void Canvas::fill(const Rect& r, char32_t ch, Attr attr) {
  for (int y = r.a.y; y < r.b.y; ++y)
    for (int x = r.a.x; x < r.b.x; ++x) put(x, y, ch, attr);
}

void Canvas::recolour(const Rect& r, Attr attr) {
  for (int y = r.a.y; y < r.b.y; ++y)
    for (int x = r.a.x; x < r.b.x; ++x) {
      Point p{origin_.x + x, origin_.y + y};
      if (!clip_.contains(p)) continue;
      if (Cell* c = grid_->at(p.x, p.y)) c->attr = attr;
    }
}

int Canvas::writeStr(int x, int y, std::string_view text, Attr attr, int maxWidth) {
  int n = 0;
  for (char32_t c : decodeUtf8(text)) {
    if (n >= maxWidth) break;
    put(x + n, y, c, attr);
    ++n;
  }
  // Counts clipped columns too, so the result depends only on the text and maxWidth.
  return n;
}

int Canvas::writeCStr(int x, int y, std::string_view text, Attr normal, Attr hot, int maxWidth) {
  int n = 0;
  bool inHot = false;
  for (char32_t c : decodeUtf8(text)) {
    if (c == U'~') {
      // A marker takes no column: "~O~K" writes a hot O and a normal K and returns 2.
      inHot = !inHot;
      continue;
    }
    if (n >= maxWidth) break;
    put(x + n, y, c, inHot ? hot : normal);
    ++n;
  }
  return n;
}

}  // namespace tv
