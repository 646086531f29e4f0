// The controllers of the family as data: one read-only table that every
// layer reads (the SROM map and the log, the template warning, the editor's
// controller list and its model factory), the predicates over it, and the
// controller code of device ID 0019h by its revision.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace srom {

// The model the editor builds for a controller: the five families differ in
// their media, connection types and info-leaf formats.
enum class ControllerFamily { QS6601, QS6700, QS6800, QS6900, QS6950 };

// One entry of the controller-code table.
struct ControllerModel {
  std::uint16_t code;         // controller code: device ID, revision class above
  const char* map_name;       // name in the SROM map and the log
  const char* template_name;  // name in the template warning
  const char* editor_name;    // name in the editor's controller list
  ControllerFamily family;
  bool cardbus, dual_function, magic;
};

// Every model, in the order the editor lists them.
inline constexpr std::array<ControllerModel, 8> kControllerModels{{
    {0x0009, "QS6700", "QS6700", "Quillon Semicon. 6700", ControllerFamily::QS6700, false, false,
     false},
    {0x0014, "QS6601", "QS6601", "Quillon Semicon. 6601", ControllerFamily::QS6601, false, false,
     false},
    {0x0019, "QS6800", "QS6800", "Quillon Semicon. 6800", ControllerFamily::QS6800, true, false,
     false},
    {0x2019, "QS6900", "QS6900", "Quillon Semicon. 6900", ControllerFamily::QS6900, true, false,
     true},
    {0x4019, "QS6950", "QS6900 Rev 4.0/Rev 4.1", "Quillon Semicon. 6900 Rev 4.0",
     ControllerFamily::QS6950, true, true, true},
    {0x4119, "QS6950", "QS6900 Rev 4.0/Rev 4.1", "Quillon Semicon. 6900 Rev 4.1",
     ControllerFamily::QS6950, true, true, true},
    {0x4819, "QS6950", "QS6950 Rev 4.8/Rev 4.9", "Quillon Semicon. 6900 Rev 4.8",
     ControllerFamily::QS6950, true, true, true},
    {0x4919, "QS6950", "QS6950 Rev 4.8/Rev 4.9", "Quillon Semicon. 6900 Rev 4.9",
     ControllerFamily::QS6950, true, true, true},
}};
std::span<const ControllerModel> ControllerModels();
// The model of `code`, or nullptr.
constexpr const ControllerModel* FindModel(std::uint16_t code) {
  for (const ControllerModel& model : kControllerModels)
    if (model.code == code) return &model;
  return nullptr;
}
// The controller code of device ID 0019h by its revision ID.
std::uint16_t CodeForRevision(std::uint8_t revision);

int IsCardBusDev(std::uint16_t code);
int IsDualFuncDev(std::uint16_t code);
int IsMagicDev(std::uint16_t code);

}  // namespace srom
