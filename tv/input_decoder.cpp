// The input decoder: a state machine over the terminal's bytes.
#include "tv/input_decoder.h"

#include <array>
#include <optional>

namespace tv {

namespace {

constexpr unsigned char ESC = 0x1B;
// Longer parameter runs than this are no key or mouse report of any
// terminal; such a sequence is read to its end and dropped.
constexpr std::size_t maxParams = 32;

bool isDigits(std::string_view s) {
  for (char c : s)
    if ((c < '0' || c > '9') && c != ';') return false;
  return true;
}

// The numeric parameters of a sequence; an empty one is 0 (the default).
std::vector<int> numbers(std::string_view s) {
  std::vector<int> out;
  int n = 0;
  bool any = false;
  for (char c : s) {
    if (c == ';') {
      out.push_back(n);
      n = 0;
      any = false;
    } else {
      if (n < 100000) n = n * 10 + (c - '0');
      any = true;
    }
  }
  if (any || !out.empty()) out.push_back(n);
  return out;
}

// The modifier bits of xterm's modifier parameter (1 + Shift 1, Alt 2,
// Ctrl 4, Meta 8).
KeyCode modifiers(int parameter) {
  if (parameter < 2 || parameter > 16) return 0;
  const int bits = parameter - 1;
  KeyCode m = 0;
  if (bits & 1) m |= kbShiftMask;
  if (bits & (2 | 8)) m |= kbAltMask;
  if (bits & 4) m |= kbCtrlMask;
  return m;
}

// The key of a letter final of CSI or SS3 (the cursor and editing keys and
// F1-F4), kbNoKey for another final.
KeyCode letterKey(unsigned char final) {
  switch (final) {
    case 'A':
      return kbUp;
    case 'B':
      return kbDown;
    case 'C':
      return kbRight;
    case 'D':
      return kbLeft;
    case 'H':
      return kbHome;
    case 'F':
      return kbEnd;
    case 'P':
      return kbF1;
    case 'Q':
      return kbF2;
    case 'R':
      return kbF3;
    case 'S':
      return kbF4;
    default:
      return kbNoKey;
  }
}

// The key of Esc [ n ~ (VT220 numbering, with the rxvt and Linux console
// variants).
KeyCode tildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kbHome;
    case 2:
      return kbIns;
    case 3:
      return kbDel;
    case 4:
    case 8:
      return kbEnd;
    case 5:
      return kbPgUp;
    case 6:
      return kbPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return KeyCode(kbF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return KeyCode(kbF6 + (n - 17));
    case 23:
      return kbF11;
    case 24:
      return kbF12;
    // F13-F20 of the VT220 keyboard: rxvt's Shift-F3 .. Shift-F10.
    case 25:
      return kbShiftMask | kbF3;
    case 26:
      return kbShiftMask | kbF4;
    case 28:
      return kbShiftMask | kbF5;
    case 29:
      return kbShiftMask | kbF6;
    case 31:
      return kbShiftMask | kbF7;
    case 32:
      return kbShiftMask | kbF8;
    case 33:
      return kbShiftMask | kbF9;
    case 34:
      return kbShiftMask | kbF10;
    default:
      return kbNoKey;
  }
}

// What the application keypad's keys (Esc O j .. Esc O y, Esc O X) type.
char keypadChar(unsigned char final) {
  if (final >= 'p' && final <= 'y') return char('0' + (final - 'p'));
  switch (final) {
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    default:
      return 0;
  }
}

void pushKey(std::vector<Event>& out, KeyCode k) {
  if (k != kbNoKey) out.push_back(Event::key(k));
}

// A mouse report: the button code of xterm's protocol (low two bits the
// button, 32 motion, 64 the wheel; 4, 8, 16 the modifiers) at a 0-based
// position.
void pushMouse(std::vector<Event>& out, int code, Point where, bool release) {
  if (where.x < 0 || where.y < 0) return;
  const int button = code & 3;
  if (code & 64) {
    if (code & 32) return;  // wheel with motion: no such thing
    if (button == 0) out.push_back(Event::wheelAt(where, mwUp));
    if (button == 1) out.push_back(Event::wheelAt(where, mwDown));
    return;  // the horizontal wheel is not used
  }
  if (code & 128) return;  // the extra buttons
  if (code & 32) {
    if (button == 0) out.push_back(Event::mouseAt(evMouseMove, where));
    return;
  }
  if (release || button == 3) {
    // X10 reports a release without saying of which button; SGR says.
    if (button == 0 || button == 3) out.push_back(Event::mouseAt(evMouseUp, where));
    return;
  }
  if (button == 0) out.push_back(Event::mouseAt(evMouseDown, where));
}

}  // namespace

