#include "pci_location.h"

#include "image_file.h"
#include "strfmt.h"

namespace srom {

namespace {

// A field of 1 to `max_digits` hexadecimal digits at the front of `text`,
// taken off it; nothing when there is none or it is longer.
std::optional<unsigned> TakeHex(std::string_view& text, std::size_t max_digits) {
  std::size_t digits = 0;
  unsigned value = 0;
  while (digits < text.size() && HexDigit(text[digits]) >= 0) {
    value = value * 16 + static_cast<unsigned>(HexDigit(text[digits]));
    if (++digits > max_digits) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<PciLocation> ParsePciLocation(std::string_view text) {
  PciLocation location;
  // A domain is there when the text has two ":".
  if (text.find(':') != text.rfind(':')) {
    const std::optional<unsigned> domain = TakeHex(text, 4);
    if (!domain || !TakeChar(text, ':')) return std::nullopt;
    location.domain = static_cast<std::uint16_t>(*domain);
  }
  const std::optional<unsigned> bus = TakeHex(text, 2);
  if (!bus || !TakeChar(text, ':')) return std::nullopt;
  const std::optional<unsigned> device = TakeHex(text, 2);
  if (!device || *device > 0x1F || !TakeChar(text, '.')) return std::nullopt;
  const std::optional<unsigned> function = TakeHex(text, 1);
  if (!function || *function > 7 || !text.empty()) return std::nullopt;
  location.handle = static_cast<std::uint16_t>(*bus << 8 | *device << 3 | *function);
  return location;
}

std::string PciLocationText(std::uint16_t handle) {
  return StrPrintf("%02x:%02x.%x", (handle >> 8) & 0xFF, (handle >> 3) & 0x1F, handle & 7);
}

std::string PciLocationText(const PciLocation& location) {
  const std::string text = PciLocationText(location.handle);
  return location.domain == 0 ? text : StrPrintf("%04x:", location.domain) + text;
}

}  // namespace srom
