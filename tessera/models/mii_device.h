// What the four models with MII PHYs share: the device reset sequence with
// its optional reset block, and the regrouping of the media list between the
// leaf form (non-MII media, then PHY blocks that list their media as
// bitmaps) and the edit form (non-MII media, then one block per MII medium).
#pragma once

#include <cstdint>
#include <optional>

#include "device.h"

namespace tessera {

// Two optional blocks that are written the same: both absent, or both
// present with the same length, mask and words in use.
bool SameSeqBlock(const std::optional<SeqBlock>& a, const std::optional<SeqBlock>& b);

class MiiDevice : public Device {
 public:
  MiiDevice(std::uint16_t code, const char* name, const srom::FamilyRow& row, std::uint16_t handle);

  std::uint8_t GetResetSeqLen() override { return resetSeqLen; }
  void SetResetSeqLen(std::uint8_t length) override;
  void GetResetSeq(SeqWords& out) override { out = resetSeq; }
  void SetResetSeq(const SeqWords& in, std::uint8_t enable) override;

  int OpenPhyWin(MediaBlock* block) override;
  // No reset (and GPR) block: how a leaf without one decodes, and the
  // default data.
  virtual void ClearDeviceBlocks();
  int ParsePhyBlocks() override;
  int CollectPhyBlocks(int* firstPhy) override;
  // After the adapter window was confirmed: the PHY work list takes the
  // place of the PHY list, the MII media are regrouped into PHY blocks
  // (CollectPhyBlocks), every regrouped block with media capabilities takes
  // the GPR and reset sequences of its PHY (a value copy; one without
  // capabilities keeps none), its encoded length and the filled-in mark,
  // and the PHY lists are dropped.
  void CommitPhyEdit() override;
  DeviceBlocks GetDeviceBlocks() const override;
  void SetDeviceBlocks(const DeviceBlocks& blocks) override;

  std::uint8_t resetSeqLen = 0;  // 0-10 words of resetSeq in use
  SeqWords resetSeq = NULL_ARRAY;
  std::optional<SeqBlock> resetBlock;  // present: a reset block is written

 protected:
  bool SameDeviceBlocks(Device& other) override;
  // PHY block `number` of a regrouping: the old one of that number in
  // phyList when there is one, else a new one; its bitmaps cleared.
  std::unique_ptr<MediaBlock> TakePhyBlock(std::uint8_t number);
  // Decodes the reset block at `p` (its type byte at p + 1 is 5) and moves
  // `p` past it: 1, or 0 after "Incorrect Block Format".
  int DecodeResetBlock(const SromImage& image, LeafPos& p);
  // Writes the reset block, when there is one, at `p`: 1, or 0 when it does
  // not fit the leaf area.
  int EncodeResetBlock(LeafLayout& layout, SromImage& image, LeafPos& p);
};

// Decodes the words of a reset or GPR sequence of `count` words at `p`
// into ten words padded with FFFFh; moves `p` past them.
SeqWords DecodeSeqWords(const SromImage& image, LeafPos& p, std::uint8_t count);

}  // namespace tessera
