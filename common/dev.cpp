// Discovery and grouping of the controllers by SROM.
#include "dev.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "crc.h"
#include "oldform.h"
#include "platform/platform.h"
#include "srom.h"
#include "srom_layout.h"
#include "strfmt.h"

namespace srom {

// The platform operations, under the names the serial code uses.
using namespace platform;

namespace {

// Bytes 108-117 (words 54-58) of an SROM hold the temporary marks of the
// grouping by probing: one word per controller that reaches the SROM.
constexpr std::uint16_t kMarkAddress = 108;
// Room for five marks. The range lies within bytes 0-125, which the plain ROM CRC covers, so marks
// left behind would normally make a valid image fail its check.
constexpr std::size_t kMarkBytes = 10;
constexpr std::size_t kMarkWords = kMarkBytes / 2;

// Upper bound of an enumeration by index: every bus, device and function.
constexpr int kMaxPciFunctions = 256 * 32 * 8;

// The groups live in found.groups while ROMList is given only their addresses, so a group must
// stay where it is when later ones are added.
DevGroup& NewGroup(Discovery& found) {
  found.groups.push_back(NewList<DevInf>());
  return found.groups.back();
}

// Flushing stderr first and stdout afterwards keeps this text in order with the error messages
// around it.
void PrintOut(const std::string& text) {
  std::fflush(stderr);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// The fallback serves a code the user added to the search: 1234h, which has no table entry, prints
// as ID=1234.
std::string ModelName(std::uint16_t code) {
  const ControllerModel* model = FindModel(code);
  return model ? model->map_name : StrPrintf("ID=%04x", code);
}

bool ReadMarks(const Context& context, std::uint16_t handle,
               std::array<std::uint8_t, kMarkBytes>& marks) {
  std::optional<SromPort> port = InitOurDevice(context, handle);
  if (!port) return false;
  std::uint16_t address = kMarkAddress;
  return ReadSROM(*port, address, kMarkBytes, marks) != 0;
}

bool WriteMarks(const Context& context, std::uint16_t handle,
                const std::array<std::uint8_t, kMarkBytes>& marks) {
  std::optional<SromPort> port = InitOurDevice(context, handle);
  if (!port) return false;
  std::uint16_t address = kMarkAddress;
  return WriteSROM(*port, address, kMarkBytes, marks) != 0;
}

// Every function of vendor 1011h with one of `codes` as its device ID, each
// at the head of found.DevList; a QS69xx's code comes from its revision.
int FindCodes(Discovery& found, const std::vector<std::uint16_t>& codes) {
  const Context& context = found.context;
  Platform& machine = context.platform();
  if (!VerifyPCI_BIOS(machine)) {
    context.Error("Unable to find PCI BIOS.\n");
    return 0;
  }

  int found_count = 0;
  for (const std::uint16_t entry : codes) {
    for (int index = 0; index < kMaxPciFunctions; ++index) {
      std::uint16_t handle = 0;
      if (!FindPCIDevice(machine, kQuillonVendorId, entry, static_cast<std::uint16_t>(index),
                         handle))
        break;
      std::uint16_t code = entry;
      if (entry == 0x0019) {
        std::uint16_t revision = 0;
        if (!ReadConfigWord(machine, handle, kConfigRevision, revision)) {
          // A snapshot records the controller as it answers, fault and all.
          if (found.keep_unreadable) {
            found.records.push_back(DevInf{handle, entry, 0});
            InsertItem(found.DevList.get(), &found.records.back());
            ++found_count;
            continue;
          }
          // Without its revision the controller's model is not known: it is
          // left out, and the other controllers are found.
          context.Error(
              StrPrintf("Error : The controller at %s is left out: PCI BIOS failed in "
                        "ReadConfigWord. Unable to obtain device data.\n",
                        ControllerLocation(handle).c_str()));
          found.LeftOut.push_back(DevInf{handle, entry, 0});
          continue;
        }
        code = CodeForRevision(static_cast<std::uint8_t>(revision & 0xFF));
      }
      found.records.push_back(DevInf{handle, code, 0});
      InsertItem(found.DevList.get(), &found.records.back());
      ++found_count;
    }
  }

  if (found_count == 0) context.Error("No supported NICs found on this machine\n");
  return found_count;
}

std::vector<std::uint16_t> FamilyCodes() {
  std::vector<std::uint16_t> codes;
  for (const ControllerModel& model : ControllerModels()) codes.push_back(model.code);
  return codes;
}

}  // namespace

std::string ControllerLocation(std::uint16_t handle) {
  return StrPrintf("bus %d, device %d, function %d", GetBusNum(handle), GetDevNum(handle),
                   handle & 7);
}

int FindDevices(Discovery& found) {
  return FindCodes(found, FamilyCodes());
}

int GetDevices(Discovery& found, bool extra_given, std::uint16_t extra_code) {
  List<DevInf>& list = found.DevList;
  std::vector<std::uint16_t> search = FamilyCodes();
  if (extra_given) {
    if (FindModel(extra_code))
      PrintOut(StrPrintf("The CFID 0x%04x is already recognized by the program.\n", extra_code));
    else
      search.push_back(extra_code);
  }

  if (MemoryManagerActive(found.context.platform()) &&
      !found.context.Prompt("EMM386 is on. The machine might hang.\nContinue anyway?"))
    return 0;

  const int found_count = FindCodes(found, search);
  if (found_count == 0) return 0;

  // An operating-system driver bound to a controller drives its CSR9 too and
  // would garble the serial protocol.
  for (ListElement<DevInf>* p = list.get(); !ListEnd(p); p = Next(p)) {
    const DevInf* dev = ItemInfo(p);
    const auto driver = found.context.platform().BoundDriver(dev->handle);
    if (!driver) continue;
    const std::string question = StrPrintf(
        "The controller at %s is in use by the driver %s,\n"
        "which accesses its SROM too. Unload the driver first.\nContinue anyway?",
        ControllerLocation(dev->handle).c_str(), driver->c_str());
    if (!found.context.Prompt(question)) return 0;
  }
  return found_count;
}

const DevInf* FindController(const List<DevInf>& controllers, const PciLocation& location) {
  if (location.domain != 0) return nullptr;  // only domain 0 is reached
  for (ListElement<DevInf>* d = controllers.get(); !ListEnd(d); d = Next(d))
    if (const DevInf* controller = ItemInfo(d); controller && controller->handle == location.handle)
      return controller;
  return nullptr;
}

std::string ControllerLocations(const List<DevInf>& controllers) {
  std::vector<std::uint16_t> handles;
  for (ListElement<DevInf>* d = controllers.get(); !ListEnd(d); d = Next(d))
    if (const DevInf* controller = ItemInfo(d)) handles.push_back(controller->handle);
  std::sort(handles.begin(), handles.end());
  std::string text;
  for (const std::uint16_t handle : handles)
    text += (text.empty() ? "" : ", ") + PciLocationText(handle);
  return text;
}

std::vector<int> ControllerTableDevices(const SromImage& image) {
  const std::size_t count = image.at(kControllerCount);
  if (kControllerTable + kControllerEntryBytes * count >= kSmallSromBytes) return {};
  std::vector<int> devices;
  for (std::size_t i = 0; i < count; ++i)
    devices.push_back(image.at(kControllerTable + kControllerEntryBytes * i));
  return devices;
}

namespace {

// The controller that `handle` names, when it is not grouped yet.
DevInf* UngroupedController(List<DevInf>& dev_list, std::uint16_t handle) {
  for (ListElement<DevInf>* q = dev_list.get(); !ListEnd(q); q = Next(q)) {
    DevInf* candidate = ItemInfo(q);
    if (!candidate->grouped && candidate->handle == handle) return candidate;
  }
  return nullptr;
}

// Fills `group` with the controllers that the controller table read by
// `current` names: false (the group emptied, its members ungrouped again)
// when one of them is missing, or `current` is not among them.
bool GroupByTable(List<DevInf>& dev_list, DevInf* current, const std::vector<int>& devices,
                  DevGroup& group) {
  bool complete = true;
  for (std::size_t i = 0; i < devices.size() && complete; ++i) {
    DevInf* member = UngroupedController(dev_list, SetDevNum(current->handle, devices[i]));
    if (member) {
      InsertItem(group.get(), member);
      member->grouped = 1;
    } else {
      complete = false;
    }
  }
  // The controller that read the table must be one of its entries, or the
  // table does not describe the SROM this controller reaches.
  if (complete && !current->grouped) complete = false;
  if (complete) return true;
  for (ListElement<DevInf>* q = group.get(); !ListEnd(q); q = Next(q)) ItemInfo(q)->grouped = 0;
  group = NewList<DevInf>();
  return false;
}

// A controller that could not read its SROM itself but is listed in a table
// that another one read belongs to that group already: reported, and no
// longer counted as unread. Empties the list of controllers.
void ReportUnreadInTables(Discovery& found) {
  ListElement<DevInf>* p = found.DevList.get();
  while (!ListEnd(p)) {
    const DevInf* dev = ItemInfo(p);
    if (!dev->grouped) {
      p = Next(p);
      continue;
    }
    const auto unread =
        std::find_if(found.Unread.begin(), found.Unread.end(),
                     [dev](const UnreadSrom& u) { return u.handle == dev->handle; });
    if (unread != found.Unread.end()) {
      found.context.Error(
          StrPrintf("Warning : The controller at %s cannot read its SROM (%s);\n"
                    "          it is grouped by the controller table that another one read.\n",
                    ControllerLocation(dev->handle).c_str(), unread->reason.c_str()));
      found.Unread.erase(unread);
    }
    RemoveItem(p);
  }
}

}  // namespace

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
    bool read = false;
    {
      // The controller is named when its failure is reported.
      HeldMessages held;
      read = ReadWholeSROM(found.context.With(held), current->handle, image).has_value();
      if (!read) found.Unread.push_back({current->handle, held.Reason()});
    }
    if (!read) {
      p = Next(p);
      continue;
    }
    const bool crc_valid = CheckCRC(image) != 0;
    if (!crc_valid && !IsFormVerIntermediate1(image)) {
      found.Invalid.push_back({current->handle, image});
      p = Next(p);
      continue;
    }

