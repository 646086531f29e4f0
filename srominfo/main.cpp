// srominfo: prints what an SROM image holds, decoded as the editor decodes
// it, for scripts and for engineers at a shell. It never asks, and it
// writes to an SROM only what burnline's map writes and takes out again:
// the marks that tell which controllers share an SROM whose contents do not
// say so.
//
//   srominfo [--json] [--rebuild FILE] IMAGE [TOPOLOGY]
//   srominfo [--json] [--rebuild FILE] srom=N | pci=BB:DD.F
//   srominfo --diff [--ignore-address] [--json] A B
//   srominfo --snapshot DIR
//   srominfo --list-pci
//   srominfo --help | --version
//
// The comparison of two SROMs is diff.h. The snapshot (snapshot.h) writes
// the machine as a simulated one; it only reads the SROMs. The list of PCI
// locations reads PCI configuration space alone (what bash completion offers
// for pci=).
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_models.h"
#include "decode.h"
#include "dev.h"
#include "device_list.h"
#include "diff.h"
#include "editor_state.h"
#include "image_file.h"
#include "pci_location.h"
#include "platform/platform.h"
#include "replacement_file.h"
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
    "       srominfo [--json] [--rebuild FILE] pci=BB:DD.F\n"
    "       srominfo --diff [--ignore-address] [--json] A B\n"
    "       srominfo --snapshot DIR\n"
    "       srominfo --list-pci\n"
    "       srominfo --help | --version\n"
    "Decodes an SROM image file against its topology file (IMAGE with everything\n"
    "from its first \".\" replaced by \".top\" when not given), or SROM number N of\n"
    "the machine as \"burnline /map\" numbers them, or the SROM of the controller at\n"
    "PCI location BB:DD.F (as lspci shows it, 0000: before it or not), and prints\n"
    "what it holds.\n"
    "  --json          print one JSON document instead of text\n"
    "  --rebuild FILE  write the image the editor would write from the decoded data\n"
    "  --diff A B      compare two SROMs, each an image file (IMAGE, or\n"
    "                  IMAGE,TOPOLOGY), srom=N or pci=BB:DD.F: the fields and the bytes that\n"
    "                  differ, and what a rebuild of each would change\n"
    "  --ignore-address\n"
    "                  with --diff: leave out the IEEE address and the CRCs and\n"
    "                  wake-up address that follow from it\n"
    "  --snapshot DIR  write the machine's controllers and SROMs into the new or\n"
    "                  empty folder DIR as a simulated machine (DIR/machine.json);\n"
    "                  the SROMs are only read\n"
    "  --list-pci      print the PCI location and model of each controller, read\n"
    "                  from PCI configuration space alone (no SROM is touched)\n"
    "  --help          print this text\n"
    "  --version       print the version\n"
    "Exit status: 0 decoded (or snapshot written, or list printed), 1 not decoded\n"
    "(or no snapshot, or no list), 2 usage error; with --diff: 0 the same, 1\n"
    "different, 2 an error (usage, or a source not read).\n";

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> snapshot;
  bool json = false;
  std::optional<std::string> rebuild;
  std::optional<int> srom;
  std::optional<srom::PciLocation> pci;
  bool listPci = false;
  std::string image;
  std::optional<std::string> topology;
  std::optional<DiffArguments> diff;
};

