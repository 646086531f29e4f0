// srompool: makes and looks after the database pools of IEEE addresses that
// burnline stations take their addresses from.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addrpool/address.h"
#include "addrpool/db_pool.h"
#include "addrpool/file_pool.h"
#include "addrpool/pg.h"
#include "addrpool/schema.h"
#include "input_file.h"
#include "strfmt.h"

namespace {

using namespace addrpool;
using srom::StrPrintf;

// Turns one command line into work on PostgreSQL: Run sorts the arguments into a Command, picks a
// handler from a table and gives it a Database that has not connected yet. The handlers check
// their words and options, then call Reach, and answer with the exit code that Usage, Fail or
// their own success yields. Pools, boards and log lines live in the srompool schema, where
// addresses are plain numbers; AddressNumber and Text convert at the edges. Import and Settle make
// several changes each, so they work inside a Transaction that rolls back on an early return.
constexpr int kUsage = 2;

// Goes to stdout for --help; a usage error prints just a pointer to it. The option names here have
// to agree with kValued and kFlags, and the commands with the table in Run.
constexpr const char* kHelp =
    "Usage: srompool [--db CONNINFO] COMMAND [ARGUMENTS]\n"
    "Makes and looks after the database pools of IEEE addresses of burnline stations.\n"
    "\n"
    "Commands:\n"
    "  init                         create or upgrade the schema of the pools\n"
    "  create NAME --first ADDR --max ADDR [--token-order]\n"
    "                               a pool with its range (never overlapping another's)\n"
    "  import NAME DIR [--token-order]\n"
    "                               a pool from a station folder's addr.log, addr.max,\n"
    "                               addr.pending and log.txt\n"
    "  status [NAME] [--json]       next address, addresses left, addresses in flight\n"
    "  list NAME [--since DATE] [--station S] [--json | --csv]\n"
    "                               every address handed out, with its station and outcome\n"
    "  settle NAME ADDR used|free --reason TEXT\n"
    "                               decide on an address left in flight by a dead station\n"
    "\n"
    "Options:\n"
    "  --db CONNINFO   libpq connection string or URI (default: PGHOST, PGPORT,\n"
    "                  PGDATABASE, PGUSER, PGSERVICE and the password file)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Addresses are written XX-XX-XX-XX-XX-XX. Exit codes: 0 done, 1 failed, 2 usage.\n";

// Writes to stderr and returns 2, so a handler can report a wrong command line and leave with one
// return statement. Meant for faults found before the database is reached.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "srompool: %s\nTry 'srompool --help'.\n", problem.c_str());
  return kUsage;
}

// The counterpart of Usage for work that was refused or went wrong: the message goes to stderr,
// which keeps --json and --csv output on stdout free of it, and the result is 1.
int Fail(const std::string& problem) {
  std::fprintf(stderr, "srompool: %s\n", problem.c_str());
  return 1;
}

// The database a command works on, reached once the command's own
// arguments are known to be right: a usage error is one whatever the state
// of the server.
class Database {
 public:
  // Stores the settings without connecting. The first Reach opens the connection, so a handler's
  // argument checks must come before that call.
  Database(std::string conninfo, bool schema_needed)
      : conninfo_(std::move(conninfo)), schema_needed_(schema_needed) {}

  // The connection, its schema checked unless the command makes it;
  // nothing after the message.
  PgConnection* Reach() {
    // A connection already made is handed out again. The pointer leads into db_, so it is good no
    // longer than this Database, which Run keeps until the handler returns.
    if (db_) return &*db_;
    PgConnection& db = db_.emplace(conninfo_);
    if (!db.ok()) {
      Fail("unable to reach the database: " + db.error());
      // Dropping the failed connection keeps the rule that a filled db_ has passed the checks;
      // otherwise the next Reach would hand out a broken one. The message is made first because db
      // refers to the object destroyed here.
      db_.reset();
      return nullptr;
    }
    if (schema_needed_) {
      std::string error;
      const int version = SchemaVersion(db, error);
      // Below zero means the version could not be read and error says why; zero means there is no
      // schema yet, which srompool init cures. Both end in exit code 1 at the caller.
      if (version <= 0) {
        Fail(version < 0 ? "the schema cannot be read: " + error
                         : std::string("the database has no address pools: run srompool init "
                                       "first"));
        db_.reset();
        return nullptr;
      }
    }
    return &db;
  }

