// The numeric input line of every editor dialog and the one-field form that
// asks again for a value out of range.
//
// A `TDataLine` shows a stored value as text and reads the text back into
// it. The width of the line, maxLen characters, decides the stored shape:
//   maxLen 1 or 2  one byte            maxLen 4  a 16-bit little-endian word
//   maxLen 8       a 32-bit little-endian value
//   any other      a sequence: bytes (two hex digits each) or, with
//                  wordFormat, 16-bit words (four hex digits each)
// The fixed shapes are shown in the line's base (8, 10 or 16); a decimal line
// shows the signed 16-bit value of its record. The record is little-endian
// like the image, and the line never reads or writes past the record it is
// given: a shorter record gives only the bytes it has (missing ones read as
// 0), a longer one keeps the bytes beyond the value.
//
// Keys: letters and digits that are not digits of the base, and the space
// bar, are swallowed; everything else is handled by the input line.
//
// A line made while the edit flag is clear (`editable` false) is disabled:
// it cannot take the focus and no key reaches it. The colours of the lines
// are chosen once, when a line first asks for them: the input-line colours
// when that line was made editable, label colours otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tv/dialog.h"
#include "tv/input_line.h"

namespace tessera {

// True when c is a digit of `base`: a decimal digit, or a hexadecimal letter
// of either case, whose value is below the base.
bool isBaseDigit(std::uint16_t base, char c);

class TDataLine : public tv::InputLine {
 public:
  TDataLine(bool editable, const tv::Rect& bounds, std::size_t maxLen, std::uint16_t base,
            std::uint16_t byteFormat = 0, std::uint16_t wordFormat = 0);

  // The record width: (maxLen + 1) / 2 bytes.
  std::size_t dataSize() const override;
  // Parses the text into the record; may warn about a sequence whose last
  // element was entered only in part.
  void getData(std::span<std::byte> record) override;
  // Formats the record into the text (dataLen elements on a sequence line)
  // and selects all of it.
  void setData(std::span<const std::byte> record) override;
  void handleEvent(tv::Event& event) override;
  tv::Palette getPalette() const override;

  // The number of elements that setData shows on a sequence line.
  virtual std::uint8_t GetDataLen() const;
  virtual void SetDataLen(std::uint8_t n);

  bool IsNull() const { return text().empty(); }
  std::size_t maxLen() const { return maxChars(); }

  // Forgets the colours chosen at the first call of getPalette, so that the
  // next call chooses again (for tests).
  static void ResetPaletteChoice();

 protected:
  std::uint8_t dataLen = 0;
  std::uint16_t base;
  std::uint16_t byteFormat;
  std::uint16_t wordFormat;

 private:
  bool editable_;
  void getSequence(std::span<std::byte> record) const;
};

// The one-field correction form: an O~K~ button, a data line of maxLen
// characters in `base` and its label, centred on the desktop, neither
// movable nor closable. Esc ends it with cmCancel. Its data record is the
// data line's.
class TDataForm : public tv::Dialog {
 public:
  // The line is read-only unless `editable` (the edit flag).
  TDataForm(bool editable, std::size_t maxLen, std::uint16_t base, std::string title,
            std::string labelText);

  bool IsNull() const { return dataLine_->IsNull(); }
  TDataLine* GetDataLine() const { return dataLine_; }

 private:
  TDataLine* dataLine_;  // owned by the dialog as its child
};

}  // namespace tessera
