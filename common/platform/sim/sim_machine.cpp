#include "sim_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "image_file.h"
#include "file_ptr.h"

namespace fs = std::filesystem;
using nlohmann::json;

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
bool ChipSelect(std::uint32_t csr9) { return (csr9 & kCsr9Cs) && (csr9 & kCsr9RomSelect); }

// Configuration space words.
constexpr std::uint16_t kVendorId = 0x1011;
constexpr std::uint16_t kClassNetworkEthernet = 0x0200;
constexpr std::uint16_t kCfgVendor = 0x00, kCfgDevice = 0x02, kCfgRevision = 0x08,
                        kCfgClass = 0x0A, kCfgBarLow = 0x10, kCfgBarHigh = 0x12,
                        kCfgCfddHigh = 0x42, kCfgLastWord = 0xFE;
constexpr std::uint16_t kBarIoSpace = 0x0001;
constexpr std::uint16_t kBarHighFaulty = 0x0001;
constexpr std::uint16_t kCfddSleepBit = 0x8000;

constexpr std::uint64_t kMaxWriteCycleUs = 60000000;  // one minute
constexpr std::uint64_t kDefaultWriteCycleUs = 2000;  // the 93LC46B's typical cycle

[[noreturn]] void Fail(const std::string& text) { throw MachineFileError(text); }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// One JSON object of the machine file, read field by field. Every message
// names the field as a path from the top of the file.
class ObjectReader {
 public:
  ObjectReader(const json& value, std::string where, std::initializer_list<std::string_view> known)
      : value_(value), where_(std::move(where)) {
    if (!value.is_object()) Fail((where_.empty() ? "the machine" : where_) + ": must be an object");
    for (const auto& item : value.items()) {
      if (std::find(known.begin(), known.end(), item.key()) == known.end())
        Fail(Prefix() + "unknown field " + Quoted(item.key()));
    }
  }

  std::string Where(std::string_view key) const {
    return where_.empty() ? std::string(key) : where_ + "." + std::string(key);
  }
  const json* Find(std::string_view key) const {
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }
  const json& Require(std::string_view key) const {
    const json* field = Find(key);
    if (!field) Fail(Prefix() + "missing " + Quoted(key));
    return *field;
  }

  bool Bool(std::string_view key, bool fallback) const {
    const json* field = Find(key);
    if (!field) return fallback;
    if (!field->is_boolean()) Fail(Where(key) + ": must be true or false");
    return field->get<bool>();
  }

  std::uint64_t Whole(std::string_view key, std::uint64_t max,
                      std::optional<std::uint64_t> fallback = std::nullopt) const {
    const json* field = fallback ? Find(key) : &Require(key);
    if (!field) return *fallback;
    return WholeValue(*field, Where(key), max);
  }

  std::uint32_t HexNumber(std::string_view key, int max_digits,
                          std::optional<std::uint32_t> fallback = std::nullopt) const {
    const json* field = fallback ? Find(key) : &Require(key);
    if (!field) return *fallback;
    if (!field->is_string())
      Fail(Where(key) + ": must be a string of hexadecimal digits such as \"00e0\"");
    const std::string text = field->get<std::string>();
    std::uint32_t value = 0;
    const bool digits_only = !text.empty() && text.size() <= static_cast<std::size_t>(max_digits) &&
                             std::all_of(text.begin(), text.end(), [](char c) {
                               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                                      (c >= 'A' && c <= 'F');
                             });
    if (!digits_only || std::from_chars(text.data(), text.data() + text.size(), value, 16).ec !=
                            std::errc()) {
      Fail(Where(key) + ": " + Quoted(text) + " is not a hexadecimal number of 1 to " +
           std::to_string(max_digits) + " digits");
    }
    return value;
  }

  std::string Text(std::string_view key) const {
    const json& field = Require(key);
    if (!field.is_string()) Fail(Where(key) + ": must be a string");
    const std::string text = field.get<std::string>();
    if (text.empty()) Fail(Where(key) + ": must not be empty");
    return text;
  }