    DevGroup& group = NewGroup(found);
    const std::vector<int> devices = ControllerTableDevices(image);
    const bool alone =
        !crc_valid || devices.size() <= 1 || !GroupByTable(dev_list, current, devices, group);
    if (alone) InsertItem(group.get(), current);
    current->grouped = 1;
    InsertItem(rom_list.get(), &group);
    RemoveItem(p);
  }

  ReportUnreadInTables(found);
  return 1;
}

namespace {

using Marks = std::array<std::uint8_t, kMarkBytes>;

// One controller that GroupDevices groups: what its SROM held before any
// mark, and how far it got.
struct Probe {
  DevInf* dev = nullptr;
  SromImage contents{};
  Marks saved{};          // bytes 108-117 as they were
  bool marked = false;    // its SROM reads like another one's: told apart by marks
  bool left_out = false;  // its failure has been reported
  std::size_t group = 0;  // index of its group
};

// Reports a controller left out of every group. `reason` says what failed,
// `messages` what the SROM access said (HeldMessages::Reason).
void LeaveOut(const Context& context, Probe& probe, const char* reason,
              const std::string& messages) {
  probe.left_out = true;
  std::string why = reason;
  if (!messages.empty()) why += " (" + messages + ")";
  context.Error(StrPrintf("Error : The SROM of the controller at %s is left out: %s.\n",
                          ControllerLocation(probe.dev->handle).c_str(), why.c_str()));
}

// Runs one SROM access with its messages held back: true when it succeeded,
// else `messages` holds what it said.
template <typename Access>
bool Held(const Context& context, std::string& messages, Access access) {
  HeldMessages held;
  const bool ok = access(context.With(held));
  if (!ok) messages = held.Reason();
  return ok;
}

// Gives an SROM its bytes 108-117 back through `probe`'s controller: true
// when they were written, or read back as they were.
bool RestoreMarks(const Context& context, const Probe& probe) {
  SilentUi silent;
  const Context quiet = context.With(silent);
  if (WriteMarks(quiet, probe.dev->handle, probe.saved)) return true;
  Marks now{};
  return ReadMarks(quiet, probe.dev->handle, now) && now == probe.saved;
}

// Every controller to be grouped, with what its SROM holds as GroupWParse
// read it: one it could not read is not tried again, one it read is not
// read twice. A controller whose SROM cannot be read is left out.
std::vector<Probe> ReadProbes(Discovery& found) {
  std::vector<Probe> probes;
  for (ListElement<DevInf>* p = found.DevList.get(); !ListEnd(p); p = Next(p))
    probes.push_back(Probe{.dev = ItemInfo(p)});
  for (Probe& probe : probes) {
    const auto unread =
        std::find_if(found.Unread.begin(), found.Unread.end(),
                     [&probe](const UnreadSrom& u) { return u.handle == probe.dev->handle; });
    std::string messages;
    if (unread != found.Unread.end()) {
      LeaveOut(found.context, probe, "it cannot be read", unread->reason);
      continue;
    }
    const auto read =
        std::find_if(found.Invalid.begin(), found.Invalid.end(),
                     [&probe](const InvalidSrom& i) { return i.handle == probe.dev->handle; });
    if (read != found.Invalid.end()) {
      probe.contents = read->contents;
    } else if (!Held(found.context, messages, [&](const Context& held) {
                 return ReadWholeSROM(held, probe.dev->handle, probe.contents).has_value();
               })) {
      LeaveOut(found.context, probe, "it cannot be read", messages);
      continue;
    }
    std::copy_n(probe.contents.begin() + kMarkAddress, kMarkBytes, probe.saved.begin());
  }
  return probes;
}

// SROMs that read differently are different SROMs: only controllers whose
// SROMs read alike can share one, and only they are marked. Their indices
// into `probes`, in list order.
std::vector<std::size_t> ProbesToMark(std::vector<Probe>& probes) {
  std::vector<std::size_t> marking;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    if (probes[i].left_out) continue;
    for (std::size_t j = 0; j < probes.size() && !probes[i].marked; ++j)
      probes[i].marked =
          j != i && !probes[j].left_out && ReadAlike(probes[i].contents, probes[j].contents);
    if (probes[i].marked) marking.push_back(i);
  }
  return marking;
}

