// A signal that ends the editor (SIGTERM, the terminal's SIGHUP, Ctrl-C)
// while Write programs an SROM waits until the SROM is programmed: sent at
// many moments of a Write on a simulated 4K part with a real part's
// programming time, it leaves the SROM either as it was or holding exactly
// what a Write that ends normally leaves, never a mixture of the two.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "support/program_wrapper.h"
#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The editor's process in the pane: the child of the pane's shell.
pid_t EditorPid(TmuxPane& pane) {
  const std::string shell = pane.Display("#{pane_pid}");
  for (int i = 0; i < ScaledTries(100); ++i) {
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    long pid = 0;
    if (children >> pid && pid > 0) return static_cast<pid_t>(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

class WriteSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
    // The 4K board gets an image the editor can decode (burnline's SROM #1).
    const ProgramResult burned = RunProgram({.program = BURNLINE_PATH,
                                             .args = {"srom=1", "template=templates/qs6950-4k.txt"},
                                             .cwd = lab.path(),
                                             .env = {{"SROM_MACHINE", lab / "machine.json"}}});
    ASSERT_EQ(burned.exit_code, 0) << burned.out << burned.err;
    decoded = ReadFile(lab / "qs6950.srom");
    // A 93C66's longest programming cycle, 10 ms a word: a Write of its 64
    // words takes a while, as on a board.
    std::string machine = ReadFile(lab / "machine.json");
    const std::string cycle = "\"write_cycle_us\": 4000";
    ASSERT_NE(machine.find(cycle), std::string::npos);
    machine.replace(machine.find(cycle), cycle.size(), "\"write_cycle_us\": 10000");
    WriteFile(lab / "machine.json", machine);
  }

  // The editor reads the 4K board (its SROM #4); the board is then made
  // blank behind its back, and Write programs it again. With a signal, the
  // signal is sent `delay` after the Write was confirmed. Returns the
  // editor's exit status.
  int WriteOnce(std::optional<std::pair<int, Clock::duration>> signal,
                Clock::duration* took = nullptr) {
    WriteFile(lab / "qs6950.srom", decoded);
    TmuxPane pane(TESSERA_PATH, {"engineermode"}, {"SROM_MACHINE=" + lab / "machine.json"},
                  lab.path());
    EXPECT_TRUE(pane.WaitFor("tessera 1.0")) << pane.Screen();
    pane.Keys("Enter");
    EXPECT_TRUE(pane.WaitFor("F10 Menu"));
    pane.Keys("M-r");
    EXPECT_TRUE(pane.WaitFor("Read Device"));
    pane.Keys("r");
    EXPECT_TRUE(pane.WaitFor("Available SROMs")) << pane.Screen();
    for (int i = 1; i < 4; ++i) pane.Keys("Down");
    pane.Keys("Enter");
    bool shown = false;
    for (int i = 0; i < ScaledTries(200) && !shown; ++i) {
      const std::string screen = pane.Screen();
      shown = screen.find("Adapters sharing SROM") != std::string::npos;
      if (screen.find("Tuples Location") != std::string::npos)
        pane.Keys("Escape");
      else if (screen.find("Would you like") != std::string::npos ||
               screen.find("Do you want") != std::string::npos)
        pane.Keys("n");
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << pane.Screen();
    WriteFile(lab / "qs6950.srom", blank);

    pane.Keys("M-r");
    EXPECT_TRUE(pane.WaitFor("Write"));
    pane.Keys("w");
    EXPECT_TRUE(pane.WaitFor("Are you sure you want to overwrite")) << pane.Screen();
    const pid_t editor = EditorPid(pane);
    EXPECT_GT(editor, 0);
    const Clock::time_point confirmed = Clock::now();
    pane.Keys("y");
    if (signal) {
      std::this_thread::sleep_until(confirmed + signal->second);
      if (editor > 0) ::kill(editor, signal->first);
      return pane.ExitStatus(10);
    }
    EXPECT_TRUE(pane.WaitFor("Data written OK")) << pane.Screen();
    if (took) *took = Clock::now() - confirmed;
    pane.Keys("Enter");
    pane.Keys("M-x");
    return pane.ExitStatus();
  }

  TempDir lab;
  std::string decoded;
  const std::string blank = [] {
    std::string lines;
    for (int i = 0; i < 512; ++i) lines += "ff\n";
    return lines;
  }();
};

TEST_F(WriteSignal, ASignalDuringWriteWaitsForTheSromToBeProgrammed) {
  Clock::duration took{};
  ASSERT_EQ(WriteOnce(std::nullopt, &took), 1);
  const std::string written = ReadFile(lab / "qs6950.srom");
  ASSERT_NE(written, blank);

  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  int interrupted = 0;  // runs that the signal ended
  for (int i = 0; i < 12; ++i) {
    const int sig = signals[i % 3];
    const Clock::duration delay = took * i / 10;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    SCOPED_TRACE("signal " + std::to_string(sig) + " after " + std::to_string(ms) + " ms");
    const int status = WriteOnce(std::make_pair(sig, delay));
    const std::string now = ReadFile(lab / "qs6950.srom");
    EXPECT_TRUE(now == blank || now == written) << "a partly programmed SROM:\n" << now;
    // Ended by the signal, or (sent too late to find the editor) not at all.
    if (status == 128 + sig) ++interrupted;
  }
  EXPECT_GT(interrupted, 6) << "the signals reached the editor";
}

}  // namespace
