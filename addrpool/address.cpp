/*
 * Turns six-byte addresses into text and back, and compares and tests them with the first byte
 * counting most.
 */
#include "address.h"

#include <cstdint>
#include <cstdio>

#include "strfmt.h"
#include "ui.h"

namespace addrpool {

std::string AddrText(const IeeeAddr& a) {
  return srom::StrPrintf("%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
}

void PrintAddr(const IeeeAddr& address) {
  srom::Error(AddrText(address));
}

int CompareAddr(const IeeeAddr& a, const IeeeAddr& b) {
  for (std::size_t i = 0; i < 6; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

int MulticastAddr(const IeeeAddr& address) {
  return (address[0] & 1) ? 1 : 0;
}

int InrangeAddr(const IeeeAddr& address, const IeeeAddr& max) {
  return CompareAddr(address, max) <= 0 ? 1 : 0;
}

void SwapTokenAddrToIEEEAddr(IeeeAddr& address) {
  for (auto& byte : address) {
    std::uint8_t reversed = 0;
    // Bit n moves to bit 7 - n: 0x12 becomes 0x48, and a second pass brings 0x12 back.
    for (int bit = 0; bit < 8; ++bit)
      if (byte & (1u << bit)) reversed = static_cast<std::uint8_t>(reversed | (0x80u >> bit));
    byte = reversed;
  }
}

bool ScanAddress(const std::string& text, IeeeAddr& address) {
  // All six fields are read here first, so a failed scan leaves `address` unchanged; text after
  // the sixth field is ignored.
  unsigned fields[6];
  if (std::sscanf(text.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x", &fields[0], &fields[1], &fields[2],
                  &fields[3], &fields[4], &fields[5]) != 6)
    return false;
  for (std::size_t i = 0; i < 6; ++i) address[i] = static_cast<std::uint8_t>(fields[i]);
  return true;
}

}  // namespace addrpool
