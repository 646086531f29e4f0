#include "model_ui.h"

#include <cstdio>

namespace tessera {

namespace {

// Without an editor: messages on standard error, every question answered with
// the choice that changes nothing.
class ConsoleModelUi final : public ModelUi {
 public:
  void Error(std::string_view text) override { Write("Error: ", text); }
  bool Prompt(std::string_view text) override {
    Write("", text);
    return false;
  }
  void Information(std::string_view text) override { Write("", text); }
  void Warning(std::string_view text) override { Write("Warning: ", text); }
  bool SaveAsBigSrom() override { return false; }
  Answer AskInformation(std::string_view text) override {
    Write("", text);
    return Answer::kNo;
  }
  bool TuplesInSrom() override { return false; }
  // No program to end here: the model's failure is all there is.
  void EndProgram(int) override {}

 private:
  static void Write(std::string_view prefix, std::string_view text) {
    std::fwrite(prefix.data(), 1, prefix.size(), stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Adds a newline only where the text lacks one, so a text that ends in one gets no blank line.
    // The empty test has to come first: back() on an empty view is undefined.
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
};

ConsoleModelUi Console;
ModelUi* Current = nullptr;

}  // namespace

ModelUi* SetModelUi(ModelUi* ui) {
  ModelUi* previous = Current;
  Current = ui;
  srom::SetUserInterface(ui);
  return previous;
}

ModelUi& CurrentModelUi() {
  return Current ? *Current : Console;
}

void Information(std::string_view text) {
  CurrentModelUi().Information(text);
}
void Warning(std::string_view text) {
  CurrentModelUi().Warning(text);
}
void EndProgram(int status) {
  CurrentModelUi().EndProgram(status);
}

}  // namespace tessera
