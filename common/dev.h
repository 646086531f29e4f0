// Discovery of the family's controllers on the PCI bus and the grouping of
// the controllers that share one SROM: by the controller table of a valid
// SROM, else by temporary marks written into the SROMs. Also the SROM map,
// the SROM description of the operation log, write verification through
// every controller of an SROM. What discovery finds is a value its caller
// owns.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "controller_models.h"
#include "list.h"
#include "pci_location.h"
#include "srom.h"
#include "utildefs.h"

namespace srom {

// One discovered controller.
struct DevInf {
  std::uint16_t handle = 0;   // PCI location handle
  std::uint16_t code = 0;     // controller code: device ID, revision class above
  std::uint16_t grouped = 0;  // used while grouping
};

using DevGroup = List<DevInf>;  // the controllers of one SROM

// A controller whose SROM could not be read while grouping, and the
// messages of that attempt in one line (HeldMessages::Reason).
struct UnreadSrom {
  std::uint16_t handle = 0;
  std::string reason;
};

// A controller whose SROM GroupWParse read but found holding no valid image
// (blank, or neither format), with what it read.
struct InvalidSrom {
  std::uint16_t handle = 0;
  SromImage contents{};
};

// What discovery found: the controllers and the SROM groups they form. It
// owns every record and every group, and the lists point into it, so it can
// be moved but not copied. It carries the context (platform and user
// interface) that the discovery and the grouping run on.
struct Discovery {
  explicit Discovery(const Context& context) : context(context) {}

  Context context;
  List<DevInf> DevList = NewList<DevInf>();      // controllers not in a group (yet)
  List<DevGroup> ROMList = NewList<DevGroup>();  // one group per SROM
  // Controllers of DevList whose SROM GroupWParse could not read.
  std::vector<UnreadSrom> Unread;
  // Those it read and left for GroupDevices: it needs not read them again.
  std::vector<InvalidSrom> Invalid;
  // Controllers that GroupDevices left out of every group, because their
  // SROM could not be read or marked (each reported with its reason).
  std::vector<DevInf> LeftOut;

  // A controller of device 0019h whose revision cannot be read has no known
  // code: discovery leaves it out (message written) unless `keep_unreadable`
  // is set, as by a caller that only describes the machine; then it is
  // listed with the code 0019h.
  bool keep_unreadable = false;

  // The owners of the records and groups; a deque never moves its elements.
  std::deque<DevInf> records;
  std::deque<DevGroup> groups;
};

// PCI location handle helpers.
inline int GetBusNum(std::uint16_t h) {
  return (h >> 8) & 0xFF;
}
inline int GetDevNum(std::uint16_t h) {
  return (h >> 3) & 0x1F;
}
inline std::uint16_t SetDevNum(std::uint16_t h, int d) {
  return static_cast<std::uint16_t>((h & ~0x00F8u) | ((static_cast<unsigned>(d) & 0x1Fu) << 3));
}

// "bus 1, device 4, function 0": where a controller is, in messages.
std::string ControllerLocation(std::uint16_t handle);

// Finds the controllers (the eight codes, plus an extra device ID when
// given) and inserts a record for each at the head of found.DevList; returns
// the number found, 0 on failure (message written).
int GetDevices(Discovery& found, bool extra_given, std::uint16_t extra_code);
// The enumeration of GetDevices alone: the controllers of the family, found
// by their PCI configuration space only (no question asked, no CSR and no
// SROM touched); the number found, 0 on failure (message written).
int FindDevices(Discovery& found);
// The controller at `location` among `controllers`, or nullptr.
const DevInf* FindController(const List<DevInf>& controllers, const PciLocation& location);
// The locations of `controllers` in ascending order: "00:06.0, 00:0b.0".
std::string ControllerLocations(const List<DevInf>& controllers);
// The device numbers that the controller table of `image` lists, in its
// order (one entry per controller wired to the SROM); empty when the count
// byte says more entries than the small SROM holds.
std::vector<int> ControllerTableDevices(const SromImage& image);
// Groups the controllers of found.DevList whose SROM holds a valid
// controller table (or stands alone in a valid or legacy image) into
// found.ROMList; the controllers left in DevList could not be grouped so.
// The messages of an SROM that cannot be read are held back and kept in
// found.Unread; a controller that could not read its own SROM but joins the
// group of a table that lists it is named in a warning.
int GroupWParse(Discovery& found);
// Groups the rest: a controller whose SROM reads unlike every other one's
// has an SROM of its own; those whose SROMs read alike are told apart by
// temporary marks written into bytes 108-117 of their SROMs (and put back).
// A controller whose SROM cannot be read or marked is left out (named, with
// the reason, in found.LeftOut) and the others are grouped; 0 only when more
// controllers mark one SROM than it has mark words. DevList is empty
// afterwards.
int GroupDevices(Discovery& found);

void PrintSROMs(const List<DevGroup>& rom_list);
// Describes an SROM for the log.
std::string SROMName(const DevGroup& group);

// 1 when the SROM behind `port` holds `image` (as many bytes as the SROM has).
int VerifyDev(SromPort& port, const SromImage& image);
// 1 when every controller of `group`, each selected in turn in `context`,
// sees `image`; `progress` follows each controller's read.
int VerifySROM(const Context& context, const SromImage& image, const DevGroup& group,
               const SromProgress& progress = {});

// Adds `controller_count` (the controllers of the board programmed last) to
// the address as a 48-bit number; 0 (unchanged) when it was
// FF-FF-FF-FF-FF-FF.
int IncrAddr(IeeeAddr& address, int controller_count);
// Adds `count` to the address as a 48-bit number, byte 0 most significant;
// past the top it stops at FF-FF-FF-FF-FF-FF, a multicast address that is
// never handed out, instead of starting again from 0.
void AddToAddr(IeeeAddr& address, unsigned count);

}  // namespace srom
