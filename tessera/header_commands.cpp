#include "header_commands.h"

#include <memory>

#include "header_window.h"
#include "template_window.h"

namespace tessera {

void ROMHeader(EditorApp& app, EditorState& state) {
  app.enableCommands(app.dataCommands);
  RemoveHeaderWindow(state.frmHeaderData);
  std::unique_ptr<THeaderData> window = app.makeView<THeaderData>(app, state);
  if (!window) return;
  window->SetInfo(state.CurrInfo);
  state.frmHeaderData = app.insertWindow(std::move(window));
}

void CreateTemplate(EditorApp& app, EditorState& state) {
  EditorFlags& flags = state.flags;
  RomStr& info = state.CurrInfo;
  flags.CardBusDevices = flags.DualFuncDevices = flags.MagicDevices = 0;
  flags.BigSROM = 0;
  flags.IDSupported = 1;
  // A new template carries no optional part until the questions of its
  // first controller say so: nothing of the previous data's flags or image
  // may reach it.
  flags.EnableIDBlock = flags.ValidIDData = flags.CISSupp = flags.CISDatValid = flags.SROMTuples =
      0;
  flags.EnableMagicMode = flags.ValidMagicData = flags.ValidMagicPswd = 0;
  state.SROMContents.fill(0);
  app.enableCommands(app.dataCommands);
  app.disableCommands(app.deviceCommands);
  if (info.devices && !info.devices->empty()) ClearDevList(info);
  InitROMInfo(info);
  info.formatVersion = 4;
  RemoveHeaderWindow(state.frmHeaderData);
  flags.DataMode = 2;
  state.CurrAdap = nullptr;
  state.TemplateList.clear();
  info.devices = &state.TemplateList;
  std::unique_ptr<TemplateData> window = app.makeView<TemplateData>(app, state);
  if (!window) return;
  window->SetInfo(info);
  state.frmHeaderData = app.insertWindow(std::move(window));
}

}  // namespace tessera
