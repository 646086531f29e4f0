// The adapter window on the headless screen: the window of each model on
// decoded data, one change through each of its commands and dialogs, the
// leaf the controller is then written as, Cancel and Esc leaving the image
// as it was, the read-only viewer, the checks with their messages, and
// every bundled template and lab SROM closed with OK unchanged rebuilding
// to the same bytes.
#include <gtest/gtest.h>

#include "adapter_window_support.h"
#include "devinfo.h"
#include "phy_shut.h"
#include "qs6900_family.h"
#include "support/editor_screen.h"

using namespace adapter_test;

namespace {

const Source& SourceOf(const std::string& image) {
  // A created QS6800 template: the lab has no QS6800 board.
  static const Source created{"created", "", {0x0019}};
  if (image == "created") return created;
  for (const Source& source : AllSources())
    if (source.image == image) return source;
  throw std::out_of_range(image);
}

void Down(tv::HeadlessScreen& screen, int times) {
  for (int i = 0; i < times; ++i) screen.key(tv::kbDown);
}
void Command(tv::HeadlessScreen& screen, tv::Command command) {
  screen.post(tv::Event::command(command));
}

// A media dialog confirmed with its port values filled in.
int FillPorts(Device&, MediaBlock* block) {
  block->SetGPPC(0x080f);
  block->SetGPPD(0x0001);
  block->SetTouched(1);
  return 1;
}

// A new MII medium's dialog whose Phy Info makes PHY 0 (address 1) and
// confirms its PHY dialog: the block joins the PHY work list.
int MiiWithNewPhy(Device& device, MediaBlock*) {
  auto phy = std::make_unique<QS6950MediaBlock>(0x0B);
  phy->SetPhyNum(0);
  phy->SetPhyAddr(1);
  phy->MakeIsAPhy(1);
  PhyInfo record;
  record.phyAddr = 1;
  phy->SetPhyInfo(record);
  if (!device.OpenPhyWin(phy.get())) return 1;
  if (!device.phyWorkList) device.phyWorkList.emplace();
  device.phyWorkList->push_back(device.AdoptPhyBlock(std::move(phy)));
  return 1;
}

struct EditCase {
  const char* name;
  const char* image;
  std::size_t controller;
  std::function<int(Device&, MediaBlock*)> media;   // the media dialog
  std::function<void(tv::HeadlessScreen&)> script;  // ends before the window's OK
  const char* leaf;                                 // the controller's leaf after OK
};

const std::vector<EditCase>& EditCases() {
  static const std::vector<EditCase> cases = {
      {"QS6601Connection",
       "templates/qs6601.txt",
       0,
       {},
       [](tv::HeadlessScreen& s) {
         Command(s, cmConnection);
         Down(s, 1);  // TP with Nway
         s.key(tv::kbEnter);
       },
       "000103004109000507060002"},
      {"QS6601Delete",
       "templates/qs6601.txt",
       0,
       {},
       [](tv::HeadlessScreen& s) { Command(s, cmDeleteMedia); },
       "0008024109000507060002"},
      {"QS6601Add", "templates/qs6601.txt", 0, [](Device&, MediaBlock*) { return 1; },
       [](tv::HeadlessScreen& s) {
         Command(s, cmAddMedia);
         s.key(tv::kbEnter);  // the only medium left: TP Full Duplex
       },
       "00080400410900050706000204"},
      {"QS6700ControlByte",
       "templates/qs6700.txt",
       0,
       {},
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('g'));
         s.type("3f");
       },
       "00083f0200089e4002091080"},
      {"QS6700ResetSequence",
       "templates/qs6700.txt",
       0,
       {},
       [](tv::HeadlessScreen& s) {
         Command(s, cmResetSeq);
         s.type("01020304");
         Command(s, tv::cmOK);
       },
       "00081f0300089e400209108086050202010403"},
      {"QS6800AddMedium", "created", 0, FillPorts,
       [](tv::HeadlessScreen& s) {
         Command(s, cmAddMedia);
         s.key(tv::kbEnter);  // BNC, the first medium not used
       },
       "0008028602000f0801008602010f080100"},
      {"QS6800ResetSequence",
       "created",
       0,
       {},
       [](tv::HeadlessScreen& s) {
         Command(s, cmResetSeq);
         s.type("12345678");
         Command(s, tv::cmOK);
       },
       "0008028602000f08010086050234127856"},
      {"QS6900AddMedium", "templates/qs6900.txt", 0, FillPorts,
       [](tv::HeadlessScreen& s) {
         Command(s, cmAddMedia);
         s.key(tv::kbEnter);  // BNC, the first medium not used
       },
       "0008048602000f0805008c024401003f7f08000f0805008804030f0809006d008602010f080100"},
      {"QS6900ResetSequenceOfTheSecondPort",
       "templates/qs6900.txt",
       1,
       {},
       [](tv::HeadlessScreen& s) {
         Command(s, cmResetSeq);
         s.type("00aa");
         Command(s, tv::cmOK);
       },
       "0008048602000f0805008c024401003f7f08000f0805008804030f0809006d00840501aa00"},
      {"QS6900Connection",
       "qs6900.srom",
       0,
       {},
       [](tv::HeadlessScreen& s) {
         Command(s, cmConnection);
         Down(s, 7);  // SYM_SCR (100BaseTx)
         s.key(tv::kbEnter);
       },
       "0300038602000f0805008c024401003f7f08000f0805008804030f0809006d00"},
      {"QS6950PhyShutdown",
       "templates/qs6950-4k.txt",
       0,
       {},
       [](tv::HeadlessScreen& s) {
         Command(s, cmPhyShutdown);
         s.type("abcd");
         s.key(tv::altKey('1'));  // D1 State as well
         Command(s, tv::cmOK);
       },
       "0008048602000f0805008804030f0809006d00840501080085060b01cdab"},
      {"QS6950MiiMediumWithItsPhy", "templates/qs6950-4k.txt", 0, MiiWithNewPhy,
       [](tv::HeadlessScreen& s) {
         Command(s, cmAddMedia);
         Down(s, 7);  // MII TP (10BaseT)
         s.key(tv::kbEnter);
         s.key(tv::altKey('g'));  // the PHY dialog's GPR sequence
         s.type("1234");
         s.key(tv::altKey('0'));  // Interrupt on GEP0
         Command(s, tv::cmOK);
       },
       // PHY 0 (after the non-MII media, before the reset and GPR blocks):
       // GPR sequence 1234h, no reset sequence, capability and TTM 10BaseT,
       // advertised, interrupt on GEP0.
       "0008058602000f0805008804030f0809006d008f030001341200000820000000000801840501080085060901000"
       "0"},
  };
  return cases;
}

