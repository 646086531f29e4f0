// The SROMs of the machine as the editor lists them: one entry per SROM,
// each the SROM's controllers in controller-table order. Controllers that
// share a valid SROM are grouped by its controller table; a controller whose
// SROM does not hold a valid image is an SROM of its own. The editor never
// writes marks into SROMs to find out more.
#pragma once

#include <vector>

#include "editor_state.h"

// Built once, by the first successful InitSROMList, and kept until exit.
extern std::vector<DeviceList> SROMList;

// Discovers and groups the controllers into SROMList: 1, or 0 after the
// message of the discovery.
int InitSROMList();

// Counts the controllers of `devices` into MagicDevices, CardBusDevices and
// DualFuncDevices (set, not added to).
void CountDeviceKinds(const DeviceList& devices);

// Takes the machine's lock and starts its platform, once for the run: 1, or
// 0 after a message. The editor does not wait for a lock another program
// holds (it says so); a command-line program may.
int StartMachine(bool wait = false);
