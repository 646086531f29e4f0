// srominfo: prints what an SROM image holds, decoded as the editor decodes
// it, for scripts and for engineers at a shell. It never asks, and it
// writes to an SROM only what burnline's map writes and takes out again:
// the marks that tell which controllers share an SROM whose contents do not
// say so.
//
//   srominfo [--json] [--rebuild FILE] IMAGE [TOPOLOGY]
//   srominfo [--json] [--rebuild FILE] srom=N
//   srominfo --snapshot DIR
//   srominfo --help | --version
//
// The snapshot (snapshot.h) writes the machine as a simulated one; it only
// reads the SROMs.
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_models.h"
#include "dev.h"
#include "device_list.h"
#include "editor_state.h"
#include "image_file.h"
#include "report.h"
#include "report_ui.h"
#include "snapshot.h"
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
    "       srominfo --snapshot DIR\n"
    "       srominfo --help | --version\n"
    "Decodes an SROM image file against its topology file (IMAGE with everything\n"
    "from its first \".\" replaced by \".top\" when not given), or SROM number N of\n"
    "the machine as \"burnline /map\" numbers them, and prints what it holds.\n"
    "  --json          print one JSON document instead of text\n"
    "  --rebuild FILE  write the image the editor would write from the decoded data\n"
    "  --snapshot DIR  write the machine's controllers and SROMs into the new or\n"
    "                  empty folder DIR as a simulated machine (DIR/machine.json);\n"
    "                  the SROMs are only read\n"
    "  --help          print this text\n"
    "  --version       print the version\n"
    "Exit status: 0 decoded (or snapshot written), 1 not decoded (or no snapshot),\n"
    "2 usage error.\n";

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> snapshot;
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
    if (arg == "--help") {
      options.help = true;
      return options;
    } else if (arg == "--version") {
      options.version = true;
      return options;
    } else if (arg == "--snapshot") {
      if (++i >= argc || options.snapshot) return std::nullopt;
      options.snapshot = argv[i];
    } else if (arg == "--json") {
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
  if (options.snapshot) {
    if (options.json || options.rebuild || options.srom || !positional.empty() ||
        options.snapshot->empty())
      return std::nullopt;
    return options;
  }
  if (options.srom ? !positional.empty() : (positional.empty() || positional.size() > 2))
    return std::nullopt;
  if (!options.srom) {
    options.image = positional[0];
    if (positional.size() == 2) options.topology = positional[1];
  }
  return options;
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

// One SROM of the machine as burnline's map shows it: its controllers in
// the map's order.
using MapSrom = std::vector<DevInf>;

// The controllers of a group in the order its list holds them.
MapSrom GroupControllers(const DevGroup& group) {
  MapSrom controllers;
  for (ListElement<DevInf>* d = group.get(); !ListEnd(d); d = Next(d))
    if (const DevInf* record = ItemInfo(d)) controllers.push_back(*record);
  return controllers;
}

// The SROMs of the machine, numbered as "burnline /map" numbers them: the
// SROMs that hold no valid image (which burnline groups by writing
// temporary marks into them) before those grouped by their controller
// table, each kind in the reverse of the order in which it was grouped.
// The marks are needed only to tell whether controllers whose SROMs read
// alike share one SROM; controllers whose SROMs read differently have one
// each, and then nothing is written. Nothing after a message.
std::optional<std::vector<MapSrom>> MachineMap() {
  Discovery found;
  if (!GetDevices(found, false, 0)) return std::nullopt;
  if (!GroupWParse(found)) return std::nullopt;
  std::vector<DevInf> rest;
  for (ListElement<DevInf>* d = found.DevList.get(); !ListEnd(d); d = Next(d))
    if (const DevInf* record = ItemInfo(d)) rest.push_back(*record);
  std::vector<SromImage> contents(rest.size());
  bool alike = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!srom::ReadWholeSROM(rest[i].handle, contents[i])) return std::nullopt;
    for (std::size_t j = 0; j < i; ++j)
      alike = alike || ReadAlike(contents[j], contents[i]);
  }
  std::vector<MapSrom> map;
  if (alike) {
    // As burnline groups them; a signal waits until the marks are out again.
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const bool grouped = GroupDevices(found) != 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!grouped) return std::nullopt;
  } else {
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) map.push_back({*it});
  }
  for (ListElement<DevGroup>* g = found.ROMList.get(); !ListEnd(g); g = Next(g))
    if (const DevGroup* group = ItemInfo(g)) map.push_back(GroupControllers(*group));
  return map;
}

