// A one-line text field, white on blue, scrolling sideways with arrows at
// the ends when the text is wider than the field. Printable keys insert
// (replacing the selection: the whole text is selected when the field gets
// the focus or new data), Backspace and Del delete, Left, Right, Home and
// End move the cursor, Ctrl-Left and Ctrl-Right move it a word (letters,
// digits and '_'; a path's "/" and "." separate words). Every other key
// passes on, so Tab, Enter, Esc and hot keys keep working. The capacity
// counts a terminating zero: a line of capacity n holds n - 1 characters,
// and its data record is those n bytes as a zero-terminated string.
#pragma once

#include <string>

#include "tv/view.h"

namespace tv {

class InputLine : public View {
 public:
  InputLine(const Rect& bounds, std::size_t capacity);

  const std::string& text() const { return data_; }
  // Sets the text (cut to what fits) and selects all of it.
  void setText(std::string text);
  std::size_t capacity() const { return capacity_; }
  std::size_t maxChars() const { return capacity_ ? capacity_ - 1 : 0; }
  void selectAll(bool enable);
  std::size_t cursorPos() const { return curPos_; }
  bool hasSelection() const { return selEnd_ > selStart_; }

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  void setState(std::uint16_t flag, bool enable) override;
  Palette getPalette() const override;

  std::size_t dataSize() const override { return capacity_; }
  void getData(std::span<std::byte> record) override;
  void setData(std::span<const std::byte> record) override;

 private:
  void deleteSelection();
  void adjustFirst();

  std::string data_;
  std::size_t capacity_;
  std::size_t curPos_ = 0;
  std::size_t firstPos_ = 0;
  std::size_t selStart_ = 0;
  std::size_t selEnd_ = 0;
};

}  // namespace tv
