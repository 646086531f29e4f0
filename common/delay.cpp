// The busy-wait delay that follows every SROM signal edge. It reads the
// timer's channel 0, which counts down by 2 per 1.193182 MHz input clock,
// and spins until the count has moved on by at least one step: one clock
// period, about 840 ns. It never sleeps: a sleeping call can oversleep by
// tens of microseconds and is not what the EEPROM timing asks for.
#include "platform/platform.h"
#include "srom.h"

namespace srom {

// The platform operations, under the names the serial code uses.
using namespace platform;

void Delay840nSec() {
  const std::uint16_t first = READTICKCOUNTER();
  for (;;) {
    const std::uint16_t now = READTICKCOUNTER();
    if (static_cast<std::uint16_t>(first - now) >= 2) break;
  }
}

}  // namespace srom
