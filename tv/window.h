// Windows: groups with a frame (double lines while active), a title
// centred in the top line, a close icon and moving by dragging the title
// line (flags wfClose, wfMove). Children are placed relative to the
// window's top-left corner, so the frame takes row 0, the last row and the
// outer columns. Tab and Shift-Tab move the focus between the children.
#pragma once

#include <cstdint>
#include <string>

#include "tv/group.h"

namespace tv {

inline constexpr std::uint8_t wfMove = 0x01;
inline constexpr std::uint8_t wfGrow = 0x02;
inline constexpr std::uint8_t wfClose = 0x04;
inline constexpr std::uint8_t wfZoom = 0x08;

class Window : public Group {
 public:
  Window(const Rect& bounds, std::string title, short number = 0);

  std::uint8_t flags = wfMove | wfClose;
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  short number() const { return number_; }

  // Closes the window: a modal one ends its run with cmCancel, a modeless
  // one leaves its owner and is destroyed once the event is handled.
  virtual void close();

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  Palette getPalette() const override;

 protected:
  void drawFrame(Canvas& canvas);

 private:
  void dragBy(Point grab);

  std::string title_;
  short number_;
};

}  // namespace tv
