/*
 * Shows the two subsystem IDs and decides whether they may be accepted. Callers fill the lines
 * with SetIds, run the dialog and read them with GetIds. handleEvent refuses an unfit cmOK by
 * clearing it, passes the part buttons to the callback, and leaves the rest to the base dialog.
 * The two validity flags are references to the caller's variables, which must outlive the dialog.
 */
#include "idblock_dialog.h"

#include <memory>

#include "dualfunc.h"
#include "tv/button.h"
#include "tv/text_views.h"
#include "ui.h"

namespace tessera {

TIDBlock::TIDBlock(bool editable, int& validIDData, const int& cisDatValid,
                   std::function<void(tv::Command)> onButton)
    : tv::Dialog(tv::Rect(15, 0, 60, 22), "ID Block"),
      validIDData_(validIDData),
      cisDatValid_(cisDatValid),
      onButton_(std::move(onButton)) {
  vendor_ = insert(std::make_unique<TDataLine>(editable, tv::Rect(25, 3, 32, 4), 4, 16));
  insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 23, 4),
                                     editable ? "Sub-System ~V~endor ID" : "Sub-System Vendor ID",
                                     editable ? vendor_ : nullptr));
  system_ = insert(std::make_unique<TDataLine>(editable, tv::Rect(25, 5, 32, 6), 4, 16));
  // Empty lines are the dialog's to refuse ("ID block data must be
  // entered"), or to leave while CardBus data is all there is.
  vendor_->SetField(FieldRule("Sub-System Vendor ID").EmptyAllowed());
  system_->SetField(FieldRule("Sub-System ID").EmptyAllowed());
  insert(std::make_unique<tv::Label>(tv::Rect(2, 5, 16, 6),
                                     editable ? "~S~ub-System ID" : "Sub-System ID",
                                     editable ? system_ : nullptr));
  if (editable) {
    insert(std::make_unique<tv::Button>(tv::Rect(10, 19, 20, 21), "O~K~", tv::cmOK));
    insert(std::make_unique<tv::Button>(tv::Rect(24, 19, 35, 21), "~C~ancel", tv::cmCancel));
  }
}

void TIDBlock::AddButton(const tv::Rect& bounds, std::string title, tv::Command command) {
  insert(std::make_unique<tv::Button>(bounds, std::move(title), command));
}

void TIDBlock::SetIds(std::uint16_t subVendorId, std::uint16_t subSystemId) {
  SetLineValue(*vendor_, subVendorId);
  SetLineValue(*system_, subSystemId);
}

void TIDBlock::GetIds(std::uint16_t& subVendorId, std::uint16_t& subSystemId) {
  subVendorId = LineValue(*vendor_);
  subSystemId = LineValue(*system_);
}

void TIDBlock::handleEvent(tv::Event& event) {
  if (event.what == tv::evCommand) {
    const tv::Command command = event.message.command;
    if (command == tv::cmOK) {
      // Unreadable text is refused first; the tests below look just at whether the lines are
      // empty.
      if (LinesRefuse(*this)) {
        clearEvent(event);
        return;
      }
      // Without CardBus data both IDs are needed; with it the lines may stay
      // empty while no IDs were ever entered, but an ID held is never
      // emptied into 0000h.
      const bool bothEmpty = vendor_->IsNull() && system_->IsNull();
      if (!vendor_->IsNull() && !system_->IsNull()) {
        // Set before the base handler gets the command, so the flag is already up to date when the
        // dialog ends.
        validIDData_ = 1;
      } else if (!cisDatValid_ || validIDData_ || !bothEmpty) {
        srom::Error("ID block data must be entered");
        clearEvent(event);
        return;
      }
    } else if (command == cmCardBus || command == cmTuplesOffset || command == cmFunc0 ||
               command == cmFunc1 || command == cmMiscFunc || command == cmModemInfo) {
      // The command was copied above, so clearing the event does not lose it. Returning without
      // the base handler keeps the dialog open after the callback.
      clearEvent(event);
      if (onButton_) onButton_(command);
      return;
    }
  }
  // An accepted cmOK arrives here uncleared, so the base dialog can act on it.
  tv::Dialog::handleEvent(event);
}

}  // namespace tessera
