#include "magicblk.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "model_ui.h"
#include "srom_layout.h"
#include "tv/button.h"
#include "tv/text_views.h"
#include "ui.h"

namespace tessera {

namespace {

// The command word bit of each check box item.
constexpr std::array<int, 7> kCommandBits{0, 3, 4, 5, 6, 7, 8};
// Bits 0 and 3 to 8, the same set as kCommandBits; SetMagicFlagMask clears by this mask and sets
// by that table, so the two must change together.
constexpr std::uint16_t kShownBits = 0x01F9;

}  // namespace

std::size_t ReadSequence(TDataLine& line, std::span<std::uint8_t> bytes) {
  std::vector<std::byte> record(line.dataSize(), std::byte{0});
  line.getData(record);
  const std::size_t count = std::min(line.ElementCount(), record.size());
  const std::size_t n = std::min(bytes.size(), count);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = std::to_integer<std::uint8_t>(record[i]);
  return count;
}

void ShowSequence(TDataLine& line, std::span<const std::uint8_t> bytes) {
  std::vector<std::byte> record;
  for (std::uint8_t b : bytes) record.push_back(std::byte(b));
  line.SetDataLen(static_cast<std::uint8_t>(bytes.size()));
  line.setData(record);
}

TMagicBlock::TMagicBlock(bool editable, MagicBlockState block)
    : tv::Dialog(tv::Rect(14, 3, 60, 23), "Magic Block"), block_(block) {
  address_ = insert(std::make_unique<TDataLine>(editable, tv::Rect(25, 3, 40, 4), 12, 16, 1));
  // Empty, the board's own address is taken.
  address_->SetField(FieldRule("Magic IEEE Address").EmptyAllowed());
  if (block_.ValidMagicData) address_->SetDataLen(6);
  insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 23, 4),
                                     editable ? "Magic I~E~EE Address" : "Magic IEEE Address",
                                     editable ? address_ : nullptr));
  password_ = insert(std::make_unique<TDataLine>(editable, tv::Rect(25, 16, 40, 17), 12, 16, 1));
  // An empty password is refused below, in the dialog's own words.
  password_->SetField(FieldRule("Magic Password").EmptyAllowed());
  if (block_.ValidMagicPswd)
    password_->SetDataLen(6);
  else
    password_->hide();
  // One column wider than the text, which a label draws one column in.
  insert(std::make_unique<tv::Label>(tv::Rect(2, 5, 21, 6), "Magic Command Bits", nullptr));
  std::vector<std::string> items{"Magic ~D~IS", "~B~NC", "~A~UI", "~T~P10",
                                 "~M~II",       "~S~YM", "~L~OCK"};
  std::vector<std::string> password{"Magic ~P~assword"};
  if (!editable) {
    for (std::string& item : items) std::erase(item, '~');
    for (std::string& item : password) std::erase(item, '~');
  }
  commands_ = insert(std::make_unique<tv::CheckBoxes>(tv::Rect(2, 6, 16, 13), std::move(items)));
  passwordBox_ =
      insert(std::make_unique<tv::CheckBoxes>(tv::Rect(2, 16, 22, 17), std::move(password)));
  if (!editable) {
    commands_->setState(tv::sfDisabled, true);
    passwordBox_->setState(tv::sfDisabled, true);
  }
  if (editable) {
    insert(std::make_unique<tv::Button>(tv::Rect(27, 7, 37, 9), "O~K~", tv::cmOK));
    insert(std::make_unique<tv::Button>(tv::Rect(27, 11, 37, 13), "~C~ancel", tv::cmCancel));
  }
  selectNext(false);
}

std::uint16_t TMagicBlock::GetMagicFlagMask(std::uint16_t command) {
  std::uint16_t value = 0;
  // Command 0018h has bits 3 and 4 set, which are items 1 and 2, so the value is 0006h.
  for (std::size_t item = 0; item < kCommandBits.size(); ++item)
    if ((command >> kCommandBits[item]) & 1) value |= static_cast<std::uint16_t>(1u << item);
  return value;
}

void TMagicBlock::SetMagicFlagMask(std::uint16_t* command, std::uint16_t value) {
  // Clearing the shown bits first lets an unticked item turn its bit off. With command FE07h and
  // value 0002h, FE06h is left and item 1 adds bit 3, giving FE0Eh.
  std::uint16_t word = *command & static_cast<std::uint16_t>(~kShownBits);
  for (std::size_t item = 0; item < kCommandBits.size(); ++item)
    if ((value >> item) & 1) word |= static_cast<std::uint16_t>(1u << kCommandBits[item]);
  *command = word;
}

void TMagicBlock::SetPasswordOn(bool on) {
  passwordOn = on ? 1 : 0;
  passwordBox_->setValue(passwordOn);
  if (on)
    password_->show();
  else
    password_->hide();
  drawView();
}

void TMagicBlock::FollowPasswordBox() {
  const std::uint16_t ticked = passwordBox_->value() & 1;
  // Acting on a change alone avoids a redraw of the dialog at each event.
  if (ticked != passwordOn) SetPasswordOn(ticked != 0);
}

void TMagicBlock::handleEvent(tv::Event& event) {
  FollowPasswordBox();
  if (event.what == tv::evCommand && event.message.command == tv::cmOK) {
    // A line that cannot be read whole keeps the dialog open before
    // anything is taken.
    if (LinesRefuse(*this)) {
      clearEvent(event);
      return;
    }
    if (passwordOn) {
      if (password_->IsNull()) {
        srom::Error("Magic password must be entered if checked");
        clearEvent(event);
        return;
      }
      block_.ValidMagicPswd = 1;
    } else {
      block_.ValidMagicPswd = 0;
    }
    if (address_->IsNull()) {
      Warning(
          "Magic IEEE Address not entered.\nAssuming Magic IEEE Address is the same as board "
          "address.");
      std::copy(block_.boardAddress.begin(), block_.boardAddress.end(),
                block_.magicBlock.begin() + srom::kMagicAddress);
      ShowSequence(*address_, block_.boardAddress);
    }
    block_.ValidMagicData = 1;
  }
  tv::Dialog::handleEvent(event);
  FollowPasswordBox();
  clearEvent(event);
}

}  // namespace tessera
