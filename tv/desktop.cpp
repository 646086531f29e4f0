// The desktop and its background pattern.
#include "tv/desktop.h"

#include <algorithm>
#include <array>
#include <memory>

namespace tv {

// Paints a pattern behind the windows, shifts windows that overhang a small screen, and rotates
// them on cmNext and cmPrev. The background is itself a child of the desktop, so code that counts
// children must allow for it.
Background::Background(const Rect& bounds, char32_t pattern) : View(bounds), pattern_(pattern) {
  growMode = gfGrowHiX | gfGrowHiY;
}

void Background::draw(Canvas& canvas) {
  canvas.fill(getExtent(), pattern_, mapColor(1));
}

Palette Background::getPalette() const {
  static constexpr std::array<std::uint8_t, 1> palette{1};
  return palette;
}

Desktop::Desktop(const Rect& bounds) : Group(bounds) {
  growMode = gfGrowHiX | gfGrowHiY;
  options |= ofSelectable;
  background_ = insert(std::make_unique<Background>(getExtent(), U'░'));
}

Rect Desktop::placeChild(const View& child, Rect r) const {
  r = Group::placeChild(child, r);
  const Point s = size();
  // Moves back by the overhang, but no further than the near edge: on a width of 80, 70..90
  // becomes 60..80, while 5..95 becomes 0..90.
  r.move(-std::min(std::max(r.b.x - s.x, 0), std::max(r.a.x, 0)),
         -std::min(std::max(r.b.y - s.y, 0), std::max(r.a.y, 0)));
  r.move(std::max(-r.a.x, 0), std::max(-r.a.y, 0));
  return r;
}

void Desktop::handleEvent(Event& event) {
  Group::handleEvent(event);
  if (event.what == evCommand &&
      (event.message.command == cmNext || event.message.command == cmPrev)) {
    // Windows take turns at the front.
    const auto& kids = children();
    // Two windows and the background make three children; with fewer there is nothing to rotate.
    if (kids.size() > 2) {
      View* target = event.message.command == cmNext ? kids[1] : kids[kids.size() - 2];
      target->select();
      bringToFront(target);
    }
    clearEvent(event);
  }
}

}  // namespace tv
