// Dialogs as the user sees and drives them: the drawn controls read back
// from the screen, Tab order, hot keys, the results of modal runs and the
// data record that gathers the controls' values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/tv_harness.h"

namespace {

using namespace tv;
using tvtest::Harness;

// Columns [from, from + n) of a screen line.
std::string columns(const std::string& line, int from, int n) {
  // Decoding first makes an index count characters, not bytes: a frame character such as ║ takes
  // three bytes in UTF-8. A line shorter than the range gives a shorter result.
  std::u32string chars = decodeUtf8(line);
  std::string out;
  for (int i = from; i < from + n && i < int(chars.size()); ++i)
    appendUtf8(out, chars[std::size_t(i)]);
  return out;
}

// A dialog at (10,2)-(60,18) on the desktop (screen rows 3-18): a labelled
// input line, two check boxes, a list of eight items with its scroll bar,
// O~K~ (default) and ~C~ancel.
struct SettingsDialog {
  // The order of the inserts matters: it sets both the Tab order and the layout of the data record
  // that the tests check. The input line and the scroll bar must also exist before the label and
  // the list that take pointers to them.
  explicit SettingsDialog(Harness& h) {
    dialog = std::make_unique<Dialog>(Rect(10, 2, 60, 18), "Settings");
    name = dialog->insert(std::make_unique<InputLine>(Rect(12, 2, 30, 3), 11));
    label = dialog->insert(std::make_unique<Label>(Rect(2, 2, 10, 3), "~N~ame", name));
    boxes = dialog->insert(std::make_unique<CheckBoxes>(
        Rect(2, 4, 20, 6), std::vector<std::string>{"~L~ink Fail", "D~1~ State"}));
    bar = dialog->insert(std::make_unique<ScrollBar>(Rect(30, 6, 31, 11)));
    list = dialog->insert(std::make_unique<ListBox>(Rect(2, 6, 30, 11), bar));
    for (int i = 0; i < 8; ++i)
      items.insert(std::make_unique<std::string>("item " + std::to_string(i)));
    list->newList(&items);
    ok = dialog->insert(std::make_unique<Button>(Rect(35, 2, 45, 4), "O~K~", cmOK, bfDefault));
    cancel = dialog->insert(std::make_unique<Button>(Rect(35, 5, 45, 7), "~C~ancel", cmCancel));
    // Puts the focus on the input line, where the key scripts of the tests start.
    dialog->selectNext(false);
    (void)h;
  }
  // Declared before the dialog and so destroyed after it, because the list box refers to this
  // collection rather than to a copy.
  StringCollection items;
  std::unique_ptr<Dialog> dialog;
  // These pointers refer to views that the dialog owns, so they are good for as long as the dialog
  // lives.
  InputLine* name;
  Label* label;
  CheckBoxes* boxes;
  ScrollBar* bar;
  ListBox* list;
  Button* ok;
  Button* cancel;
};

TEST(TvDialogTest, DrawsFrameTitleAndControlsAsText) {
  Harness h;
  SettingsDialog s(h);
  s.name->setText("abc");
  // Bit 0 stands for the first box, so Link Fail is drawn with an X and D1 State without.
  s.boxes->setValue(0x0001);
  h.app.deskTop()->insertView(*s.dialog);
  const std::vector<std::string> expected = {
      "╔═[■]═══════════════ Settings ═══════════════════╗",
      "║                                                ║",
      "║  Name      abc                      OK    ▄    ║",
      "║                                   ▀▀▀▀▀▀▀▀▀    ║",
      "║  [X] Link Fail                                 ║",
      "║  [ ] D1 State                     Cancel  ▄    ║",
      "║  item 0                     ▲     ▀▀▀▀▀▀▀▀▀    ║",
      "║  item 1                     ■                  ║",
      "║  item 2                     ░                  ║",
      "║  item 3                     ░                  ║",
      "║  item 4                     ▼                  ║",
      "║                                                ║",
  };
  // The menu bar takes screen row 0, so a control at (x, y) in the dialog appears at (10 + x, 3 +
  // y). These are the first 12 of the dialog's 16 rows; its bottom line is checked on its own
  // below.
  EXPECT_EQ(h.area(Rect(10, 3, 60, 15)), expected);
  EXPECT_EQ(h.screen.line(18),
            "░░░░░░░░░░╚════════════════════════════════════════════════╝░░░░░░░░░░░░░░░░░░░░");
  // insertView took a reference and the fixture still owns the dialog, so it is taken off the
  // desktop before the fixture destroys it.
  h.app.deskTop()->remove(s.dialog.get());
}

TEST(TvDialogTest, ClassicColoursOfTheControls) {
  Harness h;
  SettingsDialog s(h);
  h.app.deskTop()->insertView(*s.dialog);
  s.name->select();
  h.app.paint();
  const HeadlessScreen& sc = h.screen;
  struct Case {
    const char* what;
    Point where;
    Attr attr;
  };
  // The high hex digit of an attribute is the background and the low one the foreground: 0x1F is
  // white (F) on blue (1). Points are screen columns and rows. On the buttons, column 48 is the O
  // and 49 the hot K, while 47 on row 8 is the plain a of Cancel.
  const std::vector<Case> cases = {
      {"desktop pattern: light grey on blue", {0, 1}, 0x17},
      {"menu bar: black on light grey", {0, 0}, 0x70},
      {"hot letter of a menu title: red", {2, 0}, 0x74},
      {"status line hot letter: red", {1, 24}, 0x74},
      {"active frame: white on grey", {10, 3}, 0x7F},
      {"label of the focused control: lit", {14, 5}, 0x7F},
      {"label hot letter: yellow", {13, 5}, 0x7E},
      {"focused input line: white on blue", {23, 5}, 0x1F},
      {"default button: brighter green", {48, 5}, 0x2B},
      {"default button hot letter: yellow on green", {49, 5}, 0x2E},
      {"button: black on green", {47, 8}, 0x20},
      {"list: black on cyan", {13, 10}, 0x30},
      {"focused item of a list without the focus", {13, 9}, 0x3E},
      {"dialog shadow", {61, 4}, 0x08},
  };
  for (const Case& c : cases) EXPECT_EQ(sc.attrAt(c.where), c.attr) << c.what;
  // Focus on the cancel button: it is highlighted and the default button
  // no longer looks like the default one.
  s.cancel->select();
  // sc refers to the same screen, so the reads below see this second paint. The label changes as
  // well, because its input line has just lost the focus.
  h.app.paint();
  EXPECT_EQ(sc.attrAt({47, 8}), 0x2F);
  EXPECT_EQ(sc.attrAt({48, 5}), 0x20);
  EXPECT_EQ(sc.attrAt({14, 5}), 0x70) << "label of an unfocused control";
  h.app.deskTop()->remove(s.dialog.get());
}

TEST(TvDialogTest, MonochromeShowsTheFocusedButtonWithMarkers) {
  Harness h({80, 25}, false);
  SettingsDialog s(h);
  h.app.deskTop()->insertView(*s.dialog);
  s.cancel->select();
  // The area is the top row of the Cancel button, ten columns wide. The brackets mark the focus,
  // and the last column is the button's shadow.
  EXPECT_EQ(h.area(Rect(45, 8, 55, 9))[0], "[Cancel ]▄");
  EXPECT_EQ(h.screen.attrAt({0, 1}), 0x07) << "monochrome desktop";
  h.app.deskTop()->remove(s.dialog.get());
}

// Who has the focus after a run of keys, starting on the input line.
struct FocusCase {
  // Also used as the suffix of the generated test's name, so it must be unique and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<KeyCode> keys;
  const char* focused;
};

class TvTabOrderTest : public ::testing::TestWithParam<FocusCase> {};

// Compares the dialog's current view with the fixture's pointers. The label and the scroll bar
// come out as "other", so a Tab that stopped on one of them would fail the test.
const char* focusName(const SettingsDialog& s) {
  View* c = s.dialog->current();
  if (c == s.name) return "name";
  if (c == s.boxes) return "boxes";
  if (c == s.list) return "list";
  if (c == s.ok) return "ok";
  if (c == s.cancel) return "cancel";
  return "other";
}

TEST_P(TvTabOrderTest, FocusFollowsInsertionOrder) {
  Harness h;
  SettingsDialog s(h);
  EXPECT_STREQ(focusName(s), "name")
      << "selectNext(false) after building focuses the first control";
  // Keys are queued before the run and read by execView in order. The Esc after them ends the run;
  // without it the script would run out and execView would throw.
  for (KeyCode k : GetParam().keys) h.screen.key(k);
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*s.dialog), cmCancel);
  // Esc does not move the focus, and the dialog keeps its current view.
  EXPECT_STREQ(focusName(s), GetParam().focused);
}

