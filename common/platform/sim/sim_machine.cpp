#include "sim_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "machine_file.h"
#include "sim_image_file.h"

namespace srom::platform {

namespace fs = std::filesystem;

namespace {

// Modelled costs of the platform operations, in virtual nanoseconds.
constexpr std::uint64_t kPortAccessNs = 10;
constexpr std::uint64_t kConfigAccessNs = 100;
// Latching and reading the timer is one write and two reads of slow ISA
// ports.
constexpr std::uint64_t kTickReadNs = 250;
constexpr std::uint64_t kMemoryReadNs = 10;

// Channel 0 of the PC timer: its input clock, and a count that steps by 2 per
// clock in square-wave mode.
constexpr std::uint64_t kTimerHz = 1193182;
constexpr std::uint64_t kNsPerSecond = 1000000000;

// The controller's CSR space: 16 registers of 32 bits, 8 ports apart.
constexpr std::uint16_t kCsrWindow = 0x80;
constexpr std::uint16_t kCsrStride = 8;
constexpr std::size_t kCsrCount = kCsrWindow / kCsrStride;
constexpr std::size_t kCsr9 = 9;
constexpr std::uint32_t kCsr9Cs = 0x1, kCsr9Sk = 0x2, kCsr9Di = 0x4, kCsr9Do = 0x8;
// The serial ROM select bit: without it CSR9 does not drive the SROM and
// its chip select stays low.
constexpr std::uint32_t kCsr9RomSelect = 0x800;
bool ChipSelect(std::uint32_t csr9) {
  return (csr9 & kCsr9Cs) && (csr9 & kCsr9RomSelect);
}

// Configuration space words.
constexpr std::uint16_t kVendorId = 0x1011;
constexpr std::uint16_t kClassNetworkEthernet = 0x0200;
constexpr std::uint16_t kCfgVendor = 0x00, kCfgDevice = 0x02, kCfgRevision = 0x08, kCfgClass = 0x0A,
                        kCfgBarLow = 0x10, kCfgBarHigh = 0x12, kCfgCfddHigh = 0x42,
                        kCfgLastWord = 0xFE;
constexpr std::uint16_t kBarIoSpace = 0x0001;
constexpr std::uint16_t kBarHighFaulty = 0x0001;
constexpr std::uint16_t kCfddSleepBit = 0x8000;

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// One SROM of the machine and the image file it lives in.
struct SromSlot {
  SromSlot(std::string name_, fs::path image_, SimEeprom eeprom_)
      : name(std::move(name_)), image(std::move(image_)), eeprom(std::move(eeprom_)), file(image) {}

  // False when the image file could not be written: the programming did
  // not take, as on a part that fails, so the write is not counted done.
  bool Save(int index) {
    std::string problem;
    if (file.Save(eeprom.ImageBytes(), index, problem)) return true;
    if (save_failure_reported) return false;
    std::fprintf(stderr, "Warning : simulated SROM %s could not be saved to %s: %s\n", name.c_str(),
                 image.c_str(), problem.c_str());
    save_failure_reported = true;
    return false;
  }

  std::string name;
  fs::path image;
  SimEeprom eeprom;
  ImageFileWriter file;
  bool save_failure_reported = false;
};

// One PCI function of the controller family, as the file describes it, with
// its registers and the SROM it is wired to.
struct SimController : ControllerDescription {
  SimController(const ControllerDescription& description, SromSlot* srom_)
      : ControllerDescription(description), srom(srom_) {}

  bool asleep() const { return (cfdd & kCfddSleepBit) != 0; }
  bool decodes(std::uint32_t port) const {
    return port >= io_base && port < std::uint32_t{io_base} + kCsrWindow;
  }

