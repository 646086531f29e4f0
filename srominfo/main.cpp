// srominfo: prints what an SROM image holds, decoded as the editor decodes
// it, for scripts and for engineers at a shell. It never asks and never
// writes to an SROM.
//
//   srominfo [--json] [--rebuild FILE] IMAGE [TOPOLOGY]
//   srominfo [--json] [--rebuild FILE] srom=N
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dev.h"
#include "device_list.h"
#include "editor_state.h"
#include "image_file.h"
#include "report.h"
#include "report_ui.h"
#include "srom_list.h"
#include "srom_size.h"
#include "strfmt.h"
#include "template_files.h"

namespace srominfo {

using namespace tessera;

namespace {

constexpr const char* kUsage =
    "usage: srominfo [--json] [--rebuild FILE] IMAGE [TOPOLOGY]\n"
    "       srominfo [--json] [--rebuild FILE] srom=N\n"
    "Decodes an SROM image file against its topology file (IMAGE with everything\n"
    "from its first \".\" replaced by \".top\" when not given), or SROM number N of\n"
    "the machine as the editor lists them, and prints what it holds.\n"
    "  --json          print one JSON document instead of text\n"
    "  --rebuild FILE  write the image the editor would write from the decoded data\n"
    "Exit status: 0 decoded, 1 not decoded, 2 usage error.\n";

struct Options {
  bool json = false;
  std::optional<std::string> rebuild;
  std::optional<int> srom;
  std::string image;
  std::optional<std::string> topology;
};

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--rebuild") {
      if (++i >= argc) return std::nullopt;
      options.rebuild = argv[i];
    } else if (arg.rfind("srom=", 0) == 0) {
      const std::string number = arg.substr(5);
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
          number.size() > 4)
        return std::nullopt;
      options.srom = std::stoi(number);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return std::nullopt;
    } else {
      positional.push_back(arg);
    }
  }
  if (options.srom ? !positional.empty() : (positional.empty() || positional.size() > 2))
    return std::nullopt;
  if (!options.srom) {
    options.image = positional[0];
    if (positional.size() == 2) options.topology = positional[1];
  }
  return options;
}

// The notices the editor gives when it lists the media of each PHY.
void ExpandPhys(const DeviceList& devices) {
  for (const auto& device : devices) {
    if (device->code == 0x0014) continue;  // no PHYs
    for (const auto& block : device->media) {
      if (!block->IsPhy()) continue;
      MediaList media;
      block->ParsePhyBlock(&media);
    }
  }
}

bool FromFile(const Options& options, EditorFlags& flags, DecodeReport& report,
              DeviceList& devices) {
  const std::optional<std::string> topology =
      options.topology ? options.topology : TopologyName(options.image);
  report.source = "file " + options.image + ", topology " + topology.value_or("(none)");
  if (!ReadImageFile(flags, options.image, report.image)) return false;
  report.big = flags.BigSROM;
  report.read = true;
  if (!topology) {
    Error("Unable to open topology file");
    return false;
  }
  return ReadTopologyFile(flags, *topology, "r", devices) != 0;
}

bool FromMachine(int number, EditorState& state, DecodeReport& report, DeviceList*& devices) {
  report.source = StrPrintf("SROM #%d", number);
  if (!StartMachine(/*wait=*/true)) return false;
  if (!InitSROMList(state.SROMList)) return false;
  if (number < 1 || static_cast<std::size_t>(number) > state.SROMList.size()) {
    Error(StrPrintf("There is no SROM #%d; the machine has %zu.", number, state.SROMList.size()));
    return false;
  }
  devices = &state.SROMList[static_cast<std::size_t>(number) - 1];
  state.ChosenSROM = devices;
  state.ChosenDev = devices->front().get();
  const Device& chosen = *state.ChosenDev;
  report.source += StrPrintf(": %s, bus %d, device %d", chosen.name, GetBusNum(chosen.handle),
                             GetDevNum(chosen.handle));
  CountDeviceKinds(state.flags, *devices);
  const bool read = GetROMCont(state.flags, state.ChosenDev, report.image, state.SelectedPort) != 0;
  report.big = state.flags.BigSROM;  // the size the part was found to have
  if (!read) return false;
  report.read = true;
  return true;
}

bool WriteRebuilt(EditorState& state, const std::string& name) {
  SromImage image{};
  if (!WriteROMForm(state.flags, state.CurrInfo, image)) return false;
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (!file) {
    Error("Unable to open file for writing");
    return false;
  }
  const bool written = WriteImageText(file, std::span(image).first(SromBytes(state.flags)));
  if (std::fclose(file) != 0 || !written) {
    Error("Error writing to file");
    return false;
  }
  return true;
}

}  // namespace

}  // namespace srominfo

int main(int argc, char** argv) {
  using namespace srominfo;
  const std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  InitDevList();
  ReportUi ui;
  DecodeReport report;
  // The data decoded, with the flags at their start values: those the shell
  // sets before a Read Device or a Load.
  EditorState state;
  DeviceList fileDevices;
  DeviceList* devices = &fileDevices;

  bool ok = false;
  try {
    ok = options->srom ? FromMachine(*options->srom, state, report, devices)
                       : FromFile(*options, state.flags, report, fileDevices);
    if (ok) {
      InitROMInfo(state.CurrInfo);
      state.CurrInfo.devices = devices;
      SromImage decoding = report.image;
      ok = GetROMForm(state.flags, decoding, state.CurrInfo) != 0;
      if (ok) ExpandPhys(*devices);
    }
  } catch (const ReportExit&) {
    ok = false;
  }
  report.decoded = ok;
  report.info = state.CurrInfo;
  report.devices = devices;
  report.messages = ui.messages;
  report.answers = ui.answers;

  bool rebuilt = true;
  if (ok && options->rebuild) {
    rebuilt = WriteRebuilt(state, *options->rebuild);
    report.messages = ui.messages;
    report.answers = ui.answers;
  }

  report.flags = state.flags;
  if (options->json)
    std::printf("%s\n", JsonReport(report).dump(2).c_str());
  else
    PrintTextReport(report, stdout);
  return ok && rebuilt ? 0 : 1;
}
