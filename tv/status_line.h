// The status line on the bottom line: the key items of the current help
// context ("~Alt-X~ Exit", each with its key and command, greyed while the
// command is disabled) followed by the hint of that context. Applications
// derive from it to give hints.
#pragma once

#include <string>
#include <vector>

#include "tv/view.h"

namespace tv {

struct StatusItem {
  std::string text;  // empty: a key without a visible item
  KeyCode keyCode = kbNoKey;
  Command command = 0;
};

struct StatusDef {
  HelpCtx min = 0;
  HelpCtx max = 0xFFFF;
  std::vector<StatusItem> items;
};

StatusItem statusItem(std::string text, KeyCode keyCode, Command command);

class StatusLine : public View {
 public:
  StatusLine(const Rect& bounds, std::vector<StatusDef> defs);

  // The one-line hint of a help context; none here.
  virtual std::string hint(HelpCtx context);
  // The definition that covers a help context, nullptr for none.
  const StatusDef* definitionFor(HelpCtx context) const;
  // The command of a key item of the current help context, 0 for none or
  // while the command is disabled.
  Command commandFor(KeyCode k) const;

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  Palette getPalette() const override;

 private:
  HelpCtx context() const;
  std::vector<StatusDef> defs_;
};

}  // namespace tv
