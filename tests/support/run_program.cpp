/*
 * Starts programs in a forked child and collects what they print and how they end, through pipes
 * in one runner and through a pseudo-terminal in the other. In both, the child sets up its
 * directory, environment and arguments in one shared helper, while the parent loops on poll until
 * the output closes or a deadline passes, then reaps the child. The file also holds small helpers
 * for temporary directories and files, and a separate exec path for burnline in a lab folder.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "support/program_wrapper.h"

extern char** environ;

namespace {

// In the forked child: directory, environment, then the program itself.
[[noreturn]] void ExecInChild(const ProgramRun& run) {
  // Runs after fork, so a failure is reported as an exit code: 126 when the directory can't be
  // entered, 127 when the exec fails. Names are unset before the others are set, so a name in both
  // lists ends up set.
  if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(126);
  for (const auto& name : run.unset_env) unsetenv(name.c_str());
  for (const auto& [name, value] : run.env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(run.program.c_str()));
  for (const auto& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (const std::string wrapper = TestWrapper(); !wrapper.empty()) {
    // The shell reads the wrapper's words; the program and its arguments
    // follow them as they are.
    const std::string line = "exec " + wrapper + " \"$@\"";
    // The second "sh" becomes $0 of the shell, so "$@" starts at the program's path and passes
    // each argument on without splitting it.
    std::vector<char*> shell = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                                const_cast<char*>(line.c_str()), const_cast<char*>("sh")};
    shell.insert(shell.end(), argv.begin(), argv.end());
    execv("/bin/sh", shell.data());
    _exit(127);
  }
  execve(run.program.c_str(), argv.data(), environ);
  _exit(127);
}

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must not keep the write end of its own standard input, or it would never see end
    // of file there.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    ExecInChild(run);
  }
  // Without closing these ends the parent would hold its own output pipes open, and read would not
  // report the end after the child exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A child that exits before taking all its input makes write fail with an error, which the loop
  // handles, instead of a signal that would end the test process.
  signal(SIGPIPE, SIG_IGN);

  ProgramResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (run.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  bool out_open = true, err_open = true;
  // The child's status once it has been reaped while its stop was watched.
  std::optional<int> reaped;
  bool stop_handled = !run.when_stopped;
  // A positive kill_after_ms replaces the timeout. Either way the child gets SIGKILL at the
  // deadline and exit_code stays -1.
  const auto deadline =
      std::chrono::steady_clock::now() +
      Scaled(run.kill_after_ms > 0 ? std::chrono::milliseconds(run.kill_after_ms)
                                   : std::chrono::milliseconds(run.timeout_seconds * 1000));
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    // WUNTRACED reports a stop as well as an exit. If the child has already exited, this call
    // reaps it, so the status must be kept: a later waitpid would no longer find the child.
    if (!stop_handled) {
      int status = 0;
      if (waitpid(pid, &status, WUNTRACED | WNOHANG) == pid) {
        if (WIFSTOPPED(status)) {
          run.when_stopped();
          kill(pid, SIGCONT);
        } else {
          reaped = status;
        }
        stop_handled = true;
      }
    }
    // The 5 ms limit brings the loop back to the deadline and stop checks even when the child is
    // silent.
    if (poll(fds, static_cast<nfds_t>(n), 5) <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t w = write(in_fd, run.input.data() + written, run.input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == run.input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[4096];
      const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == out_pipe[0] ? result.out : result.err;
      if (r > 0) {
        sink.append(buffer, static_cast<std::size_t>(r));
      } else {
        // End of file or a read error closes just this stream; the loop goes on until both are
        // closed.
        if (fds[i].fd == out_pipe[0])
          out_open = false;
        else
          err_open = false;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  if (reaped)
    status = *reaped;
  else
    waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The deadline and exit code work as in RunProgram, but result.err stays empty because the
// terminal merges both outputs.
ProgramResult RunInTerminal(const ProgramRun& run) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty");
  if (pid == 0) ExecInChild(run);
  ProgramResult result;
  std::size_t typed = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(run.timeout_seconds));
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fd{master, POLLIN, 0};
    // A key is sent only after 50 ms without output, so three keys need at least 150 ms of quiet.
    const int ready = poll(&fd, 1, 50);
    if (ready > 0) {
      char buffer[4096];
      const ssize_t r = read(master, buffer, sizeof buffer);
      if (r <= 0) break;  // the program closed the terminal
      result.out.append(buffer, static_cast<std::size_t>(r));
    } else if (ready == 0 && typed < run.input.size()) {
      // One key whenever the program is quiet, as a person would type.
      if (write(master, &run.input[typed], 1) == 1) ++typed;
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/srom-test-XXXXXX";
  // mkdtemp replaces the X's in place, so base holds the real name only after this call.
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp");
  path_ = base;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

// The exit codes 98 (directory) and 99 (exec) tell a failed start apart. SROM_MACHINE is built
// from `dir` but read after the chdir, so `dir` should be absolute.
void ExecBurnlineInLab(const std::string& dir, const std::vector<std::string>& args) {
  if (::chdir(dir.c_str()) != 0) ::_exit(98);
  ::setenv("SROM_MACHINE", (dir + "/machine.json").c_str(), 1);
  ::unsetenv("SROM_MACHINE_TRACE");
  std::vector<char*> argv{const_cast<char*>(BURNLINE_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(BURNLINE_PATH, argv.data());
  ::_exit(99);
}
