// The ncursesw backend and the terminal restore on every way out.
#include "tv/ncurses_screen.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <langinfo.h>
#include <ncurses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tv {

namespace {

// What the signal handler needs, prepared while it is safe to allocate:
// the terminal's original settings and the bytes that undo what the
// screen switched on (mouse reporting, alternate screen, hidden cursor).
struct TerminalRestore {
  bool active = false;
  termios original{};
  bool haveOriginal = false;
  std::array<char, 256> sequence{};
  std::size_t length = 0;
};
TerminalRestore restore;

constexpr std::array<int, 9> fatalSignals{SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                          SIGSEGV, SIGBUS,  SIGFPE, SIGPIPE};
// The actions that were in place before the screen took the signals.
std::array<struct sigaction, fatalSignals.size()> previousActions{};

void appendSequence(const char* s) {
  if (!s || s == reinterpret_cast<const char*>(-1)) return;
  const std::size_t n = std::strlen(s);
  if (restore.length + n > restore.sequence.size()) return;
  std::memcpy(restore.sequence.data() + restore.length, s, n);
  restore.length += n;
}

// Async-signal-safe: write and tcsetattr only.
void restoreTerminalNow() {
  if (!restore.active) return;
  restore.active = false;
  if (restore.length) {
    ssize_t ignored = ::write(STDOUT_FILENO, restore.sequence.data(), restore.length);
    (void)ignored;
  }
  if (restore.haveOriginal) ::tcsetattr(STDIN_FILENO, TCSANOW, &restore.original);
}

extern "C" void onFatalSignal(int sig) {
  restoreTerminalNow();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

extern "C" void onExit() {
  if (restore.active) {
    endwin();
    restoreTerminalNow();
  }
}

// PC colour numbers to curses colour numbers.
constexpr std::array<short, 8> cursesColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

long nowMs() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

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
      return ACS_CKBOARD;
    case U'■':
    case U'█':
    case U'▄':
    case U'▀':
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

}  // namespace

NcursesScreen::NcursesScreen() : Screen({80, 25}) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw TerminalError("standard input and output must be a terminal");
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  restore.haveOriginal = ::tcgetattr(STDIN_FILENO, &restore.original) == 0;
  if (!getenv("ESCDELAY")) set_escdelay(25);
  if (!initscr()) throw TerminalError("the terminal cannot be used");
  restore.length = 0;
  appendSequence("\033[?1000l\033[?1002l\033[?1006l");
  appendSequence(tigetstr(const_cast<char*>("sgr0")));
  appendSequence(tigetstr(const_cast<char*>("cnorm")));
  appendSequence(tigetstr(const_cast<char*>("rmcup")));
  appendSequence("\r\n");
  restore.active = true;
  static bool hooked = false;
  if (!hooked) {
    std::atexit(onExit);
    hooked = true;
  }
  for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
    sigaction(fatalSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler == SIG_IGN) continue;  // a signal ignored stays ignored
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(fatalSignals[i], &sa, nullptr);
  }
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | REPORT_MOUSE_POSITION, nullptr);
  mouseinterval(0);
  colours_ = has_colors();
  if (colours_) {
    start_color();
    wideColours_ = COLORS >= 16 && COLOR_PAIRS > 128;
    const int fgCount = wideColours_ ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < fgCount; ++fg) {
        const short f = short(cursesColour[std::size_t(fg & 7)] + (fg & 8));
        init_pair(short(1 + bg * fgCount + fg), f, cursesColour[std::size_t(bg)]);
      }
  }
  int h = 0, w = 0;
  getmaxyx(stdscr, h, w);
  grid().resize({w, h});
}

NcursesScreen::~NcursesScreen() {
  if (restore.active) {
    endwin();
    restoreTerminalNow();
  }
  for (std::size_t i = 0; i < fatalSignals.size(); ++i)
    sigaction(fatalSignals[i], &previousActions[i], nullptr);
}

