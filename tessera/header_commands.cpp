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
  RomStr& info = state.CurrInfo;
  // A new template carries no optional part until the questions of its
  // first controller say so: nothing of the previous data's flags or image
  // may reach it. The edit flag the shell prepared stays, and so do the
  // notes that only a read or a decoding renews (the checksum state of the
  // board read last, whether the tuples' location may be asked, the room
  // for a Magic Packet block) and where the data came from until it is set
  // below.
  EditorFlags fresh;
  fresh.editFlag = state.flags.editFlag;
  fresh.ChkSumStat = state.flags.ChkSumStat;
  fresh.ChangeTuples = state.flags.ChangeTuples;
  fresh.CanAddMagicBlock = state.flags.CanAddMagicBlock;
  fresh.DataMode = state.flags.DataMode;
  state.flags = fresh;
  state.SROMContents.fill(0);
  app.enableCommands(app.dataCommands);
  app.disableCommands(app.deviceCommands);
  if (info.devices && !info.devices->empty()) ClearDevList(info);
  InitROMInfo(info);
  info.formatVersion = 4;
  RemoveHeaderWindow(state.frmHeaderData);
  state.flags.DataMode = 2;
  state.CurrAdap = nullptr;
  state.TemplateList.clear();
  info.devices = &state.TemplateList;
  std::unique_ptr<TemplateData> window = app.makeView<TemplateData>(app, state);
  if (!window) return;
  window->SetInfo(info);
  state.frmHeaderData = app.insertWindow(std::move(window));
}

}  // namespace tessera
