// "CardBus CIS Pointer": where a CardBus board's Card Information Structure
// lies in its expansion (boot) ROM: the byte offset from the base of the ROM
// image (28 bits, the low 3 of them 0) and the ROM image number (0-15). The
// address space indicator of such a pointer is always the expansion ROM.
#pragma once

#include <cstdint>

#include "dataline.h"
#include "tv/dialog.h"

namespace tessera {

// The dialog's data record: the offset (32 bits, little-endian) followed by
// the ROM image number (one byte), as the header record keeps them.
struct CardBusRecord {
  std::uint32_t cisRomOffset = 0;
  std::uint8_t cisRomImage = 0;
};

class TCardBus : public tv::Dialog {
 public:
  // Read-only unless `editable` (the edit flag); then only Esc leaves it.
  // O~K~ with the values accepted sets `cisDatValid`.
  TCardBus(bool editable, int& cisDatValid);
  void handleEvent(tv::Event& event) override;

  void SetRecord(const CardBusRecord& record);
  CardBusRecord GetRecord();

  TDataLine* OffsetLine() const { return offset_; }
  TDataLine* ImageLine() const { return image_; }

 private:
  int& cisDatValid_;
  TDataLine* offset_;
  TDataLine* image_;
};

}  // namespace tessera
