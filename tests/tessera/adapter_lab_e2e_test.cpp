// Every board of the example lab edited in the real editor on a real
// terminal (a tmux pane), on a copy of the lab: the legacy QS6601 and the
// blank QS6950 first get an image from their templates with burnline, then
// for each board Read Device, its adapter window (Enter on the adapter
// list), one medium opened and one field changed (the command fields
// dialog on the QS6900's SYM medium, the reset sequence on the QS6950, and
// on the QS6950 a new MII medium whose PHY block's reset sequence is set
// through Phy Info), O~K~ out of every dialog, Write. srominfo's JSON report of the board then
// holds the change and every other field as it was. Without the switch the same windows open,
// nothing can be typed into them, and no SROM changes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/editor_terminals.h"
#include "support/program_wrapper.h"
#include "support/run_program.h"
#include "support/tmux_pane.h"
#include "switch.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// tmux key names, or literal text when `literal`.
struct Key {
  std::string keys;
  bool literal = false;
};

struct LabBoard {
  const char* name;
  int number;                    // in the editor's list of SROMs and in burnline's map
  const char* srom;              // the image file of the board's SROM
  const char* title;             // of the adapter window
  int medium;                    // row of the medium in the defined media list, or in Add's list
  bool adds;                     // the medium is a new one, chosen from Add's list
  std::vector<Key> mediumKeys;   // in the media dialog (and what it opens), before O~K~
  std::string typed;             // what the media dialog then shows (empty: nothing to see)
  std::vector<Key> adapterKeys;  // in the adapter window after the medium, before O~K~
  // The JSON report's fields that change (pointers under "RomStr") and
  // their new values.
  std::vector<std::pair<std::string, json>> changes;
};

void PrintTo(const LabBoard& b, std::ostream* os) {
  *os << b.name;
}

const LabBoard kBoards[] = {
    {"QS6700",
     1,
     "qs6700.srom",
     "QS6700 Info",
     0,
     false,
     {{"M-g"}, {"0c", true}},
     "0c",
     {},
     {{"/devices/0/media/0/gpd", 12}}},
    {"QS6601",
     2,
     "qs6601.srom",
     "QS6601 Info",
     1,
     false,
     {{"M-4"}, {"0123", true}},
     "0123",
     {},
     {{"/devices/0/media/1/extData/1", 0x0123}}},
    // The command fields of port A's SYM medium: CSR6 <PS> ticked off. The
    // ports shared one leaf; now that they differ, port B's leaf follows
    // port A's (32 bytes) unchanged.
    {"QS6900",
     3,
     "qs6900.srom",
     "QS6900 Info",
     2,
     false,
     {{"M-m"}, {"M-p"}, {"M-k"}},
     "",
     {},
     {{"/devices/0/media/2/command", 0x006C}, {"/devices/1/leafOffset", 33 + 32}}},
    // The SYM medium's port data, then a second word of the reset sequence.
    {"QS6950",
     4,
     "qs6950.srom",
     "QS6950 Info",
     1,
     false,
     {{"M-a"}, {"000b", true}},
     "000b",
     {{"M-r"}, {"M-r"}, {"00080010", true}, {"M-k"}},
     {{"/devices/0/media/1/gppd", 11},
      {"/devices/0/resetSeq", json::array({8, 16})},
      {"/devices/0/resetSeqLen", 2}}},
    // A new MII TP medium (eighth in Add's list) and, through Phy Info, the
    // reset sequence of the PHY block it makes.
    {"QS6950_new_MII_PHY",
     4,
     "qs6950.srom",
     "QS6950 Info",
     7,
     true,
     {{"M-i"}, {"M-r"}, {"1234", true}, {"M-k"}},
     "",
     {},
     {{"/devices/0/media/2",
       {{"blockType", 3},
        {"fdxMap", 0},
        {"gprSeq", json::array()},
        {"isPhy", 1},
        {"length", 15},
        {"mediaCaps", 0x0800},
        {"miiInterrupt", 0},
        {"nwayAdv", 0x0020},
        {"nwayOnly", 0},
        {"phyMedia", json::array({{{"mediaCode", 9},
                                   {"mediaName", "MII TP (10BaseT)"},
                                   {"nwayAdv", 1},
                                   {"nwayOnly", 0},
                                   {"phyNum", 0},
                                   {"ttm", 1}}})},
        {"phyNum", 0},
        {"resetSeq", json::array({0x1234})},
        {"ttmMap", 0x0800}}}}},
};