// The lines of "burnline /map" for SROM `number`.
std::string MapLines(const MapSrom& srom, int number) {
  std::string text = StrPrintf("%6d   ", number);
  bool first = true;
  for (const DevInf& controller : srom) {
    if (!first) text += "         ";
    first = false;
    const ControllerModel* model = FindModel(controller.code);
    const std::string name = model ? model->map_name : StrPrintf("ID=%04x", controller.code);
    text += StrPrintf("%7s   %23d   %10d\n", name.c_str(), GetDevNum(controller.handle),
                      GetBusNum(controller.handle));
  }
  if (first) text += "\n";
  return text;
}

bool FromMachine(int number, EditorState& state, DecodeReport& report, DeviceList*& devices) {
  report.source = StrPrintf("SROM #%d", number);
  if (!StartMachine(/*wait=*/true)) return false;
  const std::optional<std::vector<MapSrom>> map = MachineMap();
  if (!map) return false;
  if (number < 1 || static_cast<std::size_t>(number) > map->size()) {
    Error(StrPrintf("There is no SROM #%d; the machine has %zu.", number, map->size()));
    return false;
  }
  const MapSrom& chosenSrom = (*map)[static_cast<std::size_t>(number) - 1];
  report.mapLine = MapLines(chosenSrom, number);
  // The map lists a group's controllers in the reverse of their table
  // order: inserting each at the front restores the table order.
  DeviceList sromDevices;
  for (const DevInf& controller : chosenSrom)
    if (std::unique_ptr<Device> device = MakeDevice(controller.code, controller.handle))
      sromDevices.insert(sromDevices.begin(), std::move(device));
  if (sromDevices.empty()) {
    Error(StrPrintf("There is no SROM #%d; the machine has %zu.", number, map->size()));
    return false;
  }
  state.SROMList.clear();
  state.SROMList.push_back(std::move(sromDevices));
  devices = &state.SROMList.front();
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

// The snapshot's seam: messages to standard error; a question (a driver
// bound to a controller) is shown and answered no, since srominfo never
// asks.
class SnapshotUi final : public srom::UserInterface {
 public:
  SnapshotUi() : previous_(srom::SetUserInterface(this)) {}
  ~SnapshotUi() override { srom::SetUserInterface(previous_); }
  SnapshotUi(const SnapshotUi&) = delete;
  SnapshotUi& operator=(const SnapshotUi&) = delete;
  void Error(std::string_view text) override {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  bool Prompt(std::string_view text) override {
    Error(text);
    Error(" No (srominfo never asks; no snapshot taken)\n");
    return false;
  }

 private:
  srom::UserInterface* previous_;
};

// Reads the machine and writes its snapshot into `dir`: the exit status.
int Snapshot(const std::string& dir) {
  const SnapshotUi ui;
  if (!StartMachine(/*wait=*/true)) return 1;
  const std::optional<MachineSnapshot> snapshot = ReadMachine();
  if (!snapshot || !WriteSnapshot(*snapshot, dir)) return 1;
  PrintSnapshotReport(*snapshot, dir, stdout);
  return 0;
}

bool WriteRebuilt(EditorState& state, const std::string& name) {
  SromImage image{};
  if (!WriteROMForm(state.flags, state.CurrInfo, image)) return false;
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (!file) {
    Error(StrPrintf("Unable to open %s for writing: %s", name.c_str(), std::strerror(errno)));
    return false;
  }
  bool written = WriteImageText(file, std::span(image).first(SromBytes(state.flags)));
  written = std::fflush(file) == 0 && written;
  const int failure = errno;
  if (std::fclose(file) != 0 || !written) {
    Error(StrPrintf("Error writing to %s: %s", name.c_str(),
                    std::strerror(written ? errno : failure)));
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
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::printf("srominfo %s\n", SROM_SUITE_VERSION);
    return 0;
  }
  if (options->snapshot) return Snapshot(*options->snapshot);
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
    // Names and messages may hold bytes that are not UTF-8: each becomes
    // U+FFFD rather than ending the run.
    std::printf("%s\n", JsonReport(report)
                             .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                             .c_str());
  else
    PrintTextReport(report, stdout);
  return ok && rebuilt ? 0 : 1;
}
