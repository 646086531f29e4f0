// The real terminal's screen: its console, display and input together.
#include "tv/ncurses_screen.h"

namespace tv {

NcursesScreen::NcursesScreen()
    : Screen({80, 25}),
      display_(console_.utf8()),
      input_(console_.escDelayMs(), console_.resizeNotices(),
             [this] { grid().resize(console_.applyTerminalSize()); }) {
  grid().resize(console_.size());
}

void NcursesScreen::flush() {
  display_.show(grid(), cursor(), cursorVisible());
}

Event NcursesScreen::waitEvent() {
  return input_.next();
}

}  // namespace tv
