// The menu bar, its boxes and the menu session.
#include "tv/menu.h"

#include <array>
#include <optional>

#include "tv/group.h"
#include "tv/program.h"
#include "tv/status_line.h"

namespace tv {

namespace {

// Runs a menu bar and its drop-down box as one modal session. handleEvent() starts runMenu() from
// F10, Alt with a title's letter, cmMenu or a click, and posts the chosen command once the session
// is over. The session reads events itself and keeps its state in the bar: whether it is active,
// the selected title, the highlighted item and the open box. MenuBox only draws and finds the item
// under the mouse; it points to the bar and to the title's items, so the items must stay put while
// it is open.
constexpr std::array<std::uint8_t, 6> menuPalette{2, 3, 4, 5, 6, 7};

// Own colour numbers of the menu palette.
constexpr std::uint8_t cNormal = 1, cDisabled = 2, cHot = 3, cSelected = 4, cSelDisabled = 5,
                       cSelHot = 6;

}  // namespace

MenuItem menuItem(std::string name, Command command, KeyCode keyCode, HelpCtx helpCtx,
                  std::string param) {
  MenuItem item;
  item.name = std::move(name);
  item.command = command;
  item.keyCode = keyCode;
  item.helpCtx = helpCtx;
  item.param = std::move(param);
  return item;
}

MenuItem subMenu(std::string name, HelpCtx helpCtx, std::vector<MenuItem> items) {
  MenuItem item;
  item.name = std::move(name);
  item.helpCtx = helpCtx;
  item.subMenu = std::move(items);
  return item;
}

MenuItem menuLine() {
  return MenuItem{};
}

MenuBar::MenuBar(const Rect& bounds, std::vector<MenuItem> menu)
    : View(bounds), menu_(std::move(menu)) {
  growMode = gfGrowHiX;
  options |= ofPreProcess;
  eventMask |= evBroadcast;
}

MenuBar::~MenuBar() {
  // The box holds a pointer to this bar, so it goes before the bar's members do.
  closeBox();
}

Palette MenuBar::getPalette() const {
  return menuPalette;
}

bool MenuBar::itemEnabled(const MenuItem& item) const {
  if (item.isSeparator()) return false;
  // A submenu can be opened even when the commands in it are disabled.
  if (item.isSubMenu()) return true;
  return commandEnabled(item.command);
}

// Titles start at column 1 and take their width without tildes plus a blank on both sides. Names
// of 4 and 3 characters give columns 1 to 6 and 7 to 11. An unknown index gives an empty
// rectangle.
Rect MenuBar::titleRect(int i) const {
  int x = 1;
  for (int k = 0; k < int(menu_.size()); ++k) {
    const int w = int(cstrLen(menu_[std::size_t(k)].name)) + 2;
    if (k == i) return {x, 0, x + w, 1};
    x += w;
  }
  return {};
}

void MenuBar::draw(Canvas& canvas) {
  canvas.fill(getExtent(), U' ', mapColor(cNormal));
  for (int i = 0; i < int(menu_.size()); ++i) {
    const MenuItem& item = menu_[std::size_t(i)];
    const Rect r = titleRect(i);
    const bool sel = active_ && i == selTitle_;
    const bool on = itemEnabled(item);
    const Attr normal =
        mapColor(sel ? (on ? cSelected : cSelDisabled) : (on ? cNormal : cDisabled));
    // A disabled title shows no separate hot letter.
    const Attr hot = on ? mapColor(sel ? cSelHot : cHot) : normal;
    canvas.put(r.a.x, 0, U' ', normal);
    canvas.writeCStr(r.a.x + 1, 0, item.name, normal, hot);
    canvas.put(r.b.x - 1, 0, U' ', normal);
  }
}

HelpCtx MenuBar::getHelpCtx() const {
  if (!active_ || selTitle_ < 0 || selTitle_ >= int(menu_.size())) return helpCtx;
  const MenuItem& title = menu_[std::size_t(selTitle_)];
  // The highlighted item's help context goes before its title's.
  if (boxOpen_ && selItem_ >= 0 && selItem_ < int(title.subMenu.size()))
    return title.subMenu[std::size_t(selItem_)].helpCtx;
  return title.helpCtx;
}

int MenuBar::titleAt(Point global) const {
  Point p = makeLocal(global);
  for (int i = 0; i < int(menu_.size()); ++i)
    if (titleRect(i).contains(p)) return i;
  return -1;
}

int MenuBar::titleWithHotKey(char c) const {
  // The test of c matters because hotKey() gives 0 for a name without a marker, which a zero
  // character would match.
  for (int i = 0; i < int(menu_.size()); ++i)
    if (c && hotKey(menu_[std::size_t(i)].name) == toUpperAscii(c)) return i;
  return -1;
}

void MenuBar::openBox() {
  closeBox();
  if (selTitle_ < 0 || selTitle_ >= int(menu_.size())) return;
  const MenuItem& title = menu_[std::size_t(selTitle_)];
  boxOpen_ = true;
  selItem_ = -1;
  if (!title.isSubMenu()) return;
  for (int i = 0; i < int(title.subMenu.size()); ++i)
    if (!title.subMenu[std::size_t(i)].isSeparator()) {
      selItem_ = i;
      break;
    }
  // The box drops into the group that holds the bar (the application).
  Group* holder = owner();
  if (!holder) return;
  Rect r = titleRect(selTitle_);
  r.move(origin().x, origin().y);
  box_ = std::make_unique<MenuBox>(MenuBox::boundsFor(title.subMenu, r, holder->size().x), *this,
                                   title.subMenu);
  holder->insertView(*box_);
}

void MenuBar::closeBox() {
  boxOpen_ = false;
  selItem_ = -1;
  box_.reset();
}

void MenuBar::moveItem(int step) {
  const auto& items = menu_[std::size_t(selTitle_)].subMenu;
  const int n = int(items.size());
  if (n == 0) return;
  int i = selItem_;
  for (int k = 0; k < n; ++k) {
    // The double remainder wraps in both directions: with 5 items, a step of -1 from 0 gives 4.
    // The loop tries at most n places, so a menu of separators alone leaves the highlight as it
    // was.
    i = ((i + step) % n + n) % n;
    if (!items[std::size_t(i)].isSeparator()) {
      selItem_ = i;
      return;
    }
  }
}

// Works on selTitle_, which the caller must have set to a valid title. A title without a submenu
// is itself the choice and index is ignored; false means nothing was chosen and result is
// untouched.
bool MenuBar::chooseItem(int index, Command& result) {
  const MenuItem& title = menu_[std::size_t(selTitle_)];
  if (!title.isSubMenu()) {
    if (!itemEnabled(title)) return false;
    result = title.command;
    return true;
  }
  if (index < 0 || index >= int(title.subMenu.size())) return false;
  const MenuItem& item = title.subMenu[std::size_t(index)];
  if (item.isSubMenu() || !itemEnabled(item)) return false;
  result = item.command;
  return true;
}

Command MenuBar::shortcutCommand(KeyCode k) const {
  if (k == kbNoKey) return 0;
  for (const MenuItem& title : menu_)
    for (const MenuItem& item : title.subMenu)
      if (item.keyCode == k && !item.isSubMenu()) return itemEnabled(item) ? item.command : 0;
  // The keys of the status line work in an open menu too.
  if (const Program* program = Program::current())
    if (StatusLine* line = program->statusLine())
      if (Command c = line->commandFor(k); c != cmMenu) return c;
  return 0;
}

Command MenuBar::runMenu(int title, bool open) {
  if (menu_.empty() || !Program::current()) return 0;
  active_ = true;
  selTitle_ = std::clamp(title, 0, int(menu_.size()) - 1);
  if (open) openBox();
  struct Leave {
    MenuBar& bar;
    ~Leave() {
      bar.closeBox();
      bar.active_ = false;
      bar.selTitle_ = -1;
    }
  } leave{*this};

  for (;;) {
    Event e;
    getEvent(e);
    if (Program::current()->ending()) {
      if (e.what != evNothing) putEvent(e);
      return 0;
    }
    std::optional<Command> end;
    if (e.what == evKeyDown)
      end = menuKey(e.keyDown);
    else if (e.what == evMouseDown || e.what == evMouseUp)
      end = menuMouse(e);
    if (end) return *end;
  }
}

std::optional<Command> MenuBar::menuKey(const KeyDownEvent& key) {
  const KeyCode k = key.keyCode;
  const int n = int(menu_.size());
  Command result = 0;
  if (k == kbEsc || k == kbF10) {
    return 0;
  } else if (Command c = shortcutCommand(k)) {
    return c;
  } else if (k == kbLeft || k == kbRight) {
    const bool wasOpen = boxOpen_;
    selTitle_ = ((selTitle_ + (k == kbLeft ? -1 : 1)) % n + n) % n;
    if (wasOpen) openBox();
  } else if (k == kbDown && !boxOpen_) {
    openBox();
  } else if ((k == kbDown || k == kbUp) && boxOpen_) {
    moveItem(k == kbDown ? 1 : -1);
  } else if ((k == kbHome || k == kbEnd) && boxOpen_) {
    selItem_ = k == kbHome ? -1 : int(menu_[std::size_t(selTitle_)].subMenu.size());
    moveItem(k == kbHome ? 1 : -1);
  } else if (k == kbEnter) {
    if (!boxOpen_ && menu_[std::size_t(selTitle_)].isSubMenu())
      openBox();
    else if (chooseItem(selItem_, result))
      return result;
  } else if (char a = altChar(k)) {
    int t = titleWithHotKey(a);
    if (t >= 0) {
      selTitle_ = t;
      openBox();
    }
  } else if (char c = key.charCode; c > ' ') {
    return menuLetter(c);
  }
  return std::nullopt;
}

std::optional<Command> MenuBar::menuLetter(char c) {
  Command result = 0;
  if (boxOpen_) {
    const auto& items = menu_[std::size_t(selTitle_)].subMenu;
    for (int i = 0; i < int(items.size()); ++i)
      if (hotKey(items[std::size_t(i)].name) == toUpperAscii(c)) {
        selItem_ = i;
        if (chooseItem(i, result)) return result;
        break;
      }
  } else if (int t = titleWithHotKey(c); t >= 0) {
    selTitle_ = t;
    openBox();
  }
  return std::nullopt;
}

std::optional<Command> MenuBar::menuMouse(const Event& e) {
  Command result = 0;
  const int t = titleAt(e.mouse.where);
  const int item = box_ ? box_->itemAt(e.mouse.where) : -1;
  if (t >= 0) {
    if (e.what == evMouseDown && (t != selTitle_ || !boxOpen_)) {
      selTitle_ = t;
      openBox();
      if (!menu_[std::size_t(t)].isSubMenu() && chooseItem(-1, result)) return result;
    }
  } else if (item >= 0) {
    selItem_ = item;
    if (e.what == evMouseUp && chooseItem(item, result)) return result;
  } else if (e.what == evMouseDown) {
    return 0;
  }
  return std::nullopt;
}

void MenuBar::handleEvent(Event& event) {
  View::handleEvent(event);
  Command chosen = 0;
  bool ran = false;
  if (event.what == evKeyDown) {
    const KeyCode k = event.keyDown.keyCode;
    if (k == kbF10) {
      clearEvent(event);
      chosen = runMenu(0, false);
      ran = true;
    } else if (char a = altChar(k); a && titleWithHotKey(a) >= 0) {
      clearEvent(event);
      chosen = runMenu(titleWithHotKey(a), true);
      ran = true;
    } else if (k != kbNoKey) {
      // Shortcut keys of the items.
      for (const MenuItem& title : menu_)
        for (const MenuItem& item : title.subMenu)
          if (item.keyCode == k && !item.isSubMenu()) {
            // A disabled item's key is used up without any command.
            if (itemEnabled(item)) putEvent(Event::command(item.command));
            clearEvent(event);
            return;
          }
    }
  } else if (event.what == evCommand && event.message.command == cmMenu) {
    clearEvent(event);
    chosen = runMenu(0, false);
    ran = true;
  } else if (event.what == evMouseDown && mouseInView(event.mouse.where)) {
    const int t = titleAt(event.mouse.where);
    // Clicks on the bar beside the titles are used up too.
    clearEvent(event);
    if (t >= 0) {
      if (menu_[std::size_t(t)].isSubMenu()) {
        chosen = runMenu(t, true);
      } else {
        // chooseItem() reads selTitle_, so it is set for this one call and then put back to -1,
        // its value after a session.
        selTitle_ = t;
        chooseItem(-1, chosen);
        selTitle_ = -1;
      }
      ran = true;
    }
  }
  // Posted after runMenu() has returned, so the box is closed before the command is handled.
  if (ran && chosen != 0) putEvent(Event::command(chosen));
}

Rect MenuBox::boundsFor(const std::vector<MenuItem>& items, Rect title, int ownerWidth) {
  int name = 0;
  int param = 0;
  for (const MenuItem& item : items) {
    name = std::max(name, int(cstrLen(item.name)));
    param = std::max(param, int(cstrLen(item.param)));
  }
  // The 4 is the frame and a blank on both sides; parameters add a gap of 2. A longest name of 6
  // and parameter of 5 give 6 + 7 + 4 = 17.
  const int w = name + (param ? param + 2 : 0) + 4;
  const int h = int(items.size()) + 2;
  int x = title.a.x;
  // A box 17 wide under a title at column 70 of 80 moves left to 63; one wider than the owner
  // starts at 0.
  if (x + w > ownerWidth) x = std::max(0, ownerWidth - w);
  return {x, title.b.y, x + w, title.b.y + h};
}

MenuBox::MenuBox(const Rect& bounds, const MenuBar& bar, const std::vector<MenuItem>& items)
    : View(bounds), bar_(&bar), items_(&items) {
  state |= sfShadow;
  // The bar's session handles the input, so the box asks for no events.
  eventMask = 0;
}

Palette MenuBox::getPalette() const {
  return menuPalette;
}

// The frame and separators give -1, so a click on them counts as outside the items.
int MenuBox::itemAt(Point global) const {
  Point p = makeLocal(global);
  if (p.x < 1 || p.x >= size().x - 1) return -1;
  const int i = p.y - 1;
  if (i < 0 || i >= int(items_->size()) || (*items_)[std::size_t(i)].isSeparator()) return -1;
  return i;
}

void MenuBox::draw(Canvas& canvas) {
  const Attr frame = mapColor(cNormal);
  const int w = size().x;
  const int h = size().y;
  canvas.fill(getExtent(), U' ', frame);
  for (int x = 1; x < w - 1; ++x) {
    canvas.put(x, 0, U'─', frame);
    canvas.put(x, h - 1, U'─', frame);
  }
  for (int y = 1; y < h - 1; ++y) {
    canvas.put(0, y, U'│', frame);
    canvas.put(w - 1, y, U'│', frame);
  }
  canvas.put(0, 0, U'┌', frame);
  canvas.put(w - 1, 0, U'┐', frame);
  canvas.put(0, h - 1, U'└', frame);
  canvas.put(w - 1, h - 1, U'┘', frame);
  for (int i = 0; i < int(items_->size()); ++i) {
    const MenuItem& item = (*items_)[std::size_t(i)];
    const int y = i + 1;
    if (item.isSeparator()) {
      canvas.put(0, y, U'├', frame);
      for (int x = 1; x < w - 1; ++x) canvas.put(x, y, U'─', frame);
      canvas.put(w - 1, y, U'┤', frame);
      continue;
    }
    // The highlight is read from the bar at drawing time; the box keeps no copy.
    const bool sel = i == bar_->highlightedItem();
    const bool on = bar_->itemEnabled(item);
    const Attr normal =
        mapColor(sel ? (on ? cSelected : cSelDisabled) : (on ? cNormal : cDisabled));
    const Attr hot = on ? mapColor(sel ? cSelHot : cHot) : normal;
    canvas.fill({1, y, w - 1, y + 1}, U' ', normal);
    canvas.writeCStr(2, y, item.name, normal, hot, w - 4);
    if (!item.param.empty())
      canvas.writeStr(w - 2 - int(cstrLen(item.param)), y, item.param, normal);
  }
}

}  // namespace tv
