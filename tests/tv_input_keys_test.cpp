// Keys of the classic input line and list conveniences: Ctrl-Left and
// Ctrl-Right by word, Home and End; the mouse wheel in a list box and on
// its scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tv_harness.h"

namespace {

using namespace tv;
using tvtest::Harness;

// The cursor is not read directly: the typed X marks it in the text. Words start at offsets 1, 5,
// 10, 16 and 20 of the 23 characters, so Ctrl-Left goes from 23 to 20, 16, 10, 5, 1 and 0. The
// nine presses of one case check that it then stays at 0.
TEST(TvInputKeysTest, WordMovesAndHomeEndPlaceTheCursor) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // after the text was typed (cursor at its end)
    const char* text;           // after typing "X" where the cursor ended
  };
  // Typed: "/srv/roms/board one.bin"
  const std::vector<Case> cases = {
      {"ctrl_left_once", {kbCtrlLeft}, "/srv/roms/board one.Xbin"},
      {"ctrl_left_twice", {kbCtrlLeft, kbCtrlLeft}, "/srv/roms/board Xone.bin"},
      {"ctrl_left_thrice", {kbCtrlLeft, kbCtrlLeft, kbCtrlLeft}, "/srv/roms/Xboard one.bin"},
      {"ctrl_left_to_start", std::vector<KeyCode>(9, kbCtrlLeft), "X/srv/roms/board one.bin"},
      {"home_then_ctrl_right", {kbHome, kbCtrlRight}, "/Xsrv/roms/board one.bin"},
      {"home_then_ctrl_right_twice",
       {kbHome, kbCtrlRight, kbCtrlRight},
       "/srv/Xroms/board one.bin"},
      {"ctrl_left_then_ctrl_right",
       {kbCtrlLeft, kbCtrlLeft, kbCtrlRight},
       "/srv/roms/board one.Xbin"},
      {"ctrl_right_at_end_stays", {kbCtrlRight}, "/srv/roms/board one.binX"},
      {"home", {kbHome}, "X/srv/roms/board one.bin"},
      {"home_then_end", {kbHome, kbEnd}, "/srv/roms/board one.binX"},
      {"left_then_home_then_right", {kbLeft, kbHome, kbRight}, "/Xsrv/roms/board one.bin"},
      {"ctrl_left_then_del", {kbCtrlLeft, kbDel}, "/srv/roms/board one.Xin"},
  };
  for (const Case& c : cases) {
    Harness h;
    Dialog d(Rect(0, 0, 50, 6), "Name");
    // The dialog takes ownership; the returned pointer stays valid while d lives, so the text can
    // be read after the run.
    auto* line = d.insert(std::make_unique<InputLine>(Rect(2, 2, 40, 3), 80));
    h.screen.type("/srv/roms/board one.bin");
    for (KeyCode k : c.keys) h.screen.key(k);
    h.screen.type("X");
    h.screen.key(kbEsc);
    EXPECT_EQ(h.app.execView(d), cmCancel) << c.name << ": the dialog stayed open until Esc";
    EXPECT_EQ(line->text(), c.text) << c.name;
  }
}

TEST(TvInputKeysTest, HomeAndEndOnTheWholeTextSelectedKeepIt) {
  // The text of new data is all selected; Home and End move and keep it.
  for (KeyCode k : {kbHome, kbEnd, kbCtrlLeft, kbCtrlRight}) {
    Harness h;
    Dialog d(Rect(0, 0, 50, 6), "Name");
    auto* line = d.insert(std::make_unique<InputLine>(Rect(2, 2, 40, 3), 80));
    line->setText("board.rom");
    h.screen.key(k);
    h.screen.type("1");
    h.screen.key(kbEsc);
    h.app.execView(d);
    EXPECT_NE(line->text().find("board"), std::string::npos) << keyName(k);
    // The nine characters of "board.rom" plus the typed one make 10. Had the key left the text
    // selected, the "1" would have replaced it and the size would be 1.
    EXPECT_EQ(line->text().size(), 10u) << keyName(k);
  }
}

struct WheelList : public Dialog {
  WheelList() : Dialog(Rect(0, 0, 40, 12), "Boards") {
    // The bar is made first because the list box takes a pointer to it. The dialog owns both, and
    // the members only refer to them.
    bar = insert(std::make_unique<ScrollBar>(Rect(31, 2, 32, 7)));
    list = insert(std::make_unique<ListBox>(Rect(2, 2, 31, 7), bar));
    for (int i = 0; i < 30; ++i)
      items.insert(std::make_unique<std::string>("board " + std::to_string(i)));
    list->newList(&items);
  }
  StringCollection items;
  ScrollBar* bar;
  ListBox* list;
};

// A notch moves the focus by three items, and the five-row list scrolls just enough to show it:
// three notches focus item 9 with item 5 on top. Twelve would reach 36 and stop at 29, the last
// item.
TEST(TvInputKeysTest, TheWheelScrollsAListBox) {
  struct Case {
    const char* name;
    std::vector<std::pair<Point, std::uint8_t>> notches;  // dialog coordinates
    int focused;
    int top;
  };
  const std::vector<Case> cases = {
      {"down_once", {{{5, 3}, mwDown}}, 3, 0},
      {"down_three", {{{5, 3}, mwDown}, {{5, 3}, mwDown}, {{5, 4}, mwDown}}, 9, 5},
      {"down_then_up", {{{5, 3}, mwDown}, {{5, 3}, mwDown}, {{5, 3}, mwUp}}, 3, 2},
      {"up_at_the_top", {{{5, 3}, mwUp}}, 0, 0},
      {"on_the_scroll_bar", {{{31, 4}, mwDown}, {{31, 4}, mwDown}}, 6, 2},
      {"to_the_end", std::vector<std::pair<Point, std::uint8_t>>(12, {{5, 3}, mwDown}), 29, 25},
      {"outside_the_list", {{{20, 9}, mwDown}}, 0, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    WheelList d;
    d.options |= ofCentered;
    // The dialog gets its centred place only on insertion, so it is put on the desktop briefly to
    // learn its origin. It is taken out again because execView inserts it itself.
    h.app.deskTop()->insertView(d);
    const Point origin = d.makeGlobal({0, 0});
    h.app.deskTop()->remove(&d);
    // The cases use dialog coordinates but the screen expects its own, so the origin is added.
    for (const auto& [where, direction] : c.notches) h.screen.wheel(where + origin, direction);
    h.screen.snapshot();
    h.screen.key(kbEsc);
    EXPECT_EQ(h.app.execView(d), cmCancel) << c.name;
    EXPECT_EQ(d.list->focused(), c.focused) << c.name;
    EXPECT_EQ(d.list->topItem(), c.top) << c.name;
    // The bar follows the focused item, not the top one.
    EXPECT_EQ(d.bar->value(), c.focused) << c.name;
    // What the user sees: the focused board's row in the list.
    const std::string row =
        h.screen.snapshots().at(0).lines[std::size_t(origin.y + 2 + c.focused - c.top)];
    // The list begins at row 2 of the dialog, so item 9 with item 5 on top is at row 6. The
    // trailing space keeps "board 2" from matching "board 20".
    EXPECT_NE(row.find("board " + std::to_string(c.focused) + " "), std::string::npos)
        << c.name << ": " << row;
  }
}

}  // namespace
