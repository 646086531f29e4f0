/*
 * Runs a private PostgreSQL cluster for tests, and psql and srompool against it. The constructor
 * finds the server programs, has initdb create the cluster and starts it; a step that fails leaves
 * its text in problem_ and ends the set-up. initdb and pg_ctl go through RunAsOwner, while the
 * clients run as the caller and connect through the socket in the cluster's folder.
 */
#include "support/pg_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The newest server of Debian's postgresql packages.
std::string ServerPrograms() {
  std::string best;
  std::error_code ec;
  // With `ec`, a missing directory gives an empty loop, and so an empty result, instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = entry.path().string() + "/bin";
    if (!fs::exists(bin + "/postgres")) continue;
    // Versions compare as numbers: 15 beats 9, which as text would sort last.
    if (best.empty() || std::stoi(entry.path().filename().string()) >
                            std::stoi(fs::path(best).parent_path().filename().string()))
      best = bin;
  }
  return best;
}

constexpr uid_t kNobody = 65534;

}  // namespace

PgServer::PgServer(bool durable) : durable_(durable) {
  bin_ = ServerPrograms();
  if (bin_.empty()) {
    problem_ = "no PostgreSQL server under /usr/lib/postgresql (Debian package postgresql)";
    return;
  }
  folder_ = dir_ / "pg";
  fs::create_directory(folder_);
  if (::geteuid() == 0) {
    // The server refuses to run as root: the cluster belongs to nobody,
    // who must be able to reach its folder.
    fs::permissions(dir_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (::chown(folder_.c_str(), kNobody, kNobody) != 0) {
      problem_ = "cannot give " + folder_ + " to nobody";
      return;
    }
  }
  // Trust authentication lets conninfo() name any existing role without a password.
  const ProgramResult made =
      RunAsOwner(bin_ + "/initdb", {"-D", folder_ + "/data", "-U", "postgres", "--auth=trust", "-E",
                                    "UTF8", "--no-locale", "--no-sync"});
  if (made.exit_code != 0) {
    problem_ = "initdb failed: " + made.err + made.out;
    return;
  }
  Start();
}

PgServer::~PgServer() {
  if (running_) Stop();
}

ProgramResult PgServer::RunAsOwner(const std::string& program,
                                   const std::vector<std::string>& args) const {
  ProgramRun run;
  if (::geteuid() == 0) {
    run.program = "/usr/bin/setpriv";
    // setpriv drops root's ids and groups, then executes `program` with the arguments appended
    // below.
    run.args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
  } else {
    run.program = program;
  }
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.cwd = folder_;
  run.timeout_seconds = 120;
  run.unset_env = {"PGHOST", "PGPORT", "PGDATABASE", "PGUSER", "PGSERVICE", "PGDATA"};
  return RunProgram(run);
}

bool PgServer::Start() {
  // No TCP address is opened, so clusters running side by side can't collide on a port. pg_ctl
  // hands the -o text to a shell, so the folder's path must hold no blanks.
  const ProgramResult started = RunAsOwner(
      bin_ + "/pg_ctl",
      {"start", "-w", "-t", "120", "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-o",
       "-k " + folder_ + " -c listen_addresses='' -c max_connections=120" +
           (durable_ ? "" : " -c fsync=off")});
  running_ = started.exit_code == 0;
  if (!running_)
    problem_ = "the server did not start: " + started.err + ReadFile(folder_ + "/server.log");
  return running_;
}

bool PgServer::Stop() {
  const ProgramResult stopped =
      RunAsOwner(bin_ + "/pg_ctl", {"stop", "-w", "-m", "fast", "-D", folder_ + "/data"});
  // Cleared even when the stop failed, so the destructor doesn't try again.
  running_ = false;
  return stopped.exit_code == 0;
}

std::string PgServer::conninfo(const std::string& user) const {
  // libpq takes a host that starts with a slash as the socket's directory.
  return "host=" + folder_ + " dbname=postgres user=" + user;
}

std::string PgServer::Sql(const std::string& sql) {
  ProgramRun run;
  run.program = bin_ + "/psql";
  run.args = {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", conninfo(), "-c", sql};
  const ProgramResult result = RunProgram(run);
  // A failure returns the same empty text as a statement without rows; problem_ holds the error,
  // and a later success doesn't clear it.
  if (result.exit_code != 0) {
    problem_ = "psql: " + result.err;
    return "";
  }
  return result.out;
}

ProgramResult Srompool(const PgServer& server, const std::vector<std::string>& args,
                       const std::string& user) {
  ProgramRun run;
  run.program = SROMPOOL_PATH;
  run.args = {"--db", server.conninfo(user)};
  run.args.insert(run.args.end(), args.begin(), args.end());
  return RunProgram(run);
}