 private:
  std::string conninfo_;
  // False for init alone, which must be able to reach a database that has no schema so far.
  bool schema_needed_;
  // Empty until Reach succeeds, and emptied again when a check fails.
  std::optional<PgConnection> db_;
};

// An address written in full: six fields of two hexadecimal digits.
std::optional<IeeeAddr> ParseAddress(const std::string& text) {
  // Six pairs and five dashes make 17 characters; checking the length first also bounds the loop
  // below to a full address.
  if (text.size() != 17) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Positions 2, 5, 8, 11 and 14 leave remainder 2 when divided by 3 and must be dashes; the
    // other twelve must be hexadecimal digits. The cast to unsigned char is needed because
    // isxdigit is undefined for negative values other than EOF.
    const bool dash = i % 3 == 2;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
      return std::nullopt;
  }
  IeeeAddr address{};
  if (!ScanAddress(text, address)) return std::nullopt;
  return address;
}

// Takes an address as the database stores it, a number, to the written form used in messages and
// listings.
std::string Text(long long number) {
  return AddrText(NumberAddress(number));
}

// The command line: the command, its words and its options.
struct Command {
  // The first argument that is no option; the later ones go to words in the order given.
  std::string name;
  std::vector<std::string> words;
  // Looked up by presence: a flag is set when its key exists, even though its value is empty. --db
  // is not kept here, since Run hands it to the Database.
  std::map<std::string, std::string> options;  // "--first" -> value; flags -> ""
};

// Options that take a value, either after an equals sign or as the next argument. A new one has to
// be listed here or Run refuses it as unknown.
constexpr const char* kValued[] = {"--db", "--first", "--max", "--since", "--station", "--reason"};
// Options that stand alone; Run refuses one written with an equals sign.
constexpr const char* kFlags[] = {"--token-order", "--json", "--csv"};

bool Valued(const std::string& option) {
  for (const char* known : kValued)
    if (option == known) return true;
  return false;
}
bool Flag(const std::string& option) {
  for (const char* known : kFlags)
    if (option == known) return true;
  return false;
}

// Runs in a transaction; a failure rolls it back.
class Transaction {
 public:
  // begun_ stays false when BEGIN fails, and the destructor then sends nothing. Callers ask
  // begun() before their first statement, as the changes would otherwise be committed one by one.
  explicit Transaction(PgConnection& db) : db_(db) { begun_ = db_.Exec("BEGIN").ok(); }
  // Covers the early returns of Import and Settle: leaving the function before Commit undoes what
  // it had changed.
  ~Transaction() {
    if (begun_) db_.Exec("ROLLBACK");
  }
  bool begun() const { return begun_; }
  bool Commit() {
    // Cleared before COMMIT is sent, so that the destructor sends no ROLLBACK afterwards, whether
    // the commit succeeds or not. PostgreSQL answers COMMIT in an aborted transaction with a
    // rollback and no error, so callers have to check their statements before they come here.
    begun_ = false;
    return db_.Exec("COMMIT").ok();
  }

 private:
  PgConnection& db_;
  bool begun_ = false;
};

// The pool that overlaps [first, last], if any: its name and range.
std::optional<std::string> OverlappingPool(PgConnection& db, long long first, long long last) {
  // Both ranges are closed at both ends by '[]', so pools that share a single address overlap: 10
  // to 20 and 20 to 30 do, 10 to 20 and 21 to 30 do not. The lowest of several overlapping pools
  // is named.
  PgResult other = db.Exec(
      "SELECT name, first_address, last_address FROM srompool.pools "
      "WHERE int8range(first_address, last_address, '[]') && int8range($1, $2, '[]') "
      "ORDER BY first_address LIMIT 1",
      {std::to_string(first), std::to_string(last)});
  // A failed query gives the same answer as no overlap; InsertPool then goes on to its INSERT,
  // which reports its own failure.
  if (!other.ok() || other.rows() == 0) return std::nullopt;
  return StrPrintf("%s (%s to %s)", other.text(0, 0).c_str(), Text(other.number(0, 1)).c_str(),
                   Text(other.number(0, 2)).c_str());
}

