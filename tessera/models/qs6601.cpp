#include "qs6601.h"

#include "leaf_bytes.h"
#include "phy_record.h"
#include "srom_layout.h"
#include "ui.h"

namespace tessera {

namespace {

constexpr const srom::FamilyRow& kRow = srom::RowOf(srom::ControllerFamily::QS6601);

constexpr std::uint8_t kExtBit = kMediaExtFlag;

}  // namespace

QS6601MediaBlock::QS6601MediaBlock(std::uint8_t mediaCode) : MediaBlock(kRow) {
  mediaCode_ = mediaCode;
}

std::unique_ptr<MediaBlock> QS6601MediaBlock::NewBlock(std::uint8_t mediaCode) const {
  return std::make_unique<QS6601MediaBlock>(mediaCode);
}

int QS6601MediaBlock::GetLength() const {
  return extBit_ ? 7 : 1;
}

void QS6601MediaBlock::BufToBlock(LeafLayout&, const SromImage& image, LeafPos& p) {
  const std::uint8_t first = LeafByte(image, p);
  mediaCode_ = first & kMediaCodeMask;
  if (first & kExtBit) {
    extBit_ = kExtBit;
    extData_ = DecodeExtData(image, p + 1);
    p += 7;
  } else {
    p += 1;
  }
}

QS6601::QS6601(std::uint16_t handle) : Device(0x0014, QS6601_NAME, kRow, handle) {}

std::unique_ptr<MediaBlock> QS6601::NewBlock(std::uint8_t mediaCode) const {
  return std::make_unique<QS6601MediaBlock>(mediaCode);
}

void QS6601::SetDefault() {
  connType = 0x0800;
  ClearMedia();
}

int QS6601::ParseInfoLeaf(LeafLayout& layout, const SromImage& image, std::uint16_t offset) {
  LeafPos p = offset;
  if (!DecodeConnType(layout, image, p)) return 0;
  if (!CheckOffset(layout, p)) return 0;
  const std::uint8_t count = LeafByte(image, p++);
  if (count == 0 || count > mediaNames->size()) {
    Error("Illegal media count.");
    return 0;
  }
  for (unsigned i = 0; i < count; ++i) {
    auto block = std::make_unique<QS6601MediaBlock>(kPlaceholderMediaCode);
    block->BufToBlock(layout, image, p);
    if (!LegalCode(block->GetMediaCode(), mediaNames)) {
      Error("Illegal media code encountered");
      return 0;
    }
    media.push_back(std::move(block));
    // The leaf ends before the ROM CRC like every other.
    if (!CheckOffset(layout, p)) return 0;
  }
  return 1;
}

int QS6601::WriteInfoLeaf(LeafLayout& layout, SromImage& image, LeafPos& p) {
  if (!CheckOffset(layout, p)) return 0;
  PutLeafWord(image, p, connType);
  if (!CheckOffset(layout, p)) return 0;
  PutLeafByte(image, p, static_cast<std::uint8_t>(media.size()));
  for (const std::unique_ptr<MediaBlock>& block : media) {
    const bool ext = block->GetEXTbit() != 0;
    // Tests the end of the whole block before its first byte is written: one code byte, plus six
    // of data with EXT.
    if (!CheckOffset(layout, p + (ext ? 7 : 1))) return 0;
    PutLeafByte(image, p, static_cast<std::uint8_t>(block->GetMediaCode() | (ext ? kExtBit : 0)));
    if (ext) EncodeExtData(image, p, block->GetEXTData());
  }
  return 1;
}

}  // namespace tessera
