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
// The text is read whole or not at all (field_text.h): a byte-sequence line
// takes bare hex digits or the printed address notation (02-00-5e-10-00-99,
// also with colons), every other line digits of its base only. A line holds
// one character more than the longest text it takes, so that nothing typed
// or pasted is cut unseen: a text too long is refused like a malformed one.
// When its dialog is confirmed (valid(cmOK)) a visible, editable line whose
// text it cannot store whole, or that is empty while its field needs a
// value, shows the refusal that names the field and what it takes, takes
// the focus and keeps the dialog open.
//
// A line made while the edit flag is clear (`editable` false) is disabled:
// it cannot take the focus and no key reaches it. The colours of the lines
// are chosen once, when a line first asks for them: the input-line colours
// when that line was made editable, label colours otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tv/dialog.h"
#include "tv/input_line.h"

namespace tessera {

// True when c is a digit of `base`: a decimal digit, or a hexadecimal letter
// of either case, whose value is below the base.
bool isBaseDigit(std::uint16_t base, char c);

// What a data line takes when its dialog is confirmed:
//   line->SetField(FieldRule("Device number").EmptyAllowed().UpTo(31));
struct FieldRule {
  FieldRule() = default;
  explicit FieldRule(std::string fieldName) : name(std::move(fieldName)) {}
  // Empty has a meaning for the field (none, removal, the board's own
  // address), or the dialog asks for a value with a message of its own.
  FieldRule& EmptyAllowed() {
    mayBeEmpty = true;
    return *this;
  }
  // A fixed-width line takes no value above `value`.
  FieldRule& UpTo(std::uint32_t value) {
    highest = value;
    return *this;
  }
  // The message in place of the one made from the name ("<name> must be
  // between 0 and <highest>"), for a field that says so in its own words.
  FieldRule& RefusedWith(std::string_view text) {
    refusal = std::string(text);
    return *this;
  }
  // The dialog's caller asks Refusal after the run and tells it itself, as
  // a form that asks again does; the line's valid takes any text.
  FieldRule& CheckedByCaller() {
    byCaller = true;
    return *this;
  }

  std::string name;           // the field as its refusal names it
  bool mayBeEmpty = false;    // see EmptyAllowed
  std::uint32_t highest = 0;  // 0: all that the line's width holds
  std::string refusal;        // empty: made from the name
  bool byCaller = false;      // see CheckedByCaller
};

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
  // The digits the stored value has: the shape of the line, not the
  // characters its text may hold.
  std::size_t maxLen() const { return maxLen_; }

  // The field's rule; a line without one is named by its label and needs
  // a value.
  void SetField(FieldRule rule) { rule_ = std::move(rule); }
  const FieldRule& Field() const { return rule_; }
  // The message that refuses the text as it stands, or nothing when the
  // line stores it whole.
  std::optional<std::string> Refusal() const;
  // Checks the text when the dialog is confirmed (cmOK): a refused text is
  // told through Error, the line takes the focus and the dialog stays open.
  bool valid(tv::Command command) override;
  // Tells the refusal of a visible, editable line through Error and takes
  // the focus: true when the text was refused. A line checked by its
  // caller is never refused here.
  bool Refuse();
  // The elements of a sequence line as the text gives them (bytes, or
  // words with wordFormat); nothing when the text cannot be read whole.
  std::optional<std::vector<std::uint16_t>> Elements() const;
  // The number of elements the text gives: those of Elements, or, for a
  // text it cannot read, one for every two (bytes) or four (words)
  // characters begun.
  std::size_t ElementCount() const;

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
  std::size_t maxLen_;
  FieldRule rule_;
  bool fixedWidth() const;
  // The bytes a byte element takes: 1, or 2 with wordFormat.
  std::size_t elementWidth() const { return wordFormat ? 2 : 1; }
  std::size_t maxElements() const { return maxLen_ / (2 * elementWidth()); }
  std::string fieldName() const;
  void getSequence(std::span<std::byte> record) const;
};

// The first visible, editable data line of `dialog` whose text is refused:
// its refusal is told through Error and it takes the focus. True when one
// was refused. For dialogs that act on O~K~ before they end (so before
// their lines' valid): they call this first.
bool LinesRefuse(tv::Group& dialog);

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