// Gives every marked SROM its bytes 108-117 back; one that keeps a mark is
// reported and its controller left out.
void RestoreAllMarks(const Context& context, std::vector<Probe>& probes,
                     const std::vector<std::size_t>& marking) {
  for (const std::size_t i : marking) {
    Probe& probe = probes[i];
    if (RestoreMarks(context, probe)) continue;
    context.Error(StrPrintf("Warning : Bytes 108-117 of the SROM at %s could not be restored.\n",
                            ControllerLocation(probe.dev->handle).c_str()));
    if (!probe.left_out) LeaveOut(context, probe, "its bytes 108-117 could not be restored", "");
  }
}

// Each marked controller clears the mark words of the SROM it reaches.
void ClearMarkWords(const Context& context, std::vector<Probe>& probes,
                    const std::vector<std::size_t>& marking) {
  const Marks zeros{};
  for (const std::size_t i : marking) {
    std::string messages;
    if (!Held(context, messages,
              [&](const Context& held) { return WriteMarks(held, probes[i].dev->handle, zeros); }))
      LeaveOut(context, probes[i], "the grouping marks cannot be written into it", messages);
  }
}

// Each controller leaves its number (its place in `marking`, from 1) in the
// first free mark word of the SROM it reaches, reading the words one by one.
// False (after the message) when an SROM has no free word left: more
// controllers reach it than the marks can tell apart.
bool LeaveMarks(const Context& context, std::vector<Probe>& probes,
                const std::vector<std::size_t>& marking) {
  for (std::size_t k = 0; k < marking.size(); ++k) {
    Probe& probe = probes[marking[k]];
    if (probe.left_out) continue;
    std::string messages;
    std::size_t slot = 0;
    std::optional<SromPort> port;
    const bool read = Held(context, messages, [&](const Context& held) {
      port = InitOurDevice(held, probe.dev->handle);
      if (!port) return false;
      for (; slot < kMarkWords; ++slot) {
        std::array<std::uint8_t, 2> word{};
        std::uint16_t address = static_cast<std::uint16_t>(kMarkAddress + 2 * slot);
        if (!ReadSROM(*port, address, word.size(), word)) return false;
        if ((word[0] | word[1]) == 0) break;
      }
      return true;
    });
    if (!read) {
      LeaveOut(context, probe, "the grouping marks cannot be read back from it", messages);
      continue;
    }
    if (slot == kMarkWords) {
      context.Error("Too many devices connected to the same SROM.");
      return false;
    }
    const auto counter = static_cast<std::uint16_t>(k + 1);
    const std::array<std::uint8_t, 2> mark{static_cast<std::uint8_t>(counter & 0xFF),
                                           static_cast<std::uint8_t>(counter >> 8)};
    if (!Held(context, messages, [&](const Context& held) {
          port->context = held;
          std::uint16_t address = static_cast<std::uint16_t>(kMarkAddress + 2 * slot);
          return WriteSROM(*port, address, mark.size(), mark) != 0;
        }))
      LeaveOut(context, probe, "the grouping marks cannot be written into it", messages);
  }
  return true;
}

