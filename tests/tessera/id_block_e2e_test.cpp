// The block dialogs end to end: the real tessera in a tmux pane on a copy of
// the bundled simulated machine loads the template of a dual-function CardBus
// board with an ID block and tuples in the SROM, adds the modem and a Magic
// Packet block, fills every dialog and saves it; srominfo shows every value
// of the saved template; burnline programs the lab's blank 4K board from it
// with tuples files; srominfo of that board shows the same values, and the
// editor without its switch shows them read-only after Read Device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/run_program.h"
#include "support/tmux_pane.h"
#include "switch.h"

namespace {

namespace fs = std::filesystem;

class BlockDialogsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
  }

  ProgramResult Run(const char* program, const std::vector<std::string>& args) {
    return RunProgram({.program = program,
                       .args = args,
                       .cwd = lab.path(),
                       .env = {{"SROM_MACHINE", lab / "machine.json"}}});
  }

  TempDir lab;
};

// The ID block and Magic Packet fields of srominfo's report.
nlohmann::json Blocks(const ProgramResult& report) {
  const nlohmann::json doc = nlohmann::json::parse(report.out);
  return {{"id", doc["RomStr"]["idBlock"]}, {"magic", doc["RomStr"]["magicBlock"]}};
}

TEST_F(BlockDialogsEndToEnd, LoadFillSaveProgramAndReadBack) {
  {
    // Engineering mode: the switch as the program's own table has it.
    TmuxPane pane(TESSERA_PATH, {tessera::MakeFlags().front().keyword},
                  {"SROM_MACHINE=" + lab / "machine.json"}, lab.path());
    ASSERT_TRUE(pane.WaitFor("tessera 1.0")) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("F10 Menu"));
    pane.Keys("M-f");
    ASSERT_TRUE(pane.WaitFor("Load"));
    pane.Keys("l");
    ASSERT_TRUE(pane.WaitFor("File to load")) << pane.Screen();
    pane.Keys(lab / "templates/qs6950-4k.txt", /*literal=*/true);
    pane.Keys("Enter");
    // The modem function and a Magic Packet block are added.
    const std::pair<const char*, const char*> answers[] = {{"enable Modem", "y"},
                                                           {"No Magic Packet data", "y"}};
    for (const auto& [question, key] : answers) {
      ASSERT_TRUE(pane.WaitFor(question)) << pane.Screen();
      pane.Keys(key);
    }
    ASSERT_TRUE(pane.WaitFor("Magic Block")) << pane.Screen();

    const auto type = [&](const std::string& text) { pane.Keys(text, true); };
    const auto waitFor = [&](const char* text) {
      EXPECT_TRUE(pane.WaitFor(text)) << text << "\n" << pane.Screen();
    };
    pane.Keys("M-i");
    waitFor("move them to");  // the tuples stay in the SROM
    pane.Keys("n");
    waitFor("Sub-System Vendor ID");
    type("1011");
    pane.Keys("Tab");
    type("6950");
    pane.Keys("M-t");
    waitFor("Ethernet Tuples Offset");
    type("88");
    pane.Keys("M-m");
    type("190");
    pane.Keys("M-k");
    pane.Keys("M-0");
    waitFor("Func0 Hw Options Bits");
    pane.Keys("M-p");  // PME Enable
    pane.Keys("M-k");
    waitFor("BROM Size");
    type("64");
    pane.Keys("M-k");
    pane.Keys("M-f");
    waitFor("Misc Hw Options Bits");
    pane.Keys("M-g");  // GEP3 LED Definition
    pane.Keys("M-k");
    pane.Keys("M-1");
    waitFor("Func1 Hw Options Bits");
    type("16");
    pane.Keys("M-r");  // RI Polarity
    pane.Keys("M-k");
    pane.Keys("M-m");
    waitFor("Sub-System Modem ID");
    type("5a");
    pane.Keys("M-t");
    waitFor("What Type of Modem");
    pane.Keys("M-5");  // 16550
    pane.Keys("M-k");
    pane.Keys("M-k");  // the ID block
    pane.Keys("M-m");
    waitFor("Magic IEEE Address");
    type("02005e0f0042");
    pane.Keys("M-l");  // LOCK
    pane.Keys("M-p");
    pane.Keys("M-e");
    pane.Keys("Tab");
    type("112233445566");
    pane.Keys("M-k");
    waitFor("Adapters sharing SROM");

    pane.Keys("M-f");
    waitFor("Save Data");
    pane.Keys("d");
    waitFor("File to save data");
    type(lab / "board.txt");
    pane.Keys("Enter");
    for (int i = 0; i < 100 && !FileExists(lab / "board.top"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(FileExists(lab / "board.top")) << pane.Screen();
    pane.Keys("M-x");
    EXPECT_EQ(pane.ExitStatus(), 1);
  }
  EXPECT_EQ(ReadFile(lab / "board.top"), "4119\n");

  const nlohmann::json expected = {{"id",
                                    {{"state", "valid"},
                                     {"EnableIDBlock", 1},
                                     {"subVendorId", 0x1011},
                                     {"subSystemId", 0x6950},
                                     {"cisPointer", 0x00725102},
                                     {"CISSupp", 1},
                                     {"addressSpace", "SROM"},
                                     {"cisLow", 0x5102},
                                     {"ethTuplesOffset", 0x88},
                                     {"cisHigh", 0x0072},
                                     {"modemTuplesOffset", 0x190},
                                     {"func0Options", 0x09},
                                     {"bootRomSizeCode", 1},
                                     {"miscOptions", 0x01},
                                     {"EnableModem", 1},
                                     {"func1Options", 0x13},
                                     {"modemSubSystemId", 0x5a},
                                     {"modemInterface", 0x02},
                                     {"modemSubClass", 0x00}}},
                                   {"magic",
                                    {{"EnableMagicMode", 1},
                                     {"password", "11-22-33-44-55-66"},
                                     {"ValidMagicPswd", 1},
                                     {"ieeeAddress", "02-00-5e-0f-00-42"},
                                     {"command", 0x0100}}}};

  const ProgramResult saved = Run(SROMINFO_PATH, {"--json", "board.txt"});
  ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;
  EXPECT_EQ(Blocks(saved), expected) << Blocks(saved).dump(1);

  // burnline programs the blank 4K board (its SROM #1) with the tuples.
  WriteFile(lab / "modem.txt", ReadFile(lab / "tuples/ethernet.txt"));
  const ProgramResult burned =
      Run(BURNLINE_PATH, {"srom=1", "template=board.txt", "/ethernet_tuples=tuples/ethernet.txt",
                          "/modem_tuples=modem.txt"});
  ASSERT_EQ(burned.exit_code, 0) << burned.out << burned.err;

  const ProgramResult board = Run(SROMINFO_PATH, {"--json", "srom=4"});
  ASSERT_EQ(board.exit_code, 0) << board.out << board.err;
  nlohmann::json fromBoard = Blocks(board);
  // The board has its own address; the Magic Packet address was entered.
  EXPECT_EQ(fromBoard, expected) << fromBoard.dump(1);

  // Read from the board without the switch, the ID block and Magic Packet
  // block are shown read-only.
  TmuxPane pane(TESSERA_PATH, {}, {"SROM_MACHINE=" + lab / "machine.json"}, lab.path());
  ASSERT_TRUE(pane.WaitFor("tessera 1.0")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("F10 Menu"));
  pane.Keys("M-r");
  ASSERT_TRUE(pane.WaitFor("Read Device"));
  pane.Keys("r");
  ASSERT_TRUE(pane.WaitFor("Available SROMs")) << pane.Screen();
  for (int i = 1; i < 4; ++i) pane.Keys("Down");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Magic Block")) << pane.Screen();
  pane.Keys("M-i");
  ASSERT_TRUE(pane.WaitFor("Modem Info...")) << pane.Screen();
  std::string screen = pane.Screen();
  for (const char* text : {"1011", "6950", "Tuples Offset...", "Func 0...", "Func 1..."})
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  EXPECT_EQ(screen.find("Cancel"), std::string::npos) << screen;
  pane.Keys("M-t");
  ASSERT_TRUE(pane.WaitFor("Ethernet Tuples Offset")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_NE(screen.find("0088"), std::string::npos) << screen;
  EXPECT_NE(screen.find("0190"), std::string::npos) << screen;
  pane.Keys("Escape");
  pane.Keys("Escape");
  pane.Keys("M-m");
  ASSERT_TRUE(pane.WaitFor("Magic IEEE Address")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_NE(screen.find("02005e0f0042"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[X] LOCK"), std::string::npos) << screen;
  EXPECT_NE(screen.find("112233445566"), std::string::npos) << screen;
  pane.Keys("Escape");
  pane.Keys("M-x");
  EXPECT_EQ(pane.ExitStatus(), 1);
}

}  // namespace
