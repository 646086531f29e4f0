// The location of a PCI function as lspci prints it: "BB:DD.F", bus and
// device in hexadecimal, optionally after a domain ("0000:BB:DD.F"). The
// programs reach domain 0 only (a location handle has no room for a
// domain), so a location in another domain holds none of their controllers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace srom {

struct PciLocation {
  std::uint16_t domain = 0;
  std::uint16_t handle = 0;  // bus in bits 8-15, device in 3-7, function in 0-2

  bool operator==(const PciLocation&) const = default;
};

// "BB:DD.F" or "DDDD:BB:DD.F": one or two hexadecimal digits of bus and of
// device (at most 1Fh), one digit of function (0-7), one to four digits of
// domain, in either case; nothing for any other text.
std::optional<PciLocation> ParsePciLocation(std::string_view text);
// "BB:DD.F" (lower case, as lspci prints it), with the domain before it
// when it is not 0.
std::string PciLocationText(const PciLocation& location);
std::string PciLocationText(std::uint16_t handle);

}  // namespace srom
