// The status line: key items and the hint of the current help context.
#include "tv/status_line.h"

#include <array>

#include "tv/program.h"

namespace tv {

namespace {
// Colour numbers 1, 2 and 3, which draw uses for normal, disabled and hot text, map to entries 2,
// 3 and 4 of the owner's palette.
constexpr std::array<std::uint8_t, 6> statusPalette{2, 3, 4, 5, 6, 7};
}

StatusItem statusItem(std::string text, KeyCode keyCode, Command command) {
  return {std::move(text), keyCode, command};
}

StatusLine::StatusLine(const Rect& bounds, std::vector<StatusDef> defs)
    : View(bounds), defs_(std::move(defs)) {
  growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
  options |= ofPreProcess;
  eventMask |= evBroadcast;
}

Palette StatusLine::getPalette() const {
  return statusPalette;
}

std::string StatusLine::hint(HelpCtx) {
  return {};
}

// The first range that holds the context wins, both ends included, so a catch-all definition (the
// default 0 to 0xFFFF) belongs after narrower ones. The result points into defs_.
const StatusDef* StatusLine::definitionFor(HelpCtx context) const {
  for (const StatusDef& d : defs_)
    if (context >= d.min && context <= d.max) return &d;
  return nullptr;
}

// The first item with the key decides: if its command is disabled the result is 0, even when a
// later item has the same key.
Command StatusLine::commandFor(KeyCode k) const {
  const StatusDef* def = definitionFor(context());
  if (!def || k == kbNoKey) return 0;
  for (const StatusItem& item : def->items)
    if (item.keyCode == k) return commandEnabled(item.command) ? item.command : 0;
  return 0;
}

HelpCtx StatusLine::context() const {
  const Program* program = Program::current();
  return program ? program->currentHelpCtx() : hcNoContext;
}

void StatusLine::draw(Canvas& canvas) {
  const Attr normal = mapColor(1);
  canvas.fill(getExtent(), U' ', normal);
  const HelpCtx ctx = context();
  const int w = size().x;
  int x = 0;
  if (const StatusDef* def = definitionFor(ctx)) {
    for (const StatusItem& item : def->items) {
      if (item.text.empty()) continue;
      const int len = int(cstrLen(item.text));
      // An item is drawn whole or not at all. With a blank on each side, "~Alt-X~ Exit" needs 10 +
      // 2 = 12 columns.
      if (x + len + 2 > w) break;
      const bool on = commandEnabled(item.command);
      const Attr a = mapColor(on ? 1 : 2);
      canvas.put(x, 0, U' ', a);
      canvas.writeCStr(x + 1, 0, item.text, a, on ? mapColor(3) : a);
      canvas.put(x + len + 1, 0, U' ', a);
      x += len + 2;
    }
  }
  const std::string text = hint(ctx);
  // The divider takes two columns and at least one must remain for text. After 12 columns of items
  // in 80, the text starts at column 14 and may use 66.
  if (!text.empty() && x < w - 2) {
    canvas.writeStr(x, 0, "│ ", normal);
    canvas.writeStr(x + 2, 0, text, normal, w - x - 2);
  }
}

void StatusLine::handleEvent(Event& event) {
  View::handleEvent(event);
  const StatusDef* def = definitionFor(context());
  if (!def) return;
  if (event.what == evKeyDown) {
    for (const StatusItem& item : def->items)
      if (item.keyCode != kbNoKey && item.keyCode == event.keyDown.keyCode) {
        // The key is used up even when its command is disabled.
        clearEvent(event);
        if (commandEnabled(item.command)) putEvent(Event::command(item.command));
        return;
      }
  } else if (event.what == evMouseDown && mouseInView(event.mouse.where)) {
    const int px = makeLocal(event.mouse.where).x;
    // The item under the mouse is found by adding up widths as draw does: text plus two blanks,
    // nothing for items without text.
    int x = 0;
    for (const StatusItem& item : def->items) {
      if (item.text.empty()) continue;
      const int len = int(cstrLen(item.text)) + 2;
      if (px >= x && px < x + len) {
        if (commandEnabled(item.command)) putEvent(Event::command(item.command));
        break;
      }
      x += len;
    }
    // A press is used up even past the items or on a disabled one.
    clearEvent(event);
  }
}

}  // namespace tv