  static std::uint64_t WholeValue(const json& field, const std::string& where, std::uint64_t max) {
    if (!field.is_number_integer()) Fail(where + ": must be a whole number");
    if (field.is_number_unsigned()) {
      const auto value = field.get<std::uint64_t>();
      if (value <= max) return value;
      Fail(where + ": " + std::to_string(value) + " is out of range (0 to " + std::to_string(max) +
           ")");
    }
    const auto value = field.get<std::int64_t>();
    if (value >= 0 && static_cast<std::uint64_t>(value) <= max)
      return static_cast<std::uint64_t>(value);
    Fail(where + ": " + std::to_string(value) + " is out of range (0 to " + std::to_string(max) +
         ")");
  }

 private:
  std::string Prefix() const { return where_.empty() ? "" : where_ + ": "; }

  const json& value_;
  std::string where_;
};

// The fault names of an optional "faults" array: each a string, or an object
// with one field; `take` accepts or refuses each.
template <typename Take>
void ReadFaults(const ObjectReader& object, Take take) {
  const json* faults = object.Find("faults");
  if (!faults) return;
  const std::string where = object.Where("faults");
  if (!faults->is_array()) Fail(where + ": must be an array");
  for (const json& fault : *faults) {
    if (fault.is_string()) {
      if (!take(fault.get<std::string>(), nullptr))
        Fail(where + ": unknown fault " + Quoted(fault.get<std::string>()));
    } else if (fault.is_object() && fault.size() == 1) {
      if (!take(fault.begin().key(), &fault.begin().value()))
        Fail(where + ": unknown fault " + Quoted(fault.begin().key()));
    } else {
      Fail(where + ": each fault must be a name or an object such as {\"fail_write_at_word\": 5}");
    }
  }
}

// Parses JSON text, refusing an object that names a field twice (the parser
// would quietly keep the last one).
json ParseMachineText(const std::string& text) {
  std::vector<std::set<std::string>> keys;
  const json::parser_callback_t check = [&keys](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        keys.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case json::parse_event_t::key:
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
          Fail("field " + Quoted(parsed.get<std::string>()) + " appears twice in one object");
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(text, check);
  } catch (const json::parse_error& e) {
    // The library's message starts with its own tag in brackets.
    std::string message = e.what();
    const std::size_t tag_end = message.find("] ");
    if (tag_end != std::string::npos) message.erase(0, tag_end + 2);
    Fail("not valid JSON: " + message);
  }
}

// Writes `bytes` as "%02x\n" lines to `path` so that the file is always
// either the old image or the new one: the lines go to a temporary file
// beside it, which then replaces it.
bool SaveImageFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                   std::string& problem) {
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved;
  }
  std::string name = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat old {};
  ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  FilePtr file(::fdopen(fd, "w"));
  if (!file) {
    problem = std::strerror(errno);
    ::close(fd);
    ::unlink(name.c_str());
    return false;
  }
  bool ok = WriteImageText(file.get(), bytes) && std::fflush(file.get()) == 0;
  if (!ok) problem = std::strerror(errno);
  if (std::fclose(file.release()) != 0 && ok) {
    ok = false;
    problem = std::strerror(errno);
  }
  if (ok && std::rename(name.c_str(), target.c_str()) != 0) {
    ok = false;
    problem = std::strerror(errno);
  }
  if (!ok) ::unlink(name.c_str());
  return ok;
}

// Reads an SROM's image file into words; a missing file is a blank part.
std::vector<std::uint16_t> LoadImageFile(const fs::path& path, const EepromPartInfo& info,
                                         const std::string& where) {
  const auto words = static_cast<std::size_t>(info.words);
  std::error_code ec;
  if (fs::is_directory(path, ec)) Fail(where + ": " + path.string() + " is a directory");
  FilePtr file(std::fopen(path.c_str(), "r"));
  if (!file) {
    if (errno != ENOENT) Fail(where + ": " + path.string() + " cannot be read: " + std::strerror(errno));
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec))
      Fail(where + ": the directory of " + path.string() + " does not exist");
    return std::vector<std::uint16_t>(words, 0xFFFF);
  }
  SromImage image{};
  const std::size_t bytes = ReadImageText(file.get(), image);
  if (std::ferror(file.get()))
    Fail(where + ": " + path.string() + " cannot be read: " + std::strerror(errno));
  if (bytes != words * 2) {
    Fail(where + ": " + path.string() + " holds " + std::to_string(bytes) + " bytes; a " +
         std::string(info.name) + " holds " + std::to_string(words * 2));
  }
  std::vector<std::uint16_t> contents(words);
  for (std::size_t n = 0; n < words; ++n)
    contents[n] = static_cast<std::uint16_t>(image.at(2 * n) | (image.at(2 * n + 1) << 8));
  return contents;
}

