// The input part of the real terminal: the keyboard's bytes, read raw from
// standard input and decoded by the InputDecoder (every common terminal's
// keys, whatever TERM says; Alt with a letter as Esc followed by the
// letter; xterm mouse reports, with double clicks told apart; the strings
// terminals send dropped); an Esc stands alone once the Esc delay passes
// without more bytes. A byte on the resize pipe is a change of the
// terminal's size: the resize action runs at once and evResize follows.
// The end of the terminal's input (end of file, a read error: the terminal
// was closed) is evEndOfInput, again at every later call.
#pragma once

#include <deque>
#include <functional>

#include "tv/event.h"
#include "tv/input_decoder.h"

namespace tv {

class TerminalInput {
 public:
  // escDelayMs: how long a lone Esc waits; resizeNotices: the pipe of the
  // size changes (-1 for none); resized: what to do at a size change.
  TerminalInput(int escDelayMs, int resizeNotices, std::function<void()> resized);

  // Waits for the next event.
  Event next();

 private:
  void read();
  void readResize();
  void readKeyboard(std::vector<Event>& decoded);
  void queue(std::vector<Event>& decoded);

  int escDelayMs_;
  int resizeNotices_;
  std::function<void()> resized_;
  InputDecoder decoder_;
  std::deque<Event> events_;
  bool inputEnded_ = false;
  long lastPressMs_ = -1000;
  Point lastPress_{-1, -1};
};

}  // namespace tv
