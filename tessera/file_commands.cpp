// Load, Save Data, Save SROM and Write.
//
// Load reads the image file and its topology file, decodes the image
// against the controllers that the topology file names, and only then
// replaces the current data: a load that fails anywhere leaves the data on
// the screen as it was, its flags included. Save Data rebuilds the image
// from the data; Save SROM copies what the board's SROM holds (the first
// 128 bytes, and the Magic Packet block at 480 of a 4K part). Write rebuilds
// the image and programs bytes 0-127 and, for a 4K part with a Magic Packet
// block, bytes 480-511: the tuples area of a 4K part (128-479) is never
// written.
#include "file_commands.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "crc.h"
#include "file_ptr.h"
#include "header_commands.h"
#include "header_window.h"
#include "id_block_commands.h"
#include "image_file.h"
#include "model_ui.h"
#include "replacement_file.h"
#include "srom.h"
#include "srom_list.h"
#include "srom_size.h"
#include "strfmt.h"
#include "template_files.h"
#include "tv/file_dialog.h"
#include "ui.h"

namespace tessera {

namespace {

// Puts the flags back when the command ends early.
class FlagRestore {
 public:
  FlagRestore(EditorFlags& flags, const EditorFlags& copy) : flags_(flags), copy_(copy) {}
  ~FlagRestore() {
    if (!kept_) flags_ = copy_;
  }
  FlagRestore(const FlagRestore&) = delete;
  FlagRestore& operator=(const FlagRestore&) = delete;
  // The command completed: the flags it set stay.
  void Keep() { kept_ = true; }

