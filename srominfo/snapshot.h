// The machine snapshot: what a machine's controllers and SROMs are, read
// through the platform operations only, written as a simulated machine (a
// machine file with one image file per SROM) that the programs run on with
// SROM_MACHINE, so that a field problem can be reproduced elsewhere.
//
// Reading never writes to an SROM: only READ commands reach the parts (and
// the size probe, which is a READ left unfinished). The power-mode register
// is woken for each read and given back, as every read of the programs does.
//
// Which controllers share one SROM is taken from what can be read: the
// controller table of a valid SROM, as the programs group (and only where
// the controllers it names read the very same bytes), and the table of an
// SROM whose checksum is bad where every controller it names reads those
// same bytes. A controller whose SROM says nothing about sharing (blank, or
// no usable table) gets an SROM of its own: telling otherwise would take
// writing marks into the SROMs, as burnline does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "utildefs.h"

namespace srominfo {

// One controller as the machine file describes it.
struct SnapshotController {
  std::uint16_t handle = 0;  // bus in bits 8-15, device in 3-7, function in 0-2
  std::uint16_t code = 0;    // controller code, for the report
  std::uint16_t device_id = 0;
  std::uint8_t revision = 0;
  std::uint16_t io_base = 0;
  std::uint16_t cfdd = 0;  // upper CFDD half as found, before any access
  std::vector<std::string> faults;
  std::size_t srom = 0;  // index into MachineSnapshot::sroms
};

// How the controllers of an SROM were found to share it.
enum class Sharing {
  kAlone,           // one controller, its SROM naming no other
  kValidTable,      // the controller table of a valid image
  kCorruptedTable,  // the table of an image with a bad checksum, read alike by all it names
  kUnknown,         // no usable table: sharing cannot be told by reading
};

struct SnapshotSrom {
  std::string name;                         // also the image file's name without ".srom"
  bool big = false;                         // 93C66 (256 words), else 93LC46B (64 words)
  std::optional<srom::SromImage> contents;  // nothing: could not be read
  std::vector<std::string> faults;
  Sharing sharing = Sharing::kAlone;
};

struct MachineSnapshot {
  std::vector<SnapshotController> controllers;  // ascending bus, device, function
  std::vector<SnapshotSrom> sroms;              // by their first controller
};

// Reads the machine that `machine` runs on. Nothing after a message
// (discovery found nothing, or was refused).
std::optional<MachineSnapshot> ReadMachine(const srom::Context& machine);

// The machine file of a snapshot, its image files named "<srom name>.srom".
nlohmann::ordered_json MachineJson(const MachineSnapshot& snapshot);

// Writes the machine file and the image files into `dir`, which is made
// when missing and must otherwise be an empty folder. Nothing is followed
// through a link and nothing is overwritten; after a failure (message
// written) the files written so far are removed again, and a folder made
// for the snapshot too.
bool WriteSnapshot(const MachineSnapshot& snapshot, const std::string& dir);

// The lines that tell the user what was written.
void PrintSnapshotReport(const MachineSnapshot& snapshot, const std::string& dir, std::FILE* out);

}  // namespace srominfo
