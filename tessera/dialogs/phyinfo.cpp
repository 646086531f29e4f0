#include "phyinfo.h"

#include <array>
#include <cstddef>

#include "dialog_parts.h"
#include "phy_shut.h"
#include "tv/button.h"
#include "ui.h"

namespace tessera {

namespace {

// Both layouts fill the same 40 digits: twenty bytes of two digits or ten words of four.
constexpr std::size_t kSeqDigits = 40;

// The check-box value that stands for an interrupt byte: 0 none, 1 GEP0,
// 2 GEP1; any other byte shows "No interrupt".
std::uint16_t InterruptBoxes(std::uint8_t interrupt) {
  // Bit 0 stands for "No interrupt", bit 1 for GEP0 and bit 2 for GEP1, in the order the boxes are
  // inserted. A byte such as 5 therefore gives 0x1.
  return interrupt == 1 ? 0x2 : interrupt == 2 ? 0x4 : 0x1;
}
std::uint8_t InterruptOf(std::uint16_t boxes) {
  // The highest box wins when several bits are set, so 0x6 gives 2. A value with neither GEP bit
  // gives 0.
  if (boxes & 0x4) return 2;
  if (boxes & 0x2) return 1;
  return 0;
}

// Packs the sequence into the 20-byte record that the line displays. Elements past the limit are
// dropped, which keeps the writes inside the record.
void Show(TDataLine& line, const std::vector<std::uint16_t>& seq, bool words) {
  std::array<std::byte, 20> record{};
  const std::size_t limit = words ? 10 : 20;
  const std::size_t count = seq.size() < limit ? seq.size() : limit;
  for (std::size_t i = 0; i < count; ++i) {
    if (words) {
      // Words go in low byte first, so 0x1234 is stored as 34h, 12h. Read joins them in the same
      // order.
      record[2 * i] = static_cast<std::byte>(seq[i] & 0xFF);
      record[2 * i + 1] = static_cast<std::byte>(seq[i] >> 8);
    } else {
      record[i] = static_cast<std::byte>(seq[i] & 0xFF);
    }
  }
  // The length counts elements, not bytes: three words give 3 although they fill six bytes of the
  // record.
  line.SetDataLen(static_cast<std::uint8_t>(count));
  line.setData(record);
}

std::vector<std::uint16_t> Read(TDataLine& line, bool words) {
  std::array<std::byte, 20> record;
  record.fill(std::byte{0xFF});
  line.getData(record);
  const std::size_t count =
      std::min(line.ElementCount(), words ? std::size_t(10) : std::size_t(20));
  std::vector<std::uint16_t> seq;
  for (std::size_t i = 0; i < count; ++i) {
    if (words)
      seq.push_back(static_cast<std::uint16_t>(std::to_integer<unsigned>(record[2 * i]) |
                                               std::to_integer<unsigned>(record[2 * i + 1]) << 8));
    else
      seq.push_back(std::to_integer<std::uint16_t>(record[i]));
  }
  return seq;
}

}  // namespace

PhyInfoWin::PhyInfoWin(bool editable)
    : PhyInfoWin(editable, tv::Rect(5, 5, 65, 15), Elements::kBytes) {}

PhyInfoWin::PhyInfoWin(bool editable, const tv::Rect& bounds, Elements elements)
    : tv::Dialog(bounds, "Phy Info"), elements_(elements) {
  const bool bytes = elements == Elements::kBytes;
  if (editable) {
    const tv::Rect ok = bytes ? tv::Rect(48, 5, 58, 7) : tv::Rect(35, 10, 45, 12);
    const tv::Rect cancel = bytes ? tv::Rect(48, 7, 58, 9) : tv::Rect(35, 12, 45, 14);
    insert(std::make_unique<tv::Button>(ok, "O~K~", tv::cmOK));
    insert(std::make_unique<tv::Button>(cancel, "~C~ancel", tv::cmCancel));
  }
  const std::uint16_t byteFormat = bytes ? 1 : 0, wordFormat = bytes ? 0 : 1;
  auto gpr = std::make_unique<TDataLine>(editable, tv::Rect(2, 5, 30, 6), kSeqDigits, 16,
                                         byteFormat, wordFormat);
  auto reset = std::make_unique<TDataLine>(editable, tv::Rect(2, 8, 30, 9), kSeqDigits, 16,
                                           byteFormat, wordFormat);
  const int right = bytes ? 45 : 50;
  InsertLabel(*this, editable, tv::Rect(2, 4, right, 5),
              bytes ? "~G~PR Sequence (Enter hex Bytes: xxyyzz)"
                    : "~G~PR Sequence (Enter hex Words: xxxxyyyyzzzz)",
              gpr.get(), tv::Rect(2, 4, 30, 5), "GPR Sequence");
  InsertLabel(*this, editable, tv::Rect(2, 7, right, 8),
              bytes ? "~R~eset Sequence (Enter hex Bytes: xxyyzz)"
                    : "~R~eset Sequence (Enter hex Words: xxxxyyyyzzzz)",
              reset.get(), tv::Rect(2, 7, 30, 8), "Reset Sequence");
  // Empty, the PHY has no such sequence. Words are bare digits; bytes may
  // also be written as an address is.
  const std::string refusal = bytes ? std::string() : std::string(kSequenceDigitsMessage);
  gpr->SetField(FieldRule("GPR Sequence").EmptyAllowed().RefusedWith(refusal));
  reset->SetField(FieldRule("Reset Sequence").EmptyAllowed().RefusedWith(refusal));
  gpr_ = insert(std::move(gpr));
  reset_ = insert(std::move(reset));
}

void PhyInfoWin::setData(MediaBlock* block) {
  const bool words = elements_ == Elements::kWords;
  // A null block, an untouched one and one without a PHY record all lead to empty lines.
  const PhyInfo* record = block && block->GetTouched() ? block->GetPhyInfo() : nullptr;
  Show(*gpr_, record ? record->gprSeq : std::vector<std::uint16_t>{}, words);
  Show(*reset_, record ? record->resetSeq : std::vector<std::uint16_t>{}, words);
}

void PhyInfoWin::getData(MediaBlock* block) {
  PhyInfo* record = block ? block->GetPhyInfo() : nullptr;
  if (!record) return;
  const bool words = elements_ == Elements::kWords;
  // Working on a copy carries over the record's other fields, such as miiInterrupt, when the whole
  // record is stored back.
  PhyInfo updated = *record;
  updated.gprSeq = Read(*gpr_, words);
  updated.resetSeq = Read(*reset_, words);
  block->SetTouched(1);
  block->SetPhyInfo(std::move(updated));
}

void PhyInfoWin::handleEvent(tv::Event& event) {
  if (event.what == tv::evCommand && event.message.command == tv::cmOK &&
      (gpr_->Refuse() || reset_->Refuse())) {
    clearEvent(event);
    return;
  }
  tv::Dialog::handleEvent(event);
}

// ---------------------------------------------------------------------------

WordPhyInfoWin::WordPhyInfoWin(bool editable, const tv::Rect& bounds)
    : PhyInfoWin(editable, bounds, Elements::kWords) {
  interrupt_ = InsertCheckBoxes(*this, editable, tv::Rect(2, 11, 30, 14),
                                {"~N~o interrupt", "Interrupt on GEP~0~", "Interrupt on GEP~1~"});
  InsertLabel(*this, editable, tv::Rect(2, 10, 30, 11), "~M~II Connector Interrupt", interrupt_);
  // Starts with "No interrupt" ticked, so the boxes agree with the initial kept_ of 0 before
  // setData runs.
  interrupt_->setValue(InterruptBoxes(0));
}

void WordPhyInfoWin::setData(MediaBlock* block) {
  PhyInfoWin::setData(block);
  const PhyInfo* record = block ? block->GetPhyInfo() : nullptr;
  kept_ = record ? record->miiInterrupt : 0;
  const bool touched = block && block->GetTouched();
  // An untouched block shows "No interrupt" whatever its record holds, and kept_ is reset below to
  // match the boxes.
  interrupt_->setValue(InterruptBoxes(touched ? kept_ : 0));
  if (!touched) kept_ = 0;
}

void WordPhyInfoWin::getData(MediaBlock* block) {
  PhyInfoWin::getData(block);
  // The record is fetched after the base call because that call stores a new PhyInfo; the
  // interrupt is then written straight into the stored one.
  PhyInfo* record = block ? block->GetPhyInfo() : nullptr;
  if (record) record->miiInterrupt = InterruptOf(interrupt_->value());
}

// Compares the boxes with the state last accepted. With GEP0 shown (0x2), ticking GEP1 gives 0x6,
// and 0x6 - 0x2 leaves 0x4, the new box. Clearing GEP0 gives 0, which is not above 0x2, so 0x2 is
// put back.
void WordPhyInfoWin::KeepOneInterrupt() {
  const std::uint16_t shown = InterruptBoxes(kept_);
  const std::uint16_t value = interrupt_->value();
  std::uint16_t chosen = shown;
  if (value > shown) chosen = static_cast<std::uint16_t>(value - shown);
  // If more than one box was added the difference is not a single bit, and the round trip reduces
  // it to one: 0x6 becomes 0x4.
  if (chosen != 0x1 && chosen != 0x2 && chosen != 0x4) chosen = InterruptBoxes(InterruptOf(chosen));
  kept_ = InterruptOf(chosen);
  if (value != chosen) {
    interrupt_->setValue(chosen);
    drawView();
  }
}

void WordPhyInfoWin::handleEvent(tv::Event& event) {
  // The first call settles changes made to the boxes outside this handler; the second settles what
  // this event did. Afterwards the event is cleared even if the base class left it unhandled.
  KeepOneInterrupt();
  PhyInfoWin::handleEvent(event);
  KeepOneInterrupt();
  clearEvent(event);
}

WordPhyInfoWin::WordPhyInfoWin(bool editable, const srom::FamilyRow& row)
    : WordPhyInfoWin(editable, RectOf(row.phyWindow.bounds)) {}

KitePhyInfoWin::KitePhyInfoWin(bool editable)
    : WordPhyInfoWin(editable, srom::RowOf(srom::ControllerFamily::QS6800)) {}
Kite2PhyInfoWin::Kite2PhyInfoWin(bool editable)
    : WordPhyInfoWin(editable, srom::RowOf(srom::ControllerFamily::QS6900)) {}
MeadowPhyInfoWin::MeadowPhyInfoWin(bool editable)
    : WordPhyInfoWin(editable, srom::RowOf(srom::ControllerFamily::QS6950)) {}

// ---------------------------------------------------------------------------

std::unique_ptr<PhyInfoWin> MakePhyInfoWin(const Device& device, bool editable) {
  const srom::FamilyRow& row = device.Row();
  switch (row.phyWindow.kind) {
    case srom::PhyWindowKind::kBytes:
      return std::make_unique<PhyInfoWin>(editable);
    case srom::PhyWindowKind::kWords:
      return std::make_unique<WordPhyInfoWin>(editable, row);
    case srom::PhyWindowKind::kNone:
      break;
  }
  return nullptr;
}

int OpenPhyWindow(Device& device, MediaBlock* block, bool editable) {
  if (!block) return 0;
  std::unique_ptr<PhyInfoWin> dialog = MakePhyInfoWin(device, editable);
  if (!dialog) return 0;
  dialog->setData(block);
  dialog->selectNext(false);
  // Any result but cmCancel stores the data. A read-only dialog has no O~K~ button, so closing it
  // with Esc leaves the block untouched.
  if (RunModal(*dialog) == tv::cmCancel) return 0;
  dialog->getData(block);
  const PhyInfo* record = block->GetPhyInfo();
  // The result is 0 for two empty sequences, yet getData has already stored them and marked the
  // block touched.
  return record && (record->gprLen() != 0 || record->resetLen() != 0) ? 1 : 0;
}

}  // namespace tessera
