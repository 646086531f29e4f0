// End to end on a real terminal (a tmux pane of 80 x 25): the ncursesw
// screen draws the message box, takes keys, and leaves the terminal as it
// found it after a normal exit and after a fatal signal. Skipped where tmux
// is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One tmux server of its own on a private socket, one pane running the
// probe; the pane's shell records the probe's exit status and the terminal
// settings after it.
class TvTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() /
           ("tv_terminal_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    socket_ = "tvprobe" + std::to_string(::getpid());
    const fs::path script = dir_ / "pane.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "'" << TV_PROBE_PATH << "' '" << (dir_ / "pid").string() << "'\n"
                          << "echo $? > '" << (dir_ / "status").string() << ".tmp'\n"
                          << "stty -a > '" << (dir_ / "stty").string() << "'\n"
                          << "mv '" << (dir_ / "status").string() << ".tmp' '"
                          << (dir_ / "status").string() << "'\n"
                          << "sleep 30\n";
    fs::permissions(script, fs::perms::owner_all);
    run(tmux() + " new-session -d -x 80 -y 25 'LANG=C.UTF-8 TERM=xterm-256color " +
        script.string() + "'");
  }
  void TearDown() override {
    if (!socket_.empty()) run(tmux() + " kill-server 2>/dev/null");
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string screen() { return run(tmux() + " capture-pane -p 2>/dev/null"); }
  void keys(const std::string& k) { run(tmux() + " send-keys " + k); }
  // Waits up to five seconds for a text on the screen.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The probe's exit status, -1 when it did not end within five seconds.
  int status() {
    for (int i = 0; i < 100; ++i) {
      if (fs::exists(dir_ / "status")) return std::atoi(readFile(dir_ / "status").c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // Whether the terminal is back in line mode with echo.
  bool restored() {
    const std::string s = readFile(dir_ / "stty");
    return s.find(" icanon") != std::string::npos && s.find(" echo ") != std::string::npos &&
           s.find("-icanon") == std::string::npos;
  }
  fs::path dir_;
  std::string socket_;
};

TEST_F(TvTerminalTest, DrawsTheBoxTakesKeysAndRestoresTheTerminal) {
  ASSERT_TRUE(waitFor("Probe ready")) << screen();
  const std::string s = screen();
  EXPECT_NE(s.find("Confirm"), std::string::npos) << s;
  EXPECT_NE(s.find("╔"), std::string::npos) << "box characters in UTF-8\n" << s;
  EXPECT_NE(s.find("Alt-X Exit"), std::string::npos) << s;
  keys("n");
  ASSERT_TRUE(waitFor("░")) << s;
  keys("M-x");
  EXPECT_EQ(status(), 13) << "cmNo, then Alt-X ended the loop";
  EXPECT_TRUE(restored()) << readFile(dir_ / "stty");
  EXPECT_EQ(screen().find("Probe ready"), std::string::npos) << "the program's screen is gone";
}

TEST_F(TvTerminalTest, FatalSignalRestoresTheTerminal) {
  ASSERT_TRUE(waitFor("Probe ready")) << screen();
  const pid_t pid = std::atoi(readFile(dir_ / "pid").c_str());
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(status(), 128 + SIGTERM);
  EXPECT_TRUE(restored()) << readFile(dir_ / "stty");
}

}  // namespace
