// Static texts and labels.
#include "tv/text_views.h"

#include <array>

#include "tv/group.h"

namespace tv {

namespace {
// Wraps and draws fixed text, and lets a label pass the focus on to another control. StaticText
// lays its text out again on each draw, so it keeps no lines that could go stale when the text or
// width changes. Label replaces that drawing with a single line and reads the focus state of its
// link each time.
constexpr std::array<std::uint8_t, 1> staticTextPalette{6};
constexpr std::array<std::uint8_t, 3> labelPalette{7, 8, 9};
}  // namespace

StaticText::StaticText(const Rect& bounds, std::string text)
    : View(bounds), text_(std::move(text)) {}

Palette StaticText::getPalette() const {
  return staticTextPalette;
}

std::vector<std::string> StaticText::layout(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  std::size_t start = 0;
  // The equality case gives text that ends in a newline a last empty line, and empty text one
  // empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string para =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool centred = !para.empty() && para[0] == '\x03';
    if (centred) para.erase(0, 1);
    // Wrap the paragraph at spaces; a word longer than the width is cut.
    std::u32string chars = decodeUtf8(para);
    std::size_t p = 0;
    do {
      std::size_t take = std::min<std::size_t>(chars.size() - p, std::size_t(width));
      if (p + take < chars.size()) {
        // The search includes the character just past the width, so a word that fits exactly stays
        // whole: "hello world" at width 5 breaks at index 5 into "hello" and "world". Requiring
        // space > p means each pass takes at least one character.
        std::size_t space = chars.rfind(U' ', p + take);
        if (space != std::u32string::npos && space > p) take = space - p;
      }
      std::string line;
      for (std::size_t i = p; i < p + take; ++i) appendUtf8(line, chars[i]);
      p += take;
      while (p < chars.size() && chars[p] == U' ') ++p;
      if (centred) {
        // An odd remainder goes to the right: a 5-character line in width 10 gets 2 blanks before
        // it.
        int pad = (width - int(decodeUtf8(line).size())) / 2;
        line.insert(0, std::string(std::size_t(std::max(pad, 0)), ' '));
      }
      lines.push_back(line);
    } while (p < chars.size());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void StaticText::draw(Canvas& canvas) {
  const Attr a = mapColor(1);
  canvas.fill(getExtent(), U' ', a);
  const auto lines = layout(text_, size().x);
  for (int y = 0; y < size().y && y < int(lines.size()); ++y)
    canvas.writeStr(0, y, lines[std::size_t(y)], a, size().x);
}

Label::Label(const Rect& bounds, std::string text, View* link)
    : StaticText(bounds, std::move(text)), link_(link) {
  options |= ofPreProcess | ofPostProcess;
  eventMask |= evBroadcast;
}

Palette Label::getPalette() const {
  return labelPalette;
}

void Label::draw(Canvas& canvas) {
  const bool lit = link_ && link_->getState(sfFocused);
  const Attr a = mapColor(lit ? 2 : 1);
  canvas.fill(getExtent(), U' ', a);
  canvas.writeCStr(1, 0, text(), a, mapColor(3), size().x - 1);
}

void Label::focusLink(Event& event) {
  if (!link_) return;
  if (link_->canSelect()) link_->select();
  // The event is consumed even when the link cannot be selected.
  clearEvent(event);
}

void Label::handleEvent(Event& event) {
  StaticText::handleEvent(event);
  if (!link_) return;
  if (event.what == evMouseDown) {
    if (mouseInView(event.mouse.where)) focusLink(event);
  } else if (event.what == evKeyDown) {
    const char hot = hotKey(text());
    if (!hot) return;
    const Group* o = owner();
    // A plain letter counts only in the post-process phase, after the focused control had its
    // chance; otherwise typing into an input line could move the focus. Alt with the letter works
    // in either phase.
    const bool post = o && o->phase() == Group::Phase::postProcess;
    if (event.keyDown.keyCode == altKey(hot) ||
        (post && event.keyDown.charCode && toUpperAscii(event.keyDown.charCode) == hot))
      focusLink(event);
  }
}

}  // namespace tv
