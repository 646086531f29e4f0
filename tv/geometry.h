// Points and rectangles of the text screen. A rectangle is given by its
// top-left corner a and the corner b just past its bottom-right cell, as
// (left, top)-(right, bottom): (3,6)-(13,8) is ten columns wide and two rows
// high. Views keep their bounds relative to their owner.
#pragma once

#include <algorithm>

namespace tv {

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
  constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Rect {
  Point a;
  Point b;

  constexpr Rect() = default;
  constexpr Rect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  constexpr Rect(Point pa, Point pb) : a(pa), b(pb) {}

  constexpr int width() const { return b.x - a.x; }
  constexpr int height() const { return b.y - a.y; }
  constexpr bool empty() const { return a.x >= b.x || a.y >= b.y; }
  constexpr bool contains(Point p) const {
    return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y;
  }
  constexpr Rect& move(int dx, int dy) {
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  constexpr Rect& grow(int dx, int dy) {
    a.x -= dx;
    a.y -= dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  constexpr Rect intersect(const Rect& r) const {
    return {std::max(a.x, r.a.x), std::max(a.y, r.a.y), std::min(b.x, r.b.x), std::min(b.y, r.b.y)};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tv
