// Dialogs: windows that run modally. A dialog ends its run on cmOK,
// cmCancel, cmYes and cmNo (the command of the button pressed); Esc gives
// cmCancel and Enter presses the default button (or the focused one). It
// is placed where its bounds say unless ofCentered centres it on its owner.
#pragma once

#include <string>

#include "tv/window.h"

namespace tv {

class Dialog : public Window {
 public:
  Dialog(const Rect& bounds, std::string title);
  void handleEvent(Event& event) override;
  bool valid(Command command) override;
};

}  // namespace tv