// A range whose addresses, in the order the SROM receives them, are never
// multicast: one first byte, with its multicast bit clear.
std::optional<std::string> RangeProblem(const IeeeAddr& first, const IeeeAddr& max,
                                        bool token_order) {
  // Checked first because the reasoning below needs an ordered range: when first is not above max
  // and both have the same first byte, the addresses between them have it too.
  if (CompareAddr(first, max) > 0)
    return StrPrintf("the first address %s lies above the highest %s", AddrText(first).c_str(),
                     AddrText(max).c_str());
  IeeeAddr ieee = first;
  // The multicast bit is looked for in IEEE bit order, so a Token Ring address is turned round
  // first: a first byte of 80 becomes 01 and is refused. The swap is made on a copy; the range
  // itself stays in the pool's order.
  if (token_order) SwapTokenAddrToIEEEAddr(ieee);
  if (first[0] != max[0] || MulticastAddr(ieee))
    return StrPrintf(
        "the range %s to %s holds multicast addresses: its addresses must share the first "
        "byte, and that byte's multicast bit%s must be clear",
        AddrText(first).c_str(), AddrText(max).c_str(),
        token_order ? " (bit 7 in Token Ring order)" : "");
  return std::nullopt;
}

// Inserts the pool; 0, or the exit code with the message written.
int InsertPool(PgConnection& db, const std::string& name, long long first, long long last,
               long long next, bool token_order) {
  // Asked beforehand to be able to name the other pool in the message. It cannot rule out a pool
  // made between this query and the INSERT; the database's own constraint catches that one below.
  if (const auto other = OverlappingPool(db, first, last))
    return Fail(StrPrintf("the range %s to %s overlaps the range of the pool %s",
                          Text(first).c_str(), Text(last).c_str(), other->c_str()));
  PgResult made = db.Exec(
      "INSERT INTO srompool.pools (name, first_address, last_address, next_address, token_order) "
      "VALUES ($1, $2, $3, $4, $5)",
      {name, std::to_string(first), std::to_string(last), std::to_string(next),
       token_order ? "t" : "f"});
  if (made.ok()) return 0;
  // 23505 is PostgreSQL's code for a unique violation, here a pool name already taken. 23P01 is an
  // exclusion violation, raised when ranges conflict.
  if (made.sqlstate() == "23505") return Fail("there is a pool named " + name + " already");
  if (made.sqlstate() == "23P01") {
    // Another administrator made an overlapping pool at the same moment.
    return Fail(StrPrintf("the range %s to %s overlaps the range of another pool",
                          Text(first).c_str(), Text(last).c_str()));
  }
  return Fail("the pool could not be made: " + made.message());
}

int Init(Database& database) {
  PgConnection* reached = database.Reach();
  if (!reached) return 1;
  PgConnection& db = *reached;
  std::string done;
  // done carries two things: the text to print after a success, or the reason after a failure.
  if (!InitSchema(db, done)) return Fail("the schema could not be made: " + done);
  std::fputs(done.c_str(), stdout);
  return 0;
}

int Create(Database& database, const Command& c) {
  if (c.words.size() != 1) return Usage("create takes one pool name");
  if (!c.options.count("--first") || !c.options.count("--max"))
    return Usage("create needs --first ADDR and --max ADDR");
  const auto first = ParseAddress(c.options.at("--first"));
  const auto max = ParseAddress(c.options.at("--max"));
  if (!first || !max) return Usage("addresses are written XX-XX-XX-XX-XX-XX");
  const bool token = c.options.count("--token-order") != 0;
  // RangeProblem needs no database, so a range that cannot be used is refused without a
  // connection. It is Fail and not Usage: the addresses are well written, but the range is not
  // acceptable.
  if (const auto problem = RangeProblem(*first, *max, token)) return Fail(*problem);
  PgConnection* reached = database.Reach();
  if (!reached) return 1;
  PgConnection& db = *reached;
  // The next address starts at the first one, so nothing in a new pool counts as handed out. The
  // INSERT is a single statement and needs no Transaction.
  const int code = InsertPool(db, c.words[0], AddressNumber(*first), AddressNumber(*max),
                              AddressNumber(*first), token);
  if (code != 0) return code;
  // Both ends belong to the pool, hence the 1 added: from a last byte of 10 to one of 1F there are
  // 16 addresses.
  std::printf("Pool %s made: %s to %s, %lld addresses%s.\n", c.words[0].c_str(),
              AddrText(*first).c_str(), AddrText(*max).c_str(),
              AddressNumber(*max) - AddressNumber(*first) + 1,
              token ? ", counted in Token Ring bit order" : "");
  return 0;
}

