// The busy-wait that follows every SROM signal edge. It never sleeps: a
// sleeping call can oversleep by tens of microseconds and is not what the
// EEPROM timing asks for.
//
// On a machine with a nanosecond clock the wait is a deadline set at its
// first reading: it lasts at least 840 ns and ends with the first reading
// past that, however long one reading costs (on clock sources without a fast
// path a reading alone can take most of a microsecond). The simulated
// machine offers its virtual clock as such a clock, so it waits the same way.
// Elsewhere it reads the timer's channel 0, which counts down by 2 per
// 1.193182 MHz input clock, until the count has moved on by one step.
#include "platform/platform.h"
#include "srom.h"

namespace srom {

// The platform operations, under the names the serial code uses.
using namespace platform;

namespace {

template <class Counter>
void WaitForStep(Counter&& counter) {
  const std::uint16_t first = counter();
  for (;;) {
    const std::uint16_t now = counter();
    if (static_cast<std::uint16_t>(first - now) >= 2) break;
  }
}

}  // namespace

void DelayOneTick(const std::function<std::uint16_t()>& counter) {
  WaitForStep(counter);
}

void Delay840nSec(Platform& platform) {
  if (platform.HasNanosecondClock()) {
    platform.WaitOnNanosecondClock(kDelayNs);
  } else {
    WaitForStep([&platform] { return READTICKCOUNTER(platform); });
  }
}

}  // namespace srom
