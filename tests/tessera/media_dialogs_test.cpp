// The media information dialogs of every model on the headless screen: a
// decoded board, one medium opened through the model's OpenMediaWin, a
// field changed, O~K~, and the rebuilt image compared byte for byte with
// the board that holds the change; Cancel, Esc and the read-only viewer
// leave the image as it was; every check of O~K~ and of Phy ~I~nfo... by its
// message; the PHY blocks that Phy ~I~nfo... adds to the work list, in
// order; and every medium of the bundled templates and lab SROMs confirmed
// unchanged rebuilds to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crc.h"
#include "device_list.h"
#include "editor_state.h"
#include "editor_ui.h"
#include "image_file.h"
#include "mediainfo.h"
#include "qs6900_family.h"
#include "rom_app.h"
#include "support/editor_screen.h"
#include "support/leaf_images.h"
#include "template_files.h"
#include "tv/headless_screen.h"
#include "tv/msgbox.h"

using namespace tessera;

namespace {

using Script = std::function<void(tv::HeadlessScreen&)>;

std::string Screen(const tv::Snapshot& shot) {
  std::string text;
  for (const std::string& line : shot.lines) text += line + "\n";
  return text;
}

bool Shows(const tv::Snapshot& shot, const std::string& text) {
  return Screen(shot).find(text) != std::string::npos;
}

// Columns [from, from + n) of a screen line.
std::string Columns(const std::string& line, int from, int n) {
  const std::u32string chars = tv::decodeUtf8(line);
  std::string out;
  for (int i = from; i < from + n && i < static_cast<int>(chars.size()); ++i)
    tv::appendUtf8(out, chars[static_cast<std::size_t>(i)]);
  return out;
}

// The rows of a dialog at `bounds` of the desktop (screen row 1 on).
std::vector<std::string> DialogRows(const tv::Snapshot& shot, const tv::Rect& bounds) {
  std::vector<std::string> rows;
  for (int y = bounds.a.y + 1; y < bounds.b.y + 1; ++y)
    rows.push_back(Columns(shot.lines.at(static_cast<std::size_t>(y)), bounds.a.x, bounds.width()));
  return rows;
}

// A one-controller board in the plain 1K layout: format version 4, the
// address 02-00-5e-0f-00-01, the controller table's one entry pointing at
// 30, `leaf` there and the ROM CRC at 126.
SromImage Board(const Bytes& leaf) {
  SromImage image = ImageWith(30, leaf);
  image[18] = 4;
  image[19] = 1;
  const std::uint8_t address[] = {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x01};
  std::copy(std::begin(address), std::end(address), image.begin() + 20);
  image[26] = 0;
  image[27] = 30;
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  return image;
}

// The leaves of the cases.
// QS6601: TP, BNC with CSR13 0009h, CSR14 0705h, CSR15 0006h, and AUI.
const Bytes kQS6601Leaf = {0x00, 0x08, 0x03, 0x00, 0x41, 0x09, 0x00, 0x05, 0x07, 0x06, 0x00, 0x02};
// QS6700: TP (gpd 08h, command 409Eh) and AUI (gpd 09h, command 8010h), compact.
const Bytes kQS6700Leaf = {0x00, 0x08, 0x1f, 0x02, 0x00, 0x08, 0x9e, 0x40, 0x02, 0x09, 0x10, 0x80};
// QS6700: TP, then an MII PHY 0 with 10BaseT HDX advertised (TTM bit set).
const Bytes kQS6700MiiLeaf = {0x00, 0x08, 0x1f, 0x02, 0x00, 0x08, 0x9e, 0x40, 0x8c, 0x01,
                              0x00, 0x00, 0x00, 0x00, 0x08, 0x20, 0x00, 0x00, 0x00, 0x00, 0x08};
// QS6800: an SIA TP, then an MII PHY 0 with 100BaseX FDX and HDX, both
// advertised.
const Bytes kQS6800Leaf = {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00, 0x8d, 0x03,
                           0x00, 0x00, 0x00, 0x00, 0x60, 0x80, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00};
// QS6900 (the lab board's leaf): TP; TP full duplex with CSR values; SYM.
const Bytes kQS6900Leaf = {0x00, 0x08, 0x03, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00,
                           0x8c, 0x02, 0x44, 0x01, 0x00, 0x3f, 0x7f, 0x08, 0x00, 0x0f,
                           0x08, 0x05, 0x00, 0x88, 0x04, 0x03, 0x0f, 0x08, 0x09, 0x00,
                           0x6d, 0x00};
// QS6950 (the templates' leaf): TP, SYM, a reset block and a GPR block.
const Bytes kQS6950Leaf = {0x00, 0x08, 0x04, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00,
                           0x88, 0x04, 0x03, 0x0f, 0x08, 0x09, 0x00, 0x6d, 0x00, 0x84,
                           0x05, 0x01, 0x08, 0x00, 0x85, 0x06, 0x09, 0x01, 0x00, 0x00};
// QS6950: TP, then an MII PHY 0 with 10BaseT HDX and FDX, both advertised,
// with a one-word reset sequence and its interrupt on GEP0.
const Bytes kQS6950MiiLeaf = {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00,
                              0x8f, 0x03, 0x00, 0x00, 0x01, 0x34, 0x12, 0x00, 0x18, 0x60,
                              0x00, 0x00, 0x10, 0x00, 0x18, 0x01};

// Replaces the bytes at `at` (a leaf offset) with `bytes`.
Bytes Patch(Bytes leaf, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), leaf.begin() + static_cast<long>(at));
  return leaf;
}

