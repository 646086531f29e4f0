// The editor's controller list and its model factory: the names of the
// controller codes, as constants made from the table of controller models,
// and the factory that makes a device of the right family for a found
// controller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "code_tables.h"
#include "controller_models.h"
#include "device.h"

namespace tessera {

namespace device_list_detail {
constexpr std::size_t kModelCount = srom::kControllerModels.size();
consteval std::array<CodeAndName, kModelCount + 1> MakeDeviceNames() {
  std::array<CodeAndName, kModelCount + 1> names{};
  for (std::size_t i = 0; i < kModelCount; ++i)
    names[i] = {srom::kControllerModels[i].code, srom::kControllerModels[i].editor_name};
  return names;
}
inline constexpr std::array<CodeAndName, kModelCount + 1> kDeviceNames = MakeDeviceNames();
consteval std::array<const CodeAndName*, kModelCount> MakeDeviceCodes() {
  std::array<const CodeAndName*, kModelCount> codes{};
  for (std::size_t i = 0; i < kModelCount; ++i) codes[i] = &kDeviceNames[i];
  return codes;
}
inline constexpr std::array<const CodeAndName*, kModelCount> kDeviceCodes = MakeDeviceCodes();
}  // namespace device_list_detail

// {code, display name} of the controller models in the order of the
// controller-code table, then an empty record.
inline constexpr CodeTable DeviceNames = device_list_detail::kDeviceNames;
// The records of DeviceNames but the last.
inline constexpr CodeList DeviceCodes = device_list_detail::kDeviceCodes;

// A new device of the family of controller `code` for `handle` (0 for a
// template); nullptr for a code of no model.
std::unique_ptr<Device> MakeDevice(std::uint16_t code, std::uint16_t handle);

}  // namespace tessera
