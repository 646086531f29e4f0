// Cost of the SROM protocol on the simulated machine, in virtual time,
// against the floor that the protocol itself sets: every prescribed wait of
// ~840 ns after a signal edge, plus the EEPROM's programming cycles. A ratio
// near 1 shows that nothing is clocked, read or written beyond what the
// protocol needs and that busy polling stops as soon as the part is ready.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <fstream>

#include "dev.h"
#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "srom.h"

using namespace srom;
using namespace srom::platform;

namespace {

constexpr double kWaitNs = 840.0;
constexpr std::uint64_t kWriteCycleUs = 2000;

// Waits that the protocol prescribes.
constexpr std::uint64_t kSettlerWaits = 9;
std::uint64_t BitWaits(int bits) { return 3u * static_cast<std::uint64_t>(bits); }
// Size detection: settle, start + READ opcode, six (or eight) address bits,
// deselect.
std::uint64_t DetectionWaits(int address_bits) { return kSettlerWaits + BitWaits(3 + address_bits) + 1; }
// A read of `words` words: settle, then per word the command and address,
// 16 data bits of three waits each, and the deselect.
std::uint64_t ReadWaits(std::uint64_t words, int address_bits) {
  return kSettlerWaits + words * (BitWaits(3 + address_bits) + 16 * 3 + 1);
}
// A write: settle, EWEN with its trailing clock, per word the command,
// address and data bits, the deselect that starts programming and the one
// after ready, then EWDS with its trailing clock.
std::uint64_t WriteWaits(std::uint64_t words, int address_bits) {
  const std::uint64_t enable = BitWaits(3 + address_bits) + 4;
  return kSettlerWaits + enable + words * (BitWaits(3 + address_bits + 16) + 2) + enable;
}

struct Bench {
  std::filesystem::path dir;
  SimMachine* machine = nullptr;
  std::uint16_t handle = (1 << 8) | (4 << 3);

  Bench(const char* part, int controllers = 1) {
    dir = std::filesystem::temp_directory_path() / ("srom-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream machine_file(dir / "machine.json");
    machine_file << "{\"pci_bios\":true,\"memory_manager\":false,\"controllers\":[";
    for (int i = 0; i < controllers; ++i)
      machine_file << (i ? "," : "") << "{\"bus\":1,\"device\":" << 4 + i
                   << ",\"function\":0,\"device_id\":\"0019\",\"revision\":\"22\",\"io_base\":\""
                   << std::hex << 0xe000 + 0x100 * i << std::dec
                   << "\",\"cfdd\":\"0000\",\"srom\":\"a\",\"faults\":[]}";
    machine_file << "],\"sroms\":{\"a\":{\"part\":\"" << part
                 << "\",\"image\":\"a.srom\",\"write_cycle_us\":" << kWriteCycleUs
                 << ",\"faults\":[]}}}";
    machine_file.close();
    auto loaded = SimMachine::Load((dir / "machine.json").string());
    machine = loaded.get();
    InstallPlatform(std::move(loaded));
  }
  ~Bench() {
    InstallPlatform(nullptr);
    std::filesystem::remove_all(dir);
  }
};

void WholeSromRead(benchmark::State& state, const char* part, int address_bits, std::size_t bytes) {
  Bench bench(part);
  std::optional<SromPort> port = InitOurDevice(bench.handle);
  if (!port) {
    state.SkipWithError("select failed");
    return;
  }
  SromImage image{};
  double ratio = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench.machine->virtual_ns();
    std::uint16_t address = 0;
    if (!ReadSROM(*port, address, bytes, image)) state.SkipWithError("read failed");
    const double spent = static_cast<double>(bench.machine->virtual_ns() - before);
    const double floor = static_cast<double>(ReadWaits(bytes / 2, address_bits)) * kWaitNs;
    ratio = spent / floor;
  }
  state.counters["virtual_over_floor"] = ratio;
}

void ProgramAndVerify(benchmark::State& state, const char* part, int address_bits,
                      std::size_t bytes) {
  Bench bench(part, 2);
  DevGroup group = NewList<DevInf>();
  DevInf first{bench.handle, 0x2019, 0};
  DevInf second{static_cast<std::uint16_t>(bench.handle + (1 << 3)), 0x2019, 0};
  InsertItem(group.get(), &second);
  InsertItem(group.get(), &first);
  SromImage image{};
  for (std::size_t i = 0; i < bytes; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
  double ratio = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench.machine->virtual_ns();
    // As a production run does it: select, write the whole part, then
    // verify through each controller of the SROM.
    std::optional<SromPort> port = InitOurDevice(bench.handle);
    if (!port) {
      state.SkipWithError("select failed");
      break;
    }
    std::uint16_t address = 0;
    if (!WriteSROM(*port, address, bytes, image)) state.SkipWithError("write failed");
    if (!VerifySROM(image, group)) state.SkipWithError("verify failed");
    const double spent = static_cast<double>(bench.machine->virtual_ns() - before);
    const std::uint64_t words = bytes / 2;
    const std::uint64_t waits = DetectionWaits(address_bits) + WriteWaits(words, address_bits) +
                                2 * (DetectionWaits(address_bits) + ReadWaits(words, address_bits));
    const double floor =
        static_cast<double>(waits) * kWaitNs + static_cast<double>(words * kWriteCycleUs) * 1000.0;
    ratio = spent / floor;
  }
  state.counters["virtual_over_floor"] = ratio;
}

BENCHMARK_CAPTURE(WholeSromRead, 93LC46B, "93LC46B", 6, 128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeSromRead, 93C66, "93C66", 8, 512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramAndVerify, 93LC46B, "93LC46B", 6, 128)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProgramAndVerify, 93C66, "93C66", 8, 512)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
