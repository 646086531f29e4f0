/*
 * Edits the CardBus CIS pointer through two hexadecimal lines, eight digits for the offset and one
 * for the image number. SetRecord and GetRecord translate between the record and the little-endian
 * bytes the lines exchange, and the values live only in the lines' text meanwhile. On OK the
 * handler reads them back through GetRecord and tests them before the base dialog sees the
 * command.
 */
#include "cardbus.h"

#include <array>
#include <memory>

#include "tv/button.h"
#include "tv/text_views.h"
#include "ui.h"

namespace tessera {

TCardBus::TCardBus(bool editable, int& cisDatValid)
    : tv::Dialog(tv::Rect(14, 5, 62, 20), "CardBus CIS Pointer"), cisDatValid_(cisDatValid) {
  offset_ = insert(std::make_unique<TDataLine>(editable, tv::Rect(3, 3, 24, 4), 8, 16));
  insert(std::make_unique<tv::Label>(tv::Rect(2, 2, 45, 3),
                                     editable ? "~A~ddress Space Offset (from base of image)"
                                              : "Address Space Offset (from base of image)",
                                     editable ? offset_ : nullptr));
  image_ = insert(std::make_unique<TDataLine>(editable, tv::Rect(3, 6, 13, 7), 1, 16));
  // Empty lines are refused below, in the dialog's own words.
  offset_->SetField(FieldRule("Address Space Offset").EmptyAllowed());
  image_->SetField(FieldRule("ROM Image").EmptyAllowed());
  // The image number's label stays linked to its line, also read-only.
  insert(std::make_unique<tv::Label>(tv::Rect(2, 5, 12, 6), editable ? "~R~OM Image" : "ROM Image",
                                     image_));
  insert(std::make_unique<tv::Label>(tv::Rect(2, 8, 27, 9), "Address Space Indicator:", nullptr));
  insert(std::make_unique<tv::StaticText>(tv::Rect(3, 9, 20, 10), "Expansion ROM"));
  if (editable) {
    insert(std::make_unique<tv::Button>(tv::Rect(8, 12, 18, 14), "O~K~", tv::cmOK, tv::bfDefault));
    insert(std::make_unique<tv::Button>(tv::Rect(23, 12, 33, 14), "~C~ancel", tv::cmCancel));
    offset_->select();
  }
}

// An offset of 0x00012348 goes in as the bytes 48 23 01 00, and the line shows 00012348.
void TCardBus::SetRecord(const CardBusRecord& record) {
  std::array<std::byte, 4> offset{};
  for (std::size_t i = 0; i < offset.size(); ++i)
    offset[i] = std::byte((record.cisRomOffset >> (8 * i)) & 0xFF);
  offset_->setData(offset);
  const std::array<std::byte, 1> image{std::byte(record.cisRomImage)};
  image_->setData(image);
}

// An empty line reads as 0 here, just like a typed 0, so the OK handler tests for empty lines
// before it relies on this.
CardBusRecord TCardBus::GetRecord() {
  std::array<std::byte, 4> offset{};
  offset_->getData(offset);
  std::array<std::byte, 1> image{};
  image_->getData(image);
  CardBusRecord record;
  for (std::size_t i = 0; i < offset.size(); ++i)
    record.cisRomOffset |= std::to_integer<std::uint32_t>(offset[i]) << (8 * i);
  record.cisRomImage = std::to_integer<std::uint8_t>(image[0]);
  return record;
}

void TCardBus::handleEvent(tv::Event& event) {
  // OK is caught ahead of the base class, which would otherwise end the dialog; clearing the event
  // keeps it open after a refusal.
  if (event.what == tv::evCommand && event.message.command == tv::cmOK) {
    if (LinesRefuse(*this)) {
      clearEvent(event);
      return;
    }
    const char* refused = nullptr;
    if (image_->IsNull() || offset_->IsNull()) {
      refused = "All Cardbus CIS pointer data must be entered";
    } else {
      const std::uint32_t offset = GetRecord().cisRomOffset;
      // 0x10000000 is the first value that needs a 29th bit. With the test below, the highest
      // offset taken is 0x0FFFFFF8, while 0x1234 is refused because its low three bits are 4.
      if (offset >= 0x10000000)
        refused = "Address Space Offset should be 28 bits long";
      else if (offset & 7)
        refused = "Address Space Offset must have 0 in 3 lowest bits";
    }
    if (refused) {
      srom::Error(refused);
      clearEvent(event);
      return;
    }
    // Cancel never gets here, so it leaves the caller's flag as it was.
    cisDatValid_ = 1;
  }
  tv::Dialog::handleEvent(event);
}

}  // namespace tessera
