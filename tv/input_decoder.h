// The terminal's input bytes turned into key and mouse events, whatever
// terminal sent them. A control sequence is read whole, up to its final
// byte, however the bytes are split across reads: CSI (Esc [ parameters
// final, final 0x40-0x7E) and SS3 (Esc O final). The common forms of the
// named keys are known, with their modifier forms:
//
//   xterm, screen, tmux   Esc [ A..D, Esc O A..D, Esc [ H / F, Esc O H / F,
//                         Esc O P..S, Esc [ 15~ .. 24~, modifiers as a
//                         parameter (Esc [ 1;5D is Ctrl-Left, ;2 Shift, ;3
//                         Alt, ;4 Alt-Shift, ;5 Ctrl, ;6 Ctrl-Shift, ...)
//   VT220, Linux console  Esc [ 1~ .. 6~ (Home, Ins, Del, End, PgUp, PgDn),
//                         Esc [ 11~ .. 15~ F1-F5, Esc [ 23~ / 24~ F11 / F12,
//                         Esc [ [ A .. Esc [ [ E F1-F5 (Linux console)
//   rxvt                  Esc [ 7~ / 8~ Home / End, suffix $ Shift, ^ Ctrl,
//                         @ Ctrl-Shift, Esc [ a..d Shift-arrows, Esc O a..d
//                         Ctrl-arrows, Esc [ 25~ .. 34~ Shift-F3 .. Shift-F10,
//                         Esc Esc [ ... Alt with the key
//
// and the keypad's application keys (Esc O M Enter, Esc O j..y the
// operators and digits). A sequence that is not known is dropped whole: it
// gives neither Esc nor letters. The mouse reports of xterm-like terminals
// are decoded too, SGR (Esc [ < b;x;y M or m) and X10 (Esc [ M b x y): the
// left button's press, release and drag, and the wheel.
//
// Esc followed at once by a letter or digit is Alt with it; an Esc that
// nothing follows within the Esc delay stands for itself: the decoder holds
// it (waiting() says so) until more bytes come or the caller reports that
// the delay passed (expire()). Control characters other than Tab, Enter and
// Backspace, and characters outside ASCII, give no event.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tv/event.h"

namespace tv {

class InputDecoder {
 public:
  enum class Wait {
    none,      // nothing held
    escape,    // an Esc (or Esc O) that stands alone unless more follows at once
    sequence,  // part of a control sequence; dropped when the rest never comes
  };

  // Decodes bytes; every complete event is appended to out.
  void feed(std::string_view bytes, std::vector<Event>& out);
  // What the bytes held so far wait for.
  Wait waiting() const;
  // No byte came within the delay: a held Esc becomes kbEsc (Esc O becomes
  // Alt-O), a part of a sequence is dropped.
  void expire(std::vector<Event>& out);

 private:
  enum class State { ground, esc, escEsc, csi, ss3, linuxFunction, x10Mouse, utf8 };
  void byte(unsigned char b, std::vector<Event>& out);
  void finishCsi(unsigned char final, std::vector<Event>& out);
  void finishSs3(unsigned char final, std::vector<Event>& out);
  void finishX10(std::vector<Event>& out);
  void ground(unsigned char b, std::vector<Event>& out);

  State state_ = State::ground;
  bool alt_ = false;  // the sequence came after an extra Esc
  std::string params_;
  bool overlong_ = false;
  int utf8Left_ = 0;
};

}  // namespace tv
