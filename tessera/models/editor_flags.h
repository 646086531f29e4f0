// The editor flags that the info-leaf codecs read and write, and the limit
// check that every codec applies to each position it reads or writes.
//
// A 1K image keeps its ROM CRC at bytes 126-127, so the leaves must end
// before it. A 1K image with a Magic Packet block keeps the block at byte 96
// (its ROM CRC at 94-95), so the leaves must end before 94 unless the image
// becomes a 4K one. A 4K image keeps its ROM CRC at 126-127 in every layout,
// the Magic Packet block and the tuples above it.
#pragma once

#include <cstdint>

#include "srom.h"
#include "utildefs.h"

// The editor is written against the names of the shared code (namespace
// srom) and its platform layer.
namespace srom::platform {}
using namespace srom;
using namespace srom::platform;

// 1 while the image being edited is a 4K-bit one.
extern int BigSROM;
// Bytes of an SROM of the edited image's size, and where its Magic Packet
// block lies.
inline std::size_t SromBytes() { return BigSROM ? kBigSromBytes : kSmallSromBytes; }
inline std::size_t MagicBlockOffset() { return BigSROM ? 480 : 96; }
// A copy of `image` that has the edited image's size.
inline SromImage EditorSized(const SromImage& image) {
  SromImage sized = image;
  sized.BigSROM = BigSROM;
  return sized;
}

// The serial access of the controller whose SROM was read or written last;
// Save ROM reads the board through it.
extern SromPort SelectedPort;

// 1 while the image being decoded or rebuilt carries a Magic Packet block.
extern int EnableMagicMode;
// 1 while the leaves checked so far leave room for a Magic Packet block.
extern int CanAddMagicBlock;
// The lowest format version the decoded data fits.
extern std::uint8_t MinFormat;

// Raises MinFormat to at least `version`.
void RaiseMinFormat(std::uint8_t version);

// A position in the image as the codecs count it: wider than a 16-bit word,
// so that a leaf offset near FFFFh plus a block length cannot wrap around to
// a small position.
using LeafPos = unsigned;

// 1 when a leaf may reach `offset` (a position being read or written, or
// the position just past a block); 0 after telling the user why not. In the
// Magic Packet layout of a 1K image, reaching byte 94 asks whether the image
// is to become a 4K one.
int CheckOffset(LeafPos offset);
