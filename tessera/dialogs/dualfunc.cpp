/*
 * Turns option bytes, boot ROM sizes, tuple offsets and modem codes into dialog lines and check
 * boxes, and turns the entries back into bits. Each pair of conversions must mirror the other: the
 * forward one presets the controls, the reverse one replaces its own bits and keeps the rest of
 * the byte. TFunc0_HwOptionsWin writes the single-latch flag through a reference, while
 * TBROMSizeWin copies it on construction, so the function 0 conversion has to come first.
 * TModemInfo opens TModemType, which can lead on to TModemClassCode, and the choice goes straight
 * into the ModemCodes references.
 */
#include "dualfunc.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model_ui.h"
#include "tv/app.h"
#include "ui.h"

namespace tessera {

namespace {

// A label: with the edit flag its hot key and its link, else plain text
// linked to nothing.
std::unique_ptr<tv::Label> FieldLabel(bool editable, const tv::Rect& r, const std::string& hot,
                                      tv::View* link) {
  // The label keeps a raw pointer to the view. Callers therefore build the label from `get()`
  // before they move the line into the dialog; after the move the unique_ptr is null and the label
  // would be linked to nothing.
  if (editable) return std::make_unique<tv::Label>(r, hot, link);
  std::string plain;
  for (char c : hot)
    if (c != '~') plain += c;
  return std::make_unique<tv::Label>(r, plain, nullptr);
}

// Check boxes with the given items, without their hot keys when read-only
// (then disabled).
tv::CheckBoxes* MakeBoxes(tv::Dialog& dialog, bool editable, const tv::Rect& r,
                          std::vector<std::string> items) {
  if (!editable)
    for (std::string& item : items) std::erase(item, '~');
  // The dialog takes ownership here. The pointer returned by insert is what the dialog classes
  // keep and must never delete.
  tv::CheckBoxes* boxes = dialog.insert(std::make_unique<tv::CheckBoxes>(r, std::move(items)));
  if (!editable) boxes->setState(tv::sfDisabled, true);
  return boxes;
}

void OkCancel(tv::Dialog& dialog, const tv::Rect& ok, const tv::Rect& cancel) {
  dialog.insert(std::make_unique<tv::Button>(ok, "O~K~", tv::cmOK));
  dialog.insert(std::make_unique<tv::Button>(cancel, "~C~ancel", tv::cmCancel));
}

bool Bit(std::uint8_t byte, int n) {
  return (byte >> n) & 1;
}

// The check boxes of an options byte: box `item` shows bit `bits[item]`.
template <std::size_t N>
std::uint16_t BoxesOfBits(std::uint8_t options, const std::array<int, N>& bits) {
  // Item numbers and bit numbers differ, so the table translates between them. With kFunc0Bits,
  // options 94h has bits 2, 4 and 7 set; these are items 0, 2 and 5, which gives the value 25h.
  std::uint16_t value = 0;
  for (std::size_t item = 0; item < N; ++item)
    if (Bit(options, bits[item])) value |= static_cast<std::uint16_t>(1u << item);
  return value;
}

// The options byte with the boxes' bits set from `value`; its other bits stay.
template <std::size_t N>
std::uint8_t BitsOfBoxes(std::uint8_t options, std::uint16_t value,
                         const std::array<int, N>& bits) {
  // Each listed bit is either set or cleared, so a box switched off really clears its bit. With
  // kFunc0Bits, options 03h and value 21h set bits 2 and 7 from items 0 and 5, and bits 0-1 are
  // not in the table and stay: the result is 87h.
  for (std::size_t item = 0; item < N; ++item) {
    const auto bit = static_cast<std::uint8_t>(1u << bits[item]);
    // The operands are promoted to int, and `~bit` then has all its high bits set; the cast brings
    // the result back to one byte.
    options = static_cast<std::uint8_t>((value >> item) & 1 ? options | bit : options & ~bit);
  }
  return options;
}

// The events of these dialogs end with the dialog.
void HandleAndClear(tv::Dialog& dialog, tv::Event& event) {
  // The qualified name calls the base handler directly. A plain virtual call would land in the
  // override that called this function and recurse without end.
  dialog.tv::Dialog::handleEvent(event);
  // Cleared even if the base handler did not use it, so that the event cannot travel on to a view
  // behind the dialog.
  dialog.clearEvent(event);
}

}  // namespace

tv::Command RunModal(tv::Dialog& dialog) {
  tv::Application* app = tv::Application::current();
  if (!app) return tv::cmCancel;
  return app->execView(dialog);
}

std::uint16_t LineValue(TDataLine& line) {
  // The buffer starts as zeros, so a line that fills just its first byte reads with a high byte of
  // 0.
  std::array<std::byte, 4> record{};
  line.getData(record);
  // The low byte comes first in the record: 34h, 12h reads as 1234h. Bytes 2 and 3 are ignored.
  return static_cast<std::uint16_t>(std::to_integer<std::uint16_t>(record[0]) |
                                    (std::to_integer<std::uint16_t>(record[1]) << 8));
}

void SetLineValue(TDataLine& line, std::uint32_t value) {
  std::array<std::byte, 4> record{};
  // Writes the same low-byte-first order that LineValue reads, on a host of either byte order:
  // 1234h becomes 34h, 12h, 00h, 00h.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = std::byte((value >> (8 * i)) & 0xFF);
  line.setData(record);
}

// ---------------------------------------------------------------------------
// Function 0.

TFunc0_HwOptionsWin::TFunc0_HwOptionsWin(bool editable, int& singleBROMLatch)
    : tv::Dialog(tv::Rect(13, 4, 59, 15), "Func0 Hw Options"), singleBROMLatch_(singleBROMLatch) {
  insert(std::make_unique<tv::Label>(tv::Rect(2, 2, 25, 3), "Func0 Hw Options Bits", nullptr));
  if (editable) OkCancel(*this, tv::Rect(32, 4, 42, 6), tv::Rect(32, 8, 42, 10));
  boxes_ = MakeBoxes(*this, editable, tv::Rect(2, 4, 30, 9),
                     {"Single BROM ~L~atch", "~P~ME Enable", "~E~nable CLKRUN", "~O~nNowD3ColdCap",
                      "Real~S~TSCHG"});
}

// Boxes 0-4 are bits 2-6; bit 7 is a sixth flag with no box of its own.
constexpr std::array<int, 6> kFunc0Bits{2, 3, 4, 5, 6, 7};

std::uint16_t TFunc0_HwOptionsWin::GetFlagMask(std::uint8_t options) {
  // Bit 2 is also the first entry of kFunc0Bits, so the flag set here and the one SetFlagMask
  // takes from item 0 are the same option. If that entry moves, both assignments have to follow
  // it.
  singleBROMLatch_ = Bit(options, 2);
  return BoxesOfBits(options, kFunc0Bits);
}

void TFunc0_HwOptionsWin::SetFlagMask(std::uint8_t* options, std::uint16_t value) {
  *options = BitsOfBoxes(*options, value, kFunc0Bits);
  singleBROMLatch_ = value & 1;
}

// ---------------------------------------------------------------------------
// Boot ROM size.

namespace {

constexpr const char* kSingleLatchSizes =
    "BROM Size can be 256 Bytes, or 512 Bytes Only.\nAssuming BROM Size is 512 Bytes.";

}  // namespace

TBROMSizeWin::TBROMSizeWin(bool editable, int singleBROMLatch)
    : tv::Dialog(tv::Rect(20, 5, 55, 16), "BROM Size"), singleBROMLatch_(singleBROMLatch) {
  if (editable) OkCancel(*this, tv::Rect(5, 8, 15, 10), tv::Rect(20, 8, 30, 10));
  // The flag decides the unit for the whole life of the dialog: bytes with the latch, K without
  // it. The label, setData and getData all read the same copy, so they cannot disagree about what
  // the number means.
  if (singleBROMLatch_)
    insert(std::make_unique<tv::Label>(tv::Rect(19, 4, 25, 5), "Bytes", nullptr));
  else
    insert(std::make_unique<tv::Label>(tv::Rect(19, 4, 21, 5), "K", nullptr));
  auto size = std::make_unique<TDataLine>(editable, tv::Rect(13, 4, 19, 5), 4, 10);
  // Empty, the caller asks for it ("BROM Size must be entered").
  size->SetField(FieldRule("BROM Size").EmptyAllowed());
  insert(FieldLabel(editable, tv::Rect(2, 4, 12, 5), "~B~ROM Size", size.get()));
  size_ = insert(std::move(size));
}

void TBROMSizeWin::setData(std::uint8_t options) {
  const int code = options & 3;
  std::uint16_t size;
  // With the latch, code 1 is 256 bytes and code 0 is 512. Codes 2 and 3 have no size of their
  // own: they warn and show 512.
  if (singleBROMLatch_) {
    if (code >= 2) Warning(kSingleLatchSizes);
    size = code == 1 ? 256 : 512;
  } else {
    // Indexed by the size code, in K. This is the inverse of the switch in getData, so a change to
    // one needs the same change in the other.
    static constexpr std::array<std::uint16_t, 4> kK{256, 64, 16, 4};
    size = kK[static_cast<std::size_t>(code)];
  }
  SetLineValue(*size_, size);
}

void TBROMSizeWin::getData(std::uint8_t* options, int modemEnabled) {
  const std::uint16_t n = LineValue(*size_);
  // Code 0 stands for 512 bytes with the latch and for 256K without it. A size that is refused
  // below just warns and leaves this default in place.
  std::uint8_t code = 0;
  // Tested before the switch, because sizes such as 64 are valid codes there but need the modem
  // function. An entry of 64 gives code 1 with the modem enabled, and a warning and code 0 without
  // it.
  if (!singleBROMLatch_ && !modemEnabled && n != 256) {
    Warning("For single function BROM Size must be 256K");
  } else if (singleBROMLatch_) {
    // The number 256 means code 1 here but code 0 in the switch below, since this branch counts
    // bytes and the other one K.
    if (n == 256)
      code = 1;
    else if (n != 512)
      Warning(kSingleLatchSizes);
  } else {
    switch (n) {
      case 4:
        code = 3;
        break;
      case 16:
        code = 2;
        break;
      case 64:
        code = 1;
        break;
      case 256:
        code = 0;
        break;
      default:
        Warning("BROM Size can be 4K, 16K, 64K, or 256K Only.\nAssuming BROM Size is 256K.");
        break;
    }
  }
  *options = static_cast<std::uint8_t>((*options & ~0x03) | code);
}

// ---------------------------------------------------------------------------
// Function 1.

TFunc1_HwOptionsWin::TFunc1_HwOptionsWin(bool editable)
    : tv::Dialog(tv::Rect(14, 3, 60, 18), "Func1 Hw Options") {
  insert(std::make_unique<tv::Label>(tv::Rect(2, 5, 25, 6), "Func1 Hw Options Bits", nullptr));
  if (editable) OkCancel(*this, tv::Rect(33, 7, 43, 9), tv::Rect(33, 9, 43, 11));
  auto regs = std::make_unique<TDataLine>(editable, tv::Rect(2, 2, 7, 3), 2, 10);
  regs->SetField(FieldRule("Num Modem Regs").EmptyAllowed());
  // The label stands beside the line whether or not it may be edited, so
  // that a reader sees what the number is.
  insert(FieldLabel(editable, tv::Rect(8, 2, 35, 3), "~N~um Modem Regs", regs.get()));
  // The item order must match kFunc1Bits: the fourth item is bit 7, not bit 6.
  boxes_ = MakeBoxes(*this, editable, tv::Rect(2, 6, 30, 10),
                     {"~W~aitToRdyOnFirstAccess", "~R~I Polarity", "~P~ower Control Polarity",
                      "Modem ~A~udio Select"});
  regs_ = insert(std::move(regs));
}

constexpr std::array<int, 4> kFunc1Bits{3, 4, 5, 7};  // bits 0-2 and 6 are not boxes

std::uint16_t TFunc1_HwOptionsWin::GetFlagMask(std::uint8_t options) {
  // For example, options 89h has bits 0, 3 and 7 set. Bit 0 has no box, so just items 0 and 3 are
  // ticked and the value is 09h.
  return BoxesOfBits(options, kFunc1Bits);
}

void TFunc1_HwOptionsWin::SetFlagMask(std::uint8_t* options, std::uint16_t value) {
  *options = BitsOfBoxes(*options, value, kFunc1Bits);
}

std::uint16_t TFunc1_HwOptionsWin::GetNumModemRegs(std::uint8_t options) const {
  static constexpr std::array<std::uint16_t, 4> kCounts{8, 16, 32, 0};
  // The register code sits above bit 0, hence the shift: options 05h gives (05h >> 1) & 3 = 2,
  // which is 32 registers.
  return kCounts[(options >> 1) & 3];
}

void TFunc1_HwOptionsWin::SetNumModemRegs(std::uint8_t* options, std::uint16_t count) const {
  // The code is shifted back into bits 1-2 at the end, while bit 0 and bits 3-7 are kept. With
  // options 89h and a count of 32, code 2 becomes 04h and the result is 8Dh.
  std::uint8_t code = 0;
  switch (count) {
    case 8:
      code = 0;
      break;
    case 16:
      code = 1;
      break;
    case 32:
      code = 2;
      break;
    default:
      Warning("Number of Modem Regs can be 8, 16, or 32 Only.\nAssuming 8 Modem Regs.");
      break;
  }
  *options = static_cast<std::uint8_t>((*options & ~0x06) | (code << 1));
}

// ---------------------------------------------------------------------------
// Miscellaneous.

TMiscHwOptionsWin::TMiscHwOptionsWin(bool editable)
    : tv::Dialog(tv::Rect(14, 3, 50, 15), "Misc Hw Options") {
  insert(std::make_unique<tv::Label>(tv::Rect(5, 2, 30, 3), "Misc Hw Options Bits", nullptr));
  if (editable) OkCancel(*this, tv::Rect(5, 9, 15, 11), tv::Rect(20, 9, 30, 11));
  boxes_ =
      MakeBoxes(*this, editable, tv::Rect(5, 3, 30, 5), {"~G~EP3 LED Definition", "PME ~S~TSCHG"});
}

std::uint16_t TMiscHwOptionsWin::GetFlagMask(std::uint8_t options) {
  // The two items are bits 0 and 1 in the same order, so a mask does the work of a table.
  return options & 0x03;
}

void TMiscHwOptionsWin::SetFlagMask(std::uint8_t* options, std::uint16_t value) {
  *options = static_cast<std::uint8_t>((*options & ~0x03) | (value & 0x03));
}

// ---------------------------------------------------------------------------
// Tuples offsets.

TTuplesOffset::TTuplesOffset(bool editable, bool modemEnabled)
    : tv::Dialog(tv::Rect(20, 2, 54, 18), "Tuples Offset"), modemEnabled_(modemEnabled) {
  auto ethernet = std::make_unique<TDataLine>(editable, tv::Rect(3, 4, 10, 5), 4, 16);
  // Empty lines are refused below ("Tuples Offset must be entered").
  ethernet->SetField(FieldRule("Ethernet Tuples Offset").EmptyAllowed());
  insert(FieldLabel(editable, tv::Rect(2, 3, 26, 4), "~E~thernet Tuples Offset", ethernet.get()));
  ethernet_ = insert(std::move(ethernet));
  // Without the modem function no second line is made and modem_ stays null, so any use of it must
  // test modemEnabled_ first, as handleEvent does.
  if (modemEnabled_) {
    auto modem = std::make_unique<TDataLine>(editable, tv::Rect(3, 9, 10, 10), 4, 16);
    modem->SetField(FieldRule("Modem Tuples Offset").EmptyAllowed());
    insert(FieldLabel(editable, tv::Rect(2, 7, 26, 8), "~M~odem Tuples Offset", modem.get()));
    modem_ = insert(std::move(modem));
  }
  if (editable) OkCancel(*this, tv::Rect(6, 12, 14, 14), tv::Rect(21, 12, 30, 14));
  selectNext(false);
}

void TTuplesOffset::handleEvent(tv::Event& event) {
  if (event.what == tv::evCommand && event.message.command == tv::cmOK &&
      (ethernet_->IsNull() || (modemEnabled_ && modem_->IsNull()))) {
    // The event is cleared before the base handler sees the command, which keeps the dialog open
    // for another try.
    srom::Error("Tuples Offset must be entered");
    clearEvent(event);
    return;
  }
  HandleAndClear(*this, event);
}

// ---------------------------------------------------------------------------
// Modem information, type and class codes.

TModemInfo::TModemInfo(bool editable, ModemCodes codes)
    : tv::Dialog(tv::Rect(14, 5, 55, 20), "Modem Info"), editable_(editable), codes_(codes) {
  id_ = insert(std::make_unique<TDataLine>(editable, tv::Rect(25, 3, 32, 4), 2, 16));
  id_->SetField(FieldRule("Sub-System Modem ID").EmptyAllowed());
  // An ID of 0 counts as not yet entered: the line is left unset.
  if (codes_.subSystemId != 0) SetLineValue(*id_, codes_.subSystemId);
  if (editable) {
    OkCancel(*this, tv::Rect(6, 11, 16, 13), tv::Rect(21, 11, 31, 13));
    insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 23, 4), "~S~ub-System Modem ID", id_));
    insert(std::make_unique<tv::Button>(tv::Rect(2, 8, 20, 10), "Modem ~T~ype...", cmModemType));
  } else {
    insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 23, 4), "Sub-System Modem ID", nullptr));
  }
  selectNext(false);
}

