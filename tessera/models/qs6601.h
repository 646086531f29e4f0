// The QS6601: a 10 Mb/s controller with an SIA port and no MII. Its leaf is
// a connection type, a media count (1-4) and one block per medium: the code
// in bits 0-5 with the EXT flag in bit 6, and with EXT the CSR13, CSR14 and
// CSR15 values that override the controller's defaults (1 or 7 bytes).
#pragma once

#include "device.h"
#include "media_block.h"

namespace tessera {

class QS6601MediaBlock : public MediaBlock {
 public:
  explicit QS6601MediaBlock(std::uint8_t mediaCode);
  void BufToBlock(LeafLayout& layout, const SromImage& image, LeafPos& offset) override;
  int GetLength() const override;
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

class QS6601 : public Device {
 public:
  explicit QS6601(std::uint16_t handle);
  int ParseInfoLeaf(LeafLayout& layout, const SromImage& image, std::uint16_t offset) override;
  int WriteInfoLeaf(LeafLayout& layout, SromImage& image, LeafPos& offset) override;
  void SetDefault() override;

 protected:
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

}  // namespace tessera
