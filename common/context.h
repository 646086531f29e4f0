// What the serial SROM access and the discovery run on: the platform that
// reaches the machine and the user interface that hears their messages and
// answers their questions. A port and a discovery carry one, as an access
// handle carries its method and its error hooks, so that the shared code
// keeps no state of its own and never ends the process: it reports through
// the context and returns its failures to the caller.
//
// Neither part is owned: each program's main (or a test) owns the platform
// and the user interface for as long as the context is used.
#pragma once

#include <string_view>

#include "platform/platform_interface.h"
#include "ui.h"

namespace srom {

class Context {
 public:
  // No platform and no user interface: a placeholder that a port or a state
  // holds until it is given a real context. Nothing may run on it.
  Context() = default;
  Context(platform::Platform& platform, UserInterface& ui) : platform_(&platform), ui_(&ui) {}

  platform::Platform& platform() const { return *platform_; }
  UserInterface& ui() const { return *ui_; }

  void Error(std::string_view text) const { ui_->Error(text); }
  bool Prompt(std::string_view text) const { return ui_->Prompt(text); }

  // The same machine, with its messages and questions going to `ui`: to hold
  // back or silence what one attempt says (HeldMessages, SilentUi).
  Context With(UserInterface& ui) const { return Context(*platform_, ui); }

 private:
  platform::Platform* platform_ = nullptr;
  UserInterface* ui_ = nullptr;
};

}  // namespace srom
