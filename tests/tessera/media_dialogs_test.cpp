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
#include "support/script_model_ui.h"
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
const Bytes kQS6700MiiLeaf = {0x00, 0x08, 0x1f, 0x02, 0x00, 0x08, 0x9e, 0x40, 0x8c, 0x01, 0x00,
                              0x00, 0x00, 0x00, 0x08, 0x20, 0x00, 0x00, 0x00, 0x00, 0x08};
// QS6800: an SIA TP, then an MII PHY 0 with 100BaseX FDX and HDX, both
// advertised.
const Bytes kQS6800Leaf = {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00, 0x8d, 0x03,
                           0x00, 0x00, 0x00, 0x00, 0x60, 0x80, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00};
// QS6900 (the lab board's leaf): TP; TP full duplex with CSR values; SYM.
const Bytes kQS6900Leaf = {0x00, 0x08, 0x03, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00, 0x8c,
                           0x02, 0x44, 0x01, 0x00, 0x3f, 0x7f, 0x08, 0x00, 0x0f, 0x08, 0x05,
                           0x00, 0x88, 0x04, 0x03, 0x0f, 0x08, 0x09, 0x00, 0x6d, 0x00};
// QS6950 (the templates' leaf): TP, SYM, a reset block and a GPR block.
const Bytes kQS6950Leaf = {0x00, 0x08, 0x04, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00,
                           0x88, 0x04, 0x03, 0x0f, 0x08, 0x09, 0x00, 0x6d, 0x00, 0x84,
                           0x05, 0x01, 0x08, 0x00, 0x85, 0x06, 0x09, 0x01, 0x00, 0x00};
// QS6950: TP, then an MII PHY 0 with 10BaseT HDX and FDX, both advertised,
// with a one-word reset sequence and its interrupt on GEP0.
const Bytes kQS6950MiiLeaf = {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05,
                              0x00, 0x8f, 0x03, 0x00, 0x00, 0x01, 0x34, 0x12, 0x00,
                              0x18, 0x60, 0x00, 0x00, 0x10, 0x00, 0x18, 0x01};

// Replaces the bytes at `at` (a leaf offset) with `bytes`.
Bytes Patch(Bytes leaf, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), leaf.begin() + static_cast<long>(at));
  return leaf;
}

