// The address pools under load: 1, 8 and 32 stations taking addresses for
// their boards at once from one pool, the file pool in a local folder
// beside the database pool on a local PostgreSQL server (a throwaway
// cluster, flushing to disk as a production server does). Each station is
// a thread with its own pool, as each is its own process on the line, and
// goes through every call a production run makes for one board: reserve,
// in flight, write begun, verified, programmed, log line. Between the write
// begun and verified it waits kProgrammingMs, the stand-in for programming
// the SROM, during which the file pool holds its lock and the database
// pool holds nothing.
//
// Counters: boards_per_s across the stations; wait_ms, the mean time a
// board waits for its addresses (from asking until the write may begin,
// waiting for the lock included); pool_ms, the mean time a board spends in
// the pool's calls (that and the recording of its outcome and log line);
// pool_p99_ms, the 99th percentile of pool_ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "addrpool/db_pool.h"
#include "addrpool/file_pool.h"
#include "addrpool/pg.h"
#include "addrpool/schema.h"
#include "dev.h"
#include "support/pg_server.h"
#include "support/run_program.h"

namespace {

using namespace addrpool;
using Clock = std::chrono::steady_clock;

constexpr int kProgrammingMs = 20;
constexpr int kBoardsPerStation = 25;

StationConsole QuietConsole() {
  return {.out = [](const std::string&) {},
          .read_line = [](std::string&) { return false; },
          .interrupted = [] { return false; }};
}

PgServer& Server() {
  static PgServer server(true);
  return server;
}

// A fresh pool "bench" of 2^16 addresses, in the database or in the folder.
void FreshPools(const std::string& folder) {
  PgConnection db(Server().conninfo());
  std::string done;
  InitSchema(db, done);
  db.Exec("DELETE FROM srompool.log_lines");
  db.Exec("DELETE FROM srompool.boards");
  db.Exec("DELETE FROM srompool.pools");
  db.Exec(
      "INSERT INTO srompool.pools (name, first_address, last_address, next_address) VALUES "
      "('bench', $1, $2, $1)",
      {std::to_string(0x02005e100000LL), std::to_string(0x02005e10ffffLL)});
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/addr.log", "02-00-5e-10-00-00\n");
  WriteFile(folder + "/addr.max", "02-00-5e-10-ff-ff\n");
}

struct Times {
  std::vector<double> pool_ms;  // per board: every call of the pool
  std::vector<double> wait_ms;  // per board: until the write may begin
};

// One station's boards and the time each spent in the pool's calls.
Times Station(AddressPool& pool, int index, bool text_log) {
  Times times;
  const Board board{.controllers = 1, .template_name = "t.txt", .description = "bench board"};
  pool.CheckBeforeFirstBoard(text_log);
  pool.SettleOwnInFlight();
  for (int i = 0; i < kBoardsPerStation; ++i) {
    IeeeAddr first{}, max{};
    const auto start = Clock::now();
    if (pool.Reserve(board, first, max) != Status::kOk) break;
    IeeeAddr next = first;
    srom::AddToAddr(next, 1);
    pool.RecordInFlight(first, next);
    pool.RecordStage(Stage::kWriting);
    const auto reserved = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kProgrammingMs));
    const auto programmed = Clock::now();
    pool.RecordStage(Stage::kVerified);
    pool.RecordProgrammed(next);
    if (text_log) pool.RecordLogLine(first, "bench board " + std::to_string(index));
    pool.Finished();
    const auto done = Clock::now();
    using Ms = std::chrono::duration<double, std::milli>;
    times.pool_ms.push_back(Ms((reserved - start) + (done - programmed)).count());
    times.wait_ms.push_back(Ms(reserved - start).count());
  }
  return times;
}

void BM_AddressPool(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  // 0: the file pool; 1: the database pool; 2: the database pool of a run
  // with /nolog, which writes no log.txt: the reservation and the outcome
  // alone.
  const bool database = state.range(1) != 0;
  const bool text_log = state.range(1) != 2;
  if (!Server().ok()) {
    state.SkipWithError(Server().problem().c_str());
    return;
  }
  const TempDir work;
  const std::string folder = work / "pool";
  const std::string before = std::filesystem::current_path();
  double boards = 0, seconds = 0;
  std::vector<double> waits, reserve_waits;
  for (auto _ : state) {
    FreshPools(folder);
    // The file pool's names are relative to the station's folder: every
    // station shares the one folder, as stations share a pool folder.
    std::filesystem::current_path(folder);
    std::vector<std::unique_ptr<AddressPool>> pools;
    for (int s = 0; s < stations; ++s) {
      if (database)
        pools.push_back(std::make_unique<DatabasePool>(
            QuietConsole(), PoolSettings{.pool = "bench",
                                         .conninfo = Server().conninfo(),
                                         .station = "bench" + std::to_string(s)}));
      else
        pools.push_back(std::make_unique<FilePool>(QuietConsole()));
    }
    std::vector<Times> each(static_cast<std::size_t>(stations));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s)
      threads.emplace_back([&, s] { each[s] = Station(*pools[s], s, text_log); });
    for (auto& thread : threads) thread.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::current_path(before);
    for (const Times& t : each) {
      boards += static_cast<double>(t.pool_ms.size());
      waits.insert(waits.end(), t.pool_ms.begin(), t.pool_ms.end());
      reserve_waits.insert(reserve_waits.end(), t.wait_ms.begin(), t.wait_ms.end());
    }
  }
  std::sort(waits.begin(), waits.end());
  double total = 0;
  for (const double w : waits) total += w;
  double reserve_total = 0;
  for (const double w : reserve_waits) reserve_total += w;
  state.counters["boards_per_s"] = boards / seconds;
  state.counters["wait_ms"] =
      reserve_waits.empty() ? 0 : reserve_total / static_cast<double>(reserve_waits.size());
  state.counters["pool_ms"] = waits.empty() ? 0 : total / static_cast<double>(waits.size());
  state.counters["pool_p99_ms"] =
      waits.empty() ? 0 : waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
  state.counters["boards"] = boards;
}

BENCHMARK(BM_AddressPool)
    ->ArgNames({"stations", "database"})
    ->ArgsProduct({{1, 8, 32}, {0, 1, 2}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
