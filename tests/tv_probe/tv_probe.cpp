// A small program on the real terminal for the end-to-end tests of the
// ncursesw screen: it asks a question in a message box, then runs the
// event loop until Alt-X (or the end of the terminal's input), and exits
// with the command that answered the question. Its process id goes into
// the file named by its first argument. With a second argument, every key
// it is given (by name, "End", "Ctrl-Left", "Alt-X") and every mouse action
// is appended to that file, one a line; the FILE menu's Open runs the file
// dialog in the current directory and adds "Open: <command> <name>" when
// it ends. A terminal it cannot use gets the reason on standard error and
// exit status 1.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "tv/app.h"
#include "tv/file_dialog.h"
#include "tv/menu.h"
#include "tv/msgbox.h"
#include "tv/ncurses_screen.h"
#include "tv/status_line.h"

namespace {

constexpr tv::Command cmOpen = 1000;
std::string logPath;

void logEvent(const tv::Event& e) {
  if (logPath.empty()) return;
  const std::string at =
      " " + std::to_string(e.mouse.where.x) + "," + std::to_string(e.mouse.where.y);
  std::string line;
  switch (e.what) {
    case tv::evKeyDown:
      line = tv::keyName(e.keyDown.keyCode);
      break;
    case tv::evMouseDown:
      line = std::string(e.mouse.doubleClick ? "DoubleClick" : "Press") + at;
      break;
    case tv::evMouseUp:
      line = "Release" + at;
      break;
    case tv::evMouseWheel:
      line = std::string(e.mouse.wheel == tv::mwUp ? "WheelUp" : "WheelDown") + at;
      break;
    default:
      return;
  }
  std::ofstream(logPath, std::ios::app) << line << "\n";
}

class ProbeFileDialog : public tv::FileDialog {
 public:
  ProbeFileDialog() : FileDialog("*.*", "Load", "~N~ame", tv::fdOpenButton, 1) {}
  void handleEvent(tv::Event& event) override {
    logEvent(event);
    FileDialog::handleEvent(event);
  }
};

class ProbeApp : public tv::Application {
 public:
  explicit ProbeApp(tv::Screen& screen)
      : Application(
            screen,
            [](tv::Rect r) {
              r.b.y = r.a.y + 1;
              return std::make_unique<tv::MenuBar>(
                  r, std::vector<tv::MenuItem>{tv::subMenu(
                         "~F~ILE", 1000,
                         {tv::menuItem("~O~pen", cmOpen, tv::kbNoKey, 1001),
                          tv::menuItem("~Q~uit", tv::cmQuit, tv::kbAltX, 1004, "Alt-X")})});
            },
            [](tv::Rect r) {
              r.a.y = r.b.y - 1;
              return std::make_unique<tv::StatusLine>(
                  r, std::vector<tv::StatusDef>{
                         {0,
                          0xFFFF,
                          {tv::statusItem("~Alt-X~ Exit", tv::kbAltX, tv::cmQuit),
                           tv::statusItem("~F10~ Menu", tv::kbF10, tv::cmMenu)}}});
            }) {}

  void handleEvent(tv::Event& event) override {
    if (topView() == this) logEvent(event);
    Application::handleEvent(event);
    if (event.what == tv::evCommand && event.message.command == cmOpen) {
      clearEvent(event);
      ProbeFileDialog d;
      const tv::Command c = execView(d);
      if (!logPath.empty())
        std::ofstream(logPath, std::ios::app) << "Open: " << c << " " << d.getFileName() << "\n";
    }
  }
  void endOfInput() override {
    if (!logPath.empty()) std::ofstream(logPath, std::ios::app) << "End of input\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) std::ofstream(argv[1]) << ::getpid() << "\n";
  if (argc > 2) logPath = argv[2];
  try {
    tv::NcursesScreen screen;
    ProbeApp app(screen);
    const tv::Command answer =
        tv::messageBox("Probe ready", tv::mfConfirmation | tv::mfYesNoCancel);
    app.run();
    return answer;
  } catch (const tv::TerminalError& e) {
    std::cerr << "tv_probe: " << e.what() << "\n";
    return 1;
  }
}
