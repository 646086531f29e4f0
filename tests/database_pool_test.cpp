// The database pool against a real PostgreSQL server: stations on their
// own simulated machines take their addresses from one pool at once, are
// killed at random moments, lose the server in the middle of a run; the
// administrator's program makes, imports, shows and settles pools. What is
// asserted is what the factory sees: the addresses on the boards, the rows
// of the database, the programs' output and exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "crc.h"
#include "strfmt.h"
#include "support/pg_server.h"
#include "support/sim_lab.h"

using namespace srom;

namespace {

constexpr std::uint64_t kFirst = 0x02005e100000;
const IeeeAddr kTemplateAddress{};

IeeeAddr Addr(std::uint64_t value) {
  IeeeAddr a{};
  for (int i = 5; i >= 0; --i, value >>= 8) a[static_cast<std::size_t>(i)] = value & 0xFF;
  return a;
}

std::uint64_t Number(const IeeeAddr& a) {
  std::uint64_t value = 0;
  for (const auto byte : a) value = value << 8 | byte;
  return value;
}

std::string AddrText(std::uint64_t value) {
  const IeeeAddr a = Addr(value);
  char text[32];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4],
                a[5]);
  return text;
}

// One station: its folder with a simulated machine of `boards` blank
// boards, the template t.txt and addr.pool naming the pool.
class Station {
 public:
  Station(const PgServer& server, const std::string& name, int boards,
          const std::string& user = "postgres")
      : boards_(boards) {
    for (int i = 0; i < boards; ++i) {
      lab_.AddController({.bus = 1 + i / 16,
                          .device = i % 16 + 1,
                          .device_id = "0009",
                          .io_base = StrPrintf("%04x", 0x1000 + 0x80 * i),
                          .srom = "b" + std::to_string(i)});
      lab_.AddSrom({.name = "b" + std::to_string(i)});
    }
    lab_.Write();
    WriteFile(lab_.path("t.txt"), ImageText(ValidImage({0}, kTemplateAddress)));
    WriteFile(lab_.path("t.top"), "0009\n");
    WriteFile(lab_.path("addr.pool"), "# the line's pool\npool=line1\ndb=" + server.conninfo(user) +
                                          "\nstation=" + name + "\n");
  }

  const SimLab& lab() const { return lab_; }
  // A run of every board, killed with SIGKILL after `kill_after_ms` when
  // that is not 0, as a power cut would stop it.
  ProgramResult Run(int kill_after_ms = 0,
                    const std::vector<std::string>& args = {"template=t.txt"}) const {
    return RunProgram(Program(kill_after_ms, args));
  }
  // A run of every board that stops when the SROM `srom` has programmed
  // `word` (the simulated machine's stop point), lets `act` happen, and goes
  // on.
  ProgramResult RunStoppedAt(const std::string& srom, int word,
                             const std::function<void()>& act) const {
    ProgramRun run = Program(0, {"template=t.txt"});
    run.env["SROM_MACHINE_STOP_AT"] = srom + ":" + std::to_string(word);
    run.when_stopped = act;
    return RunProgram(run);
  }
  std::string path(const std::string& name) const { return lab_.path(name); }

 private:
  ProgramRun Program(int kill_after_ms, const std::vector<std::string>& args) const {
    ProgramRun run;
    run.program = BURNLINE_PATH;
    run.args = args;
    run.cwd = lab_.dir();
    run.env = {{"SROM_MACHINE", lab_.path("machine.json")}};
    run.unset_env = {"SROM_MACHINE_TRACE",  "PGHOST", "PGDATABASE", "PGUSER", "PGSERVICE",
                     "SROM_MACHINE_STOP_AT"};
    run.kill_after_ms = kill_after_ms;
    return run;
  }

 public:
  // The addresses of the boards that hold a valid image (ROM CRC right).
  std::vector<std::uint64_t> Programmed() const {
    std::vector<std::uint64_t> found;
    for (int i = 0; i < boards_; ++i) {
      const std::vector<std::uint8_t> bytes = lab_.SromBytes("b" + std::to_string(i));
      SromImage image{};
      std::copy(bytes.begin(), bytes.end(), image.begin());
      if (GetWord(image, 126) != ROMCRC(std::span(image).first(126))) continue;
      IeeeAddr a{};
      std::copy(image.begin() + 20, image.begin() + 26, a.begin());
      found.push_back(Number(a));
    }
    return found;
  }

 private:
  SimLab lab_;
  int boards_;
};