INSTANTIATE_TEST_SUITE_P(
    TvKeys, TvTabOrderTest,
    ::testing::Values(FocusCase{"none", {}, "name"}, FocusCase{"tab", {kbTab}, "boxes"},
                      FocusCase{"tab_twice", {kbTab, kbTab}, "list"},
                      FocusCase{"tab_to_last", {kbTab, kbTab, kbTab, kbTab}, "cancel"},
                      FocusCase{"tab_wraps", {kbTab, kbTab, kbTab, kbTab, kbTab}, "name"},
                      FocusCase{"shift_tab_wraps_back", {kbShiftTab}, "cancel"},
                      FocusCase{"shift_tab_back", {kbTab, kbTab, kbShiftTab}, "boxes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TvDialogTest, TabSkipsDisabledAndHiddenControls) {
  Harness h;
  SettingsDialog s(h);
  // One Tab from the input line has to pass both the disabled check boxes and the hidden list, and
  // so lands on the OK button.
  s.boxes->setState(sfDisabled, true);
  s.list->hide();
  h.screen.keys({kbTab, kbEsc});
  h.app.execView(*s.dialog);
  EXPECT_STREQ(focusName(s), "ok");
  EXPECT_EQ(h.screen.find("item 0"), (Point{-1, -1})) << "a hidden list is not drawn";
  EXPECT_EQ(h.screen.attrAt({15, 7}), 0x78) << "a disabled check box is grey";
}

// Keys typed from the start (focus on the input line); an Esc follows
// them, so a run that they do not end ends with cmCancel.
struct HotKeyCase {
  const char* name;
  std::vector<KeyCode> keys;
  Command result;
  const char* focused;
  std::string text;
  // One bit per box, the first item being bit 0: 1 means Link Fail is checked, 2 means D1 State.
  std::uint16_t boxes;
};

class TvHotKeyTest : public ::testing::TestWithParam<HotKeyCase> {};

TEST_P(TvHotKeyTest, KeysReachTheRightControl) {
  const HotKeyCase& c = GetParam();
  Harness h;
  SettingsDialog s(h);
  for (KeyCode k : c.keys) h.screen.key(k);
  // Queued in every case. Where an earlier key has already ended the run, as Alt+K does with cmOK,
  // it is simply left unread.
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*s.dialog), c.result);
  // Pressing a button by its hot letter leaves the focus where it was, while a check box letter
  // moves the focus to the boxes as well as toggling the item.
  EXPECT_STREQ(focusName(s), c.focused);
  EXPECT_EQ(s.name->text(), c.text);
  EXPECT_EQ(s.boxes->value(), c.boxes);
}

