// The editor's application: the menu bar (the full tree in engineering
// mode, a reduced one otherwise), the status line with a one-line hint for
// what is highlighted, the desktop, the two command sets, and the dispatch
// of the menu commands with the questions asked before some of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "editor_state.h"
#include "tv/app.h"
#include "tv/status_line.h"

// Where the current data came from: 0 a template file, 1 a board's SROM, 2
// a new template.
extern std::uint16_t DataMode;
// The controllers of a created template; the current list at start-up.
extern DeviceList TemplateList;

class HelpStatusLine : public tv::StatusLine {
 public:
  using tv::StatusLine::StatusLine;
  std::string hint(tv::HelpCtx context) override;
};

class ROMApp : public tv::Application {
 public:
  explicit ROMApp(tv::Screen& screen);
  ~ROMApp() override;

  static std::unique_ptr<tv::MenuBar> initMenuBar(tv::Rect r);
  static std::unique_ptr<tv::StatusLine> initStatusLine(tv::Rect r);

  void handleEvent(tv::Event& event) override;
  // "Out of memory", then the end of the program with exit status 1.
  void outOfMemory() override;

  // Shows the start-up banner.
  void Banner();

  // Set by Read Device once an SROM has been chosen: a Read Device that ends
  // before (Cancel, a failed discovery) leaves the data as it was.
  bool sromChosen = false;

  // The command sets.
  tv::CommandSet dataCommands;    // Save Data, Byte map: there is data
  tv::CommandSet deviceCommands;  // Save SROM, Write: the data came from a board

  // A command whose handler is not part of this version.
  void NotAvailable(const char* what);

  // The commands (each in the module of its kind).
  void ChooseSROM();      // Read Device
  void Load();
  void SaveData();
  void SaveROM();
  void WriteROM();
  void CreateTemplate();
  void ByteMap();
  // Shows the header window of the current data.
  void ROMHeader();
  // The file dialog: a full path, or nothing after Cancel. `button` is
  // tv::fdOKButton (saving) or tv::fdOpenButton (loading).
  std::optional<std::string> ChooseFile(const std::string& title, std::uint16_t button);

 private:
  // The question asked before Byte map and Save SROM (1), Save Data (2) and
  // Write (3); false when the command is not to run.
  bool UpgradeQuestion(int which);
};

// The application object, for the dialogs.
extern ROMApp* SROMApp;
