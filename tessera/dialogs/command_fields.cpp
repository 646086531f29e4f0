/*
 * Splits a media command word into seven check boxes and an octal digit, and merges them back.
 * RunCommandFields sets the order: load the block, run the dialog, store unless cancelled. Storing
 * starts from the block's present word, so the bits that no control shows survive.
 */
#include "command_fields.h"

#include <array>
#include <memory>

#include "dialog_parts.h"
#include "tv/button.h"
#include "ui.h"

namespace tessera {

namespace {
// The command-word bit of each check-box bit.
constexpr std::array<std::uint16_t, 7> kCommandBits = {0x0001, 0x0010, 0x0020, 0x0040,
                                                       0x0080, 0x8000, 0x4000};
}  // namespace

// The table is indexed by box bit, so 0x8011 (bits 0, 4 and 15) gives boxes 0, 1 and 5, which is
// 0x23.
std::uint16_t CommandFlagMask(std::uint16_t command) {
  std::uint16_t value = 0;
  for (std::size_t i = 0; i < kCommandBits.size(); ++i)
    if (command & kCommandBits[i]) value |= static_cast<std::uint16_t>(1u << i);
  return value;
}

// With the word 0x8A07 and only box 1 ticked, the mask 0x3F0E keeps 0x0A06 and the result is
// 0x0A16. A null pointer is ignored.
void SetCommandFlagMask(std::uint16_t* command, std::uint16_t value) {
  if (!command) return;
  std::uint16_t word = *command & (kSenseBitField | kReservedCommandBits);
  for (std::size_t i = 0; i < kCommandBits.size(); ++i)
    if (value & (1u << i)) word |= kCommandBits[i];
  *command = word;
}

CommandFieldsWin::CommandFieldsWin(bool editable)
    : tv::Dialog(tv::Rect(14, 2, 68, 16), "Command Fields") {
  if (editable) {
    insert(std::make_unique<tv::Button>(tv::Rect(40, 5, 50, 7), "O~K~", tv::cmOK, tv::bfDefault));
    insert(std::make_unique<tv::Button>(tv::Rect(40, 8, 50, 10), "~C~ancel", tv::cmCancel));
  }
  auto line = std::make_unique<TDataLine>(editable, tv::Rect(2, 2, 7, 3), 1, 8);
  line->SetField(FieldRule("Media Sense bit number").RefusedWith(kSenseBitMessage));
  // Read-only, the label stands where it stands in the editable dialog, as
  // plain text, so that the reader sees what the digit is.
  InsertLabel(*this, editable, tv::Rect(8, 2, 35, 3), "~M~edia Sense bit number", line.get());
  flags_ = InsertCheckBoxes(
      *this, editable, tv::Rect(2, 4, 38, 11),
      {"CSR6 <~P~S>", "CSR6 <~T~TM>", "CSR6 <PC~S~>", "CSR6 <SC~R~>",
       "Media Activity b~i~t Active Low", "Media Sense bit In~v~alid", "De~f~ault Media"});
  // Inserted after the boxes though created before them; the label already holds its address,
  // which the move does not change.
  line_ = insert(std::move(line));
}

void CommandFieldsWin::setData(MediaBlock* block) {
  if (!block) return;
  const std::uint16_t command = block->GetCommand();
  flags_->setValue(GetFlagMask(command));
  const std::array<std::byte, 1> digit = {static_cast<std::byte>(GetMediaBitNum(command))};
  line_->setData(digit);
}

void CommandFieldsWin::getData(MediaBlock* block) {
  if (!block) return;
  std::uint16_t command = block->GetCommand();
  SetFlagMask(&command, flags_->value());
  std::array<std::byte, 1> digit{};
  line_->getData(digit);
  // Replaces bits 1-3 only, so the flags merged just before stay; digit 5 is stored as 0x000A.
  SetMediaBitNum(&command, std::to_integer<std::uint8_t>(digit[0]));
  block->SetCommand(command);
  // The block is marked even when the word comes out the same.
  block->SetTouched(1);
}

void CommandFieldsWin::handleEvent(tv::Event& event) {
  if (event.what == tv::evCommand && event.message.command == tv::cmOK && line_->Refuse()) {
    clearEvent(event);
    return;
  }
  tv::Dialog::handleEvent(event);
  // Whatever the base class leaves unhandled is cleared too, so it goes no further than this
  // dialog.
  clearEvent(event);
}

int RunCommandFields(MediaBlock& block, bool editable) {
  CommandFieldsWin dialog(editable);
  dialog.setData(&block);
  dialog.selectNext(false);
  if (RunModal(dialog) == tv::cmCancel) return 0;
  dialog.getData(&block);
  return 1;
}

}  // namespace tessera
