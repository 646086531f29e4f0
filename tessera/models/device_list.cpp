/*
 * Turns a controller code into a device object: the model table gives the family, and the family
 * picks the class to construct.
 */
#include "device_list.h"

#include "qs6601.h"
#include "qs6700.h"
#include "qs6900_family.h"

namespace tessera {

std::unique_ptr<Device> MakeDevice(std::uint16_t code, std::uint16_t handle) {
  const srom::ControllerModel* model = srom::FindModel(code);
  if (!model) return nullptr;
  using srom::ControllerFamily;
  switch (model->family) {
    case ControllerFamily::QS6601:
      return std::make_unique<QS6601>(handle);
    case ControllerFamily::QS6700:
      return std::make_unique<QS6700>(handle);
    case ControllerFamily::QS6800:
      return std::make_unique<QS6800>(handle);
    case ControllerFamily::QS6900:
      return std::make_unique<QS6900>(handle);
    case ControllerFamily::QS6950:
      return std::make_unique<QS6950>(*model, handle);
  }
  // Reached only for a family value without a case above; the caller gets null, as for an unknown
  // code.
  return nullptr;
}

}  // namespace tessera
