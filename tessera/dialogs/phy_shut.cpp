#include "phy_shut.h"

#include <array>
#include <cstddef>

#include "dialog_parts.h"
#include "model_ui.h"
#include "tv/button.h"
#include "ui.h"

namespace tessera {

namespace {
// Tied to the 20-byte records below: 40 digits make 20 bytes, so a longer sequence needs both
// changed.
constexpr std::size_t kSeqDigits = 40;  // ten words of four digits

// The ordinary handling, a confirmation refused while the sequence holds
// anything but hexadecimal digits, and every event cleared.
void SequenceDialogEvent(tv::Dialog& dialog, TDataLine& line, tv::Event& event) {
  if (event.what == tv::evCommand && event.message.command == tv::cmOK && line.Refuse()) {
    dialog.clearEvent(event);
    return;
  }
  dialog.tv::Dialog::handleEvent(event);
  dialog.clearEvent(event);
}
}  // namespace

void ShowSequence(TDataLine& line, const SeqWords& words, std::uint8_t count) {
  std::array<std::byte, 20> record{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Low byte first: 0x1234 is stored as 34 12.
    record[2 * i] = static_cast<std::byte>(words[i] & 0xFF);
    record[2 * i + 1] = static_cast<std::byte>(words[i] >> 8);
  }
  line.SetDataLen(count > kMaxSeqLen ? kMaxSeqLen : count);
  line.setData(record);
}

std::uint8_t ReadSequence(TDataLine& line, SeqWords& words) {
  std::array<std::byte, 20> record;
  record.fill(std::byte{0xFF});
  line.getData(record);
  const std::size_t count = line.ElementCount();
  words = NULL_ARRAY;
  for (std::size_t i = 0; i < count && i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(std::to_integer<unsigned>(record[2 * i]) |
                                          std::to_integer<unsigned>(record[2 * i + 1]) << 8);
  return static_cast<std::uint8_t>(count > kMaxSeqLen ? kMaxSeqLen : count);
}

// ---------------------------------------------------------------------------

ResetSeqWin::ResetSeqWin(bool editable) : tv::Dialog(tv::Rect(20, 5, 75, 16), "Reset Sequence") {
  if (editable) {
    insert(std::make_unique<tv::Button>(tv::Rect(10, 8, 20, 10), "O~K~", tv::cmOK));
    insert(std::make_unique<tv::Button>(tv::Rect(30, 8, 40, 10), "~C~ancel", tv::cmCancel));
  }
  auto line = std::make_unique<TDataLine>(editable, tv::Rect(2, 5, 30, 6), kSeqDigits, 16, 0, 1);
  // Empty, the device has no reset sequence.
  line->SetField(FieldRule("Reset Sequence").EmptyAllowed().RefusedWith(kSequenceDigitsMessage));
  InsertLabel(*this, editable, tv::Rect(2, 4, 50, 5),
              "~R~eset Sequence (Enter hex Words: xxxxyyyyzzzz)", line.get(), tv::Rect(2, 7, 30, 8),
              "Reset Sequence");
  line_ = insert(std::move(line));
}

void ResetSeqWin::setData(const SeqWords& words, std::uint8_t count) {
  ShowSequence(*line_, words, count);
}

std::uint8_t ResetSeqWin::getData(SeqWords& words) {
  return ReadSequence(*line_, words);
}

void ResetSeqWin::handleEvent(tv::Event& event) {
  SequenceDialogEvent(*this, *line_, event);
}

// ---------------------------------------------------------------------------

PhyShutDownWin::PhyShutDownWin(bool editable)
    : tv::Dialog(tv::Rect(20, 5, 70, 21), "Phy Shutdown") {
  if (editable) {
    insert(std::make_unique<tv::Button>(tv::Rect(35, 8, 45, 10), "O~K~", tv::cmOK));
    insert(std::make_unique<tv::Button>(tv::Rect(35, 11, 45, 13), "~C~ancel", tv::cmCancel));
  }
  constexpr std::string_view kApply = "Apply GPR Sequence when:";
  insert(std::make_unique<tv::Label>(tv::Rect(2, 8, 2 + static_cast<int>(kApply.size()) + 1, 9),
                                     std::string(kApply), nullptr));
  states_ = InsertCheckBoxes(*this, editable, tv::Rect(2, 9, 16, 13),
                             {"~L~ink Fail", "D~1~ State", "D~2~ State", "D~3~ State"});
  auto line = std::make_unique<TDataLine>(editable, tv::Rect(2, 5, 30, 6), kSeqDigits, 16, 0, 1);
  line->SetField(FieldRule("GPR Sequence").EmptyAllowed().RefusedWith(kSequenceDigitsMessage));
  InsertLabel(*this, editable, tv::Rect(2, 4, 48, 5),
              "~G~PR Sequence (Enter hex Words: xxxxyyyyzzzz)", line.get(), tv::Rect(2, 4, 48, 5),
              "GPR Sequence");
  line_ = insert(std::move(line));
}

std::uint16_t PhyShutDownWin::GetFlagMask(std::uint16_t mask) {
  return mask & 0x000F;
}

// Replaces the whole target instead of merging into it: 0xFFF5 stores 0x0005. A null target is
// ignored.
void PhyShutDownWin::SetFlagMask(std::uint16_t* mask, std::uint16_t value) {
  if (mask) *mask = value & 0x000F;
}

// Fills only the sequence line; the state check boxes are left as they are.
void PhyShutDownWin::setData(const SeqWords& words, std::uint8_t count) {
  ShowSequence(*line_, words, count);
}

std::uint8_t PhyShutDownWin::getData(SeqWords& words) {
  return ReadSequence(*line_, words);
}

void PhyShutDownWin::handleEvent(tv::Event& event) {
  SequenceDialogEvent(*this, *line_, event);
}

}  // namespace tessera
