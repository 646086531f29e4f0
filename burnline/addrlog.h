// IEEE address allocation from "addr.log" (the next free address) and
// "addr.max" (the highest address allowed), and the operation log
// "log.txt".
//
// A production line may run several stations on one shared folder, and a
// station may die at any moment, so the address files are handled with
// care: "addr.log" is only ever replaced whole (a new file, flushed, renamed
// over the old one); an exclusive lock on "addr.lock" is held from reading
// the next address until "addr.log" has been advanced for that board (or the
// board failed); and while a board is being programmed its address is
// recorded in "addr.pending", so that a run that died after programming and
// before advancing "addr.log" is settled at the next start without the
// address being handed out twice.
#pragma once

#include <string>

#include "utildefs.h"

inline constexpr const char* kAddrLogFile = "addr.log";
inline constexpr const char* kAddrMaxFile = "addr.max";
inline constexpr const char* kAddrLockFile = "addr.lock";
inline constexpr const char* kAddrPendingFile = "addr.pending";
inline constexpr const char* kTextLogFile = "log.txt";

extern IeeeAddr IEEEAddr;   // the address being handed out
extern IeeeAddr TokenAddr;  // the same in Token Ring bit order ("/token_format")
extern IeeeAddr MaxAddr;    // from "addr.max"

// Takes the address lock, settles an address left in flight, loads MaxAddr
// and IEEEAddr and checks them; ends the program with exit code 1 on any
// failure. Returns 1.
int GetNewAddr();
int GetAddrFromFile(IeeeAddr& address, const char* file_name, bool may_create);
int CheckAddress();
int MulticastAddr(const IeeeAddr& address);
int InrangeAddr(const IeeeAddr& address);
// Writes "%02x-%02x-%02x-%02x-%02x-%02x" to standard error.
void PrintAddr(const IeeeAddr& address);
void SwapTokenAddrToIEEEAddr(IeeeAddr& address);
std::string AddrText(const IeeeAddr& address);

// Records, just before the SROM is written, that the address taken from
// "addr.log" is in flight and that `next` follows it (both in the bit order
// of "addr.log"). Ends the program with exit code 1 when it cannot.
void RecordAddressInFlight(const IeeeAddr& logged, const IeeeAddr& next);
// The board failed: its address is not consumed; the record and the lock go.
void ReleaseAddress();
// Replaces "addr.log" by the next free address (TokenAddr with
// "/token_format", else IEEEAddr); ends the program with exit code 1 when
// it cannot.
int UpdateAddrLog();
// Appends one entry for `written` and the current SROM to "log.txt"
// (created with its header when missing), whole or not at all; ends the
// program with exit code 1 when it cannot.
int UpdateTextLog(const IeeeAddr& written);
// End of one SROM: drops the in-flight record (the board is programmed,
// addr.log advanced and the board logged) and lets go of the lock.
void ReleaseAddrLock();
// Settles an address left in flight by a run that died (takes the lock).
void SettleAddressInFlight();