void TModemInfo::handleEvent(tv::Event& event) {
  if (event.what == tv::evCommand) {
    if (event.message.command == tv::cmOK) {
      // This check comes first, so that text which cannot be read is refused before the line is
      // tested for being empty and its value is stored.
      if (LinesRefuse(*this)) {
        clearEvent(event);
        return;
      }
      if (id_->IsNull()) {
        srom::Error("Modem ID block data must be entered");
        clearEvent(event);
        return;
      }
      codes_.subSystemId = static_cast<std::uint8_t>(LineValue(*id_));
    } else if (event.message.command == cmModemType) {
      // Cleared in a read-only dialog too, where the command then does nothing.
      clearEvent(event);
      if (editable_) ChooseModemType();
      return;
    }
  }
  HandleAndClear(*this, event);
}

// Writes the codes at once, whatever button later ends TModemInfo. The result cmCancel is a choice
// in its own right here, the 16550, so Esc in the type dialog also sets the codes to 0 and 2.
void TModemInfo::ChooseModemType() {
  TModemType type;
  switch (RunModal(type)) {
    case tv::cmOK:  // 16450
      codes_.subClass = 0;
      codes_.interface = 1;
      break;
    case tv::cmYes: {  // other
      TModemClassCode classCode;
      // Preset with the present codes, so accepting the dialog unchanged stores the same pair
      // again. Cancelling it is the one path that leaves both codes as they were.
      SetLineValue(*classCode.SubClassLine(), codes_.subClass);
      classCode.SubClassLine()->select();
      SetLineValue(*classCode.InterfaceLine(), codes_.interface);
      classCode.InterfaceLine()->select();
      if (RunModal(classCode) != tv::cmCancel) {
        codes_.subClass = static_cast<std::uint8_t>(LineValue(*classCode.SubClassLine()));
        codes_.interface = static_cast<std::uint8_t>(LineValue(*classCode.InterfaceLine()));
      }
      break;
    }
    default:  // 16550, also Esc
      codes_.subClass = 0;
      codes_.interface = 2;
      break;
  }
}

