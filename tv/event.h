// Events: a key press, a mouse action (in screen coordinates), a command or
// a broadcast. A view that handles an event clears it; an event that is
// still set after every view has seen it is ignored.
#pragma once

#include <cstdint>

#include "tv/commands.h"
#include "tv/geometry.h"
#include "tv/keys.h"

namespace tv {

class View;

inline constexpr std::uint16_t evNothing = 0x0000;
inline constexpr std::uint16_t evMouseDown = 0x0001;
inline constexpr std::uint16_t evMouseUp = 0x0002;
inline constexpr std::uint16_t evMouseMove = 0x0004;
inline constexpr std::uint16_t evMouseWheel = 0x0008;
inline constexpr std::uint16_t evMouse = 0x000F;
inline constexpr std::uint16_t evKeyDown = 0x0010;
inline constexpr std::uint16_t evKeyboard = 0x0010;
inline constexpr std::uint16_t evCommand = 0x0100;
inline constexpr std::uint16_t evBroadcast = 0x0200;
inline constexpr std::uint16_t evMessage = 0xFF00;
// Reported by a screen when the terminal changed size; the application
// takes it and no view sees it.
inline constexpr std::uint16_t evResize = 0x0800;
// Reported by a screen when its terminal has no more input (end of file, a
// read error: the terminal was closed); the application takes it (see
// Application::endOfInput) and no view sees it.
inline constexpr std::uint16_t evEndOfInput = 0x1000;

// The directions of an evMouseWheel event.
inline constexpr std::uint8_t mwUp = 0x01;    // away from the user
inline constexpr std::uint8_t mwDown = 0x02;  // towards the user

// Events that go to the focused view (and the pre- and post-processing
// views); mouse events go to the view under the mouse; broadcasts go to all.
inline constexpr std::uint16_t focusedEvents = evKeyboard | evCommand;
inline constexpr std::uint16_t positionalEvents = evMouse;

struct MouseEvent {
  Point where;
  bool doubleClick = false;
  std::uint8_t wheel = 0;  // mwUp or mwDown for evMouseWheel
};

struct KeyDownEvent {
  KeyCode keyCode = kbNoKey;
  char charCode = 0;  // the character of a printable key, Tab, Enter, Esc, Backspace
};

struct MessageEvent {
  Command command = 0;
  View* infoPtr = nullptr;  // not owned: the sender, or who handled it
};

struct Event {
  std::uint16_t what = evNothing;
  MouseEvent mouse;
  KeyDownEvent keyDown;
  MessageEvent message;

  static Event key(KeyCode k) {
    Event e;
    e.what = evKeyDown;
    e.keyDown.keyCode = k;
    e.keyDown.charCode = k < 0x100 ? char(k) : 0;
    return e;
  }
  static Event mouseAt(std::uint16_t what, Point where, bool doubleClick = false) {
    Event e;
    e.what = what;
    e.mouse = {where, doubleClick};
    return e;
  }
  static Event wheelAt(Point where, std::uint8_t direction) {
    Event e;
    e.what = evMouseWheel;
    e.mouse = {where, false, direction};
    return e;
  }
  static Event command(Command c, View* info = nullptr) {
    Event e;
    e.what = evCommand;
    e.message = {c, info};
    return e;
  }
  static Event broadcast(Command c, View* info = nullptr) {
    Event e;
    e.what = evBroadcast;
    e.message = {c, info};
    return e;
  }
};

}  // namespace tv
