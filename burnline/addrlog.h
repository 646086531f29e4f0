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
// address being handed out twice. The record also says how far the board
// got: the address reserved (no word written yet), the write under way, or
// the board written and verified, so that the next run can tell what
// happened. When "addr.log" is a link (how stations share one pool), it is
// written through, and the lock and the in-flight record live beside the
// file it names. A hard link cannot be written through (a replacement
// breaks it), so an address file with more than one link is refused.
#pragma once

#include <string>

#include "dev.h"
#include "utildefs.h"

namespace burnline {

inline constexpr const char* kAddrLogFile = "addr.log";
inline constexpr const char* kAddrMaxFile = "addr.max";
inline constexpr const char* kAddrLockFile = "addr.lock";
inline constexpr const char* kAddrPendingFile = "addr.pending";
inline constexpr const char* kTextLogFile = "log.txt";

// `name` in the folder of the file "addr.log" stands for: stations whose
// folders link their address files to one shared pool take one lock and
// keep one in-flight record there.
std::string PoolFileName(const char* name);

// Reads the address in `file_name` into `address`. When the file is missing
// and `may_create`, asks for the first address, checks it against `max`
// and creates the file; 0 on failure (message written).
int GetAddrFromFile(srom::IeeeAddr& address, const char* file_name, bool may_create,
                    const srom::IeeeAddr& max);
// 1 when `address` is neither multicast nor above `max` (else a message).
int CheckAddress(const srom::IeeeAddr& address, const srom::IeeeAddr& max);
int MulticastAddr(const srom::IeeeAddr& address);
int InrangeAddr(const srom::IeeeAddr& address, const srom::IeeeAddr& max);
// Writes "%02x-%02x-%02x-%02x-%02x-%02x" to standard error.
void PrintAddr(const srom::IeeeAddr& address);
void SwapTokenAddrToIEEEAddr(srom::IeeeAddr& address);
std::string AddrText(const srom::IeeeAddr& address);
// Replaces "addr.log" by `next`, the next free address in the bit order of
// "addr.log"; ends the program with exit code 1 when it cannot.
int UpdateAddrLog(const srom::IeeeAddr& next);

// The exclusive lock on "addr.lock" that serialises the address range
// between processes.
class AddrLock {
 public:
  AddrLock() = default;
  AddrLock(const AddrLock&) = delete;
  AddrLock& operator=(const AddrLock&) = delete;
  ~AddrLock() { Release(); }

  bool held() const { return fd_ >= 0; }
  // Waits for the lock; ends the program with exit code 1 when it cannot
  // be taken.
  void Acquire();
  void Release();

 private:
  int fd_ = -1;
};

// The address files as one run uses them: the lock and whether this run has
// an address recorded in flight.
class AddressLog {
 public:
  // Before the first board: refuses (message, exit code 1) address files
  // that this user could not keep up to date once a board is programmed: a
  // hard-linked "addr.log" or "addr.pending", a pool folder this user cannot
  // create files in, or, in a sticky folder, files of another user that this
  // user may not replace or remove; and, when `text_log`, a "log.txt" this
  // user cannot append to (or create). Checked again, under the lock, for
  // every address taken.
  void CheckPoolFiles(bool text_log);
  // Takes the address lock, settles an address left in flight, loads `max`
  // from "addr.max" and `address` from "addr.log" and checks them; ends the
  // program with exit code 1 on any failure. Returns 1.
  int GetNewAddr(srom::IeeeAddr& address, srom::IeeeAddr& max);
  // Records, just before the SROM is written, that the address taken from
  // "addr.log" is in flight and that `next` follows it (both in the bit
  // order of "addr.log"). Ends the program with exit code 1 when it cannot.
  void RecordAddressInFlight(const srom::IeeeAddr& logged, const srom::IeeeAddr& next);
  // The record says that the write begins (before the first word goes to
  // the SROM): a run that dies from here on may have put the address on the
  // board. Ends the program with exit code 1, the record gone and the board
  // untouched, when the record cannot be updated.
  void RecordWriteBegun();
  // The record says that the board is written and verified: only its
  // bookkeeping is left. The record is changed in place, so this works on
  // a full disk; when it cannot be done the record keeps saying that the
  // write was under way, which counts the address as used all the same.
  void RecordWriteVerified();
  // The board failed: its address is not consumed; the record and the lock go.
  void ReleaseAddress();
  // Appends one entry for `written` and the SROM `srom` to "log.txt"
  // (created with its header when missing), whole or not at all; ends the
  // program with exit code 1 when it cannot.
  int UpdateTextLog(const srom::IeeeAddr& written, const srom::DevGroup& srom);
  // End of one SROM: drops the in-flight record (the board is programmed,
  // addr.log advanced and the board logged) and lets go of the lock.
  void ReleaseAddrLock();
  // Settles an address left in flight by a run that died (takes the lock).
  void SettleAddressInFlight();

 private:
  void DropPending();
  void SettleUnderLock();

  AddrLock lock_;
  bool pending_recorded_ = false;
  bool text_log_ = true;  // "log.txt" is written (no "/nolog")
};

}  // namespace burnline
