// A scripted seam for the controller models: every message box and question
// is recorded as one line of `log` ("error: ...", "info: ...",
// "warning: ...", "prompt: ... -> yes", "ask: ... -> cancel", "tuples location:
// SROM"), questions are answered from queues (no answer left = no, Delete
// Leaves for the Magic Packet question, BROM for the tuples location),
// and the end of the program is recorded as "exit: N".
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "model_ui.h"

class ScriptModelUi : public tessera::ModelUi {
 public:
  ScriptModelUi() { previous_ = tessera::SetModelUi(this); }
  ~ScriptModelUi() override { tessera::SetModelUi(previous_); }
  ScriptModelUi(const ScriptModelUi&) = delete;
  ScriptModelUi& operator=(const ScriptModelUi&) = delete;

  void Error(std::string_view text) override { Record("error", text); }
  bool Prompt(std::string_view text) override {
    const bool yes = Next(answers);
    Record("prompt", std::string(text) + (yes ? " -> yes" : " -> no"));
    return yes;
  }
  void Information(std::string_view text) override { Record("info", text); }
  void Warning(std::string_view text) override { Record("warning", text); }
  bool SaveAsBigSrom() override {
    const bool big = Next(saveAsBig);
    Record("space for magic", big ? "save as 4K" : "delete leaves");
    return big;
  }
  tessera::Answer AskInformation(std::string_view text) override {
    const tessera::Answer answer = askAnswers.empty() ? tessera::Answer::kNo : askAnswers.front();
    if (!askAnswers.empty()) askAnswers.pop_front();
    const char* name = answer == tessera::Answer::kYes  ? "yes"
                       : answer == tessera::Answer::kNo ? "no"
                                                        : "cancel";
    Record("ask", std::string(text) + " -> " + name);
    return answer;
  }
  bool TuplesInSrom() override {
    const bool srom = Next(tuplesInSrom);
    Record("tuples location", srom ? "SROM" : "BROM");
    return srom;
  }
  void InformationIn(const tessera::BoxBounds& b, std::string_view text) override {
    Record("info", "(" + std::to_string(b.left) + "," + std::to_string(b.top) + ")-(" +
                       std::to_string(b.right) + "," + std::to_string(b.bottom) + ") " +
                       std::string(text));
  }
  // The program would end: recorded, and the model returns its failure.
  void EndProgram(int status) override { Record("exit", std::to_string(status)); }
  void OpenInfoWin(tessera::Device&) override { Record("open", "info window"); }

  // The recorded lines joined with line ends.
  std::string Text() const {
    std::string text;
    for (const std::string& line : log) text += line + "\n";
    return text;
  }
  void Clear() { log.clear(); }

  std::vector<std::string> log;
  std::deque<bool> answers;
  std::deque<bool> saveAsBig;
  std::deque<tessera::Answer> askAnswers;  // information boxes with Yes, No, Cancel (none left: No)
  std::deque<bool> tuplesInSrom;           // "Tuples Location" (none left: BROM)

 private:
  static bool Next(std::deque<bool>& queue) {
    if (queue.empty()) return false;
    const bool value = queue.front();
    queue.pop_front();
    return value;
  }
  void Record(std::string_view kind, std::string_view text) {
    log.push_back(std::string(kind) + ": " + std::string(text));
  }
  tessera::ModelUi* previous_ = nullptr;
};
