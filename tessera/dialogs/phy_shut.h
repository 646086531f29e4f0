// The sequence dialogs of the adapter window: the device's reset sequence
// ("Reset Sequence") and the GPR sequence applied when the PHY is shut down
// with the power states it applies in ("Phy Shutdown", the QS6950). Each
// shows its words on one line of up to ten four-digit words; while the data
// may not be edited the line and the boxes are disabled and there are no
// O~K~ and ~C~ancel buttons (Esc closes the dialog as cancelled).
//
// A confirmed sequence whose text holds anything but hexadecimal digits is
// refused with kSequenceDigitsMessage, one of more than ten words with a
// message that says so, and the dialog stays open. An empty reset sequence
// removes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "dataline.h"
#include "device.h"
#include "tv/cluster.h"
#include "tv/dialog.h"

namespace tessera {

inline constexpr tv::Command cmResetSeq = 1017;
inline constexpr tv::Command cmPhyShutdown = 1025;

inline constexpr std::string_view kSequenceDigitsMessage =
    "A sequence is entered in hexadecimal digits only";

// Shows `count` words of `words` on `line` (at most ten).
void ShowSequence(TDataLine& line, const SeqWords& words, std::uint8_t count);
// Reads the line into `words` (ten words, FFFFh beyond those read) and
// returns the number of words the text gives.
std::uint8_t ReadSequence(TDataLine& line, SeqWords& words);

class ResetSeqWin : public tv::Dialog {
 public:
  explicit ResetSeqWin(bool editable);
  using tv::Dialog::getData;
  using tv::Dialog::setData;
  virtual void setData(const SeqWords& words, std::uint8_t count);
  virtual std::uint8_t getData(SeqWords& words);
  void handleEvent(tv::Event& event) override;
  TDataLine* Line() const { return line_; }

 private:
  TDataLine* line_;
};

class PhyShutDownWin : public tv::Dialog {
 public:
  explicit PhyShutDownWin(bool editable);
  using tv::Dialog::getData;
  using tv::Dialog::setData;
  // The check boxes' value of a GPR mask and back: bits 0-3 (Link Fail, D1,
  // D2, D3) unchanged, the others cleared.
  virtual std::uint16_t GetFlagMask(std::uint16_t mask);
  virtual void SetFlagMask(std::uint16_t* mask, std::uint16_t value);
  virtual void setData(const SeqWords& words, std::uint8_t count);
  virtual std::uint8_t getData(SeqWords& words);
  void handleEvent(tv::Event& event) override;
  TDataLine* Line() const { return line_; }
  tv::CheckBoxes* States() const { return states_; }

 private:
  TDataLine* line_;
  tv::CheckBoxes* states_;
};

}  // namespace tessera
