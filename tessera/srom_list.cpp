#include "srom_list.h"

#include "dev.h"
#include "machine_lock.h"
#include "platform/platform.h"
#include "device_list.h"
#include "template_files.h"

namespace tessera {

int InitSROMList(std::vector<DeviceList>& SROMList) {
  Discovery found;
  if (!GetDevices(found, false, 0)) return 0;
  if (!GroupWParse(found)) return 0;
  std::vector<DeviceList> sroms;
  // A parsed group holds its controllers in reverse table order: inserting
  // each at the front restores the table order.
  for (ListElement<DevGroup>* g = found.ROMList.get(); !ListEnd(g); g = Next(g)) {
    DevGroup* group = ItemInfo(g);
    DeviceList devices;
    for (ListElement<DevInf>* d = group ? group->get() : nullptr; !ListEnd(d); d = Next(d)) {
      const DevInf* record = ItemInfo(d);
      std::unique_ptr<Device> device = MakeDevice(record->code, record->handle);
      if (device) devices.insert(devices.begin(), std::move(device));
    }
    if (!devices.empty()) sroms.push_back(std::move(devices));
  }
  for (ListElement<DevInf>* d = found.DevList.get(); !ListEnd(d); d = Next(d)) {
    const DevInf* record = ItemInfo(d);
    DeviceList devices;
    if (std::unique_ptr<Device> device = MakeDevice(record->code, record->handle))
      devices.push_back(std::move(device));
    if (!devices.empty()) sroms.push_back(std::move(devices));
  }
  SROMList = std::move(sroms);
  return 1;
}

void CountDeviceKinds(EditorFlags& flags, const DeviceList& devices) {
  flags.MagicDevices = flags.CardBusDevices = flags.DualFuncDevices = 0;
  for (const std::unique_ptr<Device>& device : devices) CountControllerKind(flags, device->code);
}

int StartMachine(bool wait) {
  static MachineLock lock;
  static bool started = false;
  if (started) return 1;
  if (!(wait ? lock.Acquire() : lock.TryAcquire()) || !StartPlatform()) return 0;
  started = true;
  return 1;
}

}  // namespace tessera
