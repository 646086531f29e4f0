/*
 * Holds what the controller models share: reading the PCI revision, decoding the connection type,
 * comparing two devices and owning their media blocks. Family facts come from the row given to the
 * constructor, and hooks such as NewBlock and SameDeviceBlocks let a model supply the rest. The
 * media list and the PHY store own blocks, while phyList and phyWorkList hold plain pointers to
 * them, so the clearing methods must keep both sides in step.
 */
#include "device.h"

#include <algorithm>

#include "dev.h"
#include "leaf_bytes.h"
#include "model_ui.h"
#include "platform/platform.h"
#include "ui.h"

namespace tessera {

namespace {
constexpr std::uint16_t kRevisionRegister = 0x08;  // PCI class code / revision ID word
}

Device::Device(std::uint16_t code, const char* name, const srom::FamilyRow& row,
               std::uint16_t handle)
    : name(name),
      code(code),
      handle(handle),
      mediaMask(row.mediaMask),
      connTypes(&ListsOf(row.family).connTypes),
      mediaNames(&ListsOf(row.family).medias),
      row_(&row) {
  // A real controller of device ID 0019h tells its model by the revision ID,
  // classified as the discovery does.
  if (code != 0x0014 && code != 0x0009 && handle != 0) {
    std::uint16_t word = 0;
    if (!ReadConfigWord(handle, kRevisionRegister, word)) {
      Error("PCI BIOS failed in ReadConfigWord. Unable to obtain device data.");
      ExitProgram(1);
    }
    // The low byte of the word is the revision: 0221h gives 21h, which is at least 20h and so
    // replaces the code. Only the code changes; name, lists and row stay as the constructor got
    // them.
    revision = static_cast<std::uint8_t>(word & 0xFF);
    if (revision >= 0x20) this->code = CodeForRevision(revision);
  }
}

Device::~Device() = default;

std::uint8_t Device::Unsupported(std::string_view what) {
  VirtualError(what);
  return 0;
}

int Device::DecodeConnType(LeafLayout& layout, const SromImage& image, LeafPos& p) {
  if (!CheckOffset(layout, p)) return 0;
  connType = LeafWord(image, p);
  if (!LegalCode(connType, connTypes)) {
    Error("Illegal connection type encountered.");
    return 0;
  }
  // Moved only on success: after a refusal p still points at the refused word, though connType
  // already holds it.
  p += 2;
  return 1;
}

void Device::VirtualError(std::string_view what) {
  Error(what);
}
int Device::OpenPhyWin(MediaBlock*) {
  return 0;
}
void Device::OpenInfoWin() {
  CurrentModelUi().OpenInfoWin(*this);
}
int Device::OpenMediaWin(MediaBlock* block) {
  return CurrentModelUi().OpenMediaWin(*this, block);
}
int Device::ParseInfoLeaf(LeafLayout&, const SromImage&, std::uint16_t) {
  return 0;
}
int Device::WriteInfoLeaf(LeafLayout&, SromImage&, LeafPos&) {
  return 0;
}
void Device::SetDefault() {}
int Device::InfoLeafSize() const {
  return row_->infoLeafExtra;
}
void Device::FreeInfoLeaf() {}
int Device::CollectPhyBlocks(int*) {
  return 0;
}
int Device::ParsePhyBlocks() {
  return 0;
}
void Device::CommitPhyEdit() {}
DeviceBlocks Device::GetDeviceBlocks() const {
  return {};
}
void Device::SetDeviceBlocks(const DeviceBlocks&) {}

std::uint8_t Device::GetResetSeqLen() {
  return Unsupported("getresetseqlen");
}
void Device::SetResetSeqLen(std::uint8_t) {
  Unsupported("setresetseqlen");
}
void Device::GetResetSeq(SeqWords&) {
  Unsupported("getreserseq");
}
void Device::SetResetSeq(const SeqWords&, std::uint8_t) {
  Unsupported("setresetseq");
}
std::uint8_t Device::GetGPRSeqLen() {
  return Unsupported("getgprseqlen");
}
void Device::SetGPRSeqLen(std::uint8_t) {
  Unsupported("setgprseqlen");
}
void Device::GetGPRSeq(SeqWords&) {
  Unsupported("getgprseq");
}
void Device::SetGPRSeq(const SeqWords&, std::uint8_t) {
  Unsupported("setgprseq");
}
std::uint8_t Device::GetGPRMask() {
  return Unsupported("getgprmask");
}
void Device::SetGPRMask(std::uint8_t) {
  Unsupported("setgprmask");
}

void Device::ClearInfo() {
  FreeInfoLeaf();
  ClearMedia();
}

void Device::ClearMedia() {
  // Must run before media is cleared, because the test compares with the blocks media still owns;
  // afterwards the lists would hold dangling pointers. Blocks owned by phyStore_ match nothing
  // here and stay listed.
  for (std::optional<BlockRefs>* refs : {&phyList, &phyWorkList}) {
    if (!*refs) continue;
    std::erase_if(**refs, [this](MediaBlock* block) {
      return std::any_of(media.begin(), media.end(),
                         [block](const auto& owned) { return owned.get() == block; });
    });
  }
  media.clear();
}

int Device::SameDevInfo(Device* other) {
  if (!other || code != other->code || connType != other->connType) return 0;
  if (media.size() != other->media.size()) return 0;
  // Blocks are paired by position, so the same media in another order count as different.
  for (std::size_t i = 0; i < media.size(); ++i)
    if (!media[i]->SameBlock(other->media[i].get())) return 0;
  const auto extra = static_cast<std::size_t>(InfoLeafSize());
  if (extra > 0) {
    // Too few extra bytes on either side, or on both, make the devices differ; the check also
    // keeps std::equal inside both vectors.
    if (leafExtra.size() < extra || other->leafExtra.size() < extra) return 0;
    if (!std::equal(leafExtra.begin(), leafExtra.begin() + extra, other->leafExtra.begin()))
      return 0;
  }
  // A shared leaf carries one reset and one GPR block: devices whose blocks
  // differ need leaves of their own.
  return SameDeviceBlocks(*other) ? 1 : 0;
}

bool Device::SameDeviceBlocks(Device&) {
  return true;
}

std::unique_ptr<MediaBlock> Device::DefMedData(std::uint8_t mediaCode) const {
  // The family's media in order: the medium asked for, or the last listed.
  if (!mediaNames || mediaNames->empty()) return nullptr;
  auto low = [](const CodeAndName* record) {
    return static_cast<std::uint8_t>(record->code & 0xFF);
  };
  // The fallback when nothing matches: with listed codes 0, 1 and 4, asking for 1 gives 1 and
  // asking for 9 gives 4.
  std::uint8_t chosen = low(mediaNames->back());
  for (const CodeAndName* record : *mediaNames) {
    if (low(record) == mediaCode) {
      chosen = mediaCode;
      break;
    }
  }
  return NewBlock(chosen);
}

MediaBlock* Device::AdoptPhyBlock(std::unique_ptr<MediaBlock> block) {
  // Taken before the move, which leaves block null. A null block is not stored, and null is
  // returned.
  MediaBlock* raw = block.get();
  if (block) phyStore_.push_back(std::move(block));
  return raw;
}

void Device::DropPhyLists() {
  phyList.reset();
  phyWorkList.reset();
  // Cleared after the lists, so that neither ever refers to a destroyed block.
  phyStore_.clear();
}

}  // namespace tessera
