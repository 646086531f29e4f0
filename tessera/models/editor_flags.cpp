#include "editor_flags.h"

#include "model_ui.h"

int BigSROM = 0;
SromPort SelectedPort;
int EnableMagicMode = 0;
int CanAddMagicBlock = 0;
std::uint8_t MinFormat = 1;

namespace {
constexpr LeafPos kRomCrcOffset = 126;        // ROM CRC of every layout but the 1K Magic one
constexpr LeafPos kSmallMagicCrcOffset = 94;  // ROM CRC of the 1K Magic Packet layout
}  // namespace

void RaiseMinFormat(std::uint8_t version) {
  if (MinFormat < version) MinFormat = version;
}

int CheckOffset(LeafPos offset) {
  if (!EnableMagicMode) {
    CanAddMagicBlock = (BigSROM || offset < kSmallMagicCrcOffset) ? 1 : 0;
  } else if (offset >= kSmallMagicCrcOffset && !BigSROM) {
    if (!CurrentModelUi().SaveAsBigSrom()) {
      BigSROM = 0;
      return 0;
    }
    BigSROM = 1;
  }
  if (offset >= kRomCrcOffset) {
    Error("Illegal offset value");
    return 0;
  }
  return 1;
}
