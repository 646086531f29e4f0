// List viewers and list boxes: one column of items with a focused item and
// a vertical scroll bar. Up, Down, PgUp, PgDn, Home, End, clicks and the
// mouse wheel (three items a notch, over the list or its bar) move the
// focus; the space bar or a double click selects the focused item,
// which broadcasts cmListItemSelected to the owner with the list as
// information pointer. A list box shows a collection (not owned); its data
// record is a ListBoxRecord.
#pragma once

#include <string>

#include "tv/collection.h"
#include "tv/view.h"

namespace tv {

class ScrollBar;

class ListViewer : public View {
 public:
  static constexpr int wheelStep = 3;
  // vScrollBar is a sibling (not owned), or nullptr.
  ListViewer(const Rect& bounds, ScrollBar* vScrollBar);

  int range() const { return range_; }
  int focused() const { return focused_; }
  int topItem() const { return topItem_; }
  ScrollBar* vScrollBar() const { return vScrollBar_; }
  void setRange(int range);
  virtual void focusItem(int item);
  // Announces the choice of item (normally the focused one).
  virtual void selectItem(int item);
  virtual bool isSelected(int item) const { return item == focused_; }
  // The text of item i, at most maxChars characters.
  virtual std::string getText(int item, int maxChars) const;

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  void setState(std::uint16_t flag, bool enable) override;
  Palette getPalette() const override;

 private:
  void syncScrollBar();
  ScrollBar* vScrollBar_;
  int range_ = 0;
  int focused_ = 0;
  int topItem_ = 0;
};

struct ListBoxRecord {
  CollectionBase* items = nullptr;  // not owned
  std::uint16_t selection = 0;
};

class ListBox : public ListViewer {
 public:
  ListBox(const Rect& bounds, ScrollBar* vScrollBar);

  // Shows another collection (nullptr for none); the focus goes to item 0.
  void newList(CollectionBase* list);
  CollectionBase* list() const { return list_; }
  std::string getText(int item, int maxChars) const override;

  std::size_t dataSize() const override { return sizeof(ListBoxRecord); }
  void getData(std::span<std::byte> record) override;
  void setData(std::span<const std::byte> record) override;

 private:
  CollectionBase* list_ = nullptr;
};

}  // namespace tv
