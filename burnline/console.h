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