// Passes a limit of 64 MiB and folds each failure, a missing file included, into nothing. Import
// reads the pending record without it, because there a missing file and an unreadable one must be
// told apart.
std::optional<std::string> ReadSmall(const std::string& path) {
  srom::InputText input = srom::ReadInputFile(path, 64 * 1024 * 1024);
  if (!input.ok()) return std::nullopt;
  return input.text;
}

int Import(Database& database, const Command& c) {
  if (c.words.size() != 2) return Usage("import takes a pool name and a station folder");
  PgConnection* reached = database.Reach();
  if (!reached) return 1;
  PgConnection& db = *reached;
  const std::string& name = c.words[0];
  const std::string dir = c.words[1] + "/";
  const bool token = c.options.count("--token-order") != 0;
  IeeeAddr max{}, next{};
  // The highest address has no substitute, so the import ends without it. The log file can be
  // missing as long as a pending record supplies the next address.
  const auto max_text = ReadSmall(dir + kAddrMaxFile);
  if (!max_text || !ScanAddress(*max_text, max))
    return Fail("there is no readable address in " + dir + kAddrMaxFile);
  const auto log_text = ReadSmall(dir + kAddrLogFile);
  // next holds a usable address only when this is true; the branches below either set it or give
  // up.
  const bool have_log = log_text && ScanAddress(*log_text, next);
  // The record of an address in flight, settled as the file pool settles
  // it: a board not yet written leaves its address free; one whose write
  // had begun used it.
  std::string settled;
  // A record that is there but cannot be read or parsed is not passed over:
  // its address may be on a board.
  const srom::InputText pending = srom::ReadInputFile(dir + kAddrPendingFile, 4096);
  // Only an open that failed with ENOENT counts as no record. Another failure, or a text
  // ParsePending refuses, leaves both no_pending and record unset and stops the import.
  const bool no_pending = pending.fault == srom::InputFault::kCannotOpen && pending.error == ENOENT;
  const std::optional<InFlight> record = pending.ok() ? ParsePending(pending.text) : std::nullopt;
  if (!no_pending && !record)
    return Fail(dir + kAddrPendingFile + " cannot be read: settle it with burnline first");
  if (record) {
    const IeeeAddr& written = record->written;
    const IeeeAddr& after = record->next;
    // With the log at 10, and a record that wrote 10 and goes on at 12, a reserved record leaves
    // next at 10 and a later stage moves it to 12. A log already past the record's next address is
    // never moved back.
    if (record->stage == PendingStage::kReserved) {
      if (!have_log) next = written;
      settled = "the address " + AddrText(written) + " in flight was not used";
    } else {
      if (!have_log || CompareAddr(next, after) < 0) next = after;
      settled = "the address " + AddrText(written) + " in flight counts as used";
    }
  } else if (!have_log) {
    return Fail("there is no readable address in " + dir + kAddrLogFile);
  }
  // The addresses handed out before: from the lowest that log.txt names (in
  // the pool's order) up to the next one.
  IeeeAddr first = next;
  std::vector<std::string> lines;
  // Without a readable log.txt the pool begins at the next address and no earlier use is recorded.
  if (const auto log = ReadSmall(dir + kTextLogFile)) {
    std::size_t at = 0;
    while (at < log->size()) {
      std::size_t end = log->find('\n', at);
      // A last line without a newline runs to the end of the text; at then passes the size and
      // ends the loop.
      if (end == std::string::npos) end = log->size();
      const std::string line = log->substr(at, end - at);
      at = end + 1;
      // "MM-DD-YYYY  HH:MM:SS  XX-XX-XX-XX-XX-XX  description."
      IeeeAddr logged{};
      // The date, time and their spaces take 22 characters and the address 17, so a line needs at
      // least 40 to have something after the address. The length test has to come first: it keeps
      // line[2] and substr within the line. Lines that do not fit are skipped.
      if (line.size() < 40 || line[2] != '-' || !ScanAddress(line.substr(22, 17), logged)) continue;
      // Kept word for word before the address is looked at further, so a line is imported even if
      // its address does not move the start of the range.
      lines.push_back(line);
      IeeeAddr counted = logged;
      // The log line is turned into the pool's own bit order before it is compared; reversing the
      // bits of each byte works in both directions.
      if (token) SwapTokenAddrToIEEEAddr(counted);
      // An address with another first byte is left out, as it would stretch the range over several
      // first bytes and RangeProblem would refuse it. With next at 08 and lines naming 05 and 03,
      // first becomes 03.
      if (CompareAddr(counted, first) < 0 && counted[0] == next[0]) first = counted;
    }
  }
  // A next address above max alone is no obstacle: if earlier addresses lie within the range, the
  // pool is imported as exhausted with its history. It is refused when first lies above max as
  // well, since no range is left.
  if (CompareAddr(next, max) > 0 && CompareAddr(first, max) > 0)
    return Fail("the pool of " + dir + " is used up: " + AddrText(next) + " lies above " +
                AddrText(max));
  if (const auto problem = RangeProblem(first, max, token)) return Fail(*problem);
  // The pool, its used addresses and its log lines are stored together or not at all, so a failed
  // import can be repeated under the same name.
  Transaction transaction(db);
  if (!transaction.begun()) return Fail("the database cannot be reached: " + db.error());
  const long long first_number = AddressNumber(first), next_number = AddressNumber(next);
  if (const int code = InsertPool(db, name, first_number, AddressNumber(max), next_number, token))
    return code;
  // One row stands for all addresses handed out before, from first up to but not including next:
  // 03 and 08 give a row of 5 addresses. When the two are equal there is nothing to record.
  if (next_number > first_number) {
    PgResult used = db.Exec(
        "INSERT INTO srompool.boards (pool, first_address, addresses, station, host, process, "
        "template, srom, state, finished_at, settled_by, reason) VALUES ($1, $2, $3, $4, $5, 0, "
        "'', '', 'used', now(), current_user, 'handed out by the file pool before the import')",
        {name, std::to_string(first_number), std::to_string(next_number - first_number),
         "import:" + c.words[1], HostName()});
    if (!used.ok()) return Fail("the pool could not be made: " + used.message());
  }
  for (const std::string& line : lines) {
    PgResult logged =
        db.Exec("INSERT INTO srompool.log_lines (pool, station, line) VALUES ($1, $2, $3)",
                {name, "import:" + c.words[1], line});
    if (!logged.ok()) return Fail("the pool could not be made: " + logged.message());
  }
  // Nothing is reported as made until the commit has succeeded.
  if (!transaction.Commit()) return Fail("the pool could not be made: " + db.error());
  std::printf("Pool %s made from %s: %s to %s, next address %s%s%s.\n", name.c_str(),
              c.words[1].c_str(), AddrText(first).c_str(), AddrText(max).c_str(),
              AddrText(next).c_str(), settled.empty() ? "" : "; ", settled.c_str());
  return 0;
}

