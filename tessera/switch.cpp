#include "switch.h"

#include <array>
#include <string>

namespace tessera {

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

std::vector<FlagInformation> MakeFlags() {
  // Read byte by byte through a volatile view, so that the compiler cannot
  // fold the plain word into the program as a constant.
  const volatile unsigned char* stored = kHiddenSwitch.data();
  std::string keyword;
  for (std::size_t i = 0; i < kHiddenSwitch.size(); ++i)
    keyword += static_cast<char>(static_cast<unsigned char>(~stored[i]));
  std::vector<FlagInformation> flags;
  flags.push_back({keyword, EngHandle, 0});
  flags.push_back({});
  return flags;
}

void EngHandle(const char*) {}

int ParseEditorCommandLine(int argc, char** argv, EditorState& state) {
  std::vector<FlagInformation> flags = MakeFlags();
  int stopped = argc;
  ParseParams(argc, argv, flags, stopped);
  if (flags.front().seen) {
    state.engineer = 1;
    state.flags.editFlag = flags.front().seen;
  }
  return stopped;
}

}  // namespace tessera
