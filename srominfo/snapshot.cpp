#include "snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "controller_models.h"
#include "crc.h"
#include "dev.h"
#include "oldform.h"
#include "platform/platform.h"
#include "srom.h"
#include "strfmt.h"
#include "ui.h"

namespace srominfo {

using namespace srom;
using namespace srom::platform;

namespace {

constexpr const char* kMachineFileName = "machine.json";
constexpr const char* kImageSuffix = ".srom";

// Configuration words beyond those of the serial access.
constexpr std::uint16_t kConfigDeviceId = 0x02;
// The CSR space of a controller, in ports: an I/O base is a multiple of it.
constexpr std::uint16_t kCsrWindow = 0x80;

int Function(std::uint16_t handle) {
  return handle & 7;
}

std::string Hex(unsigned value, int digits) {
  return StrPrintf("%0*x", digits, value);
}

std::string ModelName(std::uint16_t code) {
  const ControllerModel* model = FindModel(code);
  return model ? model->map_name : StrPrintf("ID=%04x", code);
}

// The model of a controller as read: a controller of device 0019h whose
// configuration could not be read has no known revision, so no model.
std::string ModelName(const SnapshotController& c) {
  const bool unread =
      std::find(c.faults.begin(), c.faults.end(), "config_read_fails") != c.faults.end();
  return unread && c.device_id == 0x0019 ? StrPrintf("ID=%04x", c.device_id) : ModelName(c.code);
}

// What reading one controller gave: its description, and its SROM's
// contents when they could be read through it.
struct ControllerReading {
  SnapshotController controller;
  std::optional<SromImage> contents;
  bool srom_answers = true;  // false: the SROM took no command through it
  bool registers_read = true;
};

// Reads the registers of the controller and, when they allow it, its whole
// SROM. A step that fails becomes the fault that makes it fail the same way
// on the simulated machine; the messages of the shared code are held back
// (the report names what could not be read).
ControllerReading ReadController(const Context& context, const DevInf& record) {
  platform::Platform& machine = context.platform();
  ControllerReading reading;
  SnapshotController& c = reading.controller;
  c.handle = record.handle;
  c.code = record.code;
  std::uint16_t value = 0;
  const bool id_read = ReadConfigWord(machine, record.handle, kConfigDeviceId, value) != 0;
  c.device_id = value;
  const bool revision_read =
      id_read && ReadConfigWord(machine, record.handle, kConfigRevision, value) != 0;
  c.revision = static_cast<std::uint8_t>(value & 0xFF);
  std::uint16_t bar_high = 0, bar_low = 0, cfdd = 0;
  if (!revision_read || !ReadConfigWord(machine, record.handle, kConfigIoBaseHigh, bar_high) ||
      !ReadConfigWord(machine, record.handle, kConfigIoBaseLow, bar_low) ||
      !ReadConfigWord(machine, record.handle, kConfigCfddHigh, cfdd)) {
    // What discovery knew: the device ID, and the revision class of the code.
    c.faults.push_back("config_read_fails");
    c.device_id = record.code & 0xFF;
    c.revision = static_cast<std::uint8_t>(record.code >> 8);
    reading.registers_read = false;
    return reading;
  }
  c.io_base = static_cast<std::uint16_t>(bar_low & ~1u);
  c.cfdd = cfdd;
  if (bar_high != 0) {
    c.faults.push_back("bar_high_nonzero");
    return reading;
  }
  if (ReadRegDword(machine, static_cast<std::uint16_t>(c.io_base + kCsr9Offset)) == 0xFFFFFFFFu) {
    c.faults.push_back("csr9_dead");
    return reading;
  }
  SromImage image{};
  bool read = false;
  {
    SilentUi quiet;
    read = ReadWholeSROM(context.With(quiet), record.handle, image).has_value();
  }
  if (read) {
    reading.contents = image;
  } else if (!WriteConfigWord(machine, record.handle, kConfigCfddHigh, cfdd)) {
    // Its power mode could not be set: the read failed at the wake-up. The
    // value written is the one the register held.
    c.faults.push_back("config_write_fails");
  } else {
    reading.srom_answers = false;
  }
  return reading;
}

// The controllers that the table of `image`, read through the controller
// at `reader`, names: their handles, or nothing when the image holds no
// table of several controllers that includes the reader.
std::optional<std::vector<std::uint16_t>> TableMembers(const SromImage& image,
                                                       std::uint16_t reader) {
  const std::vector<int> devices = ControllerTableDevices(image);
  if (devices.size() < 2) return std::nullopt;
  std::vector<std::uint16_t> members;
  for (int device : devices) {
    const std::uint16_t handle = SetDevNum(reader, device);
    if (std::find(members.begin(), members.end(), handle) != members.end()) return std::nullopt;
    members.push_back(handle);
  }
  if (std::find(members.begin(), members.end(), reader) == members.end()) return std::nullopt;
  return members;
}

// An I/O base that no controller of the snapshot uses (nor one given out
// before), for a controller whose base could not be read.
std::uint16_t FreeIoBase(const std::vector<ControllerReading>& readings) {
  for (unsigned base = 0x10000u - kCsrWindow; base >= kCsrWindow; base -= kCsrWindow) {
    const bool used = std::any_of(readings.begin(), readings.end(),
                                  [base](const auto& r) { return r.controller.io_base == base; });
    if (!used) return static_cast<std::uint16_t>(base);
  }
  return 0;
}

// The reading of each controller, in location order: nothing (after the
// message) when one has its CSRs where a machine file cannot put them. A
// controller whose I/O base could not be read is given a free one.
std::optional<std::vector<ControllerReading>> ReadControllers(const Discovery& found) {
  std::vector<DevInf> records;
  for (ListElement<DevInf>* d = found.DevList.get(); !ListEnd(d); d = Next(d))
    if (const DevInf* record = ItemInfo(d)) records.push_back(*record);
  std::sort(records.begin(), records.end(),
            [](const DevInf& a, const DevInf& b) { return a.handle < b.handle; });

  std::vector<ControllerReading> readings;
  for (const DevInf& record : records) readings.push_back(ReadController(found.context, record));
  for (ControllerReading& reading : readings) {
    if (reading.registers_read && reading.controller.io_base % kCsrWindow != 0) {
      Error(StrPrintf(
          "Error : The controller at %s has its CSRs at %04xh, not on an 80h "
          "boundary; a machine file cannot describe it.\n",
          ControllerLocation(reading.controller.handle).c_str(), reading.controller.io_base));
      return std::nullopt;
    }
  }
  for (ControllerReading& reading : readings)
    if (!reading.registers_read) reading.controller.io_base = FreeIoBase(readings);
  return readings;
}

std::optional<std::size_t> IndexOf(const std::vector<ControllerReading>& readings,
                                   std::uint16_t handle) {
  for (std::size_t i = 0; i < readings.size(); ++i)
    if (readings[i].controller.handle == handle) return i;
  return std::nullopt;
}

// The SROMs found so far: the controllers of each (indices into the
// readings) and how they were found to share it.
struct SromSets {
  explicit SromSets(std::size_t controllers) : placed(controllers, false) {}
  void Add(std::vector<std::size_t> members, Sharing how) {
    for (std::size_t m : members) placed[m] = true;
    sroms.push_back(std::move(members));
    sharing.push_back(how);
  }
  std::vector<std::vector<std::size_t>> sroms;
  std::vector<Sharing> sharing;
  std::vector<bool> placed;  // the controller is in one of the sroms
};

// The groups the programs make from the controller tables (reading only).
// The controllers of a group that read the same bytes share one part; one
// that reads other bytes has an SROM of its own, whatever a table says. A
// controller that could not read joins the first part.
void SromsOfValidTables(Discovery& found, const std::vector<ControllerReading>& readings,
                        SromSets& sets) {
  {
    SilentUi quiet;
    const Context reporting = found.context;
    found.context = reporting.With(quiet);
    GroupWParse(found);
    found.context = reporting;
  }
  for (ListElement<DevGroup>* g = found.ROMList.get(); !ListEnd(g); g = Next(g)) {
    const DevGroup* group = ItemInfo(g);
    if (!group) continue;
    std::vector<std::vector<std::size_t>> parts;
    std::vector<std::size_t> unread;
    for (ListElement<DevInf>* d = group->get(); !ListEnd(d); d = Next(d)) {
      const std::optional<std::size_t> at = IndexOf(readings, ItemInfo(d)->handle);
      if (!at || sets.placed[*at]) continue;
      const auto& contents = readings[*at].contents;
      if (!contents) {
        unread.push_back(*at);
        continue;
      }
      auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) {
        return ReadAlike(*readings[p.front()].contents, *contents);
      });
      if (part == parts.end())
        parts.push_back({*at});
      else
        part->push_back(*at);
    }
    if (parts.empty()) parts.emplace_back();
    parts.front().insert(parts.front().end(), unread.begin(), unread.end());
    for (auto& part : parts) {
      if (part.empty()) continue;
      const Sharing how = part.size() > 1 ? Sharing::kValidTable : Sharing::kAlone;
      sets.Add(std::move(part), how);
    }
  }
}

