/*
 * Collects controllers and SROMs in memory, then writes them as a machine description and text
 * image files into the lab's temporary directory. Burnline runs there against that description,
 * and the SROM contents are read back from the same image files. Write therefore has to come after
 * the last change to the lab and before a run. The free functions build test images and convert
 * bytes to and from the one-byte-per-line text.
 */
#include "sim_lab.h"

#include <cstdio>
#include <fstream>

#include "crc.h"
#include "oldform.h"

using namespace srom;

SimLab::SimLab() = default;

// The default base depends on how many controllers were added before: the first gets e000, the
// third e200. The returned reference points into a vector, so another AddController may invalidate
// it.
LabController& SimLab::AddController(LabController controller) {
  if (controller.io_base.empty()) {
    char base[8];
    std::snprintf(base, sizeof base, "%04x",
                  0xe000 + 0x100 * static_cast<int>(controllers_.size()));
    controller.io_base = base;
  }
  controllers_.push_back(std::move(controller));
  return controllers_.back();
}

// As with AddController, the reference is good only until the next SROM is added.
LabSrom& SimLab::AddSrom(LabSrom srom) {
  sroms_.push_back(std::move(srom));
  return sroms_.back();
}

std::string SimLab::Write() {
  nlohmann::json machine = {{"pci_bios", true}, {"memory_manager", false}};
  machine["controllers"] = nlohmann::json::array();
  for (const auto& c : controllers_) {
    machine["controllers"].push_back({{"bus", c.bus},
                                      {"device", c.device},
                                      {"function", c.function},
                                      {"device_id", c.device_id},
                                      {"revision", c.revision},
                                      {"io_base", c.io_base},
                                      {"cfdd", c.cfdd},
                                      {"srom", c.srom},
                                      {"faults", c.faults}});
  }
  machine["sroms"] = nlohmann::json::object();
  for (const auto& s : sroms_) {
    const std::string file = s.name + ".srom";
    machine["sroms"][s.name] = {{"part", s.part},
                                {"image", file},
                                {"write_cycle_us", s.write_cycle_us},
                                {"faults", s.faults}};
    // A part without an image is still named in the description, but gets no file here.
    if (s.image) WriteFile(dir_ / file, ImageText(*s.image));
  }
  // Copied last, so an extra field replaces a default of the same name, such as pci_bios.
  for (const auto& [key, value] : extra_.items()) machine[key] = value;
  const std::string path = dir_ / "machine.json";
  WriteFile(path, machine.dump(2));
  return path;
}

// With no file, a known part reads as blank: 512 bytes of FFh for a 93C66, 128 for other parts. An
// unknown name without a file gives an empty vector.
std::vector<std::uint8_t> SimLab::SromBytes(const std::string& name) const {
  const std::string file = dir_ / (name + ".srom");
  if (!FileExists(file)) {
    for (const auto& s : sroms_)
      if (s.name == name) return std::vector<std::uint8_t>(s.part == "93C66" ? 512 : 128, 0xFF);
  }
  return ParseLines(ReadFile(file));
}

ProgramResult SimLab::Burnline(const std::vector<std::string>& args,
                               const std::string& input) const {
  ProgramRun run;
  run.program = BURNLINE_PATH;
  run.args = args;
  run.input = input;
  run.cwd = dir_.path();
  run.env["SROM_MACHINE"] = dir_ / "machine.json";
  run.unset_env = {"SROM_MACHINE_TRACE"};
  return RunProgram(run);
}

// Each controller has a three-byte entry from byte 26, and all entries point to the same leaf. For
// two controllers the entries fill bytes 26-31 and the leaf starts at 27 + 3 * 2 = 33.
std::vector<std::uint8_t> ValidImage(const std::vector<int>& device_numbers,
                                     const IeeeAddr& address, std::size_t size) {
  SromImage image{};
  image[18] = 4;
  image[19] = static_cast<std::uint8_t>(device_numbers.size());
  for (std::size_t i = 0; i < 6; ++i) image[20 + i] = address[i];
  const std::size_t leaf = 27 + 3 * device_numbers.size();
  for (std::size_t i = 0; i < device_numbers.size(); ++i) {
    // A lone controller is stored as device number 0, whatever number was passed.
    image[26 + 3 * i] =
        device_numbers.size() == 1 ? 0 : static_cast<std::uint8_t>(device_numbers[i]);
    // The leaf offset is stored low byte first.
    image[27 + 3 * i] = static_cast<std::uint8_t>(leaf & 0xFF);
    image[28 + 3 * i] = static_cast<std::uint8_t>(leaf >> 8);
  }
  // A small info leaf: connection type, control byte, no blocks.
  image[leaf] = 0x00;
  image[leaf + 1] = 0x08;
  image[leaf + 2] = 0x1F;
  image[leaf + 3] = 0x00;
  // The CRC covers bytes 0-125, so it must be computed after every other field is set.
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  // A `size` below 128 would cut off the CRC; bytes past 128 are zero.
  return std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<long>(size));
}

// `size` must be at least kLegacyBytes, since the whole legacy block is copied in.
std::vector<std::uint8_t> LegacyImage(const IeeeAddr& address, std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0xFF);
  std::array<std::uint8_t, kLegacyBytes> legacy{};
  FillLegacyBuf(legacy, address);
  std::copy(legacy.begin(), legacy.end(), bytes.begin());
  return bytes;
}

// Two digits, the line end and the terminating null exactly fill the four-byte buffer; 10 becomes
// "0a" and a line end.
std::string ImageText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char line[4];
  for (const auto byte : bytes) {
    std::snprintf(line, sizeof line, "%02x\n", byte);
    text += line;
  }
  return text;
}

// Empty lines are skipped and the last line needs no line end. Text that is not hexadecimal makes
// stoul throw.
std::vector<std::uint8_t> ParseLines(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty()) bytes.push_back(static_cast<std::uint8_t>(std::stoul(line, nullptr, 16)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return bytes;
}
