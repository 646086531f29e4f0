// The terminal's set-up, its modes, the signals, the resize pipe, and the
// restore on every way out.
#include "tv/terminal_console.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Checks that TERM names a terminal that a full-screen program can drive.
void checkTerminalType() {
  const char* term = std::getenv("TERM");
  const std::string name = term ? term : "";
  if (name.empty())
    throw TerminalError("the terminal type is not set (TERM); a full-screen terminal is needed");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    throw TerminalError("the terminal type \"" + name + "\" (TERM) is not known on this system");
  const bool canAddress = terminalCapability("cup") != nullptr;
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

// The bytes that undo the modes the screen switches on, kept for the
// signal handler.
void prepareRestore() {
  restore.length = 0;
  appendSequence(mouseOff);
  appendSequence(terminalCapability("rmkx"));
  appendSequence(terminalCapability("sgr0"));
  appendSequence(terminalCapability("cnorm"));
  appendSequence(terminalCapability("rmcup"));
  appendSequence("\r\n");
  restore.active = true;
  static bool hooked = false;
  if (!hooked) {
    std::atexit(onExit);
    hooked = true;
  }
}

void takeSignals() {
  for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
    if (previousActions[i].sa_handler == SIG_IGN) continue;  // a signal ignored stays ignored
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(fatalSignals[i], &sa, nullptr);
  }
  if (resizePipe[0] < 0 && ::pipe2(resizePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0)
    resizePipe = {-1, -1};
  struct sigaction sa {};
  sa.sa_handler = onResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

// The terminal modes of the screen.
void setModes() {
  // Raw input: Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q are keys like any
  // other, not signals or flow control (no ISIG, no IXON, no IEXTEN).
  raw();
  noecho();
  nonl();
  // The keys are read as bytes and decoded by the input part; ncurses only
  // sends the terminal into keypad transmit mode (and out of it at endwin).
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);
}

}  // namespace

const char* terminalCapability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<const char*>(-1)) return nullptr;
  return s;
}

TerminalConsole::TerminalConsole() {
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
  const bool mouse = terminalCapability("kmous") != nullptr;
  prepareRestore();
  takeSignals();
  setModes();
  if (mouse) writeAll(mouseOn);
}

TerminalConsole::~TerminalConsole() {
  if (restore.active) {
    writeAll(mouseOff);
    endwin();
    restoreTerminalNow();
  }
  for (std::size_t i = 0; i < fatalSignals.size(); ++i)
    sigaction(fatalSignals[i], &previousActions[i], nullptr);
  sigaction(SIGWINCH, &previousResizeAction, nullptr);
}

int TerminalConsole::resizeNotices() const {
  return resizePipe[0];
}

Point TerminalConsole::applyTerminalSize() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  const Point s = size();
  clear();
  return s;
}

Point TerminalConsole::size() const {
  int h = 0, w = 0;
  getmaxyx(stdscr, h, w);
  return {w, h};
}

}  // namespace tv