// The rest hold no valid image. A table that survives in an image with a
// bad checksum still tells, where every controller it names reads the very
// same bytes.
void SromsOfCorruptedTables(const std::vector<ControllerReading>& readings, SromSets& sets) {
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (sets.placed[i] || !readings[i].contents) continue;
    const SromImage& image = *readings[i].contents;
    const auto members = TableMembers(image, readings[i].controller.handle);
    if (!members) continue;
    std::vector<std::size_t> group;
    for (std::uint16_t handle : *members) {
      const std::optional<std::size_t> at = IndexOf(readings, handle);
      if (!at || sets.placed[*at] || !readings[*at].contents ||
          !ReadAlike(*readings[*at].contents, image)) {
        group.clear();
        break;
      }
      group.push_back(*at);
    }
    if (!group.empty()) sets.Add(std::move(group), Sharing::kCorruptedTable);
  }
}

// Every other controller stands alone: certainly so when no other
// controller reads the same bytes, by choice when one does.
void SromsStandingAlone(const std::vector<ControllerReading>& readings, SromSets& sets) {
  const std::vector<bool> grouped = sets.placed;  // placed grows below
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (grouped[i]) continue;
    bool alike = false;
    for (std::size_t j = 0; j < readings.size() && readings[i].contents; ++j)
      alike = alike || (j != i && !grouped[j] && readings[j].contents &&
                        ReadAlike(*readings[j].contents, *readings[i].contents));
    sets.Add({i}, alike ? Sharing::kUnknown : Sharing::kAlone);
  }
}

