// Reading the terminal: poll, the keyboard's bytes, the resize pipe.
#include "tv/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

namespace {

// Longest wait for the rest of a control sequence (or string) once it has
// begun.
constexpr int sequenceDelayMs = 500;

// Two presses at one place within this time are a double click.
constexpr long doubleClickMs = 400;

long nowMs() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

TerminalInput::TerminalInput(int escDelayMs, int resizeNotices, std::function<void()> resized)
    : escDelayMs_(escDelayMs), resizeNotices_(resizeNotices), resized_(std::move(resized)) {}

Event TerminalInput::next() {
  for (;;) {
    if (!events_.empty()) {
      const Event e = events_.front();
      events_.pop_front();
      return e;
    }
    if (inputEnded_) {
      Event e;
      e.what = evEndOfInput;
      return e;
    }
    read();
  }
}

// Waits for bytes (no longer than what the decoder holds may wait) and
// queues what they give.
void TerminalInput::read() {
  std::vector<Event> decoded;
  const InputDecoder::Wait wait = decoder_.waiting();
  const int timeout = wait == InputDecoder::Wait::none     ? -1
                      : wait == InputDecoder::Wait::escape ? escDelayMs_
                                                           : sequenceDelayMs;
  std::array<pollfd, 2> fds{pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{resizeNotices_, POLLIN, 0}};
  const int ready = ::poll(fds.data(), resizeNotices_ >= 0 ? 2 : 1, timeout);
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) inputEnded_ = true;
    return;
  }
  if (ready == 0) {
    decoder_.expire(decoded);
  } else if (resizeNotices_ >= 0 && (fds[1].revents & POLLIN)) {
    readResize();
    return;
  } else if (fds[0].revents) {
    readKeyboard(decoded);
  }
  queue(decoded);
}

// The size changed (once or more since the last look): the new size is
// taken at once, then evResize is queued.
void TerminalInput::readResize() {
  char drain[64];
  while (::read(resizeNotices_, drain, sizeof drain) > 0) {
  }
  if (resized_) resized_();
  Event e;
  e.what = evResize;
  events_.push_back(e);
}

void TerminalInput::readKeyboard(std::vector<Event>& decoded) {
  char buf[512];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(std::string_view(buf, std::size_t(n)), decoded);
  } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return;
  } else {
    // End of file or a read error: the terminal has gone.
    decoder_.expire(decoded);
    inputEnded_ = true;
  }
}

// Queues decoded events, a press at the place of the one before it and
// soon after it marked as a double click.
void TerminalInput::queue(std::vector<Event>& decoded) {
  for (Event& e : decoded) {
    if (e.what == evMouseDown) {
      const long t = nowMs();
      const bool dbl = e.mouse.where == lastPress_ && t - lastPressMs_ < doubleClickMs;
      lastPress_ = e.mouse.where;
      lastPressMs_ = dbl ? -1000 : t;
      e.mouse.doubleClick = dbl;
    }
    events_.push_back(e);
  }
}

}  // namespace tv
