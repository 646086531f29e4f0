#include "read_device.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "file_commands.h"
#include "header_commands.h"
#include "header_window.h"
#include "model_ui.h"
#include "srom_chooser.h"
#include "srom_layout.h"
#include "srom_list.h"
#include "ui.h"

namespace tessera {

namespace {

// Read Device has failed after the previous data was given up (its leaves
// cleared, the record reset, the flags and BigSROM taken by the read): the
// editor holds no data any more. The header window, which would show
// controllers without their leaves, leaves the desktop, and the commands
// that rebuild, save or write the data are disabled until data is shown
// again.
void DropCurrentData(EditorApp& app, EditorState& state) {
  ClearDevList(state.CurrInfo);
  InitROMInfo(state.CurrInfo);
  RemoveHeaderWindow(state.frmHeaderData);
  app.disableCommands(app.dataCommands);
  app.disableCommands(app.deviceCommands);
}

}  // namespace

bool ChooseSROM(EditorApp& app, EditorState& state) {
  std::unique_ptr<TSROMList> chooser = app.makeView<TSROMList>(state.ChosenSROM, state.ChosenDev);
  if (!chooser) return false;
  // The machine is held while discovery and the read drive its
  // controllers, never while the chooser waits for the user.
  if (state.SROMList.empty()) {
    const MachineAccess machine;
    if (!machine) return false;
    if (!InitSROMList(srom::Context(machine.platform(), srom::InstalledUserInterface()),
                      state.SROMList))
      return false;
  }
  chooser->SetList(state.SROMList);
  if (app.execView(*chooser) != cmChoose) return false;
  chooser.reset();
  if (!state.ChosenSROM) return false;
  // Taken before the current data is given up: a machine in use by
  // another program leaves the data as it was.
  std::optional<MachineAccess> machine;
  machine.emplace();
  if (!*machine) return false;
  EditorFlags& flags = state.flags;
  RomStr& info = state.CurrInfo;
  flags.DataMode = 1;

  DeviceList& chosen = *state.ChosenSROM;
  CountDeviceKinds(flags, chosen);
  if (info.devices && !info.devices->empty()) ClearDevList(info);
  InitROMInfo(info);

  // An SROM whose CRCs are wrong ends the command here: its contents are not
  // trusted, not even for the IEEE address of the legacy layout.
  SromImage read{};
  std::optional<DeferredErrors> held;
  held.emplace();
  const int readOk = GetROMCont(srom::Context(machine->platform(), *held), flags, state.ChosenDev,
                                read, state.SelectedPort);
  // The port outlives the machine and the messages of this command: each
  // command that uses it gives it its own.
  state.SelectedPort.context = {};
  machine.reset();
  held.reset();
  if (!readOk) {
    DropCurrentData(app, state);
    return true;
  }
  info.devices = &chosen;
  if (!GetROMForm(flags, read, info)) {
    if (!flags.editFlag) {
      RemoveHeaderWindow(state.frmHeaderData);
      if (Prompt("SROM cannot be parsed. Do you want to save its image to disk ?"))
        SaveROM(app, state);
      DropCurrentData(app, state);
      return true;
    }
    Warning("Setting adapter info to default.");
    // The board keeps its IEEE address: its bytes passed the CRC check even
    // where the decoding stopped before it reached them.
    std::copy_n(read.begin() + kIeeeAddress, info.ieeeAddress.size(), info.ieeeAddress.begin());
    info.formatVersion = 4;
    info.controllerCount = static_cast<std::uint8_t>(chosen.size());
    for (const std::unique_ptr<Device>& device : chosen) device->SetDefault();
  }

  app.enableCommands(app.deviceCommands);
  state.SROMContents = read;
  ROMHeader(app, state);
  return true;
}

}  // namespace tessera
