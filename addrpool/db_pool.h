// The database pool: the addresses of a pool kept by a PostgreSQL server
// that every station of every line reaches. A board's addresses are
// reserved in one committed transaction before the board is touched, so no
// lock is held while it is programmed; how far it got and its outcome are
// recorded as it goes. The database's own constraint keeps an address on
// at most one board that is programmed or in flight.
#pragma once

#include <optional>
#include <string>

#include "pg.h"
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

// This host's name.
std::string HostName();

class DatabasePool : public AddressPool {
 public:
  DatabasePool(StationConsole console, PoolSettings settings);

  // Reaches the server and finds the pool; with `text_log`, checks that
  // "log.txt" can be written.
  Status CheckBeforeFirstBoard(bool text_log) override;
  // This station's boards left in flight: those not yet written give their
  // addresses back, the others count as used.
  Status SettleOwnInFlight() override;
  Status Reserve(const Board& board, IeeeAddr& first, IeeeAddr& max) override;
  // The reservation is committed already: checks that the board carries it.
  Status RecordInFlight(const IeeeAddr& first, const IeeeAddr& next) override;
  Status RecordStage(Stage stage) override;
  void Release() override;
  // Retried until the server answers, or until the run is interrupted (the
  // next run of the station settles the board then). When a log line
  // follows, the outcome is recorded with it, in one transaction.
  Status RecordProgrammed(const IeeeAddr& next) override;
  // "log.txt" (as the file pool writes it) and the database's log, retried
  // as the outcome is.
  Status RecordLogLine(const IeeeAddr& written, const std::string& description) override;
  void Finished() override;

 private:
  // The connection, made on first use and made again once when it was
  // lost; false, with a message when `report`, when the server cannot be
  // reached.
  bool Reach(bool report = true);
  // Runs `record` until it succeeds; while the server cannot be reached it
  // waits and tries again (saying so once), unless the run is interrupted.
  bool UntilRecorded(const std::string& what, const std::function<PgResult()>& record);
  PgResult Record(const char* state);
  void Unreachable(const std::string& reason) const;

  StationConsole console_;
  PoolSettings settings_;
  std::optional<PgConnection> db_;
  std::string host_;
  int process_ = 0;
  std::optional<long long> board_;  // the board in flight
  IeeeAddr first_{};                // its first address
  // The board is programmed; recorded with its log line, which follows.
  bool programmed_pending_ = false;
  bool text_log_ = true;
};

// Addresses as the database keeps them: the six bytes as one number.
long long AddressNumber(const IeeeAddr& address);
IeeeAddr NumberAddress(long long number);

}  // namespace addrpool
