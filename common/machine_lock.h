// The lock that a program holds while it drives the controllers of a
// machine: the serial protocol assumes that nothing else touches CSR9 or
// the power-mode register while it works, and grouping writes temporary
// marks into SROMs. A second run waits until the first has finished, and
// is told which program and process it waits for.
#pragma once

#include <optional>
#include <string>

#include "ui.h"

namespace srom {

// Opens the lock file `path` for reading, created when missing if `create`.
// A missing folder (a system without /run/lock) is made first, open to every
// user as that folder is (mode 1777, sticky). -1 on failure, with `problem`
// naming the path that failed and why.
int OpenLockFile(const std::string& path, bool create, std::string& problem);

class MachineLock {
 public:
  MachineLock() = default;
  ~MachineLock();
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

  // Locks the machine's lock file (before the platform is started, since a
  // simulated machine is read at start), waiting with a notice on standard
  // output while another run holds it. False after a message to `ui` when
  // the file cannot be opened or locked.
  bool Acquire(UserInterface& ui);
  // The same without waiting: false after a message when another run holds
  // the lock (an interactive program says so instead of blocking).
  bool TryAcquire(UserInterface& ui);
  // Gives the lock up (the destructor does too); the next Acquire takes it
  // anew.
  void Release();

 private:
  bool Lock(UserInterface& ui, bool wait);
  int fd_ = -1;
};

// Who holds the lock on the open file `fd` (an flock lock of another
// process, as the kernel lists it in /proc/locks): "burnline, process 1234",
// or nothing when the kernel does not say.
std::optional<std::string> LockHolder(int fd);

}  // namespace srom
