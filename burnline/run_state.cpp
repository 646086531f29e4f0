#include "run_state.h"

#include "addrpool/file_pool.h"
#include "addrpool/station.h"
#include "console.h"

namespace burnline {

namespace {

// burnline's console as the address pool speaks to the operator.
addrpool::StationConsole PoolConsole() {
  return {.out = [](const std::string& text) { Out(text); },
          .read_line = [](std::string& line) { return ReadLine(line); },
          .interrupted = [] { return SignalHold::Waiting(); }};
}

}  // namespace

Run::Run(Settings settings_)
    : settings(std::move(settings_)),
      addresses(std::make_unique<addrpool::FilePool>(PoolConsole())) {}

addrpool::Status Run::OpenPool() {
  return addrpool::OpenStationPool(PoolConsole(), addresses);
}

}  // namespace burnline