// The controllers whose marks the SROM of the marked probe `i` holds, in
// mark order; nothing (the controller left out) when the marks cannot be
// read or are not what was written.
std::optional<std::vector<std::size_t>> MembersByMarks(const Context& context,
                                                       std::vector<Probe>& probes,
                                                       const std::vector<std::size_t>& marking,
                                                       std::size_t i) {
  Probe& probe = probes[i];
  Marks marks{};
  std::string messages;
  if (!Held(context, messages,
            [&](const Context& held) { return ReadMarks(held, probe.dev->handle, marks); })) {
    LeaveOut(context, probe, "the grouping marks cannot be read back from it", messages);
    return std::nullopt;
  }
  std::vector<std::size_t> members;
  bool consistent = true;
  for (std::size_t slot = 0; slot < kMarkWords && consistent; ++slot) {
    const unsigned k = marks[2 * slot] | (marks[2 * slot + 1] << 8);
    if (k == 0) break;
    consistent = k <= marking.size();
    if (consistent) members.push_back(marking[k - 1]);
  }
  // A mark that no controller wrote, or its own mark missing: the SROM
  // does not hold what was written into it.
  if (!consistent || std::find(members.begin(), members.end(), i) == members.end()) {
    LeaveOut(context, probe, "it does not hold the grouping marks written into it", "");
    return std::nullopt;
  }
  return members;
}

