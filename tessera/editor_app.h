// What the editor's commands and windows use of the application: the
// framework's application (views, modal runs, the desktop), the two command
// sets, the file dialog, the notice of a command not in this version and the
// end of the program when a view cannot be made. The menus and the dispatch
// of the commands are ROMApp's (rom_app.h); the editor's data is the
// EditorState that ROMApp hands to each command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands.h"
#include "tv/app.h"

namespace tessera {

class EditorApp : public tv::Application {
 public:
  EditorApp(tv::Screen& screen, MenuBarFactory initMenuBar, StatusLineFactory initStatusLine);

  // "Out of memory", then the end of the program with exit status 1.
  void outOfMemory() override;

  // The file dialog: a full path, or nothing after Cancel. `button` is
  // tv::fdOKButton (saving) or tv::fdOpenButton (loading).
  std::optional<std::string> ChooseFile(const std::string& title, std::uint16_t button);

  // The command sets.
  tv::CommandSet dataCommands;    // Save Data, Byte map: there is data
  tv::CommandSet deviceCommands;  // Save SROM, Write: the data came from a board
};

}  // namespace tessera
