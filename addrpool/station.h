// Which pool a station takes its addresses from: the file pool, or the
// database pool that a file "addr.pool" in its folder names.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "db_pool.h"
#include "pool.h"

namespace addrpool {

// Reads the settings from `text` (the file named `file_name`); nothing,
// with a message, when they are not as above.
std::optional<PoolSettings> ParsePoolSettings(const std::string& text, const char* file_name);

// The pool of the station whose folder is the current one, into `pool`.
// A folder that holds both "addr.pool" and "addr.log" is refused.
Status OpenStationPool(const StationConsole& console, std::unique_ptr<AddressPool>& pool);

}  // namespace addrpool
