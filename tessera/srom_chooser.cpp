/*
 * Runs a modal dialog that lets the user pick one entry from a list of SROMs and returns it
 * through two references. SetList has to come first, since Choose does nothing without a
 * collection. Both the button's command and the list's selection broadcast lead to Choose, which
 * stores the two results before it ends the dialog.
 */
#include "srom_chooser.h"

#include "commands.h"
#include "tv/button.h"
#include "tv/scroll_bar.h"

namespace tessera {

TSROMList::TSROMList(DeviceList*& chosenSROM, Device*& chosenDev)
    : tv::Dialog(tv::Rect(15, 3, 75, 20), "Available SROMs"),
      chosenSROM_(chosenSROM),
      chosenDev_(chosenDev) {
  options |= tv::ofCentered;
  flags &= static_cast<std::uint8_t>(~tv::wfClose);
  auto* bar = insert(std::make_unique<tv::ScrollBar>(tv::Rect(55, 5, 56, 12)));
  list_ = insert(std::make_unique<TSROMListBox>(tv::Rect(5, 5, 55, 12), bar));
  insert(std::make_unique<tv::Button>(tv::Rect(19, 13, 27, 15), "Ch~o~ose", cmChoose));
  insert(std::make_unique<tv::Button>(tv::Rect(29, 13, 37, 15), "~C~ancel", tv::cmCancel));
  list_->select();
}

void TSROMList::SetList(std::vector<DeviceList>& sroms) {
  shown_ = std::make_unique<SROMCollection>(sroms);
  list_->newList(shown_.get());
}

void TSROMList::Choose() {
  if (!shown_) return;
  const int focused = list_->focused();
  DeviceList* srom = focused >= 0 ? shown_->at(static_cast<std::size_t>(focused)) : nullptr;
  // A refused choice leaves the dialog open and both references as they were.
  if (!srom || srom->empty() || !srom->front()) return;  // nothing to choose
  chosenSROM_ = srom;
  // The pointer is borrowed: the entry in the caller's vector still owns the controller.
  chosenDev_ = srom->front().get();
  endModal(cmChoose);
}

void TSROMList::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if ((event.what == tv::evCommand && event.message.command == cmChoose) ||
      (event.what == tv::evBroadcast && event.message.command == tv::cmListItemSelected)) {
    clearEvent(event);
    Choose();
  }
}

}  // namespace tessera