TModemType::TModemType() : tv::Dialog(tv::Rect(10, 5, 60, 17), "Modem Type") {
  insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 48, 4),
                                     "What Type of Modem would you like to support?", nullptr));
  insert(std::make_unique<tv::Button>(tv::Rect(6, 8, 15, 10), "16~4~50", tv::cmOK, tv::bfDefault));
  insert(std::make_unique<tv::Button>(tv::Rect(19, 8, 28, 10), "16~5~50", tv::cmCancel));
  insert(std::make_unique<tv::Button>(tv::Rect(32, 8, 44, 10), "~O~ther...", tv::cmYes));
  selectNext(false);
}

void TModemType::handleEvent(tv::Event& event) {
  HandleAndClear(*this, event);
}

TModemClassCode::TModemClassCode() : tv::Dialog(tv::Rect(14, 5, 55, 20), "Modem Class Code") {
  // There is no read-only form: ChooseModemType opens this dialog, and TModemInfo calls that just
  // while it is editable.
  OkCancel(*this, tv::Rect(6, 10, 16, 12), tv::Rect(22, 10, 32, 12));
  auto subClass = std::make_unique<TDataLine>(true, tv::Rect(3, 4, 9, 5), 2, 16);
  auto interface = std::make_unique<TDataLine>(true, tv::Rect(3, 7, 9, 8), 2, 16);
  // Neither rule carries EmptyAllowed, unlike those of the other lines in these dialogs.
  subClass->SetField(FieldRule("Sub Class Code"));
  interface->SetField(FieldRule("Interface Code"));
  insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 39, 4), "~S~ub Class Code (Enter hex Byte)",
                                     subClass.get()));
  insert(std::make_unique<tv::Label>(tv::Rect(2, 6, 39, 7), "~I~nterface Code (Enter hex Byte)",
                                     interface.get()));
  subClass_ = insert(std::move(subClass));
  interface_ = insert(std::move(interface));
}

void TModemClassCode::handleEvent(tv::Event& event) {
  HandleAndClear(*this, event);
}

}  // namespace tessera
