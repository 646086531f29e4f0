// The programs of the end-to-end tests can run under a wrapper command, a
// memory checker for instance:
//   SROM_TEST_WRAPPER="valgrind --error-exitcode=99 --log-file=/tmp/vg.%p.log"
// is put in front of every program the tests start (it is read by the
// shell, so it may quote its words), and
//   SROM_TEST_TIME_SCALE=20
// multiplies every wait of the tests for a program's screen, output or exit,
// since a program under such a wrapper runs many times slower. Without the
// variables the programs run as they are and the waits are as written.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

// The wrapper command ("" when none is given).
inline std::string TestWrapper() {
  const char* wrapper = std::getenv("SROM_TEST_WRAPPER");
  return wrapper ? wrapper : "";
}

// The factor of every wait (1 unless a larger one is given).
inline int TestTimeScale() {
  const char* scale = std::getenv("SROM_TEST_TIME_SCALE");
  if (!scale) return 1;
  char* end = nullptr;
  const long value = std::strtol(scale, &end, 10);
  return end != scale && *end == '\0' && value > 1 && value <= 1000 ? static_cast<int>(value) : 1;
}

// A wait, or a number of polls, times the factor.
template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> Scaled(std::chrono::duration<Rep, Period> wait) {
  return wait * TestTimeScale();
}
inline int ScaledTries(int tries) {
  return tries * TestTimeScale();
}