  SromSlot* srom = nullptr;  // not owned; the machine holds the SROMs
  std::array<std::uint32_t, kCsrCount> csrs{};
};

// SROM_MACHINE_STOP_AT=NAME:WORD[,WORD...]: the first time the SROM NAME
// has programmed one of the words, the program stops itself (SIGSTOP), as
// at a debugger's breakpoint, so that a test can act at that exact point of
// a write (send a signal, close an output, kill the program) and then let it
// go on (SIGCONT), whatever the speed of the machine.
struct StopPoint {
  std::string srom;
  std::vector<int> words;
};

std::optional<StopPoint> StopPointFromEnvironment() {
  const char* text = std::getenv("SROM_MACHINE_STOP_AT");
  if (!text || !*text) return std::nullopt;
  const std::string value = text;
  const std::size_t colon = value.rfind(':');
  StopPoint stop;
  if (colon != std::string::npos && colon > 0) {
    stop.srom = value.substr(0, colon);
    const char* at = value.data() + colon + 1;
    const char* last = value.data() + value.size();
    for (;;) {
      int word = -1;
      const auto [end, error] = std::from_chars(at, last, word);
      if (error != std::errc() || end == at || word < 0) break;
      stop.words.push_back(word);
      if (end == last) return stop;
      if (*end != ',') break;
      at = end + 1;
    }
  }
  std::fprintf(stderr,
               "Warning : SROM_MACHINE_STOP_AT=%s is not an SROM name and words (as "
               "qs6950:100,150); ignored\n",
               text);
  return std::nullopt;
}

}  // namespace

struct SimMachine::Impl {
  bool pci_bios = true;
  bool memory_manager = false;
  std::vector<SimController> controllers;  // ascending bus, device, function
  std::map<std::string, std::unique_ptr<SromSlot>> sroms;
  std::string machine_path;
  std::string trace_path;

  SimController* Find(std::uint16_t handle) {
    for (auto& c : controllers)
      if (c.handle() == handle) return &c;
    return nullptr;
  }
  // The programs hammer one CSR9 at a time, so the last controller that
  // answered is asked first.
  SimController* Decoder(std::uint32_t port) {
    if (last_decoder && last_decoder->decodes(port)) return last_decoder;
    for (auto& c : controllers)
      if (c.decodes(port)) return last_decoder = &c;
    return nullptr;
  }
  SimController* last_decoder = nullptr;

  // Any width at any port, byte by byte, into the registers of the
  // controllers that decode them; the controller whose CSR9 was written, if
  // any.
  SimController* WriteBytes(std::uint16_t port, int width, std::uint32_t value) {
    const int bytes = width == 0 ? 1 : width == 1 ? 2 : width == 2 ? 4 : 0;
    SimController* csr9_of = nullptr;
    for (int i = 0; i < bytes; ++i) {
      const std::uint32_t at = static_cast<std::uint32_t>(port) + static_cast<std::uint32_t>(i);
      SimController* c = Decoder(at);
      if (!c) continue;
      const std::uint32_t offset = at - c->io_base;
      const std::size_t csr = offset / kCsrStride;
      const std::uint32_t lane = offset % kCsrStride;
      if (lane >= 4) continue;
      const std::uint32_t mask = 0xFFU << (8 * lane);
      const std::uint32_t byte = (value >> (8 * i)) & 0xFF;
      std::uint32_t& reg = c->csrs.at(csr);
      reg = (reg & ~mask) | (byte << (8 * lane));
      if (csr == kCsr9) csr9_of = c;
    }
    return csr9_of;
  }
};

SimMachine::SimMachine() : impl_(std::make_unique<Impl>()) {}

SimMachine::~SimMachine() {
  Shutdown();
}

std::unique_ptr<SimMachine> SimMachine::Load(const std::string& path) {
  const MachineDescription description = ReadMachineFile(path);
  std::unique_ptr<SimMachine> sim(new SimMachine());
  Impl& impl = *sim->impl_;
  impl.pci_bios = description.pci_bios;
  impl.memory_manager = description.memory_manager;
  sim->clock_read_ns_ = description.clock_read_ns;
  const std::optional<StopPoint> stop = StopPointFromEnvironment();
  impl.machine_path = path;
  for (const SromDescription& srom : description.sroms) {
    RemoveStaleTemporaries(srom.image);
    auto slot = std::make_unique<SromSlot>(
        srom.name, srom.image, SimEeprom(srom.part, srom.words, srom.write_cycle_ns, srom.faults));
    SromSlot* saved = slot.get();
    slot->eeprom.OnSave([saved](int index) { return saved->Save(index); });
    if (stop && stop->srom == srom.name) {
      slot->eeprom.OnProgrammed([words = stop->words](int index) mutable {
        const auto word = std::find(words.begin(), words.end(), index);
        if (word == words.end()) return;
        words.erase(word);  // once each
        std::raise(SIGSTOP);
      });
    }
    impl.sroms.emplace(srom.name, std::move(slot));
  }
  for (const ControllerDescription& controller : description.controllers)
    impl.controllers.emplace_back(controller, impl.sroms.at(controller.srom).get());

  if (const char* trace = std::getenv("SROM_MACHINE_TRACE"); trace && *trace)
    impl.trace_path = trace;
  return sim;
}

void SimMachine::Shutdown() {
  // The board keeps its power when the program ends: a programming cycle
  // already started runs to its end and lands in the image file.
  for (auto& [name, slot] : impl_->sroms) slot->eeprom.CompletePendingCycle();
  if (!impl_->trace_path.empty() && !WriteTrace(impl_->trace_path)) {
    std::fprintf(stderr, "Warning : the simulated machine's trace could not be appended to %s\n",
                 impl_->trace_path.c_str());
  }
}

bool SimMachine::VerifyPciBios() {
  now_ns_ += kConfigAccessNs;
  return impl_->pci_bios;
}

bool SimMachine::FindPciDevice(std::uint16_t vendor, std::uint16_t device, std::uint16_t index,
                               std::uint16_t& handle) {
  now_ns_ += kConfigAccessNs;
  if (!impl_->pci_bios || vendor != kVendorId) return false;
  std::uint16_t seen = 0;
  for (const auto& c : impl_->controllers) {
    if (c.device_id != device) continue;
    if (seen++ == index) {
      handle = c.handle();
      return true;
    }
  }
  return false;
}

bool SimMachine::ReadConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t& value) {
  now_ns_ += kConfigAccessNs;
  ++counters_.config_reads;
  if (!impl_->pci_bios || (offset & 1) != 0 || offset > kCfgLastWord) return false;
  const SimController* c = impl_->Find(handle);
  if (!c) {
    value = 0xFFFF;  // nothing answers: the bus reads all ones
    return true;
  }
  if (c->config_read_fails) return false;
  switch (offset) {
    case kCfgVendor:
      value = kVendorId;
      break;
    case kCfgDevice:
      value = c->device_id;
      break;
    case kCfgRevision:
      value = c->revision;
      break;
    case kCfgClass:
      value = kClassNetworkEthernet;
      break;
    case kCfgBarLow:
      value = static_cast<std::uint16_t>(c->io_base | kBarIoSpace);
      break;
    case kCfgBarHigh:
      value = c->bar_high_nonzero ? kBarHighFaulty : 0;
      break;
    case kCfgCfddHigh:
      value = c->cfdd;
      break;
    default:
      value = 0;
      break;
  }
  return true;
}

