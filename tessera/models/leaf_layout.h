// The layout of the image that the info-leaf codecs work in, and the limit
// check that every codec applies to each position it reads or writes.
//
// A 1K image keeps its ROM CRC at bytes 126-127, so the leaves must end
// before it. A 1K image with a Magic Packet block keeps the block at byte 96
// (its ROM CRC at 94-95), so the leaves must end before 94 unless the image
// becomes a 4K one. A 4K image keeps its ROM CRC at 126-127 in every layout,
// the Magic Packet block and the tuples above it.
#pragma once

#include <cstdint>

#include "shared_names.h"
#include "srom_layout.h"

namespace tessera {

// What the codecs read and change while they decode or rebuild an image,
// beside the size of that image (BigSROM).
struct LeafLayout : SromSize {
  // 1 while the image being decoded or rebuilt carries a Magic Packet block.
  int EnableMagicMode = 0;
  // 1 while the leaves checked so far leave room for a Magic Packet block.
  int CanAddMagicBlock = 0;
  // The lowest format version the decoded data fits.
  std::uint8_t MinFormat = 1;
};

// Raises MinFormat to at least `version`.
void RaiseMinFormat(LeafLayout& layout, std::uint8_t version);

// A position in the image as the codecs count it: wider than a 16-bit word,
// so that a leaf offset near FFFFh plus a block length cannot wrap around to
// a small position.
using LeafPos = unsigned;

// 1 when a leaf may reach `offset` (a position being read or written, or
// the position just past a block); 0 after telling the user why not. In the
// Magic Packet layout of a 1K image, reaching byte 94 asks whether the image
// is to become a 4K one (BigSROM follows the answer). Outside that layout it
// notes in CanAddMagicBlock whether a block would still fit.
int CheckOffset(LeafLayout& layout, LeafPos offset);

}  // namespace tessera
