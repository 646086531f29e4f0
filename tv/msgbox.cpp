// Message boxes.
#include "tv/msgbox.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tv/app.h"
#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/text_views.h"

namespace tv {

namespace {

// Indexed by the low two bits of the flags, so the order must follow mfWarning (0) to
// mfConfirmation (3).
constexpr std::array<const char*, 4> titles{"Warning", "Error", "Information", "Confirm"};

struct ButtonKind {
  std::uint16_t flag;
  const char* title;
  Command command;
};
// The order here is the order on the row, and the first entry whose flag is set becomes the
// default button.
constexpr std::array<ButtonKind, 4> buttonKinds{{{mfYesButton, "~Y~es", cmYes},
                                                 {mfNoButton, "~N~o", cmNo},
                                                 {mfOKButton, "O~K~", cmOK},
                                                 {mfCancelButton, "Cancel", cmCancel}}};

}  // namespace

Rect messageBoxBounds() {
  Application* app = Application::current();
  // Falls back from the desktop to the whole application, then to a fixed 80 x 23 area, where the
  // box lands at column 20, row 7.
  Point area = app ? (app->deskTop() ? app->deskTop()->size() : app->size()) : Point{80, 23};
  Rect r{0, 0, 40, 9};
  r.move((area.x - r.width()) / 2, (area.y - r.height()) / 2);
  return r;
}

Command messageBox(std::string_view text, std::uint16_t flags) {
  return messageBox(messageBoxBounds(), text, flags);
}

Command messageBox(const Rect& bounds, std::string_view text, std::uint16_t flags) {
  Application* app = Application::current();
  if (!app) return cmCancel;
  auto dialog = app->makeView<Dialog>(bounds, titles[flags & 0x3]);
  // A dialog that could not be made counts as a cancelled one.
  if (!dialog) return cmCancel;
  const int w = bounds.width();
  const int h = bounds.height();
  dialog->insert(std::make_unique<StaticText>(Rect{3, 2, w - 2, h - 3}, std::string(text)));

  std::vector<std::unique_ptr<Button>> buttons;
  // Starting at -2 cancels the first gap, so x ends as the width of the row: 34 for Yes, No and
  // Cancel.
  int x = -2;
  for (const ButtonKind& kind : buttonKinds) {
    if (!(flags & kind.flag)) continue;
    x += 2;
    buttons.push_back(std::make_unique<Button>(Rect{x, h - 3, x + 10, h - 1}, kind.title,
                                               kind.command,
                                               buttons.empty() ? bfDefault : bfNormal));
    x += 10;
  }
  // The row can be centred only now that its width is known: 34 in a box 40 wide gives a shift of
  // 3.
  const int shift = (w - x) / 2;
  for (auto& b : buttons) {
    Rect r = b->getBounds();
    r.move(shift, 0);
    b->setBounds(r);
    dialog->insert(std::move(b));
  }
  dialog->selectNext(false);
  return app->execView(*dialog);
}

}  // namespace tv