// In editing_keys, "abc" with Left puts the cursor before c, Back leaves "ac", Home and Del leave
// "c", and x goes in front: "xc". In typing_replaces_the_selected_text, leaving the line and
// coming back selects "ab", so z replaces it.
INSTANTIATE_TEST_SUITE_P(
    TvKeys, TvHotKeyTest,
    ::testing::Values(
        HotKeyCase{
            "alt_label_letter_focuses_its_control", {kbTab, altKey('n')}, cmCancel, "name", "", 0},
        HotKeyCase{"alt_button_letter_presses_it", {altKey('k')}, cmOK, "name", "", 0},
        HotKeyCase{"alt_cancel_letter", {altKey('c')}, cmCancel, "name", "", 0},
        HotKeyCase{"letter_alone_goes_into_the_input_line", {'k', 'c'}, cmCancel, "name", "kc", 0},
        HotKeyCase{"letter_alone_presses_button_when_focus_does_not_take_it",
                   {kbTab, 'k'},
                   cmOK,
                   "boxes",
                   "",
                   0},
        HotKeyCase{"letter_alone_is_case_blind", {kbTab, 'K'}, cmOK, "boxes", "", 0},
        HotKeyCase{
            "alt_check_box_letter_toggles_that_item", {altKey('l')}, cmCancel, "boxes", "", 1},
        HotKeyCase{
            "check_box_letter_alone_from_the_list", {kbTab, kbTab, '1'}, cmCancel, "boxes", "", 2},
        HotKeyCase{
            "space_toggles_the_focused_item", {kbTab, kbDown, kbSpace}, cmCancel, "boxes", "", 2},
        HotKeyCase{"enter_presses_the_default_button", {'x', kbEnter}, cmOK, "name", "x", 0},
        HotKeyCase{"enter_on_a_focused_button_presses_it",
                   {kbShiftTab, kbEnter},
                   cmCancel,
                   "cancel",
                   "",
                   0},
        HotKeyCase{"space_on_a_focused_button_presses_it",
                   {kbShiftTab, kbShiftTab, kbSpace},
                   cmOK,
                   "ok",
                   "",
                   0},
        HotKeyCase{"typing_replaces_the_selected_text",
                   {'a', 'b', kbTab, kbShiftTab, 'z'},
                   cmCancel,
                   "name",
                   "z",
                   0},
        HotKeyCase{"editing_keys",
                   {'a', 'b', 'c', kbLeft, kbBack, kbHome, kbDel, 'x'},
                   cmCancel,
                   "name",
                   "xc",
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TvDialogTest, InputLineHoldsCapacityLessOneCharacters) {
  Harness h;
  SettingsDialog s(h);
  // Sixteen characters are typed and the last six are dropped. The eleventh byte of the capacity
  // is kept for the terminating zero, which is why dataSize stays 11.
  h.screen.type("0123456789ABCDEF");
  h.screen.key(kbEsc);
  h.app.execView(*s.dialog);
  EXPECT_EQ(s.name->text(), "0123456789") << "capacity 11 holds 10 characters";
  EXPECT_EQ(s.name->dataSize(), 11u);
}

TEST(TvDialogTest, LongTextScrollsWithArrowsAtTheEnds) {
  Harness h;
  auto d = std::make_unique<Dialog>(Rect(0, 0, 30, 6), "Scroll");
  auto* line = d->insert(std::make_unique<InputLine>(Rect(2, 2, 12, 3), 30));
  h.screen.type("abcdefghijklmno");
  // The snapshot is queued like a key and taken when the run gets there. The cursor then stands
  // after the 15th character and needs a cell of its own, so the eight text cells show characters
  // 8 to 14, i to o, and a blank.
  h.screen.snapshot();
  h.screen.key(kbHome);
  h.screen.snapshot();
  h.screen.key(kbEsc);
  h.app.execView(*d);
  ASSERT_EQ(h.screen.snapshots().size(), 2u);
  // Field at screen columns 2-11 of row 3: arrow, eight characters, arrow.
  EXPECT_EQ(columns(h.screen.snapshots()[0].lines[3], 2, 10), "◄ijklmno  ");
  // After Home the text starts at a again: the left arrow is gone, and the right one shows that i
  // to o are cut off.
  EXPECT_EQ(columns(h.screen.snapshots()[1].lines[3], 2, 10), " abcdefgh►");
  EXPECT_EQ(line->text(), "abcdefghijklmno");
}

TEST(TvDialogTest, ModalResultsOfButtonsAndKeys) {
  struct Case {
    const char* name;
    // A function rather than a list of keys, since clicks are needed too and each case fills the
    // screen of its own new harness.
    std::function<void(HeadlessScreen&)> script;
    Command result;
  };
  const std::vector<Case> cases = {
      {"esc", [](HeadlessScreen& s) { s.key(kbEsc); }, cmCancel},
      {"enter", [](HeadlessScreen& s) { s.key(kbEnter); }, cmOK},
      {"click_ok",
       [](HeadlessScreen& s) {
         // The OK button starts at (35, 2) in the dialog, which is screen column 45, row 5.
         s.click({47, 5});
       },
       cmOK},
      {"click_cancel",
       [](HeadlessScreen& s) {
         s.click({50, 8});
       },
       cmCancel},
      {"click_close_icon",
       [](HeadlessScreen& s) {
         s.click({13, 3});
       },
       cmCancel},
      {"click_outside_does_nothing",
       [](HeadlessScreen& s) {
         // The dialog covers columns 10 to 59 and rows 3 to 18, so this click misses it. The run
         // must go on and take its result from the Enter that follows.
         s.click({70, 20});
         s.key(kbEnter);
       },
       cmOK},
  };
  for (const Case& c : cases) {
    Harness h;
    SettingsDialog s(h);
    c.script(h.screen);
    EXPECT_EQ(h.app.execView(*s.dialog), c.result) << c.name;
    EXPECT_EQ(s.dialog->owner(), nullptr)
        << c.name << ": the dialog leaves the desktop after its run";
    EXPECT_FALSE(s.dialog->getState(sfModal)) << c.name;
  }
}

// A dialog that ends its run on its own commands too.
class YesNoDialog : public Dialog {
 public:
  using Dialog::Dialog;
  // The base class handles the event first. It ends the run on cmYes and cmNo by itself, which is
  // why they have no code here; 1004 is left for this class.
  void handleEvent(Event& event) override {
    Dialog::handleEvent(event);
    if (event.what == evCommand && event.message.command == 1004) {
      endModal(1004);
      // Marks the command as dealt with, so that no later handler acts on it again.
      clearEvent(event);
    }
  }
};

TEST(TvDialogTest, RunEndsWithTheCommandOfTheButton) {
  struct Case {
    KeyCode key;
    Command result;
  };
  for (const Case& c :
       {Case{altKey('y'), cmYes}, Case{altKey('n'), cmNo}, Case{altKey('o'), 1004}}) {
    Harness h;
    // The dialog lives on the stack and is lent to execView by reference, so it must not be handed
    // over to an owner.
    YesNoDialog d(Rect(0, 0, 40, 8), "Question");
    d.insert(std::make_unique<Button>(Rect(2, 4, 12, 6), "~Y~es", cmYes, bfDefault));
    d.insert(std::make_unique<Button>(Rect(14, 4, 24, 6), "~N~o", cmNo));
    d.insert(std::make_unique<Button>(Rect(26, 4, 36, 6), "Ch~o~ose", 1004));
    h.screen.key(c.key);
    EXPECT_EQ(h.app.execView(d), c.result);
  }
}

TEST(TvDialogTest, ScriptThatRunsOutThrowsAndUndoesTheRun) {
  Harness h;
  SettingsDialog s(h);
  // No key here ends the run. The exception passes out through execView, which must still take the
  // dialog off the desktop and make the application the top view again.
  h.screen.key(kbTab);
  EXPECT_THROW(h.app.execView(*s.dialog), ScriptExhausted);
  EXPECT_EQ(s.dialog->owner(), nullptr);
  EXPECT_EQ(h.app.topView(), &h.app);
  EXPECT_EQ(h.app.deskTop()->current(), nullptr);
}

TEST(TvDialogTest, DataRecordGathersControlsInInsertionOrder) {
  Harness h;
  SettingsDialog s(h);
  // Input line (11 bytes), check boxes (16 bits), list box record.
  ASSERT_EQ(s.dialog->dataSize(), 11 + 2 + sizeof(ListBoxRecord));
  // Layout by byte offset: text at 0 to 10, check box bits at 11 and 12, list box record from 13.
  // There is no padding, so the fields are copied with memcpy instead of being read through typed
  // pointers. The label, scroll bar and buttons add nothing to the size.
  std::vector<std::byte> record(s.dialog->dataSize());
  std::memcpy(record.data(), "board\0", 6);
  const std::uint16_t bits = 0x0002;
  std::memcpy(record.data() + 11, &bits, 2);
  StringCollection other;
  other.insert(std::make_unique<std::string>("only"));
  // The record carries a pointer to the collection, not its strings, so after setData the list
  // shows this very object.
  const ListBoxRecord lr{&other, 0};
  std::memcpy(record.data() + 13, &lr, sizeof lr);
  s.dialog->setData(record);
  EXPECT_EQ(s.name->text(), "board");
  EXPECT_EQ(s.boxes->value(), 0x0002);
  EXPECT_EQ(s.list->list(), &other);
  EXPECT_EQ(s.list->range(), 1);

  // End puts the cursor behind "board", so the exclamation mark is appended instead of replacing
  // text.
  h.screen.keys({kbEnd, '!', kbEnter});
  ASSERT_EQ(h.app.execView(*s.dialog), cmOK);
  // Filled with a value other than zero, so that the zero found in byte 10 must have been written
  // by getData.
  std::vector<std::byte> back(s.dialog->dataSize(), std::byte{0xEE});
  s.dialog->getData(back);
  EXPECT_STREQ(reinterpret_cast<const char*>(back.data()), "board!");
  EXPECT_EQ(back[10], std::byte{0}) << "the text is zero-filled to the capacity";
  std::uint16_t got = 0;
  std::memcpy(&got, back.data() + 11, 2);
  EXPECT_EQ(got, 0x0002);

  // Five bytes cannot even hold the 11 of the input line, and getData must throw rather than write
  // past the end.
  std::vector<std::byte> tooSmall(5);
  EXPECT_THROW(s.dialog->getData(tooSmall), std::out_of_range);
}

TEST(TvDialogTest, StaticTextBreaksLinesAndCentres) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // At width 9, "one two" takes 7 columns and "three" no longer fits; "three four" would need 10,
  // so those words are split too. A leading \x03 centres the line: (9 - 3) / 2 gives three blanks.
  // Empty lines are kept, and a word longer than the width is cut at the width.
  const std::vector<Case> cases = {
      {"With multiple devices Magic Mode.\nis not supported.",
       34,
       {"With multiple devices Magic Mode.", "is not supported."}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"\x03"
       "mid",
       9,
       {"   mid"}},
      {"a\n\nb", 5, {"a", "", "b"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
  };
  for (const Case& c : cases) EXPECT_EQ(StaticText::layout(c.text, c.width), c.lines) << c.text;
}

TEST(TvDialogTest, CentredDialogAndTheMoveFlag) {
  Harness h;
  auto d = std::make_unique<Dialog>(Rect(0, 0, 40, 10), "Centred");
  // The option has to be set before the insertion, which is when the position is worked out: (80 -
  // 40) / 2 = 20 across and (23 - 10) / 2 = 6, rounded down, from the top.
  d->options |= ofCentered;
  Dialog* w = h.app.insertWindow(std::move(d));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getBounds(), Rect(20, 6, 60, 16)) << "centred on the 80 x 23 desktop";
  // Dragging the title line moves a window with wfMove ...
  h.screen.drag({40, 7}, {30, 4});
  h.screen.snapshot();
  // Nothing in the script quits the application, so the exception is the normal way out of run
  // here.
  EXPECT_THROW(h.app.run(), ScriptExhausted);
  // The drag went 10 columns left and 3 rows up, and both corners moved by that much, so the size
  // is unchanged.
  EXPECT_EQ(w->getBounds(), Rect(10, 3, 50, 13));
  // ... and leaves one without it where it is.
  w->flags &= std::uint8_t(~wfMove);
  // Starts on the title line at its new place: desktop row 3 is screen row 4.
  h.screen.drag({30, 4}, {50, 10});
  EXPECT_THROW(h.app.run(), ScriptExhausted);
  EXPECT_EQ(w->getBounds(), Rect(10, 3, 50, 13));
}

TEST(TvDialogTest, CloseIconClosesAModelessWindow) {
  Harness h;
  Window* w = h.app.insertWindow(std::make_unique<Window>(Rect(5, 2, 35, 10), "Notes"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(h.screen.find("Notes"), (Point{-1, -1})) << "not painted yet";
  h.app.paint();
  EXPECT_NE(h.screen.find(" Notes "), (Point{-1, -1}));
  // The window's corner is at screen (5, 3), and the close icon is three columns to its right. Do
  // not use w after the run, because the window has then left the desktop.
  h.screen.click({8, 3});
  h.screen.snapshot();
  EXPECT_THROW(h.app.run(), ScriptExhausted);
  EXPECT_EQ(h.app.deskTop()->children().size(), 1u) << "only the background is left";
  EXPECT_EQ(h.screen.find("Notes"), (Point{-1, -1}));
}

TEST(TvDialogTest, ClicksOnCheckBoxesAndRadioButtons) {
  Harness h;
  Dialog d(Rect(0, 0, 60, 10), "Clusters");
  // Three check boxes in two rows: the third goes into a second column.
  auto* boxes = d.insert(std::make_unique<CheckBoxes>(
      Rect(2, 2, 40, 4), std::vector<std::string>{"~N~o interrupt", "GEP~0~", "GEP~1~"}));
  auto* radio = d.insert(std::make_unique<RadioButtons>(
      Rect(2, 5, 20, 8), std::vector<std::string>{"16~4~50", "16~5~50", "~O~ther"}));
  d.selectNext(false);
  h.screen.snapshot();
  h.screen.click({4, 4});   // GEP0 (screen row 4 is dialog row 3)
  // Column 26 is inside the text GEP1, not its brackets: a click on the caption toggles the box
  // too.
  h.screen.click({26, 3});  // GEP1, second column
  h.screen.click({4, 8});   // Other
  h.screen.snapshot();
  // The value goes from 2 (GEP0) to 6 with GEP1, and this second click on GEP0 takes bit 1 away
  // again, leaving 4.
  h.screen.click({4, 4});  // GEP0 again: cleared
  h.screen.key(kbEsc);
  h.app.execView(d);
  EXPECT_EQ(boxes->value(), 0x0004);
  // Radio buttons hold the index of the chosen item rather than a bit mask: Other is item 2.
  EXPECT_EQ(radio->value(), 2);
  // These references point into the screen's own snapshots; no further snapshot is taken while
  // they are in use.
  const std::vector<std::string>& before = h.screen.snapshots().at(0).lines;
  const std::vector<std::string>& after = h.screen.snapshots().at(1).lines;
  EXPECT_EQ(columns(before[3], 0, 40), "║  [ ] No interrupt  [ ] GEP1           ");
  EXPECT_EQ(columns(after[3], 0, 40), "║  [ ] No interrupt  [X] GEP1           ");
  EXPECT_EQ(columns(after[4], 0, 20), "║  [X] GEP0         ");
  EXPECT_EQ(columns(before[6], 0, 20), "║  (•) 16450        ");
  EXPECT_EQ(columns(after[8], 0, 20), "║  (•) Other        ");
  EXPECT_EQ(columns(after[6], 0, 20), "║  ( ) 16450        ");
}

class InvalidView : public View {
 public:
  using View::View;
  // Refuses whatever command it is asked about, so a newly made view of this type fails its check.
  bool valid(Command) override { return false; }
};

class CountingApp : public Application {
 public:
  using Application::Application;
  // Replaces the application's own reaction with a count, so the test can tell how often a view
  // was refused.
  void outOfMemory() override { ++calls; }
  int calls = 0;
};

TEST(TvDialogTest, InvalidNewViewsGoToOutOfMemory) {
  HeadlessScreen screen;
  CountingApp app(screen);
  EXPECT_EQ(app.makeView<InvalidView>(Rect(0, 0, 1, 1)), nullptr);
  EXPECT_EQ(app.calls, 1);
  // An empty pointer is treated like a view that fails its check: the result is null and the count
  // goes up. The good dialog below leaves the count at 2.
  EXPECT_EQ(app.validView(std::unique_ptr<View>()), nullptr);
  EXPECT_EQ(app.calls, 2);
  EXPECT_NE(app.makeView<Dialog>(Rect(0, 0, 10, 5), "ok"), nullptr);
  EXPECT_EQ(app.calls, 2);
}

}  // namespace
