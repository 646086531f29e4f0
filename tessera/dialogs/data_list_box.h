// The list box of the editor's dialogs: one column showing a collection
// that belongs to the object being edited (the list box never owns it). Its
// data record is one pointer, the collection shown. Enter announces the
// focused item to the owner with cmListItemSelected (information pointer
// null) and goes no further, so it never presses the dialog's default
// button; the space bar and a double click announce it the ordinary way
// (information pointer: the list box).
#pragma once

#include <cstddef>
#include <span>

#include "tv/list_box.h"

namespace tessera {

class TDataListBox : public tv::ListBox {
 public:
  TDataListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar);

  std::size_t dataSize() const override { return sizeof(tv::CollectionBase*); }
  // Stores the pointer of the collection shown (a record too short for a
  // pointer is cleared instead).
  void getData(std::span<std::byte> record) override;
  // Shows the collection whose pointer the record holds (none when the
  // record is too short for a pointer).
  void setData(std::span<const std::byte> record) override;
  void handleEvent(tv::Event& event) override;
};

}  // namespace tessera
