// The block dialogs end to end: the real tessera in a tmux pane on a copy of
// the bundled simulated machine loads the template of a dual-function CardBus
// board with an ID block and tuples in the SROM, adds the modem and a Magic
// Packet block, fills every dialog and saves it; srominfo shows every value
// of the saved template; burnline programs the lab's blank 4K board from it
// with tuples files; srominfo of that board shows the same values, and the
// editor without its switch shows them read-only after Read Device. The same
// road starts from Create Template too: a new template of a QS6950 Rev 4.8
// with every block, its controller given a medium in the adapter window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_wrapper.h"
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

// The SROM number that `burnline /map` gives the controller at `bus`,
// `device` (0: not listed). A line names one controller; its SROM number
// leads it, or it shares the SROM of the numbered line above it.
int MapNumber(const std::string& map, int bus, int device) {
  std::istringstream in(map);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    const auto isNumber = [](const std::string& w) {
      return !w.empty() && w.find_first_not_of("0123456789") == std::string::npos;
    };
    if (words.size() == 4 && isNumber(words[0]))
      number = std::stoi(words[0]);
    else if (words.size() != 3)
      continue;
    const std::size_t n = words.size();
    if (isNumber(words[n - 2]) && isNumber(words[n - 1]) && std::stoi(words[n - 1]) == bus &&
        std::stoi(words[n - 2]) == device)
      return number;
  }
  return 0;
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
    for (int i = 0; i < ScaledTries(100) && !FileExists(lab / "board.top"); ++i)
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

