// Something happens to a production run at an exact word of a write: the
// simulated part stops the program there (SROM_MACHINE_STOP_AT), the test
// sends a signal or closes the run's output, and lets it go on. However fast
// the machine, the signal lands while that word is being written, so the run
// must finish the board, its verification and its bookkeeping first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/crc.h"
#include "common/utildefs.h"
#include "support/run_program.h"
#include "support/srom_image_file.h"

namespace {

namespace fs = std::filesystem;

// What the test does to the stopped run.
enum class Act { kSignal, kCloseOutput };

struct Ended {
  bool stopped = false;  // the run stopped at the word
  int signal = 0;        // the signal that ended it, or 0
  int exit_code = -1;    // its exit status otherwise
  std::string out, err;  // out: what it wrote while its output was open
};

// Runs burnline in `dir` on the machine there until the SROM `srom` has
// programmed `word`, then does `act` (sending `sig`) and lets it go on.
Ended RunStoppedAt(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& stop_at, Act act, int sig) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const std::string err = dir + "/run.err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The program's own actions for every signal, and no core file from
    // Ctrl-\ in the test's folders.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(s, SIG_DFL);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const int in = ::open("/dev/null", O_RDONLY);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out[1], 1);
    ::dup2(e, 2);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("SROM_MACHINE_STOP_AT", stop_at.c_str(), 1);
    ExecBurnlineInLab(dir, args);
  }
  ::close(out[1]);
  Ended ended;
  int status = 0;
  ::waitpid(pid, &status, WUNTRACED);
  ended.stopped = WIFSTOPPED(status);
  if (ended.stopped) {
    if (act == Act::kSignal) ::kill(pid, sig);
    if (act == Act::kCloseOutput) {
      // What the run printed so far, then its reader goes, as `head` does.
      char buffer[4096];
      const int flags = ::fcntl(out[0], F_GETFL);
      ::fcntl(out[0], F_SETFL, flags | O_NONBLOCK);
      for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        ended.out.append(buffer, static_cast<std::size_t>(got));
      ::close(out[0]);
      out[0] = -1;
    }
    ::kill(pid, SIGCONT);
    ::waitpid(pid, &status, 0);
  }
  if (out[0] >= 0) {
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
      ended.out.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
  }
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  ended.err = ReadFile(err);
  fs::remove(err);
  return ended;
}

// The lab's 4K SROM (blank while it has no image file).
srom::SromImage Board(const std::string& dir) {
  return ReadSromImageFile(dir + "/qs6950.srom");
}

struct StopCase {
  const char* name;
  Act act;
  int signal;           // sent (kSignal), or the one the closed output raises
  const char* stopped;  // how the run says what stopped it
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalAtAWord : public ::testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override {
    fs::copy(fs::path(SOURCE_DIR) / "examples" / "lab", lab.path(), fs::copy_options::recursive);
  }
  TempDir lab;
};

// Word 100 of the blank 4K board is written in the middle of the image
// (discovery's marks touch words 54-58 only): the board ends programmed,
// verified and logged with its address, and the run then ends as the
// signal ends it, saying so.
TEST_P(SignalAtAWord, WaitsUntilTheBoardIsProgrammedAndLogged) {
  const StopCase& c = GetParam();
  const Ended run = RunStoppedAt(lab.path(), {"srom=1", "template=templates/qs6950-4k.txt"},
                                 "qs6950:100", c.act, c.signal);
  ASSERT_TRUE(run.stopped) << run.err;
  EXPECT_EQ(run.signal, c.signal) << "exit " << run.exit_code << "\n" << run.err;
  EXPECT_EQ(run.err, std::string("Run stopped by ") + c.stopped + " after SROM #1 was finished.\n");
  if (c.act == Act::kSignal) {
    EXPECT_NE(run.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos)
        << run.out;
  }

  const srom::SromImage board = Board(lab.path());
  EXPECT_NE(srom::CheckCRC(board), 0) << "a half-written board";
  EXPECT_EQ(AddressText(board), "02-00-5e-10-00-00");
  EXPECT_EQ(ReadFile(lab / "addr.log"), "02-00-5e-10-00-01\n");
  EXPECT_NE(ReadFile(lab / "log.txt").find("  02-00-5e-10-00-00  Quillon Semiconductor QS6950"),
            std::string::npos);
  EXPECT_FALSE(FileExists(lab / "addr.pending"));
}

INSTANTIATE_TEST_SUITE_P(
    Lab, SignalAtAWord,
    ::testing::Values(StopCase{"Ctrl-backslash", Act::kSignal, SIGQUIT, "Ctrl-\\ (SIGQUIT)"},
                      StopCase{"Ctrl-C", Act::kSignal, SIGINT, "Ctrl-C (SIGINT)"},
                      StopCase{"SIGTERM", Act::kSignal, SIGTERM, "SIGTERM"},
                      StopCase{"SIGHUP", Act::kSignal, SIGHUP, "SIGHUP"},
                      StopCase{"output closed, as by | head", Act::kCloseOutput, SIGPIPE,
                               "SIGPIPE (its output was closed)"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Ctrl-\ while discovery's marks are in the blank 4K part (its first
// programmed word is word 54, a mark): the marks are taken out again before
// the run ends, and no address is used.
TEST(SignalDuringGrouping, CtrlBackslashWaitsUntilTheMarksAreGone) {
  TempDir lab;
  fs::copy(fs::path(SOURCE_DIR) / "examples" / "lab", lab.path(), fs::copy_options::recursive);
  // The blank card's second function on the same SROM: two controllers whose
  // SROMs read alike, so the grouping marks it.
  std::string machine = ReadFile(lab / "machine.json");
  const std::string card = "\"srom\": \"qs6950\", \"faults\": [] }";
  const std::size_t at = machine.find(card);
  ASSERT_NE(at, std::string::npos);
  machine.insert(at + card.size(),
                 ",\n    { \"bus\": 2, \"device\": 0, \"function\": 1, \"device_id\": \"0019\", "
                 "\"revision\": \"41\", \"io_base\": \"f400\", \"srom\": \"qs6950\" }");
  WriteFile(lab / "machine.json", machine);
  const Ended run = RunStoppedAt(lab.path(), {"srom=1", "template=templates/qs6950-4k.txt"},
                                 "qs6950:54", Act::kSignal, SIGQUIT);
  ASSERT_TRUE(run.stopped) << run.err;
  EXPECT_EQ(run.signal, SIGQUIT) << run.err;
  EXPECT_EQ(run.err,
            "Run stopped by Ctrl-\\ (SIGQUIT) after the grouping of the SROMs was finished.\n");
  const srom::SromImage board = Board(lab.path());
  EXPECT_TRUE(std::all_of(board.begin(), board.end(), [](auto b) { return b == 0xFF; }))
      << "a mark left in the SROM";
  EXPECT_EQ(ReadFile(lab / "addr.log"), "02-00-5e-10-00-00\n");
}

}  // namespace