bool SimMachine::WriteConfigWord(std::uint16_t handle, std::uint16_t offset, std::uint16_t value) {
  now_ns_ += kConfigAccessNs;
  ++counters_.config_writes;
  if (!impl_->pci_bios || (offset & 1) != 0 || offset > kCfgLastWord) return false;
  SimController* c = impl_->Find(handle);
  if (!c) return true;  // nothing answers: the write goes nowhere
  if (c->config_write_fails) return false;
  if (offset != kCfgCfddHigh) return true;  // read-only as far as the programs go
  const bool was_asleep = c->asleep();
  c->cfdd = value;
  // Leaving sleep, the controller drives the SROM lines again as CSR9 holds them.
  if (was_asleep && !c->asleep() && c->srom && !c->csr9_dead) {
    const std::uint32_t csr9 = c->csrs[kCsr9];
    c->srom->eeprom.SetPins(ChipSelect(csr9), csr9 & kCsr9Sk, csr9 & kCsr9Di, now_ns_);
  }
  return true;
}

namespace {

// What a read of CSR9 shows: the register as last written, with DO from the
// SROM (1 while the controller sleeps or has none), or all ones when it is
// dead.
std::uint32_t Csr9Reading(SimController& c, SimCounters& counters, std::uint64_t now_ns) {
  ++counters.csr9_reads;
  if (c.csr9_dead) return 0xFFFFFFFF;
  const bool data_out = !c.srom || c.asleep() || c.srom->eeprom.DataOut(now_ns);
  return (c.csrs[kCsr9] & ~kCsr9Do) | (data_out ? kCsr9Do : 0);
}

}  // namespace

