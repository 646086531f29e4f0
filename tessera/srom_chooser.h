// Read Device: the SROMs of the machine in the chooser "Available SROMs",
// the read and decoding of the SROM picked there, and the list boxes that
// show SROMs, controllers and code tables.
//
// An SROM entry is the list of the controllers that share one SROM; its
// first controller names it (name, bus and device number from its PCI
// location handle) and is the one through which the SROM is read and
// written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data_collection.h"
#include "data_list_box.h"
#include "editor_state.h"
#include "tv/dialog.h"

// The collections the list boxes below show: views of the editor's vectors
// (nothing is copied or owned).
using SROMCollection = TVectorList<std::vector<DeviceList>>;
using DeviceCollection = TVectorList<DeviceList>;
using CodeCollection = TVectorList<const CodeList>;

// The SROM picked in the chooser (an entry of SROMList); it becomes the
// current controller list when it is read. ChosenDev is its first controller.
extern DeviceList* ChosenSROM;

// The name of the first record of `table` with `code`; the table ends at the
// first record without a name. Empty when no record matches.
std::string_view ItemName(std::uint16_t code, const std::vector<CodeAndName>& table);

// Clears the info leaves of every controller of the current list (nothing
// when there is none).
void ClearDevList();

// One line per SROM: "<name> BUS <b> DEV_NUM <d>" for an SROM with one
// controller, "<n> Devices on Bus <b>" for a shared one.
class TSROMListBox : public TDataListBox {
 public:
  using TDataListBox::TDataListBox;
  std::string getText(int item, int maxChars) const override;
};

// One line per controller: with bus number for the controllers of a board
// (data read from an SROM), with the device number the user gave otherwise.
class TDevListBox : public TDataListBox {
 public:
  using TDataListBox::TDataListBox;
  std::string getText(int item, int maxChars) const override;
};

// One line per code record: the name that the list box's own table gives
// the record's code.
class CodeListBox : public TDataListBox {
 public:
  CodeListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar,
              const std::vector<CodeAndName>& table);
  std::string getText(int item, int maxChars) const override;

 private:
  const std::vector<CodeAndName>* table_;  // not owned; fixed for the list's life
};

// The chooser "Available SROMs". It ends with cmChoose after setting
// ChosenSROM and ChosenDev (the Choose button, or an item selected in the
// list), or with cmCancel.
class TSROMList : public tv::Dialog {
 public:
  TSROMList();
  // Shows the SROMs of `sroms` (which must outlive the dialog).
  void SetList(std::vector<DeviceList>& sroms);
  void handleEvent(tv::Event& event) override;

 private:
  void Choose();
  TSROMListBox* list_;
  std::unique_ptr<SROMCollection> shown_;
};
