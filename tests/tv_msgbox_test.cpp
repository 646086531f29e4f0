// Message boxes: the 40 x 9 box centred on the desktop (or a given
// rectangle), its title by kind, its buttons by flags, and the command that
// each way of leaving it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tv_harness.h"

namespace {

using namespace tv;
using tvtest::Harness;

TEST(TvMessageBoxTest, ErrorBoxIsCentredFortyByNine) {
  Harness h;
  // The desktop is 80 x 23, the screen less the menu bar and the status line: (80 - 40) / 2 = 20
  // and (23 - 9) / 2 = 7.
  EXPECT_EQ(messageBoxBounds(), Rect(20, 7, 60, 16)) << "desktop coordinates";
  // messageBox returns after the box has been answered, so the picture and the key have to be
  // queued before the call. It takes no application as an argument but uses the current one, which
  // is why a Harness must exist.
  h.screen.snapshot();
  h.screen.key(kbEnter);
  EXPECT_EQ(messageBox("Out of memory", mfError | mfOKButton), cmOK);
  // The desktop starts on screen row 1: the box takes rows 8-16, columns 20-59.
  const std::vector<std::string> expected = {
      "╔═[■]═══════════ Error ════════════════╗", "║                                      ║",
      "║  Out of memory                       ║", "║                                      ║",
      "║                                      ║", "║                                      ║",
      "║                 OK    ▄              ║", "║               ▀▀▀▀▀▀▀▀▀              ║",
      "╚══════════════════════════════════════╝",
  };
  const Snapshot& s = h.screen.snapshots().at(0);
  std::vector<std::string> box;
  for (int y = 8; y < 17; ++y) {
    std::u32string row = decodeUtf8(s.lines[std::size_t(y)]);
    std::string part;
    for (int x = 20; x < 60; ++x) appendUtf8(part, row[std::size_t(x)]);
    box.push_back(part);
  }
  EXPECT_EQ(box, expected);
  EXPECT_EQ(decodeUtf8(s.lines[7])[20], U'░') << "nothing of the box above row 8";
  // Column 38 is the "O" of OK: offset 18 in the box plus the box's left edge at 20.
  EXPECT_EQ(s.attrAt({38, 14}), 0x2F) << "the only button has the focus";
}

TEST(TvMessageBoxTest, TitleByKind) {
  struct Case {
    std::uint16_t kind;
    const char* title;
  };
  for (const Case& c : {Case{mfError, " Error "}, Case{mfWarning, " Warning "},
                        Case{mfInformation, " Information "}, Case{mfConfirmation, " Confirm "}}) {
    // A new harness for each kind, so that the picture is at index 0 every time.
    Harness h;
    h.screen.snapshot();
    h.screen.key(kbEsc);
    // Esc gives cmCancel even though the box has just an OK button.
    EXPECT_EQ(messageBox("text", c.kind | mfOKButton), cmCancel);
    EXPECT_NE(h.screen.snapshots().at(0).lines[8].find(c.title), std::string::npos) << c.title;
  }
}

TEST(TvMessageBoxTest, ButtonsByFlagsInTheirOrder) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::string buttonRow;  // columns 20-59 of screen row 14
  };
  // Buttons stand 12 columns apart and the row is centred as a whole. The right shadow is at
  // offset 24 for one button, at 18 and 30 for two, and at 12, 24 and 36 for three. The order is
  // Yes before No, and Cancel last.
  const std::vector<Case> cases = {
      {"ok", mfOKButton, "║                 OK    ▄              ║"},
      {"yes_no", mfYesButton | mfNoButton, "║           Yes   ▄     No    ▄        ║"},
      {"yes_no_cancel", mfYesNoCancel, "║     Yes   ▄     No    ▄   Cancel  ▄  ║"},
      {"ok_cancel", mfOKCancel, "║           OK    ▄   Cancel  ▄        ║"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.screen.snapshot();
    h.screen.key(kbEsc);
    messageBox("?", mfInformation | c.flags);
    std::u32string row = decodeUtf8(h.screen.snapshots().at(0).lines[14]);
    std::string part;
    for (int x = 20; x < 60; ++x) appendUtf8(part, row[std::size_t(x)]);
    EXPECT_EQ(part, c.buttonRow) << c.name;
  }
}

