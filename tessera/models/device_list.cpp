#include "device_list.h"

#include "model_ui.h"
#include "qs6601.h"
#include "qs6700.h"
#include "qs6900_family.h"
#include "ui.h"

namespace tessera {

namespace {

std::vector<std::unique_ptr<Device>> preDefDevs;
std::vector<CodeAndName> deviceNames;
CodeList deviceCodes;

// The predefined media of every model, from the model's media list.
void BuildPreDefMedias() {
  BuildQS6601PreDefMedias();
  BuildQS6700PreDefMedias();
  BuildExtendedPreDefMedias();
}

}  // namespace

const std::vector<std::unique_ptr<Device>>& PreDefDevs = preDefDevs;
const std::vector<CodeAndName>& DeviceNames = deviceNames;
const CodeList& DeviceCodes = deviceCodes;

void InitDevList() {
  BuildCodeTables();

  preDefDevs.clear();
  preDefDevs.push_back(std::make_unique<QS6700>(0));
  preDefDevs.push_back(std::make_unique<QS6601>(0));
  preDefDevs.push_back(std::make_unique<QS6800>(0));
  preDefDevs.push_back(std::make_unique<QS6900>(0));
  preDefDevs.push_back(std::make_unique<QS6950>(0));
  preDefDevs.push_back(std::make_unique<QS6950>(0, QS6950_4_1_NAME));
  preDefDevs.push_back(std::make_unique<QS6950>(0, QS6950_DF_NAME, 1));
  preDefDevs.push_back(std::make_unique<QS6950>(0, QS6950_4_9_NAME, 1, 1));

  BuildPreDefMedias();

  deviceNames.clear();
  deviceNames.reserve(preDefDevs.size() + 1);  // deviceCodes points into it
  for (const std::unique_ptr<Device>& prototype : preDefDevs)
    deviceNames.push_back({prototype->code, prototype->name});
  deviceNames.push_back({});
  deviceCodes.clear();
  for (std::size_t i = 0; i < preDefDevs.size(); ++i) deviceCodes.push_back(&deviceNames[i]);
}

void CheckDevList() {
  auto complete = [](const std::vector<CodeAndName>& table, int count) {
    if (static_cast<int>(table.size()) < count) return false;
    for (int i = 0; i < count; ++i)
      if (table[i].name.empty()) return false;
    return true;
  };
  if (!complete(ConTypeNames, kConTypeCount)) {
    Error("Error initializing connection types names");
    ExitProgram(1);
  }
  if (!complete(MediaNames, kMediaNameCount)) {
    Error("Error initializing media names");
    ExitProgram(1);
  }
}

void FreeDevList() {
  deviceCodes.clear();
  deviceNames.clear();
  preDefDevs.clear();
  FreeCodeTables();
  BuildPreDefMedias();  // from the emptied media lists: no block left
}

std::unique_ptr<Device> MakeDevice(std::uint16_t code, std::uint16_t handle) {
  for (const std::unique_ptr<Device>& prototype : PreDefDevs) {
    if (prototype->code != code) continue;
    switch (code) {
      case 0x4119: return prototype->NewDevice(handle, QS6950_4_1_NAME);
      case 0x4819: return prototype->NewDevice(handle, QS6950_DF_NAME, 1);
      case 0x4919: return prototype->NewDevice(handle, QS6950_4_9_NAME, 1, 1);
      default: return prototype->NewDevice(handle);
    }
  }
  return nullptr;
}

}  // namespace tessera
