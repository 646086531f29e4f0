#include "qs6700.h"

#include "leaf_bytes.h"
#include "phy_record.h"
#include "srom_layout.h"
#include "strfmt.h"
#include "ui.h"

namespace tessera {

namespace {

constexpr const srom::FamilyRow& kRow = srom::RowOf(srom::ControllerFamily::QS6700);

constexpr std::uint8_t kTypeMedium = kBlockQS6700Medium, kTypePhy = kBlockQS6700Phy,
                       kTypeReset = kBlockReset;

}  // namespace

QS6700MediaBlock::QS6700MediaBlock(std::uint8_t mediaCode) : MediaBlock(kRow) {
  mediaCode_ = mediaCode;
  UpdateMII();
  InitMii(kRow.blocks.phy);
  if (!mii_) blockType_ = kRow.blocks.medium;
}

std::unique_ptr<MediaBlock> QS6700MediaBlock::NewBlock(std::uint8_t mediaCode) const {
  return std::make_unique<QS6700MediaBlock>(mediaCode);
}

// The L of an extended block, which leaves out the length byte itself. A PHY has type, number, two
// counts and four words, 12 bytes, plus its sequences: 3 and 2 bytes give 17. An extended medium
// has 5. A compact block has no length byte, so its 4 is the full size.
int QS6700MediaBlock::GetLength() const {
  if (isPhy_) {
    const PhyInfo none;
    const PhyInfo& r = phyInfo_ ? *phyInfo_ : none;
    return 12 + static_cast<int>(r.gprLen() + r.resetLen());
  }
  return extended_ ? 5 : 4;
}

void QS6700MediaBlock::BufToBlock(LeafLayout&, const SromImage& image, LeafPos& p) {
  const LeafPos s = p;
  const std::uint8_t first = LeafByte(image, s);
  touched_ = 1;
  mii_ = 0;
  blockType_ = 0;
  miiInfo_.reset();

  if (!(first & 0x80)) {  // compact medium
    extended_ = 0;
    isPhy_ = 0;
    phyInfo_.reset();
    mediaCode_ = first & kMediaCodeMask;
    gpd_ = LeafByte(image, s + 1);
    command_ = LeafWord(image, s + 2);
    p = s + 4;
    return;
  }

  const std::uint8_t length = first & 0x7F;
  extended_ = 1;
  const std::uint8_t type = LeafByte(image, s + 1);
  if (type == kTypeReset) return;  // the device decodes it after the media
  if (type != kTypeMedium && type != kTypePhy) {
    Error(StrPrintf(
              "Encountered medium block of type %hx for 6700 - unsupported by this version...\n",
              static_cast<unsigned short>(type)) +
          "Program will skip this medium block. Its data will not be saved or displayed...\n");
    Error("Data in template file / SROM will not be modified until written to.\n");
    p = s + length + 1;
    return;
  }
  isPhy_ = type;

  if (type == kTypeMedium) {
    phyInfo_.reset();
    mediaCode_ = LeafByte(image, s + 2) & kMediaCodeMask;
    gpd_ = LeafByte(image, s + 3);
    command_ = LeafWord(image, s + 4);
    p = s + 6;
  } else {
    p = s + 2;
    TakePhyRecord(DecodePhyRecord(image, p, length, SeqElement::kByte, /*interrupt=*/false));
  }
  if (GetLength() != length) Error("Illegal data - length of media block for 6700 illegal");
}

QS6700::QS6700(std::uint16_t handle) : MiiDevice(0x0009, QS6700_NAME, kRow, handle) {}

std::unique_ptr<MediaBlock> QS6700::NewBlock(std::uint8_t mediaCode) const {
  return std::make_unique<QS6700MediaBlock>(mediaCode);
}

void QS6700::SetDefault() {
  connType = 0x0800;
  ClearDeviceBlocks();
  // The PHY lists can point at blocks owned by media, so they go before the blocks do.
  DropPhyLists();
  ClearMedia();
  leafExtra.assign(1, kDefaultGpControl);
}

int QS6700::ParseInfoLeaf(LeafLayout& layout, const SromImage& image, std::uint16_t offset) {
  // The reset block comes from this leaf only.
  ClearDeviceBlocks();
  LeafPos p = offset;
  if (!DecodeConnType(layout, image, p)) return 0;
  const std::uint8_t gpControl = LeafByte(image, p++);
  if (!CheckOffset(layout, p)) return 0;

  const std::uint8_t count = LeafByte(image, p++);
  // A leaf whose only block is the reset block has no media. (The type byte
  // is the second byte of an extended block only: in a compact block it is
  // the general-purpose data.)
  const bool onlyReset = (LeafByte(image, p) & 0x80) && LeafByte(image, p + 1) == kTypeReset;
  if (count == 0 || (count == 1 && onlyReset)) {
    Error("Illegal media count.");
    return 0;
  }
  if (!CheckOffset(layout, p)) return 0;

  bool resetCounted = false;
  for (unsigned i = 0; i < count; ++i) {
    auto block = std::make_unique<QS6700MediaBlock>(kPlaceholderMediaCode);
    const LeafPos start = p;
    block->BufToBlock(layout, image, p);
    // Still the placeholder: a skipped block, or the reset block (which
    // leaves the position where it is).
    if (!block->IsPhy() && block->GetMediaCode() == kPlaceholderMediaCode) {
      if (p == start) resetCounted = true;
      continue;
    }
    if (!block->IsPhy() && !LegalCode(block->GetMediaCode(), mediaNames)) {
      Error("Illegal media code encountered");
      return 0;
    }
    // An extended block that is kept needs format 4; one that is skipped or
    // taken for the placeholder is not written again, so it needs nothing.
    if (block->IsPhy() || block->GetExtended()) RaiseMinFormat(layout, 4);
    media.push_back(std::move(block));
    if (!CheckOffset(layout, p)) return 0;
  }
  leafExtra.assign(1, gpControl);

  // Only a reset block the count includes is decoded: the bytes after the
  // last counted block belong to whatever follows the leaf.
  if (resetCounted && LeafByte(image, p + 1) == kTypeReset && !DecodeResetBlock(image, p)) return 0;
  // A reset block of no words is not kept, and is not written again.
  if (resetBlock) RaiseMinFormat(layout, 4);
  return CheckOffset(layout, p);
}

int QS6700::WriteInfoLeaf(LeafLayout& layout, SromImage& image, LeafPos& p) {
  if (!CheckOffset(layout, p)) return 0;
  PutLeafWord(image, p, connType);
  PutLeafByte(image, p, leafExtra.empty() ? kDefaultGpControl : leafExtra.front());
  if (!CheckOffset(layout, p)) return 0;
  PutLeafByte(image, p, static_cast<std::uint8_t>(media.size() + (resetBlock ? 1 : 0)));

  for (const std::unique_ptr<MediaBlock>& item : media) {
    auto& block = static_cast<MediaBlock&>(*item);
    const bool phy = block.IsPhy();
    if (phy || block.GetExtended()) {
      const int length = block.GetLength();
      if (!CheckOffset(layout, p + length + 1)) return 0;
      PutLeafByte(image, p, static_cast<std::uint8_t>(0x80 | length));
      PutLeafByte(image, p, phy ? kTypePhy : kTypeMedium);
      if (phy) {
        const PhyInfo* record = block.GetPhyInfo();
        EncodePhyRecord(image, p, record ? *record : PhyInfo{}, SeqElement::kByte,
                        /*interrupt=*/false);
        continue;
      }
    } else if (!CheckOffset(layout, p + 4)) {
      return 0;
    }
    PutLeafByte(image, p, block.GetMediaCode());
    PutLeafByte(image, p, block.GetGPD());
    PutLeafWord(image, p, block.GetCommand());
  }

  if (!EncodeResetBlock(layout, image, p)) return 0;
  return CheckOffset(layout, p);
}

}  // namespace tessera
