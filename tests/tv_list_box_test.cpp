// List boxes: the focused item under keys, clicks and the scroll bar, the
// cmListItemSelected broadcast to the owner, and lists that change length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tv_harness.h"

namespace {

using namespace tv;
using tvtest::Harness;

// A dialog that counts the list-item-selected broadcasts it gets and which
// item was focused at each.
class ChooserDialog : public Dialog {
 public:
  // The list takes the scroll bar as a constructor argument, so the bar has to be inserted first.
  // Both are 5 rows high (2 to 6) for 12 items, which sets the numbers in the tests below: the top
  // item can run from 0 to 12 - 5 = 7.
  ChooserDialog() : Dialog(Rect(0, 0, 40, 12), "Available") {
    bar = insert(std::make_unique<ScrollBar>(Rect(31, 2, 32, 7)));
    list = insert(std::make_unique<ListBox>(Rect(2, 2, 31, 7), bar));
    insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "O~K~", cmOK, bfDefault));
    for (int i = 0; i < 12; ++i)
      items.insert(std::make_unique<std::string>("board " + std::to_string(i)));
    list->newList(&items);
    // Gives the list the focus, so that a test can send kbDown as its first key without a Tab.
    selectNext(false);
  }
  void handleEvent(Event& event) override {
    Dialog::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmListItemSelected) {
      // The index is read while the broadcast is being handled, so later moves of the focus do not
      // change what was recorded.
      chosen.push_back(list->focused());
      senders.push_back(event.message.infoPtr);
      clearEvent(event);
    }
  }
  StringCollection items;
  ScrollBar* bar;
  ListBox* list;
  std::vector<int> chosen;
  std::vector<View*> senders;
};

struct MoveCase {
  const char* name;
  std::vector<KeyCode> keys;
  int focused;
  int top;
};

class TvListFocusTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(TvListFocusTest, KeysMoveTheFocusAndTheScrollBarFollows) {
  Harness h;
  ChooserDialog d;
  for (KeyCode k : GetParam().keys) h.screen.key(k);
  // The picture has to be queued before Esc, because Esc ends the dialog's run.
  h.screen.snapshot();
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(d), cmCancel);
  EXPECT_EQ(d.list->focused(), GetParam().focused);
  EXPECT_EQ(d.list->topItem(), GetParam().top);
  EXPECT_EQ(d.bar->value(), GetParam().focused);
  // What the user sees: the focused item highlighted in its row.
  const Snapshot& s = h.screen.snapshots().at(0);
  // One row for the menu bar and two for the list's offset in the dialog. For "end" this gives 1 +
  // 2 + (11 - 7) = 7, the last row of the list.
  const int row = 1 + 2 + (GetParam().focused - GetParam().top);
  EXPECT_NE(s.lines[std::size_t(row)].find("board " + std::to_string(GetParam().focused)),
            std::string::npos);
  EXPECT_EQ(s.attrAt({4, row}), 0x2F) << "focused item of the focused list";
  EXPECT_TRUE(d.chosen.empty()) << "moving never selects";
}

