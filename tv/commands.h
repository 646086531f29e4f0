// Command numbers and command sets. Commands are plain 16-bit numbers; the
// framework's own are below 100 (and 800-809 for the file dialog), so an
// application is free to use the rest. A command set lists commands; the
// application keeps the set of disabled commands, and menus, the status
// line and buttons grey out what it holds.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace tv {

using Command = std::uint16_t;

// Help contexts: the number that the status line's hint is chosen by.
using HelpCtx = std::uint16_t;
inline constexpr HelpCtx hcNoContext = 0;

// Commands that views send as command events.
inline constexpr Command cmValid = 0;
inline constexpr Command cmQuit = 1;
inline constexpr Command cmError = 2;
inline constexpr Command cmMenu = 3;
inline constexpr Command cmClose = 4;
inline constexpr Command cmZoom = 5;
inline constexpr Command cmResize = 6;
inline constexpr Command cmNext = 7;
inline constexpr Command cmPrev = 8;
inline constexpr Command cmHelp = 9;
// The end of a modal run: the result of execView.
inline constexpr Command cmOK = 10;
inline constexpr Command cmCancel = 11;  // also what Esc gives
inline constexpr Command cmYes = 12;
inline constexpr Command cmNo = 13;
inline constexpr Command cmDefault = 14;  // broadcast: Enter presses the default button

// Broadcasts.
inline constexpr Command cmReceivedFocus = 50;
inline constexpr Command cmReleasedFocus = 51;
inline constexpr Command cmCommandSetChanged = 52;
inline constexpr Command cmScrollBarChanged = 53;
inline constexpr Command cmScrollBarClicked = 54;
// A list box announces to its owner that its focused item was chosen
// (space bar or double click; the information pointer is the list box).
inline constexpr Command cmListItemSelected = 56;

// The file dialog.
inline constexpr Command cmFileOpen = 800;
inline constexpr Command cmFileFocused = 801;
inline constexpr Command cmFileDoubleClicked = 802;
inline constexpr Command cmHistoryOpen = 803;

class CommandSet {
 public:
  CommandSet() = default;
  CommandSet(std::initializer_list<Command> commands) {
    for (Command c : commands) bits_.set(c);
  }
  bool has(Command c) const { return bits_.test(c); }
  void enableCmd(Command c) { bits_.set(c); }
  void disableCmd(Command c) { bits_.reset(c); }
  void enableCmd(const CommandSet& s) { bits_ |= s.bits_; }
  void disableCmd(const CommandSet& s) { bits_ &= ~s.bits_; }
  bool empty() const { return bits_.none(); }
  CommandSet& operator+=(Command c) {
    enableCmd(c);
    return *this;
  }
  CommandSet& operator-=(Command c) {
    disableCmd(c);
    return *this;
  }
  friend bool operator==(const CommandSet&, const CommandSet&) = default;

 private:
  std::bitset<65536> bits_;
};

}  // namespace tv
