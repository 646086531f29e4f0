/*
 * Converts between the raw bytes of an SROM image and the ImageHeader and MagicFields values, and
 * computes the image's checksums. The decoders and encoders use the same offsets, so a field
 * written by one is found again by the other. The encoders leave the ROM CRC and the Magic Packet
 * block's CRC-8 stale, so PlaceChecksums has to run after the last change to the bytes they cover.
 * The ID block's CRC is only copied here, not computed.
 */
#include "image_header.h"

#include <algorithm>
#include <span>

#include "crc.h"
#include "idblock.h"
#include "leaf_bytes.h"
#include "srom_size.h"

namespace tessera {

namespace {

// The low word comes first: words 0x5678 at 4 and 0x1234 at 6 give 0x12345678. The cast keeps the
// shift unsigned for high words of 0x8000 and above.
std::uint32_t GetDword(const SromImage& image, std::size_t at) {
  return GetWord(image, at) | (static_cast<std::uint32_t>(GetWord(image, at + 2)) << 16);
}

void PutDword(SromImage& image, std::size_t at, std::uint32_t value) {
  PutWord(image, at, static_cast<std::uint16_t>(value & 0xFFFF));
  PutWord(image, at + 2, static_cast<std::uint16_t>(value >> 16));
}

LeafPos EntryAt(std::size_t index) {
  return static_cast<LeafPos>(kControllerTable + kControllerEntryBytes * index);
}

}  // namespace

// The null test goes first, so an all-zero block is reported as kNull whatever its CRC check would
// say.
IdBlockState IdBlockStateOf(const SromImage& image) {
  if (NullIDBlock(image)) return IdBlockState::kNull;
  return CheckIDBlockCRC(image) ? IdBlockState::kValid : IdBlockState::kBadCrc;
}

ImageHeader DecodeImageHeader(const SromImage& image) {
  ImageHeader header;
  header.subVendorId = GetWord(image, kSubVendorId);
  header.subSystemId = GetWord(image, kSubSystemId);
  header.cisPointer = GetDword(image, kCisPointer);
  header.modemSubSystemId = image[kModemSubSystem];
  header.modemInterface = image[kModemInterface];
  header.modemSubClass = image[kModemSubClass];
  header.func1Options = image[kFunc1Options];
  header.miscOptions = image[kMiscOptions];
  header.idBlockCrc = image[kIdBlockCrcIndex];
  header.func0Options = image[kFunc0Options];
  header.formatVersion = image[kFormatVersion];
  header.controllerCount = image[kControllerCount];
  std::copy_n(image.begin() + kIeeeAddress, kIeeeAddressBytes, header.ieeeAddress.begin());
  // The count is taken from the image unchecked against its size: a byte of 0xFF gives 255
  // entries, which is why the leaf readers are used here instead of plain indexing.
  for (std::size_t i = 0; i < header.controllerCount; ++i) {
    const LeafPos entry = EntryAt(i);
    header.controllers.push_back({LeafByte(image, entry), LeafWord(image, entry + 1)});
  }
  return header;
}

void EncodeImageHeader(const ImageHeader& header, SromImage& image) {
  // This has to precede the writes below, as it zeroes the reserved bytes among them. Nothing from
  // the IEEE address on is cleared, so encoding fewer controllers than before leaves the old later
  // table entries in the image.
  std::fill_n(image.begin(), kIeeeAddress, 0);
  PutWord(image, kSubVendorId, header.subVendorId);
  PutWord(image, kSubSystemId, header.subSystemId);
  PutDword(image, kCisPointer, header.cisPointer);
  image[kModemSubSystem] = header.modemSubSystemId;
  image[kModemInterface] = header.modemInterface;
  image[kModemSubClass] = header.modemSubClass;
  image[kFunc1Options] = header.func1Options;
  image[kMiscOptions] = header.miscOptions;
  image[kIdBlockCrcIndex] = header.idBlockCrc;
  image[kFunc0Options] = header.func0Options;
  image[kFormatVersion] = header.formatVersion;
  image[kControllerCount] = header.controllerCount;
  std::copy(header.ieeeAddress.begin(), header.ieeeAddress.end(), image.begin() + kIeeeAddress);
  for (std::size_t i = 0; i < header.controllers.size(); ++i)
    EncodeControllerEntry(image, i, header.controllers[i]);
}

// PutLeafByte moves the position on past the device number, so the offset lands at entry + 1,
// where DecodeImageHeader reads it. Swapping the two calls would break the entry.
void EncodeControllerEntry(SromImage& image, std::size_t index, const ControllerEntry& entry) {
  LeafPos at = EntryAt(index);
  PutLeafByte(image, at, entry.deviceNumber);
  PutLeafWord(image, at, entry.leafOffset);
}

std::optional<MagicFields> DecodeMagicFields(const LeafLayout& layout, const SromImage& image) {
  // In a 1K image the block at 96 overlaps the plain layout's ROM CRC at
  // 126-127 (the block's CRC-8 byte and last byte), so an image whose plain
  // ROM CRC is right and whose bytes 96-125 are zero passes the block's CRC-8
  // check by chance once in 256 images: such an image is in the plain layout
  // and carries no block, as the CRC checks of a read or a load find.
  if (!HasMagicBlock(layout, image)) return std::nullopt;
  // Only a 1K image needs this test: in a 4K image the block lies at 480, clear of the ROM CRC at
  // 126, and both can be right at once.
  if (!layout.BigSROM &&
      ROMCRC(std::span(image).first(kPlainCrcCovers)) == GetWord(image, kPlainCrcCovers))
    return std::nullopt;
  MagicFields fields{};
  std::copy_n(image.begin() + layout.MagicBlockOffset(), kMagicFields, fields.begin());
  return fields;
}

void EncodeMagicFields(const LeafLayout& layout, const MagicFields& fields, SromImage& image) {
  std::copy(fields.begin(), fields.end(), image.begin() + layout.MagicBlockOffset());
}

// A block at 96 in a 1K image runs over bytes 126-127, so there the ROM CRC moves down to 94 and
// covers only 0-93. The ID block's CRC in byte 16 lies in either range and must be final before
// this runs.
void PlaceChecksums(const LeafLayout& layout, SromImage& image) {
  if (!layout.EnableMagicMode) {
    PutWord(image, kPlainCrcCovers, ROMCRC(std::span(image).first(kPlainCrcCovers)));
    return;
  }
  const std::size_t block = layout.MagicBlockOffset();
  if (layout.BigSROM)
    PutWord(image, kPlainCrcCovers, ROMCRC(std::span(image).first(kPlainCrcCovers)));
  else
    PutWord(image, kMagicCrcCovers, ROMCRC(std::span(image).first(kMagicCrcCovers)));
  image[block + kMagicBlockCrcIndex] =
      CRC8(std::span(image).subspan(block, kMagicBlockBytes), kMagicBlockWords);
}

}  // namespace tessera