// The SROM of `members`, named by its first controller's location.
SnapshotSrom SromOf(const std::vector<ControllerReading>& readings,
                    const std::vector<std::size_t>& members, Sharing how) {
  SnapshotSrom srom;
  const std::uint16_t first = readings[members.front()].controller.handle;
  srom.name = StrPrintf("b%d-d%d-f%d", GetBusNum(first), GetDevNum(first), Function(first));
  srom.sharing = how;
  bool answers = false, tried = false;
  for (const std::size_t m : members) {
    if (!srom.contents && readings[m].contents) srom.contents = readings[m].contents;
    const bool reached = readings[m].controller.faults.empty();
    tried = tried || reached;
    answers = answers || (reached && readings[m].srom_answers);
  }
  // A part that took no command through any controller that reached it.
  if (tried && !answers && !srom.contents) srom.faults.push_back("no_answer");
  srom.big = srom.contents && srom.contents->BigSROM;
  return srom;
}

// The snapshot: the controllers in location order, the SROMs in the order
// of their first controllers.
MachineSnapshot SnapshotOf(const std::vector<ControllerReading>& readings, SromSets& sets) {
  for (auto& members : sets.sroms) std::sort(members.begin(), members.end());
  std::vector<std::size_t> order(sets.sroms.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&sets](std::size_t a, std::size_t b) {
    return sets.sroms[a].front() < sets.sroms[b].front();
  });

  MachineSnapshot snapshot;
  for (const ControllerReading& reading : readings)
    snapshot.controllers.push_back(reading.controller);
  for (const std::size_t s : order) {
    const std::vector<std::size_t>& members = sets.sroms[s];
    for (const std::size_t m : members) snapshot.controllers[m].srom = snapshot.sroms.size();
    snapshot.sroms.push_back(SromOf(readings, members, sets.sharing[s]));
  }
  return snapshot;
}

}  // namespace

