// The PHY information dialog ("Phy Info") of one PHY block: its GPR
// sequence, its reset sequence and, except on the QS6700, its MII connector
// interrupt (none, on GEP0, on GEP1: three check boxes that behave as a
// choice of one). `PhyInfoWin` is the QS6700's, with byte sequences of up
// to twenty bytes; the QS6800 (`KitePhyInfoWin`), QS6900
// (`Kite2PhyInfoWin`) and QS6950 (`MeadowPhyInfoWin`) dialogs hold up to
// ten words each. The PHY's number and address are not shown.
//
// While the data may not be edited the lines and boxes are disabled and
// there are no O~K~ and ~C~ancel buttons (Esc closes it as cancelled). A
// confirmed word sequence whose text holds anything but hexadecimal digits
// is refused with kSequenceDigitsMessage (phy_shut.h); a byte sequence
// takes bare digits or the address notation (01-02-03) and is refused with
// a message naming it otherwise; one of more elements than the line holds
// is refused too, and the dialog stays open.
#pragma once

#include <cstdint>
#include <memory>

#include "controller_models.h"
#include "dataline.h"
#include "device.h"
#include "media_block.h"
#include "tv/cluster.h"
#include "tv/dialog.h"

namespace tessera {

class PhyInfoWin : public tv::Dialog {
 public:
  // The QS6700 dialog.
  explicit PhyInfoWin(bool editable);
  using tv::Dialog::getData;
  using tv::Dialog::setData;
  // Fills the lines (and boxes) from the block's PHY record; a block never
  // filled in shows empty lines and "No interrupt".
  virtual void setData(MediaBlock* block);
  // Stores the lines (and the interrupt) into the block's PHY record and
  // marks the block filled in.
  virtual void getData(MediaBlock* block);
  void handleEvent(tv::Event& event) override;

  TDataLine* GprLine() const { return gpr_; }
  TDataLine* ResetLine() const { return reset_; }

 protected:
  enum class Elements { kBytes, kWords };
  PhyInfoWin(bool editable, const tv::Rect& bounds, Elements elements);

  Elements elements_;
  TDataLine* gpr_;
  TDataLine* reset_;
};

// The word-sequence dialogs, with the interrupt boxes.
class WordPhyInfoWin : public PhyInfoWin {
 public:
  // The word dialog of a family, at the place its row gives.
  WordPhyInfoWin(bool editable, const srom::FamilyRow& row);
  void setData(MediaBlock* block) override;
  void getData(MediaBlock* block) override;
  void handleEvent(tv::Event& event) override;
  tv::CheckBoxes* Interrupt() const { return interrupt_; }

 protected:
  WordPhyInfoWin(bool editable, const tv::Rect& bounds);

 private:
  // Keeps the boxes a choice of one: a newly ticked box alone stays
  // ticked, clearing the ticked one ticks it again.
  void KeepOneInterrupt();
  tv::CheckBoxes* interrupt_;
  std::uint8_t kept_ = 0;  // the interrupt byte the boxes show
};

class KitePhyInfoWin : public WordPhyInfoWin {
 public:
  explicit KitePhyInfoWin(bool editable);
};
class Kite2PhyInfoWin : public WordPhyInfoWin {
 public:
  explicit Kite2PhyInfoWin(bool editable);
};
class MeadowPhyInfoWin : public WordPhyInfoWin {
 public:
  explicit MeadowPhyInfoWin(bool editable);
};

// The model's PHY dialog for `device` (nullptr for the QS6601).
std::unique_ptr<PhyInfoWin> MakePhyInfoWin(const Device& device, bool editable);

// The PHY dialog of a device's PHY block: filled from the block, run, and
// unless cancelled read back. 1 when confirmed with a GPR or reset
// sequence, 0 after Cancel or when both are empty.
int OpenPhyWindow(Device& device, MediaBlock* block, bool editable);

}  // namespace tessera
