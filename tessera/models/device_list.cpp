#include "device_list.h"

#include "controller_models.h"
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

// A device of the model's family with the model's code and name.
std::unique_ptr<Device> NewModelDevice(const srom::ControllerModel& model, std::uint16_t handle) {
  using srom::ControllerFamily;
  switch (model.family) {
    case ControllerFamily::QS6601:
      return std::make_unique<QS6601>(handle);
    case ControllerFamily::QS6700:
      return std::make_unique<QS6700>(handle);
    case ControllerFamily::QS6800:
      return std::make_unique<QS6800>(handle);
    case ControllerFamily::QS6900:
      return std::make_unique<QS6900>(handle);
    case ControllerFamily::QS6950:
      return std::make_unique<QS6950>(model.code, model.editor_name, handle);
  }
  return nullptr;
}

}  // namespace

const std::vector<std::unique_ptr<Device>>& PreDefDevs = preDefDevs;
const std::vector<CodeAndName>& DeviceNames = deviceNames;
const CodeList& DeviceCodes = deviceCodes;

void InitDevList() {
  BuildCodeTables();

  preDefDevs.clear();
  for (const srom::ControllerModel& model : srom::ControllerModels())
    preDefDevs.push_back(NewModelDevice(model, 0));

  BuildPreDefMedias();

  deviceNames.clear();
  deviceNames.reserve(preDefDevs.size() + 1);  // deviceCodes points into it
  for (const std::unique_ptr<Device>& prototype : preDefDevs)
    deviceNames.push_back({prototype->code, prototype->name});
  deviceNames.push_back({});
  deviceCodes.clear();
  for (std::size_t i = 0; i < preDefDevs.size(); ++i) deviceCodes.push_back(&deviceNames[i]);
}

bool CheckDevList() {
  auto complete = [](const std::vector<CodeAndName>& table, int count) {
    if (static_cast<int>(table.size()) < count) return false;
    for (int i = 0; i < count; ++i)
      if (table[i].name.empty()) return false;
    return true;
  };
  if (!complete(ConTypeNames, kConTypeCount)) {
    Error("Error initializing connection types names");
    return false;
  }
  if (!complete(MediaNames, kMediaNameCount)) {
    Error("Error initializing media names");
    return false;
  }
  return true;
}

void FreeDevList() {
  deviceCodes.clear();
  deviceNames.clear();
  preDefDevs.clear();
  FreeCodeTables();
  BuildPreDefMedias();  // from the emptied media lists: no block left
}

std::unique_ptr<Device> MakeDevice(std::uint16_t code, std::uint16_t handle) {
  const srom::ControllerModel* model = srom::FindModel(code);
  return model ? NewModelDevice(*model, handle) : nullptr;
}

}  // namespace tessera
