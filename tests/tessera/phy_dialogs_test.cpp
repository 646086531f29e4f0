// The PHY and sequence dialogs on the headless screen: the PHY dialog of
// each model and what it stores into a PHY block, the one-of-three
// interrupt boxes, the element counts of partly entered sequences, the
// command fields dialog, and the read-only dialogs.
#include <gtest/gtest.h>

#include "adapter_window_support.h"
#include "command_fields.h"
#include "phy_shut.h"
#include "phyinfo.h"
#include "qs6700.h"
#include "qs6900_family.h"

using namespace adapter_test;

namespace {

class PhyDialogs : public AdapterFixture {
 protected:
  template <class Block>
  static std::unique_ptr<Block> Phy(PhyInfo record, bool touched) {
    auto block = std::make_unique<Block>(0x0B);
    block->MakeIsAPhy(1);
    block->SetPhyInfo(std::move(record));
    block->SetTouched(touched ? 1 : 0);
    return block;
  }
};

struct PhyCase {
  const char* name;
  std::uint16_t code;  // the controller
  const char* gpr;     // typed into the GPR line
  const char* reset;   // typed into the reset line
  std::vector<std::uint16_t> gprSeq, resetSeq;
  std::vector<std::string> warnings;
};

class PhyDialogCases : public PhyDialogs, public ::testing::WithParamInterface<PhyCase> {};

TEST_P(PhyDialogCases, OkStoresTheSequences) {
  const PhyCase& c = GetParam();
  std::unique_ptr<Device> device = MakeDevice(c.code, 0);
  std::unique_ptr<MediaBlock> block;
  if (c.code == 0x0009)
    block = Phy<QS6700MediaBlock>({}, false);
  else
    block = Phy<QS6950MediaBlock>({}, false);
  screen.snapshot();
  screen.key(tv::altKey('g'));
  screen.type(c.gpr);
  screen.key(tv::altKey('r'));
  screen.type(c.reset);
  screen.post(tv::Event::command(tv::cmOK));
  for (std::size_t i = 0; i < c.warnings.size(); ++i) screen.key(tv::kbEnter);
  const int result = device->OpenPhyWin(block.get());
  EXPECT_EQ(result, c.gprSeq.empty() && c.resetSeq.empty() ? 0 : 1);
  ASSERT_NE(block->GetPhyInfo(), nullptr);
  EXPECT_EQ(block->GetPhyInfo()->gprSeq, c.gprSeq);
  EXPECT_EQ(block->GetPhyInfo()->resetSeq, c.resetSeq);
  EXPECT_EQ(block->GetTouched(), 1);
  EXPECT_TRUE(Shows(screen.snapshots().at(0), "Phy Info"));
}

INSTANTIATE_TEST_SUITE_P(
    Models, PhyDialogCases,
    ::testing::Values(
        PhyCase{"QS6700Bytes", 0x0009, "0102", "ff", {0x01, 0x02}, {0xff}, {}},
        PhyCase{"QS6700HalfByte",
                0x0009,
                "12345",
                "",
                {0x12, 0x34, 0x05},
                {},
                {"The last half-bytes entered in byte field will be extended"}},
        PhyCase{"QS6800Words", 0x0019, "12345678", "abcd", {0x1234, 0x5678}, {0xabcd}, {}},
        PhyCase{"QS6900PartWord",
                0x2019,
                "123456789",
                "",
                {0x1234, 0x5678, 0x0009},
                {},
                {"The last word part entered in word field will be extended"}},
        PhyCase{"QS6950BothEmpty", 0x4019, "", "", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ticking GEP1 while "No interrupt" is ticked leaves GEP1 alone; clearing
// the only ticked box ticks it again; the byte stored follows.
TEST_F(PhyDialogs, InterruptBoxesAreAChoiceOfOne) {
  PhyInfo record;
  record.miiInterrupt = 0;
  auto block = Phy<QS6950MediaBlock>(record, true);
  MeadowPhyInfoWin dialog(true);
  dialog.setData(block.get());
  tv::CheckBoxes& boxes = *dialog.Interrupt();
  EXPECT_EQ(boxes.value(), 0x1);
  tv::Event nothing{};
  boxes.press(2);  // Interrupt on GEP1
  dialog.handleEvent(nothing);
  EXPECT_EQ(boxes.value(), 0x4);
  boxes.press(2);  // cleared again
  dialog.handleEvent(nothing);
  EXPECT_EQ(boxes.value(), 0x4);
  boxes.press(1);  // GEP0
  dialog.handleEvent(nothing);
  EXPECT_EQ(boxes.value(), 0x2);
  dialog.getData(block.get());
  EXPECT_EQ(block->GetPhyInfo()->miiInterrupt, 1);
}

TEST_F(PhyDialogs, AnUnknownInterruptShowsNoInterrupt) {
  PhyInfo record;
  record.miiInterrupt = 7;
  record.gprSeq = {0x0102};
  auto block = Phy<QS6950MediaBlock>(record, true);
  KitePhyInfoWin dialog(true);
  dialog.setData(block.get());
  EXPECT_EQ(dialog.Interrupt()->value(), 0x1);
  EXPECT_EQ(dialog.GprLine()->text(), "0102");
}

// A viewer: no OK or Cancel, disabled lines and boxes, plain labels, and
// Esc changes nothing.
TEST_F(PhyDialogs, ReadOnlyPhyDialogChangesNothing) {
  state.flags.editFlag = 0;
  PhyInfo record;
  record.gprSeq = {0x1111};
  record.miiInterrupt = 2;
  auto block = Phy<QS6950MediaBlock>(record, true);
  std::unique_ptr<Device> device = MakeDevice(0x4019, 0);
  screen.snapshot();
  screen.type("99");
  screen.key(tv::kbEsc);
  EXPECT_EQ(device->OpenPhyWin(block.get()), 0);
  const tv::Snapshot& shot = screen.snapshots().at(0);
  EXPECT_TRUE(Shows(shot, "GPR Sequence")) << ScreenText(shot);
  EXPECT_FALSE(Shows(shot, "Enter hex")) << ScreenText(shot);
  EXPECT_FALSE(Shows(shot, "Cancel")) << ScreenText(shot);
  EXPECT_TRUE(Shows(shot, "1111")) << ScreenText(shot);
  EXPECT_TRUE(Shows(shot, "MII Connector Interrupt")) << ScreenText(shot);
  EXPECT_EQ(block->GetPhyInfo()->gprSeq, std::vector<std::uint16_t>{0x1111});
}

// The command fields: a word shown and stored again unchanged, one flag
// and the sense bit changed, a refused sense bit, the read-only label.
TEST_F(PhyDialogs, CommandFields) {
  QS6950MediaBlock block(3);
  block.SetCommand(0xC0A7);
  CommandFieldsWin shown(true);
  shown.setData(&block);
  EXPECT_EQ(shown.SenseBitLine()->text(), "3");
  EXPECT_EQ(shown.Flags()->value(), CommandFlagMask(0xC0A7));
  shown.getData(&block);
  EXPECT_EQ(block.GetCommand(), 0xC0A7);

  screen.snapshot();
  screen.key(tv::altKey('m'));
  screen.type("9");  // not an octal digit: swallowed
  screen.type("-");
  screen.post(tv::Event::command(tv::cmOK));
  screen.snapshot();
  screen.key(tv::kbEnter);  // the error box
  screen.key(tv::altKey('m'));
  screen.key(tv::kbBack);
  screen.type("5");
  screen.key(tv::altKey('p'));  // CSR6 <PS> off
  screen.post(tv::Event::command(tv::cmOK));
  EXPECT_EQ(RunCommandFields(block, true), 1);
  EXPECT_EQ(block.GetCommand(), 0xC0AA);
  EXPECT_EQ(block.GetTouched(), 1);
  EXPECT_TRUE(Shows(screen.snapshots().at(0), "Command Fields"));
  EXPECT_TRUE(Shows(screen.snapshots().at(1), "Media Sense bit number must be"))
      << ScreenText(screen.snapshots().at(1));

  screen.snapshot();
  screen.key(tv::kbEsc);
  EXPECT_EQ(RunCommandFields(block, false), 0);
  const tv::Snapshot& viewer = screen.snapshots().at(2);
  EXPECT_TRUE(Shows(viewer, "Media Sense bit number")) << ScreenText(viewer);
  EXPECT_FALSE(Shows(viewer, "Cancel")) << ScreenText(viewer);
  EXPECT_EQ(block.GetCommand(), 0xC0AA);
}

// The reset sequence dialog: an empty line gives no words.
TEST_F(PhyDialogs, ResetSequenceCounts) {
  ResetSeqWin dialog(true);
  SeqWords words = {0x1234, 0x5678, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  dialog.setData(words, 2);
  EXPECT_EQ(dialog.Line()->text(), "12345678");
  EXPECT_EQ(dialog.getData(words), 2);
  dialog.Line()->setText("");
  EXPECT_EQ(dialog.getData(words), 0);
}

}  // namespace
