// Builds simulated machines for tests: controllers, SROMs and their image
// files in a temporary directory, and reads the SROMs back afterwards.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "run_program.h"
#include "utildefs.h"

struct LabController {
  int bus = 0, device = 0, function = 0;
  std::string device_id = "0009";
  std::string revision = "00";
  std::string io_base;  // empty: assigned
  std::string cfdd = "0000";
  std::string srom;
  std::vector<std::string> faults;
};

struct LabSrom {
  std::string name;
  std::string part = "93LC46B";
  std::optional<std::vector<std::uint8_t>> image;  // nothing: blank part, no file
  int write_cycle_us = 2000;
  nlohmann::json faults = nlohmann::json::array();
};

class SimLab {
 public:
  SimLab();
  LabController& AddController(LabController controller);
  LabSrom& AddSrom(LabSrom srom);
  nlohmann::json& extra() { return extra_; }  // top-level fields (pci_bios, ...)

  // Writes machine.json and the image files; returns the machine file path.
  std::string Write();
  const std::string& dir() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_ / name; }
  // The bytes the simulated SROM holds now (read from its image file).
  std::vector<std::uint8_t> SromBytes(const std::string& name) const;

  // Runs burnline in the lab's directory against its machine.
  ProgramResult Burnline(const std::vector<std::string>& args, const std::string& input = "") const;

 private:
  TempDir dir_;
  std::vector<LabController> controllers_;
  std::vector<LabSrom> sroms_;
  nlohmann::json extra_ = nlohmann::json::object();
};

// A valid 1K image: format 4, `device_numbers.size()` controllers sharing one
// small leaf, the address at 20-25, the ROM CRC at 126-127.
std::vector<std::uint8_t> ValidImage(const std::vector<int>& device_numbers,
                                     const srom::IeeeAddr& address, std::size_t size = 128);
// The legacy address-ROM layout of `address` followed by FFh bytes.
std::vector<std::uint8_t> LegacyImage(const srom::IeeeAddr& address, std::size_t size = 128);
// "%02x\n" lines.
std::string ImageText(const std::vector<std::uint8_t>& bytes);
// Reads "%02x\n" lines back.
std::vector<std::uint8_t> ParseLines(const std::string& text);
