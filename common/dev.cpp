// Discovery and grouping of the controllers by SROM.
#include "dev.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crc.h"
#include "oldform.h"
#include "platform/platform.h"
#include "srom.h"
#include "strfmt.h"
#include "ui.h"

namespace srom {

// The platform operations, under the names the serial code uses.
using namespace platform;

namespace {

// Bytes 108-117 (words 54-58) of an SROM hold the temporary marks of the
// grouping by probing: one word per controller that reaches the SROM.
constexpr std::uint16_t kMarkAddress = 108;
constexpr std::size_t kMarkBytes = 10;
constexpr std::size_t kMarkWords = kMarkBytes / 2;

// Bytes of the controller table.
constexpr std::size_t kControllerCountByte = 19;
constexpr std::size_t kControllerTable = 26;
constexpr std::size_t kControllerEntryBytes = 3;

// Upper bound of an enumeration by index: every bus, device and function.
constexpr int kMaxPciFunctions = 256 * 32 * 8;

DevGroup& NewGroup(Discovery& found) {
  found.groups.push_back(NewList<DevInf>());
  return found.groups.back();
}

void PrintOut(const std::string& text) {
  std::fflush(stderr);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

std::string ModelName(std::uint16_t code) {
  const ControllerModel* model = FindModel(code);
  return model ? model->map_name : StrPrintf("ID=%04x", code);
}

bool ReadMarks(std::uint16_t handle, std::array<std::uint8_t, kMarkBytes>& marks) {
  std::optional<SromPort> port = InitOurDevice(handle);
  if (!port) return false;
  std::uint16_t address = kMarkAddress;
  return ReadSROM(*port, address, kMarkBytes, marks) != 0;
}

bool WriteMarks(std::uint16_t handle, const std::array<std::uint8_t, kMarkBytes>& marks) {
  std::optional<SromPort> port = InitOurDevice(handle);
  if (!port) return false;
  std::uint16_t address = kMarkAddress;
  return WriteSROM(*port, address, kMarkBytes, marks) != 0;
}

}  // namespace

int GetDevices(Discovery& found, bool extra_given, std::uint16_t extra_code) {
  List<DevInf>& list = found.DevList;
  std::vector<std::uint16_t> search;
  for (const ControllerModel& model : ControllerModels()) search.push_back(model.code);
  if (extra_given) {
    if (FindModel(extra_code))
      PrintOut(StrPrintf("The CFID 0x%04x is already recognized by the program.\n", extra_code));
    else
      search.push_back(extra_code);
  }

  if (MemoryManagerActive() && !Prompt("EMM386 is on. The machine might hang.\nContinue anyway?"))
    return 0;

  if (!VerifyPCI_BIOS()) {
    Error("Unable to find PCI BIOS.\n");
    return 0;
  }

  int found_count = 0;
  for (const std::uint16_t entry : search) {
    for (int index = 0; index < kMaxPciFunctions; ++index) {
      std::uint16_t handle = 0;
      if (!FindPCIDevice(kQuillonVendorId, entry, static_cast<std::uint16_t>(index), handle))
        break;
      std::uint16_t code = entry;
      if (entry == 0x0019) {
        std::uint16_t revision = 0;
        if (ReadConfigWord(handle, kConfigRevision, revision)) {
          code = CodeForRevision(static_cast<std::uint8_t>(revision & 0xFF));
        } else if (!found.keep_unreadable) {
          Error(
              StrPrintf("PCI BIOS failed in ReadConfigWord at bus %d, device %d, function %d. "
                        "Unable to obtain device data.\n",
                        GetBusNum(handle), GetDevNum(handle), handle & 7));
          return 0;
        }
      }
      found.records.push_back(DevInf{handle, code, 0});
      InsertItem(list.get(), &found.records.back());
      ++found_count;
    }
  }

  if (found_count == 0) {
    Error("No supported NICs found on this machine\n");
    return 0;
  }

  // An operating-system driver bound to a controller drives its CSR9 too and
  // would garble the serial protocol.
  for (ListElement<DevInf>* p = list.get(); !ListEnd(p); p = Next(p)) {
    const DevInf* dev = ItemInfo(p);
    const auto driver = CurrentPlatform().BoundDriver(dev->handle);
    if (!driver) continue;
    const std::string question = StrPrintf(
        "The controller at bus %d, device %d, function %d is in use by the driver %s,\n"
        "which accesses its SROM too. Unload the driver first.\nContinue anyway?",
        GetBusNum(dev->handle), GetDevNum(dev->handle), dev->handle & 7, driver->c_str());
    if (!Prompt(question)) return 0;
  }
  return found_count;
}

std::vector<int> ControllerTableDevices(const SromImage& image) {
  const std::size_t count = image.at(kControllerCountByte);
  if (kControllerTable + kControllerEntryBytes * count >= kSmallSromBytes) return {};
  std::vector<int> devices;
  for (std::size_t i = 0; i < count; ++i)
    devices.push_back(image.at(kControllerTable + kControllerEntryBytes * i));
  return devices;
}

int GroupWParse(Discovery& found) {
  List<DevInf>& dev_list = found.DevList;
  List<DevGroup>& rom_list = found.ROMList;
  for (ListElement<DevInf>* p = dev_list.get(); !ListEnd(p); p = Next(p)) ItemInfo(p)->grouped = 0;

  ListElement<DevInf>* p = dev_list.get();
  while (!ListEnd(p)) {
    DevInf* current = ItemInfo(p);
    if (current->grouped) {
      RemoveItem(p);
      continue;
    }
    SromImage image{};
    if (!ReadWholeSROM(current->handle, image)) {
      p = Next(p);
      continue;
    }
    const bool crc_valid = CheckCRC(image) != 0;
    if (!crc_valid && !IsFormVerIntermediate1(image)) {
      p = Next(p);
      continue;
    }

    DevGroup& group = NewGroup(found);
    const std::vector<int> devices = ControllerTableDevices(image);
    bool alone = !crc_valid || devices.size() <= 1;
    if (!alone) {
      bool complete = true;
      for (std::size_t i = 0; i < devices.size() && complete; ++i) {
        const int device = devices[i];
        const std::uint16_t wanted = SetDevNum(current->handle, device);
        DevInf* member = nullptr;
        for (ListElement<DevInf>* q = dev_list.get(); !ListEnd(q); q = Next(q)) {
          DevInf* candidate = ItemInfo(q);
          if (!candidate->grouped && candidate->handle == wanted) {
            member = candidate;
            break;
          }
        }
        if (member) {
          InsertItem(group.get(), member);
          member->grouped = 1;
        } else {
          complete = false;
        }
      }
      // The controller that read the table must be one of its entries, or
      // the table does not describe the SROM this controller reaches.
      if (complete && !current->grouped) complete = false;
      if (!complete) {
        for (ListElement<DevInf>* q = group.get(); !ListEnd(q); q = Next(q)) ItemInfo(q)->grouped = 0;
        group = NewList<DevInf>();
        alone = true;
      }
    }
    if (alone) InsertItem(group.get(), current);
    current->grouped = 1;
    InsertItem(rom_list.get(), &group);
    RemoveItem(p);
  }

  // A controller that could not read its SROM itself but is listed in a
  // table that another one read belongs to that group already.
  p = dev_list.get();
  while (!ListEnd(p)) {
    if (ItemInfo(p)->grouped)
      RemoveItem(p);
    else
      p = Next(p);
  }
  return 1;
}

int GroupDevices(Discovery& found) {
  List<DevInf>& dev_list = found.DevList;
  List<DevGroup>& rom_list = found.ROMList;
  std::vector<DevInf*> remaining;
  for (ListElement<DevInf>* p = dev_list.get(); !ListEnd(p); p = Next(p))
    remaining.push_back(ItemInfo(p));
  if (remaining.empty()) return 1;

  using Marks = std::array<std::uint8_t, kMarkBytes>;
  std::vector<Marks> saved(remaining.size());
  for (std::size_t i = 0; i < remaining.size(); ++i)
    if (!ReadMarks(remaining[i]->handle, saved[i])) return 0;

  // Whatever happens from here on, every SROM gets its own bytes back, and
  // an SROM left changed is named. After a failure that has been reported,
  // the messages of the attempt itself are held back.
  auto restore = [&](bool after_failure = true) {
    bool ok = true;
    for (std::size_t i = 0; i < remaining.size(); ++i) {
      std::optional<SilentUi> silent;
      if (after_failure) silent.emplace();
      const bool written = WriteMarks(remaining[i]->handle, saved[i]) != 0;
      silent.reset();
      if (!written)
        Error(StrPrintf("Warning : Bytes 108-117 of the SROM at bus %d, device %d could not be "
                        "restored.\n",
                        GetBusNum(remaining[i]->handle), GetDevNum(remaining[i]->handle)));
      ok = ok && written;
    }
    return ok;
  };

  const Marks zeros{};
  for (DevInf* dev : remaining) {
    if (!WriteMarks(dev->handle, zeros)) {
      restore();
      return 0;
    }
  }

  // Each controller leaves its number in the first free mark word of the
  // SROM it reaches, reading the words one by one.
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    std::optional<SromPort> port = InitOurDevice(remaining[i]->handle);
    if (!port) {
      restore();
      return 0;
    }
    std::size_t slot = 0;
    for (; slot < kMarkWords; ++slot) {
      std::array<std::uint8_t, 2> word{};
      std::uint16_t address = static_cast<std::uint16_t>(kMarkAddress + 2 * slot);
      if (!ReadSROM(*port, address, word.size(), word)) {
        restore();
        return 0;
      }
      if ((word[0] | word[1]) == 0) break;
    }
    if (slot == kMarkWords) {
      Error("Too many devices connected to the same SROM.");
      restore();
      return 0;
    }
    const auto counter = static_cast<std::uint16_t>(i + 1);
    const std::array<std::uint8_t, 2> mark{static_cast<std::uint8_t>(counter & 0xFF),
                                           static_cast<std::uint8_t>(counter >> 8)};
    std::uint16_t address = static_cast<std::uint16_t>(kMarkAddress + 2 * slot);
    if (!WriteSROM(*port, address, 2, mark)) {
      restore();
      return 0;
    }
  }

