// The controllers of the family as data: one read-only table that every
// layer reads (the SROM map and the log, the template warning, the editor's
// controller list and its model factory), the predicates over it, and the
// controller code of device ID 0019h by its revision.
#pragma once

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
std::span<const ControllerModel> ControllerModels();
// The model of `code`, or nullptr.
const ControllerModel* FindModel(std::uint16_t code);
// The controller code of device ID 0019h by its revision ID.
std::uint16_t CodeForRevision(std::uint8_t revision);

int IsCardBusDev(std::uint16_t code);
int IsDualFuncDev(std::uint16_t code);
int IsMagicDev(std::uint16_t code);

}  // namespace srom
