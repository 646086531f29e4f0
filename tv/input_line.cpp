// The input line.
#include "tv/input_line.h"

#include <array>
#include <cstring>

namespace tv {

namespace {
// Edits one line of text inside a fixed capacity and shows the part that fits between two arrow
// columns. Handled keys and clicks change the text, the cursor and the selection, then run
// adjustFirst(), which scrolls and places the screen cursor. The selection is either the whole
// text or nothing: selectAll() sets it, and moving the cursor, typing or deleting drops it. The
// cursor stays between 0 and the text's length, which the insert and erase calls rely on.
constexpr std::array<std::uint8_t, 4> inputLinePalette{19, 19, 20, 21};

// Words of a name or path: letters, digits and '_'; the rest separates.
bool isWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as word characters, so a run of non-ASCII text is crossed as one
  // word.
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
         u >= 0x80;
}

// The start of the word before pos.
std::size_t previousWord(const std::string& s, std::size_t pos) {
  while (pos > 0 && !isWordChar(s[pos - 1])) --pos;
  while (pos > 0 && isWordChar(s[pos - 1])) --pos;
  // In "ab/cd", position 3 first steps back over "/" to 2 and then over "ab" to 0.
  return pos;
}

// The start of the word after the one at pos (the end at the last word).
std::size_t nextWord(const std::string& s, std::size_t pos) {
  while (pos < s.size() && isWordChar(s[pos])) ++pos;
  while (pos < s.size() && !isWordChar(s[pos])) ++pos;
  // In "ab/cd", position 0 runs over "ab" and then "/" to 3; from 3 it reaches the end, 5.
  return pos;
}
}  // namespace

InputLine::InputLine(const Rect& bounds, std::size_t capacity) : View(bounds), capacity_(capacity) {
  state |= sfCursorVis;
  options |= ofSelectable | ofFirstClick;
}

Palette InputLine::getPalette() const {
  return inputLinePalette;
}

void InputLine::setText(std::string text) {
  if (text.size() > maxChars()) text.resize(maxChars());
  data_ = std::move(text);
  selectAll(true);
}

// Disabling also sends the cursor and the view back to the start of the text.
void InputLine::selectAll(bool enable) {
  selStart_ = 0;
  selEnd_ = enable ? data_.size() : 0;
  curPos_ = enable ? data_.size() : 0;
  firstPos_ = 0;
  adjustFirst();
  drawView();
}

// Scrolls no further than needed to keep the cursor in view. A field 10 wide has room for 8: with
// the cursor at 8 and the view at 0, firstPos_ becomes 1 and the cursor stands in column 8, the
// last before the right arrow.
void InputLine::adjustFirst() {
  const std::size_t room = size().x > 2 ? std::size_t(size().x - 2) : 1;
  if (curPos_ < firstPos_) firstPos_ = curPos_;
  if (curPos_ >= firstPos_ + room) firstPos_ = curPos_ - room + 1;
  setCursor(int(curPos_ - firstPos_) + 1, 0);
}

void InputLine::draw(Canvas& canvas) {
  const bool focused = getState(sfFocused);
  const Attr normal = mapColor(focused ? 2 : 1);
  const Attr selected = mapColor(3);
  const Attr arrows = mapColor(4);
  const int w = size().x;
  canvas.fill(getExtent(), U' ', normal);
  const std::size_t room = w > 2 ? std::size_t(w - 2) : 0;
  for (std::size_t i = 0; i < room && firstPos_ + i < data_.size(); ++i) {
    const std::size_t p = firstPos_ + i;
    const bool inSel = focused && p >= selStart_ && p < selEnd_;
    canvas.put(int(i) + 1, 0, char32_t(static_cast<unsigned char>(data_[p])),
               inSel ? selected : normal);
  }
  if (firstPos_ > 0) canvas.put(0, 0, U'◄', arrows);
  if (data_.size() > firstPos_ + room) canvas.put(w - 1, 0, U'►', arrows);
}

void InputLine::deleteSelection() {
  if (selEnd_ > selStart_) {
    data_.erase(selStart_, selEnd_ - selStart_);
    curPos_ = selStart_;
  }
  selStart_ = selEnd_ = 0;
}

void InputLine::handleEvent(Event& event) {
  View::handleEvent(event);
  if (!getState(sfSelected)) return;
  if (event.what == evMouseDown) {
    const int x = makeLocal(event.mouse.where).x;
    // Text starts in column 1, so a click on the left arrow column counts as the first visible
    // character, and one past the text goes to its end.
    curPos_ = std::min(data_.size(), firstPos_ + std::size_t(std::max(x - 1, 0)));
    selStart_ = selEnd_ = 0;
    adjustFirst();
    clearEvent(event);
    return;
  }
  if (event.what != evKeyDown) return;
  const KeyCode k = event.keyDown.keyCode;
  switch (k) {
    case kbLeft:
      if (curPos_ > 0) --curPos_;
      selStart_ = selEnd_ = 0;
      break;
    case kbRight:
      if (curPos_ < data_.size()) ++curPos_;
      selStart_ = selEnd_ = 0;
      break;
    case kbCtrlLeft:
      curPos_ = previousWord(data_, curPos_);
      selStart_ = selEnd_ = 0;
      break;
    case kbCtrlRight:
      curPos_ = nextWord(data_, curPos_);
      selStart_ = selEnd_ = 0;
      break;
    case kbHome:
      curPos_ = 0;
      selStart_ = selEnd_ = 0;
      break;
    case kbEnd:
      curPos_ = data_.size();
      selStart_ = selEnd_ = 0;
      break;
    case kbBack:
      if (hasSelection())
        deleteSelection();
      else if (curPos_ > 0)
        data_.erase(--curPos_, 1);
      break;
    case kbDel:
      if (hasSelection())
        deleteSelection();
      else if (curPos_ < data_.size())
        data_.erase(curPos_, 1);
      break;
    default: {
      const char c = event.keyDown.charCode;
      // Returning before clearEvent() leaves the key to other views.
      if (k >= 0x100 || static_cast<unsigned char>(c) < 0x20) return;  // not ours
      // Deleting first makes room, so typing over a selected full line works.
      deleteSelection();
      if (data_.size() < maxChars()) data_.insert(curPos_++, 1, c);
      break;
    }
  }
  adjustFirst();
  clearEvent(event);
}

void InputLine::setState(std::uint16_t flag, bool enable) {
  View::setState(flag, enable);
  if (flag == sfSelected || (flag == sfActive && getState(sfSelected))) selectAll(enable);
}

void InputLine::getData(std::span<std::byte> record) {
  if (record.empty()) return;
  // One byte is kept for the terminating zero; longer text is cut to fit the record.
  const std::size_t n = std::min(data_.size(), record.size() - 1);
  std::memcpy(record.data(), data_.data(), n);
  std::memset(record.data() + n, 0, record.size() - n);
}

void InputLine::setData(std::span<const std::byte> record) {
  // Stops at the record's end too, so a record without a zero is read whole.
  std::size_t n = 0;
  while (n < record.size() && record[n] != std::byte{0}) ++n;
  setText(std::string(reinterpret_cast<const char*>(record.data()), n));
}

}  // namespace tv
