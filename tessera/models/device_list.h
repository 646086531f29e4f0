// What the editor builds at start-up for the controller models: the tables
// and per-model lists, each model's predefined media, the eight prototype
// devices and the names of their controller codes; and the factory that
// makes a device of the right model for a found controller. Everything here
// is built once (InitDevList) and read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_tables.h"
#include "device.h"

namespace tessera {

// The eight prototypes, in the order of the controller-code table.
extern const std::vector<std::unique_ptr<Device>>& PreDefDevs;
// {code, display name} of the prototypes, then an empty record.
extern const std::vector<CodeAndName>& DeviceNames;
// The eight records of DeviceNames.
extern const CodeList& DeviceCodes;

// Builds everything above and the tables of code_tables.h; call once before
// any device exists.
void InitDevList();
// False after a message when a name is missing (the program then ends with
// exit status 1).
bool CheckDevList();
// Releases everything InitDevList built; no device may be used afterwards.
void FreeDevList();

// A new device of the model of controller `code` for `handle` (0 for a
// template); nullptr for a code no prototype has.
std::unique_ptr<Device> MakeDevice(std::uint16_t code, std::uint16_t handle);

}  // namespace tessera
