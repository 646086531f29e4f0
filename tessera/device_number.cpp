/*
 * Prompts for a device number in a modal form and loops until an entry passes or the user leaves.
 * An entry is tested for being empty, then for its text and range, then against the listed
 * devices, and `number` is written only after all three.
 */
#include "device_number.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "dataline.h"
#include "dev.h"
#include "ui.h"

namespace tessera {

bool AskDeviceNumber(EditorApp& app, bool editable, const DeviceList& devices, int& number) {
  std::unique_ptr<TDataForm> form = app.makeView<TDataForm>(
      editable, 2, 10, "Device Number", "Enter device number (decimal) for board.");
  if (!form) return false;
  // The form asks again after each refusal: an empty line, anything but a
  // number up to 31.
  TDataLine& line = *form->GetDataLine();
  // An empty line passes this rule, so the loop can give its own message for it.
  line.SetField(FieldRule("Device number").EmptyAllowed().UpTo(31).CheckedByCaller());
  for (;;) {
    line.select();
    if (app.execView(*form) != tv::cmOK) return false;
    if (form->IsNull()) {
      Error("A device number must be entered");
      continue;
    }
    if (const std::optional<std::string> refused = line.Refusal()) {
      Error(*refused);
      continue;
    }
    std::uint8_t value = 0;
    form->getData(std::as_writable_bytes(std::span(&value, 1)));
    // Empty slots in the list are skipped.
    const bool used = std::any_of(devices.begin(), devices.end(), [&](const auto& device) {
      return device && GetDevNum(device->handle) == value;
    });
    if (used) {
      Error("Device number already used. Enter again.");
      continue;
    }
    number = value;
    return true;
  }
}

}  // namespace tessera