std::optional<MachineSnapshot> ReadMachine(const Context& machine) {
  Discovery found(machine);
  found.keep_unreadable = true;  // recorded with config_read_fails below
  if (!GetDevices(found, false, 0)) return std::nullopt;
  const std::optional<std::vector<ControllerReading>> readings = ReadControllers(found);
  if (!readings) return std::nullopt;
  SromSets sets(readings->size());
  SromsOfValidTables(found, *readings, sets);
  SromsOfCorruptedTables(*readings, sets);
  SromsStandingAlone(*readings, sets);
  return SnapshotOf(*readings, sets);
}

nlohmann::ordered_json MachineJson(const MachineSnapshot& snapshot) {
  using nlohmann::ordered_json;
  ordered_json controllers = ordered_json::array();
  for (const SnapshotController& c : snapshot.controllers) {
    controllers.push_back({{"bus", GetBusNum(c.handle)},
                           {"device", GetDevNum(c.handle)},
                           {"function", Function(c.handle)},
                           {"device_id", Hex(c.device_id, 4)},
                           {"revision", Hex(c.revision, 2)},
                           {"io_base", Hex(c.io_base, 4)},
                           {"cfdd", Hex(c.cfdd, 4)},
                           {"srom", snapshot.sroms.at(c.srom).name},
                           {"faults", c.faults}});
  }
  ordered_json sroms = ordered_json::object();
  for (const SnapshotSrom& s : snapshot.sroms) {
    sroms[s.name] = {{"part", s.big ? "93C66" : "93LC46B"},
                     {"image", s.name + kImageSuffix},
                     {"faults", s.faults}};
  }
  return {{"pci_bios", true},
          {"memory_manager", false},
          {"controllers", controllers},
          {"sroms", sroms}};
}

namespace {

// The files of a snapshot being written into one folder: each goes to a
// temporary name first and is then moved to its own name, never over a
// file that is there. What was written is taken out again unless the
// snapshot is complete.
class SnapshotFolder {
 public:
  explicit SnapshotFolder(std::string dir) : dir_(std::move(dir)) {}
  ~SnapshotFolder() {
    if (complete_) {
      if (fd_ >= 0) ::close(fd_);
      return;
    }
    for (const std::string& name : written_) ::unlinkat(fd_, name.c_str(), 0);
    if (fd_ >= 0) ::close(fd_);
    if (made_) ::rmdir(dir_.c_str());
  }
  SnapshotFolder(const SnapshotFolder&) = delete;
  SnapshotFolder& operator=(const SnapshotFolder&) = delete;

  // Makes the folder when it is missing, else checks that it is an empty
  // one.
  bool Open() {
    if (::mkdir(dir_.c_str(), 0777) == 0) {
      made_ = true;
    } else if (errno != EEXIST) {
      return Fail(
          StrPrintf("Error : Cannot make the folder %s: %s\n", dir_.c_str(), std::strerror(errno)));
    }
    fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
      return Fail(
          StrPrintf("Error : Cannot open the folder %s: %s\n", dir_.c_str(), std::strerror(errno)));
    if (made_) return true;
    const int listing = ::dup(fd_);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
      if (listing >= 0) ::close(listing);
      return Fail(
          StrPrintf("Error : Cannot read the folder %s: %s\n", dir_.c_str(), std::strerror(errno)));
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") empty = false;
    }
    ::closedir(entries);
    if (!empty)
      return Fail(
          StrPrintf("Error : The folder %s is not empty; a snapshot goes into a new or "
                    "an empty folder.\n",
                    dir_.c_str()));
    return true;
  }

