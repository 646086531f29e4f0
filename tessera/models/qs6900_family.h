// The QS6800, QS6900 and QS6950: a leaf of extended blocks only.
//
//   0  connection type (2)   2  block count   3  blocks: 80h + L, type, ...
//     type 2 SIA medium: code (bit 6 EXT) [CSR13-15], gppc, gppd     L = 6 / 12
//     type 3 MII PHY:    phy number, n, n words, m, m words,
//                        capabilities, advertisement, FDX map, TTM map,
//                        interrupt byte                               L = 13 + 2n + 2m
//     type 4 SYM medium: as type 2, then command (QS6900, QS6950)    L = 8 / 14
//     type 5 reset:      k, k words                                   L = 2k + 2
//     type 6 GPR:        mask, k, k words (QS6950)                    L = 2k + 3
// Media and PHY blocks come first, then the reset block, then the GPR block.
#pragma once

#include <optional>

#include "media_block.h"
#include "mii_device.h"

namespace tessera {

class ExtendedMediaBlock : public MediaBlock {
 public:
  void BufToBlock(LeafLayout& layout, const SromImage& image, LeafPos& offset) override;
  int GetLength() const override;
  // The block type a medium is written with.
  std::uint8_t WrittenType() const;

 protected:
  ExtendedMediaBlock(const srom::FamilyRow& row, std::uint8_t mediaCode);
};

class QS6800MediaBlock : public ExtendedMediaBlock {
 public:
  explicit QS6800MediaBlock(std::uint8_t mediaCode);
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

class QS6900MediaBlock : public ExtendedMediaBlock {
 public:
  explicit QS6900MediaBlock(std::uint8_t mediaCode);
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

class QS6950MediaBlock : public ExtendedMediaBlock {
 public:
  explicit QS6950MediaBlock(std::uint8_t mediaCode);
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

// The leaf codec the three models share.
class ExtendedLeafDevice : public MiiDevice {
 public:
  int ParseInfoLeaf(LeafLayout& layout, const SromImage& image, std::uint16_t offset) override;
  int WriteInfoLeaf(LeafLayout& layout, SromImage& image, LeafPos& offset) override;
  void SetDefault() override;

 protected:
  ExtendedLeafDevice(std::uint16_t code, const char* name, const srom::FamilyRow& row,
                     std::uint16_t handle);
  // A family whose row has a GPR sequence (the QS6950) decodes its reset
  // and GPR blocks among the media.
  virtual int DecodeGprBlock(const SromImage&, LeafPos&) { return 0; }
  virtual int EncodeGprBlock(LeafLayout&, SromImage&, LeafPos&) { return 1; }
  virtual bool GprBlockPresent() const { return false; }
};

class QS6800 : public ExtendedLeafDevice {
 public:
  explicit QS6800(std::uint16_t handle);

 protected:
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

class QS6900 : public ExtendedLeafDevice {
 public:
  explicit QS6900(std::uint16_t handle);

 protected:
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

class QS6950 : public ExtendedLeafDevice {
 public:
  // A QS6950 of the code and name of `model`, one of the family's four
  // entries of the controller-code table.
  QS6950(const srom::ControllerModel& model, std::uint16_t handle);
  // The QS6950 of code 4019h.
  explicit QS6950(std::uint16_t handle);

  DeviceBlocks GetDeviceBlocks() const override;
  void SetDeviceBlocks(const DeviceBlocks& blocks) override;

  void ClearDeviceBlocks() override;
  std::uint8_t GetGPRSeqLen() override { return gprSeqLen; }
  void SetGPRSeqLen(std::uint8_t length) override;
  void GetGPRSeq(SeqWords& out) override { out = gprSeq; }
  void SetGPRSeq(const SeqWords& in, std::uint8_t enable) override;
  std::uint8_t GetGPRMask() override { return gprMask; }
  void SetGPRMask(std::uint8_t mask) override;

  std::uint8_t gprSeqLen = 0;  // 0-10 words of gprSeq in use
  SeqWords gprSeq = NULL_ARRAY;
  std::uint8_t gprMask = 0x0F;       // apply on link fail (bit 0), in D1, D2, D3 (bits 1-3)
  std::optional<SeqBlock> gprBlock;  // present: a GPR block is written

 protected:
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
  bool SameDeviceBlocks(Device& other) override;
  int DecodeGprBlock(const SromImage& image, LeafPos& p) override;
  int EncodeGprBlock(LeafLayout& layout, SromImage& image, LeafPos& p) override;
  bool GprBlockPresent() const override { return gprBlock.has_value(); }
};

}  // namespace tessera
