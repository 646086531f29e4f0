// The header window "SROM": the format version, the IEEE address of a
// board's SROM, the controllers that share the SROM (selecting one opens its
// adapter window) and the buttons of the ID block and the Magic Packet block.
//
// The window is modeless: it stays on the desktop until the next data
// replaces it, and the menu stays usable meanwhile.
#pragma once

#include <memory>
#include <span>

#include "editor_app.h"
#include "editor_state.h"
#include "list_boxes.h"
#include "tv/button.h"
#include "tv/dialog.h"

namespace tessera {

// Takes the header window `frmHeaderData` (the state's) off the desktop and
// destroys it (nothing when there is none); `frmHeaderData` is left empty.
void RemoveHeaderWindow(THeaderData*& frmHeaderData);

class THeaderData : public tv::Dialog {
 public:
  // Built from the state's CurrInfo: its format version and address are
  // fixed here, and the block buttons are shown by the flags when the list
  // has controllers. Selecting a controller sets the state's CurrAdap and
  // CurrAdapIndx. The state and the application must outlive the window.
  THeaderData(EditorApp& app, EditorState& state);
  ~THeaderData() override;

  // The data record is a RomStr; only its controller list is shown.
  std::size_t dataSize() const override { return sizeof(RomStr); }
  void getData(std::span<std::byte> record) override;
  void setData(std::span<const std::byte> record) override;
  // The same, typed.
  void SetInfo(const RomStr& info);
  void GetInfo(RomStr& info) const;

  void handleEvent(tv::Event& event) override;

  TDevListBox* DevList() const { return list_; }
  tv::Button* IDBlockButton() const { return idBlock_; }
  tv::Button* MagicBlockButton() const { return magicBlock_; }

 protected:
  // The controller list shown (none before data was given).
  DeviceList* Shown() const { return shown_ ? &shown_->items() : nullptr; }

  EditorApp& app_;
  EditorState& state_;
  TDevListBox* list_;
  tv::Button* idBlock_;
  tv::Button* magicBlock_;

 private:
  std::unique_ptr<DeviceCollection> shown_;
};

}  // namespace tessera
