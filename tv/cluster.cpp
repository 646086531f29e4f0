// Check boxes and radio buttons.
#include "tv/cluster.h"

#include <array>
#include <cstring>

#include "tv/group.h"

namespace tv {

namespace {
// Turns keys and clicks into presses on a list of items; the derived classes supply what a press
// does to the 16-bit value, which items are marked and how the box looks. Items fill the view
// downwards, then rightwards, and itemPos and itemAt must stay inverses so that clicks hit what is
// drawn. sel_ is kept apart from the value, so the arrow keys move without changing it.
constexpr std::array<std::uint8_t, 4> clusterPalette{16, 17, 18, 31};
}

Cluster::Cluster(const Rect& bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)) {
  // Pre- and post-processing let the cluster see keys while another control has the focus, which
  // its hot letters need.
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  state |= sfCursorVis;
  setCursor(2, 0);
}

Palette Cluster::getPalette() const {
  return clusterPalette;
}

void Cluster::setValue(std::uint16_t value) {
  value_ = value;
  drawView();
}

int Cluster::columnWidth() const {
  int w = 0;
  // Five columns for the box and one blank after the text: a longest text of 7 columns gives 13.
  for (const auto& item : items_) w = std::max(w, int(cstrLen(item)) + 6);
  return w;
}

Point Cluster::itemPos(int item) const {
  // At least one row, so a view of no height cannot divide by zero. With 3 rows, item 4 lands in
  // column 1, row 1.
  const int rows = std::max(size().y, 1);
  return {(item / rows) * columnWidth(), item % rows};
}

int Cluster::itemAt(Point local) const {
  const int rows = std::max(size().y, 1);
  const int cw = std::max(columnWidth(), 1);
  if (local.x < 0 || local.y < 0 || local.y >= rows) return -1;
  const int i = (local.x / cw) * rows + local.y;
  // Cells past the last item give -1: with 3 rows and 5 items, column 1, row 2 works out as 5.
  return i < int(items_.size()) ? i : -1;
}

void Cluster::drawBoxes(Canvas& canvas, std::string_view icon, char32_t marker) {
  const bool disabled = getState(sfDisabled);
  const Attr normal = mapColor(disabled ? 4 : 1);
  const Attr selected = mapColor(2);
  const Attr hot = disabled ? normal : mapColor(3);
  canvas.fill(getExtent(), U' ', normal);
  const bool focused = getState(sfFocused);
  for (int i = 0; i < int(items_.size()); ++i) {
    const Point p = itemPos(i);
    const Attr a = (focused && i == sel_) ? selected : normal;
    canvas.fill({p.x, p.y, p.x + columnWidth(), p.y + 1}, U' ', a);
    canvas.writeStr(p.x, p.y, icon, a);
    if (mark(i)) canvas.put(p.x + 2, p.y, marker, a);
    canvas.writeCStr(p.x + 5, p.y, items_[std::size_t(i)], a, hot);
  }
  const Point c = itemPos(sel_);
  setCursor(c.x + 2, c.y);
}

void Cluster::draw(Canvas& canvas) {
  drawBoxes(canvas, " [ ] ", U'X');
}

void Cluster::handleEvent(Event& event) {
  View::handleEvent(event);
  if (event.what == evMouseDown) {
    if (!mouseInView(event.mouse.where)) return;
    const int i = itemAt(makeLocal(event.mouse.where));
    if (i >= 0) {
      sel_ = i;
      press(i);
      drawView();
    }
    clearEvent(event);
    return;
  }
  if (event.what != evKeyDown) return;
  const KeyCode k = event.keyDown.keyCode;
  const Group* o = owner();
  const bool focusedPhase = o && o->phase() == Group::Phase::focused;
  const int n = int(items_.size());
  if (focusedPhase && getState(sfFocused) && n > 0) {
    if (k == kbDown || k == kbRight || k == kbUp || k == kbLeft) {
      const int step = (k == kbDown || k == kbRight) ? 1 : -1;
      // Adding n keeps the remainder from going negative: up from item 0 of 4 gives -1, then 3.
      sel_ = ((sel_ + step) % n + n) % n;
      clearEvent(event);
      drawView();
      return;
    }
    if (k == kbSpace) {
      press(sel_);
      clearEvent(event);
      drawView();
      return;
    }
  }
  const bool post = o && o->phase() == Group::Phase::postProcess;
  for (int i = 0; i < n; ++i) {
    const char hot = hotKey(items_[std::size_t(i)]);
    if (!hot) continue;
    // Alt with the letter works in each phase, the bare letter only after the focused control has
    // passed it up, so typing into an input line is not hijacked.
    if (k == altKey(hot) ||
        (post && event.keyDown.charCode && toUpperAscii(event.keyDown.charCode) == hot)) {
      if (!canSelect()) return;
      select();
      sel_ = i;
      press(i);
      clearEvent(event);
      drawView();
      return;
    }
  }
}

void Cluster::getData(std::span<std::byte> record) {
  std::memcpy(record.data(), &value_, std::min(record.size(), sizeof value_));
}

void Cluster::setData(std::span<const std::byte> record) {
  // Starting from zero gives a record shorter than two bytes defined upper bits.
  std::uint16_t v = 0;
  std::memcpy(&v, record.data(), std::min(record.size(), sizeof v));
  setValue(v);
}

bool CheckBoxes::mark(int item) const {
  return item < 16 && (value_ >> item) & 1;
}

void CheckBoxes::press(int item) {
  // Flips one bit: pressing item 0 turns value 5 into 4. Items from 16 on have no bit and ignore
  // presses.
  if (item < 16) value_ = std::uint16_t(value_ ^ (1u << item));
}

void CheckBoxes::draw(Canvas& canvas) {
  drawBoxes(canvas, " [ ] ", U'X');
}

bool RadioButtons::mark(int item) const {
  return item == value_;
}

void RadioButtons::press(int item) {
  value_ = std::uint16_t(item);
}

void RadioButtons::draw(Canvas& canvas) {
  drawBoxes(canvas, " ( ) ", U'•');
}

}  // namespace tv
