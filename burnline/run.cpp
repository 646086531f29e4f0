#include "run.h"

#include <cstdio>
#include <cstdlib>

#include "burnline.h"
#include "console.h"
#include "crc.h"
#include "dump_file.h"
#include "flags.h"
#include "image_file.h"
#include "machine_lock.h"
#include "pci_location.h"
#include "platform/platform.h"
#include "production.h"
#include "run_state.h"
#include "srom.h"
#include "standard_streams.h"
#include "strfmt.h"
#include "ui.h"

namespace burnline {

using namespace srom;
using namespace srom::platform;

int SROMToFile(const std::string& file_name, const DevInf& controller) {
  std::optional<SromPort> port = InitOurDevice(controller.handle);
  if (!port) return 0;
  DumpFile file;
  if (!file.Open(file_name)) return 0;
  SromImage contents{};
  std::uint16_t address = 0;
  if (!ReadSROM(*port, address, port->SromBytes(), contents)) {
    Error("Error during read.\n");
    return 0;
  }
  if (CheckCRC(contents) == 0)
    Error("Warning: Illegal CRC on SROM read. SROM may be corrupted or of wrong format.\n");
  return file.Save(std::span(contents).first(port->SromBytes())) ? 1 : 0;
}

namespace {

const DevInf& FirstController(const List<DevGroup>& roms, int index) {
  const DevGroup* group = IndxItemInfo(roms, index);
  return *IndxItemInfo(*group, 0);
}

// The SROM number of "srom=" or "/dump=" must name one of the SROMs found.
bool ChosenSromExists(const Run& run, const List<DevGroup>& roms) {
  const int chosen = run.ChosenDev;
  if (chosen >= 0 && chosen < run.SROMCount) return true;
  Out("\n");
  Out("Illegal SROM number. Please choose a legal SROM and run the program again.\n");
  PrintSROMs(roms);
  return false;
}

// "pci=" names a controller that discovery found, before any SROM is
// touched; otherwise the operator is told where the controllers are.
bool ChosenControllerFound(const PciLocation& location, const List<DevInf>& controllers) {
  if (FindController(controllers, location)) return true;
  Error(
      StrPrintf("Error : There is no QS66xx-QS69xx controller at PCI location %s.\n"
                "        The controllers are at %s.\n",
                PciLocationText(location).c_str(), ControllerLocations(controllers).c_str()));
  return false;
}

// The number (0-based) of the SROM whose group holds the controller at
// `handle`, or -1.
int SromOfController(const List<DevGroup>& roms, std::uint16_t handle) {
  int index = 0;
  for (ListElement<DevGroup>* g = roms.get(); !ListEnd(g); g = Next(g), ++index) {
    const DevGroup* group = ItemInfo(g);
    if (!group) continue;
    for (ListElement<DevInf>* d = group->get(); !ListEnd(d); d = Next(d))
      if (const DevInf* controller = ItemInfo(d); controller && controller->handle == handle)
        return index;
  }
  return -1;
}

int DumpMode(const Run& run, const List<DevGroup>& roms) {
  if (!ChosenSromExists(run, roms)) return 1;
  const Settings& settings = run.settings;
  std::string file_name;
  if (settings.FlagSeen(kFlagDumpFile) && settings.TmpltName) {
    file_name = *settings.TmpltName;
  } else {
    Out("Enter name of file to write SROM dump into>");
    file_name = ReadWord();
    if (file_name.empty()) {
      Out("\n");
      Error("Error : No file name given for the SROM dump.\n");
      return 1;
    }
  }
  if (!SROMToFile(file_name, FirstController(roms, run.ChosenDev))) return 1;
  Error(StrPrintf("Contents of SROM #%d written to file %s.\n", run.ChosenDev + 1,
                  file_name.c_str()));
  return 0;
}

}  // namespace

int BurnlineMain(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  static ConsoleUi console;
  SetUserInterface(&console);

  PrintBanner();
  Settings settings = ParseCommandLine(argc, argv);
  Run run(std::move(settings));
  run.ChosenDev = run.settings.SromNumber - 1;

  static MachineLock machine_lock;
  if (!machine_lock.Acquire()) return 1;
  if (!StartPlatform()) return 1;
  Discovery found;
  if (!GetDevices(found, run.settings.ExistsExtraCFID != 0, run.settings.UserDefinedCFID)) return 1;
  const std::optional<PciLocation>& location = run.settings.ChosenLocation;
  if (location && !ChosenControllerFound(*location, found.DevList)) return 1;
  if (!GroupWParse(found)) return 1;
  {
    // Grouping writes marks into the SROMs and takes them out again: a
    // signal waits until every SROM has its bytes back.
    const SignalHold hold("the grouping of the SROMs");
    SignalHold::Begin();
    if (!GroupDevices(found)) return 1;
  }
  run.SROMCount = ListLength(found.ROMList);
  // An SROM that could not be grouped has been named and left out; the run
  // goes on with the others and ends with exit code 2.
  const auto or_left_out = [&found](int code) {
    return code == 0 && !found.LeftOut.empty() ? 2 : code;
  };
  if (location) {
    // From here on the SROM is chosen by its number, as with "srom=".
    run.ChosenDev = SromOfController(found.ROMList, location->handle);
    if (run.ChosenDev < 0) {
      Error(StrPrintf("Error : The SROM of the controller at PCI location %s is not in the map.\n",
                      PciLocationText(*location).c_str()));
      return 1;
    }
  }

  if (run.settings.FlagSeen(kFlagMap)) {
    PrintSROMs(found.ROMList);
    return or_left_out(0);
  }
  if (run.settings.FlagSeen(kFlagDump)) return or_left_out(DumpMode(run, found.ROMList));
  if (run.settings.FlagSeen(kFlagSrom) || location) {
    if (!ChosenSromExists(run, found.ROMList)) return 1;
    run.SROMCount = run.ChosenDev + 1;
  }

  return or_left_out(ProgramSROMs(run, found.ROMList));
}

}  // namespace burnline