 private:
  EditorFlags& flags_;
  EditorFlags copy_;
  bool kept_ = false;
};

// Whether a file of that name is there (without opening it: a FIFO would
// hold the open until someone writes to it).
bool FileIsThere(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The position of the first "." of the file name (after the last "/"), so
// that a dot in a directory name is not taken for the suffix.
std::size_t SuffixStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.find('.', slash == std::string::npos ? 0 : slash + 1);
}

struct SaveNames {
  std::string image;
  std::string topology;
};

// Asks for the name to save under until it has a suffix other than ".top",
// then asks before either file is overwritten. Nothing when the user
// cancels or refuses.
std::optional<SaveNames> ChooseSaveName(EditorApp& app) {
  std::string FileName;
  for (;;) {
    const std::optional<std::string> name = app.ChooseFile("File to save data", tv::fdOKButton);
    if (!name) return std::nullopt;
    const std::size_t dot = SuffixStart(*name);
    if (dot == std::string::npos) continue;  // no topology name can be formed: ask again
    if (EqualsIgnoringCase(std::string_view(*name).substr(dot), ".top")) {
      Error("The suffix '.top' is illegal.");
      continue;
    }
    FileName = *name;
    break;
  }
  if (FileIsThere(FileName) && !Prompt("File exists. Overwrite ?")) return std::nullopt;
  const std::optional<std::string> topology = TopologyName(FileName);
  if (!topology) return std::nullopt;  // not reached: the name has its dot
  if (FileIsThere(*topology) && !Prompt("A matching topology file already exists. Overwrite ?"))
    return std::nullopt;
  return SaveNames{FileName, *topology};
}

// Opens into `file` a replacement for the file `name` stands for; false
// after the message when it is no regular file or cannot be made.
bool OpenSaveFile(const std::string& name, std::optional<ReplacementFile>& file,
                  const char* not_regular, const char* cannot_open) {
  switch (OpenReplacement(name, file)) {
    case OutputFault::kNone:
      return true;
    case OutputFault::kNotRegular:
      Error(not_regular);
      break;
    case OutputFault::kCannotOpen:
      Warning(cannot_open);
      break;
  }
  return false;
}

// Writes the image file ("%02x" per byte) and the topology file ("%04x"
// per controller), each whole or not at all: a failure ends the save, the
// file it was writing stays as it was, a file already written stays. A name
// that stands for something other than a regular file (a FIFO, a device)
// is refused.
void WriteDataFiles(const SaveNames& names, std::span<const std::uint8_t> image,
                    const DeviceList& devices) {
  std::optional<ReplacementFile> file;
  if (!OpenSaveFile(names.image, file, "File is not a regular file",
                    "Unable to open file for writing"))
    return;
  if (!WriteImageText(file->stream(), image) || !file->Commit()) {
    Error("Error writing to file");
    return;
  }
  std::optional<ReplacementFile> topology;
  if (!OpenSaveFile(names.topology, topology, "Topology file is not a regular file",
                    "Unable to open topology file for writing"))
    return;
  for (const std::unique_ptr<Device>& device : devices) {
    if (std::fprintf(topology->stream(), "%04x\n", device->code) != 5) {
      Error("Error writing to file");
      return;
    }
  }
  if (!topology->Commit()) Error("Error writing to file");
}

// The data came from a board that is still the chosen one: there is a
// controller to reach the SROM through, and a controller list to describe
// it (a Read Device that failed after the SROM was chosen leaves none).
bool BoardDataPresent(const EditorState& state) {
  return state.ChosenDev != nullptr && state.CurrInfo.devices != nullptr &&
         !state.CurrInfo.devices->empty();
}

}  // namespace

void SaveData(EditorApp& app, EditorState& state) {
  if (state.flags.EnableIDBlock && !state.flags.ValidIDData) {
    Error("You must first enter the ID block data");
    return;
  }
  if (state.flags.CISSupp && !state.flags.SROMTuples && !state.flags.CISDatValid) {
    Error("You must first enter Cardbus data");
    return;
  }
  SromImage saveBuffer{};
  const std::optional<SaveNames> names = ChooseSaveName(app);
  if (!names) return;
  // A template carries no address: the production programmer gives every
  // board its own.
  if (state.flags.DataMode != 1) state.CurrInfo.ieeeAddress.fill(0);
  if (!WriteROMForm(state.flags, state.CurrInfo, saveBuffer)) return;
  WriteDataFiles(*names, std::span(saveBuffer).first(state.flags.SromBytes()),
                 *state.CurrInfo.devices);
}

namespace {

bool ReadBoardCopy(EditorState& state, SromImage& copyBuffer) {
  std::optional<MachineAccess> machine;
  machine.emplace();
  if (!*machine) return false;
  DeferredErrors held;
  // The port was selected in an earlier command, on the machine as it was
  // started then: it reads on the machine of this command.
  state.SelectedPort.context = srom::Context(machine->platform(), held);
  std::uint16_t address = 0;
  bool read = ReadSROM(state.SelectedPort, address, kSmallSromBytes, copyBuffer) != 0;
  if (read && state.flags.BigSROM && state.flags.EnableMagicMode) {
    address = kBigMagicBlock;
    read = ReadSROM(state.SelectedPort, address, kMagicBlockBytes,
                    std::span(copyBuffer).subspan(kBigMagicBlock)) != 0;
  }
  state.SelectedPort.context = {};
  machine.reset();
  return read;
}

}  // namespace

void SaveROM(EditorApp& app, EditorState& state) {
  SromImage copyBuffer{};
  if (!BoardDataPresent(state)) {
    Error("No adapters defined");
    return;
  }
  const std::optional<SaveNames> names = ChooseSaveName(app);
  if (!names) return;
  // Through the controller selected last: the chosen board's. The machine
  // is held for the read only.
  if (!ReadBoardCopy(state, copyBuffer)) return;
  WriteDataFiles(*names, std::span(copyBuffer).first(state.flags.SromBytes()),
                 *state.CurrInfo.devices);
}

void Load(EditorApp& app, EditorState& state, const EditorFlags& before) {
  FlagRestore flags(state.flags, before);

  SromImage loadBuffer{};
  state.flags.EnableMagicMode = 0;
  RomStr loaded;
  InitROMInfo(loaded);

  const std::optional<std::string> name = app.ChooseFile("File to load", tv::fdOpenButton);
  if (!name) return;
  if (!ReadImageFile(state.flags, *name, loadBuffer)) return;

  const std::optional<std::string> topology = TopologyName(*name);
  if (!topology) {
    Warning("Unable to open topology file");
    return;
  }
  DeviceList devices;
  if (!ReadTopologyFile(state.flags, *topology, "r+", devices)) return;
  state.flags.DataMode = 0;
  loaded.devices = &devices;
  if (!GetROMForm(state.flags, loadBuffer, loaded)) {
    Error("File not loaded. Illegal format");
    return;
  }

  // The file is good: it replaces the current data.
  if (state.CurrInfo.devices && !state.CurrInfo.devices->empty()) ClearDevList(state.CurrInfo);
  // The controllers of the file loaded before stay until the header window
  // that may still show them has been replaced.
  const DeviceList previous = std::move(state.LoadedList);
  state.LoadedList = std::move(devices);
  state.CurrAdap = nullptr;
  InitROMInfo(state.CurrInfo);
  state.CurrInfo = loaded;
  state.CurrInfo.devices = &state.LoadedList;
  flags.Keep();

  // A loaded template can be saved and shown, but neither written nor
  // copied from a board.
  app.disableCommands(app.deviceCommands);
  state.SROMContents.fill(0);
  std::copy_n(loadBuffer.begin(), state.flags.SromBytes(), state.SROMContents.begin());
  ROMHeader(app, state);
}

namespace {

// Blocks the signals that end the program while it lives; one that arrives
// meanwhile is delivered, with its usual effect, when it goes.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &previous_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_{};
};

// Why the SROM just selected cannot hold the rebuilt image, as a message
// that says what to change; empty when it can. Write programs only bytes
// 0-127 (and the Magic Packet block of a 4K part); a CIS pointer with
// address space 2 tells the drivers that the tuples lie in the SROM's
// tuples area, which a 1K part does not have and which begins and ends at
// the offsets of the tuples range: a pointer outside it sends them to the
// header, the leaves or past the part.
std::string SromCannotHold(const EditorFlags& flags, const SromImage& image, int builtForBigSrom) {
  // The Magic Packet block lies at 96 in a 1K image and at 480 in a 4K one:
  // an image laid out for the other size would leave the part with a block
  // that no reader finds (and, on a 4K part, an empty block at 480).
  if (flags.EnableMagicMode && builtForBigSrom != flags.BigSROM)
    return StrPrintf(
        "The data is laid out for a %dK SROM, but the SROM is a %dK one.\nData not written.",
        builtForBigSrom ? 4 : 1, flags.BigSROM ? 4 : 1);
  if ((image[kCisPointer] & kCisSpaceMask) != kCisSpaceSrom) return {};
  if (!flags.BigSROM)
    return "The tuples are located in SROM, but the SROM is a 1K one with no room for "
           "them.\nRead Device again and locate them in BOOT ROM (ID Block).\nData not "
           "written.";
  const TuplesRange range = TuplesRangeFor(flags);
  const auto offsetOf = [&](std::size_t byte) {
    return image[byte] * kCisTuplesUnit - kCisTuplesBias;
  };
  std::string refused = TuplesOffsetRefused("Ethernet", offsetOf(kCisEthTuples), range);
  if (refused.empty() && (image[kFunc1Options] & 1)) {
    refused = TuplesOffsetRefused("Modem", offsetOf(kCisModemTuples), range);
    if (refused.empty() && image[kCisModemTuples] == image[kCisEthTuples])
      refused = kTuplesMustDiffer;
  }
  if (refused.empty()) return {};
  return refused + "\nEnter the Tuples Offset in the ID Block.\nData not written.";
}

// Programs the rebuilt image into the chosen board's SROM: bytes 0-127, and
// the Magic Packet block of a 4K part. False after a message; nothing is
// written when the part cannot hold the image.
bool ProgramSrom(const srom::Context& machine, EditorState& state, const SromImage& writeBuffer,
                 int builtForBigSrom) {
  // Selecting the controller again detects the SROM size anew.
  std::optional<SromPort> port = InitOurDevice(machine, state.flags, state.ChosenDev->handle);
  if (!port) {
    Error("Error initializing device");
    return false;
  }
  state.SelectedPort = std::move(*port);
  if (const std::string refused = SromCannotHold(state.flags, writeBuffer, builtForBigSrom);
      !refused.empty()) {
    Error(refused);
    return false;
  }
  std::uint16_t address = 0;
  if (!WriteSROM(state.SelectedPort, address, kSmallSromBytes, writeBuffer)) return false;
  if (state.flags.EnableMagicMode && state.flags.BigSROM) {
    address = kBigMagicBlock;
    if (!WriteSROM(state.SelectedPort, address, kMagicBlockBytes,
                   std::span(writeBuffer).subspan(kBigMagicBlock)))
      return false;
  }
  return true;
}

}  // namespace