// One SROM of the machine and the image file it lives in.
struct SromSlot {
  SromSlot(std::string name_, fs::path image_, SimEeprom eeprom_)
      : name(std::move(name_)), image(std::move(image_)), eeprom(std::move(eeprom_)) {}

  void Save() {
    std::string problem;
    if (SaveImageFile(image, eeprom.ImageBytes(), problem) || save_failure_reported) return;
    std::fprintf(stderr, "Warning : simulated SROM %s could not be saved to %s: %s\n",
                 name.c_str(), image.c_str(), problem.c_str());
    save_failure_reported = true;
  }

  std::string name;
  fs::path image;
  SimEeprom eeprom;
  bool save_failure_reported = false;
};

// One PCI function of the controller family.
struct SimController {
  std::uint16_t handle() const {
    return static_cast<std::uint16_t>((bus << 8) | (device << 3) | function);
  }
  bool asleep() const { return (cfdd & kCfddSleepBit) != 0; }
  bool decodes(std::uint32_t port) const {
    return port >= io_base && port < std::uint32_t{io_base} + kCsrWindow;
  }

  std::size_t file_index = 0;  // position in the machine file, for messages
  unsigned bus = 0, device = 0, function = 0;
  std::uint16_t device_id = 0;
  std::uint8_t revision = 0;
  std::uint16_t io_base = 0;
  std::uint16_t cfdd = 0;
  bool csr9_dead = false, bar_high_nonzero = false;
  bool config_read_fails = false, config_write_fails = false;
  std::optional<std::string> driver;
  SromSlot* srom = nullptr;  // not owned; the machine holds the SROMs
  std::array<std::uint32_t, kCsrCount> csrs{};
};

}  // namespace

struct SimMachine::Impl {
  // Each throws MachineFileError naming the first fault found.
  void ReadSroms(const json& list, const fs::path& dir);
  void ReadControllers(const json& list);

  bool pci_bios = true;
  bool memory_manager = false;
  std::vector<SimController> controllers;  // ascending bus, device, function
  std::map<std::string, std::unique_ptr<SromSlot>> sroms;
  std::string trace_path;
  bool shut_down = false;
  SimMachine* next_live = nullptr;  // the list of live machines, for the exit handler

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
};

namespace {

// Machines not yet shut down, so that the exit handler reaches them when a
// program calls exit() before their owner lets them go. Not owned.
SimMachine* g_live_machines = nullptr;

}  // namespace

void SimMachine::Impl::ReadSroms(const json& list, const fs::path& dir) {
  if (!list.is_object()) Fail("sroms: must be an object");
  std::map<fs::path, std::string> files;
  for (const auto& item : list.items()) {
    const std::string where = "sroms." + item.key();
    const ObjectReader srom(item.value(), where, {"part", "image", "write_cycle_us", "faults"});
    const json& part_field = srom.Require("part");
    if (!part_field.is_string()) Fail(srom.Where("part") + ": must be a string");
    const auto part = PartByName(part_field.get<std::string>());
    if (!part) {
      std::string known;
      for (const auto& info : kEepromParts) known += (known.empty() ? "" : " or ") + std::string(info.name);
      Fail(srom.Where("part") + ": unknown part " + Quoted(part_field.get<std::string>()) +
           " (known: " + known + ")");
    }
    const EepromPartInfo& info = PartInfo(*part);
    const fs::path image_name = srom.Text("image");
    const fs::path image = image_name.is_absolute() ? image_name : dir / image_name;
    const std::uint64_t cycle_us =
        srom.Whole("write_cycle_us", kMaxWriteCycleUs, kDefaultWriteCycleUs);

    EepromFaults faults;
    ReadFaults(srom, [&](const std::string& name, const json* argument) {
      if (name == "no_answer" && !argument) return faults.no_answer = true;
      if (name == "stuck_busy" && !argument) return faults.stuck_busy = true;
      if (name == "never_busy" && !argument) return faults.never_busy = true;
      if (name == "fail_write_at_word" && argument) {
        faults.fail_write_at_word = static_cast<int>(ObjectReader::WholeValue(
            *argument, srom.Where("faults") + ": fail_write_at_word",
            static_cast<std::uint64_t>(info.words - 1)));
        return true;
      }
      return false;
    });
    if (faults.stuck_busy && faults.never_busy)
      Fail(srom.Where("faults") + ": stuck_busy and never_busy cannot both hold");

    std::error_code ec;
    const fs::path identity = fs::weakly_canonical(image, ec);
    const auto [taken, fresh] = files.emplace(ec ? image : identity, where);
    if (!fresh) Fail(srom.Where("image") + ": the same file as " + taken->second + ".image");

    auto slot = std::make_unique<SromSlot>(
        item.key(), image,
        SimEeprom(*part, LoadImageFile(image, info, srom.Where("image")), cycle_us * 1000, faults));
    SromSlot* saved = slot.get();
    slot->eeprom.OnProgrammed([saved](int) { saved->Save(); });
    sroms.emplace(item.key(), std::move(slot));
  }
}

