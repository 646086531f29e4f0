// "Magic Block": the Magic Packet block of a board that wakes up on a Magic
// Packet frame. The block keeps the IEEE address that the frames must
// match, an optional six-byte password and a command word whose bits say
// what the controller does on a frame:
//   bit 0 Magic Packet disabled, 3 BNC, 4 AUI, 5 TP10, 6 MII, 7 SYM, 8 LOCK
// (bits 1, 2 and 9-15 have no item and keep their values).
//
// The password line is shown exactly while the "Magic ~P~assword" box is
// ticked. O~K~ needs a password while the box is ticked, and takes the
// board's own address when no address was entered.
//
// While the edit flag is clear (`editable` false) the dialog is a viewer
// without O~K~ and ~C~ancel: only Esc leaves it, and nothing is stored.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dataline.h"
#include "tv/cluster.h"
#include "tv/dialog.h"
#include "utildefs.h"

namespace tessera {

// What the dialog changes beside its own lines when O~K~ is pressed.
struct MagicBlockState {
  int& ValidMagicData;                       // the block's address and command hold values
  int& ValidMagicPswd;                       // the block's password is set
  std::array<std::uint8_t, 32>& magicBlock;  // password 0-5, address 6-11, command 12-13
  const srom::IeeeAddr& boardAddress;        // the board's own IEEE address
};

class TMagicBlock : public tv::Dialog {
 public:
  TMagicBlock(bool editable, MagicBlockState block);
  void handleEvent(tv::Event& event) override;

  // The command check boxes of a command word (item k for the bit of row k).
  virtual std::uint16_t GetMagicFlagMask(std::uint16_t command);
  // The bits of the ticked items; the bits that no item shows stay.
  virtual void SetMagicFlagMask(std::uint16_t* command, std::uint16_t value);

  // The state of the password box as last seen (1 ticked); setting it
  // ticks the box and shows or hides the line.
  std::uint16_t passwordOn = 0;
  void SetPasswordOn(bool on);

  TDataLine* AddressLine() const { return address_; }
  TDataLine* PasswordLine() const { return password_; }
  tv::CheckBoxes* CommandBoxes() const { return commands_; }
  tv::CheckBoxes* PasswordBox() const { return passwordBox_; }

 private:
  // Takes a change of the password box into passwordOn and the line.
  void FollowPasswordBox();

  MagicBlockState block_;
  TDataLine* address_;
  TDataLine* password_;
  tv::CheckBoxes* commands_;
  tv::CheckBoxes* passwordBox_;
};

// The bytes of a byte-sequence line, as many as its text holds (at most
// `bytes.size()`); the number of bytes the text gives.
std::size_t ReadSequence(TDataLine& line, std::span<std::uint8_t> bytes);
// Shows `bytes` in a byte-sequence line.
void ShowSequence(TDataLine& line, std::span<const std::uint8_t> bytes);

}  // namespace tessera
