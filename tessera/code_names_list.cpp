/*
 * Lets the user pick one code record from a list and hands its index back through a reference held
 * from construction. SetCodes has to run before a pick can succeed, because the handler drops a
 * pick while no collection is shown.
 */
#include "code_names_list.h"

#include "commands.h"
#include "tv/button.h"
#include "tv/scroll_bar.h"

namespace tessera {

CodeNamesList::CodeNamesList(CodeTable table, std::string title, int& choice)
    : tv::Dialog(tv::Rect(12, 9, 60, 24), std::move(title)), choice_(choice) {
  options |= tv::ofCentered;
  flags &= static_cast<std::uint8_t>(~tv::wfClose);
  auto* bar = insert(std::make_unique<tv::ScrollBar>(tv::Rect(45, 2, 46, 10)));
  list_ = insert(std::make_unique<CodeListBox>(tv::Rect(2, 2, 45, 10), bar, table));
  insert(std::make_unique<tv::Button>(tv::Rect(10, 12, 20, 14), "C~h~oose", cmChoose));
  insert(std::make_unique<tv::Button>(tv::Rect(25, 12, 35, 14), "~C~ancel", tv::cmCancel));
  list_->select();
}

void CodeNamesList::SetCodes(const CodeList& codes) {
  shown_ = std::make_unique<CodeCollection>(codes);
  list_->newList(shown_.get());
}

void CodeNamesList::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if ((event.what == tv::evCommand && event.message.command == cmChoose) ||
      (event.what == tv::evBroadcast && event.message.command == tv::cmListItemSelected)) {
    clearEvent(event);
    const int focused = list_->focused();
    // An empty list or a focus out of range leaves the dialog open and the choice untouched; with
    // 3 records only 0 to 2 pass.
    if (!shown_ || focused < 0 || static_cast<std::size_t>(focused) >= shown_->count()) return;
    choice_ = focused;
    endModal(cmChoose);
  }
}

}  // namespace tessera
