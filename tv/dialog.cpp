// The keys and commands that end a dialog's run.
#include "tv/dialog.h"

namespace tv {

// Turns the keys and commands that the controls leave unhandled into the end of a modal run.
// Window::handleEvent goes first, so a control can take Enter or Esc for itself. Esc only queues
// cmCancel, which ends the run when it arrives as a command.
Dialog::Dialog(const Rect& bounds, std::string title) : Window(bounds, std::move(title)) {
  growMode = 0;
  flags = wfMove | wfClose;
}

void Dialog::handleEvent(Event& event) {
  Window::handleEvent(event);
  if (event.what == evKeyDown) {
    if (event.keyDown.keyCode == kbEsc) {
      putEvent(Event::command(cmCancel, this));
      clearEvent(event);
    } else if (event.keyDown.keyCode == kbEnter) {
      message(this, evBroadcast, cmDefault, this);
      clearEvent(event);
    }
  } else if (event.what == evCommand) {
    switch (event.message.command) {
      case cmOK:
      case cmCancel:
      case cmYes:
      case cmNo:
        if (getState(sfModal)) {
          endModal(event.message.command);
          clearEvent(event);
        }
        break;
      default:
        break;
    }
  }
}

bool Dialog::valid(Command command) {
  // Skips Group::valid, so that unacceptable input cannot block cancelling.
  if (command == cmCancel) return true;
  return Group::valid(command);
}

}  // namespace tv
