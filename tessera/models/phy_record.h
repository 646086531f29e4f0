// The parts of a leaf that two encodings share: the record of an MII PHY
// block (after its type byte: PHY number, general-purpose and reset
// sequences, the capability, advertisement, FDX and TTM bitmaps and, in the
// extended leaf, the interrupt byte), and the CSR13-CSR15 values of a block
// with its EXT flag. The QS6700 keeps byte sequences, the later models
// 16-bit words.
#pragma once

#include "leaf_bytes.h"
#include "media_block.h"

namespace tessera {

enum class SeqElement { kByte, kWord };

// Decodes the record at `p` and moves `p` past it. nwayOnly is derived: the
// advertised media that are not capabilities.
PhyInfo DecodePhyRecord(const SromImage& image, LeafPos& p, std::uint8_t length, SeqElement element,
                        bool interrupt);
void EncodePhyRecord(SromImage& image, LeafPos& p, const PhyInfo& record, SeqElement element,
                     bool interrupt);

ExtData DecodeExtData(const SromImage& image, LeafPos at);
// Writes the six bytes (zeros without data) and moves `p` past them.
void EncodeExtData(SromImage& image, LeafPos& p, const ExtData* data);

}  // namespace tessera
