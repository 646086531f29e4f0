// A screen without a terminal, for tests: the character grid that the
// application paints, read back as text lines and attributes, and a queue
// of scripted input (keys, typed text, clicks, double clicks, drags, wheel
// notches, size changes, snapshots of the grid, the end of the terminal's
// input).
//
// When the application asks for input and the queue is empty, waitEvent
// throws ScriptExhausted: a test whose script ends too early fails at once
// instead of waiting for ever, and every modal run on the way out is
// undone (its view removed) as the exception passes. After endOfInput() in
// the script it reports evEndOfInput instead, at every call.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tv/screen.h"

namespace tv {

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the scripted input ran out") {}
};

// The screen at one point of a script.
struct Snapshot {
  std::vector<std::string> lines;
  Grid grid;
  Attr attrAt(Point p) const {
    const Cell* c = grid.at(p.x, p.y);
    return c ? c->attr : Attr(0);
  }
  Point cursor;
  bool cursorVisible = false;
};

class HeadlessScreen : public Screen {
 public:
  explicit HeadlessScreen(Point size = {80, 25}, bool colours = true);

  // Scripting, in the order the input is to arrive.
  void key(KeyCode k);
  void keys(std::initializer_list<KeyCode> ks);
  void type(std::string_view text);  // one key per character
  void click(Point where);
  void doubleClick(Point where);
  void drag(Point from, Point to);
  void resize(Point size);
  void wheel(Point where, std::uint8_t direction);
  void post(const Event& event);
  // The terminal's input ends here (it was closed).
  void endOfInput();
  // Records the grid (its lines, attributes and cursor) at this point of
  // the script, after the application has painted everything before it.
  void snapshot();
  std::size_t pending() const { return script_.size(); }

  // Reading what the user would see.
  std::string line(int y) const { return grid().line(y); }
  std::vector<std::string> lines() const;
  // The text of a rectangle, one string per row.
  std::vector<std::string> text(const Rect& r) const;
  Attr attrAt(Point p) const;
  char32_t charAt(Point p) const;
  // The first position where text appears on the screen, {-1, -1} if none.
  Point find(std::string_view text) const;
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  int flushCount() const { return flushes_; }

  bool hasColours() const override { return colours_; }
  void flush() override { ++flushes_; }
  Event waitEvent() override;

 private:
  struct Entry {
    enum Kind { event, resize, snapshot, end } kind;
    Event ev;
    Point size;
  };
  std::deque<Entry> script_;
  std::vector<Snapshot> snapshots_;
  bool colours_;
  int flushes_ = 0;
  bool ended_ = false;
};

}  // namespace tv
