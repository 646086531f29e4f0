#include "srom_list.h"

#include "dev.h"
#include "device_list.h"
#include "platform/platform.h"
#include "strfmt.h"
#include "template_files.h"
#include "ui.h"

namespace tessera {

int InitSROMList(const srom::Context& machine, std::vector<DeviceList>& SROMList) {
  Discovery found(machine);
  if (!GetDevices(found, false, 0)) return 0;
  if (!GroupWParse(found)) return 0;
  // A controller that cannot read its SROM is still listed; what failed is
  // said once, with where the controller is.
  for (const UnreadSrom& unread : found.Unread)
    Error(StrPrintf("The controller at %s cannot read its SROM (%s).",
                    ControllerLocation(unread.handle).c_str(), unread.reason.c_str()));
  std::vector<DeviceList> sroms;
  // A parsed group holds its controllers in reverse table order: inserting
  // each at the front restores the table order.
  for (ListElement<DevGroup>* g = found.ROMList.get(); !ListEnd(g); g = Next(g)) {
    DevGroup* group = ItemInfo(g);
    DeviceList devices;
    for (ListElement<DevInf>* d = group ? group->get() : nullptr; !ListEnd(d); d = Next(d)) {
      const DevInf* record = ItemInfo(d);
      std::unique_ptr<Device> device = MakeDevice(record->code, record->handle);
      if (device && !ReadRevision(found.context, *device)) return 0;
      if (device) devices.insert(devices.begin(), std::move(device));
    }
    if (!devices.empty()) sroms.push_back(std::move(devices));
  }
  for (ListElement<DevInf>* d = found.DevList.get(); !ListEnd(d); d = Next(d)) {
    const DevInf* record = ItemInfo(d);
    DeviceList devices;
    if (std::unique_ptr<Device> device = MakeDevice(record->code, record->handle)) {
      if (!ReadRevision(found.context, *device)) return 0;
      devices.push_back(std::move(device));
    }
    if (!devices.empty()) sroms.push_back(std::move(devices));
  }
  SROMList = std::move(sroms);
  return 1;
}

void CountDeviceKinds(EditorFlags& flags, const DeviceList& devices) {
  flags.MagicDevices = flags.CardBusDevices = flags.DualFuncDevices = 0;
  for (const std::unique_ptr<Device>& device : devices) CountControllerKind(flags, device->code);
}

DeferredErrors::DeferredErrors() : previous_(srom::SetUserInterface(this)) {}

DeferredErrors::~DeferredErrors() {
  Show();
}

void DeferredErrors::Error(std::string_view text) {
  texts_.emplace_back(text);
}

bool DeferredErrors::Prompt(std::string_view text) {
  // The former interface has to be in place while the question is asked, or the call would come
  // straight back here.
  srom::SetUserInterface(previous_);
  const bool yes = srom::Prompt(text);
  srom::SetUserInterface(this);
  return yes;
}

void DeferredErrors::Show() {
  // The destructor calls this again after an explicit Show, and must not reinstall the former
  // interface a second time.
  if (shown_) return;
  shown_ = true;
  // Restored before the loop, because Error would otherwise append to texts_ while it is being
  // walked.
  srom::SetUserInterface(previous_);
  for (const std::string& text : texts_) srom::Error(text);
  texts_.clear();
}

namespace {

// The platform of SROM_MACHINE; nothing after the message.
std::unique_ptr<srom::platform::Platform> Started() {
  std::string problem;
  std::unique_ptr<srom::platform::Platform> platform = srom::platform::StartPlatform(problem);
  if (!platform) srom::Error(problem);
  return platform;
}

}  // namespace

MachineAccess::MachineAccess() {
  if (lock_.TryAcquire(srom::InstalledUserInterface())) platform_ = Started();
}

srom::platform::Platform* MachineSession::Start(bool wait) {
  if (platform_) return platform_.get();
  srom::UserInterface& ui = srom::InstalledUserInterface();
  if (!locked_) locked_ = wait ? lock_.Acquire(ui) : lock_.TryAcquire(ui);
  if (locked_) platform_ = Started();
  return platform_.get();
}

}  // namespace tessera