void InputDecoder::feed(std::string_view bytes, std::vector<Event>& out) {
  for (char c : bytes) byte(static_cast<unsigned char>(c), out);
}

InputDecoder::Wait InputDecoder::waiting() const {
  switch (state_) {
    case State::ground:
    case State::utf8:
      return Wait::none;
    case State::esc:
    case State::escEsc:
    case State::stringIntro:
      return Wait::escape;
    case State::ss3:
      return params_.empty() && !alt_ ? Wait::escape : Wait::sequence;
    default:
      return Wait::sequence;
  }
}

void InputDecoder::expire(std::vector<Event>& out) {
  switch (state_) {
    case State::esc:
      pushKey(out, kbEsc);
      break;
    case State::escEsc:
      pushKey(out, kbEsc);
      pushKey(out, kbEsc);
      break;
    case State::ss3:
      if (params_.empty() && !alt_) pushKey(out, altKey('O'));
      break;
    case State::stringIntro:
      pushKey(out, altKey(char(introducer_)));  // Esc P typed: Alt-P
      break;
    case State::stringEsc:
      pushKey(out, kbEsc);  // Esc typed inside a string that never ended
      break;
    default:
      break;  // a broken sequence or string, or a character outside ASCII, is dropped
  }
  state_ = State::ground;
  params_.clear();
  alt_ = false;
}

void InputDecoder::ground(unsigned char b, std::vector<Event>& out) {
  state_ = State::ground;
  alt_ = false;
  params_.clear();
  overlong_ = false;
  if (b == ESC) {
    state_ = State::esc;
  } else if (b == '\r' || b == '\n') {
    pushKey(out, kbEnter);
  } else if (b == '\t') {
    pushKey(out, kbTab);
  } else if (b == 0x7F || b == 0x08) {
    pushKey(out, kbBack);
  } else if (b >= 0x20 && b < 0x7F) {
    pushKey(out, KeyCode(b));
  } else if (b < 0x20) {
    pushKey(out, ctrlKey(char(b + 0x40)));  // 0x03 Ctrl-C, 0x1C Ctrl-\, 0x00 Ctrl-@
  } else if (b == 0x9B) {
    state_ = State::csi;  // the 8-bit CSI
  } else if (b == 0x8F) {
    state_ = State::ss3;  // the 8-bit SS3
    params_.clear();
  } else if (b == 0x9D || b == 0x90 || b == 0x9F || b == 0x9E) {
    beginString(b == 0x9D ? ']' : b == 0x90 ? 'P' : b == 0x9F ? '_' : '^', true);
  } else if (b >= 0xC2 && b <= 0xF4) {
    // A character outside ASCII: its continuation bytes go with it.
    state_ = State::utf8;
    utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  }
  // Other stray bytes give nothing.
}

void InputDecoder::byte(unsigned char b, std::vector<Event>& out) {
  switch (state_) {
    case State::ground:
      return ground(b, out);
    case State::utf8:
      return utf8Byte(b, out);
    case State::esc:
      return escByte(b, out);
    case State::escEsc:
      return escEscByte(b, out);
    case State::csi:
      return csiByte(b, out);
    case State::ss3:
      return ss3Byte(b, out);
    case State::linuxFunction:
      return linuxFunctionByte(b, out);
    case State::x10Mouse:
      return x10MouseByte(b, out);
    case State::stringIntro:
      return stringIntroByte(b);
    case State::string:
      return stringByte(b);
    case State::stringEsc:
      return stringEscByte(b, out);
  }
}

