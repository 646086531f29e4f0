// The reader of the simulated machine's file (docs/machine-file.md): JSON
// with hexadecimal strings for the numbers the system writes in hex. It
// checks every field and names the first fault it finds, loads each SROM's
// image file, and describes the machine for the bus model to build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine_file_error.h"
#include "sim_eeprom.h"

namespace srom::platform {

// One SROM of the file, with the words its image file holds.
struct SromDescription {
  std::string name;
  std::filesystem::path image;  // the image file, relative names made absolute to the machine file
  EepromPart part = EepromPart::k93LC46B;
  std::vector<std::uint16_t> words;
  std::uint64_t write_cycle_ns = 0;
  EepromFaults faults;
};

// One PCI function of the controller family.
struct ControllerDescription {
  std::uint16_t handle() const {
    return static_cast<std::uint16_t>((bus << 8) | (device << 3) | function);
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
  std::string srom;  // the name of an entry of MachineDescription::sroms
};

// What one reading of the host's nanosecond clock costs, in virtual
// nanoseconds, unless the machine file says otherwise: CLOCK_MONOTONIC
// through the vDSO on a TSC clock source of a typical host. 840 ns is no
// whole number of such readings, so the reading that ends a wait lies past
// the deadline, as it does for real: a wait is 24 readings, 912 ns.
inline constexpr std::uint64_t kDefaultClockReadNs = 38;
inline constexpr std::uint64_t kMostClockReadNs = 100000;

struct MachineDescription {
  bool pci_bios = true;
  bool memory_manager = false;
  std::uint64_t clock_read_ns = kDefaultClockReadNs;
  std::vector<SromDescription> sroms;              // by name
  std::vector<ControllerDescription> controllers;  // ascending bus, device, function
};

// Reads and checks the machine file at `path`; throws MachineFileError.
MachineDescription ReadMachineFile(const std::string& path);

}  // namespace srom::platform
