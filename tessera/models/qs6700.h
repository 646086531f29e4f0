// The QS6700: a leaf with a general-purpose control byte and compact or
// extended blocks (media, MII PHYs with byte sequences, a reset block).
//
//   0  connection type (2)   2  general-purpose control   3  block count
//   compact medium:  code (bits 0-5), gpd, command (2)
//   extended:        80h + L, type, L bytes - 1
//     type 0 medium: code, gpd, command (2)                        L = 5
//     type 1 PHY:    phy number, n, n bytes, m, m bytes,
//                    capabilities, advertisement, FDX map, TTM map L = 12 + n + m
//     type 5 reset:  k, k words                                    L = 2k + 2
#pragma once

#include "media_block.h"
#include "mii_device.h"

namespace tessera {

class QS6700MediaBlock : public MediaBlock {
 public:
  explicit QS6700MediaBlock(std::uint8_t mediaCode);
  void BufToBlock(LeafLayout& layout, const SromImage& image, LeafPos& offset) override;
  int GetLength() const override;
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

class QS6700 : public MiiDevice {
 public:
  explicit QS6700(std::uint16_t handle);
  int ParseInfoLeaf(LeafLayout& layout, const SromImage& image, std::uint16_t offset) override;
  int WriteInfoLeaf(LeafLayout& layout, SromImage& image, LeafPos& offset) override;
  void SetDefault() override;
  void FreeInfoLeaf() override { leafExtra.clear(); }

 protected:
  std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const override;
};

// The general-purpose control byte of a new QS6700 leaf.
inline constexpr std::uint8_t kDefaultGpControl = 0x1F;

}  // namespace tessera
