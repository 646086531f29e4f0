// The editor's application: the menu bar (the full tree in engineering
// mode, a reduced one otherwise), the status line with a one-line hint for
// what is highlighted, the desktop, the two command sets, and the dispatch
// of the menu commands with the questions asked before some of them. The
// application works on the editor state it is given for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor_app.h"
#include "editor_state.h"
#include "tv/status_line.h"

namespace tessera {

class HelpStatusLine : public tv::StatusLine {
 public:
  // The hint of the byte map follows `dataMode` (the state's DataMode).
  HelpStatusLine(const tv::Rect& bounds, std::vector<tv::StatusDef> defs,
                 const std::uint16_t& dataMode);
  std::string hint(tv::HelpCtx context) override;

 private:
  const std::uint16_t& dataMode_;
};

class ROMApp : public EditorApp {
 public:
  // The menu tree is chosen by the state's edit flag at this moment; the
  // created template's list becomes the current list.
  ROMApp(tv::Screen& screen, EditorState& state);

  // The full tree when `fullTree`, else the reduced one.
  static std::unique_ptr<tv::MenuBar> initMenuBar(tv::Rect r, bool fullTree);
  static std::unique_ptr<tv::StatusLine> initStatusLine(tv::Rect r, const std::uint16_t& dataMode);

  void handleEvent(tv::Event& event) override;

  // Shows the start-up banner.
  void Banner();

 private:
  // The question asked before Byte map and Save SROM (1), Save Data (2) and
  // Write (3); false when the command is not to run.
  bool UpgradeQuestion(int which);

  EditorState& state_;
};

}  // namespace tessera
