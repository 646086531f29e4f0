// Push buttons: a title with a hot letter on a face with a shadow, and a
// command that a press sends (as a command event, or as a broadcast to the
// owner with bfBroadcast). A press comes from a click, the space bar or
// Enter while it has the focus, Alt with its hot letter, the hot letter
// alone when the focused control does not take it, and Enter anywhere in
// the dialog for the default button. A button whose command is disabled is
// greyed and cannot be pressed.
#pragma once

#include <cstdint>
#include <string>

#include "tv/view.h"

namespace tv {

inline constexpr std::uint8_t bfNormal = 0x00;
inline constexpr std::uint8_t bfDefault = 0x01;
inline constexpr std::uint8_t bfLeftJust = 0x02;
inline constexpr std::uint8_t bfBroadcast = 0x04;

class Button : public View {
 public:
  Button(const Rect& bounds, std::string title, Command command, std::uint8_t flags = bfNormal);

  const std::string& title() const { return title_; }
  Command command() const { return command_; }
  bool isDefault() const { return (flags_ & bfDefault) != 0; }
  // Looks like the default button: it is the default one and no other
  // button has the focus.
  bool showsDefault() const;
  virtual void press();

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  Palette getPalette() const override;

 private:
  std::string title_;
  Command command_;
  std::uint8_t flags_;
};

}  // namespace tv