// The editor's state, a controller list decoded from a board, and the
// screen with the editor's application and seam on it.
class MediaDialogs : public ::testing::Test {
 protected:
  void SetUp() override { TDataLine::ResetPaletteChoice(); }
  void TearDown() override {
    devices.clear();
    state.TemplateList.clear();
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
    if (ok) device.phyList = std::move(device.phyWorkList);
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

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

using tv::altKey;

const EditCase kEditCases[] = {
    {"QS6601_CSR14_of_BNC", 0x0014, kQS6601Leaf, 1,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('4'));
       s.type("0123");
     },
     Patch(kQS6601Leaf, 5, {0x09, 0x00, 0x23, 0x01, 0x06, 0x00})},
    {"QS6601_EXT_and_CSRs_for_TP",
     0x0014,
     kQS6601Leaf,
     0,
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
    {"QS6601_EXT_cleared_on_BNC",
     0x0014,
     kQS6601Leaf,
     1,
     [](tv::HeadlessScreen& s) { s.key(altKey('E')); },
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
    {"QS6700_extended_block",
     0x0009,
     kQS6700Leaf,
     1,
     [](tv::HeadlessScreen& s) { s.key(altKey('E')); },
     {0x00, 0x08, 0x1f, 0x02, 0x00, 0x08, 0x9e, 0x40, 0x85, 0x00, 0x02, 0x09, 0x10, 0x80}},
    {"QS6700_MII_Nway_advertisement_cleared", 0x0009, kQS6700MiiLeaf, 1,
     [](tv::HeadlessScreen& s) { s.key(altKey('N')); }, Patch(kQS6700MiiLeaf, 15, {0x00})},
    {"QS6800_port_data", 0x0019, kQS6800Leaf, 0,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('A'));
       s.type("6");
     },
     Patch(kQS6800Leaf, 8, {0x06, 0x00})},
    {"QS6800_MII_100BaseX_HDX_not_advertised", 0x0019, kQS6800Leaf, 2,
     [](tv::HeadlessScreen& s) { s.key(altKey('N')); }, Patch(kQS6800Leaf, 17, {0x00, 0x01})},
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
    {"QS6950_EXT_and_CSRs_for_TP",
     0x4119,
     kQS6950Leaf,
     0,
     [](tv::HeadlessScreen& s) {
       s.key(altKey('E'));
       s.key(altKey('3'));
       s.type("0001");
       s.key(altKey('4'));
       s.type("0002");
       s.key(altKey('5'));
       s.type("0003");
     },
     {0x00, 0x08, 0x04, 0x8c, 0x02, 0x40, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00,
      0x0f, 0x08, 0x05, 0x00, 0x88, 0x04, 0x03, 0x0f, 0x08, 0x09, 0x00, 0x6d,
      0x00, 0x84, 0x05, 0x01, 0x08, 0x00, 0x85, 0x06, 0x09, 0x01, 0x00, 0x00}},
    {"QS6950_MII_TTM_cleared_on_10BaseT_FDX", 0x4119, kQS6950MiiLeaf, 2,
     [](tv::HeadlessScreen& s) { s.key(altKey('T')); }, Patch(kQS6950MiiLeaf, 23, {0x00, 0x08})},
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
  for (int y = 10; y <= 13; ++y)
    joined += " " + Columns(shot.lines.at(static_cast<std::size_t>(y)), 23, 35);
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
std::string MessageTitle(const tv::Snapshot& shot) {
  return Columns(shot.lines.at(8), 20, 40);
}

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

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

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
    {.name = "MII_without_a_PHY",
     .code = 0x4119,
     .leaf = kQS6950MiiLeaf,
     .phyLists = true,
     .medium = 1,
     .setUp = NoPhy,
     .script = Shows(altKey('K')),
     .boxes = {"Must have a Phy Address or Phy Number!"},
     .result = 0,
     .check = nullptr},
    {.name = "MII_Info_without_a_PHY",
     .code = 0x4119,
     .leaf = kQS6950MiiLeaf,
     .phyLists = true,
     .medium = 1,
     .setUp = NoPhy,
     .script = Shows(altKey('I')),
     .boxes = {"Cannot show phy information for unknown phy"},
     .result = 0,
     .check = nullptr},
    {.name = "SIA_never_filled_in",
     .code = 0x2019,
     .leaf = kQS6900Leaf,
     .phyLists = false,
     .medium = 0,
     .setUp = [](MediaBlock& b) { b.SetTouched(0); },
     .script = Shows(altKey('K')),
     .boxes = {"Must fill the General Purpose Port Data and Control!"},
     .result = 0,
     .check = nullptr},
    {.name = "SIA_port_data_no_number",
     .code = 0x0019,
     .leaf = kQS6800Leaf,
     .phyLists = false,
     .medium = 0,
     .setUp = Nothing,
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('A'));
           s.type("5-");
           Shows(altKey('K'))(s);
         },
     .boxes = {"Must fill the General Purpose Port Data and Control!"},
     .result = 0,
     .check = nullptr},
    {.name = "SIA_EXT_without_CSRs",
     .code = 0x2019,
     .leaf = kQS6900Leaf,
     .phyLists = false,
     .medium = 0,
     .setUp = Nothing,
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('E'));
           Shows(altKey('K'))(s);
         },
     .boxes = {"CSR data must be entered if EXT bit is set"},
     .result = 0,
     .check = nullptr},
    {.name = "QS6601_EXT_without_CSRs",
     .code = 0x0014,
     .leaf = kQS6601Leaf,
     .phyLists = false,
     .medium = 0,
     .setUp = Nothing,
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('E'));
           Shows(altKey('K'))(s);
         },
     .boxes = {"CSR data must be entered if EXT bit is set"},
     .result = 0,
     .check = nullptr},
    {.name = "GPR_never_filled_in",
     .code = 0x0009,
     .leaf = kQS6700Leaf,
     .phyLists = false,
     .medium = 0,
     .setUp = [](MediaBlock& b) { b.SetTouched(0); },
     .script = Shows(altKey('K')),
     .boxes = {"Must fill the GPD!"},
     .result = 0,
     .check = nullptr},
    {.name = "GPR_data_no_number",
     .code = 0x0009,
     .leaf = kQS6700Leaf,
     .phyLists = false,
     .medium = 0,
     .setUp = Nothing,
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('G'));
           s.type("-");
           Shows(altKey('K'))(s);
         },
     .boxes = {"Must fill the GPD!"},
     .result = 0,
     .check = nullptr},
    {.name = "PHY_address_corrected",
     .code = 0x4119,
     .leaf = kQS6950MiiLeaf,
     .phyLists = true,
     .medium = 1,
     .setUp =
         [](MediaBlock& b) {
           b.SetPhyNum(0x21);
           b.SetPhyAddr(0x25);
         },
     .script =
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
     .boxes = {"", "A phy address must be entered", "Phy address must be between 0 and 1f"},
     .result = 1,
     .check =
         [](MediaBlock& b) {
           EXPECT_EQ(b.GetPhyAddr(), 0x1F);
           EXPECT_EQ(b.GetPhyNum(), 0x21) << "still known by its address";
         }},
    {.name = "PHY_address_correction_cancelled",
     .code = 0x4119,
     .leaf = kQS6950MiiLeaf,
     .phyLists = true,
     .medium = 1,
     .setUp =
         [](MediaBlock& b) {
           b.SetPhyNum(0x21);
           b.SetPhyAddr(0x25);
         },
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('K'));
           s.key(tv::kbEsc);
         },
     .boxes = {},
     .result = 1,
     .check = [](MediaBlock& b) { EXPECT_EQ(b.GetPhyAddr(), 0x25); }},
    {.name = "PHY_address_correction_not_a_number",
     .code = 0x4119,
     .leaf = kQS6950MiiLeaf,
     .phyLists = true,
     .medium = 1,
     .setUp =
         [](MediaBlock& b) {
           b.SetPhyNum(0x21);
           b.SetPhyAddr(0x25);
         },
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('K'));
           s.snapshot();  // the correction form
           s.type("1-");
           s.key(tv::kbEnter);
           s.snapshot();
           s.key(tv::kbEnter);
           s.keys({tv::kbBack, tv::kbBack});
           s.type("1e");
           s.key(tv::kbEnter);
         },
     .boxes = {"", "Phy address must be between 0 and 1f"},
     .result = 1,
     .check = [](MediaBlock& b) { EXPECT_EQ(b.GetPhyAddr(), 0x1E); }},
    {.name = "PHY_number_corrected",
     .code = 0x2019,
     .leaf = Patch(kQS6950MiiLeaf, 12, {0x25}),
     .phyLists = true,
     .medium = 1,
     .setUp = Nothing,
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('K'));
           s.snapshot();
           s.type("3");
           s.key(tv::kbEnter);
         },
     .boxes = {""},
     .result = 1,
     .check = [](MediaBlock& b) { EXPECT_EQ(b.GetPhyNum(), 3); }},
    {.name = "External_PHY_gets_address_0",
     .code = 0x4119,
     .leaf = kQS6950MiiLeaf,
     .phyLists = false,
     .medium = 1,
     .setUp =
         [](MediaBlock& b) {
           b.SetPhyNum(0x21);
           b.SetPhyAddr(5);
         },
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('E'));
           s.key(altKey('K'));
           s.snapshot();
           s.key(tv::kbEnter);
         },
     .boxes = {"Phy address was changed to 0 for external phy"},
     .result = 1,
     .check = [](MediaBlock& b) { EXPECT_EQ(b.GetPhyAddr(), 0); }},
    {.name = "Address_0_without_external_PHY",
     .code = 0x4119,
     .leaf = kQS6950MiiLeaf,
     .phyLists = false,
     .medium = 1,
     .setUp =
         [](MediaBlock& b) {
           b.SetPhyNum(0x21);
           b.SetPhyAddr(0);
         },
     .script =
         [](tv::HeadlessScreen& s) {
           s.key(altKey('E'));
           s.key(altKey('K'));
           s.snapshot();
           s.key(tv::kbEnter);
         },
     .boxes = {"Note: a phy address of 0 indicates an external MII phy"},
     .result = 1,
     .check = [](MediaBlock& b) { EXPECT_EQ(b.GetPhyAddr(), 0); }},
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
    EXPECT_TRUE(Shows(shot, address ? " Correct Phy Address " : " Correct Phy Number "))
        << Screen(shot);
    EXPECT_TRUE(Shows(shot, address ? "Phy address must be between 0 and 1f"
                                    : "Phy number must be between 0 and 1f"))
        << Screen(shot);
    EXPECT_EQ(address ? medium.GetPhyAddr() : medium.GetPhyNum(), 0x30) << "kept after Esc";
  }
}

