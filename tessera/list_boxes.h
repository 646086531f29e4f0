// The list boxes of the editor's windows: SROMs (the chooser), controllers
// (the header window) and code records (the code list dialog), and the
// collections they show: views of the editor's vectors (nothing is copied or
// owned).
//
// An SROM entry is the list of the controllers that share one SROM; its
// first controller names it (name, bus and device number from its PCI
// location handle).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data_collection.h"
#include "data_list_box.h"
#include "editor_state.h"

namespace tessera {

using SROMCollection = TVectorList<std::vector<DeviceList>>;
using DeviceCollection = TVectorList<DeviceList>;
using CodeCollection = TVectorList<const CodeList>;

// The name of the first record of `table` with `code`; the table ends at the
// first record without a name. Empty when no record matches.
std::string_view ItemName(std::uint16_t code, CodeTable table);

// One line per SROM: "<name> BUS <b> DEV_NUM <d>" for an SROM with one
// controller, "<n> Devices on Bus <b>" for a shared one.
class TSROMListBox : public TDataListBox {
 public:
  using TDataListBox::TDataListBox;
  std::string getText(int item, int maxChars) const override;
};

// One line per controller: with bus number for the controllers of a board
// (`dataMode`, the state's DataMode, is 1), with the device number the user
// gave otherwise.
class TDevListBox : public TDataListBox {
 public:
  TDevListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar, const std::uint16_t& dataMode);
  std::string getText(int item, int maxChars) const override;

 private:
  const std::uint16_t& dataMode_;
};

// One line per code record: the name that the list box's own table gives
// the record's code.
class CodeListBox : public TDataListBox {
 public:
  CodeListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar, CodeTable table);
  std::string getText(int item, int maxChars) const override;

 private:
  CodeTable table_;  // not owned; fixed for the list's life
};

}  // namespace tessera
