// Typed values in the real editor on a real terminal (a tmux pane), on a
// copy of the example lab: the Magic Packet address and password typed in
// the notation the suite prints land whole in the saved template, an ID
// typed with a dash is refused by name; on the QS6700 board a media sense
// bit "-" and an emptied general purpose control byte are refused, and the
// board is never written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/program_wrapper.h"
#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

class TypedValuesTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
  }
  std::string Machine() const { return lab / "machine.json"; }

  // The editor in engineering mode, past its banner.
  std::unique_ptr<TmuxPane> Start() {
    auto pane = std::make_unique<TmuxPane>(TESSERA_PATH, std::vector<std::string>{"engineermode"},
                                           std::vector<std::string>{"SROM_MACHINE=" + Machine()},
                                           lab.path());
    EXPECT_TRUE(pane->WaitFor("tessera 1.0")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("F10 Menu")) << pane->Screen();
    return pane;
  }

  TempDir lab;
};

TEST_F(TypedValuesTerminal, MagicPacketNotationIsSavedWholeAndADashedIdIsRefused) {
  {
    auto pane = Start();
    const auto waitFor = [&](const char* text) {
      EXPECT_TRUE(pane->WaitFor(text)) << text << "\n" << pane->Screen();
    };
    pane->Keys("M-f");
    waitFor("Load");
    pane->Keys("l");
    waitFor("File to load");
    pane->Keys(lab / "templates/qs6950-magic.txt", true);
    pane->Keys("Enter");
    waitFor("enable Modem");
    pane->Keys("n");
    waitFor("Magic Block");

    pane->Keys("M-m");
    waitFor("Magic IEEE Address");
    pane->Keys("M-e");
    pane->Keys("02-00-5e-10-00-99", true);
    pane->Keys("M-p");
    pane->Keys("M-e");
    pane->Keys("Tab");
    pane->Keys("01:02:03:04:05:06", true);
    pane->Keys("M-k");
    waitFor("Adapters sharing SROM");

    pane->Keys("M-i");
    // The question where the tuples are to live comes first, if any.
    for (int i = 0; i < ScaledTries(100); ++i) {
      const std::string screen = pane->Screen();
      if (screen.find("Sub-System Vendor ID") != std::string::npos) break;
      if (screen.find("move them to") != std::string::npos) pane->Keys("n");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    waitFor("Sub-System Vendor ID");
    pane->Keys("Tab");
    pane->Keys("69-5", true);
    pane->Keys("M-k");
    waitFor("Sub-System ID must be between 0");  // the box breaks the line
    waitFor("ffff");
    pane->Keys("Enter");
    waitFor("Sub-System Vendor ID");
    pane->Keys("Escape");
    waitFor("Adapters sharing SROM");

    pane->Keys("M-f");
    waitFor("Save Data");
    pane->Keys("d");
    waitFor("File to save data");
    pane->Keys(lab / "board.txt", true);
    pane->Keys("Enter");
    // The 1K template's tuples take a 4K SROM.
    waitFor("enlarging SROM size to 4K");
    pane->Keys("Enter");
    for (int i = 0; i < ScaledTries(100) && !FileExists(lab / "board.top"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(FileExists(lab / "board.top")) << pane->Screen();
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  const auto report = [&](const std::string& file) {
    const ProgramResult result = RunProgram({.program = SROMINFO_PATH,
                                             .args = {"--json", file},
                                             .cwd = lab.path(),
                                             .env = {{"SROM_MACHINE", Machine()}}});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    return nlohmann::json::parse(result.out)["RomStr"];
  };
  const nlohmann::json saved = report("board.txt");
  EXPECT_EQ(saved["magicBlock"]["ieeeAddress"], "02-00-5e-10-00-99") << saved.dump(1);
  EXPECT_EQ(saved["magicBlock"]["password"], "01-02-03-04-05-06") << saved.dump(1);
  EXPECT_EQ(saved["magicBlock"]["ValidMagicPswd"], 1) << saved.dump(1);
  // The refused ID left the template's own.
  const nlohmann::json original = report("templates/qs6950-magic.txt");
  EXPECT_EQ(saved["idBlock"]["subSystemId"], original["idBlock"]["subSystemId"]);
  EXPECT_EQ(saved["idBlock"]["subVendorId"], original["idBlock"]["subVendorId"]);
}

TEST_F(TypedValuesTerminal, TheQS6700BoardRefusesADashedSenseBitAndAnEmptiedControlByte) {
  const std::string before = ReadFile(lab / "qs6700.srom");
  {
    auto pane = Start();
    const auto waitFor = [&](const char* text) {
      EXPECT_TRUE(pane->WaitFor(text)) << text << "\n" << pane->Screen();
    };
    pane->Keys("M-r");
    waitFor("Read Device");
    pane->Keys("Enter");
    waitFor("Available SROMs");
    pane->Keys("Enter");  // the QS6700 board, listed first
    waitFor("Adapters sharing SROM");
    pane->Keys("Enter");
    waitFor("QS6700 Info");

    pane->Keys("M-f");    // the defined media
    pane->Keys("Enter");  // TP, the first
    waitFor("Media Sense bit number");
    pane->Keys("M-m");
    pane->Keys("-", true);
    pane->Keys("M-k");
    waitFor("Media Sense bit number must be");
    waitFor("between 0 and 7");
    pane->Keys("Enter");
    pane->Keys("Escape");
    waitFor("General Purpose Control");

    pane->Keys("M-g");
    pane->Keys("BSpace");
    pane->Keys("M-k");
    waitFor("General Purpose Control must be");
    waitFor("between 0 and ff");
    pane->Keys("Enter");
    pane->Keys("Escape");
    waitFor("Adapters sharing SROM");
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  EXPECT_EQ(ReadFile(lab / "qs6700.srom"), before);
}

}  // namespace
