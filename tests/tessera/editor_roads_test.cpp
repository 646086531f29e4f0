// The editor's main roads, end to end: the real tessera in a tmux pane on a
// copy of the bundled simulated machine, together with burnline.
//   - Read Device shows every board of the lab in the header window.
//   - A bundled template loaded, saved under a new name, programmed by
//     burnline, and read back from the board.
//   - Write programs exactly the bytes the byte map showed.
// Each runs on every terminal of support/editor_terminals.h.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/editor_terminals.h"
#include "support/program_wrapper.h"
#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

class EditorRoads : public ::testing::TestWithParam<EditorTerminal> {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
  }

  std::unique_ptr<TmuxPane> StartEditor(bool engineering) {
    std::vector<std::string> args;
    if (engineering) args.push_back("engineermode");
    auto pane = std::make_unique<TmuxPane>(
        TESSERA_PATH, args,
        std::vector<std::string>{"SROM_MACHINE=" + lab / "machine.json", "TERM=" + GetParam().term},
        lab.path(), 80, GetParam().rows);
    EXPECT_TRUE(pane->WaitFor("tessera 1.0")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("F10 Menu"));
    return pane;
  }

  ProgramResult Burnline(const std::vector<std::string>& args, const std::string& input = "") {
    return RunProgram({.program = BURNLINE_PATH,
                       .args = args,
                       .input = input,
                       .cwd = lab.path(),
                       .env = {{"SROM_MACHINE", lab / "machine.json"}}});
  }

  // Read Device of SROM number `n` (from 1) up to the header window.
  static std::string ReadDevice(TmuxPane& pane, int n) {
    pane.Keys("M-r");
    EXPECT_TRUE(pane.WaitFor("Read Device"));
    pane.Keys("r");
    EXPECT_TRUE(pane.WaitFor("Available SROMs")) << pane.Screen();
    for (int i = 1; i < n; ++i) pane.Keys("Down");
    pane.Keys("Enter");
    EXPECT_TRUE(AnsweringNoUntil(pane, "Adapters sharing SROM")) << pane.Screen();
    return pane.Screen();
  }

  TempDir lab;
};

TEST_P(EditorRoads, ReadDeviceShowsEveryBoardOfTheLab) {
  // The legacy and the blank board first get an image from their templates
  // (burnline numbers them 3 and 1: its map lists the SROMs it grouped by
  // probing first).
  EXPECT_EQ(Burnline({"srom=3", "template=templates/qs6601.txt"}, "yn").exit_code, 0);
  EXPECT_EQ(Burnline({"srom=1", "template=templates/qs6950-4k.txt"}).exit_code, 0);
  struct Board {
    int number;
    std::vector<std::string> controllers;
  };
  const Board boards[] = {
      {1, {"Quillon Semicon. 6700 BUS 0 DEVICE_NUM 6"}},
      {2, {"Quillon Semicon. 6601 BUS 0 DEVICE_NUM 11"}},
      {3, {"Quillon Semicon. 6900 BUS 1 DEVICE_NUM 4", "Quillon Semicon. 6900 BUS 1 DEVICE_NUM 5"}},
      {4, {"Quillon Semicon. 6900 Rev 4.1 BUS 2 DEVICE_NUM 0"}},
  };
  auto pane = StartEditor(false);
  for (const Board& board : boards) {
    SCOPED_TRACE(board.number);
    const std::string screen = ReadDevice(*pane, board.number);
    EXPECT_NE(screen.find("SROM Format Version : 04"), std::string::npos) << screen;
    for (const std::string& controller : board.controllers)
      EXPECT_NE(screen.find(controller), std::string::npos) << screen;
    EXPECT_NE(screen.find(board.controllers.size() == 1 ? "IEEE Network Address"
                                                        : "IEEE Network Base Address"),
              std::string::npos);
  }
  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);
}

