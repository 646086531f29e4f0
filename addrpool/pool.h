// The address pool as a production run uses it, whatever keeps the
// addresses: the run asks for the addresses of one board before it touches
// the board, says how far the board got while it is written, and tells the
// pool the board's outcome and its log line afterwards. A run that died
// leaves its addresses in flight; the next run of the same station settles
// them by the pool's rule.
//
// Every call reports what went wrong through the UI seam (srom::Error) and
// the station's console, and returns a status; the run decides whether it
// goes on and with which exit code.
#pragma once

#include <functional>
#include <string>

#include "utildefs.h"

namespace addrpool {

using srom::IeeeAddr;

enum class Status {
  kOk,
  kFailed,  // reported; the run stops
};

// The station's console as a pool uses it.
struct StationConsole {
  // Writes to standard output, in order with the UI seam's messages.
  std::function<void(const std::string&)> out;
  // One line typed by the operator, without its line end; false at the end
  // of input.
  std::function<bool(std::string&)> read_line;
  // True once the operator or the system asked the run to stop (a signal
  // that waits for the board at hand): a pool that is waiting gives up.
  std::function<bool()> interrupted;
};

// The board that asks for addresses.
struct Board {
  int controllers = 1;        // one address each, consecutive in the pool's order
  bool token_order = false;   // the run counts in Token Ring bit order ("/token_format")
  std::string template_name;  // the template it is programmed from
  std::string description;    // its SROM description, as the operation log names it
};

// How far a board in flight got.
enum class Stage {
  kWriting,   // the first word is about to go to the SROM
  kVerified,  // written and verified: only the bookkeeping is left
};

class AddressPool {
 public:
  virtual ~AddressPool() = default;

  // Before the first board: refuses a pool that this station could not keep
  // up to date once a board is programmed (and, with `text_log`, an
  // operation log it could not write).
  virtual Status CheckBeforeFirstBoard(bool text_log) = 0;
  // At the start of a run: settles the addresses that this station's runs
  // left in flight.
  virtual Status SettleOwnInFlight() = 0;
  // Takes the first address of `board` (in the pool's bit order) and the
  // highest address of the range, before the board is touched.
  virtual Status Reserve(const Board& board, srom::IeeeAddr& first, srom::IeeeAddr& max) = 0;
  // Just before the board is written: its addresses from `first` up to
  // `next` (the one after them, in the pool's order) are in flight.
  virtual Status RecordInFlight(const srom::IeeeAddr& first, const srom::IeeeAddr& next) = 0;
  // The board in flight reached `stage`. Failing to record kVerified leaves
  // the addresses counted as used all the same, and returns kOk.
  virtual Status RecordStage(Stage stage) = 0;
  // The board failed: its addresses are not consumed.
  virtual void Release() = 0;
  // The board is programmed and verified; `next` follows its addresses.
  virtual Status RecordProgrammed(const srom::IeeeAddr& next) = 0;
  // The operation log's line for `written` on the SROM `description`.
  virtual Status RecordLogLine(const srom::IeeeAddr& written, const std::string& description) = 0;
  // End of one board: what the pool held for it goes.
  virtual void Finished() = 0;
};

}  // namespace addrpool
