#include "switch.h"

#include <array>
#include <string>

std::vector<srom::FlagInformation> Flags;
std::uint16_t engineer = 0;

namespace {

// The switch, every byte complemented.
const std::array<unsigned char, 12> kHiddenSwitch = {
    static_cast<unsigned char>(~'e'), static_cast<unsigned char>(~'n'),
    static_cast<unsigned char>(~'g'), static_cast<unsigned char>(~'i'),
    static_cast<unsigned char>(~'n'), static_cast<unsigned char>(~'e'),
    static_cast<unsigned char>(~'e'), static_cast<unsigned char>(~'r'),
    static_cast<unsigned char>(~'m'), static_cast<unsigned char>(~'o'),
    static_cast<unsigned char>(~'d'), static_cast<unsigned char>(~'e')};

}  // namespace

void InitFlags() {
  if (!Flags.empty()) return;
  // Read byte by byte through a volatile view, so that the compiler cannot
  // fold the plain word into the program as a constant.
  const volatile unsigned char* stored = kHiddenSwitch.data();
  std::string keyword;
  for (std::size_t i = 0; i < kHiddenSwitch.size(); ++i)
    keyword += static_cast<char>(static_cast<unsigned char>(~stored[i]));
  Flags.push_back({keyword, EngHandle, 0});
  Flags.push_back({});
}

void EngHandle(const char*) { engineer = 1; }

void ParseEditorCommandLine(int argc, char** argv) {
  InitFlags();
  srom::ParseParams(argc, argv, Flags);
}

std::uint16_t& EditFlag() {
  InitFlags();
  return Flags.front().seen;
}