std::uint32_t SimMachine::InPort(std::uint16_t port, int width) {
  now_ns_ += kPortAccessNs;
  // The busy polls are most of a run's reads: a whole CSR9 of the controller
  // that answered last is read at once.
  if (SimController* c = impl_->last_decoder;
      width == 2 && c && port == c->io_base + kCsr9 * kCsrStride)
    return Csr9Reading(*c, counters_, now_ns_);
  return InPortByBytes(port, width);
}

// Any width at any port, byte by byte: each byte from the register of the
// controller that decodes it, all ones where none does; CSR9 read once.
std::uint32_t SimMachine::InPortByBytes(std::uint16_t port, int width) {
  const int bytes = width == 0 ? 1 : width == 1 ? 2 : width == 2 ? 4 : 0;
  std::uint32_t value = 0;
  SimController* csr9_of = nullptr;
  std::uint32_t csr9 = 0;
  for (int i = 0; i < bytes; ++i) {
    const std::uint32_t at = static_cast<std::uint32_t>(port) + static_cast<std::uint32_t>(i);
    std::uint32_t byte = 0xFF;  // undecoded ports read all ones
    if (SimController* c = impl_->Decoder(at)) {
      const std::uint32_t offset = at - c->io_base;
      const std::size_t csr = offset / kCsrStride;
      const std::uint32_t lane = offset % kCsrStride;
      if (lane < 4) {
        std::uint32_t reg = c->csrs.at(csr);
        if (csr == kCsr9) {
          if (csr9_of != c) {
            csr9_of = c;
            csr9 = Csr9Reading(*c, counters_, now_ns_);
          }
          reg = csr9;
        }
        byte = (reg >> (8 * lane)) & 0xFF;
      }
    }
    value |= byte << (8 * i);
  }
  return value;
}

void SimMachine::OutPort(std::uint16_t port, int width, std::uint32_t value) {
  now_ns_ += kPortAccessNs;
  // Every edge of the serial protocol is a write of the whole CSR9 of the
  // controller that answered last.
  SimController* csr9_of = impl_->last_decoder;
  if (width == 2 && csr9_of && port == csr9_of->io_base + kCsr9 * kCsrStride) {
    csr9_of->csrs[kCsr9] = value;
  } else {
    csr9_of = impl_->WriteBytes(port, width, value);
    if (!csr9_of) return;
  }
  ++counters_.csr9_writes;
  const std::uint32_t csr9 = csr9_of->csrs[kCsr9];
  if (record_csr9_) csr9_log_.push_back(csr9);
  if (csr9_of->csr9_dead || csr9_of->asleep() || !csr9_of->srom) return;
  csr9_of->srom->eeprom.SetPins(ChipSelect(csr9), csr9 & kCsr9Sk, csr9 & kCsr9Di, now_ns_);
}

std::uint16_t SimMachine::ReadTickCounter() {
  now_ns_ += kTickReadNs;
  // Whole input clocks since power-up, without overflowing 64 bits.
  const std::uint64_t clocks =
      (now_ns_ / kNsPerSecond) * kTimerHz + (now_ns_ % kNsPerSecond) * kTimerHz / kNsPerSecond;
  return static_cast<std::uint16_t>(0U - static_cast<std::uint32_t>((clocks * 2) & 0xFFFF));
}

std::uint64_t SimMachine::ReadNanosecondClock() {
  now_ns_ += clock_read_ns_;
  return now_ns_;
}

// How far the readings of a busy-wait of `ns` move the clock: the first,
// then as many as it takes to reach the deadline, at least one. The waits of
// a run are all of one length, so the count is worked out once.
std::uint64_t SimMachine::WaitAdvanceNs(std::uint64_t ns) {
  if (ns != wait_ns_) {
    const std::uint64_t readings =
        1 + std::max<std::uint64_t>(1, (ns + clock_read_ns_ - 1) / clock_read_ns_);
    wait_ns_ = ns;
    wait_advance_ns_ = readings * clock_read_ns_;
  }
  return wait_advance_ns_;
}

// The readings of the busy-wait, counted instead of made: the clock ends
// where they would have left it.
void SimMachine::WaitOnNanosecondClock(std::uint64_t ns) {
  now_ns_ += WaitAdvanceNs(ns);
}