TEST(TvMessageBoxTest, ResultOfEachWayOut) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::vector<KeyCode> keys;
    Command result;
  };
  // The first button starts with the focus, Tab moves it to the right, and Enter or Space presses
  // the focused button. A hot letter works without Alt, since nothing in the box takes text. The
  // letter for OK is "k", not "o".
  const std::vector<Case> cases = {
      {"enter_takes_the_first_button", mfYesNoCancel, {kbEnter}, cmYes},
      {"alt_n", mfYesNoCancel, {altKey('n')}, cmNo},
      {"letter_alone", mfYesButton | mfNoButton, {'n'}, cmNo},
      {"letter_y", mfYesButton | mfNoButton, {'y'}, cmYes},
      {"esc_is_cancel_without_a_cancel_button", mfYesButton | mfNoButton, {kbEsc}, cmCancel},
      {"tab_then_enter", mfYesNoCancel, {kbTab, kbEnter}, cmNo},
      {"tab_to_cancel", mfYesNoCancel, {kbTab, kbTab, kbSpace}, cmCancel},
      {"ok", mfOKButton, {'k'}, cmOK},
  };
  for (const Case& c : cases) {
    Harness h;
    for (KeyCode k : c.keys) h.screen.key(k);
    EXPECT_EQ(messageBox("Really?", mfWarning | c.flags), c.result) << c.name;
    // The desktop has one child of its own in a fresh harness, so a count of 1 means that the box
    // was removed again.
    EXPECT_EQ(h.app.deskTop()->children().size(), 1u) << c.name << ": the box is gone";
  }
}

TEST(TvMessageBoxTest, GivenRectangleAndLineEnds) {
  Harness h;
  h.screen.snapshot();
  h.screen.click({40, 12});  // the OK button: desktop row 11, columns 35-43
  const Rect r(10, 2, 70, 14);
  EXPECT_EQ(messageBox(r, "Tuples are located in SROM.\nWould you like to move them to\nBOOT ROM ?",
                       mfWarning | mfOKButton),
            cmOK);
  const Snapshot& s = h.screen.snapshots().at(0);
  EXPECT_NE(s.lines[3].find(" Warning "), std::string::npos) << "top line at desktop row 2";
  // The breaks come from the line ends in the text, not from the width: the second and third lines
  // together would fit in the 60 columns. The text starts two rows below the frame's top row, 2 +
  // 1 + 2 = 5 on the screen.
  const std::vector<std::pair<int, std::string>> lines = {
      {5, "Tuples are located in SROM."}, {6, "Would you like to move them to"}, {7, "BOOT ROM ?"}};
  for (const auto& [y, text] : lines) {
    std::u32string row = decodeUtf8(s.lines[std::size_t(y)]);
    std::string part;
    // Three columns in from the box's left edge at 10: the frame and two blanks. Using the byte
    // size as a width works because these texts are plain ASCII.
    for (int x = 13; x < 13 + int(text.size()); ++x) appendUtf8(part, row[std::size_t(x)]);
    EXPECT_EQ(part, text);
  }
}

TEST(TvMessageBoxTest, WithoutAnApplicationTheAnswerIsCancel) {
  // No Harness here on purpose of the case: with no current application the call returns at once
  // instead of waiting for a key. This also requires that earlier tests left no application
  // behind.
  EXPECT_EQ(Application::current(), nullptr);
  EXPECT_EQ(messageBox("nobody sees this", mfError | mfOKButton), cmCancel);
}

}  // namespace
