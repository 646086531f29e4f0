// Clusters: a column (or columns, when there are more items than rows) of
// items with hot letters. Check boxes keep one bit per item in a 16-bit
// value ("[X]" when set); radio buttons keep the index of the one chosen
// item ("(•)"). Up and Down move between items, the space bar or a click
// presses one, Alt with an item's hot letter (or the letter alone where the
// focused control does not take it) focuses the cluster and presses that
// item. The data record is the 16-bit value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tv/view.h"

namespace tv {

class Cluster : public View {
 public:
  Cluster(const Rect& bounds, std::vector<std::string> items);

  std::uint16_t value() const { return value_; }
  void setValue(std::uint16_t value);
  int focusedItem() const { return sel_; }
  const std::vector<std::string>& items() const { return items_; }
  virtual bool mark(int item) const = 0;
  virtual void press(int item) = 0;

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  Palette getPalette() const override;
  std::size_t dataSize() const override { return sizeof(std::uint16_t); }
  void getData(std::span<std::byte> record) override;
  void setData(std::span<const std::byte> record) override;

 protected:
  void drawBoxes(Canvas& canvas, std::string_view icon, char32_t marker);
  std::uint16_t value_ = 0;

 private:
  Point itemPos(int item) const;
  int itemAt(Point local) const;
  int columnWidth() const;

  std::vector<std::string> items_;
  int sel_ = 0;
};

class CheckBoxes : public Cluster {
 public:
  using Cluster::Cluster;
  bool mark(int item) const override;
  void press(int item) override;
  void draw(Canvas& canvas) override;
};

class RadioButtons : public Cluster {
 public:
  using Cluster::Cluster;
  bool mark(int item) const override;
  void press(int item) override;
  void draw(Canvas& canvas) override;
};

}  // namespace tv
