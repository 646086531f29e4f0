/*
 * Routes messages and questions through one shared pointer, falling back to a standard-error
 * implementation while that pointer is null.
 */
#include "ui.h"

#include <cstdio>

namespace srom {

namespace {
UserInterface* Current = nullptr;

StandardErrorUi Fallback;
}  // namespace

UserInterface* SetUserInterface(UserInterface* ui) {
  UserInterface* previous = Current;
  Current = ui;
  return previous;
}

void StandardErrorUi::Error(std::string_view text) {
  // Written by length, since a string_view need not end in a NUL.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void Error(std::string_view text) {
  (Current ? *Current : Fallback).Error(text);
}

bool Prompt(std::string_view text) {
  return (Current ? *Current : Fallback).Prompt(text);
}

UserInterface& InstalledUserInterface() {
  return Current ? *Current : Fallback;
}

std::string HeldMessages::Reason() const {
  std::string reason;
  // Newest first: "a\n" held before "b\n" gives "b: a".
  for (auto text = texts_.rbegin(); text != texts_.rend(); ++text) {
    std::string_view line = *text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == '\n') line.remove_prefix(1);
    // A message of only spaces and line ends is skipped, so it leaves no stray separator.
    if (line.empty()) continue;
    if (!reason.empty()) reason += ": ";
    reason += line;
  }
  return reason;
}

}  // namespace srom
