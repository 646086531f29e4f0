// Terminal size changes: the menu bar, desktop and status line follow the
// new size, centred dialogs stay centred, and a terminal smaller than the
// application needs shows a message instead of the views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tv_harness.h"

namespace {

using namespace tv;
using tvtest::Harness;

TEST(TvResizeTest, LayoutFollowsALargerTerminal) {
  Harness h;
  auto d = std::make_unique<Dialog>(Rect(0, 0, 40, 9), "Centred");
  d->options |= ofCentered;
  // The application takes over the window, so the test keeps a plain pointer to look at its bounds
  // after the resize.
  Dialog* w = h.app.insertWindow(std::move(d));
  h.screen.resize({100, 30});
  h.screen.snapshot();
  // The size change is an entry in the script and takes effect inside run(). The script has no
  // quit key, so running out of input is the expected end.
  EXPECT_THROW(h.app.run(), ScriptExhausted);
  const Snapshot& s = h.screen.snapshots().at(0);
  ASSERT_EQ(s.lines.size(), 30u);
  EXPECT_EQ(decodeUtf8(s.lines[0]).size(), 100u);
  EXPECT_EQ(s.lines[29].substr(0, 22), " Alt-X Exit  F10 Menu ")
      << "status line on the new last row";
  EXPECT_EQ(s.attrAt({99, 0}), 0x70) << "menu bar as wide as the screen";
  EXPECT_EQ(decodeUtf8(s.lines[28])[99], U'░') << "desktop down to the status line";
  // Two of the 30 rows go to the menu bar and the status line.
  EXPECT_EQ(h.app.deskTop()->size(), (Point{100, 28}));
  // (100 - 40) / 2 = 30 and (28 - 9) / 2 = 9, rounded down. The window moved because of
  // ofCentered; its size is unchanged.
  EXPECT_EQ(w->getBounds(), Rect(30, 9, 70, 18)) << "centred on the 100 x 28 desktop";
  EXPECT_EQ(messageBoxBounds(), Rect(30, 9, 70, 18));
}

TEST(TvResizeTest, SmallTerminalGetsAMessageAndInputWaits) {
  Harness h;
  h.screen.resize({60, 20});
  h.screen.snapshot();
  h.screen.keys({kbF1, 'q', kbEnter, kbDown});  // ignored while the message shows
  h.screen.resize({80, 25});
  h.screen.snapshot();
  EXPECT_THROW(h.app.run(), ScriptExhausted) << "no key quit";
  const Snapshot& small = h.screen.snapshots().at(0);
  std::string all;
  for (const auto& l : small.lines) all += l + "\n";
  // The text is wrapped to the 60 columns and centred both ways. Two lines on 20 rows start at row
  // 9; the first has 57 characters, so of the 3 spare columns one goes to the left and two to the
  // right.
  EXPECT_EQ(small.lines[9], " The terminal is 60 x 20 characters; this program needs at  ");
  EXPECT_EQ(small.lines[10], "         least 80 x 24. Please enlarge the window.          ");
  EXPECT_EQ(all.find("Alt-X"), std::string::npos) << "no view is drawn";
  EXPECT_EQ(h.app.size(), (Point{80, 25})) << "the views keep the size they need";
  const Snapshot& back = h.screen.snapshots().at(1);
  EXPECT_EQ(back.lines[24].substr(0, 11), " Alt-X Exit");
}

TEST(TvResizeTest, AltXF10AndEscQuitOnASmallTerminal) {
  for (KeyCode k : {kbAltX, kbF10, kbEsc}) {
    // Too small in both directions, one row short, and one column short: a single missing row or
    // column is enough to bring up the message.
    for (Point size : {Point{60, 20}, Point{80, 23}, Point{79, 24}}) {
      Harness h(size);
      // With a dialog open too: it is cancelled, then the program quits.
      Dialog d(Rect(0, 0, 40, 9), "Open");
      h.screen.key(k);
      // One key does both jobs: it cancels the dialog and marks the program as quitting, so the
      // run() below needs no further input.
      EXPECT_EQ(h.app.execView(d), cmCancel) << keyName(k);
      h.app.run();  // returns at once: the program is quitting
      EXPECT_EQ(h.screen.pending(), 0u);
    }
  }
}

// The minimum size itself still counts as large enough. The desktop gets 24 - 2 = 22 rows, screen
// rows 1 to 22.
TEST(TvResizeTest, EightyByTwentyFourShowsTheViews) {
  Harness h({80, 24});
  h.app.paint();
  EXPECT_EQ(h.screen.line(23).substr(0, 22), " Alt-X Exit  F10 Menu ");
  EXPECT_EQ(h.screen.line(0).substr(0, 7), "  File ");
  EXPECT_EQ(h.app.deskTop()->size(), (Point{80, 22}));
  EXPECT_EQ(decodeUtf8(h.screen.line(22))[0], U'░');
}

TEST(TvResizeTest, ADialogTallerThanTheDesktopRoomIsMovedUp) {
  struct Case {
    const char* name;
    Rect bounds;
    bool centred;
    Point screen;
    Rect placed;  // on the desktop
  };
  // A dialog that sticks out is moved by the excess and keeps its size: a bottom of 24 on 22 rows
  // moves 6 up to 4, a right edge of 90 on 80 columns moves 60 left to 50. If it is taller than
  // the desktop, the top stops at 0 and the bottom is cut off, so that the title row remains
  // visible.
  const std::vector<Case> cases = {
      {"centred, 23 rows on 22", {0, 0, 50, 23}, true, {80, 24}, {15, 0, 65, 23}},
      {"fixed, reaching past the bottom", {5, 6, 45, 24}, false, {80, 24}, {5, 4, 45, 22}},
      {"fixed, fits", {5, 6, 45, 20}, false, {80, 24}, {5, 6, 45, 20}},
      {"centred, fits at 80 x 25", {0, 0, 50, 23}, true, {80, 25}, {15, 0, 65, 23}},
      {"taller than the desktop: top row kept", {0, 3, 50, 30}, false, {80, 24}, {0, 0, 50, 27}},
      {"past the right edge", {60, 2, 90, 10}, false, {80, 24}, {50, 2, 80, 10}},
  };
  for (const Case& c : cases) {
    Harness h(c.screen);
    Dialog d(c.bounds, "Tall");
    if (c.centred) d.options |= ofCentered;
    d.insert(std::make_unique<Button>(Rect(2, 2, 12, 4), "O~K~", cmOK, bfDefault));
    h.screen.snapshot();
    h.screen.key(kbEsc);
    EXPECT_EQ(h.app.execView(d), cmCancel) << c.name;
    EXPECT_EQ(d.getBounds(), c.placed) << c.name;
    const Snapshot& s = h.screen.snapshots().at(0);
    // The frame's top row is on the screen, one below the menu bar at most.
    const std::u32string top = decodeUtf8(s.lines[std::size_t(c.placed.a.y + 1)]);
    EXPECT_EQ(top[std::size_t(c.placed.a.x)], U'╔') << c.name;
    // The lower edge is exclusive, so the last row is b.y - 1 on the desktop and b.y on the
    // screen. The check is left out for dialogs that reach past the desktop, such as the first
    // case with 23 rows on 22.
    if (c.placed.b.y <= h.app.deskTop()->size().y) {
      const std::u32string bottom = decodeUtf8(s.lines[std::size_t(c.placed.b.y)]);
      EXPECT_EQ(bottom[std::size_t(c.placed.a.x)], U'╚') << c.name << ": the whole dialog shows";
    }
  }
}

TEST(TvResizeTest, ShrinkingTheTerminalMovesAWindowUp) {
  Harness h({80, 25});
  Dialog* w = h.app.insertWindow(std::make_unique<Dialog>(Rect(10, 3, 50, 23), "Low"));
  EXPECT_EQ(w->getBounds(), Rect(10, 3, 50, 23));
  h.screen.resize({80, 24});
  h.screen.snapshot();
  EXPECT_THROW(h.app.run(), ScriptExhausted);
  // The desktop shrinks from 23 to 22 rows, so the window, which ended at 23, goes up by one and
  // keeps its height of 20.
  EXPECT_EQ(w->getBounds(), Rect(10, 2, 50, 22));
}

TEST(TvResizeTest, MessageTextNamesBothSizes) {
  // The actual size comes first, the needed size second. The result is one unbroken line; wrapping
  // is left to the drawing.
  EXPECT_EQ(screenTooSmallText({79, 25}, {80, 25}),
            "The terminal is 79 x 25 characters; this program needs at least 80 x 25. Please "
            "enlarge the window.");
}

TEST(TvResizeTest, MinimumSizeCanBeChanged) {
  Harness h({40, 12});
  h.app.paint();
  std::string all;
  for (const auto& l : h.screen.lines()) all += l;
  // The rows are joined without separators, so the search is for the start of the message, which
  // fits in one row of 40 columns.
  EXPECT_NE(all.find("The terminal is 40 x 12"), std::string::npos);
  // Lowering the minimum to the current size is enough: the next paint shows the views without any
  // size change of the terminal.
  h.app.setMinimumSize({40, 12});
  h.app.paint();
  EXPECT_EQ(h.screen.line(11).substr(0, 11), " Alt-X Exit");
  EXPECT_EQ(h.app.size(), (Point{40, 12}));
}

}  // namespace
