// A program on a real terminal for end-to-end tests: one tmux server of its
// own (a private socket) with one pane (80 x 25 unless told otherwise) that
// runs the program (SIGHUP ignored if asked, as under nohup), then records
// its exit status and the terminal settings it left behind. The pane's TERM
// is xterm-256color and its LANG C.UTF-8 unless the environment given says
// otherwise. The program runs under the tests' wrapper command and every
// wait is scaled as support/program_wrapper.h says. With
// SROM_TEST_SANITIZER_LOGS=1 a sanitized program's reports (a leak found at
// exit, above all) go to files of the pane, which nobody would see on its
// terminal, and each one fails the test that started the program.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_wrapper.h"

class TmuxPane {
 public:
  static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // Starts `program` with `args` (each quoted) in `cwd`, with extra
  // environment assignments ("NAME=value").
  TmuxPane(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env = {}, const std::string& cwd = "", int columns = 80,
           int rows = 25, bool ignoreHangup = false) {
    static int count = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("tmux_pane_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The server's socket lives in the pane's folder and goes with it (tmux
    // leaves its socket behind when its server is killed).
    socket_ = Path("tmux.socket");
    std::ostringstream script;
    script << "#!/bin/sh\n";
    if (!cwd.empty()) script << "cd '" << cwd << "' || exit 99\n";
    for (const std::string& e : env) script << "export " << e << "\n";
    if (SanitizerLogs()) {
      // The last setting of an option wins.
      for (const char* options : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        script << "export " << options << "=\"${" << options << ":+$" << options
               << ":}log_path=" << Path("sanitizer") << "\"\n";
    }
    if (ignoreHangup) script << "trap '' HUP\n";  // as nohup does
    // Ctrl-C goes to the program; the pane's shell records what it left, as
    // an interactive shell would survive it.
    script << "trap 'true' INT\n";
    if (const std::string wrapper = TestWrapper(); !wrapper.empty()) script << wrapper << " ";
    script << "'" << program << "'";
    for (const std::string& a : args) script << " '" << a << "'";
    script << "\necho $? > '" << Path("status.tmp") << "'\n"
           << "stty -a > '" << Path("stty") << "'\n"
           << "mv '" << Path("status.tmp") << "' '" << Path("status") << "'\n"
           << "sleep " << 30 * TestTimeScale() << "\n";
    std::ofstream(Path("pane.sh")) << script.str();
    std::filesystem::permissions(Path("pane.sh"), std::filesystem::perms::owner_all);
    Run(Tmux() + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
        " 'LANG=C.UTF-8 TERM=xterm-256color " + Path("pane.sh") + "'");
  }
  ~TmuxPane() {
    Run(Tmux() + " kill-server 2>/dev/null");
    if (SanitizerLogs()) {
      std::error_code none;
      for (const auto& entry : std::filesystem::directory_iterator(dir_, none)) {
        if (entry.path().filename().string().rfind("sanitizer", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::stringstream report;
        report << in.rdbuf();
        ADD_FAILURE() << "the program in the pane left a sanitizer report:\n" << report.str();
      }
    }
    // The pane's shell may still be moving its status file when the server
    // goes; a file that vanishes under remove_all is retried, never thrown
    // out of a destructor.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::error_code failed;
      std::filesystem::remove_all(dir_, failed);
      if (!failed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The pane's text; with escapes, its colours too.
  std::string Screen(bool escapes = false) {
    return Run(Tmux() + " capture-pane -p" + (escapes ? " -e" : "") + " 2>/dev/null");
  }
  // tmux key names ("Enter", "F10", "M-x") or literal text with literal.
  void Keys(const std::string& keys, bool literal = false) {
    Run(Tmux() + " send-keys " + (literal ? "-l '" + keys + "'" : keys));
  }
  // Bytes sent to the program as the terminal would send them, in hex
  // ("1b 5b 34 7e").
  void Bytes(const std::string& hex) { Run(Tmux() + " send-keys -H " + hex); }
  // Gives the terminal another size (the program gets SIGWINCH).
  void Resize(int columns, int rows) {
    Run(Tmux() + " resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // A format of the pane's state as tmux keeps it ("#{keypad_cursor_flag}").
  std::string Display(const std::string& format) {
    std::string out = Run(Tmux() + " display-message -p '" + format + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // Closes the terminal under the program: the tmux server ends (the files
  // of the pane, its exit status among them, stay until the destructor).
  void CloseTerminal() { Run(Tmux() + " kill-server 2>/dev/null"); }
  // A file of the pane's directory, for the program to write.
  std::string File(const std::string& name) const { return Path(name); }
  // Waits up to five seconds (scaled) for a text on the screen.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < ScaledTries(100); ++i) {
      if (Screen().find(text) != std::string::npos) {
        Settle();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // With the waits scaled (a program under a wrapper, which draws slowly),
  // waits (up to five seconds) until the screen has not changed for a
  // quarter of a second, so that what follows a text is drawn too;
  // otherwise returns at once.
  void Settle() {
    if (TestTimeScale() == 1) return;
    std::string last = Screen();
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      std::string now = Screen();
      if (now == last) return;
      last = std::move(now);
    }
  }
  // The program's exit status once it has ended (-1 after five seconds, or
  // the seconds given; both scaled).
  int ExitStatus(int seconds = 5) {
    for (int i = 0; i < ScaledTries(seconds * 20); ++i) {
      std::ifstream in(Path("status"));
      int status = -1;
      if (in >> status) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // The terminal settings after the program ended ("stty -a").
  std::string TerminalSettings() {
    std::ifstream in(Path("stty"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static bool SanitizerLogs() {
    const char* logs = std::getenv("SROM_TEST_SANITIZER_LOGS");
    return logs && std::string(logs) == "1";
  }
  static std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }
  std::string Tmux() const { return "tmux -S '" + socket_ + "'"; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::string socket_;
};
