/*
 * Shows the current SROM data in a dialog and turns what the user picks there into changes of the
 * editor state. The constructor lays out labels, list and buttons once from the state; the
 * controller list stays empty until SetInfo fills it. handleEvent records a picked controller in
 * CurrAdap and CurrAdapIndx and starts the block commands. RemoveHeaderWindow and the destructor
 * keep the state's frmHeaderData from pointing at a destroyed window.
 */
#include "header_window.h"

#include <cstring>
#include <type_traits>

#include "id_block_commands.h"
#include "strfmt.h"
#include "tv/desktop.h"
#include "tv/scroll_bar.h"
#include "tv/text_views.h"

namespace tessera {

// The window's data record is the header record itself.
static_assert(std::is_trivially_copyable_v<RomStr>);

// The caller's pointer is cleared first, so nothing that runs during the destruction can reach the
// window through it. A window without an owner is not destroyed here; only the pointer is dropped.
void RemoveHeaderWindow(THeaderData*& frmHeaderData) {
  THeaderData* window = frmHeaderData;
  frmHeaderData = nullptr;
  if (window && window->owner()) window->owner()->destroy(window);
}

// ---------------------------------------------------------------------------
// The header window.

THeaderData::THeaderData(EditorApp& app, EditorState& state)
    : tv::Dialog(tv::Rect(0, 0, 80, 23), "SROM"), app_(app), state_(state) {
  const RomStr& info = state.CurrInfo;
  const EditorFlags& editorFlags = state.flags;
  options |= tv::ofCentered;
  flags &= static_cast<std::uint8_t>(~(tv::wfMove | tv::wfClose));
  const std::size_t count = info.devices ? info.devices->size() : 0;

  insert(std::make_unique<tv::Label>(tv::Rect(1, 3, 32, 4),
                                     StrPrintf("SROM Format Version : %02x ", info.formatVersion),
                                     nullptr));
  if (editorFlags.DataMode == 1) {
    insert(std::make_unique<tv::Label>(
        tv::Rect(1, 6, 30, 7), count == 1 ? "IEEE Network Address" : "IEEE Network Base Address",
        nullptr));
    const IeeeAddr& a = info.ieeeAddress;
    insert(std::make_unique<tv::Label>(
        tv::Rect(1, 7, 30, 8),
        StrPrintf("%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4], a[5]), nullptr));
  }
  idBlock_ =
      insert(std::make_unique<tv::Button>(tv::Rect(60, 10, 72, 12), "~I~D Block", cmIDBlock));
  magicBlock_ =
      insert(std::make_unique<tv::Button>(tv::Rect(60, 18, 75, 20), "~M~agic Block", cmMagicBlock));
  // Both start hidden and need a controller as well as their flag: EnableMagicMode set with a
  // count of 0 leaves the button hidden.
  idBlock_->hide();
  magicBlock_->hide();
  if (count > 0) {
    if (editorFlags.EnableIDBlock) idBlock_->show();
    if (editorFlags.EnableMagicMode) magicBlock_->show();
  }
  insert(std::make_unique<tv::Label>(tv::Rect(2, 9, 39, 10), "Adapters ~s~haring SROM", nullptr));
  auto* bar = insert(std::make_unique<tv::ScrollBar>(tv::Rect(55, 10, 56, 17)));
  list_ = insert(std::make_unique<TDevListBox>(tv::Rect(2, 10, 55, 17), bar, editorFlags.DataMode));
  list_->select();
}

// The state may already record another window; the comparison keeps that pointer from being wiped.
THeaderData::~THeaderData() {
  if (state_.frmHeaderData == this) state_.frmHeaderData = nullptr;
}

// The list box gets a bare pointer, so shown_ must keep the collection alive for as long as the
// list displays it.
void THeaderData::SetInfo(const RomStr& info) {
  shown_ = info.devices ? std::make_unique<DeviceCollection>(*info.devices) : nullptr;
  list_->newList(shown_.get());
}

void THeaderData::GetInfo(RomStr& info) const {
  info.devices = Shown();
}

// A record shorter than a RomStr is ignored. The bytes are copied into a local because the span
// need not be aligned for a RomStr.
void THeaderData::setData(std::span<const std::byte> record) {
  if (record.size() < sizeof(RomStr)) return;
  RomStr info;
  std::memcpy(&info, record.data(), sizeof info);
  SetInfo(info);
}

// The caller's record is read first, so every field but the controller list goes back unchanged.
void THeaderData::getData(std::span<std::byte> record) {
  if (record.size() < sizeof(RomStr)) return;
  RomStr info;
  std::memcpy(&info, record.data(), sizeof info);
  GetInfo(info);
  std::memcpy(record.data(), &info, sizeof info);
}

void THeaderData::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if (event.what == tv::evBroadcast && event.message.command == tv::cmListItemSelected) {
    clearEvent(event);
    DeviceList* devices = Shown();
    const int focused = list_->focused();
    // With no list, or a focus outside it, CurrAdap and CurrAdapIndx keep their old values, though
    // the event is already consumed.
    if (!devices || focused < 0 || static_cast<std::size_t>(focused) >= devices->size()) return;
    state_.CurrAdap = (*devices)[static_cast<std::size_t>(focused)].get();
    state_.CurrAdapIndx = focused;
    if (state_.CurrAdap) state_.CurrAdap->OpenInfoWin();
    list_->drawView();
  } else if (event.what == tv::evCommand) {
    // A hidden button keeps its hot key; only a shown one runs its command.
    if (event.message.command == cmIDBlock) {
      clearEvent(event);
      if (idBlock_->visible()) IDBlockCommand(app_, state_);
    } else if (event.message.command == cmMagicBlock) {
      clearEvent(event);
      if (magicBlock_->visible()) MagicBlockCommand(app_, state_);
    }
  }
}

}  // namespace tessera
