// Push buttons.
#include "tv/button.h"

#include <array>

#include "tv/app.h"
#include "tv/group.h"

namespace tv {

namespace {
// Draws a push button and turns clicks, keys and two broadcasts into a press or a change of its
// disabled state. Input arrives in handleEvent, which decides whether it is meant for this button,
// clears the event and then calls press to send the command. The sfDisabled flag follows the
// enabled commands: the constructor sets it and cmCommandSetChanged refreshes it, while drawing
// and pressing read it.
constexpr std::array<std::uint8_t, 6> buttonPalette{10, 11, 12, 13, 14, 15};
}

Button::Button(const Rect& bounds, std::string title, Command command, std::uint8_t flags)
    : View(bounds), title_(std::move(title)), command_(command), flags_(flags) {
  // The pre- and post-processing options make the owning group offer keys to the button even when
  // another view has the focus.
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  eventMask |= evBroadcast;
  if (!commandEnabled(command_)) state |= sfDisabled;
}

Palette Button::getPalette() const {
  return buttonPalette;
}

bool Button::showsDefault() const {
  if (!isDefault()) return false;
  Group* o = owner();
  View* cur = o ? o->current() : nullptr;
  return !(cur && cur != this && dynamic_cast<Button*>(cur));
}

void Button::draw(Canvas& canvas) {
  const int w = size().x;
  const int h = size().y;
  const bool focused = getState(sfFocused);
  // Disabled wins over focused, and focused over the default look.
  const std::uint8_t face = getState(sfDisabled) ? 4 : focused ? 3 : showsDefault() ? 2 : 1;
  const Attr normal = mapColor(face);
  const Attr hot = getState(sfDisabled) ? normal : mapColor(5);
  const Attr shadow = mapColor(6);
  // The last column and row are kept for the shadow: a 10 by 2 button gets a 9 by 1 face, with
  // shadow in column 9 and row 1.
  const int faceWidth = std::max(w - 1, 1);
  const int faceRows = std::max(h - 1, 1);
  canvas.fill(getExtent(), U' ', shadow);
  canvas.fill({0, 0, faceWidth, faceRows}, U' ', normal);
  // The shadow: a half block right of the face, upper halves below it.
  for (int y = 0; y < faceRows; ++y) canvas.put(faceWidth, y, y == 0 ? U'▄' : U'█', shadow);
  if (h > 1)
    for (int x = 1; x <= faceWidth; ++x) canvas.put(x, faceRows, U'▀', shadow);
  const int len = int(cstrLen(title_));
  const int x = (flags_ & bfLeftJust) ? 1 : std::max((faceWidth - len) / 2, 0);
  const int y = (faceRows - 1) / 2;
  canvas.writeCStr(x, y, title_, normal, hot, faceWidth);
  Application* app = Application::current();
  if (focused && app && !app->screen().hasColours()) {
    canvas.put(0, y, U'[', normal);
    canvas.put(faceWidth - 1, y, U']', normal);
  }
}

void Button::press() {
  if (getState(sfDisabled)) return;
  if (flags_ & bfBroadcast)
    message(owner(), evBroadcast, command_, this);
  else
    putEvent(Event::command(command_, this));
}

void Button::handleEvent(Event& event) {
  if (event.what == evMouseDown) {
    if (!mouseInView(event.mouse.where)) return;
    View::handleEvent(event);
    clearEvent(event);
    press();
    return;
  }
  View::handleEvent(event);
  if (event.what == evKeyDown) {
    const char hot = hotKey(title_);
    const KeyCode k = event.keyDown.keyCode;
    const Group* o = owner();
    const bool post = o && o->phase() == Group::Phase::postProcess;
    const bool focusedPhase = o && o->phase() == Group::Phase::focused;
    // Alt with the hot letter counts in every phase. The bare letter waits for post-processing, so
    // that a focused input line can take it as text first; space and Enter count only while the
    // button is served as the focused view.
    const bool mine =
        (hot && k == altKey(hot)) ||
        (post && hot && event.keyDown.charCode && toUpperAscii(event.keyDown.charCode) == hot) ||
        (focusedPhase && getState(sfFocused) && (k == kbSpace || k == kbEnter));
    if (mine && !getState(sfDisabled)) {
      clearEvent(event);
      press();
    }
  } else if (event.what == evBroadcast) {
    if (event.message.command == cmDefault && showsDefault() && !getState(sfDisabled)) {
      clearEvent(event);
      press();
    } else if (event.message.command == cmCommandSetChanged) {
      const bool off = !commandEnabled(command_);
      if (off != getState(sfDisabled)) setState(sfDisabled, off);
    }
  }
}

}  // namespace tv
