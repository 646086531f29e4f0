// Ctrl-C, SIGTERM and SIGHUP during a production run: a signal that comes
// while an SROM is being programmed waits until that SROM is written,
// verified and logged, then ends the run as it would have, with a line that
// says so. Sent at many moments of runs on a simulated 4K part with a real
// part's programming time, it never leaves a half-written board, and no
// address ever goes to two boards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "crc.h"
#include "support/run_program.h"
#include "support/srom_image_file.h"
#include "utildefs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Ended {
  int signal = 0;      // the signal that ended it, or 0
  int exit_code = -1;  // its exit status otherwise
  std::string out, err;
};

// A run of burnline in `cwd` on the machine there, its output in files
// beside it. With `stop_at` (SROM_MACHINE_STOP_AT: "qs6950:100,150") the
// simulated part stops the run at each of those words, so that a signal
// reaches it at a known point of the write whatever the scheduler does.
class BurnlineRun {
 public:
  BurnlineRun(const std::string& cwd, const std::vector<std::string>& args,
              const std::string& stop_at = "")
      : cwd_(cwd) {
    const std::string out = cwd + "/run.out", err = cwd + "/run.err";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      if (!stop_at.empty()) ::setenv("SROM_MACHINE_STOP_AT", stop_at.c_str(), 1);
      ExecBurnlineInLab(cwd, args);
    }
  }
  BurnlineRun(const BurnlineRun&) = delete;
  BurnlineRun& operator=(const BurnlineRun&) = delete;
  ~BurnlineRun() {
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      Finish();
    }
  }

  void Signal(int sig) const { ::kill(pid_, sig); }
  // Waits until the run has stopped itself at its next stop word; false when
  // it ended instead.
  bool WaitStopped() {
    if (ended_) return false;
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    if (WIFSTOPPED(status)) return true;
    Keep(status);
    return false;
  }
  void Continue() const { ::kill(pid_, SIGCONT); }

  Ended Finish() {
    if (!ended_) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) == pid_ && WIFSTOPPED(status)) ::kill(pid_, SIGCONT);
      Keep(status);
    }
    return {signal_, exit_code_, ReadFile(cwd_ + "/run.out"), ReadFile(cwd_ + "/run.err")};
  }

 private:
  void Keep(int status) {
    ended_ = true;
    if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
    if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  }
  std::string cwd_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int signal_ = 0, exit_code_ = -1;
};

// Runs burnline in `cwd`; `signals` are sent at the times given (after the
// start).
Ended RunWithSignals(const std::string& cwd, const std::vector<std::string>& args,
                     const std::vector<std::pair<Clock::duration, int>>& signals) {
  const Clock::time_point start = Clock::now();
  BurnlineRun run(cwd, args);
  for (const auto& [at, sig] : signals) {
    std::this_thread::sleep_until(start + at);
    run.Signal(sig);
  }
  return run.Finish();
}

class BurnlineSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
    // A 93C66's longest programming cycle, 10 ms a word.
    std::string machine = ReadFile(lab / "machine.json");
    const std::string cycle = "\"write_cycle_us\": 4000";
    ASSERT_NE(machine.find(cycle), std::string::npos);
    machine.replace(machine.find(cycle), cycle.size(), "\"write_cycle_us\": 10000");
    WriteFile(lab / "machine.json", machine);
  }
  TempDir lab;
  const std::vector<std::string> args = {"srom=1", "template=templates/qs6950-4k.txt"};
};

std::string BlankLines() {
  std::string lines;
  for (int i = 0; i < 512; ++i) lines += "ff\n";
  return lines;
}