void SimMachine::Impl::ReadControllers(const json& list) {
  if (!list.is_array()) Fail("controllers: must be an array");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "controllers[" + std::to_string(i) + "]";
    const ObjectReader object(list[i], where,
                              {"bus", "device", "function", "device_id", "revision", "io_base",
                               "cfdd", "srom", "faults", "driver"});
    SimController c;
    c.file_index = i;
    c.bus = static_cast<unsigned>(object.Whole("bus", 255));
    c.device = static_cast<unsigned>(object.Whole("device", 31));
    c.function = static_cast<unsigned>(object.Whole("function", 7));
    c.device_id = static_cast<std::uint16_t>(object.HexNumber("device_id", 4));
    c.revision = static_cast<std::uint8_t>(object.HexNumber("revision", 2));
    c.io_base = static_cast<std::uint16_t>(object.HexNumber("io_base", 4));
    if (c.io_base % kCsrWindow != 0)
      Fail(object.Where("io_base") + ": " + Hex(c.io_base, 4) +
           " is not a multiple of 80h (the CSR space is 80h ports)");
    c.cfdd = static_cast<std::uint16_t>(object.HexNumber("cfdd", 4, 0));
    const std::string srom = object.Text("srom");
    const auto slot = sroms.find(srom);
    if (slot == sroms.end()) Fail(object.Where("srom") + ": " + Quoted(srom) + " is not in sroms");
    c.srom = slot->second.get();
    if (object.Find("driver")) c.driver = object.Text("driver");
    ReadFaults(object, [&c](const std::string& name, const json* argument) {
      if (argument) return false;
      if (name == "csr9_dead") return c.csr9_dead = true;
      if (name == "bar_high_nonzero") return c.bar_high_nonzero = true;
      if (name == "config_read_fails") return c.config_read_fails = true;
      if (name == "config_write_fails") return c.config_write_fails = true;
      return false;
    });

    for (const SimController& other : controllers) {
      const std::string there = "controllers[" + std::to_string(other.file_index) + "]";
      if (other.handle() == c.handle()) {
        Fail(where + ": bus " + std::to_string(c.bus) + ", device " + std::to_string(c.device) +
             ", function " + std::to_string(c.function) + " is taken by " + there);
      }
      // Both spaces start on an 80h boundary, so they overlap only when equal.
      if (other.io_base == c.io_base) {
        Fail(object.Where("io_base") + ": ports " + Hex(c.io_base, 4) + "-" +
             Hex(c.io_base + kCsrWindow - 1, 4) + " overlap those of " + there);
      }
    }
    controllers.push_back(std::move(c));
  }
  std::sort(controllers.begin(), controllers.end(),
            [](const SimController& a, const SimController& b) { return a.handle() < b.handle(); });
}

SimMachine::SimMachine() : impl_(std::make_unique<Impl>()) {}

SimMachine::~SimMachine() { Shutdown(); }