// The polls of a part that is busy change nothing until its cycle ends, so
// all but the last are counted rather than made: the clock and the CSR9
// reads move on as they would, and the last poll is made as any other.
std::optional<bool> SimMachine::PollUntilSet(std::uint16_t port, std::uint32_t bit, int polls,
                                             std::uint64_t wait_ns) {
  SimController* c = impl_->last_decoder;
  if (!c || port != c->io_base + kCsr9 * kCsrStride || bit != kCsr9Do || polls <= 0)
    return std::nullopt;
  std::uint64_t set_from = 0;  // DO reads 1 from then on
  if (!c->csr9_dead && c->srom && !c->asleep()) {
    const std::optional<std::uint64_t> from = c->srom->eeprom.DataOutSetFrom();
    if (!from) return std::nullopt;
    set_from = *from;
  }
  const std::uint64_t step = WaitAdvanceNs(wait_ns) + kPortAccessNs;
  WaitOnNanosecondClock(wait_ns);  // the first poll's wait
  const std::uint64_t first_read = now_ns_ + kPortAccessNs;
  // Polls before the one that finds DO set (or before the last one).
  std::uint64_t skipped = 0;
  if (set_from > first_read) {
    const std::uint64_t to_go = set_from - first_read;
    skipped = std::min<std::uint64_t>(static_cast<std::uint64_t>(polls) - 1,
                                      to_go / step + (to_go % step != 0));
  }
  now_ns_ += skipped * step;
  counters_.csr9_reads += skipped;
  return (InPort(port, 2) & bit) != 0;
}

bool SimMachine::MemoryManagerActive() {
  now_ns_ += kMemoryReadNs;
  return impl_->memory_manager;
}

std::optional<std::string> SimMachine::BoundDriver(std::uint16_t handle) {
  const SimController* c = impl_->Find(handle);
  return c ? c->driver : std::nullopt;
}

std::vector<Platform::KeptFile> SimMachine::KeptFiles() const {
  std::vector<KeptFile> files;
  if (!impl_->machine_path.empty())
    files.push_back({impl_->machine_path, "the simulated machine's file " + impl_->machine_path});
  for (const auto& [name, slot] : impl_->sroms)
    files.push_back({slot->image.string(),
                     "the image file " + slot->image.string() + " of simulated SROM " + name});
  if (!impl_->trace_path.empty())
    files.push_back({impl_->trace_path, "the simulated machine's trace file " + impl_->trace_path});
  return files;
}

std::uint64_t SimMachine::words_read() const {
  std::uint64_t total = 0;
  for (const auto& [name, slot] : impl_->sroms) total += slot->eeprom.words_read();
  return total;
}

std::uint64_t SimMachine::words_written() const {
  std::uint64_t total = 0;
  for (const auto& [name, slot] : impl_->sroms) total += slot->eeprom.words_written();
  return total;
}

SimEeprom* SimMachine::Srom(const std::string& name) {
  const auto it = impl_->sroms.find(name);
  return it == impl_->sroms.end() ? nullptr : &it->second->eeprom;
}

std::optional<std::uint16_t> SimMachine::Cfdd(std::uint16_t handle) const {
  const SimController* c = impl_->Find(handle);
  if (!c) return std::nullopt;
  return c->cfdd;
}

std::vector<std::uint32_t> SimMachine::TakeCsr9Writes() {
  std::vector<std::uint32_t> writes;
  writes.swap(csr9_log_);
  return writes;
}

std::string SimMachine::TraceLine() const {
  nlohmann::ordered_json cfdd = nlohmann::ordered_json::array();
  for (const auto& c : impl_->controllers) {
    cfdd.push_back(
        {{"bus", c.bus}, {"device", c.device}, {"function", c.function}, {"cfdd", Hex(c.cfdd, 4)}});
  }
  const nlohmann::ordered_json line = {{"csr9_reads", counters_.csr9_reads},
                                       {"csr9_writes", counters_.csr9_writes},
                                       {"config_reads", counters_.config_reads},
                                       {"config_writes", counters_.config_writes},
                                       {"words_read", words_read()},
                                       {"words_written", words_written()},
                                       {"virtual_ns", now_ns_},
                                       {"cfdd", cfdd}};
  return line.dump();
}

bool SimMachine::WriteTrace(const std::string& path) const {
  const std::string line = TraceLine() + "\n";
  // One write of the whole line to a file opened for appending, so that the
  // lines of processes that end together do not interleave.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const ssize_t written = ::write(fd, line.data(), line.size());
  const bool closed = ::close(fd) == 0;
  return written == static_cast<ssize_t>(line.size()) && closed;
}

}  // namespace srom::platform
