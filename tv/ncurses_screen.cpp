// The ncursesw backend and the terminal restore on every way out.
#include "tv/ncurses_screen.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tv {

namespace {

// What the signal handler needs, prepared while it is safe to allocate:
// the terminal's original settings and the bytes that undo what the
// screen switched on (mouse reporting, keypad transmit mode, attributes,
// hidden cursor, alternate screen).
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

// The size changes of the terminal, as bytes in a pipe that the input loop
// watches next to the terminal.
std::array<int, 2> resizePipe{-1, -1};
struct sigaction previousResizeAction {};

extern "C" void onResize(int) {
  const int saved = errno;
  const char b = 'r';
  ssize_t ignored = ::write(resizePipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

// Mouse reporting: button presses and releases, motion while a button is
// held, SGR coordinates (any column, any row).
constexpr const char* mouseOn = "\033[?1000h\033[?1002h\033[?1006h";
constexpr const char* mouseOff = "\033[?1006l\033[?1002l\033[?1000l";

// Longest wait for the rest of a control sequence once it has begun.
constexpr int sequenceDelayMs = 500;

void writeAll(const char* s) {
  std::size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, s, n);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      return;
    }
    s += w;
    n -= std::size_t(w);
  }
}

const char* capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<const char*>(-1)) return nullptr;
  return s;
}

// Checks that TERM names a terminal that a full-screen program can drive.
void checkTerminalType() {
  const char* term = std::getenv("TERM");
  const std::string name = term ? term : "";
  if (name.empty())
    throw TerminalError("the terminal type is not set (TERM); a full-screen terminal is needed");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    throw TerminalError("the terminal type \"" + name + "\" (TERM) is not known on this system");
  const bool canAddress = capability("cup") != nullptr;
  const bool hardCopy = tigetflag(const_cast<char*>("hc")) > 0;
  del_curterm(cur_term);
  if (!canAddress || hardCopy)
    throw TerminalError("the terminal \"" + name +
                        "\" (TERM) cannot move its cursor; this program needs a full-screen "
                        "terminal such as xterm, screen or the Linux console");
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
  const char* acsc = capability("acsc");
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

NcursesScreen::NcursesScreen() : Screen({80, 25}) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw TerminalError("standard input and output must be a terminal");
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  checkTerminalType();
  restore.haveOriginal = ::tcgetattr(STDIN_FILENO, &restore.original) == 0;
  if (const char* delay = std::getenv("ESCDELAY")) {
    char* end = nullptr;
    const long ms = std::strtol(delay, &end, 10);
    if (end != delay && ms >= 0 && ms <= 10000) escDelayMs_ = int(ms);
  }
  // The actions in place before the screen (and ncurses, which puts its
  // own on some of these signals) took the signals.
  for (std::size_t i = 0; i < fatalSignals.size(); ++i)
    sigaction(fatalSignals[i], nullptr, &previousActions[i]);
  sigaction(SIGWINCH, nullptr, &previousResizeAction);
  if (!newterm(nullptr, stdout, stdin)) throw TerminalError("the terminal cannot be used");
  const bool mouse = capability("kmous") != nullptr;
  restore.length = 0;
  appendSequence(mouseOff);
  appendSequence(capability("rmkx"));
  appendSequence(capability("sgr0"));
  appendSequence(capability("cnorm"));
  appendSequence(capability("rmcup"));
  appendSequence("\r\n");
  restore.active = true;
  static bool hooked = false;
  if (!hooked) {
    std::atexit(onExit);
    hooked = true;
  }
  for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
    if (previousActions[i].sa_handler == SIG_IGN) continue;  // a signal ignored stays ignored
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(fatalSignals[i], &sa, nullptr);
  }
  if (resizePipe[0] < 0 && ::pipe2(resizePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0)
    resizePipe = {-1, -1};
  {
    struct sigaction sa {};
    sa.sa_handler = onResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
  }
  // Raw input: Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q are keys like any
  // other, not signals or flow control (no ISIG, no IXON, no IEXTEN).
  raw();
  noecho();
  nonl();
  // The keys are read as bytes and decoded here; ncurses only sends the
  // terminal into keypad transmit mode (and out of it at endwin).
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);
  if (mouse) writeAll(mouseOn);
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
    writeAll(mouseOff);
    endwin();
    restoreTerminalNow();
  }
  for (std::size_t i = 0; i < fatalSignals.size(); ++i)
    sigaction(fatalSignals[i], &previousActions[i], nullptr);
  sigaction(SIGWINCH, &previousResizeAction, nullptr);
}

void NcursesScreen::flush() {
  const Point s = size();
  for (int y = 0; y < s.y; ++y)
    for (int x = 0; x < s.x; ++x) {
      const Cell* c = grid().at(x, y);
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
  if (cursorVisible()) {
    curs_set(1);
    move(cursor().y, cursor().x);
  } else {
    curs_set(0);
  }
  refresh();
}

void NcursesScreen::applyTerminalSize() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  int h = 0, w = 0;
  getmaxyx(stdscr, h, w);
  grid().resize({w, h});
  clear();
}

void NcursesScreen::readInput() {
  std::vector<Event> decoded;
  const InputDecoder::Wait wait = decoder_.waiting();
  const int timeout = wait == InputDecoder::Wait::none     ? -1
                      : wait == InputDecoder::Wait::escape ? escDelayMs_
                                                           : sequenceDelayMs;
  std::array<pollfd, 2> fds{pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{resizePipe[0], POLLIN, 0}};
  const int ready = ::poll(fds.data(), resizePipe[0] >= 0 ? 2 : 1, timeout);
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) inputEnded_ = true;
    return;
  }
  if (ready == 0) {
    decoder_.expire(decoded);
  } else if (resizePipe[0] >= 0 && (fds[1].revents & POLLIN)) {
    char drain[64];
    while (::read(resizePipe[0], drain, sizeof drain) > 0) {
    }
    applyTerminalSize();
    Event e;
    e.what = evResize;
    events_.push_back(e);
    return;
  } else if (fds[0].revents) {
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      decoder_.feed(std::string_view(buf, std::size_t(n)), decoded);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      return;
    } else {
      // End of file or a read error: the terminal has gone.
      decoder_.expire(decoded);
      inputEnded_ = true;
    }
  }
  for (Event& e : decoded) {
    if (e.what == evMouseDown) {
      const long t = nowMs();
      const bool dbl = e.mouse.where == lastPress_ && t - lastPressMs_ < 400;
      lastPress_ = e.mouse.where;
      lastPressMs_ = dbl ? -1000 : t;
      e.mouse.doubleClick = dbl;
    }
    events_.push_back(e);
  }
}

Event NcursesScreen::waitEvent() {
  for (;;) {
    if (!events_.empty()) {
      const Event e = events_.front();
      events_.pop_front();
      return e;
    }
    if (inputEnded_) {
      Event e;
      e.what = evEndOfInput;
      return e;
    }
    readInput();
  }
}

}  // namespace tv
