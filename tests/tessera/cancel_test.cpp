// Cancel and Esc store nothing: every dialog whose sub-dialogs or questions
// change the data, on the headless screen with the editor's own dialogs and
// message boxes. Inside, a sub-dialog is confirmed or a question answered;
// outside, the dialog is then cancelled (with ~C~ancel and with Esc), and the
// data rebuilds to the bytes it rebuilt to before, with the editor's image
// as it was. Confirmed outside instead, the same steps change the bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "crc.h"
#include "devinfo.h"
#include "editor_ui.h"
#include "id_block_commands.h"
#include "id_block_support.h"
#include "phy_shut.h"

using namespace blocktest;

namespace {

using Script = std::function<void(tv::HeadlessScreen&)>;
constexpr tv::KeyCode kOK = tv::altKey('K');
constexpr tv::KeyCode kCancel = tv::altKey('C');

void Retype(tv::HeadlessScreen& s, const std::string& text) {
  s.keys({tv::kbEnd});
  for (int i = 0; i < 12; ++i) s.key(tv::kbBack);
  s.type(text);
}
void Command(tv::HeadlessScreen& s, tv::Command command) {
  s.post(tv::Event::command(command));
}
void Down(tv::HeadlessScreen& s, int times) {
  for (int i = 0; i < times; ++i) s.key(tv::kbDown);
}

class CancelOutside : public BlockDialogs {};

constexpr tv::Command kAdapterList = 0;

struct Case {
  const char* name;
  std::function<void(CancelOutside&)> data;
  // The header window's command that opens the dialog; kAdapterList: the
  // steps inside open the first controller's adapter window from the list.
  tv::Command open;
  Script inside;  // the sub-dialog confirmed, the question answered
  Script ok;      // the dialog confirmed instead of cancelled
  std::vector<tv::KeyCode> ends = {kCancel, tv::kbEsc};
  Script after;           // what the enclosing window needs to close with O~K~
  bool okChanges = true;  // confirmed, the steps change the bytes
};

void Board6950(CancelOutside& t) {
  t.Decode(BundledBytes("templates/qs6950-4k.txt"), {0x4119}, 1, 1);
}
// A QS6950 board whose leaf holds TP, then an MII PHY 0 with 10BaseT HDX
// and FDX and the PHY's one-word reset sequence 1234h.
void Board6950Mii(CancelOutside& t) {
  const std::uint8_t leaf[] = {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05,
                               0x00, 0x8f, 0x03, 0x00, 0x00, 0x01, 0x34, 0x12, 0x00,
                               0x18, 0x60, 0x00, 0x00, 0x10, 0x00, 0x18, 0x01};
  SromImage image{};
  image[18] = 4;  // format version
  image[19] = 1;  // one controller
  const std::uint8_t address[] = {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x01};
  std::copy(std::begin(address), std::end(address), image.begin() + 20);
  image[27] = 30;  // its leaf
  std::copy(std::begin(leaf), std::end(leaf), image.begin() + 30);
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  t.Decode(std::vector<std::uint8_t>(image.begin(), image.begin() + 128), {0x4119}, 1, 1);
}
void Board6900(CancelOutside& t) {
  t.Decode(BundledBytes("qs6900.srom"), {0x2019, 0x2019}, 1, 1);
}
// The adapter window of the first controller, from the header window's list.
void OpenAdapter(tv::HeadlessScreen& s) {
  s.key(tv::kbEnter);
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"ID_block_tuples_moved_to_the_boot_ROM",
       [](CancelOutside& t) {
         Board6950(t);
         t.state.flags.ChangeTuples = 1;
       },
       cmIDBlock, [](tv::HeadlessScreen& s) { s.key('y'); },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      {"ID_block_tuples_moved_to_the_SROM",
       [](CancelOutside& t) {
         Board6900(t);
         t.state.flags.ChangeTuples = 1;
       },
       cmIDBlock, [](tv::HeadlessScreen& s) { s.key('y'); },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      {"ID_block_CardBus_pointer", Board6900, cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('B'));
         Retype(s, "00001230");
         s.key(tv::altKey('R'));
         Retype(s, "f");
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      {"ID_block_tuples_offsets", [](CancelOutside& t) { t.DualFunctionTemplate(true); }, cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('T'));
         s.type("88");
         s.key(tv::altKey('M'));
         s.type("190");
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      // The Ethernet offset passes, the modem offset is refused, and the
      // offsets dialog shown again is left with Esc: neither is stored, so
      // O~K~ of the ID block changes nothing either.
      {"ID_block_modem_offset_refused_then_Esc",
       [](CancelOutside& t) { t.DualFunctionTemplate(true); },
       cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('T'));
         s.type("88");
         s.key(tv::altKey('M'));
         s.type("78");
         s.key(kOK);
         s.key(tv::kbEnter);  // "Modem Tuples Offset must be greater than 80h"
         s.key(tv::kbEsc);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); },
       {kCancel, tv::kbEsc},
       {},
       false},
      {"ID_block_function_0_and_boot_ROM_size",
       [](CancelOutside& t) { t.DualFunctionTemplate(true); }, cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('0'));
         s.key(tv::altKey('P'));
         s.key(kOK);
         Retype(s, "64");
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      {"ID_block_function_1", [](CancelOutside& t) { t.DualFunctionTemplate(true); }, cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('1'));
         Retype(s, "16");
         s.key(tv::altKey('W'));
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      {"ID_block_miscellaneous_options", [](CancelOutside& t) { t.DualFunctionTemplate(false); },
       cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('F'));
         s.key(tv::altKey('G'));
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      {"ID_block_modem_info_and_type", [](CancelOutside& t) { t.DualFunctionTemplate(true); },
       cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('M'));
         s.type("5a");
         s.key(tv::altKey('T'));
         s.key(tv::altKey('4'));  // 16450
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      // The modem type chosen, then "Modem Info" cancelled: the type is not
      // stored, so O~K~ of the ID block changes nothing either.
      {"ID_block_modem_type_then_modem_info_cancelled",
       [](CancelOutside& t) {
         t.DualFunctionTemplate(true);
         t.state.CurrInfo.modemSubClass = 0x0c;
         t.state.CurrInfo.modemInterface = 0x0d;
       },
       cmIDBlock,
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('M'));
         s.type("5a");
         s.key(tv::altKey('T'));
         s.key(tv::altKey('4'));
         s.key(kCancel);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); },
       {kCancel, tv::kbEsc},
       {},
       false},
      // A new address and command bit, a password too short: the dialog is
      // shown again holding them.
      {"Magic_block_after_the_short_password",
       [](CancelOutside& t) {
         t.DualFunctionTemplate(false, true);
         std::array<std::uint8_t, 32>& block = t.state.CurrInfo.magicBlock;
         const std::uint8_t address[] = {0x08, 0x00, 0x2b, 0x01, 0x02, 0x03};
         std::copy(std::begin(address), std::end(address), block.begin() + 6);
         block[12] = 0x81;
         t.state.flags.ValidMagicData = 1;
       },
       cmMagicBlock,
       [](tv::HeadlessScreen& s) {
         s.type("aabbccddeeff");
         s.key(tv::altKey('B'));
         s.key(tv::altKey('P'));
         s.key(tv::altKey('E'));
         s.key(tv::kbTab);
         s.type("1122");
         s.key(kOK);
         s.key(tv::kbEnter);  // "Magic Password not complete."
       },
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('E'));
         s.key(tv::kbTab);
         Retype(s, "112233445566");
         s.key(kOK);
       }},
      // The command fields of the QS6900's SYM medium: CSR6 <PS> off.
      {"Media_info_command_fields_of_a_SYM_medium",
       Board6900,
       kAdapterList,
       [](tv::HeadlessScreen& s) {
         OpenAdapter(s);
         s.key(tv::altKey('F'));
         Down(s, 2);
         s.key(tv::kbEnter);
         s.key(tv::altKey('M'));
         s.key(tv::altKey('P'));
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); },
       {kCancel, tv::kbEsc},
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      // The PHY of an MII medium: its reset sequence changed through Phy Info.
      {"Media_info_phy_info_of_an_MII_medium",
       Board6950Mii,
       kAdapterList,
       [](tv::HeadlessScreen& s) {
         OpenAdapter(s);
         s.key(tv::altKey('F'));
         Down(s, 1);
         s.key(tv::kbEnter);
         s.key(tv::altKey('I'));
         s.key(tv::altKey('R'));
         Retype(s, "5678");
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); },
       {kCancel, tv::kbEsc},
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      // A new MII medium (eighth in Add's list) whose PHY block gets a reset
      // sequence through Phy Info.
      {"Media_info_phy_info_of_a_new_MII_medium",
       Board6950,
       kAdapterList,
       [](tv::HeadlessScreen& s) {
         OpenAdapter(s);
         Command(s, cmAddMedia);
         Down(s, 7);
         s.key(tv::kbEnter);
         s.key(tv::altKey('I'));
         s.key(tv::altKey('R'));
         s.type("1234");
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); },
       {kCancel, tv::kbEsc},
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      // Every state ticked off: the dialog is shown again after its message.
      {"Phy_shutdown_without_a_state",
       Board6950,
       kAdapterList,
       [](tv::HeadlessScreen& s) {
         OpenAdapter(s);
         Command(s, cmPhyShutdown);
         s.key(tv::altKey('l'));
         s.key(tv::altKey('3'));
         s.key(kOK);
         s.key(tv::kbEnter);  // "Must apply GPR Sequence at least at one state"
       },
       [](tv::HeadlessScreen& s) {
         s.key(tv::altKey('l'));
         s.key(kOK);
       },
       {kCancel, tv::kbEsc},
       [](tv::HeadlessScreen& s) { s.key(kOK); }},
      // The window itself: its sub-dialogs' values go with it (Esc only: it
      // has no ~C~ancel).
      {"Adapter_window_reset_sequence",
       Board6950,
       kAdapterList,
       [](tv::HeadlessScreen& s) {
         OpenAdapter(s);
         Command(s, cmResetSeq);
         s.type("00080010");
         s.key(kOK);
       },
       [](tv::HeadlessScreen& s) { s.key(kOK); },
       {tv::kbEsc}},
  };
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class CancelOutsideTable : public CancelOutside, public ::testing::WithParamInterface<Case> {};

