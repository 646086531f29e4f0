#include "qs6900_family.h"

#include <algorithm>
#include <string>

#include "leaf_bytes.h"
#include "phy_record.h"
#include "srom_layout.h"
#include "strfmt.h"
#include "ui.h"

namespace tessera {

namespace {

using srom::ControllerFamily;
using srom::RowOf;
constexpr std::uint8_t kTypeSia = kBlockSia, kTypePhy = kBlockPhy, kTypeSym = kBlockSym,
                       kTypeReset = kBlockReset, kTypeGpr = kBlockGpr;
constexpr std::uint8_t kExtBit = kMediaExtFlag;

}  // namespace

ExtendedMediaBlock::ExtendedMediaBlock(const srom::FamilyRow& row, std::uint8_t mediaCode)
    : MediaBlock(row) {
  mediaCode_ = mediaCode;
  UpdateMII();
  InitMii(row.blocks.phy);
  if (!mii_)
    blockType_ =
        (row.media.symBlocks && (mediaCode == 3 || mediaCode == 5)) ? kTypeSym : row.blocks.medium;
}

QS6800MediaBlock::QS6800MediaBlock(std::uint8_t code)
    : ExtendedMediaBlock(RowOf(ControllerFamily::QS6800), code) {}
QS6900MediaBlock::QS6900MediaBlock(std::uint8_t code)
    : ExtendedMediaBlock(RowOf(ControllerFamily::QS6900), code) {}
QS6950MediaBlock::QS6950MediaBlock(std::uint8_t code)
    : ExtendedMediaBlock(RowOf(ControllerFamily::QS6950), code) {}

std::unique_ptr<MediaBlock> QS6800MediaBlock::NewBlock(std::uint8_t code) const {
  return std::make_unique<QS6800MediaBlock>(code);
}
std::unique_ptr<MediaBlock> QS6900MediaBlock::NewBlock(std::uint8_t code) const {
  return std::make_unique<QS6900MediaBlock>(code);
}
std::unique_ptr<MediaBlock> QS6950MediaBlock::NewBlock(std::uint8_t code) const {
  return std::make_unique<QS6950MediaBlock>(code);
}

std::uint8_t ExtendedMediaBlock::WrittenType() const {
  if (isPhy_) return kTypePhy;
  return (Model().symBlocks && blockType_ == kTypeSym) ? kTypeSym : kTypeSia;
}

int ExtendedMediaBlock::GetLength() const {
  if (isPhy_) {
    const PhyInfo none;
    const PhyInfo& r = phyInfo_ ? *phyInfo_ : none;
    // Type, number, two counts, four words and the interrupt byte make 13, and each sequence
    // element adds a word: 2 and 1 elements give 19.
    return 13 + 2 * static_cast<int>(r.gprLen() + r.resetLen());
  }
  // Type, code and two words make 6, the SYM command 2 more, and EXT data another 6. A SYM block
  // with EXT has 14, written as 8Eh.
  return (WrittenType() == kTypeSym ? 8 : 6) + (extBit_ ? 6 : 0);
}

void ExtendedMediaBlock::BufToBlock(LeafLayout&, const SromImage& image, LeafPos& p) {
  const LeafPos s = p;
  const std::uint8_t first = LeafByte(image, s);
  const std::uint8_t length = first & 0x7F;
  const std::string model(Model().leafModelName);
  touched_ = 1;
  mii_ = 0;
  miiInfo_.reset();

  if (!(first & 0x80)) {
    Error("Encountered non-extended medium block for " + model +
          " - unsupported.\nIf block isn't changed, program will skip this medium block...\n");
    Error(
        "Block's data will not be saved or displayed.Data in template file / SROM will not be "
        "modified until written to.\n");
    if (!Prompt("Change block to extended?")) {
      p = s + length + 1;
      return;
    }
  }

  extended_ = 1;
  const std::uint8_t type = LeafByte(image, s + 1);
  if (type == kTypePhy || type == kTypeSia || (type == kTypeSym && Model().symBlocks)) {
    blockType_ = type;
    isPhy_ = type == kTypePhy;
  } else if (type == kTypeReset) {
    if (Model().deviceBlocksInLoop) {
      blockType_ = kTypeReset;
      isPhy_ = 0;
    }
    return;  // left for the device to decode
  } else if (type == kTypeGpr && Model().deviceBlocksInLoop) {
    blockType_ = kTypeGpr;
    isPhy_ = 0;
    return;
  } else {
    Error(
        StrPrintf("Encountered medium block of type %hx for ", static_cast<unsigned short>(type)) +
        model + " - unsupported by this version...\n" +
        "Program will skip this medium block. Its data will not be saved or displayed...\n");
    Error("Data in template file / SROM will not be modified until written to.\n");
    p = s + length + 1;
    return;
  }

  if (!isPhy_) {
    p = s + 2;
    phyInfo_.reset();
    const std::uint8_t codeByte = LeafByte(image, p);
    mediaCode_ = codeByte & kMediaCodeMask;
    if (codeByte & kExtBit) {
      extBit_ = kExtBit;
      extData_ = DecodeExtData(image, p + 1);
      p += 7;
    } else {
      extBit_ = 0;
      extData_.reset();
      p += 1;
    }
    gppc_ = LeafWord(image, p);
    gppd_ = LeafWord(image, p + 2);
    p += 4;
    if (type == kTypeSym) {
      command_ = LeafWord(image, p);
      p += 2;
    }
  } else {
    p = s + 2;
    TakePhyRecord(DecodePhyRecord(image, p, length, SeqElement::kWord, /*interrupt=*/true));
  }
  if (GetLength() != length)
    Error("Illegal data - length of media block for " + model + " illegal");
}

ExtendedLeafDevice::ExtendedLeafDevice(std::uint16_t code, const char* name,
                                       const srom::FamilyRow& row, std::uint16_t handle)
    : MiiDevice(code, name, row, handle) {}

void ExtendedLeafDevice::SetDefault() {
  connType = 0x0800;
  ClearDeviceBlocks();
  DropPhyLists();
  ClearMedia();
}

int ExtendedLeafDevice::ParseInfoLeaf(LeafLayout& layout, const SromImage& image,
                                      std::uint16_t offset) {
  RaiseMinFormat(layout, 4);
  // The device blocks come from this leaf only (a device decoded before
  // keeps nothing of its old leaf).
  ClearDeviceBlocks();
  LeafPos p = offset;
  if (!DecodeConnType(layout, image, p)) return 0;
  if (!CheckOffset(layout, p)) return 0;

  const std::uint8_t count = LeafByte(image, p++);
  const std::uint8_t onlyType = LeafByte(image, p + 1);
  if (count == 0 ||
      (count == 1 && (onlyType == kTypeReset || (Row().gprSeq && onlyType == kTypeGpr)))) {
    Error("Illegal media count.");
    return 0;
  }
  if (!CheckOffset(layout, p)) return 0;

  bool resetCounted = false;
  for (unsigned i = 0; i < count; ++i) {
    std::unique_ptr<MediaBlock> block = NewBlock(kPlaceholderMediaCode);
    const LeafPos start = p;
    block->BufToBlock(layout, image, p);
    if (!block->IsPhy() && block->GetMediaCode() == kPlaceholderMediaCode) {
      // A skipped block, or a device block (which leaves the position where
      // it is).
      if (p == start) resetCounted = true;
      if (Row().gprSeq) {
        const std::uint8_t type = block->GetBlockType();
        if (type == kTypeReset && (!DecodeResetBlock(image, p) || !CheckOffset(layout, p)))
          return 0;
        if (type == kTypeGpr && (!DecodeGprBlock(image, p) || !CheckOffset(layout, p))) return 0;
      }
      continue;
    }
    if (!block->IsPhy() && !LegalCode(block->GetMediaCode(), mediaNames)) {
      Error("Illegal media code encountered");
      return 0;
    }
    media.push_back(std::move(block));
    if (!CheckOffset(layout, p)) return 0;
  }

  // Only a reset block the count includes is decoded: the bytes after the
  // last counted block belong to whatever follows the leaf.
  if (!Row().gprSeq && resetCounted && LeafByte(image, p + 1) == kTypeReset &&
      !DecodeResetBlock(image, p))
    return 0;
  return CheckOffset(layout, p);
}

int ExtendedLeafDevice::WriteInfoLeaf(LeafLayout& layout, SromImage& image, LeafPos& p) {
  if (!CheckOffset(layout, p)) return 0;
  PutLeafWord(image, p, connType);
  if (!CheckOffset(layout, p)) return 0;
  PutLeafByte(
      image, p,
      static_cast<std::uint8_t>(media.size() + (resetBlock ? 1 : 0) + (GprBlockPresent() ? 1 : 0)));

  for (const std::unique_ptr<MediaBlock>& item : media) {
    auto& block = static_cast<ExtendedMediaBlock&>(*item);
    block.SetExtended(1);
    const int length = block.GetLength();
    if (!CheckOffset(layout, p + length + 1)) return 0;
    PutLeafByte(image, p, static_cast<std::uint8_t>(0x80 | length));
    const std::uint8_t type = block.WrittenType();
    PutLeafByte(image, p, type);
    if (type == kTypePhy) {
      const PhyInfo* record = block.GetPhyInfo();
      EncodePhyRecord(image, p, record ? *record : PhyInfo{}, SeqElement::kWord,
                      /*interrupt=*/true);
      continue;
    }
    const std::uint8_t ext = block.GetEXTbit() ? kExtBit : 0;
    PutLeafByte(image, p, static_cast<std::uint8_t>(block.GetMediaCode() | ext));
    if (ext) EncodeExtData(image, p, block.GetEXTData());
    PutLeafWord(image, p, block.GetGPPC());
    PutLeafWord(image, p, block.GetGPPD());
    if (type == kTypeSym) PutLeafWord(image, p, block.GetCommand());
  }

  if (!EncodeResetBlock(layout, image, p)) return 0;
  if (Row().gprSeq && (!CheckOffset(layout, p) || !EncodeGprBlock(layout, image, p))) return 0;
  return CheckOffset(layout, p);
}

QS6800::QS6800(std::uint16_t handle)
    : ExtendedLeafDevice(0x0019, QS6800_NAME, RowOf(ControllerFamily::QS6800), handle) {}
std::unique_ptr<MediaBlock> QS6800::NewBlock(std::uint8_t code) const {
  return std::make_unique<QS6800MediaBlock>(code);
}

QS6900::QS6900(std::uint16_t handle)
    : ExtendedLeafDevice(0x2019, QS6900_NAME, RowOf(ControllerFamily::QS6900), handle) {}
std::unique_ptr<MediaBlock> QS6900::NewBlock(std::uint8_t code) const {
  return std::make_unique<QS6900MediaBlock>(code);
}

QS6950::QS6950(const srom::ControllerModel& model, std::uint16_t handle)
    : ExtendedLeafDevice(model.code, model.editor_name, RowOf(ControllerFamily::QS6950), handle) {
  SetGPRSeq(NULL_ARRAY, 0);
  SetGPRSeqLen(0);
  SetGPRMask(0x0F);
}
QS6950::QS6950(std::uint16_t handle) : QS6950(*srom::FindModel(0x4019), handle) {}

DeviceBlocks QS6950::GetDeviceBlocks() const {
  DeviceBlocks blocks = ExtendedLeafDevice::GetDeviceBlocks();
  blocks.gprSeqLen = gprSeqLen;
  blocks.gprSeq = gprSeq;
  blocks.gprMask = gprMask;
  blocks.gprBlock = gprBlock;
  return blocks;
}

void QS6950::SetDeviceBlocks(const DeviceBlocks& blocks) {
  ExtendedLeafDevice::SetDeviceBlocks(blocks);
  gprSeqLen = blocks.gprSeqLen;
  gprSeq = blocks.gprSeq;
  gprMask = blocks.gprMask;
  gprBlock = blocks.gprBlock;
}
std::unique_ptr<MediaBlock> QS6950::NewBlock(std::uint8_t code) const {
  return std::make_unique<QS6950MediaBlock>(code);
}

void QS6950::ClearDeviceBlocks() {
  ExtendedLeafDevice::ClearDeviceBlocks();
  // An enable of 0 removes gprBlock, so the two calls after it reset only the plain members.
  SetGPRSeq(NULL_ARRAY, 0);
  SetGPRSeqLen(0);
  SetGPRMask(0x0F);
}

bool QS6950::SameDeviceBlocks(Device& other) {
  return other.Row().gprSeq && ExtendedLeafDevice::SameDeviceBlocks(other) &&
         SameSeqBlock(gprBlock, other.GetDeviceBlocks().gprBlock);
}

void QS6950::SetGPRSeqLen(std::uint8_t length) {
  gprSeqLen = length;
  // Reaches the block only if it exists, so a caller that creates one with SetGPRSeq has to set
  // the length after that, not before.
  if (gprBlock) gprBlock->length = length;
}

// A nonzero enable creates the block if needed and copies the words into it; zero removes the
// block but keeps the words in gprSeq. Length and mask are not touched here: SetGPRSeqLen and
// SetGPRMask must follow, as in DecodeGprBlock.
void QS6950::SetGPRSeq(const SeqWords& in, std::uint8_t enable) {
  gprSeq = NULL_ARRAY;
  gprSeq = in;
  if (!enable) {
    gprBlock.reset();
    return;
  }
  if (!gprBlock) gprBlock.emplace();
  gprBlock->words = gprSeq;
}

void QS6950::SetGPRMask(std::uint8_t mask) {
  gprMask = mask;
  if (gprBlock) gprBlock->mask = mask;
}

// Expects the position on the length byte, followed by type, mask, count and the words. The
// position moves only once mask and length have passed, so a failure leaves both it and the
// device's sequence unchanged.
int QS6950::DecodeGprBlock(const SromImage& image, LeafPos& p) {
  const std::uint8_t length = LeafByte(image, p) & 0x7F;
  const std::uint8_t mask = LeafByte(image, p + 2);
  // At least one of link fail, D1, D2, D3, and nothing above them.
  if ((mask & 0x0F) == 0 || (mask & 0xF0) != 0) {
    Error("Incorrect Block Format");
    return 0;
  }
  const std::uint8_t count = LeafByte(image, p + 3);
  // The length covers type, mask, count and two bytes per word: a count of 4 requires 11, stored
  // as 8Bh. The limit on the count keeps the words within the sequence array.
  if (length != 2 * count + 3 || count > kMaxSeqLen) {
    Error("Incorrect Block Format");
    return 0;
  }
  p += 4;
  const SeqWords words = DecodeSeqWords(image, p, count);
  // The count doubles as the enable flag. A block with count 0 passes the checks but leaves no
  // gprBlock, so it is not written again.
  SetGPRSeq(words, count);
  SetGPRSeqLen(count);
  SetGPRMask(mask);
  return 1;
}

int QS6950::EncodeGprBlock(LeafLayout& layout, SromImage& image, LeafPos& p) {
  // Having no block is no failure: nothing is written and the position stays.
  if (!gprBlock) return 1;
  // Limits the count before it is used, so that the length byte, the count byte and the loop agree
  // and the loop stays inside the array.
  const std::uint8_t count = std::min(gprBlock->length, kMaxSeqLen);
  // The length byte plus L = 2 * count + 3. Two words take 8 bytes: 87h, the type, the mask, 2 and
  // the words.
  if (!CheckOffset(layout, p + 2 * count + 4)) return 0;
  PutLeafByte(image, p, static_cast<std::uint8_t>(0x80 | (2 * count + 3)));
  PutLeafByte(image, p, kTypeGpr);
  PutLeafByte(image, p, gprBlock->mask);
  PutLeafByte(image, p, count);
  for (std::uint8_t i = 0; i < count; ++i) PutLeafWord(image, p, gprBlock->words[i]);
  return 1;
}

}  // namespace tessera
