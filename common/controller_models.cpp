#include "controller_models.h"

#include <array>

namespace srom {

namespace {

using enum ControllerFamily;

constexpr std::array<ControllerModel, 8> kModels{{
    {0x0009, "QS6700", "QS6700", "Quillon Semicon. 6700", QS6700, false, false, false},
    {0x0014, "QS6601", "QS6601", "Quillon Semicon. 6601", QS6601, false, false, false},
    {0x0019, "QS6800", "QS6800", "Quillon Semicon. 6800", QS6800, true, false, false},
    {0x2019, "QS6900", "QS6900", "Quillon Semicon. 6900", QS6900, true, false, true},
    {0x4019, "QS6950", "QS6900 Rev 4.0/Rev 4.1", "Quillon Semicon. 6900 Rev 4.0", QS6950, true,
     true, true},
    {0x4119, "QS6950", "QS6900 Rev 4.0/Rev 4.1", "Quillon Semicon. 6900 Rev 4.1", QS6950, true,
     true, true},
    {0x4819, "QS6950", "QS6950 Rev 4.8/Rev 4.9", "Quillon Semicon. 6900 Rev 4.8", QS6950, true,
     true, true},
    {0x4919, "QS6950", "QS6950 Rev 4.8/Rev 4.9", "Quillon Semicon. 6900 Rev 4.9", QS6950, true,
     true, true},
}};

}  // namespace

std::span<const ControllerModel> ControllerModels() { return kModels; }

const ControllerModel* FindModel(std::uint16_t code) {
  for (const auto& model : kModels)
    if (model.code == code) return &model;
  return nullptr;
}

std::uint16_t CodeForRevision(std::uint8_t revision) {
  if (revision < 0x20) return 0x0019;
  switch (revision) {
    case 0x40: return 0x4019;
    case 0x41: return 0x4119;
    case 0x48: return 0x4819;
    case 0x49: return 0x4919;
    default: return 0x2019;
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
