#include "srom_size.h"

#include "crc.h"
#include "idblock.h"

namespace tessera {

namespace {

// A copy of `image` that has the size of the editor's data.
SromImage Sized(const LeafLayout& layout, const SromImage& image) {
  SromImage sized = image;
  sized.Size() = layout.Size();
  return sized;
}

}  // namespace

int CheckCRC(const LeafLayout& layout, const SromImage& image) {
  return srom::CheckCRC(Sized(layout, image));
}

bool HasMagicBlock(const LeafLayout& layout, const SromImage& image) {
  return srom::HasMagicBlock(Sized(layout, image));
}

std::optional<SromPort> InitOurDevice(LeafLayout& layout, std::uint16_t handle) {
  std::optional<SromPort> port = srom::InitOurDevice(handle);
  if (port) layout.Size() = port->Size();
  return port;
}

std::optional<SromPort> ReadWholeSROM(LeafLayout& layout, std::uint16_t handle, SromImage& image) {
  std::optional<SromPort> port = srom::ReadWholeSROM(handle, image);
  layout.Size() = image.Size();
  return port;
}

}  // namespace tessera