class DatabasePool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a server these tests cannot prove anything: they fail.
    ASSERT_TRUE(server.ok()) << server.problem();
    const ProgramResult init = Srompool(server, {"init"});
    ASSERT_EQ(init.exit_code, 0) << init.err;
    ASSERT_EQ(init.out, "The schema of the address pools is made (version 1).\n");
  }

  void CreatePool(const std::string& first = "02-00-5e-10-00-00",
                  const std::string& max = "02-00-5e-10-ff-ff") {
    const ProgramResult made =
        Srompool(server, {"create", "line1", "--first", first, "--max", max});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }

  // Rows of the pool's boards: first address -> state, for the states given.
  std::multimap<std::uint64_t, std::string> Boards() {
    std::multimap<std::uint64_t, std::string> rows;
    const std::string out = server.Sql(
        "SELECT first_address, addresses, state FROM srompool.boards ORDER BY first_address");
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      const auto bar = line.find('|'), bar2 = line.rfind('|');
      if (bar == std::string::npos) continue;
      EXPECT_EQ(line.substr(bar + 1, bar2 - bar - 1), "1") << line;
      rows.emplace(std::stoull(line.substr(0, bar)), line.substr(bar2 + 1));
    }
    return rows;
  }

  PgServer server;
};

bool Holds(const std::string& state) {
  return state == "reserved" || state == "writing" || state == "verified" ||
         state == "programmed" || state == "used";
}

// Every address on a board is on one board only and is held by exactly one
// row of the database that says it is programmed or used; no row holds an
// address twice.
void ExpectEveryBoardRecorded(const std::vector<std::uint64_t>& on_boards,
                              const std::multimap<std::uint64_t, std::string>& rows) {
  const std::set<std::uint64_t> distinct(on_boards.begin(), on_boards.end());
  EXPECT_EQ(distinct.size(), on_boards.size()) << "an address is on two boards";
  std::map<std::uint64_t, int> held;
  for (const auto& [address, state] : rows)
    if (Holds(state)) ++held[address];
  for (const auto& [address, count] : held) EXPECT_EQ(count, 1) << AddrText(address);
  for (const std::uint64_t address : on_boards) {
    bool recorded = false;
    for (auto [at, end] = rows.equal_range(address); at != end; ++at)
      recorded = recorded || at->second == "programmed" || at->second == "used";
    EXPECT_TRUE(recorded) << AddrText(address) << " is on a board without its record";
  }
}

TEST_F(DatabasePool, InitIsRepeatable) {
  const ProgramResult again = Srompool(server, {"init"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "The schema of the address pools is at version 1 already.\n");
}

struct CreateCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string err;
};

void PrintTo(const CreateCase& c, std::ostream* os) {
  *os << c.name;
}

class CreatePools : public DatabasePool, public ::testing::WithParamInterface<CreateCase> {};

