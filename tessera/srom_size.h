// The SROM size of the editor's data, and the calls into the shared SROM
// code that depend on it. The shared code keeps the size of the SROM it
// handles in a program-wide switch of its own: it sets the switch when it
// selects a controller (detecting the part) and reads it to find the Magic
// Packet block when it checks an image. The editor keeps the size in its
// state (LeafLayout::BigSROM); the functions below are the only places where
// the two meet: each hands the editor's size to the shared code before the
// call and takes back what the call found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "leaf_layout.h"
#include "utildefs.h"

namespace tessera {

// Bytes of an SROM of the layout's size: 128 or 512.
std::size_t SromBytes(const LeafLayout& layout);
// Where the Magic Packet block lies: 96 in a 1K image, 480 in a 4K one.
std::size_t MagicBlockOffset(const LeafLayout& layout);

// The shared code's CRC check of an image of the layout's size: 0 bad, 1
// good, 2 Magic Packet layout with a bad block CRC-8.
int CheckCRC(const LeafLayout& layout, const SromImage& image);
// 1 when the image of the layout's size carries no valid Magic Packet block.
int NullMagicBlock(const LeafLayout& layout, const SromImage& image);

// Selects the controller (detecting its SROM's size into the layout): 1, or
// 0 after the shared code's message.
int InitOurDevice(LeafLayout& layout, std::uint16_t handle);
// Selects the controller and reads its whole SROM into `image` (cleared
// first); the size found goes into the layout. 1, or 0 after a message.
int ReadWholeSROM(LeafLayout& layout, std::uint16_t handle, SromImage& image);

}  // namespace tessera