// The groups: every controller that is not marked stands alone; a marked
// one reports the controllers whose marks its SROM holds, unless one of
// them has reported it already. Members in mark order; each probe's group
// is its index here.
std::vector<std::vector<std::size_t>> GroupsByMarks(const Context& context,
                                                    std::vector<Probe>& probes,
                                                    const std::vector<std::size_t>& marking) {
  std::vector<std::vector<std::size_t>> groups;
  std::vector<bool> placed(probes.size(), false);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    if (probes[i].left_out || placed[i]) continue;
    std::vector<std::size_t> members = {i};
    if (probes[i].marked) {
      std::optional<std::vector<std::size_t>> marked = MembersByMarks(context, probes, marking, i);
      if (!marked) continue;
      members = std::move(*marked);
    }
    for (const std::size_t m : members) {
      if (placed[m] || probes[m].left_out) continue;
      placed[m] = true;
      probes[m].group = groups.size();
    }
    groups.push_back(std::move(members));
  }
  return groups;
}

// Into ROMList in list order, each group where its first member (in list
// order) stands, its controllers in discovery order; the controllers left
// out into LeftOut.
void InsertGroups(Discovery& found, const std::vector<Probe>& probes,
                  const std::vector<std::vector<std::size_t>>& groups) {
  std::vector<bool> inserted(groups.size(), false);
  for (const Probe& probe : probes) {
    if (probe.left_out) {
      found.LeftOut.push_back(*probe.dev);
      continue;
    }
    if (inserted[probe.group]) continue;
    inserted[probe.group] = true;
    DevGroup& group = NewGroup(found);
    for (const std::size_t m : groups[probe.group])
      if (!probes[m].left_out && probes[m].group == probe.group)
        InsertItem(group.get(), probes[m].dev);
    InsertItem(found.ROMList.get(), &group);
  }
}

}  // namespace