TEST_P(EditorRoads, LoadSaveUnderANewNameProgramAndReadBack) {
  {
    auto pane = StartEditor(true);
    pane->Keys("M-f");
    EXPECT_TRUE(pane->WaitFor("Load"));
    pane->Keys("l");
    EXPECT_TRUE(pane->WaitFor("File to load")) << pane->Screen();
    pane->Keys(lab / "templates/qs6950-4k.txt", /*literal=*/true);
    pane->Keys("Enter");
    ASSERT_TRUE(AnsweringNoUntil(*pane, "Quillon Semicon. 6900 Rev 4.1 DEVICE_NUM 0"))
        << pane->Screen();
    pane->Keys("M-f");
    EXPECT_TRUE(pane->WaitFor("Save Data"));
    pane->Keys("d");
    EXPECT_TRUE(pane->WaitFor("File to save data")) << pane->Screen();
    pane->Keys(lab / "board.txt", /*literal=*/true);
    pane->Keys("Enter");
    for (int i = 0; i < ScaledTries(100) && !FileExists(lab / "board.top"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(FileExists(lab / "board.top")) << pane->Screen();
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  EXPECT_EQ(ReadFile(lab / "board.top"), "4119\n");

  // burnline programs the blank 4K board (its SROM #1) from the saved
  // template and gives it the next address of the lab's range.
  const ProgramResult burned = Burnline({"srom=1", "template=board.txt"});
  ASSERT_EQ(burned.exit_code, 0) << burned.out << burned.err;
  std::smatch address;
  ASSERT_TRUE(std::regex_search(burned.out, address,
                                std::regex("Address ([0-9a-f-]{17}) written to SROM #1")))
      << burned.out;

  auto pane = StartEditor(false);
  const std::string screen = ReadDevice(*pane, 4);
  EXPECT_NE(screen.find(address[1].str()), std::string::npos) << screen;
  EXPECT_NE(screen.find("Quillon Semicon. 6900 Rev 4.1 BUS 2 DEVICE_NUM 0"), std::string::npos);
  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);
}

// The bytes of a byte map page: "BYTES a-b" rows followed by four hex bytes.
std::map<int, int> ByteMapRows(const std::string& screen) {
  std::map<int, int> bytes;
  const std::regex row(
      "BYTES (\\d+)-\\d+ +([0-9a-f]{2}) ([0-9a-f]{2}) ([0-9a-f]{2}) ([0-9a-f]{2})");
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), row);
       it != std::sregex_iterator(); ++it) {
    const int first = std::stoi((*it)[1].str());
    for (int i = 0; i < 4; ++i) bytes[first + i] = std::stoi((*it)[2 + i].str(), nullptr, 16);
  }
  return bytes;
}

TEST_P(EditorRoads, WriteProgramsExactlyWhatTheByteMapShowed) {
  auto pane = StartEditor(true);
  ReadDevice(*pane, 1);
  pane->Keys("M-r");
  EXPECT_TRUE(pane->WaitFor("Byte map"));
  pane->Keys("b");
  ASSERT_TRUE(AnsweringNoUntil(*pane, "ROM Contents")) << pane->Screen();
  // Each page is read once its last row is on the screen.
  EXPECT_TRUE(pane->WaitFor("BYTES 60-63")) << pane->Screen();
  std::map<int, int> shown = ByteMapRows(pane->Screen());
  pane->Keys("M-n");  // Next
  EXPECT_TRUE(pane->WaitFor("BYTES 64-67")) << pane->Screen();
  EXPECT_TRUE(pane->WaitFor("BYTES 124-127")) << pane->Screen();
  for (const auto& [at, value] : ByteMapRows(pane->Screen())) shown[at] = value;
  ASSERT_EQ(shown.size(), 128u);
  pane->Keys("Enter");  // OK
  EXPECT_TRUE(pane->WaitFor("Adapters sharing SROM"));

  pane->Keys("M-r");
  EXPECT_TRUE(pane->WaitFor("Write"));
  pane->Keys("w");
  ASSERT_TRUE(pane->WaitFor("Are you sure you want to overwrite")) << pane->Screen();
  pane->Keys("y");
  ASSERT_TRUE(pane->WaitFor("Data written OK")) << pane->Screen();
  pane->Keys("Enter");
  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);

  // The board now holds those bytes.
  const std::vector<std::uint8_t> srom = [&] {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(ReadFile(lab / "qs6700.srom"));
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) bytes.push_back(static_cast<std::uint8_t>(std::stoi(line, nullptr, 16)));
    return bytes;
  }();
  ASSERT_EQ(srom.size(), 128u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(srom[i], shown[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditorRoads, ::testing::ValuesIn(kEditorTerminals),
                         EditorTerminalName);

}  // namespace
