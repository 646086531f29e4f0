// Runs a program as a user would: arguments, standard input, environment
// and working directory in; standard output, standard error and the exit
// code out. The program runs under the tests' wrapper command and its
// time limits are scaled as support/program_wrapper.h says.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ProgramResult {
  int exit_code = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

struct ProgramRun {
  std::string program;
  std::vector<std::string> args;
  std::string input;                       // fed to standard input, then closed
  std::string cwd;                         // empty: inherit
  std::map<std::string, std::string> env;  // added to (or replacing) the environment
  std::vector<std::string> unset_env;      // removed from the environment
  int timeout_seconds = 60;
  int kill_after_ms = 0;  // > 0: SIGKILL after this long, as a power cut
  // Called once when the program stops itself (a simulated machine's stop
  // point, SROM_MACHINE_STOP_AT); the program goes on (SIGCONT) after it.
  std::function<void()> when_stopped;
};

ProgramResult RunProgram(const ProgramRun& run);
// Runs the program on a pseudo-terminal, as an operator at a console would:
// standard input, output and error are all the terminal; `out` receives
// everything it shows, keys are typed from `input` one at a time.
ProgramResult RunInTerminal(const ProgramRun& run);

// A fresh empty directory under the test temp dir, removed by its owner.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// In a forked child that is to become burnline: into the lab folder `dir`,
// against its machine.json (no trace), and exec with `args`; never returns.
[[noreturn]] void ExecBurnlineInLab(const std::string& dir, const std::vector<std::string>& args);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