// The window moves just far enough to show the focus: six Downs give a top of 6 - 4 = 2. A page is
// 5 items, so PgUp from 11 goes to 6; that is above the old top of 7, so the top becomes 6 as
// well.
INSTANTIATE_TEST_SUITE_P(
    TvKeys, TvListFocusTest,
    ::testing::Values(
        MoveCase{"start", {}, 0, 0}, MoveCase{"down", {kbDown, kbDown}, 2, 0},
        MoveCase{"down_past_the_window", {kbDown, kbDown, kbDown, kbDown, kbDown, kbDown}, 6, 2},
        MoveCase{"up_at_top_stays", {kbUp}, 0, 0}, MoveCase{"end", {kbEnd}, 11, 7},
        MoveCase{"end_then_home", {kbEnd, kbHome}, 0, 0}, MoveCase{"page_down", {kbPgDn}, 5, 1},
        MoveCase{"page_down_twice", {kbPgDn, kbPgDn}, 10, 6},
        MoveCase{"page_up_from_end", {kbEnd, kbPgUp}, 6, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TvListBoxTest, SpaceAndDoubleClickBroadcastTheSelection) {
  Harness h;
  ChooserDialog d;
  // List rows are screen rows 3-7, columns 2-30.
  h.screen.keys({kbDown, kbSpace});
  h.screen.click({5, 6});        // item 3: focus only
  h.screen.doubleClick({5, 7});  // item 4: focus and select
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(d), cmCancel) << "selecting an item does not end the dialog";
  // Down and Space give 1, the double click gives 4; the single click on item 3 adds no entry.
  EXPECT_EQ(d.chosen, (std::vector<int>{1, 4}));
  EXPECT_EQ(d.senders, (std::vector<View*>{d.list, d.list}))
      << "the list is the information pointer";
  EXPECT_EQ(d.list->focused(), 4);
}

// The list does not use Enter, so the key reaches the button made with bfDefault, and its cmOK
// ends execView.
TEST(TvListBoxTest, EnterIsLeftToTheDialog) {
  Harness h;
  ChooserDialog d;
  h.screen.keys({kbDown, kbEnter});
  EXPECT_EQ(h.app.execView(d), cmOK) << "Enter presses the default button";
  EXPECT_TRUE(d.chosen.empty());
}

TEST(TvListBoxTest, ScrollBarClicksMoveTheFocus) {
  Harness h;
  ChooserDialog d;
  // The bar is column 31 of the dialog, rows 2-6: arrows at screen rows 3 and 7.
  h.screen.click({31, 7});  // down arrow
  h.screen.click({31, 7});
  h.screen.snapshot();
  h.screen.click({31, 3});  // up arrow
  h.screen.key(kbEsc);
  h.app.execView(d);
  EXPECT_EQ(d.list->focused(), 1);
  // After two clicks on the down arrow the focus is 2 and the top is still 0, so item 2 is on
  // screen row 3 + 2 = 5.
  const Snapshot& s = h.screen.snapshots().at(0);
  EXPECT_NE(s.lines[5].find("board 2"), std::string::npos);
}

TEST(TvListBoxTest, ListsThatGrowAndShrink) {
  Harness h;
  ChooserDialog d;
  h.app.deskTop()->insertView(d);
  d.list->focusItem(11);
  // After the removal setRange hands the new count, 11, to the list. The focus of 11 is then out
  // of range and is pulled back to 10, which is also the bar's new maximum.
  d.items.atFree(11);
  d.list->setRange(int(d.items.count()));
  EXPECT_EQ(d.list->focused(), 10) << "the focus stays inside the range";
  EXPECT_EQ(d.bar->maxValue(), 10);
  StringCollection empty;
  d.list->newList(&empty);
  h.app.paint();
  EXPECT_NE(h.screen.line(3).find("<empty>"), std::string::npos);
  EXPECT_EQ(d.list->range(), 0);
  // The dialog is a local object that the desktop was given by reference, so it is taken out
  // before it is destroyed.
  h.app.deskTop()->remove(&d);
}

TEST(TvListBoxTest, ItemTextIsCutToTheListWidth) {
  Harness h;
  auto d = std::make_unique<Dialog>(Rect(0, 0, 20, 6), "Narrow");
  auto* list = d->insert(std::make_unique<ListBox>(Rect(1, 1, 11, 5), nullptr));
  StringCollection items;
  items.insert(std::make_unique<std::string>("QS6950 BUS 2 DEV_NUM 11"));
  list->newList(&items);
  // The second argument limits the length. The list is 10 columns wide and a drawn row starts with
  // a blank, which leaves 9 for the text.
  EXPECT_EQ(list->getText(0, 9), "QS6950 BU");
  h.app.deskTop()->insertView(*d);
  EXPECT_EQ(h.area(Rect(1, 2, 11, 3))[0], " QS6950 BU");
  h.app.deskTop()->remove(d.get());
}

}  // namespace
