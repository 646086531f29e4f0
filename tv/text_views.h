// Static texts and labels. A static text shows its lines, broken at "\n"
// and wrapped at word boundaries to its width; a line that starts with
// "\x03" is centred. A label shows a text with a hot letter one column in,
// lit while its linked control has the focus; a click, Alt with the hot
// letter, or the letter alone where the focused control does not take it
// moves the focus to the linked control. A label linked to nothing only
// shows its text.
#pragma once

#include <string>
#include <vector>

#include "tv/view.h"

namespace tv {

class StaticText : public View {
 public:
  StaticText(const Rect& bounds, std::string text);
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  // The lines as drawn for a width.
  static std::vector<std::string> layout(const std::string& text, int width);

  void draw(Canvas& canvas) override;
  Palette getPalette() const override;

 private:
  std::string text_;
};

class Label : public StaticText {
 public:
  Label(const Rect& bounds, std::string text, View* link);
  View* link() const { return link_; }

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  Palette getPalette() const override;

 private:
  void focusLink(Event& event);
  View* link_;  // not owned; a sibling in the same dialog
};

}  // namespace tv
