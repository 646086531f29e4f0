// The block dialogs end to end, on two roads: the real tessera in a tmux
// pane on a copy of the bundled simulated machine gets the template of a
// dual-function CardBus board with every block, fills every dialog and saves
// it; srominfo shows every value of the saved template; burnline programs the
// lab's blank 4K board from it with tuples files; srominfo of that board shows
// the same values. One road loads a template with an ID block and tuples in
// the SROM and adds the modem and a Magic Packet block; the editor without its
// switch then shows the values read-only after Read Device. The other starts
// from Create Template: a new template of a QS6950 Rev 4.8 with every block,
// its controller given a medium in the adapter window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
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

// One step of a road through the editor in the pane.
struct Step {
  enum Kind {
    kKeys,      // tmux key names, sent one by one ("Down Down Enter")
    kType,      // text typed as it is
    kTypePath,  // a path in the lab folder, typed
    kRetype,    // the value an input line shows, replaced by the text
    kMust,      // the screen comes to show the text, or the road ends there
    kWait,      // the screen comes to show the text; the road goes on if not
    kShows,     // the screen shows the text now
    kLacks,     // the screen does not show the text now
  };
  Kind kind;
  std::string text;
};
// The steps by their kind: Keys("M-i"), Must("Magic Block"), ...
template <Step::Kind kind>
Step Make(std::string text) {
  return {kind, std::move(text)};
}
constexpr auto Keys = Make<Step::kKeys>;
constexpr auto Type = Make<Step::kType>;
constexpr auto TypePath = Make<Step::kTypePath>;
constexpr auto Retype = Make<Step::kRetype>;
constexpr auto Must = Make<Step::kMust>;
constexpr auto Wait = Make<Step::kWait>;
constexpr auto Shows = Make<Step::kShows>;
constexpr auto Lacks = Make<Step::kLacks>;
using Steps = std::vector<Step>;

Steps Then(Steps first, const Steps& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// Takes the steps in the pane; a kMust that fails ends them with a fatal
// failure (ASSERT_NO_FATAL_FAILURE ends the test with it).
void Drive(TmuxPane& pane, const std::string& lab, const Steps& steps) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kKeys: {
        std::istringstream keys(step.text);
        for (std::string key; keys >> key;) pane.Keys(key);
        break;
      }
      case Step::kType:
        pane.Keys(step.text, /*literal=*/true);
        break;
      case Step::kTypePath:
        pane.Keys(lab + "/" + step.text, /*literal=*/true);
        break;
      case Step::kRetype:
        pane.Keys("End");
        for (int i = 0; i < 4; ++i) pane.Keys("BSpace");
        pane.Keys(step.text, /*literal=*/true);
        break;
      case Step::kMust:
        ASSERT_TRUE(pane.WaitFor(step.text)) << step.text << "\n" << pane.Screen();
        break;
      case Step::kWait:
        EXPECT_TRUE(pane.WaitFor(step.text)) << step.text << "\n" << pane.Screen();
        break;
      case Step::kShows: {
        const std::string screen = pane.Screen();
        EXPECT_NE(screen.find(step.text), std::string::npos) << step.text << "\n" << screen;
        break;
      }
      case Step::kLacks: {
        const std::string screen = pane.Screen();
        EXPECT_EQ(screen.find(step.text), std::string::npos) << step.text << "\n" << screen;
        break;
      }
    }
  }
}

// The editor's start: the banner box closed, the menu bar shown.
const Steps kStart = {Must("tessera 1.0"), Keys("Enter"), Must("F10 Menu")};

// Save Data as board.txt, from the header window.
const Steps kSaveData = {
    Keys("M-f"),           Wait("Save Data"), Keys("d"), Wait("File to save data"),
    TypePath("board.txt"), Keys("Enter")};

// One road: how the template is made and filled, what the saved template
// and the programmed board show.
struct Road {
  const char* name;
  // The revision given to the controller of the lab's blank 4K board (bus
  // 2, device 0); none: the machine as it is bundled.
  const char* blankBoardRevision;
  Steps edit;             // from the menu bar to the header window with every block filled
  std::string topology;   // board.top as saved
  nlohmann::json blocks;  // the ID block and Magic Packet fields, saved and programmed
  bool checksMedia;       // the saved template and the board hold `medium` alone,
  nlohmann::json medium;  // and srominfo reads the template without a message
  // The SROM numbers of burnline's srom= and srominfo's srom= for the blank
  // board; 0: the one that burnline's map lists for bus 2, device 0.
  int burnlineSrom, srominfoSrom;
  std::string burnlineSays;  // a line of burnline's output ("": not checked)
  std::string boardSource;   // part of srominfo's source of the board ("": not checked)
  Steps readBack;            // the editor without its switch afterwards; none: not run
  friend void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }
};

