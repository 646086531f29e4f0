/*
 * Keeps the reset sequence of a device and converts it to and from its block in the leaf. The
 * words and their count are held twice: in resetSeq and resetSeqLen, and in the optional
 * resetBlock, whose presence decides whether a block is written. The setters keep both copies in
 * step, with SetResetSeq called before SetResetSeqLen so that a newly made block receives its
 * length.
 */
#include "mii_device.h"

#include <algorithm>

#include "leaf_bytes.h"
#include "model_ui.h"
#include "ui.h"

namespace tessera {

MiiDevice::MiiDevice(std::uint16_t code, const char* name, const srom::FamilyRow& row,
                     std::uint16_t handle)
    : Device(code, name, row, handle) {
  SetResetSeq(NULL_ARRAY, 0);
  SetResetSeqLen(0);
}

int MiiDevice::OpenPhyWin(MediaBlock* block) {
  return CurrentModelUi().OpenPhyWin(*this, block);
}

void MiiDevice::SetResetSeqLen(std::uint8_t length) {
  resetSeqLen = length;
  if (resetBlock) resetBlock->length = length;
}

// Any nonzero enable creates or updates the block. With 0 the block goes away, but the words
// passed in still land in resetSeq.
void MiiDevice::SetResetSeq(const SeqWords& in, std::uint8_t enable) {
  resetSeq = NULL_ARRAY;
  resetSeq = in;
  if (!enable) {
    resetBlock.reset();
    return;
  }
  if (!resetBlock) resetBlock.emplace();
  resetBlock->words = resetSeq;
}

void MiiDevice::ClearDeviceBlocks() {
  SetResetSeq(NULL_ARRAY, 0);
  SetResetSeqLen(0);
}

bool SameSeqBlock(const std::optional<SeqBlock>& a, const std::optional<SeqBlock>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  // Words beyond the length are ignored, and the cap keeps the comparison inside the array when a
  // length is too large.
  const std::size_t used = std::min<std::size_t>(a->length, kMaxSeqLen);
  return a->length == b->length && a->mask == b->mask &&
         std::equal(a->words.begin(), a->words.begin() + used, b->words.begin());
}

bool MiiDevice::SameDeviceBlocks(Device& other) {
  return other.Row().resetSeq && SameSeqBlock(resetBlock, other.GetDeviceBlocks().resetBlock);
}

DeviceBlocks MiiDevice::GetDeviceBlocks() const {
  DeviceBlocks blocks;
  blocks.resetSeqLen = resetSeqLen;
  blocks.resetSeq = resetSeq;
  blocks.resetBlock = resetBlock;
  return blocks;
}

void MiiDevice::SetDeviceBlocks(const DeviceBlocks& blocks) {
  resetSeqLen = blocks.resetSeqLen;
  resetSeq = blocks.resetSeq;
  resetBlock = blocks.resetBlock;
}

SeqWords DecodeSeqWords(const SromImage& image, LeafPos& p, std::uint8_t count) {
  SeqWords words = NULL_ARRAY;
  for (std::uint8_t i = 0; i < count && i < words.size(); ++i) {
    words[i] = LeafWord(image, p);
    p += 2;
  }
  return words;
}

int MiiDevice::DecodeResetBlock(const SromImage& image, LeafPos& p) {
  const std::uint8_t length = LeafByte(image, p) & 0x7F;
  // Three words need a length of 2 * 3 + 2 = 8. On a mismatch, p and the stored sequence stay
  // unchanged.
  const std::uint8_t count = LeafByte(image, p + 2);
  // The sequence holds at most ten words.
  if (length != 2 * count + 2 || count > kMaxSeqLen) {
    Error("Incorrect Block Format");
    return 0;
  }
  p += 3;
  const SeqWords words = DecodeSeqWords(image, p, count);
  // The count doubles as the enable flag, so a block of zero words leaves no reset block.
  SetResetSeq(words, count);
  SetResetSeqLen(count);
  return 1;
}

int MiiDevice::EncodeResetBlock(LeafLayout& layout, SromImage& image, LeafPos& p) {
  if (!resetBlock) return 1;
  const std::uint8_t count = std::min(resetBlock->length, kMaxSeqLen);
  // The room is checked before the first write: three words take 9 bytes, and the first byte
  // becomes 88h.
  if (!CheckOffset(layout, p + 2 * count + 3)) return 0;
  PutLeafByte(image, p, static_cast<std::uint8_t>(0x80 | (2 * count + 2)));
  PutLeafByte(image, p, 5);
  PutLeafByte(image, p, count);
  for (std::uint8_t i = 0; i < count; ++i) PutLeafWord(image, p, resetBlock->words[i]);
  return 1;
}

}  // namespace tessera