class AdapterLab : public ::testing::TestWithParam<LabBoard> {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
    // The legacy image of the QS6601 (Read Device refuses it) and the blank
    // QS6950 get current images; the map then numbers the boards as the
    // editor lists them.
    ASSERT_EQ(Burnline({"srom=3", "template=templates/qs6601.txt"}, "yn").exit_code, 0);
    ASSERT_EQ(Burnline({"srom=1", "template=templates/qs6950-4k.txt"}).exit_code, 0);
  }

  std::string Machine() const { return lab.path() + "/machine.json"; }

  ProgramResult Burnline(const std::vector<std::string>& args, const std::string& input = "") {
    return RunProgram({.program = BURNLINE_PATH,
                       .args = args,
                       .input = input,
                       .cwd = lab.path(),
                       .env = {{"SROM_MACHINE", Machine()}}});
  }
  json Report(int number) {
    const ProgramResult report = RunProgram({.program = SROMINFO_PATH,
                                             .args = {"srom=" + std::to_string(number), "--json"},
                                             .env = {{"SROM_MACHINE", Machine()}}});
    EXPECT_EQ(report.exit_code, 0) << report.err;
    return json::parse(report.out, nullptr, false);
  }
  std::string Sroms() {
    std::string all;
    for (const char* name : {"qs6700.srom", "qs6601.srom", "qs6900.srom", "qs6950.srom"})
      all += FileText(lab.path() + "/" + name) + "--\n";
    return all;
  }

  // Starts the editor, reads the board and opens its adapter window.
  std::unique_ptr<TmuxPane> OpenAdapter(const LabBoard& board, bool engineering) {
    std::vector<std::string> args;
    if (engineering) args.push_back(tessera::MakeFlags().front().keyword);
    auto pane = std::make_unique<TmuxPane>(
        TESSERA_PATH, args, std::vector<std::string>{"SROM_MACHINE=" + Machine()}, lab.path());
    EXPECT_TRUE(pane->WaitFor("tessera 1.0")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("F10 Menu")) << pane->Screen();
    pane->Keys("M-r");
    EXPECT_TRUE(pane->WaitFor("Read Device")) << pane->Screen();
    pane->Keys("r");
    EXPECT_TRUE(pane->WaitFor("Available SROMs")) << pane->Screen();
    for (int i = 1; i < board.number; ++i) pane->Keys("Down");
    pane->Keys("Enter");
    EXPECT_TRUE(AnsweringNoUntil(*pane, "Adapters sharing SROM")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor(board.title)) << pane->Screen();
    return pane;
  }
  // The medium of `board` opened from the adapter window's media list.
  static void OpenMedium(TmuxPane& pane, const LabBoard& board) {
    if (board.adds) {
      pane.Keys("M-a");
      EXPECT_TRUE(pane.WaitFor("Available Media")) << pane.Screen();
    } else {
      pane.Keys("M-f");
    }
    for (int i = 0; i < board.medium; ++i) pane.Keys("Down");
    pane.Keys("Enter");
    EXPECT_TRUE(pane.WaitFor("Media Info")) << pane.Screen();
  }
  static void Type(TmuxPane& pane, const std::vector<Key>& keys) {
    for (const Key& k : keys) {
      pane.Keys(k.keys, k.literal);
      std::this_thread::sleep_for(Scaled(std::chrono::milliseconds(100)));
    }
  }

  TempDir lab;
};

TEST_P(AdapterLab, EditAMediumWriteAndTheReportShowsTheChangeOnly) {
  const LabBoard& board = GetParam();
  json expected = Report(board.number);
  ASSERT_FALSE(expected.is_discarded());
  for (const auto& [pointer, value] : board.changes)
    expected["RomStr"][json::json_pointer(pointer)] = value;
  {
    auto pane = OpenAdapter(board, true);
    OpenMedium(*pane, board);
    Type(*pane, board.mediumKeys);
    if (!board.typed.empty()) {
      EXPECT_TRUE(pane->WaitFor(board.typed)) << pane->Screen();
    }
    pane->Keys("M-k");
    EXPECT_TRUE(pane->WaitFor(board.title)) << pane->Screen();
    Type(*pane, board.adapterKeys);
    pane->Keys("M-k");
    EXPECT_TRUE(pane->WaitFor("Adapters sharing SROM")) << pane->Screen();
    EXPECT_EQ(pane->Screen().find("Media Info"), std::string::npos) << pane->Screen();
    pane->Keys("M-r");
    EXPECT_TRUE(pane->WaitFor("Write")) << pane->Screen();
    pane->Keys("Up");
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("Are you sure you want to overwrite")) << pane->Screen();
    pane->Keys("y");
    EXPECT_TRUE(pane->WaitFor("Data written OK")) << pane->Screen();
    pane->Keys("Enter");
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  const json after = Report(board.number);
  EXPECT_TRUE(after == expected) << "patch from the expected report to the board's:\n"
                                 << json::diff(expected, after).dump(2);
}

TEST_P(AdapterLab, WithoutTheSwitchTheWindowsOnlyShow) {
  const LabBoard& board = GetParam();
  const std::string before = Sroms();
  {
    auto pane = OpenAdapter(board, false);
    EXPECT_EQ(pane->Screen().find("Delete"), std::string::npos) << pane->Screen();
    if (board.adds) {
      // A viewer has no Add.
      pane->Keys("M-a");
      std::this_thread::sleep_for(Scaled(std::chrono::milliseconds(300)));
      EXPECT_EQ(pane->Screen().find("Available Media"), std::string::npos) << pane->Screen();
    } else {
      OpenMedium(*pane, board);
      EXPECT_EQ(pane->Screen().find("Cancel"), std::string::npos) << pane->Screen();
      Type(*pane, board.mediumKeys);
      if (!board.typed.empty()) {
        EXPECT_EQ(pane->Screen().find(board.typed), std::string::npos) << pane->Screen();
      }
      pane->Keys("Escape");  // a viewer has no O~K~
      std::this_thread::sleep_for(Scaled(std::chrono::milliseconds(200)));
      if (pane->Screen().find("Media Info") != std::string::npos) pane->Keys("Escape");
    }
    EXPECT_TRUE(pane->WaitFor(board.title)) << pane->Screen();
    pane->Keys("M-k");
    EXPECT_TRUE(pane->WaitFor("Adapters sharing SROM")) << pane->Screen();
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  EXPECT_EQ(Sroms(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, AdapterLab, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<LabBoard>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