// Beside the pool line1 (02-00-5e-10-00-00 to 02-00-5e-10-ff-ff).
TEST_P(CreatePools, RangesNeverOverlapNorHoldMulticastAddresses) {
  CreatePool();
  const CreateCase& c = GetParam();
  const ProgramResult result = Srompool(server, c.args);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Pools, CreatePools,
    ::testing::Values(
        CreateCase{
            "disjoint",
            {"create", "line2", "--first", "02-00-5e-11-00-00", "--max", "02-00-5e-11-ff-ff"},
            0,
            ""},
        CreateCase{
            "overlapping the end",
            {"create", "line2", "--first", "02-00-5e-10-ff-00", "--max", "02-00-5e-11-00-ff"},
            1,
            "srompool: the range 02-00-5e-10-ff-00 to 02-00-5e-11-00-ff overlaps the range "
            "of the pool line1 (02-00-5e-10-00-00 to 02-00-5e-10-ff-ff)\n"},
        CreateCase{
            "inside",
            {"create", "line2", "--first", "02-00-5e-10-10-00", "--max", "02-00-5e-10-10-00"},
            1,
            "srompool: the range 02-00-5e-10-10-00 to 02-00-5e-10-10-00 overlaps the range "
            "of the pool line1 (02-00-5e-10-00-00 to 02-00-5e-10-ff-ff)\n"},
        CreateCase{
            "the same name",
            {"create", "line1", "--first", "02-00-5e-20-00-00", "--max", "02-00-5e-20-00-ff"},
            1,
            "srompool: there is a pool named line1 already\n"},
        CreateCase{
            "multicast",
            {"create", "line2", "--first", "03-00-5e-20-00-00", "--max", "03-00-5e-20-00-ff"},
            1,
            "srompool: the range 03-00-5e-20-00-00 to 03-00-5e-20-00-ff holds multicast "
            "addresses: its addresses must share the first byte, and that byte's "
            "multicast bit must be clear\n"},
        CreateCase{
            "first above max",
            {"create", "line2", "--first", "02-00-5e-20-00-ff", "--max", "02-00-5e-20-00-00"},
            1,
            "srompool: the first address 02-00-5e-20-00-ff lies above the highest "
            "02-00-5e-20-00-00\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Eight stations, each its own folder and machine, program fifty blank
// boards each against one pool at once, as station users.
TEST_F(DatabasePool, EightStationsOfFiftyBoardsShareOnePool) {
  CreatePool();
  server.Sql("CREATE ROLE station LOGIN IN ROLE srompool_station");
  constexpr int kStations = 8, kBoards = 50;
  std::vector<std::unique_ptr<Station>> stations;
  for (int s = 0; s < kStations; ++s)
    stations.push_back(
        std::make_unique<Station>(server, "st" + std::to_string(s), kBoards, "station"));
  std::vector<ProgramResult> results(kStations);
  std::vector<std::thread> runs;
  for (int s = 0; s < kStations; ++s)
    runs.emplace_back([&, s] { results[s] = stations[s]->Run(); });
  for (auto& run : runs) run.join();

  std::vector<std::uint64_t> on_boards;
  for (int s = 0; s < kStations; ++s) {
    EXPECT_EQ(results[s].exit_code, 0) << results[s].err;
    EXPECT_EQ(results[s].err, "");
    const auto programmed = stations[s]->Programmed();
    EXPECT_EQ(programmed.size(), static_cast<std::size_t>(kBoards));
    on_boards.insert(on_boards.end(), programmed.begin(), programmed.end());
    // log.txt is written as with the file pool.
    const std::string log = ReadFile(stations[s]->lab().path("log.txt"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4 + kBoards);
  }
  const auto rows = Boards();
  ExpectEveryBoardRecorded(on_boards, rows);
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kStations * kBoards));
  const std::set<std::uint64_t> distinct(on_boards.begin(), on_boards.end());
  ASSERT_EQ(distinct.size(), static_cast<std::size_t>(kStations * kBoards));
  EXPECT_EQ(*distinct.begin(), kFirst);
  EXPECT_EQ(*distinct.rbegin(), kFirst + kStations * kBoards - 1);
  EXPECT_EQ(server.Sql("SELECT count(*) FROM srompool.log_lines"), "400\n");
  EXPECT_EQ(server.Sql("SELECT count(*) FROM srompool.boards WHERE state = 'programmed'"), "400\n");

  const ProgramResult status = Srompool(server, {"status", "line1"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.out,
            "Pool line1: 02-00-5e-10-00-00 to 02-00-5e-10-ff-ff\n"
            "  next address 02-00-5e-10-01-90, 65136 addresses left, 400 boards, 0 in flight\n");

  // One station's boards as the administrator lists them.
  const ProgramResult csv = Srompool(server, {"list", "line1", "--station", "st3", "--csv"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("address,addresses,station,host,process,reserved,finished,template,srom,"
                          "outcome,reason\n",
                          0),
            0u)
      << csv.out;
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1 + kBoards);
  EXPECT_NE(csv.out.find(",1,st3,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",t.txt,Quillon Semiconductor QS6700 DevNum="), std::string::npos)
      << csv.out;
  const ProgramResult json = Srompool(server, {"list", "line1", "--since", "2000-01-01", "--json"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  const auto listed = nlohmann::json::parse(json.out);
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kStations * kBoards));
  EXPECT_EQ(listed[0]["address"], "02-00-5e-10-00-00");
  EXPECT_EQ(listed[0]["outcome"], "programmed");
  const ProgramResult later = Srompool(server, {"list", "line1", "--since", "2999-01-01"});
  EXPECT_EQ(later.exit_code, 0) << later.err;
  EXPECT_EQ(later.out, "");
}

// A station's user may reserve and record, never make a pool, change a
// range or settle another station's addresses.
TEST_F(DatabasePool, TheStationRoleMayOnlyReserveAndRecord) {
  CreatePool();
  server.Sql("CREATE ROLE station LOGIN IN ROLE srompool_station");
  server.Sql("SELECT srompool.reserve('line1', 1, false, 'dead', 'h1', 42, 't.txt', 'board')");
  const std::vector<std::vector<std::string>> refused = {
      {"create", "line2", "--first", "02-00-5e-11-00-00", "--max", "02-00-5e-11-00-ff"},
      {"settle", "line1", "02-00-5e-10-00-00", "free", "--reason", "no"}};
  for (const auto& args : refused) {
    const ProgramResult result = Srompool(server, args, "station");
    EXPECT_EQ(result.exit_code, 1) << args[0];
    EXPECT_NE(result.err.find("permission denied"), std::string::npos) << result.err;
  }
  const ProgramResult status = Srompool(server, {"status", "line1"}, "station");
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_NE(status.out.find("1 in flight"), std::string::npos) << status.out;
  EXPECT_EQ(server.Sql("SELECT count(*) FROM srompool.pools"), "1\n");
  EXPECT_EQ(server.Sql("SELECT state FROM srompool.boards"), "reserved\n");
}

// The same stations killed at random moments, hundreds of times, then run
// once more each: no address is on two boards, every board's address is
// recorded, and nothing is left in flight once each station has settled
// its own.
TEST_F(DatabasePool, StationsKilledAtRandomMomentsNeverGiveAnAddressTwice) {
  CreatePool();
  constexpr int kStations = 8, kBoards = 50, kKills = 30;
  std::vector<std::unique_ptr<Station>> stations;
  for (int s = 0; s < kStations; ++s)
    stations.push_back(std::make_unique<Station>(server, "st" + std::to_string(s), kBoards));
  // Each station is run until it has been killed kKills times (a run may
  // end by itself first, on a fast machine), at random moments from its
  // start through discovery, the questions and the programming.
  std::vector<int> killed(kStations, 0);
  std::vector<std::thread> runs;
  for (int s = 0; s < kStations; ++s)
    runs.emplace_back([&, s] {
      std::mt19937 random(static_cast<unsigned>(1000 + s));
      std::uniform_int_distribution<int> after_ms(1, 40);
      for (int attempt = 0; killed[s] < kKills && attempt < 10 * kKills; ++attempt)
        if (stations[s]->Run(after_ms(random)).exit_code == -1) ++killed[s];
    });
  for (auto& run : runs) run.join();
  int kills = 0;
  for (const int k : killed) kills += k;
  EXPECT_EQ(kills, kStations * kKills);

  std::vector<std::uint64_t> on_boards;
  for (int s = 0; s < kStations; ++s) {
    const ProgramResult last = stations[s]->Run();
    EXPECT_EQ(last.exit_code, 0) << last.err;
    const auto programmed = stations[s]->Programmed();
    EXPECT_EQ(programmed.size(), static_cast<std::size_t>(kBoards));
    on_boards.insert(on_boards.end(), programmed.begin(), programmed.end());
  }
  ExpectEveryBoardRecorded(on_boards, Boards());
  const ProgramResult status = Srompool(server, {"status", "line1", "--json"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  const auto json = nlohmann::json::parse(status.out);
  EXPECT_EQ(json["in_flight"].size(), 0u) << status.out;
}

// The server goes down while a board is being written (the run stopped at
// a word of the tenth board's SROM) and comes back half a second later: the
// board's outcome waits for it, is recorded, and the run goes on.
TEST_F(DatabasePool, TheServerStoppedInTheMiddleOfARun) {
  CreatePool();
  constexpr int kBoards = 20;
  const Station station(server, "st0", kBoards);
  bool stopped = false, started = false;
  std::thread restart;
  const ProgramResult first = station.RunStoppedAt("b9", 10, [&] {
    stopped = server.Stop();
    // The run goes on once this returns; the server comes back later.
    restart = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      started = server.Start();
    });
  });
  if (restart.joinable()) restart.join();
  ASSERT_TRUE(stopped) << server.problem();
  ASSERT_TRUE(started) << server.problem();
  // The run now waits for the server to record the tenth board.
  EXPECT_NE(first.out.find("Waiting for the database of the address pool line1 to record the "
                           "board of the address 02-00-5e-10-00-09...\n"),
            std::string::npos)
      << first.out << first.err;
  EXPECT_NE(first.out.find("The database of the address pool line1 is back; the board of the "
                           "address 02-00-5e-10-00-09 is recorded.\n"),
            std::string::npos)
      << first.out;
  EXPECT_EQ(first.exit_code, 0) << first.err;
  const std::vector<std::uint64_t> all = station.Programmed();
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kBoards));
  ExpectEveryBoardRecorded(all, Boards());
}

struct RefusedCase {
  const char* name;
  std::string pool_file;  // addr.pool; "$DB" stands for the server's connection string
  bool addr_log;          // addr.log is there too
  bool server_down;
  std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedRuns : public DatabasePool, public ::testing::WithParamInterface<RefusedCase> {};

// A station that cannot take its addresses from the database stops before
// the first board with exit code 1, the board untouched.
TEST_P(RefusedRuns, StopBeforeTheFirstBoard) {
  CreatePool();
  const RefusedCase& c = GetParam();
  const Station station(server, "st0", 1);
  std::string pool_file = c.pool_file;
  if (const auto at = pool_file.find("$DB"); at != std::string::npos)
    pool_file.replace(at, 3, server.conninfo());
  WriteFile(station.path("addr.pool"), pool_file);
  if (c.addr_log) WriteFile(station.path("addr.log"), "02-00-5e-10-00-00\n");
  if (c.server_down) {
    ASSERT_TRUE(server.Stop());
  }
  const ProgramResult result = station.Run();
  EXPECT_EQ(result.exit_code, 1);
  std::string err = result.err;
  // The server's own words stand between the first line and the last.
  if (c.server_down && err.find('\n') != std::string::npos)
    err = err.substr(0, err.find('\n') + 1) + "..." + err.substr(err.rfind("        No board"));
  EXPECT_EQ(err, c.err);
  EXPECT_TRUE(station.Programmed().empty());
  EXPECT_EQ(station.lab().SromBytes("b0"), std::vector<std::uint8_t>(128, 0xFF));
  if (c.server_down) {
    ASSERT_TRUE(server.Start());
  }
  EXPECT_EQ(server.Sql("SELECT count(*) FROM srompool.boards"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Stations, RefusedRuns,
    ::testing::Values(
        RefusedCase{"both files", "pool=line1\ndb=$DB\n", true, false,
                    "Error : This station's folder holds both addr.pool and addr.log. Remove "
                    "addr.log to take the\n"
                    "        addresses from the database pool, or addr.pool to keep the file "
                    "pool.\n"},
        RefusedCase{"no pool named", "db=$DB\n", false, false,
                    "Error : addr.pool names no pool: it needs a line pool=NAME.\n"},
        RefusedCase{"unknown line", "pool=line1\nuser=x\n", false, false,
                    "Error : Line 2 of addr.pool is not pool=NAME, db=CONNINFO or "
                    "station=NAME.\n"},
        RefusedCase{"a password in the folder", "pool=line1\ndb=$DB password=secret\n", false,
                    false,
                    "Error : addr.pool holds a password. Keep it in the password file "
                    "(~/.pgpass)\n"
                    "        or the service file of the station's user instead.\n"},
        RefusedCase{"a password in a URI", "pool=line1\ndb=postgresql://u:secret@db1/f\n", false,
                    false,
                    "Error : addr.pool holds a password. Keep it in the password file "
                    "(~/.pgpass)\n"
                    "        or the service file of the station's user instead.\n"},
        RefusedCase{"no connection string", "pool=line1\ndb=host\n", false, false,
                    "Error : The line db= of addr.pool is no connection string: missing \"=\" "
                    "after \"host\" in connection info string\n"},
        RefusedCase{"unknown pool", "pool=line9\ndb=$DB\n", false, false,
                    "Error : There is no address pool named line9 in the database "
                    "(addr.pool).\n"},
        RefusedCase{"server down", "pool=line1\ndb=$DB\n", false, true,
                    "Error : Unable to reach the database of the address pool line1:\n"
                    "...        No board was touched.\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A failed write frees the address for the next board, as with the file
// pool, and the failed board keeps no address.
TEST_F(DatabasePool, AFailedWriteGivesItsAddressToTheNextBoard) {
  CreatePool();
  SimLab lab;
  lab.AddController({.bus = 1, .device = 1, .device_id = "0009", .srom = "bad"});
  lab.AddSrom({.name = "bad", .faults = nlohmann::json::array({{{"fail_write_at_word", 3}}})});
  lab.AddController({.bus = 1, .device = 2, .device_id = "0009", .srom = "good"});
  lab.AddSrom({.name = "good"});
  lab.Write();
  WriteFile(lab.path("t.txt"), ImageText(ValidImage({0}, kTemplateAddress)));
  WriteFile(lab.path("t.top"), "0009\n");
  WriteFile(lab.path("addr.pool"), "pool=line1\ndb=" + server.conninfo() + "\n");
  const ProgramResult result = lab.Burnline({"template=t.txt"});
  EXPECT_EQ(result.exit_code, 2) << result.err;
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #2.\n"), std::string::npos)
      << result.out;
  const auto good = lab.SromBytes("good");
  EXPECT_EQ(Number({good[20], good[21], good[22], good[23], good[24], good[25]}), kFirst);
  EXPECT_EQ(server.Sql("SELECT state FROM srompool.boards ORDER BY id"), "reissued\nprogrammed\n");
}

// The addresses of a failed board are handed out again before the next
// ones, to a board that fits in them; a larger board takes the next ones.
TEST_F(DatabasePool, AFailedBoardsAddressesAreHandedOutFirst) {
  CreatePool();
  // The first address a station's board gets, counted from the pool's first.
  const auto reserve = [&](const std::string& station, int addresses) {
    return server.Sql("SELECT first_address - " + std::to_string(kFirst) +
                      " FROM srompool.reserve('line1', " + std::to_string(addresses) +
                      ", false, '" + station + "', 'h', 1, 't', 's')");
  };
  ASSERT_EQ(reserve("a", 1), "0\n");
  ASSERT_EQ(reserve("b", 1), "1\n");
  server.Sql("SELECT srompool.record(id, 'a', 'failed') FROM srompool.boards WHERE station = 'a'");
  EXPECT_EQ(reserve("c", 2), "2\n");  // no room in the gap
  EXPECT_EQ(reserve("d", 1), "0\n");  // the gap
  EXPECT_EQ(reserve("e", 1), "4\n");
  EXPECT_EQ(server.Sql("SELECT station, state FROM srompool.boards ORDER BY id"),
            "a|reissued\nb|reserved\nc|reserved\nd|reserved\ne|reserved\n");
}

// A station that died leaves its board in flight; the administrator finds
// it with status and decides on it with settle, and the reason is kept.
TEST_F(DatabasePool, AnAddressLeftInFlightIsSettledByTheAdministrator) {
  CreatePool();
  server.Sql(
      "SELECT srompool.reserve('line1', 1, false, 'dead', 'h1', 42, 't.txt', 'board'), "
      "srompool.reserve('line1', 1, false, 'dead', 'h1', 42, 't.txt', 'board')");
  const ProgramResult before = Srompool(server, {"status", "line1", "--json"});
  ASSERT_EQ(before.exit_code, 0) << before.err;
  const auto json = nlohmann::json::parse(before.out);
  ASSERT_EQ(json["in_flight"].size(), 2u);
  EXPECT_EQ(json["in_flight"][0]["station"], "dead");
  EXPECT_EQ(json["in_flight"][0]["address"], "02-00-5e-10-00-00");
  EXPECT_EQ(json["in_flight"][0]["stage"], "reserved");

  const ProgramResult used = Srompool(
      server, {"settle", "line1", "02-00-5e-10-00-00", "used", "--reason", "found on a board"});
  EXPECT_EQ(used.exit_code, 0) << used.err;
  EXPECT_EQ(used.out,
            "The address 02-00-5e-10-00-00 of the pool line1 (station dead, reserved) is settled "
            "as used.\n");
  const ProgramResult freed = Srompool(
      server, {"settle", "line1", "02-00-5e-10-00-01", "free", "--reason", "board scrapped"});
  EXPECT_EQ(freed.exit_code, 0) << freed.err;
  const ProgramResult again = Srompool(
      server, {"settle", "line1", "02-00-5e-10-00-01", "free", "--reason", "board scrapped"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err, "srompool: no address of the pool line1 in flight is 02-00-5e-10-00-01\n");
  EXPECT_EQ(server.Sql("SELECT state, reason FROM srompool.boards ORDER BY id"),
            "used|found on a board\nfailed|board scrapped\n");
  // The freed address is the next one handed out.
  const Station station(server, "st0", 1);
  const ProgramResult run = station.Run();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(station.Programmed(), std::vector<std::uint64_t>{kFirst + 1});
}

// A pool that counts in Token Ring bit order serves the stations that run
// with /token_format, each board taking the next address in that order and
// receiving it in IEEE order; a run in the other order is refused before
// the board.
TEST_F(DatabasePool, APoolInTokenRingOrderServesTokenFormatRuns) {
  const ProgramResult made = Srompool(server, {"create", "line1", "--first", "40-00-7a-08-00-00",
                                               "--max", "40-00-7a-08-ff-ff", "--token-order"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const Station station(server, "st0", 2);
  const ProgramResult refused = station.Run();
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "Error : The address pool line1 counts in Token Ring bit order: run burnline with "
            "/token_format.\n");
  EXPECT_TRUE(station.Programmed().empty());

  const ProgramResult run = station.Run(0, {"template=t.txt", "/token_format"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(station.Programmed(), (std::vector<std::uint64_t>{kFirst, kFirst + 0x80}));
  const ProgramResult status = Srompool(server, {"status", "line1", "--json"});
  EXPECT_EQ(nlohmann::json::parse(status.out)["next"], "40-00-7a-08-00-02") << status.out;
}

// A board of two controllers takes two consecutive addresses in one
// reservation: one row holds both.
TEST_F(DatabasePool, ATwoControllerBoardTakesBothAddressesAtOnce) {
  CreatePool();
  TempDir lab;
  std::filesystem::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(),
                        std::filesystem::copy_options::recursive);
  for (const char* name : {"addr.log", "addr.max"}) ::unlink((lab / name).c_str());
  WriteFile(lab / "addr.pool", "pool=line1\ndb=" + server.conninfo() + "\n");
  ProgramRun run;
  run.program = BURNLINE_PATH;
  // The two-port QS6900 board, overwritten with a new address.
  run.args = {"srom=4", "template=templates/qs6900.txt"};
  run.input = "yn";
  run.cwd = lab.path();
  run.env = {{"SROM_MACHINE", lab / "machine.json"}};
  run.unset_env = {"SROM_MACHINE_TRACE"};
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #4.\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(server.Sql("SELECT first_address - " + std::to_string(kFirst) +
                       ", addresses, state FROM srompool.boards"),
            "0|2|programmed\n");
  const ProgramResult status = Srompool(server, {"status", "line1", "--json"});
  EXPECT_EQ(nlohmann::json::parse(status.out)["next"], "02-00-5e-10-00-02") << status.out;
}

struct ImportCase {
  const char* name;
  const char* pending;  // addr.pending, or nullptr
  std::uint64_t next;   // what the file pool hands out next
};

void PrintTo(const ImportCase& c, std::ostream* os) {
  *os << c.name;
}

class ImportFilePool : public DatabasePool, public ::testing::WithParamInterface<ImportCase> {};

// A pool imported from a station folder hands out first the address that
// the file pool would have handed out next, a record in flight settled as
// the file pool settles it.
TEST_P(ImportFilePool, GivesTheAddressTheFilePoolWouldGiveNext) {
  const ImportCase& c = GetParam();
  const Station station(server, "st0", 1);
  ::unlink(station.path("addr.pool").c_str());
  WriteFile(station.path("addr.log"), "02-00-5e-10-00-07\n");
  WriteFile(station.path("addr.max"), "02-00-5e-10-ff-ff\n");
  WriteFile(station.path("log.txt"),
            "This is a log file of SROM blasting operations using BURNLINE.EXE\n\n"
            "Date        Time      IEEE Address       SROM Description\n"
            "----        ----      ------------       ----------------\n"
            "01-02-2027  10:00:00  02-00-5e-10-00-05  Quillon Semiconductor QS6700 DevNum=1.\n"
            "01-02-2027  10:00:01  02-00-5e-10-00-06  Quillon Semiconductor QS6700 DevNum=1.\n");
  if (c.pending) WriteFile(station.path("addr.pending"), c.pending);

  const ProgramResult imported = Srompool(server, {"import", "line1", station.path("")});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(server.Sql("SELECT count(*) FROM srompool.log_lines"), "2\n");
  // The station moves to the database pool.
  for (const char* name : {"addr.log", "addr.max", "addr.pending"})
    ::unlink(station.path(name).c_str());
  WriteFile(station.path("addr.pool"), "pool=line1\ndb=" + server.conninfo() + "\n");
  const ProgramResult run = station.Run();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(station.Programmed(), std::vector<std::uint64_t>{c.next});
  EXPECT_NE(run.out.find("Address " + AddrText(c.next) + " written to SROM #1.\n"),
            std::string::npos)
      << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ImportFilePool,
    ::testing::Values(ImportCase{"nothing in flight", nullptr, kFirst + 7},
                      ImportCase{"a board reserved, not written",
                                 "02-00-5e-10-00-07\n02-00-5e-10-00-08\nreserved\n", kFirst + 7},
                      ImportCase{"a board being written",
                                 "02-00-5e-10-00-07\n02-00-5e-10-00-08\nunderway\n", kFirst + 8},
                      ImportCase{"a board written and verified",
                                 "02-00-5e-10-00-07\n02-00-5e-10-00-09\nverified\n", kFirst + 9}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// An in-flight record that is there but that the file pool could not read
// (a stage it does not know, a folder in its place) is not passed over: its
// address may be on a board. Nothing is imported.
TEST_F(DatabasePool, ImportRefusesAnInFlightRecordItCannotRead) {
  const Station station(server, "st0", 1);
  WriteFile(station.path("addr.log"), "02-00-5e-10-00-07\n");
  WriteFile(station.path("addr.max"), "02-00-5e-10-ff-ff\n");
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder" : "an unknown stage");
    if (folder)
      std::filesystem::create_directory(station.path("addr.pending"));
    else
      WriteFile(station.path("addr.pending"), "02-00-5e-10-00-07\n02-00-5e-10-00-08\nlater\n");
    const ProgramResult imported = Srompool(server, {"import", "line1", station.path("")});
    EXPECT_EQ(imported.exit_code, 1) << imported.out;
    EXPECT_NE(imported.err.find("addr.pending cannot be read: settle it with burnline first\n"),
              std::string::npos)
        << imported.err;
    EXPECT_EQ(server.Sql("SELECT count(*) FROM srompool.pools"), "0\n");
    std::filesystem::remove(station.path("addr.pending"));
  }
}

}  // namespace

namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

class SrompoolCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// What srompool answers before it needs a server, and without one.
TEST_P(SrompoolCommandLine, Answers) {
  const CommandLineCase& c = GetParam();
  ProgramRun run;
  run.program = SROMPOOL_PATH;
  run.args = c.args;
  run.unset_env = {"PGHOST", "PGPORT", "PGDATABASE", "PGUSER", "PGSERVICE"};
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Srompool, SrompoolCommandLine,
    ::testing::Values(
        CommandLineCase{"version", {"--version"}, 0, "srompool " SROM_SUITE_VERSION "\n", ""},
        CommandLineCase{
            "no command", {}, 2, "", "srompool: no command given\nTry 'srompool --help'.\n"},
        CommandLineCase{"unknown command",
                        {"drop"},
                        2,
                        "",
                        "srompool: unknown command drop\nTry 'srompool --help'.\n"},
        CommandLineCase{"unknown option",
                        {"status", "--all"},
                        2,
                        "",
                        "srompool: unknown option --all\nTry 'srompool --help'.\n"},
        CommandLineCase{"option without its value",
                        {"status", "--db"},
                        2,
                        "",
                        "srompool: --db needs a value\nTry 'srompool --help'.\n"},
        CommandLineCase{"no server",
                        {"--db", "host=/nonexistent-folder", "status"},
                        1,
                        "",
                        "srompool: unable to reach the database: connection to server on socket "
                        "\"/nonexistent-folder/.s.PGSQL.5432\" failed: No such file or "
                        "directory\n"},
        // A command's own arguments are checked before the server is reached.
        CommandLineCase{
            "usage error without a server",
            {"--db", "host=/nonexistent-folder", "create", "line1", "--first", "02-00-5e-10-00-00"},
            2,
            "",
            "srompool: create needs --first ADDR and --max ADDR\nTry 'srompool "
            "--help'.\n"},
        CommandLineCase{
            "settle without its reason, without a server",
            {"--db", "host=/nonexistent-folder", "settle", "line1", "02-00-5e-10-00-00", "used"},
            2,
            "",
            "srompool: settle needs --reason TEXT, the grounds of the decision\nTry "
            "'srompool --help'.\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Output that cannot be written (a full disk, a closed pipe) is a failure,
// never a silent success.
TEST(SrompoolOutput, AnOutputThatCannotBeWrittenIsAFailure) {
  for (const char* redirect : {"> /dev/full", ">&-"}) {
    ProgramRun run;
    run.program = "/bin/sh";
    run.args = {"-c", std::string("exec \"$0\" --help ") + redirect, SROMPOOL_PATH};
    const ProgramResult result = RunProgram(run);
    EXPECT_EQ(result.exit_code, 1) << redirect;
    EXPECT_TRUE(result.err.starts_with("srompool: the output could not be written: "))
        << redirect << ": " << result.err;
  }
}

}  // namespace
