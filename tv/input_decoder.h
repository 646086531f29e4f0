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
// the delay passed (expire()). Control characters other than Tab, Enter,
// Esc and Backspace are Ctrl with their letter (0x03 Ctrl-C, 0x1C Ctrl-\);
// characters outside ASCII give no event.
//
// The strings that terminals send in answer to queries (a title report, a
// colour, a terminal name) are dropped whole, with everything they carry:
// OSC (Esc ]), DCS (Esc P), APC (Esc _) and PM (Esc ^), and their 8-bit
// introducers 0x9D, 0x90, 0x9F, 0x9E. A string ends at BEL or at ST (Esc \;
// 0x9C too after an 8-bit introducer, where it cannot be part of a UTF-8
// character). So that a string whose end never comes cannot take the
// keyboard for ever, it also ends:
//   - at CAN or SUB (Ctrl-X, Ctrl-Z), which cancel it;
//   - at an Esc that does not begin ST: the Esc begins a new sequence (a
//     cursor key, an Alt key) as usual;
//   - when no byte comes within the sequence delay (expire()); an Esc that
//     came last stands for itself then;
//   - after its maxStringBytes-th byte; what follows is read as keys again.
// An introducer that nothing follows within the Esc delay was typed: Esc P
// alone is Alt-P (Alt-Shift-P, or Alt-P with Caps Lock), the others Alt
// with punctuation, which gives nothing.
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
    escape,    // an Esc (or Esc O, Esc P) that stands alone unless more follows at once
    sequence,  // part of a control sequence or string; dropped when the rest never comes
  };

  // The longest string (OSC, DCS, APC, PM) that is read to its end.
  static constexpr std::size_t maxStringBytes = 4096;

  // Decodes bytes; every complete event is appended to out.
  void feed(std::string_view bytes, std::vector<Event>& out);
  // What the bytes held so far wait for.
  Wait waiting() const;
  // No byte came within the delay: a held Esc becomes kbEsc (Esc O becomes
  // Alt-O, Esc P Alt-P), a part of a sequence or string is dropped.
  void expire(std::vector<Event>& out);

 private:
  enum class State {
    ground,
    esc,
    escEsc,
    csi,
    ss3,
    linuxFunction,
    x10Mouse,
    utf8,
    stringIntro,  // Esc ], Esc P, Esc _ or Esc ^, nothing after it yet
    string,       // inside an OSC, DCS, APC or PM string
    stringEsc,    // an Esc inside a string: ST, or the string ends
  };
  // One byte in the current state; each state has its step.
  void byte(unsigned char b, std::vector<Event>& out);
  void ground(unsigned char b, std::vector<Event>& out);
  void utf8Byte(unsigned char b, std::vector<Event>& out);
  void escByte(unsigned char b, std::vector<Event>& out);
  void escEscByte(unsigned char b, std::vector<Event>& out);
  void csiByte(unsigned char b, std::vector<Event>& out);
  void ss3Byte(unsigned char b, std::vector<Event>& out);
  void linuxFunctionByte(unsigned char b, std::vector<Event>& out);
  void x10MouseByte(unsigned char b, std::vector<Event>& out);
  void stringIntroByte(unsigned char b);
  void stringByte(unsigned char b);
  void stringEscByte(unsigned char b, std::vector<Event>& out);
  void beginString(unsigned char introducer, bool eightBit);
  void finishCsi(unsigned char final, std::vector<Event>& out);
  void finishSs3(unsigned char final, std::vector<Event>& out);
  void finishX10(std::vector<Event>& out);

  State state_ = State::ground;
  bool alt_ = false;  // the sequence came after an extra Esc
  std::string params_;
  bool overlong_ = false;
  int utf8Left_ = 0;
  unsigned char introducer_ = 0;  // the string's: ']', 'P', '_' or '^'
  bool eightBit_ = false;         // the string began with an 8-bit introducer
  std::size_t stringBytes_ = 0;
};

}  // namespace tv
