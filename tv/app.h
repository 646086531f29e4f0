// The application: the root group that holds the menu bar (top line), the
// desktop and the status line (bottom line), runs the event loop, keeps the
// disabled commands, paints the whole screen before it waits for input, and
// runs dialogs modally on the desktop. One application exists at a time;
// Application::current() finds it.
//
// The menu bar and the status line take keys and clicks while the
// application's own loop runs; a dialog run modally gets all input until
// its run ends.
//
// A screen smaller than the minimum size (80 x 24 unless set otherwise)
// shows a message asking for a larger terminal instead of the views, and
// input is ignored until the terminal is large enough again, except Alt-X,
// F10 and Esc, which end the program as the Quit command does.
//
// When the terminal has no more input (it was closed), endOfInput() is
// called once, then the program ends as after the Quit command: every
// modal run ends with cmCancel and run() returns after cmQuit.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "tv/commands.h"
#include "tv/group.h"
#include "tv/program.h"
#include "tv/screen.h"

namespace tv {

class MenuBar;
class StatusLine;
class Desktop;

class Application : public Group, public Program {
 public:
  using MenuBarFactory = std::function<std::unique_ptr<MenuBar>(Rect)>;
  using StatusLineFactory = std::function<std::unique_ptr<StatusLine>(Rect)>;
  using DesktopFactory = std::function<std::unique_ptr<Desktop>(Rect)>;

  // The factories get the application's extent; the menu bar and status
  // line pick their line from it (each may be left out). The desktop
  // factory gets the rows between them; without one the plain desktop is
  // used.
  explicit Application(Screen& screen, MenuBarFactory initMenuBar = {},
                       StatusLineFactory initStatusLine = {}, DesktopFactory initDeskTop = {});
  ~Application() override;

  static Application* current();
  static std::unique_ptr<Desktop> initDeskTop(Rect r);

  Screen& screen() const { return *screen_; }
  MenuBar* menuBar() const { return menuBar_; }
  StatusLine* statusLine() const override { return statusLine_; }
  Desktop* deskTop() const { return deskTop_; }

  // The smallest screen that shows the views; smaller ones show a request
  // for a larger terminal.
  static constexpr Point defaultMinimumSize{80, 24};

  // Runs the event loop until cmQuit.
  void run();
  // Ends the program as the Quit command does, from wherever it waits for
  // input: every modal run ends with cmCancel (innermost first), then the
  // application's own loop gets cmQuit.
  void quitAll();
  // Whether the program is on its way out (quitAll, the end of input): a
  // loop of its own that waits for input (a menu, a drag) stops.
  bool ending() const override { return ending_; }
  // Whether the terminal's input has ended.
  bool inputEnded() const { return inputEnded_; }
  // Called once when the terminal's input has ended (end of file, a read
  // error: the terminal was closed), before the program ends as after
  // quitAll(). Does nothing here; an application that must release or
  // record something before it ends does it here (no input can be asked
  // for: any dialog run from here ends at once with cmCancel).
  virtual void endOfInput() {}
  // The next event: a queued one, else (after idle and painting the
  // screen) the next input of the screen.
  void fetchEvent(Event& event) override;
  void queueEvent(const Event& event) override { pending_.push_back(event); }
  void handleEvent(Event& event) override;
  // Called before the application waits for input: announces changed
  // command sets (cmCommandSetChanged).
  virtual void idle();
  // Called when a new view could not be created or is not valid. Does
  // nothing here; applications end the program or report it.
  virtual void outOfMemory() {}

  // A created view that is valid, or nullptr after outOfMemory().
  template <class T>
  std::unique_ptr<T> validView(std::unique_ptr<T> view) {
    if (view && view->valid(cmValid)) return view;
    view.reset();
    outOfMemory();
    return nullptr;
  }
  // Creates a view; a failed allocation or an invalid view gives nullptr
  // after outOfMemory().
  template <class T, class... Args>
  std::unique_ptr<T> makeView(Args&&... args) {
    std::unique_ptr<T> view;
    try {
      view = std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
    }
    return validView(std::move(view));
  }
  // Runs a view modally on the desktop (or on the application without one).
  Command execView(View& view);
  // Puts a modeless window on the desktop; the desktop owns it.
  template <class T>
  T* insertWindow(std::unique_ptr<T> window) {
    window = validView(std::move(window));
    if (!window) return nullptr;
    return insertIntoDesktop(std::move(window));
  }
  // Destroys a view after the current event has been handled (a window
  // closing itself).
  void destroyLater(std::unique_ptr<View> view);

  bool commandEnabled(Command c) const override { return !disabled_.has(c); }
  bool hasColours() const override { return screen_->hasColours(); }
  void enableCommand(Command c);
  void disableCommand(Command c);
  void enableCommands(const CommandSet& commands);
  void disableCommands(const CommandSet& commands);

  // Paints every view into the screen's grid.
  void paint();
  // Paints and shows the screen.
  void redraw();
  void setMinimumSize(Point size);
  Point minimumSize() const { return minimumSize_; }
  bool screenTooSmall() const;
  // The help context of what has the focus: the highlighted menu item while
  // a menu is open, else the focused view of the innermost modal view.
  HelpCtx currentHelpCtx() const override;
  // The innermost view that runs modally.
  View* topView() const;
  void beginModal(View& view) override { modalStack_.push_back(&view); }
  void endModalRun(View& view) override;

  Palette getPalette() const override;

 private:
  friend class Group;
  template <class T>
  T* insertIntoDesktop(std::unique_ptr<T> window) {
    T* raw = window.get();
    insertWindowView(std::unique_ptr<View>(std::move(window)));
    return raw;
  }
  void insertWindowView(std::unique_ptr<View> window);
  void applyScreenSize();
  void paintTooSmall();

  Screen* screen_;
  MenuBar* menuBar_ = nullptr;
  StatusLine* statusLine_ = nullptr;
  Desktop* deskTop_ = nullptr;
  std::deque<Event> pending_;
  std::vector<std::unique_ptr<View>> graveyard_;
  std::vector<View*> modalStack_;
  CommandSet disabled_;
  bool commandSetChanged_ = false;
  Point minimumSize_ = defaultMinimumSize;
  bool ending_ = false;
  bool inputEnded_ = false;
  bool monochrome_ = false;
};

// The message shown on a screen smaller than the application needs.
std::string screenTooSmallText(Point screen, Point needed);

}  // namespace tv
