// The file pool: IEEE address allocation from "addr.log" (the next free address) and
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

#include <optional>
#include <string>
#include <utility>

#include "pool.h"
#include "utildefs.h"

namespace addrpool {

inline constexpr const char* kAddrLogFile = "addr.log";
inline constexpr const char* kAddrMaxFile = "addr.max";
inline constexpr const char* kAddrLockFile = "addr.lock";
inline constexpr const char* kAddrPendingFile = "addr.pending";
inline constexpr const char* kTextLogFile = "log.txt";

// `name` in the folder of the file "addr.log" stands for: stations whose
// folders link their address files to one shared pool take one lock and
// keep one in-flight record there.
std::string PoolFileName(const char* name);

// How far the board of an address in flight got, as the third line of
// "addr.pending" says.
enum class PendingStage { kReserved, kWriting, kVerified };

// The in-flight record: the address being written, the one after it and
// how far the board got. A record of two lines only (as earlier versions
// wrote it) says nothing of the stage: the write may have been under way.
struct InFlight {
  IeeeAddr written{};
  IeeeAddr next{};
  PendingStage stage = PendingStage::kWriting;
};

// The record that the text of "addr.pending" holds; nothing when it is not
// one.
std::optional<InFlight> ParsePending(const std::string& text);

// Why this user could not append to (or create) "log.txt", or nothing.
std::optional<std::string> TextLogProblem();

// The entry of "log.txt" for `written` on the SROM `description`, now:
// date, time, address and description, with its line end.
std::string TextLogLine(const IeeeAddr& written, const std::string& description);
// Appends `line` to "log.txt" (created with its header when missing),
// whole or not at all; false when it cannot (message written).
bool AppendTextLog(const std::string& line);

// The exclusive lock on "addr.lock" that serialises the address range
// between processes.
class AddrLock {
 public:
  AddrLock() = default;
  AddrLock(const AddrLock&) = delete;
  AddrLock& operator=(const AddrLock&) = delete;
  ~AddrLock() { Release(); }

  bool held() const { return fd_ >= 0; }
  // Waits for the lock (saying so through `out`); false, with a message,
  // when it cannot be taken.
  bool Acquire(const StationConsole& console);
  void Release();

 private:
  int fd_ = -1;
};

// The address files as one run uses them: the lock and whether this run has
// an address recorded in flight.
class FilePool : public AddressPool {
 public:
  explicit FilePool(StationConsole console) : console_(std::move(console)) {}

  // Refuses address files that this user could not keep up to date once a
  // board is programmed: a hard-linked "addr.log" or "addr.pending", a pool
  // folder this user cannot create files in, or, in a sticky folder, files
  // of another user that this user may not replace or remove; and, when
  // `text_log`, a "log.txt" this user cannot append to (or create). Checked
  // again, under the lock, for every address taken.
  Status CheckBeforeFirstBoard(bool text_log) override;
  // Settles an address left in flight by a run that died (takes the lock).
  Status SettleOwnInFlight() override;
  // Takes the address lock, settles an address left in flight, loads `max`
  // from "addr.max" and `first` from "addr.log" (asking for the first
  // address when there is no "addr.log") and checks them.
  Status Reserve(const Board& board, IeeeAddr& first, IeeeAddr& max) override;
  // Records in "addr.pending", just before the SROM is written, that the
  // address taken from "addr.log" is in flight and that `next` follows it.
  Status RecordInFlight(const IeeeAddr& first, const IeeeAddr& next) override;
  // kWriting: the write begins; when the record cannot be updated it goes,
  // the board untouched, and the run stops. kVerified: the record is
  // changed in place, so this works on a full disk; when it cannot be done
  // the record keeps saying that the write was under way, which counts the
  // address as used all the same.
  Status RecordStage(Stage stage) override;
  // The board failed: its address is not consumed; the record and the lock go.
  void Release() override;
  // Replaces "addr.log" by `next`.
  Status RecordProgrammed(const IeeeAddr& next) override;
  // Appends the board's line to "log.txt" under the lock.
  Status RecordLogLine(const IeeeAddr& written, const std::string& description) override;
  // Drops the in-flight record (the board is programmed, addr.log advanced
  // and the board logged) and lets go of the lock.
  void Finished() override;

 private:
  void DropPending();
  Status SettleUnderLock();
  bool GetAddrFromFile(IeeeAddr& address, const char* file_name, bool may_create,
                       const IeeeAddr& max);
  int CheckAddress(const IeeeAddr& address, const IeeeAddr& max);

  StationConsole console_;
  AddrLock lock_;
  bool pending_recorded_ = false;
  bool text_log_ = true;  // "log.txt" is written (no "/nolog")
};

}  // namespace addrpool