  bool Write(const std::string& name, const std::string& text) {
    const std::string temporary = "." + name + ".partial";
    const int fd = ::openat(fd_, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(Problem(temporary));
    written_.push_back(temporary);
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string problem = Problem(name);
        ::close(fd);
        return Fail(problem);
      }
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) return Fail(Problem(name));
    // Moved without replacing anything put there meanwhile.
    if (::renameat2(fd_, temporary.c_str(), fd_, name.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return Fail(Problem(name));
      if (::linkat(fd_, temporary.c_str(), fd_, name.c_str(), 0) != 0) return Fail(Problem(name));
      ::unlinkat(fd_, temporary.c_str(), 0);
    }
    written_.back() = name;
    return true;
  }

  void Complete() {
    ::fsync(fd_);
    complete_ = true;
  }

 private:
  std::string Problem(const std::string& name) const {
    return StrPrintf("Error : Cannot write %s/%s: %s\n", dir_.c_str(), name.c_str(),
                     std::strerror(errno));
  }
  static bool Fail(const std::string& message) {
    Error(message);
    return false;
  }

  std::string dir_;
  int fd_ = -1;
  bool made_ = false;
  bool complete_ = false;
  std::vector<std::string> written_;
};

std::string ImageLines(const SromImage& image) {
  std::string text;
  for (std::size_t i = 0; i < image.SromBytes(); ++i) text += StrPrintf("%02x\n", image.at(i));
  return text;
}

}  // namespace

bool WriteSnapshot(const MachineSnapshot& snapshot, const std::string& dir) {
  SnapshotFolder folder(dir);
  if (!folder.Open()) return false;
  // The images first, the machine file last: a folder with a machine file
  // holds a whole snapshot.
  for (const SnapshotSrom& s : snapshot.sroms)
    if (s.contents && !folder.Write(s.name + kImageSuffix, ImageLines(*s.contents))) return false;
  if (!folder.Write(kMachineFileName, MachineJson(snapshot).dump(2) + "\n")) return false;
  folder.Complete();
  return true;
}

void PrintSnapshotReport(const MachineSnapshot& snapshot, const std::string& dir, std::FILE* out) {
  std::fprintf(out, "Snapshot of %zu controller%s and %zu SROM%s written to %s:\n",
               snapshot.controllers.size(), snapshot.controllers.size() == 1 ? "" : "s",
               snapshot.sroms.size(), snapshot.sroms.size() == 1 ? "" : "s", dir.c_str());
  std::fprintf(out, "  %s\n", kMachineFileName);
  for (std::size_t s = 0; s < snapshot.sroms.size(); ++s) {
    const SnapshotSrom& srom = snapshot.sroms[s];
    std::string controllers;
    for (const SnapshotController& c : snapshot.controllers) {
      if (c.srom != s) continue;
      controllers +=
          (controllers.empty() ? "" : "; ") + ModelName(c) + " at " + ControllerLocation(c.handle);
      for (const std::string& fault : c.faults) controllers += " (" + fault + ")";
    }
    std::string what;
    if (!srom.contents)
      what = srom.faults.empty() ? "not read, no image file" : "does not answer, no image file";
    else
      what = std::string(srom.big ? "93C66" : "93LC46B") + ", " +
             std::to_string(srom.contents->SromBytes()) + " bytes";
    switch (srom.sharing) {
      case Sharing::kValidTable:
        what += ", shared by its controller table";
        break;
      case Sharing::kCorruptedTable:
        what += ", shared by the table of its damaged image";
        break;
      case Sharing::kUnknown:
        what +=
            ", reads like another SROM: taken as one of its own (sharing is not known "
            "without writing)";
        break;
      case Sharing::kAlone:
        break;
    }
    std::fprintf(out, "  %s%s: %s; %s\n", srom.name.c_str(), srom.contents ? kImageSuffix : "",
                 what.c_str(), controllers.c_str());
  }
  std::fprintf(out, "Run the programs on it with SROM_MACHINE=%s/%s\n", dir.c_str(),
               kMachineFileName);
}

}  // namespace srominfo
