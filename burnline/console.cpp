// burnline's console. Standard output and standard error are flushed before
// the other one is written, so that the two stay in order when they go to
// one file. A question is answered by one keystroke, Y or N in either case;
// every other key is ignored. On a terminal the keys are read without echo
// and without waiting for Enter; the terminal's mode is put back afterwards,
// also when a signal such as Ctrl-C ends the program during the question.
// From a pipe or a file the answer is read the same way, one character at a
// time, and the end of the input answers no: a question never waits for
// input that cannot come and never defaults to yes.
#include "console.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "progress.h"

namespace burnline {

using namespace srom;

namespace {

// The terminal's mode and the signal actions to put back, reachable from the
// signal handler. Only one question runs at a time.
termios SavedMode{};
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
std::array<struct sigaction, kEndingSignals.size()> SavedActions{};
std::array<bool, kEndingSignals.size()> Installed{};

void RestoreModeAndResignal(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &SavedMode);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == signal_number && Installed[i]) {
      sigaction(signal_number, &SavedActions[i], nullptr);
      Installed[i] = false;
    }
  }
  raise(signal_number);  // delivered with the program's own action on return
}

// Keystrokes without echo and without line editing for as long as it lives.
class KeystrokeMode {
 public:
  KeystrokeMode() {
    if (tcgetattr(STDIN_FILENO, &SavedMode) != 0) return;
    active_ = true;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      struct sigaction current {};
      if (sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
      if (current.sa_handler == SIG_IGN) continue;  // stays ignored
      struct sigaction action {};
      action.sa_handler = RestoreModeAndResignal;
      sigemptyset(&action.sa_mask);
      if (sigaction(kEndingSignals[i], &action, &SavedActions[i]) == 0) Installed[i] = true;
    }
    termios keys = SavedMode;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  }

  ~KeystrokeMode() {
    if (!active_) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedMode);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      if (Installed[i]) sigaction(kEndingSignals[i], &SavedActions[i], nullptr);
      Installed[i] = false;
    }
  }

  KeystrokeMode(const KeystrokeMode&) = delete;
  KeystrokeMode& operator=(const KeystrokeMode&) = delete;

 private:
  bool active_ = false;
};

// Reads characters until Y or N; the end of the input or a read error is N.
bool ReadYesNo(bool terminal) {
  for (;;) {
    const int c = std::getc(stdin);
    if (c == 'y' || c == 'Y') return true;
    if (c == 'n' || c == 'N') return false;
    if (c != EOF) continue;
    if (std::ferror(stdin) && errno == EINTR) {
      std::clearerr(stdin);
      continue;
    }
    // A terminal may come back (a later question tries again); a pipe or
    // a file that has ended stays ended.
    if (terminal) std::clearerr(stdin);
    return false;
  }
}

// The signal hold. The handler records the first signal and answers every
// later one with a notice; only async-signal-safe calls are made there.
// SIGPIPE comes from a write to an output whose reader has gone (`burnline
// ... | head`): held, the write fails instead and the SROM's bookkeeping,
// which goes to files, is finished before the run ends as the signal ends
// it.
constexpr std::array<int, 5> kHeldSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
std::array<struct sigaction, kHeldSignals.size()> HoldSaved{};
std::array<bool, kHeldSignals.size()> HoldInstalled{};
volatile std::sig_atomic_t HeldSignal = 0;
volatile std::sig_atomic_t HeldCount = 0;
SignalHold* ActiveHold = nullptr;  // the hold of the SROM in hand, for Begin()

constexpr char kFinishingNotice[] =
    "\nThe SROM write is finishing; the run stops when it is done.\n";

