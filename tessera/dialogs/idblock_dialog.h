// "ID Block": the subsystem vendor ID and subsystem ID of a board's ID block,
// and the buttons of the parts the block carries beside them (the CardBus
// CIS pointer, the tuples offsets, the dual-function option bytes and the
// modem codes); which buttons a block gets, and what each one runs, is the
// business of the command that builds the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dataline.h"
#include "tv/dialog.h"

namespace tessera {

// The commands of the buttons that the ID block command adds.
inline constexpr tv::Command cmCardBus = 1012;
inline constexpr tv::Command cmTuplesOffset = 1020;
inline constexpr tv::Command cmFunc0 = 1021;
inline constexpr tv::Command cmFunc1 = 1022;
inline constexpr tv::Command cmMiscFunc = 1023;
inline constexpr tv::Command cmModemInfo = 1024;

class TIDBlock : public tv::Dialog {
 public:
  // Read-only unless `editable` (the edit flag): then the lines are
  // disabled and there is no O~K~ or ~C~ancel, so only Esc leaves it. O~K~
  // with both lines filled sets `validIDData`; with a line empty it is
  // refused unless `cisDatValid` says that CIS data was entered and both
  // lines are empty while `validIDData` is clear. A line that holds no
  // hexadecimal word is refused by name. A button
  // added with AddButton runs `onButton` with its command.
  TIDBlock(bool editable, int& validIDData, const int& cisDatValid,
           std::function<void(tv::Command)> onButton);
  void handleEvent(tv::Event& event) override;

  void AddButton(const tv::Rect& bounds, std::string title, tv::Command command);

  // The two IDs into and out of their lines.
  void SetIds(std::uint16_t subVendorId, std::uint16_t subSystemId);
  void GetIds(std::uint16_t& subVendorId, std::uint16_t& subSystemId);

  TDataLine* VendorLine() const { return vendor_; }
  TDataLine* SystemLine() const { return system_; }

 private:
  int& validIDData_;
  const int& cisDatValid_;
  std::function<void(tv::Command)> onButton_;
  TDataLine* vendor_;
  TDataLine* system_;
};

}  // namespace tessera
