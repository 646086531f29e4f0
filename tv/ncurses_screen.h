// The screen of a real terminal, made of its three parts: the console
// (terminal set-up, modes, signals, the restore on every way out, size
// changes; terminal_console.h), the display (output through ncursesw;
// terminal_display.h) and the input (the raw keyboard decoded;
// terminal_input.h). Size changes come as evResize after the grid has
// taken the new size, the end of the terminal's input as evEndOfInput.
// One such screen may exist at a time.
#pragma once

#include "tv/screen.h"
#include "tv/terminal_console.h"
#include "tv/terminal_display.h"
#include "tv/terminal_input.h"

namespace tv {

class NcursesScreen : public Screen {
 public:
  // Throws TerminalError when the terminal cannot be used; the message says
  // why (see TerminalConsole).
  NcursesScreen();

  bool hasColours() const override { return display_.hasColours(); }
  void flush() override;
  Event waitEvent() override;

 private:
  TerminalConsole console_;
  TerminalDisplay display_;
  TerminalInput input_;
};

}  // namespace tv
