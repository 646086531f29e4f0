// Key codes of keyboard events. A printable character is its own code (and
// its character code); Tab, Enter, Esc and Backspace are their control
// characters; the other named keys and Alt with a letter or digit have codes
// above 255 and no character. A named key (arrows, Home, End, PgUp, PgDn,
// Ins, Del, F1-F12) held with Shift, Ctrl or Alt has the key's code with the
// modifier bits added (kbCtrlLeft is kbCtrlMask | kbLeft). Ctrl with a
// letter or one of @ [ \ ] ^ _ (the control characters other than Tab,
// Enter, Esc and Backspace) is kbCtrlMask with the upper-case character
// (ctrlKey('C')), a key like any other: no signal, no flow control. Hot keys
// are the letters marked with tildes in a label, "~F~ILE" or "Save ~D~ata".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

using KeyCode = std::uint16_t;

inline constexpr KeyCode kbNoKey = 0;
inline constexpr KeyCode kbBack = 0x0008;
inline constexpr KeyCode kbTab = 0x0009;
inline constexpr KeyCode kbEnter = 0x000D;
inline constexpr KeyCode kbEsc = 0x001B;
inline constexpr KeyCode kbSpace = 0x0020;
inline constexpr KeyCode kbShiftTab = 0x0100;
inline constexpr KeyCode kbUp = 0x0101;
inline constexpr KeyCode kbDown = 0x0102;
inline constexpr KeyCode kbLeft = 0x0103;
inline constexpr KeyCode kbRight = 0x0104;
inline constexpr KeyCode kbHome = 0x0105;
inline constexpr KeyCode kbEnd = 0x0106;
inline constexpr KeyCode kbPgUp = 0x0107;
inline constexpr KeyCode kbPgDn = 0x0108;
inline constexpr KeyCode kbIns = 0x0109;
inline constexpr KeyCode kbDel = 0x010A;
inline constexpr KeyCode kbF1 = 0x0111;  // kbF1 .. kbF12 are consecutive
inline constexpr KeyCode kbF2 = kbF1 + 1;
inline constexpr KeyCode kbF3 = kbF1 + 2;
inline constexpr KeyCode kbF4 = kbF1 + 3;
inline constexpr KeyCode kbF5 = kbF1 + 4;
inline constexpr KeyCode kbF6 = kbF1 + 5;
inline constexpr KeyCode kbF7 = kbF1 + 6;
inline constexpr KeyCode kbF8 = kbF1 + 7;
inline constexpr KeyCode kbF9 = kbF1 + 8;
inline constexpr KeyCode kbF10 = kbF1 + 9;
inline constexpr KeyCode kbF11 = kbF1 + 10;
inline constexpr KeyCode kbF12 = kbF1 + 11;

inline constexpr KeyCode kbAltBase = 0x0200;

// Modifier bits of the named keys.
inline constexpr KeyCode kbShiftMask = 0x1000;
inline constexpr KeyCode kbCtrlMask = 0x2000;
inline constexpr KeyCode kbAltMask = 0x4000;
inline constexpr KeyCode kbModifierMask = kbShiftMask | kbCtrlMask | kbAltMask;

inline constexpr KeyCode kbCtrlLeft = kbCtrlMask | kbLeft;
inline constexpr KeyCode kbCtrlRight = kbCtrlMask | kbRight;
inline constexpr KeyCode kbCtrlUp = kbCtrlMask | kbUp;
inline constexpr KeyCode kbCtrlDown = kbCtrlMask | kbDown;
inline constexpr KeyCode kbCtrlHome = kbCtrlMask | kbHome;
inline constexpr KeyCode kbCtrlEnd = kbCtrlMask | kbEnd;
inline constexpr KeyCode kbCtrlPgUp = kbCtrlMask | kbPgUp;
inline constexpr KeyCode kbCtrlPgDn = kbCtrlMask | kbPgDn;
inline constexpr KeyCode kbCtrlIns = kbCtrlMask | kbIns;
inline constexpr KeyCode kbCtrlDel = kbCtrlMask | kbDel;
inline constexpr KeyCode kbShiftIns = kbShiftMask | kbIns;
inline constexpr KeyCode kbShiftDel = kbShiftMask | kbDel;

constexpr char toUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Alt with a letter or digit; the letter's case does not matter. Anything
// else gives kbNoKey.
constexpr KeyCode altKey(char c) {
  c = toUpperAscii(c);
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return KeyCode(kbAltBase + c);
  return kbNoKey;
}
// The upper-case letter or digit of an Alt key, 0 for any other key.
constexpr char altChar(KeyCode k) {
  if (k <= kbAltBase || k > kbAltBase + 'Z') return 0;
  return char(k - kbAltBase);
}

inline constexpr KeyCode kbAltX = altKey('X');

// Ctrl with a letter (either case) or with @ [ \ ] ^ _; anything else gives
// kbNoKey.
constexpr KeyCode ctrlKey(char c) {
  c = toUpperAscii(c);
  if (c >= '@' && c <= '_') return KeyCode(kbCtrlMask | KeyCode(c));
  return kbNoKey;
}

// The name of a key as a user reads it: "A", "Enter", "Alt-X", "Ctrl-Left",
// "Shift-F5"; "" for kbNoKey.
std::string keyName(KeyCode k);

// The upper-case hot letter of a text with "~X~" markers, 0 without one.
constexpr char hotKey(std::string_view text) {
  auto p = text.find('~');
  if (p == std::string_view::npos || p + 1 >= text.size()) return 0;
  return toUpperAscii(text[p + 1]);
}

// The text without its tilde markers, and its width on the screen.
std::string_view::size_type cstrLen(std::string_view text);

}  // namespace tv
