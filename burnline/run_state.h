// The state of one burnline run: the settings it was started with, the SROM
// it is at, the addresses it hands out, the layout of the image it writes
// and the tuples offsets and lengths of the SROM at hand. One value, made by
// BurnlineMain and handed to everything that reads or changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "addrpool/pool.h"
#include "context.h"
#include "dev.h"
#include "flags.h"
#include "utildefs.h"

namespace burnline {

struct Run {
  explicit Run(Settings settings_);

  Settings settings;
  // The machine the run programs and the console it reports to.
  srom::Context context;

  // How many SROM groups are handled (with "srom=" the end of the
  // programming loop) and the one at hand: its index (0-based) and group,
  // whose first controller is used for access and checks.
  int SROMCount = 0;
  int DevIndx = 0;
  // The SROM that "srom=", "/dump=" or "pci=" chose: its index (0-based).
  int ChosenDev = 0;
  const srom::DevGroup* CurrROM = nullptr;
  // True when the operator's answer left the SROM at hand as it was (not
  // written, and no failure).
  bool LeftByAnswer = false;
  // Set, after its message, by a fault that ends the whole run at once (no
  // further SROM is touched and nothing more is reported): the exit code
  // the run ends with. Each step that sets it returns its failure, and the
  // callers return at once.
  std::optional<int> StopCode;

  // 1 when the image is handled in the Magic Packet layout ("/magic_format",
  // or as the SROM holds it when tuples are written without a template).
  int MagicFormat = 0;
  // 1 when the template is a 4K one.
  int BigTemplate = 0;
  // Controllers of the board programmed last: the address advance.
  int ControllerCount = 1;

  srom::IeeeAddr IEEEAddr{};   // the address being handed out
  srom::IeeeAddr TokenAddr{};  // the same in Token Ring bit order ("/token_format")
  srom::IeeeAddr MaxAddr{};    // the highest address of the pool ("addr.max")
  // The station's address pool (the file pool unless its folder names
  // another).
  std::unique_ptr<addrpool::AddressPool> addresses;
  // Chooses the pool that the station's folder names, before the first
  // board.
  addrpool::Status OpenPool();

  // The tuples of the SROM at hand: where each block starts and how long it
  // is, and whether a Magic Packet block must be kept free.
  std::uint16_t EthernetOffset = 0, ModemOffset = 0;
  std::uint16_t EthernetTuplesLen = 0, ModemTuplesLen = 0;
  bool MagicBlockKept = false;
  std::size_t KeptMagicBlockAt = 480;  // where that block starts: 480 (4K) or 96 (1K)
};

}  // namespace burnline