void InputDecoder::utf8Byte(unsigned char b, std::vector<Event>& out) {
  if (b >= 0x80 && b <= 0xBF) {
    if (--utf8Left_ == 0) state_ = State::ground;
    return;
  }
  ground(b, out);
}

void InputDecoder::escByte(unsigned char b, std::vector<Event>& out) {
  if (b == '[') {
    state_ = State::csi;
  } else if (b == 'O') {
    state_ = State::ss3;
  } else if (b == ']' || b == 'P' || b == '_' || b == '^') {
    state_ = State::stringIntro;  // a string, unless nothing follows at once
    introducer_ = b;
  } else if (b == ESC) {
    state_ = State::escEsc;
  } else if (KeyCode a = altKey(char(b))) {
    pushKey(out, a);
    state_ = State::ground;
  } else if (b >= 0x80) {
    ground(b, out);  // Alt with a character outside ASCII: nothing
  } else {
    state_ = State::ground;  // Alt with a key that has no Alt code
  }
}

void InputDecoder::escEscByte(unsigned char b, std::vector<Event>& out) {
  if (b == '[') {
    state_ = State::csi;
    alt_ = true;
  } else if (b == 'O') {
    state_ = State::ss3;
    alt_ = true;
  } else if (b == ESC) {
    pushKey(out, kbEsc);
  } else {
    pushKey(out, kbEsc);
    state_ = State::esc;
    byte(b, out);
  }
}

void InputDecoder::csiByte(unsigned char b, std::vector<Event>& out) {
  if (params_.empty() && !overlong_ && b == '[') {
    state_ = State::linuxFunction;
  } else if (params_.empty() && !overlong_ && b == 'M') {
    state_ = State::x10Mouse;
  } else if (b == '$' && !params_.empty() && isDigits(params_)) {
    finishCsi(b, out);  // rxvt's Shift form ends with '$'
  } else if (b >= 0x20 && b <= 0x3F) {
    if (params_.size() < maxParams)
      params_.push_back(char(b));
    else
      overlong_ = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    finishCsi(b, out);
  } else {
    ground(b, out);  // a broken sequence: what it held is dropped
  }
}

void InputDecoder::ss3Byte(unsigned char b, std::vector<Event>& out) {
  if ((b >= '0' && b <= '9') || b == ';') {
    if (params_.size() < maxParams) params_.push_back(char(b));
  } else if (b >= 0x40 && b <= 0x7E) {
    finishSs3(b, out);
  } else {
    ground(b, out);
  }
}

void InputDecoder::linuxFunctionByte(unsigned char b, std::vector<Event>& out) {
  if (b >= 'A' && b <= 'E') pushKey(out, KeyCode(kbF1 + (b - 'A')));
  if (b < 0x40 || b > 0x7E)
    ground(b, out);
  else
    state_ = State::ground;
}

void InputDecoder::x10MouseByte(unsigned char b, std::vector<Event>& out) {
  params_.push_back(char(b));
  if (params_.size() == 3) finishX10(out);
}

void InputDecoder::stringIntroByte(unsigned char b) {
  beginString(introducer_, false);
  stringByte(b);
}

void InputDecoder::beginString(unsigned char introducer, bool eightBit) {
  state_ = State::string;
  introducer_ = introducer;
  eightBit_ = eightBit;
  stringBytes_ = 0;
  params_.clear();
  alt_ = false;
}

void InputDecoder::stringByte(unsigned char b) {
  const bool terminator = b == 0x07 || (eightBit_ && b == 0x9C);  // BEL, ST
  const bool cancel = b == 0x18 || b == 0x1A;                     // CAN, SUB
  if (terminator || cancel || ++stringBytes_ >= maxStringBytes) {
    state_ = State::ground;
    return;
  }
  if (b == ESC) state_ = State::stringEsc;
}

