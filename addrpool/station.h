// Which pool a station takes its addresses from: the file pool, or the
// database pool that a file "addr.pool" in its folder names.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pool.h"

namespace addrpool {

inline constexpr const char* kAddrPoolFile = "addr.pool";

// What "addr.pool" says: lines "pool=NAME" (required), "db=CONNINFO" (a
// libpq connection string or URI; without it the libpq environment
// applies) and "station=NAME" (without it the station is this host and
// folder); blank lines and lines that start with "#" are left out.
struct PoolSettings {
  std::string pool;
  std::string conninfo;
  std::string station;
};

// Reads the settings from `text` (the file named `file_name`); nothing,
// with a message, when they are not as above.
std::optional<PoolSettings> ParsePoolSettings(const std::string& text, const char* file_name);

// The pool of the station whose folder is the current one, into `pool`.
// A folder that holds both "addr.pool" and "addr.log" is refused.
Status OpenStationPool(const StationConsole& console, std::unique_ptr<AddressPool>& pool);

// This host's name.
std::string HostName();

}  // namespace addrpool
