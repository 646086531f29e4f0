/*
 * Chooses where a station's addresses come from by looking at its current folder. Without
 * addr.pool the station gets the file pool. With it, the text passes through ParsePoolSettings,
 * and the resulting settings are moved into a database pool. Each failure prints its own message
 * and leaves the caller's pool pointer as it was, so the status must be checked before the pool is
 * used.
 */
#include "station.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <sstream>
#include <string_view>

#include "db_pool.h"
#include "file_pool.h"
#include "input_file.h"
#include "pg.h"
#include "strfmt.h"
#include "ui.h"

namespace addrpool {

using srom::Error;
using srom::StrPrintf;

namespace {

std::string Trimmed(const std::string& text) {
  // The carriage return counts as blank, so a file with CRLF line ends parses like one with plain
  // line ends.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The station as the database knows it when addr.pool does not name it:
// this host and the station's folder.
std::string DefaultStation() {
  std::array<char, PATH_MAX> folder{};
  const char* where = ::getcwd(folder.data(), folder.size()) ? folder.data() : ".";
  return HostName() + ":" + where;
}

// A name in the folder, even a link whose file is not there.
bool Present(const char* name) {
  struct stat info {};
  return ::lstat(name, &info) == 0;
}

}  // namespace

std::optional<PoolSettings> ParsePoolSettings(const std::string& text, const char* file_name) {
  PoolSettings settings;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t equals = line.find('=');
    // Only the first equals sign splits the line, because a connection string has its own: "db =
    // host=a dbname=b" gives the key "db" and the value "host=a dbname=b". When a key is repeated,
    // the last line wins.
    const std::string key = equals == std::string::npos ? line : Trimmed(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
    std::string* field = key == "pool"      ? &settings.pool
                         : key == "db"      ? &settings.conninfo
                         : key == "station" ? &settings.station
                                            : nullptr;
    if (!field || equals == std::string::npos) {
      Error(StrPrintf("Error : Line %d of %s is not pool=NAME, db=CONNINFO or station=NAME.\n",
                      number, file_name));
      return std::nullopt;
    }
    *field = value;
  }
  if (settings.pool.empty()) {
    Error(StrPrintf("Error : %s names no pool: it needs a line pool=NAME.\n", file_name));
    return std::nullopt;
  }
  if (!settings.conninfo.empty()) {
    char* error = nullptr;
    // This only parses the string and contacts no server. The option array and the error text are
    // both allocated by libpq and must be released with its own functions.
    PQconninfoOption* options = PQconninfoParse(settings.conninfo.c_str(), &error);
    if (!options) {
      Error(StrPrintf("Error : The line db= of %s is no connection string: %s\n", file_name,
                      error ? OneLine(error).c_str() : "out of memory"));
      PQfreemem(error);
      return std::nullopt;
    }
    bool password = false;
    // The array ends at a null keyword. PQconninfoParse fills in no defaults, so a value here was
    // written in the file itself; a password from the environment does not trip this check, nor
    // does an empty "password=".
    for (const PQconninfoOption* option = options; option->keyword; ++option)
      if (std::string_view(option->keyword) == "password" && option->val && *option->val)
        password = true;
    PQconninfoFree(options);
    // The station's folder is read by every operator of the line.
    if (password) {
      Error(
          StrPrintf("Error : %s holds a password. Keep it in the password file (~/.pgpass)\n"
                    "        or the service file of the station's user instead.\n",
                    file_name));
      return std::nullopt;
    }
  }
  if (settings.station.empty()) settings.station = DefaultStation();
  return settings;
}

Status OpenStationPool(const StationConsole& console, std::unique_ptr<AddressPool>& pool) {
  // A dangling addr.pool link counts as present, so the run stops at the read below instead of
  // quietly falling back to the file pool.
  if (!Present(kAddrPoolFile)) {
    pool = std::make_unique<FilePool>(console);
    return Status::kOk;
  }
  if (Present(kAddrLogFile)) {
    Error(
        StrPrintf("Error : This station's folder holds both %s and %s. Remove %s to take the\n"
                  "        addresses from the database pool, or %s to keep the file pool.\n",
                  kAddrPoolFile, kAddrLogFile, kAddrLogFile, kAddrPoolFile));
    return Status::kFailed;
  }
  srom::InputText input = srom::ReadInputFile(kAddrPoolFile, 64 * 1024);
  if (!input.ok()) {
    Error(StrPrintf("Error : Unable to read %s.\n", kAddrPoolFile));
    return Status::kFailed;
  }
  std::optional<PoolSettings> settings = ParsePoolSettings(input.text, kAddrPoolFile);
  if (!settings) return Status::kFailed;
  pool = std::make_unique<DatabasePool>(console, std::move(*settings));
  return Status::kOk;
}

}  // namespace addrpool
