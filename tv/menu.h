// The menu bar on the top line and the menu boxes that drop from it. A menu
// is a list of items; an item with a submenu is a title on the bar, the
// others run their command (greyed and not choosable while the command is
// disabled). F10 or cmMenu highlights the first title, Alt with a title's
// hot letter opens it, the mouse opens a title and chooses an item; inside
// a box the arrows move, Enter or an item's hot letter chooses; Esc or F10
// leaves the whole menu. An item's shortcut key (Alt-X) runs its command
// without opening the menu, and while a menu is open (as do the keys of
// the status line). Boxes are one level deep.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tv/view.h"

namespace tv {

struct MenuItem {
  std::string name;  // "~S~ave ROM"; empty for a separator line
  Command command = 0;
  KeyCode keyCode = kbNoKey;  // shortcut
  HelpCtx helpCtx = hcNoContext;
  std::string param;  // key text shown at the right of the item
  std::vector<MenuItem> subMenu;
  bool isSubMenu() const { return !subMenu.empty(); }
  bool isSeparator() const { return name.empty(); }
};

MenuItem menuItem(std::string name, Command command, KeyCode keyCode = kbNoKey,
                  HelpCtx helpCtx = hcNoContext, std::string param = {});
MenuItem subMenu(std::string name, HelpCtx helpCtx, std::vector<MenuItem> items);
MenuItem menuLine();

class MenuBox;

class MenuBar : public View {
 public:
  MenuBar(const Rect& bounds, std::vector<MenuItem> menu);
  ~MenuBar() override;

  const std::vector<MenuItem>& menu() const { return menu_; }
  // Runs the menu with title `title` highlighted (its box open when
  // openBox) until an item is chosen or the menu is left; returns the
  // chosen command, 0 for none. The command is not sent.
  Command runMenu(int title, bool openBox);
  bool active() const { return active_; }
  int highlightedTitle() const { return selTitle_; }
  int highlightedItem() const { return boxOpen_ ? selItem_ : -1; }
  bool itemEnabled(const MenuItem& item) const;

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  HelpCtx getHelpCtx() const override;
  Palette getPalette() const override;
  // Where title i is drawn, in the bar's coordinates.
  Rect titleRect(int i) const;

 private:
  friend class MenuBox;
  void openBox();
  void closeBox();
  int titleAt(Point global) const;
  int titleWithHotKey(char c) const;
  void moveItem(int step);
  // The command of an item's shortcut key or of a status line key, 0 for
  // none (or a disabled one).
  Command shortcutCommand(KeyCode k) const;
  bool chooseItem(int index, Command& result);
  // The steps of runMenu: a key, a typed letter, a click or release. Each
  // gives the command that ends the run (0: the menu was left), or nothing
  // while the menu goes on.
  std::optional<Command> menuKey(const KeyDownEvent& key);
  std::optional<Command> menuLetter(char c);
  std::optional<Command> menuMouse(const Event& e);

  std::vector<MenuItem> menu_;
  bool active_ = false;
  bool boxOpen_ = false;
  int selTitle_ = -1;
  int selItem_ = -1;
  std::unique_ptr<MenuBox> box_;
};

class MenuBox : public View {
 public:
  MenuBox(const Rect& bounds, const MenuBar& bar, const std::vector<MenuItem>& items);
  void draw(Canvas& canvas) override;
  Palette getPalette() const override;
  // The item under a screen position, -1 for none.
  int itemAt(Point global) const;
  // The rectangle that a box for these items takes below title rectangle r.
  static Rect boundsFor(const std::vector<MenuItem>& items, Rect title, int ownerWidth);

 private:
  const MenuBar* bar_;
  const std::vector<MenuItem>* items_;
};

}  // namespace tv