class AdapterEdit : public AdapterFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(AdapterEdit, OkStoresTheChangeInTheLeaf) {
  const EditCase& c = GetParam();
  ASSERT_TRUE(Decode(SourceOf(c.image))) << Log();
  ui.onMedia = c.media;
  c.script(screen);
  screen.snapshot();
  Command(screen, tv::cmOK);
  Open(c.controller);
  EXPECT_EQ(Leaf(c.controller), c.leaf) << Log() << ScreenText(screen.snapshots().at(0));
  EXPECT_EQ(screen.pending(), 0u);
}

TEST_P(AdapterEdit, CancelLeavesTheImageAsItWas) {
  const EditCase& c = GetParam();
  ASSERT_TRUE(Decode(SourceOf(c.image))) << Log();
  const SromImage before = Rebuild();
  ui.onMedia = c.media;
  c.script(screen);
  screen.key(tv::kbEsc);
  Open(c.controller);
  EXPECT_EQ(Rebuild(), before) << Log();
  EXPECT_EQ(state.CurrAdap->phyList, std::nullopt);
  EXPECT_EQ(state.CurrAdap->phyWorkList, std::nullopt);
}

// Every bundled template and lab SROM, every controller: the window closed
// with OK unchanged rebuilds to the same bytes, with the edit flag and
// without it.
TEST_F(AdapterFixture, OkWithoutChangesRebuildsTheSameBytes) {
  for (std::uint16_t edit : {1, 0}) {
    for (const Source& source : AllSources()) {
      state.flags.editFlag = edit;
      ASSERT_TRUE(Decode(source)) << source.image << Log();
      const SromImage before = Rebuild();
      for (std::size_t i = 0; i < state.LoadedList.size(); ++i) {
        Command(screen, tv::cmOK);
        Open(i);
      }
      EXPECT_EQ(Rebuild(), before) << source.image << " edit " << edit << "\n" << Log();
      EXPECT_TRUE(ui.log.empty()) << Log();
    }
  }
}

// The window of each model: its title, its buttons, the connection type
// and the media, the address of a board's second port.
TEST_F(AdapterFixture, EachModelsWindow) {
  struct Expect {
    const char* image;
    std::size_t controller;
    std::vector<std::string> shown, hidden;
  };
  const std::vector<Expect> cases = {
      {"templates/qs6601.txt",
       0,
       {"QS6601 Info", "Selected Connection Type", "Powerup & Dynamic Autosense", "Defined media",
        "TP (10BaseT)", "BNC (10Base2)", "AUI (10Base5)", "Connection", "Add", "Delete", "OK"},
       {"ResetSeq...", "PhyShutdown...", "IEEE Address"}},
      {"templates/qs6700.txt",
       0,
       {"QS6700 Info", "General Purpose Control", "1f", "ResetSeq...", "TP (10BaseT)"},
       {"PhyShutdown...", "IEEE Address"}},
      {"qs6900.srom",
       1,
       {"QS6900 Info", "IEEE Address : 02-00-5e-0f-00-03", "ResetSeq...", "SYM_SCR (100BaseTx)",
        "TP Full Duplex (10BaseT)"},
       {"PhyShutdown..."}},
      {"templates/qs6950-4k.txt", 0, {"QS6950 Info", "ResetSeq...", "PhyShutdown..."}, {"QC6900"}},
  };
  for (const Expect& c : cases) {
    ASSERT_TRUE(Decode(SourceOf(c.image))) << Log();
    screen.snapshot();
    screen.key(tv::kbEsc);
    Open(c.controller);
    const tv::Snapshot& shot = screen.snapshots().back();
    for (const std::string& text : c.shown)
      EXPECT_TRUE(Shows(shot, text)) << text << "\n" << ScreenText(shot);
    for (const std::string& text : c.hidden)
      EXPECT_FALSE(Shows(shot, text)) << text << "\n" << ScreenText(shot);
  }
}