void NcursesScreen::flush() {
  const Point s = size();
  for (int y = 0; y < s.y; ++y)
    for (int x = 0; x < s.x; ++x) {
      const Cell* c = grid().at(x, y);
      attr_t a = A_NORMAL;
      short pair = 0;
      const int fg = c->attr & 0x0F;
      const int bg = (c->attr >> 4) & 0x07;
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
      if (c->ch < 0x80 || utf8_) {
        wchar_t wc[2] = {wchar_t(c->ch < 0x20 ? U' ' : c->ch), L'\0'};
        cchar_t cc;
        setcchar(&cc, wc, a, pair, nullptr);
        mvadd_wch(y, x, &cc);
      } else {
        mvaddch(y, x, acsFor(c->ch) | a | COLOR_PAIR(pair));
      }
    }
  if (cursorVisible()) {
    curs_set(1);
    move(cursor().y, cursor().x);
  } else {
    curs_set(0);
  }
  refresh();
}

Event NcursesScreen::readKey() {
  for (;;) {
    wint_t ch = 0;
    const int r = get_wch(&ch);
    if (r == ERR) continue;
    if (r == KEY_CODE_YES) {
      switch (ch) {
        case KEY_RESIZE: {
          int h = 0, w = 0;
          getmaxyx(stdscr, h, w);
          grid().resize({w, h});
          clear();
          Event e;
          e.what = evResize;
          return e;
        }
        case KEY_MOUSE: {
          MEVENT m;
          if (getmouse(&m) != OK) continue;
          const Point where{m.x, m.y};
          if (m.bstate & BUTTON1_PRESSED) {
            const long t = nowMs();
            const bool dbl = where == lastPress_ && t - lastPressMs_ < 400;
            lastPress_ = where;
            lastPressMs_ = dbl ? -1000 : t;
            return Event::mouseAt(evMouseDown, where, dbl);
          }
          if (m.bstate & BUTTON1_RELEASED) return Event::mouseAt(evMouseUp, where);
          if (m.bstate & REPORT_MOUSE_POSITION) return Event::mouseAt(evMouseMove, where);
          continue;
        }
        case KEY_UP:
          return Event::key(kbUp);
        case KEY_DOWN:
          return Event::key(kbDown);
        case KEY_LEFT:
          return Event::key(kbLeft);
        case KEY_RIGHT:
          return Event::key(kbRight);
        case KEY_HOME:
          return Event::key(kbHome);
        case KEY_END:
          return Event::key(kbEnd);
        case KEY_PPAGE:
          return Event::key(kbPgUp);
        case KEY_NPAGE:
          return Event::key(kbPgDn);
        case KEY_IC:
          return Event::key(kbIns);
        case KEY_DC:
          return Event::key(kbDel);
        case KEY_BTAB:
          return Event::key(kbShiftTab);
        case KEY_BACKSPACE:
          return Event::key(kbBack);
        case KEY_ENTER:
          return Event::key(kbEnter);
        default:
          if (ch >= KEY_F(1) && ch <= KEY_F(12)) return Event::key(KeyCode(kbF1 + (ch - KEY_F(1))));
          continue;
      }
    }
    switch (ch) {
      case 27: {
        // Esc alone, or Alt with the key that follows at once.
        timeout(30);
        wint_t next = 0;
        const int n = get_wch(&next);
        timeout(-1);
        if (n == OK && next < 0x80) {
          if (KeyCode alt = altKey(char(next))) return Event::key(alt);
          unget_wch(wchar_t(next));
        }
        return Event::key(kbEsc);
      }
      case '\r':
      case '\n':
        return Event::key(kbEnter);
      case '\t':
        return Event::key(kbTab);
      case 127:
      case 8:
        return Event::key(kbBack);
      default:
        if (ch >= 0x20 && ch < 0x7F) return Event::key(KeyCode(ch));
        continue;  // control characters and characters outside ASCII are not used
    }
  }
}

Event NcursesScreen::waitEvent() {
  return readKey();
}

}  // namespace tv
