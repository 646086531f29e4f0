// Key names.
#include "tv/keys.h"

#include <array>

namespace tv {

std::string keyName(KeyCode k) {
  static constexpr std::array<const char*, 11> named{
      "Shift-Tab", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del"};
  switch (k) {
    case kbNoKey:
      return "";
    case kbBack:
      return "Backspace";
    case kbTab:
      return "Tab";
    case kbEnter:
      return "Enter";
    case kbEsc:
      return "Esc";
    case kbSpace:
      return "Space";
    default:
      break;
  }
  if (k < 0x100) return std::string(1, char(k));
  if (char a = altChar(k)) return std::string("Alt-") + a;
  std::string prefix;
  if (k & kbCtrlMask) prefix += "Ctrl-";
  if (k & kbAltMask) prefix += "Alt-";
  if (k & kbShiftMask) prefix += "Shift-";
  const KeyCode base = KeyCode(k & ~kbModifierMask);
  if (base >= kbShiftTab && base <= kbDel) return prefix + named[std::size_t(base - kbShiftTab)];
  if (base >= kbF1 && base <= kbF12) return prefix + "F" + std::to_string(base - kbF1 + 1);
  // Ctrl with a letter or with @ [ \ ] ^ _ ("Ctrl-C").
  if (base >= '@' && base <= '_') return prefix + char(base);
  return prefix + "key " + std::to_string(k);
}

}  // namespace tv