int ShowStatus(Database& database, const Command& c) {
  if (c.words.size() > 1) return Usage("status takes at most one pool name");
  PgConnection* reached = database.Reach();
  if (!reached) return 1;
  PgConnection& db = *reached;
  // Without a name the parameter is null, and the "$1::text IS NULL" test in both queries lets
  // every pool through.
  const std::optional<std::string> only =
      c.words.empty() ? std::nullopt : std::optional<std::string>(c.words[0]);
  // Addresses left are those from next_address to the end plus those of failed boards below it.
  // With the last at 109, next at 105 and one failed board of 2 addresses, that is 5 + 2 = 7.
  // coalesce turns the null sum of a pool without failed boards into 0.
  PgResult pools = db.Exec(
      "SELECT p.name, p.first_address, p.last_address, p.next_address, p.token_order, "
      "p.last_address + 1 - p.next_address + coalesce((SELECT sum(f.addresses) FROM "
      "srompool.boards f WHERE f.pool = p.name AND f.state = 'failed' AND f.first_address < "
      "p.next_address), 0), "
      "(SELECT count(*) FROM srompool.boards b WHERE b.pool = p.name AND b.state IN "
      "('programmed', 'used')) "
      "FROM srompool.pools p WHERE $1::text IS NULL OR p.name = $1 ORDER BY p.name",
      {only});
  if (!pools.ok()) return Fail("the pools cannot be read: " + pools.message());
  if (only && pools.rows() == 0) return Fail("there is no pool named " + *only);
  // Boards of the three unfinished states, for all wanted pools in one query; the loop below deals
  // them out by pool name. The age is worked out by the database, so this computer's clock plays
  // no part.
  PgResult flight = db.Exec(
      "SELECT pool, first_address, addresses, station, host, process, state, "
      "extract(epoch FROM now() - reserved_at)::bigint FROM srompool.boards "
      "WHERE state IN ('reserved', 'writing', 'verified') AND ($1::text IS NULL OR pool = $1) "
      "ORDER BY pool, first_address",
      {only});
  if (!flight.ok()) return Fail("the pools cannot be read: " + flight.message());
  const bool json = c.options.count("--json") != 0;
  nlohmann::json all = nlohmann::json::array();
  for (int row = 0; row < pools.rows(); ++row) {
    const std::string name = pools.text(row, 0);
    nlohmann::json in_flight = nlohmann::json::array();
    for (int f = 0; f < flight.rows(); ++f) {
      if (flight.text(f, 0) != name) continue;
      in_flight.push_back({{"address", Text(flight.number(f, 1))},
                           {"addresses", flight.number(f, 2)},
                           {"station", flight.text(f, 3)},
                           {"host", flight.text(f, 4)},
                           {"process", flight.number(f, 5)},
                           {"stage", flight.text(f, 6)},
                           {"age_seconds", flight.number(f, 7)}});
    }
    // Happens when next_address has moved past the last, such as 110 in a pool that ends at 109.
    // The next address then becomes null in JSON and "none" in the text, though failed boards may
    // still leave addresses to count.
    const bool exhausted = pools.number(row, 3) > pools.number(row, 2);
    // Built for both forms of output: the text below reads most of its values back from this
    // object.
    nlohmann::json pool = {
        {"pool", name},
        {"first", Text(pools.number(row, 1))},
        {"max", Text(pools.number(row, 2))},
        {"next", exhausted ? nlohmann::json(nullptr) : nlohmann::json(Text(pools.number(row, 3)))},
        {"token_order", pools.text(row, 4) == "t"},
        {"left", pools.number(row, 5)},
        {"boards", pools.number(row, 6)},
        {"in_flight", in_flight}};
    if (json) {
      all.push_back(pool);
      continue;
    }
    std::printf("Pool %s: %s to %s%s\n", name.c_str(), pool["first"].get<std::string>().c_str(),
                pool["max"].get<std::string>().c_str(),
                pool["token_order"].get<bool>() ? ", Token Ring bit order" : "");
    // exhausted has to be asked before pool["next"] is read as a string, since get throws on a
    // null value.
    std::printf("  next address %s, %lld addresses left, %lld boards, %zu in flight\n",
                exhausted ? "none" : pool["next"].get<std::string>().c_str(), pools.number(row, 5),
                pools.number(row, 6), in_flight.size());
    for (const auto& f : in_flight)
      std::printf("  in flight: %s  %s  station %s  host %s  process %lld  for %lld s\n",
                  f["address"].get<std::string>().c_str(), f["stage"].get<std::string>().c_str(),
                  f["station"].get<std::string>().c_str(), f["host"].get<std::string>().c_str(),
                  f["process"].get<long long>(), f["age_seconds"].get<long long>());
  }
  // With a name the output is the one object, without it an array, empty when there are no pools.
  // all[0] exists in the first case because a name that matched no pool has returned above.
  if (json) std::printf("%s\n", (only ? all[0] : all).dump(2).c_str());
  return 0;
}