TEST_P(CancelOutsideTable, CancelledOutsideTheDataRebuildsToTheSameBytes) {
  const Case& c = GetParam();
  // kbNoKey: the dialog confirmed with O~K~.
  std::vector<tv::KeyCode> ends = c.ends;
  ends.push_back(tv::kbNoKey);
  for (const tv::KeyCode end : ends) {
    SCOPED_TRACE(end == tv::kbNoKey ? "OK" : tv::keyName(end));
    Editor e{state};
    c.data(*this);
    const SromImage before = Rebuild();
    const SromImage image = state.SROMContents;
    const int bigSrom = state.flags.BigSROM;
    {
      EditorUi dialogs{&state};  // the editor's dialogs and message boxes
      ROMHeader(e.app, state);
      if (c.open != kAdapterList) Command(e.screen, c.open);
      c.inside(e.screen);
      if (end == tv::kbNoKey)
        c.ok(e.screen);
      else
        e.screen.key(end);
      if (c.after) c.after(e.screen);
      e.screen.snapshot();
      Command(e.screen, tv::cmQuit);
      e.app.run();
    }
    EXPECT_EQ(e.screen.pending(), 0u) << "every key reached its dialog";
    const tv::Snapshot& shot = e.screen.snapshots().back();
    EXPECT_TRUE(Shows(shot, "Adapters sharing SROM")) << "back in the header window\n"
                                                      << Screen(shot);
    if (end == tv::kbNoKey) {
      if (c.okChanges) {
        EXPECT_NE(Rebuild(), before) << "the steps inside change the data";
      } else {
        EXPECT_EQ(Rebuild(), before);
      }
    } else {
      EXPECT_EQ(Rebuild(), before);
      EXPECT_EQ(state.SROMContents, image);
      EXPECT_EQ(state.flags.BigSROM, bigSrom);
    }
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDialogWithSubDialogsOrQuestions, CancelOutsideTable,
                         ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
