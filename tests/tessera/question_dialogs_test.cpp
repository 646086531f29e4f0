// The two question dialogs of the decoding on the headless screen: what
// they show and what each answer means.
#include <gtest/gtest.h>

#include "editor_ui.h"
#include "rom_app.h"
#include "support/model_fixture.h"
#include "switch.h"
#include "tv/headless_screen.h"

using namespace tessera;

namespace {

// The state outlives the cases of one test, while each case builds its own screen, UI and
// application.
class QuestionDialogs : public ::testing::Test {
 protected:
  void TearDown() override { state.TemplateList.clear(); }
  // Ends each screen row with a newline, so a searched text must lie within one row to be found.
  static std::string Joined(const tv::Snapshot& shot) {
    std::string text;
    for (const std::string& line : shot.lines) text += line + "\n";
    return text;
  }

  EditorState state;
};

TEST_F(QuestionDialogs, TuplesLocationTheBootRomUnlessTheSromIsChosen) {
  struct Case {
    tv::KeyCode key;
    bool inSrom;
  };
  // Enter and Esc both give the boot ROM, so only an explicit 's' returns true.
  const Case cases[] = {{tv::kbEnter, false}, {tv::kbEsc, false}, {'b', false}, {'s', true}};
  for (const Case& c : cases) {
    tv::HeadlessScreen screen;
    EditorUi ui;
    ROMApp app(screen, state);
    // The snapshot and the key are queued before the call, since the dialog takes them while it
    // runs; the snapshot comes first, to catch the dialog still open.
    screen.snapshot();
    screen.key(c.key);
    EXPECT_EQ(TTuplesLocation(), c.inSrom) << c.key;
    const std::string shown = Joined(screen.snapshots().at(0));
    EXPECT_NE(shown.find("Tuples Location"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Where will the Tuples be located?"), std::string::npos);
    EXPECT_NE(shown.find("BROM"), std::string::npos);
    EXPECT_NE(shown.find("SROM"), std::string::npos);
  }
}

TEST_F(QuestionDialogs, SpaceForMagicSavesAsBigUnlessLeavesAreToBeDeleted) {
  struct Case {
    tv::KeyCode key;
    bool big;
  };
  // Here Enter and Esc differ: Enter saves as big, but Esc counts as Delete Leaves.
  const Case cases[] = {{tv::kbEnter, true}, {'s', true}, {'d', false}, {tv::kbEsc, false}};
  for (const Case& c : cases) {
    tv::HeadlessScreen screen;
    EditorUi ui;
    ROMApp app(screen, state);
    screen.snapshot();
    screen.key(c.key);
    EXPECT_EQ(TSpaceForMagic(), c.big) << c.key;
    const std::string shown = Joined(screen.snapshots().at(0));
    EXPECT_NE(shown.find("Info leaves size exceed byte #93."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Save as 4K"), std::string::npos);
    EXPECT_NE(shown.find("Delete Leaves"), std::string::npos);
  }
}

// Through the seam, as the offset check of a 1K image with a Magic Packet
// block asks it.
TEST_F(QuestionDialogs, TheLeafCheckAsksThroughTheDialog) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  // The question needs magic mode on and a small image; offset 100 lies past byte 93, so 's' makes
  // CheckOffset return 1 and turn BigSROM on.
  state.flags.EnableMagicMode = 1;
  state.flags.BigSROM = 0;
  screen.key('s');
  EXPECT_EQ(CheckOffset(state.flags, 100), 1);
  EXPECT_EQ(state.flags.BigSROM, 1);
}

}  // namespace
