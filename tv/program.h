// What the views ask of the program that runs them: the next event, a
// queued one, whether a command is enabled, whether the screen has colours,
// whether the program is on its way out, the help context of the focus,
// the status line, and the record of the modal runs. The application is
// the one program (Program::current() finds it), so that the views and
// groups under it never include the application: it includes them.
#pragma once

#include "tv/commands.h"
#include "tv/event.h"

namespace tv {

class View;
class StatusLine;

class Program {
 public:
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The program that runs now; nullptr outside one (a view tested alone).
  static Program* current();

  // The next event: a queued one, else the next input of the screen.
  virtual void fetchEvent(Event& event) = 0;
  virtual void queueEvent(const Event& event) = 0;
  virtual bool commandEnabled(Command c) const = 0;
  // Whether the terminal shows colours (without them the shadows and the
  // focused button are drawn otherwise).
  virtual bool hasColours() const = 0;
  // Whether the program is on its way out: a loop of its own that waits
  // for input (a menu, a drag) stops.
  virtual bool ending() const = 0;
  // The help context of what has the focus.
  virtual HelpCtx currentHelpCtx() const = 0;
  // The status line, nullptr without one.
  virtual StatusLine* statusLine() const = 0;
  // A view begins and ends a modal run (innermost last).
  virtual void beginModal(View& view) = 0;
  virtual void endModalRun(View& view) = 0;

 protected:
  Program();
  virtual ~Program();
};

}  // namespace tv