class BlockDialogsEndToEnd : public ::testing::TestWithParam<Road> {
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

TEST_P(BlockDialogsEndToEnd, FillSaveProgramAndReadBack) {
  const Road& road = GetParam();
  if (road.blankBoardRevision) {
    nlohmann::json machine = nlohmann::json::parse(ReadFile(lab / "machine.json"));
    for (auto& controller : machine["controllers"])
      if (controller["srom"] == "qs6950") controller["revision"] = road.blankBoardRevision;
    WriteFile(lab / "machine.json", machine.dump(1));
  }
  {
    // Engineering mode: the switch as the program's own table has it.
    TmuxPane pane(TESSERA_PATH, {tessera::MakeFlags().front().keyword},
                  {"SROM_MACHINE=" + lab / "machine.json"}, lab.path());
    ASSERT_NO_FATAL_FAILURE(Drive(pane, lab.path(), Then(Then(kStart, road.edit), kSaveData)));
    for (int i = 0; i < ScaledTries(100) && !FileExists(lab / "board.top"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(FileExists(lab / "board.top")) << pane.Screen();
    pane.Keys("M-x");
    EXPECT_EQ(pane.ExitStatus(), 1);
  }
  EXPECT_EQ(ReadFile(lab / "board.top"), road.topology);

  const ProgramResult saved = Run(SROMINFO_PATH, {"--json", "board.txt"});
  ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;
  EXPECT_EQ(Blocks(saved), road.blocks) << Blocks(saved).dump(1);
  if (road.checksMedia) {
    const nlohmann::json savedDoc = nlohmann::json::parse(saved.out);
    EXPECT_EQ(savedDoc["messages"], nlohmann::json::array()) << saved.out;
    EXPECT_EQ(savedDoc["RomStr"]["devices"][0]["media"], nlohmann::json::array({road.medium}))
        << saved.out;
  }

  // burnline programs the blank 4K board with the tuples; the map lists
  // the board by its number before and after.
  int burnlineSrom = road.burnlineSrom;
  if (burnlineSrom == 0) {
    const ProgramResult before = Run(BURNLINE_PATH, {"/map"});
    ASSERT_EQ(before.exit_code, 0) << before.out << before.err;
    burnlineSrom = MapNumber(before.out, 2, 0);
    ASSERT_NE(burnlineSrom, 0) << before.out;
  }
  WriteFile(lab / "modem.txt", ReadFile(lab / "tuples/ethernet.txt"));
  const ProgramResult burned =
      Run(BURNLINE_PATH, {"srom=" + std::to_string(burnlineSrom), "template=board.txt",
                          "/ethernet_tuples=tuples/ethernet.txt", "/modem_tuples=modem.txt"});
  ASSERT_EQ(burned.exit_code, 0) << burned.out << burned.err;
  if (!road.burnlineSays.empty()) {
    EXPECT_NE(burned.out.find(road.burnlineSays), std::string::npos) << burned.out;
  }

  int srominfoSrom = road.srominfoSrom;
  if (srominfoSrom == 0) {
    const ProgramResult after = Run(BURNLINE_PATH, {"/map"});
    ASSERT_EQ(after.exit_code, 0) << after.out << after.err;
    srominfoSrom = MapNumber(after.out, 2, 0);
    ASSERT_NE(srominfoSrom, 0) << after.out;
  }
  const ProgramResult board =
      Run(SROMINFO_PATH, {"--json", "srom=" + std::to_string(srominfoSrom)});
  ASSERT_EQ(board.exit_code, 0) << board.out << board.err;
  const nlohmann::json boardDoc = nlohmann::json::parse(board.out);
  if (!road.boardSource.empty()) {
    EXPECT_NE(boardDoc["source"].get<std::string>().find(road.boardSource), std::string::npos)
        << board.out;
  }
  // The board has its own address; the Magic Packet address was entered.
  EXPECT_EQ(Blocks(board), road.blocks) << Blocks(board).dump(1);
  if (road.checksMedia) {
    EXPECT_EQ(boardDoc["RomStr"]["devices"][0]["media"], nlohmann::json::array({road.medium}))
        << board.out;
  }

  if (road.readBack.empty()) return;
  TmuxPane pane(TESSERA_PATH, {}, {"SROM_MACHINE=" + lab / "machine.json"}, lab.path());
  ASSERT_NO_FATAL_FAILURE(Drive(pane, lab.path(), Then(kStart, road.readBack)));
  EXPECT_EQ(pane.ExitStatus(), 1);
}

const Road kRoads[] = {
    {.name = "LoadedTemplate",
     .blankBoardRevision = nullptr,
     .edit = {Keys("M-f"), Must("Load"), Keys("l"), Must("File to load"),
              TypePath("templates/qs6950-4k.txt"), Keys("Enter"),
              // The modem function and a Magic Packet block are added.
              Must("enable Modem"), Keys("y"), Must("No Magic Packet data"), Keys("y"),
              Must("Magic Block"),
              // The ID block; the tuples stay in the SROM.
              Keys("M-i"), Wait("move them to"), Keys("n"), Wait("Sub-System Vendor ID"),
              Type("1011"), Keys("Tab"), Type("6950"), Keys("M-t"), Wait("Ethernet Tuples Offset"),
              Type("88"), Keys("M-m"), Type("190"), Keys("M-k"), Keys("M-0"),
              Wait("Func0 Hw Options Bits"), Keys("M-p"),  // PME Enable
              Keys("M-k"), Wait("BROM Size"), Type("64"), Keys("M-k"), Keys("M-f"),
              Wait("Misc Hw Options Bits"), Keys("M-g"),  // GEP3 LED Definition
              Keys("M-k"), Keys("M-1"), Wait("Func1 Hw Options Bits"), Type("16"),
              Keys("M-r"),  // RI Polarity
              Keys("M-k"), Keys("M-m"), Wait("Sub-System Modem ID"), Type("5a"), Keys("M-t"),
              Wait("What Type of Modem"), Keys("M-5"),  // 16550
              Keys("M-k"), Keys("M-k"),                 // the ID block
              // The Magic Packet block: LOCK and a password.
              Keys("M-m"), Wait("Magic IEEE Address"), Type("02005e0f0042"), Keys("M-l"),
              Keys("M-p"), Keys("M-e"), Keys("Tab"), Type("112233445566"), Keys("M-k"),
              Wait("Adapters sharing SROM")},
     .topology = "4119\n",
     .blocks = {{"id",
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
                  {"command", 0x0100}}}},
     .checksMedia = false,
     .medium = nullptr,
     // The blank 4K board: SROM #1 of the map before it is programmed, 4 after.
     .burnlineSrom = 1,
     .srominfoSrom = 4,
     .burnlineSays = "",
     .boardSource = "",
     // Read from the board without the switch, the ID block and Magic
     // Packet block are shown read-only.
     .readBack = {Keys("M-r"),
                  Must("Read Device"),
                  Keys("r"),
                  Must("Available SROMs"),
                  Keys("Down Down Down Enter"),
                  Must("Magic Block"),
                  Keys("M-i"),
                  Must("Modem Info..."),
                  Shows("1011"),
                  Shows("6950"),
                  Shows("Tuples Offset..."),
                  Shows("Func 0..."),
                  Shows("Func 1..."),
                  Lacks("Cancel"),
                  Keys("M-t"),
                  Must("Ethernet Tuples Offset"),
                  Shows("0088"),
                  Shows("0190"),
                  Keys("Escape Escape"),
                  Keys("M-m"),
                  Must("Magic IEEE Address"),
                  Shows("02005e0f0042"),
                  Shows("[X] LOCK"),
                  Shows("112233445566"),
                  Keys("Escape M-x")}},
    // Create Template of a QS6950 Rev 4.8 (dual-function CardBus) with an ID
    // block, tuples in the SROM, the modem and a Magic Packet block; the
    // adapter window gives the controller a medium; every block dialog is
    // filled. The blank board gets a Rev 4.8 controller, the revision the
    // template is made for.
    {.name = "NewTemplate",
     .blankBoardRevision = "48",
     .edit = {Keys("M-r"), Must("Create Template"), Keys("Down Enter"),
              Must("Adapters sharing SROM"), Keys("M-a"), Must("Available Devices"),
              Keys("Down Down Down Down Down Down"), Must("6900 Rev 4.8"), Keys("Enter"),
              Must("Enter device number"), Type("0"), Keys("Enter"),
              // The template's questions: ID block, tuples (in the SROM),
              // modem, Magic Packet block.
              Must("Sub-System ID be supported"), Keys("y"), Must("like to have tuples"), Keys("y"),
              Must("Where will the Tuples"), Keys("M-s"), Must("enable Modem"), Keys("y"),
              Must("Magic Mode be supported"), Keys("y"), Must("Magic Block"),
              Must("6900 Rev 4.8 DEVICE_NUM 0"),
              // The adapter window: a medium with its general-purpose port.
              Keys("Enter"), Must("QS6950 Info"), Keys("M-a"), Must("Available Media"),
              Keys("Enter"),  // TP (10BaseT), listed first
              Must("Medium: TP (10BaseT)"), Keys("M-o"), Type("080f"), Keys("M-a"), Type("0001"),
              Keys("M-k"), Must("Defined media"), Wait(" TP (10BaseT)"), Keys("M-k"),
              Must("Adapters sharing SROM"),
              // The ID block: a CardBus board with tuples in the SROM offers
              // Tuples Offset, not CardBus.
              Keys("M-i"), Wait("Modem Info..."), Shows("Tuples Offset..."), Lacks("CardBus..."),
              Type("1011"), Keys("Tab"), Type("6951"), Keys("M-t"), Wait("Ethernet Tuples Offset"),
              Type("88"), Keys("M-m"), Type("190"), Keys("M-k"), Keys("M-0"),
              Wait("Func0 Hw Options Bits"), Keys("M-p"),  // PME Enable
              Keys("M-s"),                                 // RealSTSCHG
              Keys("M-k"), Wait("BROM Size"), Keys("M-b"), Retype("64"), Keys("M-k"), Keys("M-f"),
              Wait("Misc Hw Options Bits"), Keys("M-g"),  // GEP3 LED Definition
              Keys("M-s"),                                // PME STSCHG
              Keys("M-k"), Keys("M-1"), Wait("Func1 Hw Options Bits"), Keys("M-n"), Retype("32"),
              Keys("M-w"),  // WaitToRdyOnFirstAccess
              Keys("M-a"),  // Modem Audio Select
              Keys("M-k"), Keys("M-m"), Wait("Sub-System Modem ID"), Keys("M-s"), Type("5b"),
              Keys("M-t"), Wait("What Type of Modem"),
              Keys("M-o"),  // Other...: the class codes by hand
              Wait("Sub Class Code"), Keys("M-s"), Retype("03"), Keys("M-i"), Retype("01"),
              Keys("M-k"), Wait("Sub-System Modem ID"), Keys("M-k"),
              Keys("M-k"),  // the ID block
              Wait("Adapters sharing SROM"),
              // The Magic Packet block: TP10, SYM and a password.
              Keys("M-m"), Wait("Magic IEEE Address"), Type("02005e0f0043"), Keys("M-t"),
              Keys("M-s"), Keys("M-p"), Keys("M-e"), Keys("Tab"), Type("a1b2c3d4e5f6"), Keys("M-k"),
              Wait("Adapters sharing SROM")},
     .topology = "4819\n",
     .blocks = {{"id",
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
                  {"command", 0x00a0}}}},
     // The medium added in the adapter window.
     .checksMedia = true,
     .medium = {{"blockType", 2},
                {"extBit", 0},
                {"extended", 1},
                {"gppc", 0x080f},
                {"gppd", 0x0001},
                {"mediaCode", 0},
                {"mediaName", "TP (10BaseT)"}},
     .burnlineSrom = 0,
     .srominfoSrom = 0,
     .burnlineSays = "Modem Tuples written to SROM at offset  190h.",
     .boardSource = "6900 Rev 4.8, bus 2, device 0",
     .readBack = {}},
};

INSTANTIATE_TEST_SUITE_P(EveryRoad, BlockDialogsEndToEnd, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
