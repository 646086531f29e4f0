#include "progress.h"

#include <unistd.h>

#include <cstdio>

#include "srom.h"

namespace burnline {

using namespace srom;

namespace {
bool Showing = false;
}

ProgressLine::ProgressLine(std::string label) {
  if (!::isatty(STDOUT_FILENO)) return;
  callback_ = [label = std::move(label)](std::size_t done, std::size_t total) {
    std::fprintf(stdout, "\r%s: %zu/%zu words", label.c_str(), done, total);
    std::fflush(stdout);
    Showing = true;
  };
}

ProgressLine::~ProgressLine() {
  ClearProgressLine();
}

void ClearProgressLine() {
  if (!Showing) return;
  // Escape [K erases from the cursor to the line's end, so the carriage return comes first.
  std::fputs("\r\033[K", stdout);
  std::fflush(stdout);
  Showing = false;
}

}  // namespace burnline
