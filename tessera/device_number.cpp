/*
 * Runs a one-line modal form in a loop until its text passes four checks (not empty, digits only,
 * below 32, not yet used) or the user cancels. The same form is run again after each refusal, and
 * the caller's number is written only on acceptance.
 */
#include "device_number.h"

#include <algorithm>
#include <memory>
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
  for (;;) {
    form->GetDataLine()->select();
    if (app.execView(*form) != tv::cmOK) return false;
    // Empty text needs its own test: it reads as 0 and all_of is true for no characters, so it
    // would pass as device 0.
    if (form->IsNull()) {
      Error("A device number must be entered");
      continue;
    }
    std::uint8_t value = 0;
    form->getData(std::as_writable_bytes(std::span(&value, 1)));
    // The line lets signs and other punctuation through, which would read as
    // some other number: only digits make a device number.
    const std::string& text = form->GetDataLine()->text();
    const bool digits =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || value >= 32) {
      Error("Device number must be between 0 and 31");
      continue;
    }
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
