#include "report_ui.h"

namespace srominfo {

using namespace tessera;

ReportUi::ReportUi() : previous_(SetModelUi(this)) {}
ReportUi::~ReportUi() {
  SetModelUi(previous_);
}

namespace {

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

// The shared code writes some messages as console lines: "Error : " or
// "Warning : " before them and a line end after. The report says the kind
// once, as the message's kind, and ends the line itself.
void ReportUi::Error(std::string_view text) {
  std::string kind = "error";
  if (!TakePrefix(text, "Error : ") && TakePrefix(text, "Warning : ")) kind = "warning";
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  messages.push_back({kind, std::string(text)});
}

bool ReportUi::Prompt(std::string_view text) {
  answers.push_back({std::string(text), "No"});
  return false;
}

void ReportUi::Information(std::string_view text) {
  messages.push_back({"information", std::string(text)});
}

void ReportUi::Warning(std::string_view text) {
  messages.push_back({"warning", std::string(text)});
}

bool ReportUi::SaveAsBigSrom() {
  answers.push_back(
      {"Info leaves size exceed byte #93. Save as 4K or delete leaves?", "Delete Leaves"});
  return false;
}

Answer ReportUi::AskInformation(std::string_view text) {
  answers.push_back({std::string(text), "No"});
  return Answer::kNo;
}

bool ReportUi::TuplesInSrom() {
  answers.push_back({"Where will the Tuples be located?", "BROM"});
  return false;
}

void ReportUi::EndProgram(int status) {
  throw ReportExit{status};
}

}  // namespace srominfo
