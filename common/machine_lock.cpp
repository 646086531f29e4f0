#include "machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "strfmt.h"
#include "ui.h"

namespace srom {

// The platform operations, under the names the serial code uses.
using namespace platform;

int OpenLockFile(const std::string& path, bool create, std::string& problem) {
  // Without waiting: a FIFO named as the machine file must not hang the run.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
  int fd = ::open(path.c_str(), flags, 0666);
  const std::size_t slash = path.rfind('/');
  // Only the last folder of the path is made: for /a/b/c that is /a/b, and a missing /a still
  // fails. A file directly under the root has no folder to make.
  if (fd < 0 && errno == ENOENT && create && slash != std::string::npos && slash > 0) {
    const std::string folder = path.substr(0, slash);
    // EEXIST is no failure: another run may have made the folder since the open above.
    if (::mkdir(folder.c_str(), 01777) != 0 && errno != EEXIST) {
      problem = folder + ": " + std::strerror(errno);
      return -1;
    }
    (void)::chmod(folder.c_str(), 01777);  // whatever the umask took away
    fd = ::open(path.c_str(), flags, 0666);
  }
  if (fd < 0) problem = path + ": " + std::strerror(errno);
  return fd;
}

MachineLock::~MachineLock() {
  Release();
}

bool MachineLock::Acquire(UserInterface& ui) {
  return Lock(ui, true);
}
bool MachineLock::TryAcquire(UserInterface& ui) {
  return Lock(ui, false);
}

void MachineLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> LockHolder(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return std::nullopt;
  // Lines such as "1: FLOCK  ADVISORY  WRITE 1234 08:01:123456 0 EOF": the
  // holder's process and the file as major:minor:inode (hexadecimal device
  // numbers); a request still waiting has "->" after the number.
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    // A waiting request has "->" where the kind is expected, so it is skipped here and only
    // holders remain.
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> where) || where != device) continue;
    // Digits only, since std::stol throws on text that is not a number.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::stol(pid) == static_cast<long>(::getpid())) continue;
    std::string program;
    std::ifstream comm("/proc/" + pid + "/comm");
    if (!std::getline(comm, program) || program.empty()) program = "a program";
    return program + ", process " + pid;
  }
  return std::nullopt;
}

bool MachineLock::Lock(UserInterface& ui, bool wait) {
  const auto [path, create] = HardwareLockPath();
  if (path.empty() || fd_ >= 0) return true;
  std::string problem;
  fd_ = OpenLockFile(path, create, problem);
  // A machine file that cannot be opened is reported when it is read.
  if (fd_ < 0 && !create) return true;
  if (fd_ < 0) {
    ui.Error(
        StrPrintf("Error : Unable to open %s to lock the controllers of this machine:\n"
                  "        %s.\n",
                  path.c_str(), problem.c_str()));
    return false;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  const int failure = errno;
  const std::optional<std::string> holder = failure == EWOULDBLOCK ? LockHolder(fd_) : std::nullopt;
  const std::string who = holder ? " (" + *holder + ")" : "";
  if (failure == EWOULDBLOCK && !wait) {
    ui.Error(
        StrPrintf("Another program%s is using the controllers of this machine. Try again when "
                  "it has finished.",
                  who.c_str()));
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (failure == EWOULDBLOCK) {
    std::fflush(stderr);
    std::fputs(StrPrintf("Waiting for another run%s to finish with the controllers of this "
                         "machine...\n",
                         who.c_str())
                   .c_str(),
               stdout);
    std::fflush(stdout);
    int result;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result == 0) return true;
  }
  ui.Error(StrPrintf("Error : Unable to lock %s.\n", path.c_str()));
  ::close(fd_);
  fd_ = -1;
  return false;
}

}  // namespace srom
