// The desktop: the area between the menu bar and the status line, a shaded
// pattern behind the windows and dialogs that stand on it. A window that
// would reach past the desktop's bottom or right edge (a small screen) is
// moved up or left until it fits; one larger than the desktop keeps its
// top left corner on the desktop and is clipped at the far edges.
#pragma once

#include "tv/group.h"

namespace tv {

class Background : public View {
 public:
  Background(const Rect& bounds, char32_t pattern);
  void draw(Canvas& canvas) override;
  Palette getPalette() const override;

 private:
  char32_t pattern_;
};

class Desktop : public Group {
 public:
  explicit Desktop(const Rect& bounds);
  Background* background() const { return background_; }
  void handleEvent(Event& event) override;

 protected:
  Rect placeChild(const View& child, Rect bounds) const override;

 private:
  Background* background_;
};

}  // namespace tv
