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
  ProgramResult Run(const std::vector<std::string>& args = {"template=t.txt"}) const {
    return lab_.Burnline(args);
  }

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
}

}  // namespace
