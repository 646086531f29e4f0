// burnline's console: errors to standard error, yes/no questions on
// standard output answered by single keystrokes without echo on a terminal,
// or by characters read from standard input otherwise (end of input = no).
#pragma once

#include <string>
#include <string_view>

#include "ui.h"

namespace burnline {

class ConsoleUi : public srom::UserInterface {
 public:
  void Error(std::string_view text) override;
  bool Prompt(std::string_view text) override;
};

// Holds Ctrl-C, SIGTERM, SIGHUP, Ctrl-\ (SIGQUIT) and SIGPIPE (an output
// whose reader has gone) back while an SROM is being programmed.
// The programming loop makes one for each SROM; Begin() (called when the
// write of that SROM starts) puts it in force. A signal that arrives from
// then on waits until the hold goes (the SROM's write, verification and
// bookkeeping done), then ends the run as it would have, after a line that
// says so on standard error; a second one while it waits says that the
// write is finishing. Before Begin() (the questions, waiting for the
// address log) the signals act at once, as always.
class SignalHold {
 public:
  // `what` names what is being finished ("SROM #2").
  explicit SignalHold(std::string what);
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

  // Puts the hold of the current SROM in force; nothing without one.
  static void Begin();
  // True while a held signal waits for the SROM at hand to be finished.
  static bool Waiting();

 private:
  void Hold();
  void Release();

  std::string what_;
  bool holding_ = false;
};

// Reports a message through Error on a line of its own: after a line end
// when the message before it ended without one.
void ErrorOnLineOfItsOwn(std::string_view text);

// Writes to standard output, keeping it in order with standard error (and
// clearing a progress line first).
void Out(const std::string& text);

// Reads one whitespace-delimited word from standard input (the dump file
// name); empty at end of input.
std::string ReadWord();
// Reads one line from standard input, without its line end; nothing at end
// of input.
bool ReadLine(std::string& line);

}  // namespace burnline
