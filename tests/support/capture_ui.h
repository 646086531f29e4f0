// A scripted user interface for in-process tests: records every Error
// text and answers Prompt from a queue (no answer left = no).
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "ui.h"

class CaptureUi : public srom::UserInterface {
 public:
  CaptureUi() { previous_ = srom::SetUserInterface(this); }
  ~CaptureUi() override { srom::SetUserInterface(previous_); }
  void Error(std::string_view text) override { errors += text; }
  bool Prompt(std::string_view text) override {
    prompts += text;
    prompts += '\n';
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }

  std::string errors;
  std::string prompts;
  std::deque<bool> answers;

 private:
  srom::UserInterface* previous_ = nullptr;
};