// Without the edit flag: no editing buttons, the commands do nothing, a
// medium still opens its (read-only) dialog, and nothing changes.
TEST_F(AdapterFixture, ReadOnlyWindowChangesNothing) {
  state.flags.editFlag = 0;
  ASSERT_TRUE(Decode(SourceOf("templates/qs6950-4k.txt"))) << Log();
  const SromImage before = Rebuild();
  ui.onMedia = [](Device&, MediaBlock* block) {
    block->SetGPPD(0x1234);  // a dialog that would change something
    return 1;
  };
  screen.snapshot();
  for (tv::Command c : {cmDeleteMedia, cmAddMedia, cmResetSeq, cmPhyShutdown, cmConnection})
    Command(screen, c);
  screen.key(tv::kbEnter);  // the focused medium
  screen.snapshot();
  Command(screen, tv::cmOK);
  Open(0);
  const tv::Snapshot& shot = screen.snapshots().at(0);
  EXPECT_TRUE(Shows(shot, "QS6950 Info")) << ScreenText(shot);
  for (const char* text : {"Add ", "Delete", "ResetSeq...", "PhyShutdown..."})
    EXPECT_FALSE(Shows(shot, text)) << text << "\n" << ScreenText(shot);
  EXPECT_TRUE(Shows(shot, "OK")) << ScreenText(shot);
  EXPECT_EQ(ui.log, std::vector<std::string>{"media dialog"});
  EXPECT_EQ(Rebuild(), before);
}

TEST_F(AdapterFixture, TheQS6700ControlLabelIsPlainTextWhenReadOnly) {
  state.flags.editFlag = 0;
  ASSERT_TRUE(Decode(SourceOf("templates/qs6700.txt"))) << Log();
  screen.snapshot();
  screen.key(tv::kbEsc);
  Open(0);
  EXPECT_TRUE(Shows(screen.snapshots().at(0), "General Purpose Control"));
}

// The checks of the window and its sequence dialogs, by their messages.
TEST_F(AdapterFixture, Messages) {
  struct Check {
    const char* image;
    std::function<void(tv::HeadlessScreen&)> script;  // ends with the box shown
    const char* message;
    int escapes;  // after the box: the dialogs still open
  };
  const std::vector<Check> checks = {
      {"templates/qs6601.txt",
       [](tv::HeadlessScreen& s) {
         Command(s, cmAddMedia);
         s.key(tv::kbEnter);  // the fourth and last medium
         Command(s, cmAddMedia);
       },
       "All media have been used", 1},
      {"templates/qs6950-4k.txt",
       [](tv::HeadlessScreen& s) {
         Command(s, cmPhyShutdown);
         s.key(tv::altKey('l'));  // Link Fail off
         s.key(tv::altKey('3'));  // D3 off: no state left
         Command(s, tv::cmOK);
       },
       "Must apply GPR Sequence at least at one state", 2},
      {"templates/qs6900.txt",
       [](tv::HeadlessScreen& s) {
         Command(s, cmResetSeq);
         s.type("12-4");
         Command(s, tv::cmOK);
       },
       "A sequence is entered in hexadecimal digits only", 2},
      {"templates/qs6700.txt",
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('g'));
         s.type("-1");
         Command(s, tv::cmOK);
       },
       "General Purpose Control must be between 0 and ff", 1},
  };
  for (const Check& c : checks) {
    ASSERT_TRUE(Decode(SourceOf(c.image))) << Log();
    const SromImage before = Rebuild();
    ui.onMedia = [](Device&, MediaBlock*) { return 1; };
    c.script(screen);
    screen.snapshot();
    screen.key(tv::kbEnter);  // the error box
    for (int i = 0; i < c.escapes; ++i) screen.key(tv::kbEsc);
    Open(0);
    // The error box over the window (its first words; the box wraps it).
    const tv::Snapshot& shot = screen.snapshots().back();
    EXPECT_TRUE(Shows(shot, "Error")) << ScreenText(shot);
    EXPECT_TRUE(Shows(shot, std::string(c.message).substr(0, 20))) << c.message << "\n"
                                                                   << ScreenText(shot);
    EXPECT_NE(std::find(ui.log.begin(), ui.log.end(), std::string("error: ") + c.message),
              ui.log.end())
        << Log();
    EXPECT_EQ(Rebuild(), before);
    ASSERT_EQ(screen.pending(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterEdit, ::testing::ValuesIn(EditCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
