// A one-line progress display for long SROM transfers ("Writing SROM #1:
// 40/64 words"), shown only when standard output is a terminal and cleared
// before any other message, so that output without a terminal stays
// exactly the program's messages.
#pragma once

#include <string>

#include "srom.h"

namespace burnline {

class ProgressLine {
 public:
  explicit ProgressLine(std::string label);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The callback to give the SROM transfers: empty when no terminal shows it.
  const srom::SromProgress& Callback() const { return callback_; }

 private:
  srom::SromProgress callback_;
};

// Erases a progress line that is showing; called before every message.
void ClearProgressLine();

}  // namespace burnline
