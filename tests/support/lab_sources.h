// The bundled templates and lab SROMs as the editor decodes them: each
// source is a template with its topology file, or a board's SROM as the
// simulated part keeps it, with the codes of the controllers that share it.
// Shared by the adapter window tests and the dialogs' fuzz target; needs
// SOURCE_DIR (the checkout) defined by the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "device_list.h"
#include "editor_state.h"
#include "template_files.h"

namespace lab_sources {

inline std::string LabPath(const std::string& name) {
  return std::string(SOURCE_DIR) + "/examples/lab/" + name;
}

struct Source {
  std::string image;                 // under examples/lab
  std::string topology;              // a template's topology file, or empty
  std::vector<std::uint16_t> codes;  // a board's controllers
};

inline const std::vector<Source>& AllSources() {
  static const std::vector<Source> sources = {
      {"templates/qs6601.txt", "templates/qs6601.top", {}},
      {"templates/qs6700.txt", "templates/qs6700.top", {}},
      {"templates/qs6900.txt", "templates/qs6900.top", {}},
      {"templates/qs6950-4k.txt", "templates/qs6950-4k.top", {}},
      {"templates/qs6950-magic.txt", "templates/qs6950-magic.top", {}},
      {"qs6700.srom", "", {0x0009}},
      {"qs6900.srom", "", {0x2019, 0x2019}},
  };
  return sources;
}

// Reads a source into a state whose flags and header record are reset (as
// Load or Read Device start), then decodes it: true once it decoded.
inline bool ReadAndDecode(const Source& source, tessera::EditorState& state) {
  using namespace tessera;
  if (!source.topology.empty()) {
    if (ReadImageFile(state.flags, LabPath(source.image), state.SROMContents) != 1) return false;
    state.flags.DataMode = 0;
    if (ReadTopologyFile(state.flags, LabPath(source.topology), "r", state.LoadedList) != 1)
      return false;
  } else {
    // A board's SROM as the simulated part keeps it: one byte a line.
    std::ifstream in(LabPath(source.image));
    state.SROMContents = {};
    std::string line;
    for (std::size_t i = 0; i < state.SROMContents.size() && std::getline(in, line); ++i)
      state.SROMContents[i] = static_cast<std::uint8_t>(std::stoul(line, nullptr, 16));
    state.flags.DataMode = 1;
    for (std::uint16_t code : source.codes) state.LoadedList.push_back(MakeDevice(code, 0));
  }
  state.CurrInfo.devices = &state.LoadedList;
  return GetROMForm(state.flags, state.SROMContents, state.CurrInfo) == 1;
}

}  // namespace lab_sources