// ---------------------------------------------------------------------------
// The dialogs as they look.

struct LookCase {
  const char* name;
  std::uint16_t code;
  Bytes leaf;
  std::size_t medium;
  tv::Rect bounds;  // of the dialog on the desktop
};

const LookCase kLooks[] = {
    {"QS6601 SIA form, BNC with CSR values", 0x0014, kQS6601Leaf, 1, tv::Rect(15, 2, 65, 20)},
    {"QS6700 GPR form, TP", 0x0009, kQS6700Leaf, 0, tv::Rect(15, 2, 65, 21)},
    {"QS6700 MII form, MII TP", 0x0009, kQS6700MiiLeaf, 1, tv::Rect(15, 2, 65, 21)},
    {"QS6800 SIA form, TP", 0x0019, kQS6800Leaf, 0, tv::Rect(15, 0, 65, 22)},
    {"QS6900 SIA form, SYM", 0x2019, kQS6900Leaf, 2, tv::Rect(15, 0, 65, 22)},
    {"QS6950 MII form, MII TP full duplex", 0x4119, kQS6950MiiLeaf, 2, tv::Rect(15, 0, 65, 22)},
};

// The dialog's rows as the screen shows them after it opened.
std::vector<std::string> Look(
    MediaDialogs& t, const LookCase& c, bool edit, EditorState& state, DeviceList& devices,
    const std::function<void(const SromImage&, std::uint16_t, bool)>& decode) {
  (void)t;
  Editor editor(state);
  decode(Board(c.leaf), c.code, edit);
  Device& device = *devices.at(0);
  device.ParsePhyBlocks();
  editor.screen.snapshot();
  editor.screen.key(tv::kbEsc);
  EXPECT_EQ(device.OpenMediaWin(device.media.at(c.medium).get()), 0);
  return DialogRows(editor.screen.snapshots().at(0), c.bounds);
}

