// The run of burnline: start-up, discovery and grouping, and the modes
// (SROM map, dump of one SROM, programming).
#pragma once

#include <cstdint>
#include <string>

#include "dev.h"

// Number of SROM groups; with "srom=" the end of the programming loop.
extern int SROMCount;
// Index (0-based) of the SROM being handled.
extern int DevIndx;

// Writes to standard output, keeping it in order with standard error.
void Out(const std::string& text);

// Dumps the whole SROM reached through `controller` into `file_name` as
// "%02x\n" lines; 1 on success, 0 on failure (message written).
int SROMToFile(const std::string& file_name, const DevInf& controller);
