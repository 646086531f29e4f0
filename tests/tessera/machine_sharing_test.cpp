// The editor shares the machine with the command-line programs: it holds the
// machine's lock only while a command drives the controllers, so an editor
// that waits for its user never keeps burnline or srominfo waiting, and it
// sees what they wrote in between. A program that has to wait is told which
// program and process it waits for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/program_wrapper.h"
#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

class MachineSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
  }
  std::vector<std::string> Env() const { return {"SROM_MACHINE=" + lab / "machine.json"}; }

  std::unique_ptr<TmuxPane> StartEditor() {
    auto pane =
        std::make_unique<TmuxPane>(TESSERA_PATH, std::vector<std::string>{}, Env(), lab.path());
    EXPECT_TRUE(pane->WaitFor("tessera 1.0")) << pane->Screen();
    pane->Keys("Enter");
    EXPECT_TRUE(pane->WaitFor("F10 Menu"));
    return pane;
  }
  // Opens the chooser of Read Device.
  static void OpenChooser(TmuxPane& pane) {
    pane.Keys("M-r");
    EXPECT_TRUE(pane.WaitFor("Read Device"));
    pane.Keys("r");
    EXPECT_TRUE(pane.WaitFor("Available SROMs")) << pane.Screen();
  }
  // Read Device of the editor's SROM number `n` (from 1) up to the header
  // window.
  static std::string ReadDevice(TmuxPane& pane, int n) {
    OpenChooser(pane);
    for (int i = 1; i < n; ++i) pane.Keys("Down");
    pane.Keys("Enter");
    for (int i = 0; i < ScaledTries(200); ++i) {
      const std::string screen = pane.Screen();
      if (screen.find("Adapters sharing SROM") != std::string::npos) return screen;
      if (screen.find("Would you like") != std::string::npos ||
          screen.find("Do you want") != std::string::npos)
        pane.Keys("n");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << pane.Screen();
    return pane.Screen();
  }

  ProgramResult Run(const std::string& program, const std::vector<std::string>& args,
                    int timeout_seconds) {
    return RunProgram({.program = program,
                       .args = args,
                       .cwd = lab.path(),
                       .env = {{"SROM_MACHINE", lab / "machine.json"}},
                       .timeout_seconds = timeout_seconds});
  }

  TempDir lab;
};

TEST_F(MachineSharing, AnIdleEditorDoesNotDelayTheOtherPrograms) {
  auto pane = StartEditor();
  // A Read Device cancelled in the chooser, then one that shows a board.
  OpenChooser(*pane);
  pane->Keys("Escape");
  ASSERT_TRUE(pane->WaitFor("F10 Menu"));
  const ProgramResult map = Run(BURNLINE_PATH, {"/map"}, 10);
  EXPECT_EQ(map.exit_code, 0) << map.out << map.err;
  EXPECT_EQ(map.out.find("Waiting"), std::string::npos) << map.out;

  ReadDevice(*pane, 1);
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult again = Run(BURNLINE_PATH, {"/map"}, 10);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(again.out.find("Waiting"), std::string::npos) << again.out;
  EXPECT_LT(std::chrono::steady_clock::now() - start, Scaled(std::chrono::seconds(5)));
  const ProgramResult info = Run(SROMINFO_PATH, {"srom=2"}, 10);  // the QS6700
  EXPECT_EQ(info.exit_code, 0) << info.out << info.err;

  // burnline programs the blank 4K board (its SROM #1) while the editor
  // stays open; the editor's next read of that board (its SROM #4) shows
  // what burnline wrote.
  const ProgramResult burned =
      Run(BURNLINE_PATH, {"srom=1", "template=templates/qs6950-4k.txt"}, 30);
  ASSERT_EQ(burned.exit_code, 0) << burned.out << burned.err;
  std::smatch address;
  ASSERT_TRUE(std::regex_search(burned.out, address,
                                std::regex("Address ([0-9a-f-]{17}) written to SROM #1")))
      << burned.out;
  const std::string screen = ReadDevice(*pane, 4);
  EXPECT_NE(screen.find(address[1].str()), std::string::npos) << screen;
  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);
}

TEST_F(MachineSharing, AProgramThatMustWaitIsToldWhoHoldsTheMachine) {
  // burnline waits at its question about the valid image of its SROM #2,
  // holding the machine.
  TmuxPane burnline(BURNLINE_PATH, {"srom=2", "template=templates/qs6700.txt"}, Env(), lab.path());
  ASSERT_TRUE(burnline.WaitFor("Are you sure you want to overwrite this ROM?"))
      << burnline.Screen();

  // srominfo waits for it and says so.
  const ProgramResult waiting = RunProgram({.program = SROMINFO_PATH,
                                            .args = {"srom=1"},
                                            .cwd = lab.path(),
                                            .env = {{"SROM_MACHINE", lab / "machine.json"}},
                                            .kill_after_ms = 1500});
  EXPECT_TRUE(std::regex_search(
      waiting.out, std::regex("Waiting for another run \\(burnline, process [0-9]+\\) to finish "
                              "with the controllers of this machine...\n")))
      << waiting.out << waiting.err;

  // The editor does not wait: it names the holder in its message.
  auto pane = StartEditor();
  pane->Keys("M-r");
  ASSERT_TRUE(pane->WaitFor("Read Device"));
  pane->Keys("r");
  ASSERT_TRUE(pane->WaitFor("Another program")) << pane->Screen();
  std::string screen = pane->Screen();
  for (char& c : screen)
    if (c == '\n') c = ' ';
  EXPECT_TRUE(std::regex_search(screen, std::regex("\\(burnline, process[^0-9]*[0-9]+\\)")))
      << screen;
  pane->Keys("Enter");
  pane->Keys("M-x");
  EXPECT_EQ(pane->ExitStatus(), 1);
  burnline.Keys("n");
  EXPECT_EQ(burnline.ExitStatus(), 0);
}

}  // namespace
