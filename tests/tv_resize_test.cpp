// Terminal size changes: the menu bar, desktop and status line follow the
// new size, centred dialogs stay centred, and a terminal smaller than the
// application needs shows a message instead of the views.
#include <gtest/gtest.h>

#include <string>

#include "support/tv_harness.h"

namespace {

using namespace tv;
using tvtest::Harness;

TEST(TvResizeTest, LayoutFollowsALargerTerminal) {
  Harness h;
  auto d = std::make_unique<Dialog>(Rect(0, 0, 40, 9), "Centred");
  d->options |= ofCentered;
  Dialog* w = h.app.insertWindow(std::move(d));
  h.screen.resize({100, 30});
  h.screen.snapshot();
  EXPECT_THROW(h.app.run(), ScriptExhausted);
  const Snapshot& s = h.screen.snapshots().at(0);
  ASSERT_EQ(s.lines.size(), 30u);
  EXPECT_EQ(decodeUtf8(s.lines[0]).size(), 100u);
  EXPECT_EQ(s.lines[29].substr(0, 22), " Alt-X Exit  F10 Menu ")
      << "status line on the new last row";
  EXPECT_EQ(s.attrAt({99, 0}), 0x70) << "menu bar as wide as the screen";
  EXPECT_EQ(decodeUtf8(s.lines[28])[99], U'░') << "desktop down to the status line";
  EXPECT_EQ(h.app.deskTop()->size(), (Point{100, 28}));
  EXPECT_EQ(w->getBounds(), Rect(30, 9, 70, 18)) << "centred on the 100 x 28 desktop";
  EXPECT_EQ(messageBoxBounds(), Rect(30, 9, 70, 18));
}

TEST(TvResizeTest, SmallTerminalGetsAMessageAndInputWaits) {
  Harness h;
  h.screen.resize({60, 20});
  h.screen.snapshot();
  h.screen.key(kbAltX);  // ignored while the message shows
  h.screen.resize({80, 25});
  h.screen.snapshot();
  EXPECT_THROW(h.app.run(), ScriptExhausted) << "Alt-X did not quit";
  const Snapshot& small = h.screen.snapshots().at(0);
  std::string all;
  for (const auto& l : small.lines) all += l + "\n";
  EXPECT_EQ(small.lines[9], " The terminal is 60 x 20 characters; this program needs at  ");
  EXPECT_EQ(small.lines[10], "         least 80 x 25. Please enlarge the window.          ");
  EXPECT_EQ(all.find("Alt-X"), std::string::npos) << "no view is drawn";
  EXPECT_EQ(h.app.size(), (Point{80, 25})) << "the views keep the size they need";
  const Snapshot& back = h.screen.snapshots().at(1);
  EXPECT_EQ(back.lines[24].substr(0, 11), " Alt-X Exit");
}

TEST(TvResizeTest, MessageTextNamesBothSizes) {
  EXPECT_EQ(screenTooSmallText({79, 25}, {80, 25}),
            "The terminal is 79 x 25 characters; this program needs at least 80 x 25. Please "
            "enlarge the window.");
}

TEST(TvResizeTest, MinimumSizeCanBeChanged) {
  Harness h({40, 12});
  h.app.paint();
  std::string all;
  for (const auto& l : h.screen.lines()) all += l;
  EXPECT_NE(all.find("The terminal is 40 x 12"), std::string::npos);
  h.app.setMinimumSize({40, 12});
  h.app.paint();
  EXPECT_EQ(h.screen.line(11).substr(0, 11), " Alt-X Exit");
  EXPECT_EQ(h.app.size(), (Point{40, 12}));
}

}  // namespace
