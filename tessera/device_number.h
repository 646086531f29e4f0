// The device-number form of the template window: the PCI device number
// (decimal, 0-31) of a controller being added to a template.
#pragma once

#include "editor_app.h"
#include "editor_state.h"

namespace tessera {

// Asks until a number is accepted: digits only, below 32, and not the
// device number of a controller of `devices`. The form's line is read-only
// unless `editable` (the edit flag). False when the user cancels.
bool AskDeviceNumber(EditorApp& app, bool editable, const DeviceList& devices, int& number);

}  // namespace tessera
