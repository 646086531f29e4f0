// The seam of the decoding report: it never asks. Every message the
// decoders give is kept in order, and every question gets the answer that
// changes nothing (no ID block or Magic Packet block to be entered later, no
// tuples or modem beyond what the image holds, no upgrade, no larger or
// smaller SROM), which is kept too, so the report can say what it answered.
#pragma once

#include <string>
#include <vector>

#include "model_ui.h"

namespace srominfo {

struct ReportMessage {
  std::string kind;  // "error", "warning", "information"
  std::string text;
};

struct ReportAnswer {
  std::string question;
  std::string answer;
};

class ReportUi final : public tessera::ModelUi {
 public:
  ReportUi();
  ~ReportUi() override;
  ReportUi(const ReportUi&) = delete;
  ReportUi& operator=(const ReportUi&) = delete;

  void Error(std::string_view text) override;
  bool Prompt(std::string_view text) override;
  void Information(std::string_view text) override;
  void Warning(std::string_view text) override;
  bool SaveAsBigSrom() override;
  tessera::Answer AskInformation(std::string_view text) override;
  bool TuplesInSrom() override;
  // Throws ReportExit: the decoding stops where the editor would end.
  [[noreturn]] void EndProgram(int status) override;

  std::vector<ReportMessage> messages;
  std::vector<ReportAnswer> answers;

 private:
  tessera::ModelUi* previous_;
};

// Thrown where the editor would end: the decoding cannot go on.
struct ReportExit {
  int status;
};

}  // namespace srominfo