TEST_F(BurnlineSignals, ASignalWaitsUntilTheSromIsFinished) {
  WriteFile(lab / "qs6950.srom", BlankLines());
  const Clock::time_point start = Clock::now();
  const Ended whole = RunWithSignals(lab.path(), args, {});
  const Clock::duration took = Clock::now() - start;
  ASSERT_EQ(whole.exit_code, 0) << whole.out << whole.err;
  ASSERT_NE(whole.out.find("written to SROM #1"), std::string::npos) << whole.out;

  std::set<std::string> given{AddressText(ReadSromImageFile(lab / "qs6950.srom"))};
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int i = 0; i < 15; ++i) {
    const int sig = signals[i % 3];
    const Clock::duration at = took * i / 14;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at).count();
    SCOPED_TRACE("signal " + std::to_string(sig) + " after " + std::to_string(ms) + " ms");
    WriteFile(lab / "qs6950.srom", BlankLines());
    const Ended run = RunWithSignals(lab.path(), args, {{at, sig}});
    const std::string now = ReadFile(lab / "qs6950.srom");
    if (now == BlankLines()) continue;  // stopped before the write began
    // Otherwise the board is programmed whole, verified and logged.
    const srom::SromImage image = ReadSromImageFile(lab / "qs6950.srom");
    ASSERT_NE(srom::CheckCRC(image), 0) << "a half-written board:\n" << now << run.err;
    const std::string address = AddressText(image);
    EXPECT_TRUE(given.insert(address).second) << "address " << address << " given twice";
    EXPECT_NE(ReadFile(lab / "log.txt").find(address), std::string::npos) << "not logged";
    if (run.err.find("Run stopped by ") != std::string::npos) {
      // Held during the write: the run says so once the SROM is done.
      EXPECT_EQ(run.signal, sig) << run.err;
      EXPECT_NE(run.err.find(" after SROM #1 was finished.\n"), std::string::npos) << run.err;
    } else if (run.signal != sig) {
      EXPECT_EQ(run.exit_code, 0) << run.err;  // the signal came after the end
    }
    // A signal after the SROM's bookkeeping and before the program's end
    // has nothing to wait for: it ends the run at once, the board done.
  }

  // Sent while the run is held at a word of the write, each signal waits
  // for the SROM and then ends the run.
  for (const int sig : signals) {
    SCOPED_TRACE("signal " + std::to_string(sig) + " during the write");
    WriteFile(lab / "qs6950.srom", BlankLines());
    const std::string log = ReadFile(lab / "log.txt");
    BurnlineRun run(lab.path(), args, "qs6950:100");
    ASSERT_TRUE(run.WaitStopped()) << run.Finish().err;
    ASSERT_EQ(ReadFile(lab / "log.txt"), log) << "the SROM is not done yet";
    run.Signal(sig);
    run.Continue();
    const Ended ended = run.Finish();
    EXPECT_EQ(ended.signal, sig) << ended.err;
    EXPECT_NE(ended.err.find("Run stopped by "), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find(" after SROM #1 was finished.\n"), std::string::npos) << ended.err;
    const srom::SromImage image = ReadSromImageFile(lab / "qs6950.srom");
    ASSERT_NE(srom::CheckCRC(image), 0) << "a half-written board:\n" << ended.err;
    const std::string address = AddressText(image);
    EXPECT_TRUE(given.insert(address).second) << "address " << address << " given twice";
    EXPECT_NE(ReadFile(lab / "log.txt").find(address), std::string::npos) << "not logged";
  }
  // The next board gets the address after all of them.
  WriteFile(lab / "qs6950.srom", BlankLines());
  ASSERT_EQ(RunWithSignals(lab.path(), args, {}).exit_code, 0);
  EXPECT_TRUE(given.insert(AddressText(ReadSromImageFile(lab / "qs6950.srom"))).second);
}

TEST_F(BurnlineSignals, ASecondCtrlCSaysTheWriteIsFinishing) {
  WriteFile(lab / "qs6950.srom", BlankLines());
  BurnlineRun run(lab.path(), args, "qs6950:100,150");
  // The first Ctrl-C at one word of the write.
  ASSERT_TRUE(run.WaitStopped()) << run.Finish().err;
  ASSERT_EQ(ReadFile(lab / "log.txt"), "") << "the SROM is not done yet";
  run.Signal(SIGINT);
  run.Continue();
  // The second at a later word: the run has taken the first by then (two
  // signals sent before it runs again would arrive as one).
  ASSERT_TRUE(run.WaitStopped()) << run.Finish().err;
  ASSERT_EQ(ReadFile(lab / "log.txt"), "") << "the SROM is not done yet";
  run.Signal(SIGINT);
  run.Continue();
  const Ended ended = run.Finish();
  EXPECT_EQ(ended.signal, SIGINT);
  EXPECT_EQ(ended.err,
            "\nThe SROM write is finishing; the run stops when it is done.\n"
            "Run stopped by Ctrl-C (SIGINT) after SROM #1 was finished.\n");
  EXPECT_NE(srom::CheckCRC(ReadSromImageFile(lab / "qs6950.srom")), 0);
}

}  // namespace
