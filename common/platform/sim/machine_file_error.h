// The error of a malformed machine file (or of an SROM image file that it
// names); what() names the fault.
#pragma once

#include <stdexcept>

namespace srom::platform {

class MachineFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace srom::platform
