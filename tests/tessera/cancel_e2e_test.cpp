// Cancel and Esc store nothing, end to end: the real editor on a real
// terminal (a tmux pane) on a copy of the example lab reads a board and
// writes it once; then a sub-dialog is confirmed or a question answered
// inside a dialog that is cancelled, and a second Write leaves the board's
// SROM byte for byte as the first one did (as the board was, for a board
// whose data asks nothing to be added). And Write refuses data whose tuples
// the board's SROM cannot hold, or whose boot ROM pointer was never
// entered: the message is on the screen and the SROM keeps every byte.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/editor_terminals.h"
#include "support/lab_copy.h"
#include "support/program_wrapper.h"
#include "support/run_program.h"
#include "support/tmux_pane.h"
#include "switch.h"

namespace {

// tmux keys (or literal text), then the text to wait for (none: a short
// pause).
struct Step {
  std::string keys;
  std::string waitFor;
  bool literal = false;
};

struct Case {
  const char* name;
  int number;               // the board in the editor's list of SROMs
  const char* srom;         // its image file
  bool magicQuestion;       // the reading's "No Magic Packet data" question is answered Yes
  std::vector<Step> steps;  // from the header window back to it
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The QS6900's SYM medium: the command fields confirmed with CSR6 <PS>
// ticked off (command 006Dh would become 006Ch), the medium's dialog then
// left with `end`, the adapter window with O~K~.
std::vector<Step> CommandFieldsThen(const char* end) {
  return {{"Enter", "QS6900 Info"},
          {"M-f", ""},
          {"Down", ""},
          {"Down", ""},
          {"Enter", "Media Info"},
          {"M-m", "Command Fields"},
          {"M-p", ""},
          {"M-k", ""},
          {end, "QS6900 Info"},
          {"M-k", "Adapters sharing SROM"}};
}

const Case kCases[] = {
    {"QS6900_command_fields_then_Escape", 3, "qs6900.srom", false, CommandFieldsThen("Escape")},
    {"QS6900_command_fields_then_Cancel", 3, "qs6900.srom", false, CommandFieldsThen("M-c")},
    // The 1K QS6900 keeps its tuples in the boot ROM: moving them to the
    // SROM (which would make the image a 4K one), then Cancel.
    {"QS6900_tuples_moved_to_the_SROM_then_Cancel",
     3,
     "qs6900.srom",
     false,
     {{"M-i", "move them to"}, {"y", "Tuples Offset..."}, {"M-c", "Adapters sharing SROM"}}},
    // The QS6950 keeps them in its SROM: moving them to the boot ROM (a CIS
    // pointer 00000007h with no CardBus data), then Escape.
    {"QS6950_tuples_moved_to_the_boot_ROM_then_Escape",
     4,
     "qs6950.srom",
     false,
     {{"M-i", "move them to"}, {"y", "CardBus..."}, {"Escape", "Adapters sharing SROM"}}},
    // A Magic Packet address, a command bit and a password too short: the
    // dialog shown again after "Magic Password not complete.", then Cancel.
    {"QS6950_magic_block_after_the_short_password_then_Cancel",
     4,
     "qs6950.srom",
     true,
     {{"M-m", "Magic Command Bits"},
      {"aabbccddeeff", "aabbccddeeff", true},
      {"M-b", ""},
      {"M-p", ""},
      {"M-e", ""},
      {"Tab", ""},
      {"1122", "1122", true},
      {"M-k", "Enter full password"},
      {"Enter", "Magic Command Bits"},
      {"M-c", "Adapters sharing SROM"}}},
    // Every power state ticked off: "Must apply GPR Sequence at least at one
    // state", the dialog again, Cancel; the adapter window closed with O~K~.
    {"QS6950_phy_shutdown_without_a_state_then_Cancel",
     4,
     "qs6950.srom",
     false,
     {{"Enter", "QS6950 Info"},
      {"M-p", "Phy Shutdown"},
      {"M-l", ""},
      {"M-3", ""},
      {"M-k", "Must apply GPR Sequence"},
      {"Enter", ""},
      {"M-c", "QS6950 Info"},
      {"M-k", "Adapters sharing SROM"}}},
};

class CancelLab : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    // The legacy QS6601 and the blank QS6950 get current images, so that
    // the editor lists the boards as burnline's map numbers them.
    ASSERT_EQ(lab.Burnline({"srom=3", "template=templates/qs6601.txt"}, "yn").exit_code, 0);
    ASSERT_EQ(lab.Burnline({"srom=1", "template=templates/qs6950-4k.txt"}).exit_code, 0);
  }

  std::string Srom(const char* name) const { return ReadFile(lab.path(name)); }

