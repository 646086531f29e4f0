// The chooser "Available SROMs" of Read Device: one line per SROM of the
// machine, "Ch~o~ose" and "~C~ancel".
#pragma once

#include <memory>
#include <vector>

#include "editor_state.h"
#include "list_boxes.h"
#include "tv/dialog.h"

namespace tessera {

// It ends with cmChoose after setting the chosen SROM and its first
// controller (the Choose button, or an item selected in the list), or with
// cmCancel.
class TSROMList : public tv::Dialog {
 public:
  // The choice goes into `chosenSROM` and `chosenDev` (the state's
  // ChosenSROM and ChosenDev), which must outlive the dialog.
  TSROMList(DeviceList*& chosenSROM, Device*& chosenDev);
  // Shows the SROMs of `sroms` (which must outlive the dialog).
  void SetList(std::vector<DeviceList>& sroms);
  void handleEvent(tv::Event& event) override;

 private:
  void Choose();
  DeviceList*& chosenSROM_;
  Device*& chosenDev_;
  TSROMListBox* list_;
  std::unique_ptr<SROMCollection> shown_;
};

}  // namespace tessera