void InputDecoder::stringEscByte(unsigned char b, std::vector<Event>& out) {
  if (b == '\\') {
    state_ = State::ground;  // ST
    return;
  }
  // No string holds an Esc of its own: the string has ended, and the Esc
  // begins what comes next.
  state_ = State::esc;
  byte(b, out);
}

void InputDecoder::finishCsi(unsigned char final, std::vector<Event>& out) {
  state_ = State::ground;
  std::string params;
  params.swap(params_);
  const bool alt = alt_;
  alt_ = false;
  if (overlong_) {
    overlong_ = false;
    return;
  }
  // SGR mouse reports: Esc [ < button ; x ; y M (press, motion) or m.
  if (params.starts_with('<')) {
    if (final != 'M' && final != 'm') return;
    const std::string_view rest = std::string_view(params).substr(1);
    if (!isDigits(rest)) return;
    const std::vector<int> n = numbers(rest);
    if (n.size() != 3) return;
    pushMouse(out, n[0], {n[1] - 1, n[2] - 1}, final == 'm');
    return;
  }
  if (!isDigits(params)) return;  // private forms, intermediates: no key
  const std::vector<int> n = numbers(params);
  const KeyCode extra = alt ? kbAltMask : 0;
  KeyCode key = kbNoKey;
  KeyCode mods = 0;
  switch (final) {
    case '~':
    case '$':
    case '^':
    case '@':
      if (n.empty()) return;
      key = tildeKey(n[0]);
      mods = n.size() > 1 ? modifiers(n[1]) : 0;
      if (final == '$') mods |= kbShiftMask;
      if (final == '^') mods |= kbCtrlMask;
      if (final == '@') mods |= kbCtrlMask | kbShiftMask;
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      if (!n.empty()) return;
      key = letterKey(std::uint8_t(final - 'a' + 'A'));
      mods = kbShiftMask;  // rxvt's Shift-arrows
      break;
    case 'Z':
      if (n.size() <= 1) pushKey(out, kbShiftTab);
      return;
    default:
      // Esc [ 1;5D, and the older Esc [ 5D. Esc [ 12;40R is a cursor
      // position report, no key.
      if (n.size() > 2 || (n.size() == 2 && n[0] > 1)) return;
      key = letterKey(final);
      mods = n.size() == 2 ? modifiers(n[1]) : n.size() == 1 ? modifiers(n[0]) : 0;
      break;
  }
  if (key == kbNoKey) return;
  pushKey(out, KeyCode(key | mods | extra));
}

void InputDecoder::finishSs3(unsigned char final, std::vector<Event>& out) {
  state_ = State::ground;
  const std::vector<int> n = numbers(params_);
  params_.clear();
  const bool alt = alt_;
  alt_ = false;
  if (final == 'M') {
    pushKey(out, kbEnter);
    return;
  }
  if (char c = keypadChar(final)) {
    pushKey(out, KeyCode(static_cast<unsigned char>(c)));
    return;
  }
  KeyCode mods = n.empty() ? 0 : modifiers(n.back());  // Esc O 5 D, Esc O 1;5 D
  if (alt) mods |= kbAltMask;
  KeyCode key = letterKey(final);
  if (final >= 'a' && final <= 'd') {
    key = letterKey(std::uint8_t(final - 'a' + 'A'));
    mods |= kbCtrlMask;  // rxvt's Ctrl-arrows
  }
  if (key == kbNoKey) return;
  pushKey(out, KeyCode(key | mods));
}

void InputDecoder::finishX10(std::vector<Event>& out) {
  state_ = State::ground;
  const auto b = static_cast<unsigned char>(params_[0]);
  const auto x = static_cast<unsigned char>(params_[1]);
  const auto y = static_cast<unsigned char>(params_[2]);
  params_.clear();
  alt_ = false;
  if (b < 32) return;
  pushMouse(out, b - 32, {int(x) - 33, int(y) - 33}, false);
}

}  // namespace tv
