// The schema of the database pools: its version, its tables and the
// functions through which stations reserve and record.
#pragma once

#include <string>

#include "pg.h"

namespace addrpool {

inline constexpr int kSchemaVersion = 1;
// The roles that `srompool init` makes: stations may only reserve and
// record; the administrator makes pools and settles addresses.
inline constexpr const char* kStationRole = "srompool_station";
inline constexpr const char* kAdminRole = "srompool_admin";

// Creates the schema or brings it up to kSchemaVersion, in one transaction;
// `done` says what was done. False with the server's reason in `done`.
bool InitSchema(PgConnection& db, std::string& done);

// The schema's version in the database, 0 when there is none, -1 when it
// cannot be read (the reason in `error`).
int SchemaVersion(PgConnection& db, std::string& error);

}  // namespace addrpool
