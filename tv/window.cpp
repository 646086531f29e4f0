// Frames, titles, closing and moving of windows.
#include "tv/window.h"

#include <array>
#include <memory>

#include "tv/app.h"

namespace tv {

Window::Window(const Rect& bounds, std::string title, short number)
    : Group(bounds), title_(std::move(title)), number_(number) {
  state |= sfShadow;
  options |= ofSelectable | ofTopSelect;
}

Palette Window::getPalette() const {
  // Consecutive entries: index 1 gives dialogPaletteBase, index 32 gives dialogPaletteBase + 31,
  // to be looked up in the owner's palette.
  static constexpr auto palette = [] {
    std::array<std::uint8_t, 32> p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t(dialogPaletteBase + i);
    return p;
  }();
  return palette;
}

void Window::drawFrame(Canvas& canvas) {
  const bool active = getState(sfFocused) || getState(sfModal);
  const Attr frame = mapColor(active ? 2 : 1);
  const Attr interior = mapColor(1);
  const int w = size().x;
  const int h = size().y;
  canvas.fill(getExtent(), U' ', interior);
  const char32_t hz = active ? U'═' : U'─';
  const char32_t vt = active ? U'║' : U'│';
  for (int x = 1; x < w - 1; ++x) {
    canvas.put(x, 0, hz, frame);
    canvas.put(x, h - 1, hz, frame);
  }
  for (int y = 1; y < h - 1; ++y) {
    canvas.put(0, y, vt, frame);
    canvas.put(w - 1, y, vt, frame);
  }
  canvas.put(0, 0, active ? U'╔' : U'┌', frame);
  canvas.put(w - 1, 0, active ? U'╗' : U'┐', frame);
  canvas.put(0, h - 1, active ? U'╚' : U'└', frame);
  canvas.put(w - 1, h - 1, active ? U'╝' : U'┘', frame);
  if (!title_.empty()) {
    const int len = int(cstrLen(title_)) + 2;
    // Leaves at least five columns on either side, which keeps the title off the close icon in
    // columns 2 to 4. With w = 30 and a title of 8, len is 10, room 20 and x 10: blanks at 10 and
    // 19, text from 11.
    const int room = w - 10;
    const int shown = std::min(len, std::max(room, 0));
    const int x = (w - shown) / 2;
    if (shown > 0) {
      canvas.put(x, 0, U' ', frame);
      canvas.writeStr(x + 1, 0, title_, frame, shown - 2);
      canvas.put(x + shown - 1, 0, U' ', frame);
    }
  }
  if ((flags & wfClose) && active) {
    const Attr icon = mapColor(3);
    canvas.writeStr(2, 0, "[■]", icon);
  }
}

void Window::draw(Canvas& canvas) {
  drawFrame(canvas);
  // The children come after the frame, because drawFrame fills the whole interior and would wipe
  // them out.
  Group::draw(canvas);
}

void Window::close() {
  if (!valid(cmClose)) return;
  if (getState(sfModal)) {
    endModal(cmCancel);
    return;
  }
  if (Group* o = owner()) {
    std::unique_ptr<View> self = o->remove(this);
    // close can run inside this window's own handleEvent, so the object has to outlive the call;
    // remove hands over ownership and destruction waits.
    if (self && Application::current()) Application::current()->destroyLater(std::move(self));
  }
}

void Window::dragBy(Point grab) {
  // Follows the mouse until the button is released; the window stays on
  // its owner.
  setState(sfDragging, true);
  for (;;) {
    Event e;
    getEvent(e);
    if (Application::current() && Application::current()->ending()) {
      // Puts the event back for the loop that is shutting down; the drag ends without using it.
      if (e.what != evNothing) putEvent(e);
      break;
    }
    if (e.what != evMouseMove && e.what != evMouseUp) continue;
    if (owner()) {
      // grab is the point inside the window where the button went down: with grab (5, 0) and the
      // mouse at (20, 7) in the owner, the origin becomes (15, 7).
      Point p = owner()->makeLocal(e.mouse.where) - grab;
      Point limit = owner()->size();
      // Two columns stay within the owner: a window 20 wide in an owner 80 wide can have x from
      // -18 to 78. The title row stays inside too, so the window can be grabbed again.
      p.x = std::clamp(p.x, -(size().x - 2), limit.x - 2);
      p.y = std::clamp(p.y, 0, std::max(limit.y - 1, 0));
      moveTo(p.x, p.y);
    }
    // Tested after the move, so the release position counts.
    if (e.what == evMouseUp) break;
  }
  setState(sfDragging, false);
}

void Window::handleEvent(Event& event) {
  if (event.what == evMouseDown) {
    Point local = makeLocal(event.mouse.where);
    if (local.y == 0 && getExtent().contains(local)) {
      if (!getState(sfSelected)) select();
      // The columns where drawFrame writes the three characters of the icon.
      if ((flags & wfClose) && local.x >= 2 && local.x <= 4) {
        clearEvent(event);
        close();
        return;
      }
      if (flags & wfMove) {
        clearEvent(event);
        dragBy(local);
        return;
      }
    }
  }
  // Children go first; what they clear becomes evNothing and skips the tests below.
  Group::handleEvent(event);
  if (event.what == evCommand && event.message.command == cmClose) {
    // A null infoPtr means whichever window receives the command; otherwise it must name this one.
    if (event.message.infoPtr == nullptr || event.message.infoPtr == this) {
      clearEvent(event);
      close();
    }
  } else if (event.what == evKeyDown) {
    if (event.keyDown.keyCode == kbTab) {
      selectNext(false);
      clearEvent(event);
    } else if (event.keyDown.keyCode == kbShiftTab) {
      selectNext(true);
      clearEvent(event);
    }
  }
}

}  // namespace tv