int GroupDevices(Discovery& found) {
  std::vector<Probe> probes = ReadProbes(found);
  if (probes.empty()) return 1;
  const Context& context = found.context;
  const std::vector<std::size_t> marking = ProbesToMark(probes);
  ClearMarkWords(context, probes, marking);
  if (!LeaveMarks(context, probes, marking)) {
    RestoreAllMarks(context, probes, marking);
    return 0;
  }
  const std::vector<std::vector<std::size_t>> groups = GroupsByMarks(context, probes, marking);
  RestoreAllMarks(context, probes, marking);
  InsertGroups(found, probes, groups);
  while (!ListEnd(found.DevList.get())) RemoveItem(found.DevList.get());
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
      // Nine blanks match the width of the SROM number column, which only the first controller of
      // a group fills.
      if (!first) map += "         ";
      first = false;
      map += StrPrintf("%7s   %23d   %10d\n", ModelName(dev->code).c_str(), GetDevNum(dev->handle),
                       GetBusNum(dev->handle));
    }
    // A group without controllers still needs its line ended after the number.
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
      name =
          StrPrintf("Quillon Semiconductor %s DevNum=%d", model->map_name, GetDevNum(dev->handle));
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

int VerifySROM(const Context& context, const SromImage& image, const DevGroup& group,
               const SromProgress& progress) {
  for (ListElement<DevInf>* p = group.get(); !ListEnd(p); p = Next(p)) {
    std::optional<SromPort> port = InitOurDevice(context, ItemInfo(p)->handle);
    if (!port) return 0;
    port->Progress = progress;
    if (!VerifyDev(*port, image)) return 0;
  }
  return 1;
}

// An address of all FFh bytes marks the end of the range: it is left unchanged and 0 is returned.
// Otherwise the address moves on by the number of controllers.
int IncrAddr(IeeeAddr& address, int controller_count) {
  bool all_ones = true;
  for (const auto byte : address) all_ones = all_ones && byte == 0xFF;
  if (all_ones) return 0;
  AddToAddr(address, static_cast<unsigned>(controller_count));
  return 1;
}

// Byte 5 is the least significant. Adding 3 to an address ending in 10 FE gives FEh + 3 = 101h, so
// byte 5 becomes 01 and the carry turns byte 4 into 11.
void AddToAddr(IeeeAddr& address, unsigned count) {
  unsigned carry = count;
  for (int i = 5; i >= 0 && carry != 0; --i) {
    const unsigned sum = address[static_cast<std::size_t>(i)] + carry;
    address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum & 0xFF);
    carry = sum >> 8;
  }
  // A carry out of byte 0 means the address space is used up. Filling with FFh instead of wrapping
  // to low addresses makes the next IncrAddr return 0.
  if (carry != 0) address.fill(0xFF);
}

}  // namespace srom
