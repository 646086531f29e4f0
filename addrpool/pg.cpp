/*
 * Wraps libpq in values: a connection runs a statement and hands back a result that owns its
 * PGresult, and status, cells and errors are read from that. A null connection or result passes
 * through as a failed result, so callers check ok() before reading cells. ServerUnreachable then
 * tells a lost server from a refusal.
 */
#include "pg.h"

#include <cstdlib>

namespace addrpool {

bool PgResult::ok() const {
  if (!result_) return false;
  const ExecStatusType status = PQresultStatus(result_.get());
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

long long PgResult::number(int row, int column) const {
  // libpq gives an empty string for a NULL cell, which reads as 0 here; null() tells the two
  // apart.
  return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

std::string PgResult::sqlstate() const {
  if (!result_) return "";
  const char* code = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
  return code ? code : "";
}

std::string PgResult::message() const {
  if (!result_) return "";
  const char* primary = PQresultErrorField(result_.get(), PG_DIAG_MESSAGE_PRIMARY);
  if (primary) return primary;
  return OneLine(PQresultErrorMessage(result_.get()));
}

std::string OneLine(std::string message) {
  for (const char* prefix : {"ERROR:  ", "FATAL:  ", "error: "})
    if (message.rfind(prefix, 0) == 0) message.erase(0, std::char_traits<char>::length(prefix));
  const std::size_t end = message.find('\n');
  if (end != std::string::npos) message.erase(end);
  while (!message.empty() && (message.back() == ' ' || message.back() == '\r')) message.pop_back();
  return message;
}

PgConnection::PgConnection(const std::string& conninfo)
    : conn_(PQconnectdb(conninfo.c_str()), &PQfinish) {}

bool PgConnection::Reset() {
  if (!conn_) return false;
  PQreset(conn_.get());
  return ok();
}

std::string PgConnection::error() const {
  if (!conn_) return "out of memory";
  return OneLine(PQerrorMessage(conn_.get()));
}

PgResult PgConnection::Exec(const std::string& sql,
                            const std::vector<std::optional<std::string>>& params) {
  if (!conn_) return PgResult(nullptr);
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers borrow from `params`, which outlives the call; a null pointer is how libpq takes
  // an SQL NULL.
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  return PgResult(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
}

PgResult PgConnection::Script(const std::string& sql) {
  if (!conn_) return PgResult(nullptr);
  // PQexec accepts several statements in one string, which PQexecParams refuses.
  return PgResult(PQexec(conn_.get(), sql.c_str()));
}

bool ServerUnreachable(const PgConnection& connection, const PgResult& result) {
  if (!connection.ok()) return true;
  // Ask only about a failed statement: a successful one has no code either and would count as
  // unreachable.
  const std::string code = result.sqlstate();
  // Class 08: connection exceptions; 57P01-57P03: the server is shutting
  // down or not yet accepting connections.
  return code.empty() || code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" ||
         code == "57P03";
}

}  // namespace addrpool
