/*
 * Hands out addresses from a pool kept by a PostgreSQL server, through the functions of its
 * srompool schema. Reserve keeps the id of the board in board_ and its first address in first_;
 * the later recording calls refer to these until Release or Finished forgets the board. Steps that
 * come before the write fail at once when the server is away, while the outcome and the log line
 * go through UntilRecorded, which waits for it. CheckBeforeFirstBoard sets text_log_, which
 * decides whether the outcome is held back to be recorded with the log line.
 */
#include "db_pool.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <ctime>

#include "address.h"
#include "file_pool.h"
#include "strfmt.h"
#include "ui.h"

namespace addrpool {

using srom::Error;
using srom::StrPrintf;

std::string HostName() {
  // The array starts zeroed and its last byte is never offered to gethostname, so the name stays
  // terminated even when it is cut short.
  std::array<char, HOST_NAME_MAX + 1> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return "localhost";
  return name.data();
}

// The first byte ends up highest, so numbers sort as CompareAddr sorts addresses:
// 00-00-00-00-01-02 gives 1 * 256 + 2 = 258. Six bytes take 48 bits, so the result is never
// negative.
long long AddressNumber(const IeeeAddr& address) {
  long long number = 0;
  for (const std::uint8_t byte : address) number = number << 8 | byte;
  return number;
}

IeeeAddr NumberAddress(long long number) {
  IeeeAddr address{};
  // Filled from the last byte backwards, the lowest eight bits first: 258 puts 02 in address[5]
  // and 01 in address[4]. Bits above the 48th are dropped.
  for (std::size_t i = 6; i-- > 0; number >>= 8) address[i] = static_cast<std::uint8_t>(number);
  return address;
}

DatabasePool::DatabasePool(StationConsole console, PoolSettings settings)
    : console_(std::move(console)),
      settings_(std::move(settings)),
      host_(HostName()),
      process_(static_cast<int>(::getpid())) {}

// The text says that no board was touched, so it belongs to steps before the write. RecordStage
// for a verified board, Release and UntilRecorded call Reach(false) and so never print it.
void DatabasePool::Unreachable(const std::string& reason) const {
  Error(
      StrPrintf("Error : Unable to reach the database of the address pool %s:\n"
                "        %s\n"
                "        No board was touched.\n",
                settings_.pool.c_str(), reason.c_str()));
}

bool DatabasePool::Reach(bool report) {
  if (db_ && db_->ok()) return true;
  // One attempt: the connection made again, or made for the first time.
  if (db_)
    db_->Reset();
  else
    db_.emplace(settings_.conninfo);
  if (db_->ok()) return true;
  if (report) Unreachable(db_->error());
  return false;
}

Status DatabasePool::CheckBeforeFirstBoard(bool text_log) {
  // Kept before anything can fail, because RecordProgrammed reads it later to choose between
  // recording at once and waiting for the log line.
  text_log_ = text_log;
  if (!Reach()) return Status::kFailed;
  const PgResult pool =
      db_->Exec("SELECT token_order FROM srompool.pools WHERE name = $1", {settings_.pool});
  if (!pool.ok()) {
    Error(StrPrintf("Error : The database refused to show the address pool %s:\n        %s\n",
                    settings_.pool.c_str(), pool.message().c_str()));
    return Status::kFailed;
  }
  if (pool.rows() == 0) {
    Error(StrPrintf("Error : There is no address pool named %s in the database (%s).\n",
                    settings_.pool.c_str(), kAddrPoolFile));
    return Status::kFailed;
  }
  if (text_log_) {
    if (const auto problem = TextLogProblem()) {
      Error(*problem);
      return Status::kFailed;
    }
  }
  return Status::kOk;
}

Status DatabasePool::SettleOwnInFlight() {
  if (!Reach()) return Status::kFailed;
  // The settling happens inside this call, for this pool and station alone; the loop below only
  // tells the operator what became of each row.
  const PgResult settled =
      db_->Exec("SELECT first_address, addresses, stage FROM srompool.settle_own($1, $2)",
                {settings_.pool, settings_.station});
  if (!settled.ok()) {
    // A lost connection and a statement the server turned down both arrive as a failed result;
    // they are told apart here so that the operator gets the fitting message.
    if (ServerUnreachable(*db_, settled))
      Unreachable(settled.message());
    else
      Error(
          StrPrintf("Error : The database refused to settle the addresses of this station:\n"
                    "        %s\n",
                    settled.message().c_str()));
    return Status::kFailed;
  }
  for (int row = 0; row < settled.rows(); ++row) {
    const std::string written = AddrText(NumberAddress(settled.number(row, 0)));
    const std::string stage = settled.text(row, 2);
    const char* pool = settings_.pool.c_str();
    // Only "reserved" means the address is offered again. A stage other than "reserved" and
    // "verified" falls to the last branch and is reported as used.
    if (stage == "reserved")
      Error(
          StrPrintf("Warning : A previous run stopped before it began to write the address %s\n"
                    "          to an SROM. That address was not used; the pool %s offers it "
                    "again.\n",
                    written.c_str(), pool));
    else if (stage == "verified")
      Error(StrPrintf(
          "Warning : A previous run wrote and verified the address %s of the pool %s on an\n"
          "          SROM but stopped before its records were complete. That address counts as\n"
          "          used, and %s may lack that board's line.\n",
          written.c_str(), pool, kTextLogFile));
    else
      Error(StrPrintf(
          "Warning : A previous run stopped while the address %s of the pool %s was being\n"
          "          written to an SROM. That address counts as used.\n",
          written.c_str(), pool));
  }
  return Status::kOk;
}

Status DatabasePool::Reserve(const Board& board, IeeeAddr& first, IeeeAddr& max) {
  // Forgotten before the first possible failure, so that a Release after a failed Reserve cannot
  // mark an earlier board as failed.
  board_.reset();
  if (!Reach()) return Status::kFailed;
  const PgResult reserved = db_->Exec(
      "SELECT board, first_address, last_address FROM srompool.reserve($1, $2, $3, $4, $5, $6, "
      "$7, $8)",
      {settings_.pool, std::to_string(board.controllers), board.token_order ? "t" : "f",
       settings_.station, host_, std::to_string(process_), board.template_name, board.description});
  if (!reserved.ok() || reserved.rows() != 1) {
    if (ServerUnreachable(*db_, reserved))
      Unreachable(reserved.message());
    else if (reserved.sqlstate() == "SRP02")
      Error(
          StrPrintf("Error : The address pool %s counts in %s bit order: run burnline %s "
                    "/token_format.\n",
                    settings_.pool.c_str(), board.token_order ? "IEEE" : "Token Ring",
                    board.token_order ? "without" : "with"));
    else
      Error(StrPrintf("Error : The address pool %s gave no address: %s.\n", settings_.pool.c_str(),
                      reserved.message().c_str()));
    return Status::kFailed;
  }
  // Read before the null check, since the refusal below prints the maximum too.
  max = NumberAddress(reserved.number(0, 2));
  if (reserved.null(0, 0)) {
    // As the file pool says it: the board's last address lies above the
    // range.
    Error("Error : Address : ");
    // A board takes one address for each controller, the first included: with a first address
    // ending in 10 (hex) and 4 controllers, the last one ends in 10 + 4 - 1 = 13.
    PrintAddr(NumberAddress(reserved.number(0, 1) + board.controllers - 1));
    Error(" exceeded max address : ");
    PrintAddr(max);
    console_.out("\n");
    return Status::kFailed;
  }
  // From here on the board counts as in flight for this object: Release, RecordStage and the
  // outcome calls do nothing to the database while board_ is empty.
  board_ = reserved.number(0, 0);
  first = first_ = NumberAddress(reserved.number(0, 1));
  return Status::kOk;
}

Status DatabasePool::RecordInFlight(const IeeeAddr& first, const IeeeAddr&) {
  // Nothing is sent to the server here; a caller whose address differs from the reserved one is
  // stopped, and the reservation is given up as failed.
  if (board_ && first == first_) return Status::kOk;
  Error(StrPrintf("Error : The address %s is not the one the pool %s reserved.\n",
                  AddrText(first).c_str(), settings_.pool.c_str()));
  Release();
  return Status::kFailed;
}

// Dereferences board_ and db_ unchecked, so callers must first see that a board is in flight and
// the connection is up.
PgResult DatabasePool::Record(const char* state) {
  return db_->Exec("SELECT srompool.record($1, $2, $3)",
                   {std::to_string(*board_), settings_.station, std::string(state)});
}

// The two stages treat failure differently. A verified board is already written, so a lost record
// is let pass; the start of a write must be on record before the board is touched, so failing
// there releases the board and stops the run's step.
Status DatabasePool::RecordStage(Stage stage) {
  if (!board_) return Status::kOk;
  if (stage == Stage::kVerified) {
    // Not recorded, the board still counts as being written: its address
    // is used all the same.
    if (Reach(false)) (void)Record("verified");
    return Status::kOk;
  }
  if (Reach()) {
    const PgResult result = Record("writing");
    if (result.ok()) return Status::kOk;
    Error(
        StrPrintf("Error : The database of the address pool %s could not record that the\n"
                  "        write of the address %s begins: %s\n"
                  "        The board was not touched.\n",
                  settings_.pool.c_str(), AddrText(first_).c_str(), result.message().c_str()));
  }
  Release();
  return Status::kFailed;
}

void DatabasePool::Release() {
  if (!board_) return;
  // When this is not recorded the board stays in flight, and the next run
  // of this station settles it.
  if (Reach(false)) (void)Record("failed");
  // Cleared whether or not the server took the record, which makes a second Release harmless.
  board_.reset();
}

// Returns true once `record` succeeds, and false on a refusal or an interruption. A refusal ends
// the loop at once, because only an unreachable server is worth waiting for. `record` may run
// several times, so it should hold nothing but the database call.
bool DatabasePool::UntilRecorded(const std::string& what, const std::function<PgResult()>& record) {
  bool said = false;
  for (;;) {
    if (db_ && db_->ok()) {
      const PgResult result = record();
      if (result.ok()) {
        if (said)
          console_.out(StrPrintf("The database of the address pool %s is back; %s is recorded.\n",
                                 settings_.pool.c_str(), what.c_str()));
        return true;
      }
      if (!ServerUnreachable(*db_, result)) {
        Error(
            StrPrintf("Error : The database of the address pool %s refused to record %s:\n"
                      "        %s\n",
                      settings_.pool.c_str(), what.c_str(), result.message().c_str()));
        return false;
      }
    }
    if (!said) {
      console_.out(StrPrintf("Waiting for the database of the address pool %s to record %s...\n",
                             settings_.pool.c_str(), what.c_str()));
      said = true;
    }
    // Checked after the attempt above, so an interrupted run still records its board when the
    // connection is up.
    if (console_.interrupted && console_.interrupted()) {
      Error(
          StrPrintf("Error : The run was interrupted before the database of the address pool %s\n"
                    "        recorded %s; the next run of this station settles it.\n",
                    settings_.pool.c_str(), what.c_str()));
      return false;
    }
    // A fifth of a second between attempts keeps the loop from spinning while the server is away.
    struct timespec pause = {0, 200'000'000};
    ::nanosleep(&pause, nullptr);
    (void)Reach(false);
  }
}

Status DatabasePool::RecordProgrammed(const IeeeAddr&) {
  if (!board_) return Status::kOk;
  // With a log line to come, both are recorded in one transaction.
  if (text_log_) {
    programmed_pending_ = true;
    return Status::kOk;
  }
  const std::string what = "the board of the address " + AddrText(first_);
  return UntilRecorded(what, [this] { return Record("programmed"); }) ? Status::kOk
                                                                      : Status::kFailed;
}

Status DatabasePool::RecordLogLine(const IeeeAddr& written, const std::string& description) {
  std::string line = TextLogLine(written, description);
  // Appended once, outside the retried part, so waiting for the server cannot repeat the line in
  // the file. If this fails, programmed_pending_ stays set and Finished records the outcome
  // without a line.
  if (!AppendTextLog(line)) return Status::kFailed;
  line.pop_back();  // the line end
  const bool programmed = programmed_pending_ && board_;
  const std::string what = programmed ? "the board of the address " + AddrText(first_)
                                      : "the log line of the address " + AddrText(written);
  const bool recorded = UntilRecorded(what, [&] {
    if (programmed)
      return db_->Exec("SELECT srompool.record_programmed($1, $2, $3)",
                       {std::to_string(*board_), settings_.station, line});
    return db_->Exec("SELECT srompool.log_line($1, NULL, $2, $3)",
                     {settings_.pool, settings_.station, line});
  });
  // Cleared only on success; after a refusal or an interruption Finished still tries to record the
  // outcome alone.
  if (recorded) programmed_pending_ = false;
  return recorded ? Status::kOk : Status::kFailed;
}

void DatabasePool::Finished() {
  if (programmed_pending_ && board_) {
    // No log line followed: the outcome alone.
    const std::string what = "the board of the address " + AddrText(first_);
    (void)UntilRecorded(what, [this] { return Record("programmed"); });
  }
  programmed_pending_ = false;
  // The board is forgotten even if its outcome could not be recorded, so the next Reserve starts
  // with no board held.
  board_.reset();
}

}  // namespace addrpool
