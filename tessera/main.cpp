// tessera: the full-screen SROM editor.
#include <cstdio>
#include <cstring>

#include "device_list.h"
#include "editor_ui.h"
#include "rom_app.h"
#include "switch.h"
#include "tv/ncurses_screen.h"

namespace {

constexpr const char* kUsage =
    "usage: tessera\n"
    "       tessera --help | --version\n"
    "The full-screen editor of the SROMs of QS66xx-QS69xx PCI Ethernet controllers:\n"
    "reads, shows and saves a board's SROM (Alt-X quits). It works on the machine\n"
    "it runs on, or on the simulated machine that SROM_MACHINE names.\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "Both are taken only as the first argument, before the terminal is set up.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything touches the terminal.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tessera %s\n", SROM_SUITE_VERSION);
    return 0;
  }
  // The editor's data for the whole run, handed to the application.
  tessera::EditorState state;
  // The argument that ends the scan of the command line is let pass, as
  // the editor has always let it, unless it has the form of an option: one
  // the editor does not know is refused, still before the terminal.
  const int stopped = tessera::ParseEditorCommandLine(argc, argv, state);
  if (stopped < argc && argv[stopped][0] == '-' && argv[stopped][1] != '\0') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    tv::NcursesScreen screen;
    tessera::EditorUi ui(&state);
    tessera::ROMApp app(screen, state);
    app.Banner();
    app.run();
  } catch (const tv::TerminalError& error) {
    // A terminal the editor cannot draw on (TERM=dumb, no terminal at
    // all) ends the run as a failed start does: status 1, with the reason.
    std::fprintf(stderr, "tessera: %s\n", error.what());
    return 1;
  }
  return 1;
}
