// Scroll bars.
#include "tv/scroll_bar.h"

#include <algorithm>
#include <array>

#include "tv/group.h"

namespace tv {

namespace {
// Keeps a value within a range and shows it as a thumb on a track. Clicks and wheel turns go
// through setValue to setParams, the one place that clamps, stores and broadcasts a change.
// thumbPos serves both drawing and hit testing, so the two agree on where the page areas lie.
constexpr std::array<std::uint8_t, 3> scrollBarPalette{4, 5, 5};
}

ScrollBar::ScrollBar(const Rect& bounds) : View(bounds) {
  eventMask = evMouseDown | evMouseWheel;
}

Palette ScrollBar::getPalette() const {
  return scrollBarPalette;
}

void ScrollBar::setParams(int value, int min, int max, int pgStep, int arStep) {
  // Must precede the clamp, because std::clamp requires that min does not exceed max.
  max = std::max(max, min);
  value = std::clamp(value, min, max);
  const bool changed = value != value_;
  value_ = value;
  min_ = min;
  max_ = max;
  pgStep_ = pgStep;
  arStep_ = arStep;
  drawView();
  // Sent after the fields are stored, so the receiver reads the new values. A new range that
  // leaves the value alone sends nothing.
  if (changed && owner()) message(owner(), evBroadcast, cmScrollBarChanged, this);
}

int ScrollBar::thumbPos() const {
  const int track = length() - 3;
  if (track <= 0 || max_ == min_) return 1;
  // Rounds to the nearest cell. With length 10, range 0 to 100 and value 50, track is 7 and (350 +
  // 50) / 100 is 4, so the thumb is at 5.
  return 1 + int((long(value_ - min_) * track + (max_ - min_) / 2) / (max_ - min_));
}

void ScrollBar::draw(Canvas& canvas) {
  const Attr page = mapColor(1);
  const Attr controls = mapColor(2);
  const Attr indicator = mapColor(3);
  const int n = length();
  auto at = [&](int i, char32_t c, Attr a) {
    if (vertical())
      canvas.put(0, i, c, a);
    else
      canvas.put(i, 0, c, a);
  };
  for (int i = 1; i < n - 1; ++i) at(i, U'░', page);
  at(0, vertical() ? U'▲' : U'◄', controls);
  at(n - 1, vertical() ? U'▼' : U'►', controls);
  if (n > 2) at(thumbPos(), U'■', indicator);
}

void ScrollBar::handleEvent(Event& event) {
  View::handleEvent(event);
  if (event.what == evMouseWheel) {
    // Three steps a notch, as the list beside it scrolls.
    setValue(value_ + (event.mouse.wheel == mwUp ? -3 : 3) * arStep_);
    clearEvent(event);
    return;
  }
  if (event.what != evMouseDown) return;
  const Point p = makeLocal(event.mouse.where);
  const int i = vertical() ? p.y : p.x;
  const int n = length();
  if (i == 0)
    setValue(value_ - arStep_);
  else if (i == n - 1)
    setValue(value_ + arStep_);
  else if (i < thumbPos())
    setValue(value_ - pgStep_);
  else if (i > thumbPos())
    setValue(value_ + pgStep_);
  // Also sent for a click on the thumb or at a limit, where the value stays the same.
  message(owner(), evBroadcast, cmScrollBarClicked, this);
  clearEvent(event);
}

}  // namespace tv