// The editor's state, a controller list decoded from a board, and the
// screen with the editor's application and seam on it.
class MediaDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDevList();
    TDataLine::ResetPaletteChoice();
  }
  void TearDown() override {
    devices.clear();
    state.TemplateList.clear();
    FreeDevList();
    TDataLine::ResetPaletteChoice();
  }

  // Decodes `image` for controllers of `codes` as a Read Device does,
  // without the edit flag (no questions); `edit` is the edit flag the
  // dialogs see afterwards.
  void Decode(const SromImage& image, std::initializer_list<std::uint16_t> codes, bool edit,
              int bigSrom = 0) {
    devices.clear();
    for (std::uint16_t code : codes) devices.push_back(MakeDevice(code, 0));
    state.flags = {};
    state.flags.BigSROM = bigSrom;
    InitROMInfo(state.CurrInfo);
    state.CurrInfo.devices = &devices;
    state.SROMContents = image;
    ASSERT_EQ(GetROMForm(state.flags, state.SROMContents, state.CurrInfo), 1);
    state.flags.editFlag = edit ? 1 : 0;
  }
  SromImage Rebuild() {
    SromImage rebuilt{};
    EXPECT_EQ(WriteROMForm(state.flags, state.CurrInfo, rebuilt), 1);
    return rebuilt;
  }
  // What the adapter window does around its media dialogs: the PHY blocks
  // out of the media list before, back in after (the work list adopted
  // after O~K~).
  static void BeginEdit(Device& device) { device.ParsePhyBlocks(); }
  static void EndEdit(Device& device, bool ok) {
    if (ok)
      device.phyList = std::move(device.phyWorkList);
    device.phyWorkList.reset();
    int first = 0;
    device.CollectPhyBlocks(&first);
    device.DropPhyLists();
  }

  EditorState state;
  DeviceList devices;
};

// The editor's application with its seam; the screen outlives both.
struct Editor {
  explicit Editor(EditorState& state) : ui(&state), app(screen, state) {
    state.CurrInfo.devices = nullptr;
  }
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app;
};

// ---------------------------------------------------------------------------
// One field changed, O~K~, the rebuilt board.

