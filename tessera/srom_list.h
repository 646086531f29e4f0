// The SROMs of the machine as the editor lists them: one entry per SROM,
// each the SROM's controllers in controller-table order. Controllers that
// share a valid SROM are grouped by its controller table; a controller whose
// SROM does not hold a valid image is an SROM of its own. The editor never
// writes marks into SROMs to find out more.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "editor_state.h"
#include "machine_lock.h"
#include "platform/platform_interface.h"
#include "ui.h"

namespace tessera {

// Discovers and groups the controllers of `machine` into `sroms` (replaced;
// the editor builds its SROMList once and keeps it until exit): 1, or 0
// after the message of the discovery (`sroms` unchanged).
int InitSROMList(const srom::Context& machine, std::vector<DeviceList>& sroms);

// Counts the controllers of `devices` into MagicDevices, CardBusDevices and
// DualFuncDevices (set, not added to).
void CountDeviceKinds(EditorFlags& flags, const DeviceList& devices);

// The machine of a short command-line run (srominfo's), owned by its main:
// the lock and the platform, taken on first use and kept for the run, given
// back when the value goes. The editor takes the machine per command
// instead (MachineAccess).
class MachineSession {
 public:
  MachineSession() = default;
  MachineSession(const MachineSession&) = delete;
  MachineSession& operator=(const MachineSession&) = delete;
  // Takes the lock (waiting for another program's when asked to) and starts
  // the platform, the first time: the platform, or nullptr after a message.
  srom::platform::Platform* Start(bool wait = false);

 private:
  srom::MachineLock lock_;
  bool locked_ = false;
  std::unique_ptr<srom::platform::Platform> platform_;
};

// The machine for one command of the editor that drives its controllers
// (discovery, reading, writing): its lock, taken without waiting (another
// program holding it is said to be), and its platform started afresh, so
// that what other programs did to the SROMs in between is seen. The lock is
// given up when the value goes, so an editor that waits for its user never
// keeps burnline or srominfo waiting.
class MachineAccess {
 public:
  MachineAccess();
  MachineAccess(const MachineAccess&) = delete;
  MachineAccess& operator=(const MachineAccess&) = delete;
  // False after a message when the machine could not be had.
  explicit operator bool() const { return platform_ != nullptr; }
  // The machine of the command (only when had).
  srom::platform::Platform& platform() const { return *platform_; }

 private:
  srom::MachineLock lock_;  // taken before the platform starts, given up after it went
  std::unique_ptr<srom::platform::Platform> platform_;
};

// Holds back the error messages of the shared code while it lives (a
// message box would keep the machine, or a held signal, waiting for the
// user) and shows them when Show() is called or it goes; questions are
// asked at once.
class DeferredErrors : public srom::UserInterface {
 public:
  DeferredErrors();
  ~DeferredErrors() override;
  DeferredErrors(const DeferredErrors&) = delete;
  DeferredErrors& operator=(const DeferredErrors&) = delete;
  void Error(std::string_view text) override;
  bool Prompt(std::string_view text) override;
  // Puts the previous interface back and shows the messages held, in order.
  void Show();

 private:
  srom::UserInterface* previous_;
  bool shown_ = false;
  std::vector<std::string> texts_;
};

}  // namespace tessera
