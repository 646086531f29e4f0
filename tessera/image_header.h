// The parts of an image around its info leaves, as the bytes hold them: the
// ID block, the header with the controller table, the fields of the Magic
// Packet block and the checksums. Decoding them only reads bytes and
// encoding them only writes bytes: nothing here asks the user or reports
// anything. The editor's decoding (GetROMForm) takes what these say and asks
// where parts are missing or illegal; its rebuilding (WriteROMForm) fills
// them from the editor's data around the leaves that the models encode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "leaf_layout.h"
#include "srom_layout.h"
#include "utildefs.h"

namespace tessera {

// What the ID block's bytes say of it.
enum class IdBlockState {
  kNull,    // bytes 0-17 are all 0
  kBadCrc,  // byte 16 is not their CRC-8
  kValid,
};

// One entry of the controller table.
struct ControllerEntry {
  std::uint8_t deviceNumber = 0;  // PCI device number; 0 with one controller
  std::uint16_t leafOffset = 0;   // image offset of the controller's info leaf
};

// The ID block (bytes 0-17) and the header (bytes 18-25 and the controller
// table) of an image, field by field.
struct ImageHeader {
  std::uint16_t subVendorId = 0;
  std::uint16_t subSystemId = 0;
  std::uint32_t cisPointer = 0;  // bytes 4-7
  std::uint8_t modemSubSystemId = 0;
  std::uint8_t modemInterface = 0;
  std::uint8_t modemSubClass = 0;
  std::uint8_t func1Options = 0;
  std::uint8_t miscOptions = 0;
  std::uint8_t idBlockCrc = 0;  // byte 16 as stored
  std::uint8_t func0Options = 0;
  std::uint8_t formatVersion = 0;
  std::uint8_t controllerCount = 0;
  IeeeAddr ieeeAddress{};
  // One entry per controller of the count (entries past the buffer read 0).
  std::vector<ControllerEntry> controllers;
};

IdBlockState IdBlockStateOf(const SromImage& image);
ImageHeader DecodeImageHeader(const SromImage& image);
// Writes every field of `header` (byte 16 as given; the reserved bytes 9, 12
// and 13 are written 0) and one table entry per element of its controllers
// (the count byte is controllerCount as given).
void EncodeImageHeader(const ImageHeader& header, SromImage& image);
// Entry `index` of the controller table; one past the buffer is dropped.
void EncodeControllerEntry(SromImage& image, std::size_t index, const ControllerEntry& entry);

// The password, address and command word of a Magic Packet block.
using MagicFields = std::array<std::uint8_t, kMagicFields>;

// The fields of the image's Magic Packet block (at 96 or 480 by the
// layout's size), or nothing when the image carries no block: its CRC-8
// fails, or, in a 1K image, the plain layout's ROM CRC is right (the block
// would overlap it).
std::optional<MagicFields> DecodeMagicFields(const LeafLayout& layout, const SromImage& image);
void EncodeMagicFields(const LeafLayout& layout, const MagicFields& fields, SromImage& image);

// Computes and stores the checksums by the layout: the ROM CRC over 0-125 at
// 126 in the plain layout and in a 4K image with a Magic Packet block; over
// 0-93 at 94 in a 1K one; in the Magic Packet layout the block's CRC-8 too.
void PlaceChecksums(const LeafLayout& layout, SromImage& image);

}  // namespace tessera
