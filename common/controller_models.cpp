/*
 * Answers questions about a controller code from the model table in the header; a code the table
 * lacks gets 0 from each predicate. CodeForRevision works without the table and keeps no state.
 */
#include "controller_models.h"

#include <array>

namespace srom {

std::span<const ControllerModel> ControllerModels() {
  return kControllerModels;
}

// Exact matches aside, 20h and above gives 2019h, so 42h does too.
std::uint16_t CodeForRevision(std::uint8_t revision) {
  if (revision < 0x20) return 0x0019;
  switch (revision) {
    case 0x40:
      return 0x4019;
    case 0x41:
      return 0x4119;
    case 0x48:
      return 0x4819;
    case 0x49:
      return 0x4919;
    default:
      return 0x2019;
  }
}

int IsCardBusDev(std::uint16_t code) {
  const ControllerModel* model = FindModel(code);
  return model && model->cardbus ? 1 : 0;
}

int IsDualFuncDev(std::uint16_t code) {
  const ControllerModel* model = FindModel(code);
  return model && model->dual_function ? 1 : 0;
}

int IsMagicDev(std::uint16_t code) {
  const ControllerModel* model = FindModel(code);
  return model && model->magic ? 1 : 0;
}

}  // namespace srom
