// The SROMs of the machine as the editor lists them: one entry per SROM,
// each the SROM's controllers in controller-table order. Controllers that
// share a valid SROM are grouped by its controller table; a controller whose
// SROM does not hold a valid image is an SROM of its own. The editor never
// writes marks into SROMs to find out more.
#pragma once

#include <vector>

#include "editor_state.h"

namespace tessera {

// Discovers and groups the controllers into `sroms` (replaced; the editor
// builds its SROMList once and keeps it until exit): 1, or 0 after the
// message of the discovery (`sroms` unchanged).
int InitSROMList(std::vector<DeviceList>& sroms);

// Counts the controllers of `devices` into MagicDevices, CardBusDevices and
// DualFuncDevices (set, not added to).
void CountDeviceKinds(EditorFlags& flags, const DeviceList& devices);

// Takes the machine's lock and starts its platform, once for the run: 1, or
// 0 after a message. The editor does not wait for a lock another program
// holds (it says so); a command-line program may.
int StartMachine(bool wait = false);

}  // namespace tessera
