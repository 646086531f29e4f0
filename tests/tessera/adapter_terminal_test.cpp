// The adapter window in the real editor on a real terminal (a tmux pane),
// on a copy of the example lab: Read Device, open the QS6700 board's
// adapter, change its general-purpose control byte, Write; the board's SROM
// then differs in that byte and its ROM CRC only, and the decoding report
// shows the new byte. Without the switch the window is a viewer and the
// board is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AdapterTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(),
                          std::filesystem::copy_options::recursive);
  }
  std::string Machine() const { return lab.path() + "/machine.json"; }
  std::string Srom() const { return lab.path() + "/qs6700.srom"; }

  // Starts the editor, reads the QS6700 board and opens its adapter window.
  std::unique_ptr<TmuxPane> OpenAdapter(const std::vector<std::string>& args) {
    auto pane = std::make_unique<TmuxPane>(
        TESSERA_PATH, args, std::vector<std::string>{"SROM_MACHINE=" + Machine()}, lab.path());
    EXPECT_TRUE(pane->WaitFor("tessera 1.0")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("F10 Menu")) << pane->Screen();
    pane->Keys("M-r");
    EXPECT_TRUE(pane->WaitFor("Read Device")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("Available SROMs")) << pane->Screen();
    pane->Keys("Enter");  // the QS6700 board, listed first
    EXPECT_TRUE(pane->WaitFor("Adapters sharing SROM")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("QS6700 Info")) << pane->Screen();
    return pane;
  }

  TempDir lab;
};

TEST_F(AdapterTerminal, EditTheControlByteAndWrite) {
  const std::vector<std::string> before = Lines(Srom());
  {
    auto pane = OpenAdapter({"engineermode"});
    EXPECT_NE(pane->Screen().find("IEEE Address : 02-00-5e-0f-00-01"), std::string::npos)
        << pane->Screen();
    pane->Keys("M-g");
    pane->Keys("3f", true);
    pane->Keys("M-k");
    EXPECT_TRUE(pane->WaitFor("Adapters sharing SROM")) << pane->Screen();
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
  const std::vector<std::string> after = Lines(Srom());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i == 32) {
      EXPECT_EQ(after[i], "3f");
    } else if (i != 126 && i != 127) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  // The QS6700 is SROM #2 of the lab's map.
  const ProgramResult report = RunProgram({.program = SROMINFO_PATH,
                                           .args = {"srom=2", "--json"},
                                           .env = {{"SROM_MACHINE", Machine()}}});
  EXPECT_EQ(report.exit_code, 0) << report.err;
  EXPECT_NE(report.out.find("\"leafExtra\": 63"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("\"messages\": []"), std::string::npos) << report.out;
}

TEST_F(AdapterTerminal, WithoutTheSwitchTheWindowOnlyShows) {
  const std::vector<std::string> before = Lines(Srom());
  {
    auto pane = OpenAdapter({});
    const std::string screen = pane->Screen();
    EXPECT_NE(screen.find("General Purpose Control"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ResetSeq..."), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Delete"), std::string::npos) << screen;
    pane->Keys("M-g");
    pane->Keys("3f", true);
    pane->Keys("M-k");
    EXPECT_TRUE(pane->WaitFor("Adapters sharing SROM")) << pane->Screen();
    pane->Keys("M-x");
    EXPECT_EQ(pane->ExitStatus(), 1);
  }
  EXPECT_EQ(Lines(Srom()), before);
}

}  // namespace
