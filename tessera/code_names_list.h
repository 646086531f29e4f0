// The code list dialog from which a controller model is picked: a list of
// code records named by a table, "C~h~oose" and "~C~ancel".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "list_boxes.h"
#include "tv/dialog.h"

namespace tessera {

// Choose or a selected item sets the choice (the state's Choice) to the
// index picked and ends the dialog with cmChoose.
class CodeNamesList : public tv::Dialog {
 public:
  // `table` names the codes; `choice` must outlive the dialog.
  CodeNamesList(CodeTable table, std::string title, int& choice);
  // Shows the records of `codes` (which must outlive the dialog).
  void SetCodes(const CodeList& codes);
  void handleEvent(tv::Event& event) override;

 private:
  int& choice_;
  CodeListBox* list_;
  std::unique_ptr<CodeCollection> shown_;
};

}  // namespace tessera
