// A throwaway PostgreSQL server for the tests of the database pool: a
// cluster made with initdb in a temporary folder, listening only on a Unix
// socket there, run as an unprivileged user (nobody) when the tests run as
// root, stopped and removed afterwards.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

class PgServer {
 public:
  // Makes and starts the cluster; see ok() and problem(). Without
  // `durable` the server does not flush to disk (fsync off), which the
  // tests do not need; a benchmark measures with it.
  explicit PgServer(bool durable = false);
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  bool ok() const { return problem_.empty(); }
  // Why the server could not be made or started.
  const std::string& problem() const { return problem_; }

  // The connection string of the database "postgres" as its superuser, or
  // as `user`.
  std::string conninfo(const std::string& user = "postgres") const;
  bool Stop();
  bool Start();

  // Runs a statement through psql as the superuser; its output (unaligned,
  // tuples only) or nothing with the error in problem().
  std::string Sql(const std::string& sql);

 private:
  // Runs a server program (initdb, pg_ctl) as the cluster's owner.
  ProgramResult RunAsOwner(const std::string& program, const std::vector<std::string>& args) const;

  TempDir dir_;
  std::string bin_;     // the server's programs
  std::string folder_;  // the socket, the data and the log
  std::string problem_;
  bool durable_ = false;
  bool running_ = false;
};

// Runs srompool with `args` against `server` (as its superuser unless
// `user` says otherwise).
ProgramResult Srompool(const PgServer& server, const std::vector<std::string>& args,
                       const std::string& user = "postgres");