// A source keyword (srom=N, pci=BB:DD.F) into `options`: nothing when `arg` is none,
// false when it is one with a bad value.
std::optional<bool> ParseSource(const std::string& arg, Options& options) {
  if (arg.rfind("srom=", 0) == 0) {
    const std::string number = arg.substr(5);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 4)
      return false;
    options.srom = std::stoi(number);
    return true;
  }
  if (arg.rfind("pci=", 0) == 0) {
    options.pci = srom::ParsePciLocation(std::string_view(arg).substr(4));
    return options.pci.has_value();
  }
  return std::nullopt;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  // --diff takes arguments of its own: its operands are sources (srom=N, pci=BB:DD.F).
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (std::find(args.begin(), args.end(), "--diff") != args.end()) {
    options.diff = ParseDiffArguments(args);
    if (!options.diff) return std::nullopt;
    return options;
  }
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
    } else if (const std::optional<bool> source = ParseSource(arg, options)) {
      if (!*source) return std::nullopt;
    } else if (arg == "--list-pci") {
      options.listPci = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return std::nullopt;
    } else {
      positional.push_back(arg);
    }
  }
  const bool machine = options.srom || options.pci;
  if (options.snapshot || options.listPci) {
    if ((options.snapshot && options.listPci) || options.json || options.rebuild || machine ||
        !positional.empty() || (options.snapshot && options.snapshot->empty()))
      return std::nullopt;
    return options;
  }
  // One SROM of the machine, by number or by a controller's location.
  if (options.srom && options.pci) return std::nullopt;
  if (machine ? !positional.empty() : (positional.empty() || positional.size() > 2))
    return std::nullopt;
  if (!machine) {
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
  const std::optional<std::size_t> bytes = ReadImageBytes(options.image, report.image);
  if (!bytes) return false;
  report.contents = true;
  report.sized = true;
  report.big = *bytes == kImageBufferSize;
  if (!TakeImageBytes(flags, report.image, *bytes)) return false;
  report.read = true;
  // An image with its CRCs right is decoded against its topology: without
  // one, it is not taken at all.
  report.contents = false;
  if (!topology) {
    Error("Unable to open topology file");
    return false;
  }
  report.contents = ReadTopologyFile(flags, *topology, "r", devices) != 0;
  return report.contents;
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
// each, and then nothing is written. Nothing after a message, also when
// `wanted` names no controller that discovery found (then before any SROM
// is touched).
std::optional<std::vector<MapSrom>> MachineMap(const Context& machine,
                                               const std::optional<PciLocation>& wanted) {
  Discovery found(machine);
  if (!GetDevices(found, false, 0)) return std::nullopt;
  if (wanted && !FindController(found.DevList, *wanted)) {
    Error(
        StrPrintf("There is no QS66xx-QS69xx controller at PCI location %s; the controllers "
                  "are at %s.",
                  PciLocationText(*wanted).c_str(), ControllerLocations(found.DevList).c_str()));
    return std::nullopt;
  }
  if (!GroupWParse(found)) return std::nullopt;
  std::vector<DevInf> rest;
  for (ListElement<DevInf>* d = found.DevList.get(); !ListEnd(d); d = Next(d))
    if (const DevInf* record = ItemInfo(d)) rest.push_back(*record);
  std::vector<SromImage> contents(rest.size());
  bool alike = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // What GroupWParse read of an SROM it left ungrouped is not read again.
    const auto read =
        std::find_if(found.Invalid.begin(), found.Invalid.end(),
                     [&](const srom::InvalidSrom& s) { return s.handle == rest[i].handle; });
    if (read != found.Invalid.end()) {
      contents[i] = read->contents;
    } else if (!srom::ReadWholeSROM(found.context, rest[i].handle, contents[i])) {
      Error(
          StrPrintf("The SROM of the controller at %s cannot be read, so the SROMs cannot be "
                    "numbered as burnline numbers them.",
                    ControllerLocation(rest[i].handle).c_str()));
      return std::nullopt;
    }
    for (std::size_t j = 0; j < i; ++j) alike = alike || ReadAlike(contents[j], contents[i]);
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

// The number (1-based) of the SROM in `map` that the controller at
// `handle` shares, or 0.
int SromOfController(const std::vector<MapSrom>& map, std::uint16_t handle) {
  for (std::size_t i = 0; i < map.size(); ++i)
    for (const DevInf& controller : map[i])
      if (controller.handle == handle) return static_cast<int>(i) + 1;
  return 0;
}

bool FromMachine(MachineSession& session, const Options& options, EditorState& state,
                 DecodeReport& report, DeviceList*& devices) {
  int number = options.srom.value_or(0);
  report.source =
      options.pci ? "PCI location " + PciLocationText(*options.pci) : StrPrintf("SROM #%d", number);
  srom::platform::Platform* platform = session.Start(/*wait=*/true);
  if (!platform) return false;
  const Context machine(*platform, srom::InstalledUserInterface());
  const std::optional<std::vector<MapSrom>> map = MachineMap(machine, options.pci);
  if (!map) return false;
  if (options.pci) {
    number = SromOfController(*map, options.pci->handle);
    if (number == 0) {
      Error(StrPrintf("The SROM of the controller at PCI location %s is not in the map.",
                      PciLocationText(*options.pci).c_str()));
      return false;
    }
    report.source = StrPrintf("SROM #%d", number);
  }
  if (number < 1 || static_cast<std::size_t>(number) > map->size()) {
    Error(StrPrintf("There is no SROM #%d; the machine has %zu.", number, map->size()));
    return false;
  }
  const MapSrom& chosenSrom = (*map)[static_cast<std::size_t>(number) - 1];
  report.mapLine = MapLines(chosenSrom, number);
  // The map lists a group's controllers in the reverse of their table
  // order: inserting each at the front restores the table order.
  DeviceList sromDevices;
  for (const DevInf& controller : chosenSrom) {
    std::unique_ptr<Device> device = MakeDevice(controller.code, controller.handle);
    if (!device) continue;
    if (!ReadRevision(machine, *device)) return false;
    sromDevices.insert(sromDevices.begin(), std::move(device));
  }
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
  state.SelectedPort = {};
  report.contents =
      ReadROMCont(machine, state.flags, state.ChosenDev, report.image, state.SelectedPort) != 0;
  // The size is known once the whole part was read, whatever its CRCs.
  report.sized = report.contents;
  report.big = state.flags.BigSROM;  // the size the part was found to have
  if (!report.contents || !CheckROMCRCs(state.flags, report.image)) return false;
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
int Snapshot(MachineSession& session, const std::string& dir) {
  SnapshotUi ui;
  srom::platform::Platform* platform = session.Start(/*wait=*/true);
  if (!platform) return 1;
  const std::optional<MachineSnapshot> snapshot = ReadMachine(Context(*platform, ui));
  if (!snapshot || !WriteSnapshot(*snapshot, dir)) return 1;
  PrintSnapshotReport(*snapshot, dir, stdout);
  return 0;
}

// Lists the controllers of the machine, one line each: location and model.
// Only PCI configuration space is read, without the lock that a program
// takes to drive the controllers: nothing here touches a CSR or an SROM.
int ListPci() {
  SnapshotUi ui;  // messages to standard error; the listing asks nothing
  std::string problem;
  const std::unique_ptr<srom::platform::Platform> platform = srom::platform::StartPlatform(problem);
  if (!platform) {
    Error(problem);
    return 1;
  }
  Discovery found(Context(*platform, ui));
  if (!FindDevices(found)) return 1;
  std::vector<DevInf> controllers;
  for (ListElement<DevInf>* d = found.DevList.get(); !ListEnd(d); d = Next(d))
    if (const DevInf* controller = ItemInfo(d)) controllers.push_back(*controller);
  std::sort(controllers.begin(), controllers.end(),
            [](const DevInf& a, const DevInf& b) { return a.handle < b.handle; });
  for (const DevInf& controller : controllers) {
    const ControllerModel* model = FindModel(controller.code);
    std::printf("%s %s\n", PciLocationText(controller.handle).c_str(),
                model ? model->map_name : StrPrintf("ID=%04x", controller.code).c_str());
  }
  return 0;
}

bool WriteRebuilt(EditorState& state, const std::string& name) {
  SromImage image{};
  if (!WriteROMForm(state.flags, state.CurrInfo, image)) return false;
  // Written whole or not at all; a FIFO or a device is refused, not waited on.
  std::optional<ReplacementFile> file;
  switch (OpenReplacement(name, file)) {
    case OutputFault::kNone:
      break;
    case OutputFault::kNotRegular:
      Error(StrPrintf("%s is not a regular file; the rebuilt image is not written.", name.c_str()));
      return false;
    case OutputFault::kCannotOpen:
      Error(StrPrintf("Unable to open %s for writing: %s", name.c_str(), std::strerror(errno)));
      return false;
  }
  if (!WriteImageText(file->stream(), std::span(image).first(state.flags.SromBytes())) ||
      !file->Commit()) {
    Error(StrPrintf("Error writing to %s: %s", name.c_str(), std::strerror(errno)));
    return false;
  }
  return true;
}

// Reads the source the options name and decodes it: true when decoded. The
// report holds what was read and the messages; `fileDevices` the
// controllers of an image file's topology.
bool Decode(MachineSession& session, const Options& options, EditorState& state,
            DecodeReport& report, DeviceList& fileDevices, const ReportUi& ui) {
  DeviceList* devices = &fileDevices;
  bool read = false;
  try {
    read = options.srom || options.pci ? FromMachine(session, options, state, report, devices)
                                       : FromFile(options, state.flags, report, fileDevices);
  } catch (const ReportExit&) {
    read = false;
  }
  report.devices = devices;
  const bool ok = read && DecodeImage(state, report, *devices);
  report.messages = ui.messages;
  report.answers = ui.answers;
  report.flags = state.flags;
  return ok;
}

// One operand of --diff, decoded as a report of it alone would be: a source
// keyword (srom=N, pci=BB:DD.F), or an image file with its topology file
// (IMAGE[,TOPOLOGY]).
DiffSide DecodeOperand(MachineSession& session, const std::string& operand) {
  Options options;
  const std::optional<bool> source = ParseSource(operand, options);
  if (source && !*source) return DiffSide::Refused(operand, "is not a source srominfo reads");
  if (!source) {
    const std::size_t comma = operand.find(',');
    options.image = operand.substr(0, comma);
    if (comma != std::string::npos) options.topology = operand.substr(comma + 1);
    if (options.image.empty() || (options.topology && options.topology->empty()))
      return DiffSide::Refused(operand, "names no image file");
  }
  ReportUi ui;
  DecodeReport report;
  EditorState state;
  DeviceList fileDevices;
  Decode(session, options, state, report, fileDevices, ui);
  return CaptureSide(operand, report, state, ui);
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
  // The machine, taken when a source on it is read and kept for the run:
  // given back (a simulated one saved) when main returns.
  tessera::MachineSession session;
  if (options->snapshot) return Snapshot(session, *options->snapshot);
  if (options->listPci) return ListPci();
  if (options->diff)
    return Diff(*options->diff,
                [&session](const std::string& operand) { return DecodeOperand(session, operand); });
  ReportUi ui;
  DecodeReport report;
  // The data decoded, with the flags at their start values: those the shell
  // sets before a Read Device or a Load.
  EditorState state;
  DeviceList fileDevices;
  const bool ok = Decode(session, *options, state, report, fileDevices, ui);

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
    std::printf(
        "%s\n",
        JsonReport(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  else
    PrintTextReport(report, stdout);
  return ok && rebuilt ? 0 : 1;
}
