#include "srom_size.h"

#include "crc.h"
#include "idblock.h"
#include "srom.h"

namespace tessera {

std::size_t SromBytes(const LeafLayout& layout) {
  return layout.BigSROM ? kBigSromBytes : kSmallSromBytes;
}

std::size_t MagicBlockOffset(const LeafLayout& layout) {
  return layout.BigSROM ? kBigMagicBlock : kSmallMagicBlock;
}

int CheckCRC(const LeafLayout& layout, const SromImage& image) {
  ::BigSROM = layout.BigSROM;
  return ::CheckCRC(image);
}

int NullMagicBlock(const LeafLayout& layout, const SromImage& image) {
  ::BigSROM = layout.BigSROM;
  return ::NullMagicBlock(image);
}

int InitOurDevice(LeafLayout& layout, std::uint16_t handle) {
  ::BigSROM = layout.BigSROM;
  const int selected = ::InitOurDevice(handle);
  layout.BigSROM = ::BigSROM;
  return selected;
}

int ReadWholeSROM(LeafLayout& layout, std::uint16_t handle, SromImage& image) {
  ::BigSROM = layout.BigSROM;
  const int read = ::ReadWholeSROM(handle, image);
  layout.BigSROM = ::BigSROM;
  return read;
}

}  // namespace tessera
