// The user-interface seam: Error reports a failure, Prompt asks a yes/no
// question. The serial access and the discovery reach the user interface of
// their context (context.h); each program also installs its own
// implementation (console, message boxes, or a scripted one in tests) for
// its own messages, which Error and Prompt below reach. Without one
// installed, Error writes to standard error and Prompt answers no.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace srom {

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Reports a message exactly as given (no line end is added).
  virtual void Error(std::string_view text) = 0;
  // Asks a yes/no question; true for yes.
  virtual bool Prompt(std::string_view text) = 0;
};

// Installs the implementation used by Error and Prompt (not owned; nullptr
// restores the default). Returns the previous one.
UserInterface* SetUserInterface(UserInterface* ui);

void Error(std::string_view text);
bool Prompt(std::string_view text);
// The installed implementation, or the default.
UserInterface& InstalledUserInterface();

// Writes every message to standard error and answers every question with no:
// the user interface when none is installed.
class StandardErrorUi : public UserInterface {
 public:
  void Error(std::string_view text) override;
  bool Prompt(std::string_view) override { return false; }
};

// Drops every message and answers every question with no: the user interface
// of a clean-up after a failure that has been reported already (given to
// the clean-up in its context, Context::With).
class SilentUi : public UserInterface {
 public:
  void Error(std::string_view) override {}
  bool Prompt(std::string_view) override { return false; }
};

// Keeps every message instead of showing it, so that the caller can report
// the failure once, naming what failed (questions are answered no, as by
// SilentUi). Given to one attempt in its context (Context::With).
class HeldMessages : public UserInterface {
 public:
  HeldMessages() = default;
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;
  void Error(std::string_view text) override { texts_.emplace_back(text); }
  bool Prompt(std::string_view) override { return false; }

  // The messages in one line, the last one (the most general) first, each
  // without its line ends: "Error initializing SROM: SROM did not become
  // busy in read command".
  std::string Reason() const;

 private:
  std::vector<std::string> texts_;
};

}  // namespace srom
