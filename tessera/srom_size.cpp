#include "srom_size.h"

#include "crc.h"
#include "idblock.h"

namespace tessera {

namespace {

// A copy of `image` that has the size of the editor's data.
SromImage Sized(const LeafLayout& layout, const SromImage& image) {
  SromImage sized = image;
  sized.BigSROM = layout.BigSROM;
  return sized;
}

}  // namespace

std::size_t SromBytes(const LeafLayout& layout) {
  return layout.BigSROM ? kBigSromBytes : kSmallSromBytes;
}

std::size_t MagicBlockOffset(const LeafLayout& layout) {
  return layout.BigSROM ? kBigMagicBlock : kSmallMagicBlock;
}

int CheckCRC(const LeafLayout& layout, const SromImage& image) {
  return srom::CheckCRC(Sized(layout, image));
}

int NullMagicBlock(const LeafLayout& layout, const SromImage& image) {
  return srom::NullMagicBlock(Sized(layout, image));
}

std::optional<SromPort> InitOurDevice(const srom::Context& machine, LeafLayout& layout,
                                      std::uint16_t handle) {
  std::optional<SromPort> port = srom::InitOurDevice(machine, handle);
  if (port) layout.BigSROM = port->BigSROM;
  return port;
}

std::optional<SromPort> ReadWholeSROM(const srom::Context& machine, LeafLayout& layout,
                                      std::uint16_t handle, SromImage& image) {
  std::optional<SromPort> port = srom::ReadWholeSROM(machine, handle, image);
  layout.BigSROM = image.BigSROM;
  return port;
}

}  // namespace tessera