std::unique_ptr<SimMachine> SimMachine::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(std::string("cannot be opened: ") + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) Fail(std::string("cannot be read: ") + std::strerror(errno));

  const json machine = ParseMachineText(text.str());
  const ObjectReader top(machine, "", {"pci_bios", "memory_manager", "controllers", "sroms"});
  std::unique_ptr<SimMachine> sim(new SimMachine());
  Impl& impl = *sim->impl_;
  impl.pci_bios = top.Bool("pci_bios", true);
  impl.memory_manager = top.Bool("memory_manager", false);
  const json& sroms = top.Require("sroms");
  const json& controllers = top.Require("controllers");
  impl.ReadSroms(sroms, fs::path(path).parent_path());
  impl.ReadControllers(controllers);

  if (const char* trace = std::getenv("SROM_MACHINE_TRACE"); trace && *trace)
    impl.trace_path = trace;
  static const bool exit_handler = std::atexit(&SimMachine::ShutdownAllAtExit) == 0;
  (void)exit_handler;
  impl.next_live = g_live_machines;
  g_live_machines = sim.get();
  return sim;
}

void SimMachine::ShutdownAllAtExit() {
  while (g_live_machines) g_live_machines->Shutdown();
}

void SimMachine::Shutdown() {
  if (impl_->shut_down) return;
  impl_->shut_down = true;
  for (SimMachine** link = &g_live_machines; *link; link = &(*link)->impl_->next_live) {
    if (*link == this) {
      *link = impl_->next_live;
      break;
    }
  }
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
    case kCfgVendor: value = kVendorId; break;
    case kCfgDevice: value = c->device_id; break;
    case kCfgRevision: value = c->revision; break;
    case kCfgClass: value = kClassNetworkEthernet; break;
    case kCfgBarLow: value = static_cast<std::uint16_t>(c->io_base | kBarIoSpace); break;
    case kCfgBarHigh: value = c->bar_high_nonzero ? kBarHighFaulty : 0; break;
    case kCfgCfddHigh: value = c->cfdd; break;
    default: value = 0; break;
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

std::uint32_t SimMachine::InPort(std::uint16_t port, int width) {
  now_ns_ += kPortAccessNs;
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
            ++counters_.csr9_reads;
            if (c->csr9_dead) {
              csr9 = 0xFFFFFFFF;
            } else {
              const bool data_out =
                  !c->srom || c->asleep() || c->srom->eeprom.DataOut(now_ns_);
              csr9 = (c->csrs[kCsr9] & ~kCsr9Do) | (data_out ? kCsr9Do : 0);
            }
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
  const int bytes = width == 0 ? 1 : width == 1 ? 2 : width == 2 ? 4 : 0;
  SimController* csr9_of = nullptr;
  for (int i = 0; i < bytes; ++i) {
    const std::uint32_t at = static_cast<std::uint32_t>(port) + static_cast<std::uint32_t>(i);
    SimController* c = impl_->Decoder(at);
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
  if (!csr9_of) return;
  ++counters_.csr9_writes;
  const std::uint32_t csr9 = csr9_of->csrs[kCsr9];
  if (record_csr9_) csr9_log_.push_back(csr9);
  if (csr9_of->csr9_dead || csr9_of->asleep() || !csr9_of->srom) return;
  csr9_of->srom->eeprom.SetPins(ChipSelect(csr9), csr9 & kCsr9Sk, csr9 & kCsr9Di, now_ns_);
}

std::uint16_t SimMachine::ReadTickCounter() {
  now_ns_ += kTickReadNs;
  // Whole input clocks since power-up, without overflowing 64 bits.
  const std::uint64_t clocks = (now_ns_ / kNsPerSecond) * kTimerHz +
                               (now_ns_ % kNsPerSecond) * kTimerHz / kNsPerSecond;
  return static_cast<std::uint16_t>(0U - static_cast<std::uint32_t>((clocks * 2) & 0xFFFF));
}

bool SimMachine::MemoryManagerActive() {
  now_ns_ += kMemoryReadNs;
  return impl_->memory_manager;
}

std::optional<std::string> SimMachine::BoundDriver(std::uint16_t handle) {
  const SimController* c = impl_->Find(handle);
  return c ? c->driver : std::nullopt;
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
  const nlohmann::ordered_json line = {
      {"csr9_reads", counters_.csr9_reads},     {"csr9_writes", counters_.csr9_writes},
      {"config_reads", counters_.config_reads}, {"config_writes", counters_.config_writes},
      {"words_read", words_read()},             {"words_written", words_written()},
      {"virtual_ns", now_ns_},                  {"cfdd", cfdd}};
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
