#include "run.h"

#include <cstdio>
#include <cstdlib>

#include "burnline.h"
#include "console.h"
#include "crc.h"
#include "flags.h"
#include "image_file.h"
#include "machine_lock.h"
#include "platform/platform.h"
#include "production.h"
#include "progress.h"
#include "srom.h"
#include "strfmt.h"
#include "ui.h"

int SROMCount = 0;
int DevIndx = 0;

void Out(const std::string& text) {
  ClearProgressLine();
  std::fflush(stderr);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

int SROMToFile(const std::string& file_name, const DevInf& controller) {
  std::optional<SromPort> port = InitOurDevice(controller.handle);
  if (!port) return 0;
  std::FILE* file = std::fopen(file_name.c_str(), "w");
  if (!file) {
    Error(StrPrintf("Error : Unable to open file %s to write to.\n", file_name.c_str()));
    return 0;
  }
  SromImage contents{};
  std::uint16_t address = 0;
  if (!ReadSROM(*port, address, port->SromBytes(), contents)) {
    std::fclose(file);
    Error("Error during read.\n");
    return 0;
  }
  if (CheckCRC(contents) == 0)
    Error("Warning: Illegal CRC on SROM read. SROM may be corrupted or of wrong format.\n");
  const bool written = WriteImageText(file, std::span(contents).first(port->SromBytes()));
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    Error(StrPrintf("Error : Unable to write SROM dump to file %s.\n", file_name.c_str()));
    return 0;
  }
  return 1;
}

namespace {

const DevInf& FirstController(const List<DevGroup>& roms, int index) {
  const DevGroup* group = IndxItemInfo(roms, index);
  return *IndxItemInfo(*group, 0);
}

// The SROM number of "srom=" or "/dump=" must name one of the SROMs found.
bool ChosenSromExists(const List<DevGroup>& roms) {
  if (ChosenDev >= 0 && ChosenDev < SROMCount) return true;
  Out("\n");
  Out("Illegal SROM number. Please choose a legal SROM and run the program again.\n");
  PrintSROMs(roms);
  return false;
}

int DumpMode(const List<DevGroup>& roms) {
  if (!ChosenSromExists(roms)) return 0;
  std::string file_name;
  if (FlagSeen(kFlagDumpFile) && TmpltName) {
    file_name = *TmpltName;
  } else {
    Out("Enter name of file to write SROM dump into>");
    file_name = ReadWord();
    if (file_name.empty()) {
      Out("\n");
      Error("Error : No file name given for the SROM dump.\n");
      return 1;
    }
  }
  if (!SROMToFile(file_name, FirstController(roms, ChosenDev))) return 1;
  Error(StrPrintf("Contents of SROM #%d written to file %s.\n", ChosenDev + 1, file_name.c_str()));
  return 0;
}

}  // namespace

int BurnlineMain(int argc, char** argv) {
  static ConsoleUi console;
  SetUserInterface(&console);

  PrintBanner();
  InitFlags();
  if (!ParseParams(argc, argv, Flags)) PrintUsage();
  --ChosenDev;

  static MachineLock machine_lock;
  if (!machine_lock.Acquire()) return 1;
  if (!StartPlatform()) return 1;
  Discovery found;
  if (!GetDevices(found, ExistsExtraCFID != 0, UserDefinedCFID)) return 1;
  if (!GroupWParse(found)) return 1;
  if (!GroupDevices(found)) return 1;
  SROMCount = ListLength(found.ROMList);

  if (FlagSeen(kFlagMap)) {
    PrintSROMs(found.ROMList);
    return 0;
  }
  if (FlagSeen(kFlagDump)) return DumpMode(found.ROMList);
  if (FlagSeen(kFlagSrom)) {
    if (!ChosenSromExists(found.ROMList)) return 0;
    SROMCount = ChosenDev + 1;
  }

  const int code = ProgramSROMs(found.ROMList);
  FreeFlags();
  TmpltName.reset();
  return code;
}