  for (std::size_t i = 0; i < remaining.size(); ++i) {
    Marks marks{};
    if (!ReadMarks(remaining[i]->handle, marks)) {
      restore();
      return 0;
    }
    DevGroup& group = NewGroup(found);
    bool any = false;
    for (std::size_t slot = 0; slot < kMarkWords; ++slot) {
      const unsigned k = marks[2 * slot] | (marks[2 * slot + 1] << 8);
      if (k == 0) break;
      if (k > remaining.size()) {
        // A mark no controller wrote: the SROM does not hold what was written.
        restore();
        Error("Error : Unexpected mark read back from an SROM while grouping controllers.\n");
        return 0;
      }
      InsertItem(group.get(), remaining[k - 1]);
      any = true;
    }
    if (!any) continue;
    InsertItem(rom_list.get(), &group);
    if (!WriteMarks(remaining[i]->handle, zeros)) {
      restore();
      return 0;
    }
  }

  if (!restore(false)) return 0;
  while (!ListEnd(dev_list.get())) RemoveItem(dev_list.get());
  return 1;
}

void PrintSROMs(const List<DevGroup>& rom_list) {
  std::string map =
      "SROM #   Quillon Semiconductor   Dev Number   Bus Number\n"
      "------   ---------------------   ----------   ----------\n";
  int n = 0;
  for (ListElement<DevGroup>* g = rom_list.get(); !ListEnd(g); g = Next(g)) {
    map += StrPrintf("%6d   ", ++n);
    bool first = true;
    for (ListElement<DevInf>* p = ItemInfo(g)->get(); !ListEnd(p); p = Next(p)) {
      const DevInf* dev = ItemInfo(p);
      if (!first) map += "         ";
      first = false;
      map += StrPrintf("%7s   %23d   %10d\n", ModelName(dev->code).c_str(), GetDevNum(dev->handle),
                       GetBusNum(dev->handle));
    }
    if (first) map += "\n";
  }
  PrintOut(map);
}

std::string SROMName(const DevGroup& group) {
  std::string name;
  const int count = ListLength(group);
  if (count == 1) {
    const DevInf* dev = IndxItemInfo(group, 0);
    const ControllerModel* model = FindModel(dev->code);
    if (model)
      name = StrPrintf("Quillon Semiconductor %s DevNum=%d", model->map_name, GetDevNum(dev->handle));
    else
      name = StrPrintf("Quillon Semiconductor with CFID=%04x DevNum=%d", dev->code,
                       GetDevNum(dev->handle));
  } else {
    name = StrPrintf("SROM shared by %d boards", count);
  }
  return name;
}

// Compares the whole SROM, all 512 bytes of a 4K part included, with the
// image that was written.
int VerifyDev(SromPort& port, const SromImage& image) {
  SromImage contents{};
  std::uint16_t address = 0;
  const std::size_t bytes = port.SromBytes();
  if (!ReadSROM(port, address, bytes, contents)) return 0;
  for (std::size_t i = 0; i < bytes; ++i)
    if (contents[i] != image[i]) return 0;
  return 1;
}

int VerifySROM(const SromImage& image, const DevGroup& group, const SromProgress& progress) {
  for (ListElement<DevInf>* p = group.get(); !ListEnd(p); p = Next(p)) {
    std::optional<SromPort> port = InitOurDevice(ItemInfo(p)->handle);
    if (!port) return 0;
    port->Progress = progress;
    if (!VerifyDev(*port, image)) return 0;
  }
  return 1;
}

int IncrAddr(IeeeAddr& address, int controller_count) {
  bool all_ones = true;
  for (const auto byte : address) all_ones = all_ones && byte == 0xFF;
  if (all_ones) return 0;
  AddToAddr(address, static_cast<unsigned>(controller_count));
  return 1;
}

void AddToAddr(IeeeAddr& address, unsigned count) {
  unsigned carry = count;
  for (int i = 5; i >= 0 && carry != 0; --i) {
    const unsigned sum = address[static_cast<std::size_t>(i)] + carry;
    address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum & 0xFF);
    carry = sum >> 8;
  }
  if (carry != 0) address.fill(0xFF);
}

}  // namespace srom
