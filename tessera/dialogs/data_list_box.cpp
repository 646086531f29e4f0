/*
 * Passes a list between a dialog record and the list box as a bare pointer, so no items are
 * copied, and turns Enter into a selection broadcast.
 */
#include "data_list_box.h"

#include <algorithm>
#include <cstring>

#include "tv/group.h"

namespace tessera {

TDataListBox::TDataListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar)
    : tv::ListBox(bounds, vScrollBar) {}

void TDataListBox::getData(std::span<std::byte> record) {
  tv::CollectionBase* shown = list();
  if (record.size() < sizeof shown) {
    std::fill(record.begin(), record.end(), std::byte{0});
    return;
  }
  // Copied bytewise because a byte record need not be aligned for a pointer.
  std::memcpy(record.data(), &shown, sizeof shown);
}

void TDataListBox::setData(std::span<const std::byte> record) {
  tv::CollectionBase* shown = nullptr;
  if (record.size() >= sizeof shown) std::memcpy(&shown, record.data(), sizeof shown);
  newList(shown);
}

void TDataListBox::handleEvent(tv::Event& event) {
  tv::ListBox::handleEvent(event);
  // The base class has run by now, so this matches only an Enter that it left as a key event.
  if (event.what == tv::evKeyDown && event.keyDown.charCode == '\r') {
    tv::message(owner(), tv::evBroadcast, tv::cmListItemSelected, nullptr);
    clearEvent(event);
  }
}

}  // namespace tessera