// Prints every dialog in both modes (for the user page).
TEST_F(MediaDialogs, DISABLED_PrintTheDialogs) {
  const auto decode = [this](const SromImage& image, std::uint16_t code, bool edit) {
    Decode(image, {code}, edit);
  };
  for (const LookCase& c : kLooks) {
    for (const bool edit : {true, false}) {
      std::printf("%s, %s\n", c.name, edit ? "with the switch" : "read-only");
      for (const std::string& row : Look(*this, c, edit, state, devices, decode))
        std::printf("    %s\n", row.c_str());
      std::printf("\n");
    }
  }
  // A check's message over the dialog.
  Editor editor(state);
  Decode(Board(kQS6950MiiLeaf), {0x4119}, true);
  Device& device = *devices.at(0);
  BeginEdit(device);
  NoPhy(*device.media.at(1));
  Shows(altKey('K'))(editor.screen);
  EXPECT_EQ(device.OpenMediaWin(device.media.at(1).get()), 0);
  std::printf("The message of O~K~ on an MII medium of no PHY\n");
  for (int y = 8; y <= 16; ++y)
    std::printf("    %s\n",
                Columns(editor.screen.snapshots().at(0).lines.at(std::size_t(y)), 20, 40).c_str());
  device.DropPhyLists();
}

// ---------------------------------------------------------------------------
// Without the edit flag: a viewer.

TEST_F(MediaDialogs, WithoutTheEditFlagEveryDialogOnlyShows) {
  const auto decode = [this](const SromImage& image, std::uint16_t code, bool edit) {
    Decode(image, {code}, edit);
  };
  for (const LookCase& c : kLooks) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = Look(*this, c, false, state, devices, decode);
    Editor editor(state);
    Decode(Board(c.leaf), {c.code}, false);
    Device& device = *devices.at(0);
    BeginEdit(device);
    // Every key that would edit, tick or confirm something (the buttons
    // that stay, Phy Info... and Command..., open dialogs of their own and
    // are left alone here).
    editor.screen.type("1234");
    editor.screen.keys({altKey('E'), altKey('3'), altKey('A'), altKey('G'), altKey('P'),
                        altKey('N'), altKey('T'), altKey('F'), altKey('K'), altKey('C')});
    editor.screen.click({c.bounds.a.x + 4, c.bounds.a.y + 1 + 16});
    editor.screen.snapshot();
    editor.screen.key(tv::kbEsc);
    EXPECT_EQ(device.OpenMediaWin(device.media.at(c.medium).get()), 0);
    EXPECT_EQ(editor.screen.pending(), 0u);
    const std::vector<std::string> after = DialogRows(editor.screen.snapshots().at(0), c.bounds);
    EXPECT_EQ(after, before) << "nothing on the screen changed";
    for (const std::string& row : after) {
      EXPECT_EQ(row.find(" OK "), std::string::npos) << row;
      EXPECT_EQ(row.find("Cancel"), std::string::npos) << row;
    }
    EndEdit(device, true);
    EXPECT_EQ(Rebuild(), Board(c.leaf));
  }
}

TEST_F(MediaDialogs, ReadOnlyLabelsAreWhereAReaderSeesThem) {
  const auto decode = [this](const SromImage& image, std::uint16_t code, bool edit) {
    Decode(image, {code}, edit);
  };
  const std::vector<std::string> gpr = Look(*this, kLooks[1], false, state, devices, decode);
  // The sense bit number line and its label share a row: the label beside
  // the line, not under it.
  EXPECT_EQ(gpr.at(8), "║  7     Media Sense bit number                  ║");
  EXPECT_EQ(gpr.at(5), "║ General Purpose Data                           ║");
  EXPECT_EQ(gpr.at(6), "║  08                                            ║");
}

// ---------------------------------------------------------------------------
// Phy Info... and Command...: the seam's PHY dialog and the command fields
// hook, scripted.

