#include "leaf_layout.h"

#include "model_ui.h"

namespace tessera {

namespace {
// Where the ROM CRC sits: at 126 in every layout but the 1K Magic Packet
// one, where it sits at 94.
constexpr LeafPos kRomCrcOffset = kPlainCrcCovers;
constexpr LeafPos kSmallMagicCrcOffset = kMagicCrcCovers;
}  // namespace

void RaiseMinFormat(LeafLayout& layout, std::uint8_t version) {
  if (layout.MinFormat < version) layout.MinFormat = version;
}

int CheckOffset(LeafLayout& layout, LeafPos offset) {
  if (!layout.EnableMagicMode) {
    layout.CanAddMagicBlock = (layout.BigSROM || offset < kSmallMagicCrcOffset) ? 1 : 0;
  } else if (offset >= kSmallMagicCrcOffset && !layout.BigSROM) {
    if (!CurrentModelUi().SaveAsBigSrom()) {
      layout.BigSROM = 0;
      return 0;
    }
    layout.BigSROM = 1;
  }
  if (offset >= kRomCrcOffset) {
    Error("Illegal offset value");
    return 0;
  }
  return 1;
}

}  // namespace tessera
