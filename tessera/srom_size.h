// The SROM size of the editor's data, and the calls into the shared SROM
// code that depend on it. The shared code reads the size from the image it
// checks and finds it when it selects a controller (detecting the part). The
// editor keeps the size of the data it edits in its state
// (LeafLayout::BigSROM), because the codecs and the questions of a rebuild
// change it; the functions below are the only places where the two meet:
// each gives the shared code an image of the editor's size, or takes the
// size the selection found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "leaf_layout.h"
#include "srom.h"
#include "utildefs.h"

namespace tessera {

// The shared code's CRC check of an image of the layout's size: 0 bad, 1
// good, 2 Magic Packet layout with a bad block CRC-8.
int CheckCRC(const LeafLayout& layout, const SromImage& image);
// True when the image of the layout's size carries a Magic Packet block (one
// that passes its CRC-8).
bool HasMagicBlock(const LeafLayout& layout, const SromImage& image);

// Selects the controller (detecting its SROM's size into the layout): its
// serial access, or nothing after the shared code's message.
std::optional<SromPort> InitOurDevice(LeafLayout& layout, std::uint16_t handle);
// Selects the controller and reads its whole SROM into `image` (cleared
// first); the size found goes into the layout. The serial access, or nothing
// after a message.
std::optional<SromPort> ReadWholeSROM(LeafLayout& layout, std::uint16_t handle, SromImage& image);

}  // namespace tessera
