// IEEE addresses as the pools hand them out: their text, their order, the
// multicast bit and the Token Ring bit order.
#pragma once

#include <string>

#include "utildefs.h"

namespace addrpool {

using srom::IeeeAddr;

// "%02x-%02x-%02x-%02x-%02x-%02x".
std::string AddrText(const IeeeAddr& address);
// Writes the address's text through the UI seam (standard error).
void PrintAddr(const IeeeAddr& address);
// -1, 0 or 1 as `a` comes before, equals or follows `b`.
int CompareAddr(const IeeeAddr& a, const IeeeAddr& b);
int MulticastAddr(const IeeeAddr& address);
// 1 when `address` is not above `max`.
int InrangeAddr(const IeeeAddr& address, const IeeeAddr& max);
// Reverses the bits of every byte: Token Ring order to IEEE order and back.
void SwapTokenAddrToIEEEAddr(IeeeAddr& address);
// Six "%2x" fields separated by "-", as fscanf would read them from the
// start of `text`; true when all six were read.
bool ScanAddress(const std::string& text, IeeeAddr& address);

}  // namespace addrpool