void HoldSignal(int signal_number) {
  if (HeldSignal == 0) HeldSignal = signal_number;
  // A closed output raises SIGPIPE at every write; only a signal sent
  // again is answered with the notice (which may go to that output).
  if (signal_number == SIGPIPE) return;
  HeldCount = HeldCount + 1;
  if (HeldCount > 1) {
    const int saved = errno;
    ssize_t written = ::write(STDERR_FILENO, kFinishingNotice, sizeof kFinishingNotice - 1);
    (void)written;
    errno = saved;
  }
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "Ctrl-C (SIGINT)";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "Ctrl-\\ (SIGQUIT)";
    case SIGPIPE:
      return "SIGPIPE (its output was closed)";
    default:
      return "a signal";
  }
}

}  // namespace

SignalHold::SignalHold(std::string what) : what_(std::move(what)) {
  HeldSignal = 0;
  HeldCount = 0;
  ActiveHold = this;
}

void SignalHold::Begin() {
  if (ActiveHold) ActiveHold->Hold();
}

bool SignalHold::Waiting() {
  return HeldSignal != 0;
}

SignalHold::~SignalHold() {
  if (ActiveHold == this) ActiveHold = nullptr;
  Release();
}

void SignalHold::Hold() {
  if (holding_) return;
  holding_ = true;
  for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
    HoldInstalled[i] = false;
    struct sigaction current {};
    if (sigaction(kHeldSignals[i], nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;  // an ignored signal stays ignored
    struct sigaction action {};
    action.sa_handler = HoldSignal;
    sigemptyset(&action.sa_mask);
    for (int other : kHeldSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    if (sigaction(kHeldSignals[i], &action, &HoldSaved[i]) == 0) HoldInstalled[i] = true;
  }
}

void SignalHold::Release() {
  if (!holding_) return;
  holding_ = false;
  const int signal_number = HeldSignal;
  if (signal_number != 0) {
    // Said while the signals are still held: an output that was closed
    // fails this write rather than ending the run before the line reaches
    // the other one.
    ClearProgressLine();
    std::fflush(stdout);
    std::fprintf(stderr, "Run stopped by %s after %s was finished.\n", SignalName(signal_number),
                 what_.c_str());
    std::fflush(stderr);
  }
  for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
    if (HoldInstalled[i]) sigaction(kHeldSignals[i], &HoldSaved[i], nullptr);
    HoldInstalled[i] = false;
  }
  if (signal_number == 0) return;
  HeldSignal = 0;
  // The program's own action for the signal is in place again: it ends the
  // run as it would have ended it at once.
  std::raise(signal_number);
}

namespace {
// True while the last message on standard error ended without a line end
// (some of the shared code's messages have none).
bool ErrorLineOpen = false;
}  // namespace

void ConsoleUi::Error(std::string_view text) {
  ClearProgressLine();
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  if (!text.empty()) ErrorLineOpen = text.back() != '\n';
}

void ErrorOnLineOfItsOwn(std::string_view text) {
  if (ErrorLineOpen) srom::Error("\n");
  srom::Error(text);
}

namespace {

void Ask(std::string_view text) {
  ClearProgressLine();
  std::fflush(stderr);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

bool ConsoleUi::Prompt(std::string_view text) {
  bool yes = false;
  if (isatty(STDIN_FILENO)) {
    // The keys are taken without echo from before the question shows, so
    // that an early answer does not appear on the screen either.
    KeystrokeMode keys;
    Ask(text);
    yes = ReadYesNo(true);
  } else {
    Ask(text);
    yes = ReadYesNo(false);
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
  return yes;
}

std::string ReadWord() {
  std::fflush(stdout);
  std::string word;
  int c = std::getc(stdin);
  while (c != EOF && std::isspace(c)) c = std::getc(stdin);
  while (c != EOF && !std::isspace(c)) {
    word.push_back(static_cast<char>(c));
    c = std::getc(stdin);
  }
  if (c != EOF) std::ungetc(c, stdin);
  return word;
}

bool ReadLine(std::string& line) {
  std::fflush(stdout);
  line.clear();
  int c = std::getc(stdin);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::getc(stdin);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void Out(const std::string& text) {
  ClearProgressLine();
  std::fflush(stderr);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace burnline
