// What the editor builds at start-up for the controller models: the tables
// and per-model lists, each model's predefined media, the eight prototype
// devices and the names of their controller codes; and the factory that
// makes a device of the right model for a found controller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_tables.h"
#include "device.h"
#include "media_block.h"

inline constexpr const char* QS6700_NAME = "Quillon Semicon. 6700";
inline constexpr const char* QS6601_NAME = "Quillon Semicon. 6601";
inline constexpr const char* QS6800_NAME = "Quillon Semicon. 6800";
inline constexpr const char* QS6900_NAME = "Quillon Semicon. 6900";
inline constexpr const char* QS6950_NAME = "Quillon Semicon. 6900 Rev 4.0";
inline constexpr const char* QS6950_4_1_NAME = "Quillon Semicon. 6900 Rev 4.1";
inline constexpr const char* QS6950_DF_NAME = "Quillon Semicon. 6900 Rev 4.8";
inline constexpr const char* QS6950_4_9_NAME = "Quillon Semicon. 6900 Rev 4.9";

extern MediaList QS6601PreDefMedias, QS6700PreDefMedias, QS6800PreDefMedias,
    QS6900PreDefMedias, QS6950PreDefMedias;

// The eight prototypes, in the order of the controller-code table.
extern std::vector<std::unique_ptr<Device>> PreDefDevs;
// {code, display name} of the prototypes, then an empty record.
extern std::vector<CodeAndName> DeviceNames;
// The eight records of DeviceNames.
extern CodeList DeviceCodes;

// Builds everything above; call once before any device exists.
void InitDevList();
// Ends the program (exit status 1) after a message when a name is missing.
void CheckDevList();
// Releases everything InitDevList built; no device may be used afterwards.
void FreeDevList();

// A new device of the model of controller `code` for `handle` (0 for a
// template); nullptr for a code no prototype has.
std::unique_ptr<Device> MakeDevice(std::uint16_t code, std::uint16_t handle);
