// Input histories and the history button with its list.
#include "tv/history.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "tv/app.h"
#include "tv/collection.h"
#include "tv/dialog.h"
#include "tv/input_line.h"
#include "tv/list_box.h"
#include "tv/scroll_bar.h"

namespace tv {

namespace {

// One map for the whole program, built at the first call; callers get the live object, not a copy.
std::map<std::uint8_t, std::vector<std::string>>& histories() {
  static std::map<std::uint8_t, std::vector<std::string>> all;
  return all;
}

constexpr std::array<std::uint8_t, 2> historyPalette{22, 23};

// The list of earlier texts; ends with cmOK when one is chosen.
class HistoryWindow : public Window {
 public:
  HistoryWindow(const Rect& bounds, const std::vector<std::string>& texts) : Window(bounds, "") {
    flags = wfClose;
    for (const auto& t : texts) items_.insert(std::make_unique<std::string>(t));
    // The bar is made first because the list box takes it in its constructor. In a window 23 wide
    // the list fills columns 1 to 20, the bar column 21, and the frame keeps 0 and 22.
    auto* bar =
        insert(std::make_unique<ScrollBar>(Rect(size().x - 2, 1, size().x - 1, size().y - 1)));
    list_ = insert(std::make_unique<ListBox>(Rect(1, 1, size().x - 2, size().y - 1), bar));
    list_->newList(&items_);
  }
  int chosen() const { return list_->focused(); }
  void handleEvent(Event& event) override {
    // The base class goes first, so the list sees each key before the window tests it for Enter or
    // Esc.
    Window::handleEvent(event);
    if (event.what == evKeyDown && event.keyDown.keyCode == kbEnter) {
      endModal(cmOK);
      clearEvent(event);
    } else if (event.what == evKeyDown && event.keyDown.keyCode == kbEsc) {
      endModal(cmCancel);
      clearEvent(event);
    } else if (event.what == evBroadcast && event.message.command == cmListItemSelected) {
      endModal(cmOK);
      clearEvent(event);
    }
  }

 private:
  StringCollection items_;
  ListBox* list_;
};

}  // namespace

void historyAdd(std::uint8_t id, std::string_view text) {
  if (text.empty()) return;
  auto& list = histories()[id];
  // Dropping an equal text before inserting at the front moves a repeat up: a, b, c plus b gives
  // b, a, c.
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
  list.insert(list.begin(), std::string(text));
  if (list.size() > historyLimit) list.resize(historyLimit);
}

std::vector<std::string> historyList(std::uint8_t id) {
  // A lookup with find, since operator[] would create an empty history for an unknown number.
  auto it = histories().find(id);
  return it == histories().end() ? std::vector<std::string>{} : it->second;
}

void historyClear() {
  histories().clear();
}

History::History(const Rect& bounds, InputLine* link, std::uint8_t historyId)
    : View(bounds), link_(link), historyId_(historyId) {
  // Post-processing lets the button see a Down key that the focused input line left unhandled.
  options |= ofPostProcess;
  eventMask |= evBroadcast;
}

Palette History::getPalette() const {
  return historyPalette;
}

void History::draw(Canvas& canvas) {
  canvas.put(0, 0, U'▐', mapColor(2));
  canvas.put(1, 0, U'↓', mapColor(1));
  canvas.put(2, 0, U'▌', mapColor(2));
}

void History::openList() {
  Application* app = Application::current();
  if (!app || !link_ || !owner()) return;
  const std::vector<std::string> texts = historyList(historyId_);
  if (texts.empty()) return;
  link_->select();
  // Below the input line, as wide as it, in the coordinates of the line's owner.
  Rect line = link_->getBounds();
  // For a line at (10,5)-(30,6) and 3 texts this gives (9,5)-(32,10): the top frame lies on the
  // line's own row, and the 3 list rows start just below it, in columns 10 to 29. Beyond 7 texts
  // the list scrolls.
  Rect r(line.a.x - 1, line.b.y - 1, line.b.x + 2,
         line.b.y + 1 + int(std::min<std::size_t>(texts.size(), 7)));
  HistoryWindow w(r, texts);
  // Any result but cmOK leaves the line's text alone.
  if (owner()->execView(w) == cmOK) link_->setText(texts[std::size_t(w.chosen())]);
}

void History::handleEvent(Event& event) {
  View::handleEvent(event);
  if (event.what == evMouseDown && mouseInView(event.mouse.where)) {
    clearEvent(event);
    openList();
  } else if (event.what == evKeyDown && event.keyDown.keyCode == kbDown && link_ &&
             link_->getState(sfFocused)) {
    // Cleared before the modal run, and so used up even when the history is empty and no list
    // opens.
    clearEvent(event);
    openList();
  }
}

}  // namespace tv
