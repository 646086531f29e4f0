/*
 * Routes messages and questions through one shared pointer, read afresh on each call.
 */
#include "ui.h"

#include <cstdio>

namespace srom {

namespace {
UserInterface* Current = nullptr;
}

UserInterface* SetUserInterface(UserInterface* ui) {
  UserInterface* previous = Current;
  Current = ui;
  return previous;
}

void Error(std::string_view text) {
  if (Current) {
    Current->Error(text);
    return;
  }
  // Written by length, since a string_view need not end in a null.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool Prompt(std::string_view text) { return Current ? Current->Prompt(text) : false; }

}  // namespace srom