struct EditCase {
  const char* name;
  std::uint16_t code;
  Bytes leaf;
  std::size_t medium;  // index in the media list while the adapter window is open
  Script script;       // the keys given to the dialog before O~K~, ~C~ancel or Esc
  Bytes expected;      // the leaf of the rebuilt board
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

using tv::altKey;

const EditCase kEditCases[] = {
    {"QS6601_CSR14_of_BNC", 0x0014, kQS6601Leaf, 1,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('4'));
       s.type("0123");
     },
     Patch(kQS6601Leaf, 5, {0x09, 0x00, 0x23, 0x01, 0x06, 0x00})},
    {"QS6601_EXT_and_CSRs_for_TP", 0x0014, kQS6601Leaf, 0,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
       s.key(altKey('3'));
       s.type("1");
       s.key(altKey('4'));
       s.type("2");
       s.key(altKey('5'));
       s.type("abcd");
     },
     {0x00, 0x08, 0x03, 0x40, 0x01, 0x00, 0x02, 0x00, 0xcd, 0xab, 0x41, 0x09, 0x00, 0x05, 0x07,
      0x06, 0x00, 0x02}},
    {"QS6601_EXT_cleared_on_BNC", 0x0014, kQS6601Leaf, 1,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
     },
     {0x00, 0x08, 0x03, 0x00, 0x01, 0x02}},
    {"QS6700_general_purpose_data", 0x0009, kQS6700Leaf, 0,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('G'));
       s.type("0a");
     },
     Patch(kQS6700Leaf, 5, {0x0a})},
    {"QS6700_media_sense_bit_number", 0x0009, kQS6700Leaf, 0,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('M'));
       s.type("3");
     },
     Patch(kQS6700Leaf, 6, {0x96, 0x40})},
    {"QS6700_command_flags_PS_and_default", 0x0009, kQS6700Leaf, 1,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('P'));
       s.key(altKey('F'));
     },
     Patch(kQS6700Leaf, 10, {0x11, 0xc0})},
    {"QS6700_extended_block", 0x0009, kQS6700Leaf, 1,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
     },
     {0x00, 0x08, 0x1f, 0x02, 0x00, 0x08, 0x9e, 0x40, 0x85, 0x00, 0x02, 0x09, 0x10, 0x80}},
    {"QS6700_MII_Nway_advertisement_cleared", 0x0009, kQS6700MiiLeaf, 1,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('N'));
     },
     Patch(kQS6700MiiLeaf, 15, {0x00})},
    {"QS6800_port_data", 0x0019, kQS6800Leaf, 0,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('A'));
       s.type("6");
     },
     Patch(kQS6800Leaf, 8, {0x06, 0x00})},
    {"QS6800_MII_100BaseX_HDX_not_advertised", 0x0019, kQS6800Leaf, 2,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('N'));
     },
     Patch(kQS6800Leaf, 17, {0x00, 0x01})},
    {"QS6900_CSR15_of_TP_full_duplex", 0x2019, kQS6900Leaf, 1,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('5'));
       s.type("9");
     },
     Patch(kQS6900Leaf, 17, {0x09, 0x00})},
    {"QS6900_port_control_of_SYM", 0x2019, kQS6900Leaf, 2,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('O'));
       s.type("1234");
     },
     Patch(kQS6900Leaf, 26, {0x34, 0x12})},
    {"QS6950_EXT_and_CSRs_for_TP", 0x4119, kQS6950Leaf, 0,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
       s.key(altKey('3'));
       s.type("0001");
       s.key(altKey('4'));
       s.type("0002");
       s.key(altKey('5'));
       s.type("0003");
     },
     {0x00, 0x08, 0x04, 0x8c, 0x02, 0x40, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x0f, 0x08, 0x05,
      0x00, 0x88, 0x04, 0x03, 0x0f, 0x08, 0x09, 0x00, 0x6d, 0x00, 0x84, 0x05, 0x01, 0x08, 0x00,
      0x85, 0x06, 0x09, 0x01, 0x00, 0x00}},
    {"QS6950_MII_TTM_cleared_on_10BaseT_FDX", 0x4119, kQS6950MiiLeaf, 2,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('T'));
     },
     Patch(kQS6950MiiLeaf, 23, {0x00, 0x08})},
};

class MediaDialogEdits : public MediaDialogs, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MediaDialogEdits, OkRebuildsTheBoardWithTheChange) {
  const EditCase& c = GetParam();
  Editor editor(state);
  Decode(Board(c.leaf), {c.code}, true);
  ASSERT_EQ(Rebuild(), Board(c.leaf)) << "the board rebuilds as it is";
  Device& device = *devices.at(0);
  BeginEdit(device);
  ASSERT_LT(c.medium, device.media.size());
  c.script(editor.screen);
  editor.screen.key(altKey('K'));
  EXPECT_EQ(device.OpenMediaWin(device.media[c.medium].get()), 1);
  EXPECT_EQ(editor.screen.pending(), 0u) << "every key reached the dialog";
  EndEdit(device, true);
  const SromImage rebuilt = Rebuild();
  EXPECT_EQ(Slice(rebuilt, 30, c.expected.size() + 2), Concat({c.expected, {0, 0}}));
  EXPECT_EQ(rebuilt, Board(c.expected));
}

