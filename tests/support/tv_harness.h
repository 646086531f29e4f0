// A headless application for the view framework's tests: a menu bar with
// two submenus, a status line with Alt-X and F10 and a hint per help
// context, a desktop, and the scripted screen to drive and read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tv/app.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/headless_screen.h"
#include "tv/input_line.h"
#include "tv/list_box.h"
#include "tv/menu.h"
#include "tv/msgbox.h"
#include "tv/scroll_bar.h"
#include "tv/status_line.h"
#include "tv/text_views.h"

namespace tvtest {

inline constexpr tv::Command cmSave = 255;
inline constexpr tv::Command cmOpen = 1008;
inline constexpr tv::Command cmRead = 252;
inline constexpr tv::Command cmMap = 248;

class HintLine : public tv::StatusLine {
 public:
  using tv::StatusLine::StatusLine;
  std::string hint(tv::HelpCtx ctx) override {
    switch (ctx) {
      case 100:
        return "File commands";
      case 101:
        return "Save the data";
      case 102:
        return "Open a file";
      case 103:
        return "Leave the program";
      case 200:
        return "Board commands";
      case 201:
        return "Read a board";
      case 202:
        return "Show the bytes";
      default:
        return "";
    }
  }
};

inline std::unique_ptr<tv::MenuBar> testMenuBar(tv::Rect r) {
  using namespace tv;
  r.b.y = r.a.y + 1;
  return std::make_unique<MenuBar>(
      r, std::vector<MenuItem>{subMenu("~F~ile", 100,
                                       {menuItem("~S~ave", cmSave, kbNoKey, 101),
                                        menuItem("~O~pen", cmOpen, kbNoKey, 102), menuLine(),
                                        menuItem("~Q~uit", cmQuit, kbAltX, 103, "Alt-X")}),
                               subMenu("~B~oard", 200,
                                       {menuItem("~R~ead", cmRead, kbNoKey, 201),
                                        menuItem("Byte ~m~ap", cmMap, kbNoKey, 202)})});
}

inline std::unique_ptr<tv::StatusLine> testStatusLine(tv::Rect r) {
  using namespace tv;
  r.a.y = r.b.y - 1;
  return std::make_unique<HintLine>(
      r, std::vector<StatusDef>{{0,
                                 0xFFFF,
                                 {statusItem("~Alt-X~ Exit", kbAltX, cmQuit),
                                  statusItem("~F10~ Menu", kbF10, cmMenu)}}});
}

// The screen outlives the application that paints it.
struct Harness {
  explicit Harness(tv::Point size = {80, 25}, bool colours = true)
      : screen(size, colours), app(screen, testMenuBar, testStatusLine) {}
  tv::HeadlessScreen screen;
  tv::Application app;

  // Paints the screen and returns row y.
  std::string row(int y) {
    app.paint();
    return screen.line(y);
  }
  std::vector<std::string> area(const tv::Rect& r) {
    app.paint();
    return screen.text(r);
  }
};

}  // namespace tvtest