// Quotes a field only if it holds a comma, a quote or a newline, and doubles the quotes inside: 5"
// board, new becomes "5"" board, new".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return quoted + "\"";
}

int List(Database& database, const Command& c) {
  if (c.words.size() != 1) return Usage("list takes one pool name");
  // Gives nothing for an option that was not written. For --json and --csv the presence of the
  // result is what counts, as its text is empty; for --since and --station nothing becomes a null
  // parameter, which switches that filter off.
  const auto option = [&](const char* name) {
    const auto found = c.options.find(name);
    return found == c.options.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  if (option("--json") && option("--csv")) return Usage("list prints --json or --csv, not both");
  PgConnection* reached = database.Reach();
  if (!reached) return 1;
  PgConnection& db = *reached;
  // Asked separately so that an unknown pool is an error, while a known pool without matching
  // boards gives an empty list.
  PgResult pool = db.Exec("SELECT 1 FROM srompool.pools WHERE name = $1", {c.words[0]});
  if (!pool.ok()) return Fail("the pools cannot be read: " + pool.message());
  if (pool.rows() == 0) return Fail("there is no pool named " + c.words[0]);
  // The order of these columns is relied on further down: kColumns names them by position, and the
  // loops and the text output pick them by number. The server interprets the --since text, so a
  // date it cannot read fails here with exit code 1.
  PgResult boards = db.Exec(
      "SELECT first_address, addresses, station, host, process, "
      "to_char(reserved_at, 'YYYY-MM-DD HH24:MI:SS'), "
      "coalesce(to_char(finished_at, 'YYYY-MM-DD HH24:MI:SS'), ''), template, srom, state, "
      "coalesce(reason, '') FROM srompool.boards WHERE pool = $1 "
      "AND ($2::timestamptz IS NULL OR reserved_at >= $2::timestamptz) "
      "AND ($3::text IS NULL OR station = $3) ORDER BY first_address, id",
      {c.words[0], option("--since"), option("--station")});
  if (!boards.ok()) return Fail("the addresses cannot be read: " + boards.message());
  const char* kColumns[] = {"address",  "addresses", "station", "host",    "process", "reserved",
                            "finished", "template",  "srom",    "outcome", "reason"};
  // The address is stored as a number and needs converting; the other columns are shown as the
  // database returns them.
  const auto field = [&](int row, int column) {
    return column == 0 ? Text(boards.number(row, 0)) : boards.text(row, column);
  };
  if (option("--json")) {
    nlohmann::json rows = nlohmann::json::array();
    for (int row = 0; row < boards.rows(); ++row) {
      nlohmann::json entry;
      // Columns 1 and 4, the number of addresses and the process, become JSON numbers; the rest
      // become strings, with an empty one for a missing finish time or reason.
      for (int column = 0; column < 11; ++column)
        entry[kColumns[column]] = column == 1 || column == 4
                                      ? nlohmann::json(boards.number(row, column))
                                      : nlohmann::json(field(row, column));
      rows.push_back(entry);
    }
    std::printf("%s\n", rows.dump(2).c_str());
    return 0;
  }
  if (option("--csv")) {
    for (int column = 0; column < 11; ++column)
      std::printf("%s%s", column ? "," : "", kColumns[column]);
    std::printf("\n");
    for (int row = 0; row < boards.rows(); ++row) {
      for (int column = 0; column < 11; ++column)
        std::printf("%s%s", column ? "," : "", CsvField(field(row, column)).c_str());
      std::printf("\n");
    }
    return 0;
  }
  // The plain form is a selection: address, outcome, time reserved, station, template and srom.
  // The remaining columns appear in the JSON and CSV forms.
  for (int row = 0; row < boards.rows(); ++row)
    std::printf("%s  %-10s  %s  %s  %s  %s\n", field(row, 0).c_str(), field(row, 9).c_str(),
                field(row, 5).c_str(), field(row, 2).c_str(), field(row, 7).c_str(),
                field(row, 8).c_str());
  return 0;
}

int Settle(Database& database, const Command& c) {
  if (c.words.size() != 3) return Usage("settle takes a pool name, an address and used or free");
  const auto address = ParseAddress(c.words[1]);
  if (!address) return Usage("addresses are written XX-XX-XX-XX-XX-XX");
  const std::string& outcome = c.words[2];
  if (outcome != "used" && outcome != "free") return Usage("the decision is used or free");
  const auto reason = c.options.find("--reason");
  // An empty reason is refused like a missing one, since the text is stored with the decision.
  if (reason == c.options.end() || reason->second.empty())
    return Usage("settle needs --reason TEXT, the grounds of the decision");
  PgConnection* reached = database.Reach();
  if (!reached) return 1;
  PgConnection& db = *reached;
  Transaction transaction(db);
  if (!transaction.begun()) return Fail("the database cannot be reached: " + db.error());
  // The range is half open, so a board with first address 100 and 2 addresses is found by 100 or
  // 101 but not by 102. Boards already finished do not match. FOR UPDATE locks the row, so its
  // state cannot change under the decision before this transaction ends.
  PgResult board = db.Exec(
      "SELECT id, first_address, station, state FROM srompool.boards WHERE pool = $1 AND state IN "
      "('reserved', 'writing', 'verified') AND int8range(first_address, first_address + "
      "addresses) @> $2::bigint FOR UPDATE",
      {c.words[0], std::to_string(AddressNumber(*address))});
  if (!board.ok()) return Fail("the addresses cannot be read: " + board.message());
  if (board.rows() == 0)
    return Fail("no address of the pool " + c.words[0] + " in flight is " + c.words[1]);
  const std::string id = board.text(0, 0);
  // Freeing is left to a function in the database; a used address just gets its final state and
  // time here.
  PgResult done = outcome == "free"
                      ? db.Exec("SELECT srompool.give_back($1)", {id})
                      : db.Exec(
                            "UPDATE srompool.boards SET state = 'used', finished_at = now() "
                            "WHERE id = $1",
                            {id});
  if (!done.ok()) return Fail("the address could not be settled: " + done.message());
  // Who decided and why goes into the same transaction as the outcome, so neither is stored
  // without the other.
  PgResult why =
      db.Exec("UPDATE srompool.boards SET settled_by = current_user, reason = $2 WHERE id = $1",
              {id, reason->second});
  if (!why.ok() || !transaction.Commit())
    return Fail("the address could not be settled: " + why.message());
  // board was read before the change, so this shows the state the address was left in. The address
  // printed is the board's first one, which may differ from the one typed when a board has
  // several.
  std::printf("The address %s of the pool %s (station %s, %s) is settled as %s.\n",
              Text(board.number(0, 1)).c_str(), c.words[0].c_str(), board.text(0, 2).c_str(),
              board.text(0, 3).c_str(), outcome.c_str());
  return 0;
}

int Run(int argc, char** argv) {
  Command command;
  std::string conninfo;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Acted on as soon as it is met, so --help and --version work without a command and whatever
    // follows them is not looked at.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("srompool %s\n", SROM_SUITE_VERSION);
      return 0;
    }
    if (arg.rfind("--", 0) == 0) {
      std::string value;
      // Splits at the first equals sign only: --db=host=a dbname=b, as one argument, gives the
      // value "host=a dbname=b". equals keeps its old position after the erase and so still tells
      // below that a value was attached.
      const std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg.erase(equals);
      }
      if (Valued(arg)) {
        if (equals == std::string::npos) {
          if (i + 1 >= argc) return Usage(arg + " needs a value");
          // The next argument is taken as it is, even if it begins with two dashes, and the loop
          // then steps over it.
          value = argv[++i];
        }
        if (arg == "--db")
          conninfo = value;
        else
          command.options[arg] = value;
      } else if (Flag(arg) && equals == std::string::npos) {
        command.options[arg] = "";
      } else {
        return Usage("unknown option " + arg);
      }
      continue;
    }
    // Options may stand before, between or after the words, because they never get this far.
    if (command.name.empty())
      command.name = arg;
    else
      command.words.push_back(arg);
  }
  using Handler = int (*)(Database&, const Command&);
  // The handlers share one signature, so they can be plain function pointers; the lambda for init
  // captures nothing and converts to one. It adds the word check that Init, which gets no Command,
  // cannot make.
  const std::map<std::string, Handler> commands = {
      {"init",
       [](Database& database, const Command& c) {
         return c.words.empty() ? Init(database) : Usage("init takes no arguments");
       }},
      {"create", Create},
      {"import", Import},
      {"status", ShowStatus},
      {"list", List},
      {"settle", Settle}};
  if (command.name.empty()) return Usage("no command given");
  const auto handler = commands.find(command.name);
  if (handler == commands.end()) return Usage("unknown command " + command.name);
  Database database(conninfo, command.name != "init");
  return handler->second(database, command);
}

}  // namespace

int main(int argc, char** argv) {
  // The code is held back until the output has been checked, as stdout is buffered and a write
  // error may not show before the flush.
  const int code = Run(argc, argv);
  // What was printed must have reached its reader: a closed or full output
  // is a failure, never a silent success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // Saved at once, because the fprintf that follows may change errno.
    const int error = errno;
    std::fprintf(stderr, "srompool: the output could not be written: %s\n", std::strerror(error));
    // A failure code from the command itself is kept; a success turns into 1.
    return code != 0 ? code : 1;
  }
  return code;
}
