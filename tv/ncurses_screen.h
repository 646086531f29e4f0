// The screen of a real terminal, through ncursesw for the output: the
// classic colours (or reverse and bold video on a terminal without
// colours) and the terminal's box characters (UTF-8, or the alternate
// character set in other locales, where block characters the terminal
// lacks become cells of solid colour). The keyboard is read raw (no signal
// keys, no flow control: Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q are keys)
// and its bytes decoded by the InputDecoder (every common terminal's keys, whatever TERM
// says; Alt with a letter as Esc followed by the letter; xterm mouse
// reports); an Esc stands alone once ESCDELAY milliseconds (25 unless the
// environment sets it) pass without more bytes; size changes come as
// evResize, and the end of the terminal's
// input (end of file, a read error: the terminal was closed) as
// evEndOfInput, again at every later call. The terminal is restored (keypad
// mode, mouse reporting, cursor, alternate screen, attributes, tty modes)
// when the screen is destroyed, at exit() and when a fatal signal sent from
// outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, ...) ends the program. One such screen may exist at a
// time.
#pragma once

#include <deque>
#include <stdexcept>

#include "tv/input_decoder.h"
#include "tv/screen.h"

namespace tv {

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NcursesScreen : public Screen {
 public:
  // Throws TerminalError when standard input or output is not a terminal,
  // when TERM names no known terminal, or when the terminal cannot move
  // its cursor (TERM=dumb, a printing terminal); the message says which.
  NcursesScreen();
  ~NcursesScreen() override;

  bool hasColours() const override { return colours_; }
  void flush() override;
  Event waitEvent() override;

 private:
  void readInput();
  void applyTerminalSize();
  bool colours_ = false;
  bool utf8_ = false;
  bool wideColours_ = false;
  int escDelayMs_ = 25;
  InputDecoder decoder_;
  std::deque<Event> events_;
  bool inputEnded_ = false;
  long lastPressMs_ = -1000;
  Point lastPress_{-1, -1};
};

}  // namespace tv
