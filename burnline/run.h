// The run of burnline: start-up, discovery and grouping, and the modes
// (SROM map, dump of one SROM, programming).
#pragma once

#include <string>

#include "dev.h"

namespace burnline {

// Dumps the whole SROM reached through `controller` into `file_name` as
// "%02x\n" lines; 1 on success, 0 on failure (message written).
int SROMToFile(const srom::Context& context, const std::string& file_name,
               const srom::DevInf& controller);

}  // namespace burnline
