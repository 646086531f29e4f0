// Output through ncursesw: colours, characters, the cursor.
#include "tv/terminal_display.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>

#include <array>

#include "tv/terminal_console.h"

namespace tv {

namespace {

// PC colour numbers to curses colour numbers.
constexpr std::array<short, 8> cursesColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The alternate-character-set stand-in for a character outside ASCII.
chtype acsFor(char32_t c) {
  switch (c) {
    case U'─':
    case U'═':
      return ACS_HLINE;
    case U'│':
    case U'║':
      return ACS_VLINE;
    case U'┌':
    case U'╔':
      return ACS_ULCORNER;
    case U'┐':
    case U'╗':
      return ACS_URCORNER;
    case U'└':
    case U'╚':
      return ACS_LLCORNER;
    case U'┘':
    case U'╝':
      return ACS_LRCORNER;
    case U'├':
      return ACS_LTEE;
    case U'┤':
      return ACS_RTEE;
    case U'░':
    case U'▒':
    case U'▓':
      return ACS_CKBOARD;
    case U'■':
    case U'█':
      return ACS_BLOCK;
    case U'▲':
      return ACS_UARROW;
    case U'▼':
    case U'↓':
      return ACS_DARROW;
    case U'◄':
      return ACS_LARROW;
    case U'►':
      return ACS_RARROW;
    case U'•':
      return ACS_BULLET;
    default:
      return chtype('?');
  }
}

// Whether the terminal's alternate character set has the glyph of a VT100
// line-drawing character ('0' the block, 'a' the checker board): its
// description lists it in acsc (where it does not, ncurses would send an
// ASCII stand-in such as '#').
bool terminalHas(char vt100) {
  const char* acsc = terminalCapability("acsc");
  for (std::size_t i = 0; acsc && acsc[i] && acsc[i + 1]; i += 2)
    if (acsc[i] == vt100) return true;
  return false;
}

// Block and shade characters that the terminal cannot show: a cell of
// solid colour (the character's colour as the background) for the blocks,
// a plain cell for the shades, never an ASCII stand-in such as '#'.
enum class Narrow { glyph, solid, blank };
Narrow narrowForm(char32_t c) {
  switch (c) {
    case U'▄':
    case U'▀':
    case U'▌':
    case U'▐':
      return Narrow::solid;
    case U'█':
    case U'■':
      return terminalHas('0') ? Narrow::glyph : Narrow::solid;
    case U'░':
    case U'▒':
    case U'▓':
      return terminalHas('a') ? Narrow::glyph : Narrow::blank;
    default:
      return Narrow::glyph;
  }
}

}  // namespace

TerminalDisplay::TerminalDisplay(bool utf8) : utf8_(utf8) {
  colours_ = has_colors();
  if (!colours_) return;
  start_color();
  wideColours_ = COLORS >= 16 && COLOR_PAIRS > 128;
  const int fgCount = wideColours_ ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < fgCount; ++fg) {
      const short f = short(cursesColour[std::size_t(fg & 7)] + (fg & 8));
      init_pair(short(1 + bg * fgCount + fg), f, cursesColour[std::size_t(bg)]);
    }
}

void TerminalDisplay::show(const Grid& grid, Point cursor, bool cursorVisible) {
  const Point s = grid.size();
  for (int y = 0; y < s.y; ++y)
    for (int x = 0; x < s.x; ++x) {
      const Cell* c = grid.at(x, y);
      char32_t ch = c->ch;
      int fg = c->attr & 0x0F;
      int bg = (c->attr >> 4) & 0x07;
      const bool narrow = ch >= 0x80 && !utf8_;
      if (narrow) {
        const Narrow form = narrowForm(ch);
        if (form != Narrow::glyph) {
          if (form == Narrow::solid) {
            const int block = fg & 7;
            fg = bg;
            bg = block;
          }
          ch = U' ';
        }
      }
      attr_t a = A_NORMAL;
      short pair = 0;
      if (colours_) {
        const int fgCount = wideColours_ ? 16 : 8;
        pair = short(1 + bg * fgCount + (wideColours_ ? fg : (fg & 7)));
        if (!wideColours_ && (fg & 8)) a |= A_BOLD;
      } else {
        if (bg) a |= A_REVERSE;
        if (fg == 8)
          a |= A_DIM;
        else if (fg & 8)
          a |= A_BOLD;
        if ((fg & 7) == 1) a |= A_UNDERLINE;
      }
      if (ch < 0x80 || utf8_) {
        wchar_t wc[2] = {wchar_t(ch < 0x20 ? U' ' : ch), L'\0'};
        cchar_t cc;
        setcchar(&cc, wc, a, pair, nullptr);
        mvadd_wch(y, x, &cc);
      } else {
        mvaddch(y, x, acsFor(ch) | a | COLOR_PAIR(pair));
      }
    }
  if (cursorVisible) {
    curs_set(1);
    move(cursor.y, cursor.x);
  } else {
    curs_set(0);
  }
  refresh();
}

}  // namespace tv