// Message boxes on the screen as the editor shows them, the media dialogs
// with a command fields dialog that stores a given word, and a PHY dialog
// that answers as told and records the blocks it was given.
class ScriptedDialogsUi final : public ModelUi {
 public:
  explicit ScriptedDialogsUi(EditorState& state) : state_(state) { previous_ = SetModelUi(this); }
  ~ScriptedDialogsUi() override { SetModelUi(previous_); }

  void Error(std::string_view text) override { tv::messageBox(text, tv::mfError | tv::mfOKButton); }
  bool Prompt(std::string_view text) override {
    return tv::messageBox(text, tv::mfWarning | tv::mfYesButton | tv::mfNoButton) == tv::cmYes;
  }
  void Information(std::string_view text) override {
    tv::messageBox(text, tv::mfInformation | tv::mfOKButton);
  }
  void Warning(std::string_view text) override {
    tv::messageBox(text, tv::mfWarning | tv::mfOKButton);
  }
  bool SaveAsBigSrom() override { return false; }
  Answer AskInformation(std::string_view) override { return Answer::kNo; }
  bool TuplesInSrom() override { return false; }
  void EndProgram(int) override {}

  int OpenMediaWin(Device& device, MediaBlock* block) override {
    MediaWinContext context;
    context.editable = state_.flags.editFlag != 0;
    context.layout = &state_.flags;
    context.openCommandFields = [this](MediaBlock& b) {
      commandOpened.push_back(&b);
      b.SetCommand(commandWord);
    };
    return block ? OpenMediaInfo(device, *block, context) : 0;
  }
  int OpenPhyWin(Device&, MediaBlock* block) override {
    phyOpened.push_back(block);
    return phyAnswer;
  }

  int phyAnswer = 1;
  std::vector<MediaBlock*> phyOpened;
  std::uint16_t commandWord = 0;
  std::vector<MediaBlock*> commandOpened;

 private:
  EditorState& state_;
  ModelUi* previous_;
};

struct Scripted {
  explicit Scripted(EditorState& state) : ui(state), app(screen, state) {
    state.CurrInfo.devices = nullptr;
  }
  tv::HeadlessScreen screen;
  ScriptedDialogsUi ui;
  ROMApp app;
};

