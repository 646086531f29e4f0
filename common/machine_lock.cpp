#include "machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
  if (fd < 0 && errno == ENOENT && create && slash != std::string::npos && slash > 0) {
    const std::string folder = path.substr(0, slash);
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
  if (fd_ >= 0) ::close(fd_);
}

bool MachineLock::Acquire() { return Lock(true); }
bool MachineLock::TryAcquire() { return Lock(false); }

bool MachineLock::Lock(bool wait) {
  const auto [path, create] = HardwareLockPath();
  if (path.empty() || fd_ >= 0) return true;
  std::string problem;
  fd_ = OpenLockFile(path, create, problem);
  // A machine file that cannot be opened is reported when it is read.
  if (fd_ < 0 && !create) return true;
  if (fd_ < 0) {
    Error(StrPrintf("Error : Unable to open %s to lock the controllers of this machine:\n"
                    "        %s.\n",
                    path.c_str(), problem.c_str()));
    return false;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK && !wait) {
    Error("Another program is using the controllers of this machine. Try again when it has "
          "finished.");
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (errno == EWOULDBLOCK) {
    std::fflush(stderr);
    std::fputs("Waiting for another run to finish with the controllers of this machine...\n",
               stdout);
    std::fflush(stdout);
    int result;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result == 0) return true;
  }
  Error(StrPrintf("Error : Unable to lock %s.\n", path.c_str()));
  ::close(fd_);
  fd_ = -1;
  return false;
}

}  // namespace srom