TEST_P(MediaDialogEdits, CancelAndEscLeaveTheBoardAsItWas) {
  const EditCase& c = GetParam();
  for (const tv::KeyCode last : {altKey('C'), tv::KeyCode(tv::kbEsc)}) {
    SCOPED_TRACE(last == tv::kbEsc ? "Esc" : "Cancel");
    Editor editor(state);
    Decode(Board(c.leaf), {c.code}, true);
    Device& device = *devices.at(0);
    BeginEdit(device);
    c.script(editor.screen);
    editor.screen.key(last);
    EXPECT_EQ(device.OpenMediaWin(device.media[c.medium].get()), 0);
    EndEdit(device, true);
    EXPECT_EQ(Rebuild(), Board(c.leaf));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, MediaDialogEdits, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------------------
// The checks, by their messages.

// The text of the message box on top (40 x 9, centred on the desktop of
// rows 1-23: its text on screen rows 10-13 from column 23), its blanks
// collapsed; and its title.
std::string MessageText(const tv::Snapshot& shot) {
  std::string joined;
  for (int y = 10; y <= 13; ++y) joined += " " + Columns(shot.lines.at(static_cast<std::size_t>(y)), 23, 35);
  std::string text;
  for (char c : joined) {
    if (c == ' ') {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else {
      text += c;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
std::string MessageTitle(const tv::Snapshot& shot) { return Columns(shot.lines.at(8), 20, 40); }

struct CheckCase {
  const char* name;
  std::uint16_t code;
  Bytes leaf;
  bool phyLists;  // the device keeps its PHY blocks in a PHY list (else it has none)
  std::size_t medium;
  std::function<void(MediaBlock&)> setUp;  // the medium as the case needs it
  Script script;                           // a snapshot where each box is shown
  std::vector<std::string> boxes;          // what the boxes say, in order
  int result;                              // of OpenMediaWin
  std::function<void(MediaBlock&)> check;  // the medium afterwards
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

void NoPhy(MediaBlock& b) {
  b.SetPhyNum(0x21);
  b.SetPhyAddr(0xFF);
}
void Nothing(MediaBlock&) {}
// The box is answered with Enter; the dialog is then cancelled with Esc.
Script Shows(tv::KeyCode trigger) {
  return [trigger](tv::HeadlessScreen& s) {
    s.key(trigger);
    s.snapshot();
    s.key(tv::kbEnter);
    s.key(tv::kbEsc);
  };
}

const CheckCase kCheckCases[] = {
    {"MII_without_a_PHY", 0x4119, kQS6950MiiLeaf, true, 1, NoPhy, Shows(altKey('K')),
     {"Must have a Phy Address or Phy Number!"}, 0, nullptr},
    {"MII_Info_without_a_PHY", 0x4119, kQS6950MiiLeaf, true, 1, NoPhy, Shows(altKey('I')),
     {"Cannot show phy information for unknown phy"}, 0, nullptr},
    {"SIA_never_filled_in", 0x2019, kQS6900Leaf, false, 0,
     [](MediaBlock& b) { b.SetTouched(0); }, Shows(altKey('K')),
     {"Must fill the General Purpose Port Data and Control!"}, 0, nullptr},
    {"SIA_port_data_no_number", 0x0019, kQS6800Leaf, false, 0, Nothing,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('A'));
       s.type("5-");
       Shows(altKey('K'))(s);
     },
     {"Must fill the General Purpose Port Data and Control!"}, 0, nullptr},
    {"SIA_EXT_without_CSRs", 0x2019, kQS6900Leaf, false, 0, Nothing,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
       Shows(altKey('K'))(s);
     },
     {"CSR data must be entered if EXT bit is set"}, 0, nullptr},
    {"QS6601_EXT_without_CSRs", 0x0014, kQS6601Leaf, false, 0, Nothing,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
       Shows(altKey('K'))(s);
     },
     {"CSR data must be entered if EXT bit is set"}, 0, nullptr},
    {"GPR_never_filled_in", 0x0009, kQS6700Leaf, false, 0,
     [](MediaBlock& b) { b.SetTouched(0); }, Shows(altKey('K')), {"Must fill the GPD!"}, 0,
     nullptr},
    {"GPR_data_no_number", 0x0009, kQS6700Leaf, false, 0, Nothing,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('G'));
       s.type("-");
       Shows(altKey('K'))(s);
     },
     {"Must fill the GPD!"}, 0, nullptr},
    {"PHY_address_corrected", 0x4119, kQS6950MiiLeaf, true, 1,
     [](MediaBlock& b) {
       b.SetPhyNum(0x21);
       b.SetPhyAddr(0x25);
     },
     [](tv::HeadlessScreen& s) {
       s.key(altKey('K'));
       s.snapshot();  // the correction form
       s.key(tv::kbEnter);
       s.snapshot();
       s.key(tv::kbEnter);
       s.type("25");
       s.key(tv::kbEnter);
       s.snapshot();
       s.key(tv::kbEnter);
       s.keys({tv::kbBack, tv::kbBack});
       s.type("1f");
       s.key(tv::kbEnter);
     },
     {"", "A phy address must be entered", "Phy address must be between 0 and 1f"}, 1,
     [](MediaBlock& b) {
       EXPECT_EQ(b.GetPhyAddr(), 0x1F);
       EXPECT_EQ(b.GetPhyNum(), 0x21) << "still known by its address";
     }},
    {"PHY_address_correction_cancelled", 0x4119, kQS6950MiiLeaf, true, 1,
     [](MediaBlock& b) {
       b.SetPhyNum(0x21);
       b.SetPhyAddr(0x25);
     },
     [](tv::HeadlessScreen& s) {
       s.key(altKey('K'));
       s.key(tv::kbEsc);
     },
     {}, 1, [](MediaBlock& b) { EXPECT_EQ(b.GetPhyAddr(), 0x25); }},
    {"PHY_number_corrected", 0x2019, Patch(kQS6950MiiLeaf, 12, {0x25}), true, 1,
     Nothing,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('K'));
       s.snapshot();
       s.type("3");
       s.key(tv::kbEnter);
     },
     {""}, 1, [](MediaBlock& b) { EXPECT_EQ(b.GetPhyNum(), 3); }},
    {"External_PHY_gets_address_0", 0x4119, kQS6950MiiLeaf, false, 1,
     [](MediaBlock& b) {
       b.SetPhyNum(0x21);
       b.SetPhyAddr(5);
     },
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
       s.key(altKey('K'));
       s.snapshot();
       s.key(tv::kbEnter);
     },
     {"Phy address was changed to 0 for external phy"}, 1,
     [](MediaBlock& b) { EXPECT_EQ(b.GetPhyAddr(), 0); }},
    {"Address_0_without_external_PHY", 0x4119, kQS6950MiiLeaf, false, 1,
     [](MediaBlock& b) {
       b.SetPhyNum(0x21);
       b.SetPhyAddr(0);
     },
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
       s.key(altKey('K'));
       s.snapshot();
       s.key(tv::kbEnter);
     },
     {"Note: a phy address of 0 indicates an external MII phy"}, 1,
     [](MediaBlock& b) { EXPECT_EQ(b.GetPhyAddr(), 0); }},
};