void WriteROM(EditorState& state) {
  if (!BoardDataPresent(state)) {
    Error("No adapters defined");
    return;
  }
  if (state.flags.EnableIDBlock && !state.flags.ValidIDData) {
    Error("ID block data must be entered");
    return;
  }
  // Tuples in the boot ROM need its offset and image number: without them
  // the CIS pointer would send the drivers to offset 0 of image 0.
  if (state.flags.CISSupp && !state.flags.SROMTuples && !state.flags.CISDatValid) {
    Error("You must first enter Cardbus data");
    return;
  }
  if (state.flags.ChkSumStat == 1 && !Prompt("Are you sure you want to overwrite this ROM?"))
    return;
  // The header window's data record is state.CurrInfo; only the controller list
  // is bound to a control.
  if (state.frmHeaderData) state.frmHeaderData->GetInfo(state.CurrInfo);
  SromImage writeBuffer{};
  if (!WriteROMForm(state.flags, state.CurrInfo, writeBuffer)) return;
  const int builtForBigSrom = state.flags.BigSROM;
  // The machine is held for the write only; its messages wait until it is
  // given up.
  std::optional<MachineAccess> machine;
  machine.emplace();
  if (!*machine) return;
  DeferredErrors held;
  const bool written = [&] {
    // A signal that ends the program (Ctrl-C, SIGTERM, the terminal closed)
    // waits until the SROM is programmed: it never ends the program between
    // two words.
    const HeldSignals signals;
    return ProgramSrom(srom::Context(machine->platform(), held), state, writeBuffer,
                       builtForBigSrom);
  }();
  // The port outlives the machine and the messages of this command: each
  // command that uses it gives it its own.
  state.SelectedPort.context = {};
  machine.reset();
  held.Show();
  if (written) Information("Data written OK");
}

}  // namespace tessera