// QS6900: TP, then PHY 0 (10BaseT HDX) and PHY 2 (100BaseX HDX).
const Bytes kTwoPhyLeaf = {0x00, 0x08, 0x03, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00,
                           0x8d, 0x03, 0x00, 0x00, 0x00, 0x00, 0x08, 0x20, 0x00, 0x00,
                           0x00, 0x00, 0x08, 0x00, 0x8d, 0x03, 0x02, 0x00, 0x00, 0x00,
                           0x20, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

struct PhyId {
  int number, address;
  bool operator==(const PhyId&) const = default;
};
void PrintTo(const PhyId& id, std::ostream* os) {
  *os << "(" << id.number << "," << id.address << ")";
}

struct InfoCase {
  const char* name;
  int phyNum, phyAddr;  // of the medium (-1: as decoded)
  int answer;           // of the PHY dialog
  PhyId opened;         // the PHY the PHY dialog was given
  bool found;           // it was the work list's own block
  std::vector<PhyId> workList;
};

void PrintTo(const InfoCase& c, std::ostream* os) {
  *os << c.name;
}

const InfoCase kInfoCases[] = {
    {.name = "new_PHY_1_between_0_and_2",
     .phyNum = 1,
     .phyAddr = -1,
     .answer = 1,
     .opened = {1, 0xFF},
     .found = false,
     .workList = {{0, 1}, {1, 0xFF}, {2, 1}}},
    {.name = "new_PHY_5_at_the_end",
     .phyNum = 5,
     .phyAddr = -1,
     .answer = 1,
     .opened = {5, 0xFF},
     .found = false,
     .workList = {{0, 1}, {2, 1}, {5, 0xFF}}},
    {.name = "PHY_2_found_stays",
     .phyNum = 2,
     .phyAddr = -1,
     .answer = 1,
     .opened = {2, 1},
     .found = true,
     .workList = {{0, 1}, {2, 1}}},
    {.name = "new_PHY_cancelled_is_not_kept",
     .phyNum = 1,
     .phyAddr = -1,
     .answer = 0,
     .opened = {1, 0xFF},
     .found = false,
     .workList = {{0, 1}, {2, 1}}},
    {.name = "by_address_3_at_the_end",
     .phyNum = 0x21,
     .phyAddr = 3,
     .answer = 1,
     .opened = {0, 3},
     .found = false,
     .workList = {{0, 1}, {2, 1}, {0, 3}}},
    {.name = "by_address_0_before_every_address",
     .phyNum = 0x21,
     .phyAddr = 0,
     .answer = 1,
     .opened = {0x20, 0},
     .found = false,
     .workList = {{0x20, 0}, {0, 1}, {2, 1}}},
    {.name = "by_address_1_found",
     .phyNum = 0x21,
     .phyAddr = 1,
     .answer = 1,
     .opened = {0, 1},
     .found = true,
     .workList = {{0, 1}, {2, 1}}},
};

class MediaDialogPhyInfo : public MediaDialogs, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(MediaDialogPhyInfo, WorkListInsertionOrder) {
  const InfoCase& c = GetParam();
  Scripted editor(state);
  editor.ui.phyAnswer = c.answer;
  Decode(Board(kTwoPhyLeaf), {0x2019}, true);
  Device& device = *devices.at(0);
  BeginEdit(device);
  ASSERT_EQ(device.media.size(), 3u);
  MediaBlock& medium = *device.media[1];
  if (c.phyNum >= 0) medium.SetPhyNum(static_cast<std::uint8_t>(c.phyNum));
  if (c.phyAddr >= 0) medium.SetPhyAddr(static_cast<std::uint8_t>(c.phyAddr));
  const MIIInfo before = *medium.GetMIIInfo();
  const std::vector<MediaBlock*> oldList = *device.phyWorkList;
  editor.screen.key(altKey('I'));
  editor.screen.key(altKey('K'));
  if (c.phyAddr == 0) editor.screen.key(tv::kbEnter);  // the note on PHY address 0
  EXPECT_EQ(device.OpenMediaWin(&medium), 1);
  ASSERT_EQ(editor.ui.phyOpened.size(), 1u);
  MediaBlock* opened = editor.ui.phyOpened[0];
  if (c.answer || c.found) {
    EXPECT_EQ((PhyId{opened->GetPhyNum(), opened->GetPhyAddr()}), c.opened);
    EXPECT_EQ(std::find(oldList.begin(), oldList.end(), opened) != oldList.end(), c.found);
  }
  ASSERT_TRUE(device.phyWorkList.has_value());
  std::vector<PhyId> list;
  for (MediaBlock* phy : *device.phyWorkList) {
    list.push_back({phy->GetPhyNum(), phy->GetPhyAddr()});
    if (std::find(oldList.begin(), oldList.end(), phy) == oldList.end()) {
      EXPECT_EQ(phy->IsPhy(), 1);
      EXPECT_EQ(phy->GetMediaCode(), 0x0B);
      ASSERT_NE(phy->GetPhyInfo(), nullptr);
      EXPECT_EQ(phy->GetPhyInfo()->phyNum, c.opened.number);
      EXPECT_EQ(phy->GetPhyInfo()->phyAddr, c.opened.address);
    }
  }
  EXPECT_EQ(list, c.workList);
  EXPECT_EQ(*medium.GetMIIInfo(), before) << "the medium itself is as it was";
  device.DropPhyLists();
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaDialogPhyInfo, ::testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaDialogs, PhyInfoMakesTheWorkListOfADeviceWithoutOne) {
  Scripted editor(state);
  Decode(Board(kQS6900Leaf), {0x2019}, true);
  Device& device = *devices.at(0);
  BeginEdit(device);
  ASSERT_FALSE(device.phyWorkList.has_value());
  std::unique_ptr<MediaBlock> medium = device.DefMedData(13);
  editor.screen.key(altKey('I'));
  editor.screen.key(altKey('K'));
  EXPECT_EQ(device.OpenMediaWin(medium.get()), 1);
  ASSERT_TRUE(device.phyWorkList.has_value());
  ASSERT_EQ(device.phyWorkList->size(), 1u);
  EXPECT_EQ(device.phyWorkList->front()->GetPhyNum(), 0);
  EXPECT_EQ(device.phyWorkList->front()->GetPhyAddr(), 0xFF);
  device.DropPhyLists();
}

TEST_F(MediaDialogs, CommandButtonOfASymMediumOnly) {
  for (const std::size_t index : {std::size_t{2}, std::size_t{0}}) {
    SCOPED_TRACE(index);
    Scripted editor(state);
    editor.ui.commandWord = 0x0041;
    Decode(Board(kQS6900Leaf), {0x2019}, true);
    Device& device = *devices.at(0);
    editor.screen.key(altKey('M'));
    editor.screen.key(altKey('K'));
    EXPECT_EQ(device.OpenMediaWin(device.media.at(index).get()), 1);
    EXPECT_EQ(editor.ui.commandOpened.size(), index == 2 ? 1u : 0u);
    EXPECT_EQ(Rebuild(), Board(index == 2 ? Patch(kQS6900Leaf, 30, {0x41, 0x00}) : kQS6900Leaf));
  }
}

// Bits 8-13 of a SYM medium's command word mean nothing to the dialogs: the
// media dialog and the command fields dialog (the editor's own, through
// Co~m~mand...) confirmed unchanged keep them, and the board rebuilds as it
// was; a flag ticked off in the command fields keeps them too.
TEST_F(MediaDialogs, CommandFieldsKeepBits8To13OfTheCommandWord) {
  const Bytes leaf = Patch(kQS6900Leaf, 30, {0x6D, 0x3F});  // command 3F6Dh
  struct Case {
    const char* name;
    bool openCommandFields;
    Script commandKeys;  // given to the command fields dialog before O~K~
    Bytes expected;
  };
  const Case cases[] = {
      {"media dialog alone", false, [](tv::HeadlessScreen&) {}, leaf},
      {"command fields unchanged", true, [](tv::HeadlessScreen&) {}, leaf},
      {"command fields, CSR6 <PS> off", true, [](tv::HeadlessScreen& s) { s.key(altKey('p')); },
       Patch(leaf, 30, {0x6C, 0x3F})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor(state);
    Decode(Board(leaf), {0x2019}, true);
    Device& device = *devices.at(0);
    if (c.openCommandFields) {
      editor.screen.key(altKey('M'));
      c.commandKeys(editor.screen);
      editor.screen.snapshot();
      editor.screen.post(tv::Event::command(tv::cmOK));
    }
    editor.screen.key(altKey('K'));
    EXPECT_EQ(device.OpenMediaWin(device.media.at(2).get()), 1);
    if (c.openCommandFields) {
      EXPECT_TRUE(Shows(editor.screen.snapshots().at(0), "Command Fields"))
          << Screen(editor.screen.snapshots().at(0));
    }
    EXPECT_EQ(Rebuild(), Board(c.expected));
  }
}

TEST_F(MediaDialogs, WithoutTheEditFlagPhyInfoAndCommandStillOpenTheirDialogs) {
  {
    Scripted editor(state);
    editor.ui.phyAnswer = 0;  // a viewer has no OK
    Decode(Board(kTwoPhyLeaf), {0x2019}, false);
    Device& device = *devices.at(0);
    BeginEdit(device);
    const std::vector<MediaBlock*> workList = *device.phyWorkList;
    editor.screen.key(altKey('I'));
    editor.screen.key(tv::kbEsc);
    EXPECT_EQ(device.OpenMediaWin(device.media.at(1).get()), 0);
    ASSERT_EQ(editor.ui.phyOpened.size(), 1u);
    EXPECT_EQ(editor.ui.phyOpened[0], workList[0]) << "the medium's own PHY";
    EXPECT_EQ(*device.phyWorkList, workList);
    EndEdit(device, false);
    // As the regrouping alone leaves it: the PHYs numbered 0 and 1.
    EXPECT_EQ(Rebuild(), Board(Patch(kTwoPhyLeaf, 26, {0x01})));
  }
  {
    Scripted editor(state);
    editor.ui.commandWord = 0x006D;  // as it is
    Decode(Board(kQS6900Leaf), {0x2019}, false);
    Device& device = *devices.at(0);
    editor.screen.key(altKey('M'));
    editor.screen.key(tv::kbEsc);
    EXPECT_EQ(device.OpenMediaWin(device.media.at(2).get()), 0);
    EXPECT_EQ(editor.ui.commandOpened.size(), 1u);
    EXPECT_EQ(Rebuild(), Board(kQS6900Leaf));
  }
}

TEST_F(MediaDialogs, NwayOnlyHidesTheAdvertisementAndCancelGivesTheFlagBack) {
  struct Model {
    std::uint16_t code;
    bool storedAtOnce;
  };
  for (const Model m : {Model{0x4119, true}, Model{0x2019, true}, Model{0x0019, false}}) {
    SCOPED_TRACE(m.code);
    for (const bool ok : {false, true}) {
      Scripted editor(state);
      Decode(Board(kQS6950MiiLeaf), {m.code}, true);
      Device& device = *devices.at(0);
      BeginEdit(device);
      MediaBlock& medium = *device.media.at(2);
      editor.screen.click({19, 17});  // Nway Advertisement Only
      editor.screen.snapshot();
      editor.screen.key(ok ? altKey('K') : altKey('C'));
      EXPECT_EQ(device.OpenMediaWin(&medium), ok ? 1 : 0);
      const std::string shown = Screen(editor.screen.snapshots().at(0));
      EXPECT_NE(shown.find("[X] Nway Advertisement Only"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("] Nway Advertisement   "), std::string::npos) << shown;
      EXPECT_EQ(shown.find("CSR6<TTM>"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("Phy Info"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("Extended media block") == std::string::npos, m.code != 0x0019) << shown;
      EXPECT_EQ(medium.GetNwayOnly(), ok ? 1 : 0);
      EndEdit(device, true);
      // Confirmed, the 10BaseT FDX medium is advertised only.
      EXPECT_EQ(Rebuild(), Board(ok ? Patch(kQS6950MiiLeaf, 17, {0x00, 0x08}) : kQS6950MiiLeaf));
    }
  }
}

// ---------------------------------------------------------------------------
// Every medium of every bundled board, confirmed unchanged.

std::vector<std::uint16_t> TopologyCodes(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::uint16_t> codes;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) codes.push_back(static_cast<std::uint16_t>(std::stoul(line, nullptr, 16)));
  return codes;
}

TEST_F(MediaDialogs, EveryBundledMediumConfirmedUnchangedRebuildsTheSameBytes) {
  const std::string lab = std::string(SOURCE_DIR) + "/examples/lab/";
  struct Board {
    std::string file;
    std::vector<std::uint16_t> codes;
  };
  std::vector<Board> boards = {{"qs6700.srom", {0x0009}}, {"qs6900.srom", {0x2019, 0x2019}}};
  for (const auto& entry : std::filesystem::directory_iterator(lab + "templates")) {
    if (entry.path().extension() != ".txt") continue;
    std::string top = entry.path().string();
    top = top.substr(0, top.size() - 4) + ".top";
    boards.push_back({"templates/" + entry.path().filename().string(), TopologyCodes(top)});
  }
  std::sort(boards.begin(), boards.end(),
            [](const Board& a, const Board& b) { return a.file < b.file; });
  ASSERT_EQ(boards.size(), 7u);
  int opened = 0;
  for (const Board& board : boards) {
    // Decoded afresh as a Load does; the questions and notices of decoding
    // and rebuilding (a 1K Magic Packet image with tuples becomes a 4K one)
    // answered by the script.
    const auto load = [&] {
      ScriptModelUi script;
      SromImage image{};
      devices.clear();
      state.flags = {};
      ASSERT_EQ(ReadImageFile(state.flags, lab + board.file, image), 1);
      for (std::uint16_t code : board.codes) devices.push_back(MakeDevice(code, 0));
      InitROMInfo(state.CurrInfo);
      state.CurrInfo.devices = &devices;
      state.SROMContents = image;
      ASSERT_EQ(GetROMForm(state.flags, state.SROMContents, state.CurrInfo), 1);
    };
    const auto rebuild = [&] {
      ScriptModelUi script;
      return Rebuild();
    };
    load();
    const SromImage untouched = rebuild();
    for (const bool edit : {true, false}) {
      SCOPED_TRACE(board.file + (edit ? ", with the edit flag" : ", read-only"));
      Editor editor(state);
      load();
      state.flags.editFlag = edit ? 1 : 0;
      for (auto& device : devices) {
        BeginEdit(*device);
        for (auto& medium : device->media) {
          editor.screen.key(edit ? altKey('K') : tv::KeyCode(tv::kbEsc));
          EXPECT_EQ(device->OpenMediaWin(medium.get()), edit ? 1 : 0);
          ++opened;
        }
        EndEdit(*device, true);
      }
      EXPECT_EQ(editor.screen.pending(), 0u);
      EXPECT_EQ(rebuild(), untouched);
    }
  }
  EXPECT_GT(opened, 20);
}

TEST_F(MediaDialogs, EveryMediumOfTheMiiBoardsConfirmedUnchangedRebuildsTheSameBytes) {
  struct Leaf {
    std::uint16_t code;
    Bytes leaf;
  };
  const Leaf leaves[] = {{0x0009, kQS6700MiiLeaf}, {0x0019, kQS6800Leaf}, {0x2019, kTwoPhyLeaf},
                         {0x4119, kQS6950MiiLeaf}, {0x4119, kQS6950Leaf}, {0x0014, kQS6601Leaf}};
  for (const Leaf& l : leaves) {
    SCOPED_TRACE(l.code);
    Editor editor(state);
    // The regrouping alone numbers the PHYs 0, 1, ... (the PHY numbered 2
    // of the two-PHY board becomes PHY 1); the dialogs add nothing to it.
    Decode(Board(l.leaf), {l.code}, true);
    BeginEdit(*devices.at(0));
    EndEdit(*devices.at(0), true);
    const SromImage regrouped = Rebuild();
    if (l.leaf != kTwoPhyLeaf) {
      EXPECT_EQ(regrouped, Board(l.leaf));
    }
    Decode(Board(l.leaf), {l.code}, true);
    Device& device = *devices.at(0);
    BeginEdit(device);
    for (auto& medium : device.media) {
      editor.screen.key(altKey('K'));
      EXPECT_EQ(device.OpenMediaWin(medium.get()), 1);
    }
    EndEdit(device, true);
    EXPECT_EQ(editor.screen.pending(), 0u);
    EXPECT_EQ(Rebuild(), regrouped);
  }
}

}  // namespace
