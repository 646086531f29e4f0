// A connection to a PostgreSQL server through libpq, and the results of its
// statements, as values that free what they hold.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace addrpool {

class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result, &PQclear) {}

  // The statement ran (with or without rows).
  bool ok() const;
  int rows() const { return result_ ? PQntuples(result_.get()) : 0; }
  bool null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
  long long number(int row, int column) const;
  // The server's five-character error code, empty when there is none.
  std::string sqlstate() const;
  // The server's message, without "ERROR:" and the line end.
  std::string message() const;

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class PgConnection {
 public:
  // Connects with `conninfo` (a libpq connection string or URI; empty: the
  // libpq environment alone, PGHOST, PGDATABASE, PGSERVICE and the others).
  explicit PgConnection(const std::string& conninfo);

  bool ok() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }
  // Connects again after the connection was lost; true when it is back.
  bool Reset();
  // The connection's last error in one line.
  std::string error() const;

  // Runs `sql` with text parameters ($1, $2...); nothing for a NULL.
  PgResult Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
  // Runs a script of several statements (no parameters).
  PgResult Script(const std::string& sql);

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
};

// Whether a failed statement failed because the server could not be
// reached (the connection lost, the server shutting down or starting),
// as opposed to a refusal by the server, which a retry would not change.
bool ServerUnreachable(const PgConnection& connection, const PgResult& result);

// The first line of a libpq message, without its "ERROR:  " or the like.
std::string OneLine(std::string message);

}  // namespace addrpool
