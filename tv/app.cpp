// The application: start-up layout, the event loop, commands, painting.
#include "tv/app.h"

#include <algorithm>

#include "tv/desktop.h"
#include "tv/menu.h"
#include "tv/status_line.h"

namespace tv {

namespace {

// Holds the root group's start-up layout, its input loop and the painting of the screen. run()
// marks the application as modal and executes the loop, which pulls each event through
// fetchEvent(); that call hands out queued events first, then handles a pending end, and otherwise
// runs idle(), repaints and waits on the screen. Modal views sit on modalStack_ with the innermost
// last, and the same fetchEvent() serves their loops. The flag ending_ unwinds that stack one view
// per fetch until the application itself gets cmQuit.
Application* theApplication = nullptr;

// Takes the larger value on each axis separately: a 100 x 20 screen with a minimum of 80 x 24
// gives 100 x 24.
Point atLeast(Point size, Point minimum) {
  return {std::max(size.x, minimum.x), std::max(size.y, minimum.y)};
}

}  // namespace

Application* Application::current() {
  return theApplication;
}

std::unique_ptr<Desktop> Application::initDeskTop(Rect r) {
  return std::make_unique<Desktop>(r);
}

Application::Application(Screen& screen, MenuBarFactory initMenuBar,
                         StatusLineFactory initStatusLine, DesktopFactory initDesk)
    : Group(Rect{{0, 0}, atLeast(screen.size(), defaultMinimumSize)}), screen_(&screen) {
  // Set before the factories run, so that current() already finds this application while they
  // build their views.
  theApplication = this;
  state |= sfSelected | sfFocused | sfActive;
  monochrome_ = !screen.hasColours();
  Rect extent = getExtent();
  Rect desk = extent;
  if (initStatusLine) {
    if (auto line = initStatusLine(extent)) {
      line->growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
      line->options |= ofPreProcess;
      // The bounds must be read before the line is moved into insert(). On an 80 x 25 screen, a
      // one-row status line and menu bar leave the desktop rows 1 to 23.
      desk.b.y = line->getBounds().a.y;
      statusLine_ = insert(std::move(line));
    }
  }
  if (initMenuBar) {
    if (auto bar = initMenuBar(extent)) {
      bar->growMode = gfGrowHiX;
      bar->options |= ofPreProcess;
      desk.a.y = bar->getBounds().b.y;
      menuBar_ = insert(std::move(bar));
    }
  }
  auto deskTop = initDesk ? initDesk(desk) : initDeskTop(desk);
  if (deskTop) {
    deskTop->growMode = gfGrowHiX | gfGrowHiY;
    deskTop_ = insert(std::move(deskTop));
  }
}

Application::~Application() {
  // An application created later may have taken over the pointer; it is then left alone.
  if (theApplication == this) theApplication = nullptr;
}

void Application::run() {
  setState(sfModal, true);
  modalStack_.push_back(this);
  // The destructor does the clean-up, so it also happens when execute() throws. ending_ is reset
  // to let run() be called again, except after the end of input, when no later loop could read
  // anything.
  struct Done {
    Application& app;
    ~Done() {
      if (!app.modalStack_.empty() && app.modalStack_.back() == &app) app.modalStack_.pop_back();
      app.setState(sfModal, false);
      if (!app.inputEnded_) app.ending_ = false;
    }
  } done{*this};
  execute();
}

void Application::quitAll() {
  ending_ = true;
}

void Application::fetchEvent(Event& event) {
  // Windows that closed themselves go once no handler of theirs can still
  // be running: in the application's own loop, with no menu open.
  if (modalStack_.size() <= 1 && !(menuBar_ && menuBar_->active())) graveyard_.clear();
  for (;;) {
    // Queued events go out even while the program is ending, so the end waits until the queue is
    // empty.
    if (!pending_.empty()) {
      event = pending_.front();
      pending_.pop_front();
      return;
    }
    if (ending_) {
      // The innermost modal run ends first; the application's own loop
      // last, with cmQuit.
      View* top = topView();
      if (top && top != this) {
        top->endModal(cmCancel);
        // An empty event goes back to the modal view's loop, which can then see that it was ended;
        // the next view out has its turn at a later fetch.
        event = Event{};
      } else {
        event = Event::command(cmQuit);
      }
      return;
    }
    idle();
    // Handlers called from idle() may have queued events; these are delivered before the program
    // paints and blocks for input.
    if (!pending_.empty()) continue;
    redraw();
    event = screen_->waitEvent();
    if (event.what == evResize) {
      applyScreenSize();
      continue;
    }
    if (event.what == evEndOfInput) {
      if (!inputEnded_) {
        // Set before the hook runs, so that a dialog opened inside endOfInput() that meets the end
        // of input again goes straight to quitAll() and does not call the hook a second time.
        inputEnded_ = true;
        endOfInput();
      }
      quitAll();
      continue;
    }
    // Tested after the resize and end-of-input cases, so that enlarging or closing the terminal
    // still works while other input is dropped.
    if (screenTooSmall()) {
      if (event.what == evKeyDown &&
          (event.keyDown.keyCode == kbAltX || event.keyDown.keyCode == kbF10 ||
           event.keyDown.keyCode == kbEsc))
        quitAll();
      continue;
    }
    if (event.what == evNothing) continue;
    return;
  }
}

void Application::handleEvent(Event& event) {
  // The views see the event first; one that clears cmQuit keeps the program running.
  Group::handleEvent(event);
  if (event.what == evCommand && event.message.command == cmQuit) {
    endModal(cmQuit);
    clearEvent(event);
  }
}

void Application::idle() {
  if (commandSetChanged_) {
    // Cleared before the broadcast: a handler that changes commands again sets it anew, and the
    // next idle() announces that change too.
    commandSetChanged_ = false;
    message(this, evBroadcast, cmCommandSetChanged, nullptr);
  }
}

Command Application::execView(View& view) {
  if (deskTop_) return deskTop_->execView(view);
  return Group::execView(view);
}

void Application::insertWindowView(std::unique_ptr<View> window) {
  if (deskTop_)
    deskTop_->insert(std::move(window));
  else
    insert(std::move(window));
}

void Application::destroyLater(std::unique_ptr<View> view) {
  if (view) graveyard_.push_back(std::move(view));
}

void Application::enableCommand(Command c) {
  if (!disabled_.has(c)) return;
  // The set lists what is switched off, so taking a command out of it enables the command.
  disabled_.disableCmd(c);
  commandSetChanged_ = true;
}

void Application::disableCommand(Command c) {
  if (disabled_.has(c)) return;
  disabled_.enableCmd(c);
  commandSetChanged_ = true;
}

void Application::enableCommands(const CommandSet& commands) {
  // The copy shows whether anything really changed; enabling commands that were already enabled
  // causes no broadcast.
  CommandSet before = disabled_;
  disabled_.disableCmd(commands);
  if (!(before == disabled_)) commandSetChanged_ = true;
}

void Application::disableCommands(const CommandSet& commands) {
  CommandSet before = disabled_;
  disabled_.enableCmd(commands);
  if (!(before == disabled_)) commandSetChanged_ = true;
}

bool Application::screenTooSmall() const {
  Point s = screen_->size();
  return s.x < minimumSize_.x || s.y < minimumSize_.y;
}

void Application::setMinimumSize(Point size) {
  minimumSize_ = size;
  applyScreenSize();
}

void Application::applyScreenSize() {
  // The views never shrink below the minimum: on an 80 x 20 screen they keep 80 x 24, and paint()
  // shows the message in their place.
  Point s = atLeast(screen_->size(), minimumSize_);
  if (s != size()) changeBounds(Rect{{0, 0}, s});
}

std::string screenTooSmallText(Point screen, Point needed) {
  return "The terminal is " + std::to_string(screen.x) + " x " + std::to_string(screen.y) +
         " characters; this program needs at least " + std::to_string(needed.x) + " x " +
         std::to_string(needed.y) + ". Please enlarge the window.";
}

void Application::paintTooSmall() {
  Grid& grid = screen_->grid();
  const Point s = grid.size();
  Canvas canvas(grid, Rect{{0, 0}, s}, {0, 0});
  // The message, broken into lines that fit.
  std::string text = screenTooSmallText(s, minimumSize_);
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    std::string word =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The 1 counts the joining space. At width 20, "The terminal is 20 x" fills the line exactly,
    // and the next word starts a new one. A word wider than the screen gets a line to itself.
    if (!line.empty() && int(line.size() + 1 + word.size()) > s.x) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  // Centres the block; with more lines than rows it starts at row 0, so the beginning of the
  // message stays visible.
  const int top = std::max(0, (s.y - int(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int x = std::max(0, (s.x - int(lines[i].size())) / 2);
    canvas.writeStr(x, top + int(i), lines[i], monochrome_ ? Attr(0x07) : Attr(0x1F));
  }
}

void Application::paint() {
  Grid& grid = screen_->grid();
  grid.fill(Cell{U' ', 0x07});
  if (screenTooSmall()) {
    paintTooSmall();
    screen_->setCursor({0, 0}, false);
    return;
  }
  Canvas canvas(grid, Rect{{0, 0}, grid.size()}, origin());
  draw(canvas);
  // The cursor of the focused view, when it shows one.
  View* v = this;
  // Follows the current view down through nested groups, stopping at a view that is no group or a
  // group without a current view.
  while (auto* g = dynamic_cast<Group*>(v)) {
    if (!g->current()) break;
    v = g->current();
  }
  if (v != this && v->getState(sfCursorVis) && v->getState(sfFocused) &&
      v->getExtent().contains(v->cursor()))
    screen_->setCursor(v->makeGlobal(v->cursor()), true);
  else
    screen_->setCursor({0, 0}, false);
}

void Application::redraw() {
  paint();
  screen_->flush();
}

HelpCtx Application::currentHelpCtx() const {
  if (menuBar_ && menuBar_->active()) return menuBar_->getHelpCtx();
  View* top = topView();
  return top ? top->getHelpCtx() : getHelpCtx();
}

void Application::endModalRun(View& view) {
  // Only the innermost entry is removed, so a view that is not on top leaves the stack unchanged.
  if (!modalStack_.empty() && modalStack_.back() == &view) modalStack_.pop_back();
}

View* Application::topView() const {
  // With no modal run the application stands in, so callers always get a view.
  return modalStack_.empty() ? const_cast<Application*>(this) : modalStack_.back();
}

Palette Application::getPalette() const {
  return monochrome_ ? Palette(monochromeAppPalette) : Palette(colourAppPalette);
}

}  // namespace tv
