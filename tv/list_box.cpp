// List viewers and list boxes.
#include "tv/list_box.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tv/group.h"
#include "tv/scroll_bar.h"

namespace tv {

namespace {
// normal while focused, normal, focused item, selected item, divider
constexpr std::array<std::uint8_t, 5> listViewerPalette{26, 26, 27, 28, 29};
}  // namespace

// Shows a column of items and keeps three things in step: the focused item, the first visible item
// and the scroll bar. Keys, clicks, the wheel and the bar's broadcasts all move the focus through
// focusItem(), which clamps, scrolls, updates the bar and redraws. ListBox supplies the text from
// a collection it does not own, so that collection must outlive its use here. setRange() has to
// follow a change in the number of items.
ListViewer::ListViewer(const Rect& bounds, ScrollBar* vScrollBar)
    : View(bounds), vScrollBar_(vScrollBar) {
  options |= ofSelectable | ofFirstClick;
  eventMask |= evBroadcast | evMouseWheel;
  syncScrollBar();
}

Palette ListViewer::getPalette() const {
  return listViewerPalette;
}

std::string ListViewer::getText(int, int) const {
  return {};
}

void ListViewer::syncScrollBar() {
  // The upper limit is the last index, held at 0 for an empty list, and the fourth argument stays
  // at least 1 even in a view one row high.
  if (vScrollBar_)
    vScrollBar_->setParams(focused_, 0, std::max(range_ - 1, 0), std::max(size().y - 1, 1), 1);
}

void ListViewer::setRange(int range) {
  range_ = std::max(range, 0);
  // With item 9 focused, shrinking to 4 items moves the focus to 3 and the top to 3 at most.
  if (focused_ >= range_) focused_ = std::max(range_ - 1, 0);
  if (topItem_ > focused_) topItem_ = focused_;
  syncScrollBar();
  drawView();
}

void ListViewer::focusItem(int item) {
  if (range_ == 0) {
    focused_ = topItem_ = 0;
    syncScrollBar();
    return;
  }
  // Clamping here lets callers pass positions beyond either end, as PgUp, PgDn and the wheel do.
  focused_ = std::clamp(item, 0, range_ - 1);
  const int rows = std::max(size().y, 1);
  if (focused_ < topItem_) topItem_ = focused_;
  // Scrolls just far enough: with 5 rows and the top at 0, focusing item 7 makes 3 the top.
  if (focused_ >= topItem_ + rows) topItem_ = focused_ - rows + 1;
  syncScrollBar();
  drawView();
}

void ListViewer::selectItem(int) {
  message(owner(), evBroadcast, cmListItemSelected, this);
}

void ListViewer::draw(Canvas& canvas) {
  const bool active = getState(sfFocused);
  const Attr normal = mapColor(active ? 1 : 2);
  const Attr focusedAttr = mapColor(3);
  const Attr selectedAttr = mapColor(4);
  const int w = size().x;
  canvas.fill(getExtent(), U' ', normal);
  for (int row = 0; row < size().y; ++row) {
    const int item = topItem_ + row;
    if (item >= range_) break;
    Attr a = normal;
    // The focused colour is tested first because isSelected() by default also holds for the
    // focused item; without the input focus that item gets the selected colour instead.
    if (active && item == focused_)
      a = focusedAttr;
    else if (isSelected(item))
      a = selectedAttr;
    canvas.fill({0, row, w, row + 1}, U' ', a);
    canvas.writeStr(1, row, getText(item, w - 1), a, w - 1);
  }
  if (range_ == 0) canvas.writeStr(1, 0, "<empty>", normal, w - 1);
  setCursor(0, focused_ - topItem_);
}

void ListViewer::handleEvent(Event& event) {
  View::handleEvent(event);
  if (event.what == evMouseWheel) {
    if (!mouseInView(event.mouse.where)) return;
    focusItem(focused_ + (event.mouse.wheel == mwUp ? -wheelStep : wheelStep));
    clearEvent(event);
  } else if (event.what == evMouseDown) {
    if (!mouseInView(event.mouse.where)) return;
    const int item = topItem_ + makeLocal(event.mouse.where).y;
    // A click below the last item is used up but leaves the focus where it was.
    if (item < range_) {
      focusItem(item);
      if (event.mouse.doubleClick) selectItem(focused_);
    }
    clearEvent(event);
  } else if (event.what == evKeyDown && getState(sfFocused)) {
    const Group* o = owner();
    // Inside a group, keys count only in its focused phase; a viewer without an owner skips this
    // test.
    if (o && o->phase() != Group::Phase::focused) return;
    const int rows = std::max(size().y, 1);
    switch (event.keyDown.keyCode) {
      case kbUp:
        focusItem(focused_ - 1);
        break;
      case kbDown:
        focusItem(focused_ + 1);
        break;
      case kbPgUp:
        focusItem(focused_ - rows);
        break;
      case kbPgDn:
        focusItem(focused_ + rows);
        break;
      case kbHome:
        focusItem(0);
        break;
      case kbEnd:
        focusItem(range_ - 1);
        break;
      case kbSpace:
        if (range_ > 0) selectItem(focused_);
        break;
      default:
        return;
    }
    clearEvent(event);
  } else if (event.what == evBroadcast && vScrollBar_ && event.message.infoPtr == vScrollBar_ &&
             (event.message.command == cmScrollBarChanged ||
              event.message.command == cmScrollBarClicked)) {
    // A report that merely echoes the value focusItem() has just set ends here.
    if (vScrollBar_->value() != focused_) focusItem(vScrollBar_->value());
  }
}

void ListViewer::setState(std::uint16_t flag, bool enable) {
  View::setState(flag, enable);
  // The bar is a sibling view, so it has to be shown and hidden along with the list.
  if (vScrollBar_ && (flag == sfVisible)) vScrollBar_->setState(sfVisible, enable);
}

ListBox::ListBox(const Rect& bounds, ScrollBar* vScrollBar) : ListViewer(bounds, vScrollBar) {}

void ListBox::newList(CollectionBase* list) {
  list_ = list;
  // The range comes first, since focusItem() clamps to it.
  setRange(list_ ? int(list_->count()) : 0);
  focusItem(0);
}

std::string ListBox::getText(int item, int maxChars) const {
  if (!list_ || item < 0 || std::size_t(item) >= list_->count()) return {};
  std::string s = list_->itemText(std::size_t(item));
  if (maxChars >= 0 && s.size() > std::size_t(maxChars)) s.resize(std::size_t(maxChars));
  return s;
}

void ListBox::getData(std::span<std::byte> record) {
  ListBoxRecord r{list_, std::uint16_t(focused())};
  // A shorter record receives only the part that fits.
  std::memcpy(record.data(), &r, std::min(record.size(), sizeof r));
}

void ListBox::setData(std::span<const std::byte> record) {
  ListBoxRecord r;
  // Fields that a short record does not reach keep their defaults, no list and item 0.
  std::memcpy(&r, record.data(), std::min(record.size(), sizeof r));
  newList(r.items);
  // This must follow newList(), which puts the focus on item 0.
  focusItem(r.selection);
}

}  // namespace tv
