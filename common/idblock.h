// The ID block (image bytes 0-17, guarded by the CRC-8 at byte 16) and the
// Magic Packet block (32 bytes at 96 or 480, its CRC-8 at block byte 30).
#pragma once

#include <cstdint>

#include "utildefs.h"

namespace srom {

// The bytes of both blocks are named in srom_layout.h.

// CRC-8 over the 9 words of the ID block (bytes 0-15 and 17).
std::uint8_t IDCRC(const SromImage& image);
// 1 when byte 16 equals IDCRC(image).
int CheckIDBlockCRC(const SromImage& image);
// 1 when bytes 0-17 are all 0.
int NullIDBlock(const SromImage& image);
// True when the Magic Packet block (at 480 in a 4K image, else 96) passes
// its CRC-8: the image carries a block. A block that fails it is absent.
bool HasMagicBlock(const SromImage& image);
// Offset of the Magic Packet block for the size of an image (or of the
// port or the layout it belongs to).
std::size_t MagicBlockOffset(const SromSize& size);

}  // namespace srom
