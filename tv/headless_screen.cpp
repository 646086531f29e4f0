// The scripted screen of the tests.
#include "tv/headless_screen.h"

namespace tv {

// Plays scripted input to the application in place of a terminal. The scripting calls only append
// entries to script_; the grid and the snapshots stay untouched until waitEvent takes the entries
// off the front, handing out one event per call. Size changes and snapshots therefore take effect
// at their place in the input, once the application has come back for more after the events before
// them. The reading methods look at the grid as it stands now.
HeadlessScreen::HeadlessScreen(Point size, bool colours) : Screen(size), colours_(colours) {}

void HeadlessScreen::key(KeyCode k) {
  post(Event::key(k));
}

void HeadlessScreen::keys(std::initializer_list<KeyCode> ks) {
  for (KeyCode k : ks) key(k);
}

// Sends one key per byte; going through unsigned char keeps bytes from 0x80 up from turning
// negative before they become key codes.
void HeadlessScreen::type(std::string_view text) {
  for (char c : text) key(KeyCode(static_cast<unsigned char>(c)));
}

void HeadlessScreen::click(Point where) {
  post(Event::mouseAt(evMouseDown, where));
  post(Event::mouseAt(evMouseUp, where));
}

void HeadlessScreen::doubleClick(Point where) {
  post(Event::mouseAt(evMouseDown, where));
  post(Event::mouseAt(evMouseUp, where));
  post(Event::mouseAt(evMouseDown, where, true));
  post(Event::mouseAt(evMouseUp, where));
}

void HeadlessScreen::drag(Point from, Point to) {
  post(Event::mouseAt(evMouseDown, from));
  post(Event::mouseAt(evMouseMove, to));
  post(Event::mouseAt(evMouseUp, to));
}

void HeadlessScreen::resize(Point size) {
  script_.push_back({Entry::resize, {}, size});
}

void HeadlessScreen::wheel(Point where, std::uint8_t direction) {
  post(Event::wheelAt(where, direction));
}

void HeadlessScreen::endOfInput() {
  script_.push_back({Entry::end, {}, {}});
}

void HeadlessScreen::post(const Event& event) {
  script_.push_back({Entry::event, event, {}});
}

void HeadlessScreen::snapshot() {
  script_.push_back({Entry::snapshot, {}, {}});
}

Event HeadlessScreen::waitEvent() {
  while (!ended_ && !script_.empty()) {
    Entry e = script_.front();
    script_.pop_front();
    switch (e.kind) {
      case Entry::event:
        return e.ev;
      case Entry::resize: {
        grid().resize(e.size);
        Event r;
        r.what = evResize;
        return r;
      }
      // Gives the application no event: after recording, the loop goes on to the next entry.
      case Entry::snapshot:
        snapshots_.push_back({lines(), grid(), cursor(), cursorVisible()});
        break;
      case Entry::end:
        ended_ = true;
        break;
    }
  }
  if (ended_) {
    Event e;
    e.what = evEndOfInput;
    return e;
  }
  throw ScriptExhausted();
}

std::vector<std::string> HeadlessScreen::lines() const {
  std::vector<std::string> out;
  for (int y = 0; y < size().y; ++y) out.push_back(line(y));
  return out;
}

std::vector<std::string> HeadlessScreen::text(const Rect& r) const {
  std::vector<std::string> out;
  for (int y = r.a.y; y < r.b.y; ++y) {
    std::string row;
    // Positions outside the grid add nothing, so such a row comes out shorter.
    for (int x = r.a.x; x < r.b.x; ++x)
      if (const Cell* c = grid().at(x, y)) appendUtf8(row, c->ch);
    out.push_back(row);
  }
  return out;
}

Attr HeadlessScreen::attrAt(Point p) const {
  const Cell* c = grid().at(p.x, p.y);
  return c ? c->attr : Attr(0);
}

char32_t HeadlessScreen::charAt(Point p) const {
  const Cell* c = grid().at(p.x, p.y);
  return c ? c->ch : U'\0';
}

Point HeadlessScreen::find(std::string_view text) const {
  // Searches in code points, one per cell, so that the index found is a column; in UTF-8 a '▐'
  // before the match would count as three. Text is found only within one row.
  const std::u32string needle = decodeUtf8(text);
  for (int y = 0; y < size().y; ++y) {
    std::u32string row;
    for (int x = 0; x < size().x; ++x) row.push_back(grid().at(x, y)->ch);
    auto p = row.find(needle);
    if (p != std::u32string::npos) return {int(p), y};
  }
  return {-1, -1};
}

}  // namespace tv