class MediaDialogChecks : public MediaDialogs, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(MediaDialogChecks, MessageAndWhatIsStored) {
  const CheckCase& c = GetParam();
  Editor editor(state);
  Decode(Board(c.leaf), {c.code}, true);
  Device& device = *devices.at(0);
  BeginEdit(device);
  if (!c.phyLists) device.phyList.reset();
  MediaBlock& medium = *device.media.at(c.medium);
  c.setUp(medium);
  c.script(editor.screen);
  EXPECT_EQ(device.OpenMediaWin(&medium), c.result);
  EXPECT_EQ(editor.screen.pending(), 0u);
  const auto& shots = editor.screen.snapshots();
  ASSERT_EQ(shots.size(), c.boxes.size());
  for (std::size_t i = 0; i < shots.size(); ++i) {
    if (c.boxes[i].empty()) continue;  // a correction form
    EXPECT_EQ(MessageText(shots[i]), c.boxes[i]) << Screen(shots[i]);
    EXPECT_NE(MessageTitle(shots[i]).find("Error"), std::string::npos) << Screen(shots[i]);
  }
  if (c.check) c.check(medium);
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, MediaDialogChecks, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaDialogs, CorrectionFormsAskForTheValue) {
  for (const bool address : {true, false}) {
    Editor editor(state);
    Decode(Board(kQS6950MiiLeaf), {0x4119}, true);
    Device& device = *devices.at(0);
    BeginEdit(device);
    MediaBlock& medium = *device.media.at(1);
    if (address) {
      medium.SetPhyNum(0x21);
      medium.SetPhyAddr(0x30);
    } else {
      medium.SetPhyNum(0x30);
    }
    editor.screen.key(altKey('K'));
    editor.screen.snapshot();
    editor.screen.key(tv::kbEsc);
    EXPECT_EQ(device.OpenMediaWin(&medium), 1);
    const tv::Snapshot& shot = editor.screen.snapshots().at(0);
    EXPECT_TRUE(Shows(shot, address ? " Correct Phy Address " : " Correct Phy Number ")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, address ? "Phy address must be between 0 and 1f"
                                    : "Phy number must be between 0 and 1f"))
        << Screen(shot);
    EXPECT_EQ(address ? medium.GetPhyAddr() : medium.GetPhyNum(), 0x30) << "kept after Esc";
  }
}

}  // namespace
