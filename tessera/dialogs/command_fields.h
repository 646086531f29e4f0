// The command fields dialog ("Command Fields") of a QS6900 or QS6950 SYM
// medium (block type 4): the 16-bit media command word as its media sense
// bit number (bits 1-3, one octal digit) and seven flags.
//
//   item                             box bit   command bit
//   CSR6 <PS>                        0         0
//   CSR6 <TTM>                       1         4
//   CSR6 <PCS>                       2         5
//   CSR6 <SCR>                       3         6
//   Media Activity bit Active Low    4         7
//   Media Sense bit Invalid          5         15
//   Default Media                    6         14
//
// While the data may not be edited the line and boxes are disabled, there
// are no O~K~ and ~C~ancel buttons, and the "Media Sense bit number" label
// stands beside the line as plain text.
//
// A sense-bit text that is not one octal digit (an empty one too) is
// refused with kSenseBitMessage and the dialog stays open.
#pragma once

#include <cstdint>
#include <string_view>

#include "dataline.h"
#include "media_block.h"
#include "tv/cluster.h"
#include "tv/dialog.h"

namespace tessera {

inline constexpr tv::Command cmCommand = 1016;
inline constexpr std::string_view kSenseBitMessage =
    "Media Sense bit number must be between 0 and 7";

// The media command word as the media dialogs and the command fields dialog
// show it: seven flags (the table above, as check-box bits), the media sense
// bit number in bits 1-3, and bits 8-13, which mean nothing to the dialogs
// and stay as the leaf has them, so that a dialog closed with OK unchanged
// never changes a board.
inline constexpr std::uint16_t kSenseBitField = 0x000E;
inline constexpr std::uint16_t kReservedCommandBits = 0x3F00;

// The seven flags of a command word as check-box bits, and back.
std::uint16_t CommandFlagMask(std::uint16_t command);
// Keeps bits 1-3 and 8-13 of `command`, clears the others and sets the bits
// of the ticked items.
void SetCommandFlagMask(std::uint16_t* command, std::uint16_t value);
inline std::uint8_t GetMediaBitNum(std::uint16_t command) {
  return static_cast<std::uint8_t>((command >> 1) & 7);
}
inline void SetMediaBitNum(std::uint16_t* command, std::uint8_t n) {
  *command = static_cast<std::uint16_t>((*command & ~kSenseBitField) | ((n & 7) << 1));
}

class CommandFieldsWin : public tv::Dialog {
 public:
  explicit CommandFieldsWin(bool editable);
  using tv::Dialog::getData;
  using tv::Dialog::setData;
  virtual void setData(MediaBlock* block);
  virtual void getData(MediaBlock* block);
  virtual std::uint16_t GetFlagMask(std::uint16_t command) { return CommandFlagMask(command); }
  virtual void SetFlagMask(std::uint16_t* command, std::uint16_t value) {
    SetCommandFlagMask(command, value);
  }
  void handleEvent(tv::Event& event) override;
  TDataLine* SenseBitLine() const { return line_; }
  tv::CheckBoxes* Flags() const { return flags_; }

 private:
  TDataLine* line_;
  tv::CheckBoxes* flags_;
};

// Opens the dialog for `block`, runs it and, unless it was cancelled, reads
// it back into the block: 1 when confirmed, 0 after Cancel or Esc.
int RunCommandFields(MediaBlock& block, bool editable);

}  // namespace tessera
