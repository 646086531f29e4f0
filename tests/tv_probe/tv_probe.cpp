// A small program on the real terminal for the end-to-end tests of the
// ncursesw screen: it asks a question in a message box, then runs the
// event loop until Alt-X, and exits with the command that answered the
// question. Its process id goes into the file named by its argument.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>

#include "tv/app.h"
#include "tv/menu.h"
#include "tv/msgbox.h"
#include "tv/ncurses_screen.h"
#include "tv/status_line.h"

int main(int argc, char** argv) {
  if (argc > 1) std::ofstream(argv[1]) << ::getpid() << "\n";
  try {
    tv::NcursesScreen screen;
    tv::Application app(
        screen,
        [](tv::Rect r) {
          r.b.y = r.a.y + 1;
          return std::make_unique<tv::MenuBar>(
              r, std::vector<tv::MenuItem>{tv::subMenu(
                     "~F~ILE", 1000, {tv::menuItem("~Q~uit", tv::cmQuit, tv::kbAltX, 1004)})});
        },
        [](tv::Rect r) {
          r.a.y = r.b.y - 1;
          return std::make_unique<tv::StatusLine>(
              r, std::vector<tv::StatusDef>{
                     {0, 0xFFFF, {tv::statusItem("~Alt-X~ Exit", tv::kbAltX, tv::cmQuit)}}});
        });
    const tv::Command answer =
        tv::messageBox("Probe ready", tv::mfConfirmation | tv::mfYesNoCancel);
    app.run();
    return answer;
  } catch (const tv::TerminalError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