  // The editor in engineering mode with board `number` read; the reading's
  // questions answered No, but Yes to the Magic Packet one when asked.
  std::unique_ptr<TmuxPane> ReadBoard(int number, bool magicQuestion) {
    auto pane = std::make_unique<TmuxPane>(
        TESSERA_PATH, std::vector<std::string>{tessera::MakeFlags().front().keyword},
        std::vector<std::string>{"SROM_MACHINE=" + lab.path("machine.json")}, lab.path(""));
    EXPECT_TRUE(pane->WaitFor("tessera 1.0")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("F10 Menu")) << pane->Screen();
    pane->Keys("M-r");
    EXPECT_TRUE(pane->WaitFor("Read Device")) << pane->Screen();
    pane->Keys("r");
    EXPECT_TRUE(pane->WaitFor("Available SROMs")) << pane->Screen();
    for (int i = 1; i < number; ++i) pane->Keys("Down");
    pane->Keys("Enter");
    EXPECT_TRUE(AnsweringNoUntil(*pane, "Adapters sharing SROM",
                                 magicQuestion ? "No Magic Packet data" : ""))
        << pane->Screen();
    return pane;
  }
  static void Do(TmuxPane& pane, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      pane.Keys(step.keys, step.literal);
      if (step.waitFor.empty())
        std::this_thread::sleep_for(Scaled(std::chrono::milliseconds(150)));
      else
        EXPECT_TRUE(pane.WaitFor(step.waitFor)) << step.waitFor << "\n" << pane.Screen();
    }
  }
  // Read menu, Write, and Yes to the overwrite question when `asked`.
  static void Write(TmuxPane& pane, bool asked = true) {
    pane.Keys("M-r");
    EXPECT_TRUE(pane.WaitFor("Write")) << pane.Screen();
    pane.Keys("Up");
    pane.Keys("Enter");
    if (!asked) return;
    EXPECT_TRUE(pane.WaitFor("Are you sure you want to overwrite")) << pane.Screen();
    pane.Keys("y");
  }

  LabCopy lab;
};

class CancelLabTable : public CancelLab, public ::testing::WithParamInterface<Case> {};

TEST_P(CancelLabTable, WriteAfterTheCancelledDialogWritesTheSameBytes) {
  const Case& c = GetParam();
  const std::string board = Srom(c.srom);
  std::string first;
  {
    auto pane = ReadBoard(c.number, c.magicQuestion);
    Write(*pane);
    EXPECT_TRUE(pane->WaitFor("Data written OK")) << pane->Screen();
    pane->Keys("Enter");
    first = Srom(c.srom);
    // Written unchanged, a board is byte for byte as it was; the Magic
    // Packet block asked for is added empty.
    if (!c.magicQuestion) {
      EXPECT_EQ(first, board);
    }
    ASSERT_TRUE(pane->WaitFor("Adapters sharing SROM")) << pane->Screen();
    Do(*pane, c.steps);
    Write(*pane);
    EXPECT_TRUE(pane->WaitFor("Data written OK")) << pane->Screen();
    pane->Keys("Enter");
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  EXPECT_EQ(Srom(c.srom), first);
}

INSTANTIATE_TEST_SUITE_P(TheDialogsOfTheLab, CancelLabTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Write refuses what the board cannot take, before it asks to overwrite
// the board or writes a word: the message is on the screen and the SROM
// keeps every byte.
struct Refusal {
  const char* name;
  int number;
  const char* srom;
  std::vector<Step> steps;           // from the header window back to it
  bool asked;                        // the overwrite question comes first
  std::vector<const char*> message;  // parts of the error box
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

const Refusal kRefusals[] = {
    // The 1K QS6900 with its tuples moved into the SROM and the ID block
    // confirmed: the image is a 4K one now, the board's part is 1K.
    {"QS6900_tuples_in_a_1K_SROM",
     3,
     "qs6900.srom",
     {{"M-i", "move them to"}, {"y", "Tuples Offset..."}, {"M-k", "Adapters sharing SROM"}},
     true,
     {"The tuples are located in SROM", "no room for them",
      "Read Device again and locate them in BOOT ROM", "Data not written"}},
    // The QS6950's tuples moved to the boot ROM and the ID block confirmed
    // without its CardBus data: the CIS pointer would be 00000007h.
    {"QS6950_boot_ROM_pointer_never_entered",
     4,
     "qs6950.srom",
     {{"M-i", "move them to"}, {"y", "CardBus..."}, {"M-k", "Adapters sharing SROM"}},
     false,
     {"You must first enter Cardbus data"}},
};

class WriteRefusal : public CancelLab, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WriteRefusal, TheMessageIsShownAndTheSromKeepsEveryByte) {
  const Refusal& r = GetParam();
  const std::string board = Srom(r.srom);
  {
    auto pane = ReadBoard(r.number, false);
    Do(*pane, r.steps);
    Write(*pane, r.asked);
    EXPECT_TRUE(pane->WaitFor(r.message.back())) << pane->Screen();
    const std::string screen = pane->Screen();
    for (const char* part : r.message)
      EXPECT_NE(screen.find(part), std::string::npos) << part << "\n" << screen;
    EXPECT_EQ(screen.find("Data written OK"), std::string::npos) << screen;
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("Adapters sharing SROM")) << pane->Screen();
    EXPECT_EQ(pane->Screen().find("Data written OK"), std::string::npos) << pane->Screen();
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  EXPECT_EQ(Srom(r.srom), board);
}

INSTANTIATE_TEST_SUITE_P(TheBoardsOfTheLab, WriteRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
