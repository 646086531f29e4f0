// tessera: the full-screen SROM editor.
#include <cstdio>

#include "device_list.h"
#include "editor_ui.h"
#include "rom_app.h"
#include "switch.h"
#include "tv/ncurses_screen.h"

int main(int argc, char** argv) {
  // The editor's data for the whole run, handed to the application.
  tessera::EditorState state;
  tessera::ParseEditorCommandLine(argc, argv, state);
  try {
    tv::NcursesScreen screen;
    tessera::EditorUi ui(&state);
    tessera::ROMApp app(screen, state);
    tessera::InitDevList();
    tessera::CheckDevList();
    app.Banner();
    app.run();
  } catch (const tv::TerminalError& error) {
    std::fprintf(stderr, "tessera: %s\n", error.what());
    return 2;
  }
  return 1;
}