// Create Template of a QS6950 Rev 4.8 (dual-function CardBus) with an ID
// block, tuples in the SROM, the modem and a Magic Packet block; the adapter
// window gives the controller a medium; every block dialog is filled; the
// saved template, and the lab's blank 4K board programmed from it, show
// every value entered.
TEST_F(BlockDialogsEndToEnd, CreateFillSaveProgramAndReadBack) {
  // The lab's blank 4K board (bus 2, device 0) with a Rev 4.8 controller,
  // the revision the template is made for.
  {
    nlohmann::json machine = nlohmann::json::parse(ReadFile(lab / "machine.json"));
    for (auto& controller : machine["controllers"])
      if (controller["srom"] == "qs6950") controller["revision"] = "48";
    WriteFile(lab / "machine.json", machine.dump(1));
  }
  {
    TmuxPane pane(TESSERA_PATH, {tessera::MakeFlags().front().keyword},
                  {"SROM_MACHINE=" + lab / "machine.json"}, lab.path());
    ASSERT_TRUE(pane.WaitFor("tessera 1.0")) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("F10 Menu"));
    const auto type = [&](const std::string& text) { pane.Keys(text, true); };
    const auto waitFor = [&](const char* text) {
      EXPECT_TRUE(pane.WaitFor(text)) << text << "\n" << pane.Screen();
    };
    // Replaces the value an input line shows.
    const auto retype = [&](const std::string& text) {
      pane.Keys("End");
      for (int i = 0; i < 4; ++i) pane.Keys("BSpace");
      type(text);
    };

    pane.Keys("M-r");
    ASSERT_TRUE(pane.WaitFor("Create Template")) << pane.Screen();
    pane.Keys("Down");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("Adapters sharing SROM")) << pane.Screen();
    pane.Keys("M-a");
    ASSERT_TRUE(pane.WaitFor("Available Devices")) << pane.Screen();
    for (int i = 0; i < 6; ++i) pane.Keys("Down");
    ASSERT_TRUE(pane.WaitFor("6900 Rev 4.8")) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("Enter device number")) << pane.Screen();
    type("0");
    pane.Keys("Enter");
    // The template's questions: ID block, tuples (in the SROM), modem, Magic
    // Packet block.
    const std::pair<const char*, const char*> answers[] = {{"Sub-System ID be supported", "y"},
                                                           {"like to have tuples", "y"},
                                                           {"Where will the Tuples", "M-s"},
                                                           {"enable Modem", "y"},
                                                           {"Magic Mode be supported", "y"}};
    for (const auto& [question, key] : answers) {
      ASSERT_TRUE(pane.WaitFor(question)) << question << "\n" << pane.Screen();
      pane.Keys(key);
    }
    ASSERT_TRUE(pane.WaitFor("Magic Block")) << pane.Screen();
    ASSERT_TRUE(pane.WaitFor("6900 Rev 4.8 DEVICE_NUM 0")) << pane.Screen();

    // The adapter window: a medium with its general-purpose port.
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("QS6950 Info")) << pane.Screen();
    pane.Keys("M-a");
    ASSERT_TRUE(pane.WaitFor("Available Media")) << pane.Screen();
    pane.Keys("Enter");  // TP (10BaseT), listed first
    ASSERT_TRUE(pane.WaitFor("Medium: TP (10BaseT)")) << pane.Screen();
    pane.Keys("M-o");
    type("080f");
    pane.Keys("M-a");
    type("0001");
    pane.Keys("M-k");
    ASSERT_TRUE(pane.WaitFor("Defined media")) << pane.Screen();
    waitFor(" TP (10BaseT)");
    pane.Keys("M-k");
    ASSERT_TRUE(pane.WaitFor("Adapters sharing SROM")) << pane.Screen();

    // The ID block: a CardBus board with tuples in the SROM offers Tuples
    // Offset, not CardBus.
    pane.Keys("M-i");
    waitFor("Modem Info...");
    std::string screen = pane.Screen();
    EXPECT_NE(screen.find("Tuples Offset..."), std::string::npos) << screen;
    EXPECT_EQ(screen.find("CardBus..."), std::string::npos) << screen;
    type("1011");
    pane.Keys("Tab");
    type("6951");
    pane.Keys("M-t");
    waitFor("Ethernet Tuples Offset");
    type("88");
    pane.Keys("M-m");
    type("190");
    pane.Keys("M-k");
    pane.Keys("M-0");
    waitFor("Func0 Hw Options Bits");
    pane.Keys("M-p");  // PME Enable
    pane.Keys("M-s");  // RealSTSCHG
    pane.Keys("M-k");
    waitFor("BROM Size");
    pane.Keys("M-b");
    retype("64");
    pane.Keys("M-k");
    pane.Keys("M-f");
    waitFor("Misc Hw Options Bits");
    pane.Keys("M-g");  // GEP3 LED Definition
    pane.Keys("M-s");  // PME STSCHG
    pane.Keys("M-k");
    pane.Keys("M-1");
    waitFor("Func1 Hw Options Bits");
    pane.Keys("M-n");
    retype("32");
    pane.Keys("M-w");  // WaitToRdyOnFirstAccess
    pane.Keys("M-a");  // Modem Audio Select
    pane.Keys("M-k");
    pane.Keys("M-m");
    waitFor("Sub-System Modem ID");
    pane.Keys("M-s");
    type("5b");
    pane.Keys("M-t");
    waitFor("What Type of Modem");
    pane.Keys("M-o");  // Other...: the class codes by hand
    waitFor("Sub Class Code");
    pane.Keys("M-s");
    retype("03");
    pane.Keys("M-i");
    retype("01");
    pane.Keys("M-k");
    waitFor("Sub-System Modem ID");
    pane.Keys("M-k");
    pane.Keys("M-k");  // the ID block
    waitFor("Adapters sharing SROM");

    pane.Keys("M-m");
    waitFor("Magic IEEE Address");
    type("02005e0f0043");
    pane.Keys("M-t");  // TP10
    pane.Keys("M-s");  // SYM
    pane.Keys("M-p");
    pane.Keys("M-e");
    pane.Keys("Tab");
    type("a1b2c3d4e5f6");
    pane.Keys("M-k");
    waitFor("Adapters sharing SROM");

    pane.Keys("M-f");
    waitFor("Save Data");
    pane.Keys("d");
    waitFor("File to save data");
    type(lab / "board.txt");
    pane.Keys("Enter");
    for (int i = 0; i < ScaledTries(100) && !FileExists(lab / "board.top"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(FileExists(lab / "board.top")) << pane.Screen();
    pane.Keys("M-x");
    EXPECT_EQ(pane.ExitStatus(), 1);
  }
  EXPECT_EQ(ReadFile(lab / "board.top"), "4819\n");

  const nlohmann::json expected = {{"id",
                                    {{"state", "valid"},
                                     {"EnableIDBlock", 1},
                                     {"subVendorId", 0x1011},
                                     {"subSystemId", 0x6951},
                                     {"cisPointer", 0x00725102},
                                     {"CISSupp", 1},
                                     {"addressSpace", "SROM"},
                                     {"cisLow", 0x5102},
                                     {"ethTuplesOffset", 0x88},
                                     {"cisHigh", 0x0072},
                                     {"modemTuplesOffset", 0x190},
                                     {"func0Options", 0x49},
                                     {"bootRomSizeCode", 1},
                                     {"miscOptions", 0x03},
                                     {"EnableModem", 1},
                                     {"func1Options", 0x8d},
                                     {"modemSubSystemId", 0x5b},
                                     {"modemInterface", 0x01},
                                     {"modemSubClass", 0x03}}},
                                   {"magic",
                                    {{"EnableMagicMode", 1},
                                     {"password", "a1-b2-c3-d4-e5-f6"},
                                     {"ValidMagicPswd", 1},
                                     {"ieeeAddress", "02-00-5e-0f-00-43"},
                                     {"command", 0x00a0}}}};
  // The medium added in the adapter window.
  const nlohmann::json medium = {{"blockType", 2},
                                 {"extBit", 0},
                                 {"extended", 1},
                                 {"gppc", 0x080f},
                                 {"gppd", 0x0001},
                                 {"mediaCode", 0},
                                 {"mediaName", "TP (10BaseT)"}};

  const ProgramResult saved = Run(SROMINFO_PATH, {"--json", "board.txt"});
  ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;
  EXPECT_EQ(Blocks(saved), expected) << Blocks(saved).dump(1);
  const nlohmann::json savedDoc = nlohmann::json::parse(saved.out);
  EXPECT_EQ(savedDoc["messages"], nlohmann::json::array()) << saved.out;
  EXPECT_EQ(savedDoc["RomStr"]["devices"][0]["media"], nlohmann::json::array({medium}))
      << saved.out;

  // burnline programs the blank 4K board with the tuples; the map lists
  // the board by its number before and after.
  const ProgramResult before = Run(BURNLINE_PATH, {"/map"});
  ASSERT_EQ(before.exit_code, 0) << before.out << before.err;
  const int blank = MapNumber(before.out, 2, 0);
  ASSERT_NE(blank, 0) << before.out;
  WriteFile(lab / "modem.txt", ReadFile(lab / "tuples/ethernet.txt"));
  const ProgramResult burned =
      Run(BURNLINE_PATH, {"srom=" + std::to_string(blank), "template=board.txt",
                          "/ethernet_tuples=tuples/ethernet.txt", "/modem_tuples=modem.txt"});
  ASSERT_EQ(burned.exit_code, 0) << burned.out << burned.err;
  EXPECT_NE(burned.out.find("Modem Tuples written to SROM at offset  190h."), std::string::npos)
      << burned.out;

  const ProgramResult after = Run(BURNLINE_PATH, {"/map"});
  ASSERT_EQ(after.exit_code, 0) << after.out << after.err;
  const int programmed = MapNumber(after.out, 2, 0);
  ASSERT_NE(programmed, 0) << after.out;
  const ProgramResult board = Run(SROMINFO_PATH, {"--json", "srom=" + std::to_string(programmed)});
  ASSERT_EQ(board.exit_code, 0) << board.out << board.err;
  const nlohmann::json boardDoc = nlohmann::json::parse(board.out);
  EXPECT_NE(boardDoc["source"].get<std::string>().find("6900 Rev 4.8, bus 2, device 0"),
            std::string::npos)
      << board.out;
  EXPECT_EQ(Blocks(board), expected) << Blocks(board).dump(1);
  EXPECT_EQ(boardDoc["RomStr"]["devices"][0]["media"], nlohmann::json::array({medium}))
      << board.out;
}

}  // namespace
