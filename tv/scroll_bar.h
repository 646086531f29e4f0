// Scroll bars: arrows at the ends, a page area and a thumb that shows the
// value between min and max. Clicks on the arrows step by arStep, clicks on
// the page area by pgStep; a changed value is broadcast to the owner
// (cmScrollBarChanged, with the bar as information pointer). A bar one
// column wide is vertical, otherwise horizontal.
#pragma once

#include "tv/view.h"

namespace tv {

class ScrollBar : public View {
 public:
  explicit ScrollBar(const Rect& bounds);

  int value() const { return value_; }
  int minValue() const { return min_; }
  int maxValue() const { return max_; }
  void setParams(int value, int min, int max, int pgStep, int arStep);
  void setRange(int min, int max) { setParams(value_, min, max, pgStep_, arStep_); }
  void setValue(int value) { setParams(value, min_, max_, pgStep_, arStep_); }
  bool vertical() const { return size().x == 1; }
  // Where the thumb is drawn, counted from the first arrow.
  int thumbPos() const;

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  Palette getPalette() const override;

 private:
  int length() const { return vertical() ? size().y : size().x; }
  int value_ = 0;
  int min_ = 0;
  int max_ = 0;
  int pgStep_ = 1;
  int arStep_ = 1;
};

}  // namespace tv
