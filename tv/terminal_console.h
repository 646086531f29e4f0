// The console part of the real terminal: it checks that the terminal can
// be driven, switches it into the modes the screen needs (ncurses' program
// mode, raw keyboard: no signal keys, no flow control; keypad transmit
// mode, mouse reporting, no echo) and gives it back as it found it when it
// is destroyed, at exit() and when a fatal signal sent from outside
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, ...) ends the program. It also turns
// the terminal's size changes (SIGWINCH) into bytes of a pipe that the
// input reader watches. One console may exist at a time.
#pragma once

#include <stdexcept>

#include "tv/geometry.h"

namespace tv {

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A string capability of the terminal set up (its terminfo entry), nullptr
// when it has none.
const char* terminalCapability(const char* name);

class TerminalConsole {
 public:
  // Throws TerminalError when standard input or output is not a terminal,
  // when TERM names no known terminal, or when the terminal cannot move
  // its cursor (TERM=dumb, a printing terminal); the message says which.
  TerminalConsole();
  ~TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Whether the locale's character set is UTF-8.
  bool utf8() const { return utf8_; }
  // How long a lone Esc waits for more: ESCDELAY milliseconds, 25 unless
  // the environment sets it.
  int escDelayMs() const { return escDelayMs_; }
  // The read end of the pipe that gets a byte at each size change, -1
  // without one.
  int resizeNotices() const;
  // Takes the terminal's present size into ncurses and clears its idea of
  // the screen; returns the size.
  Point applyTerminalSize();
  // The size ncurses has now.
  Point size() const;

 private:
  bool utf8_ = false;
  int escDelayMs_ = 25;
};

}  // namespace tv
