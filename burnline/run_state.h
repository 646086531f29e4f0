// The state of one burnline run: the settings it was started with, the SROM
// it is at, the addresses it hands out, the layout of the image it writes
// and the tuples offsets and lengths of the SROM at hand. One value, made by
// BurnlineMain and handed to everything that reads or changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "addrlog.h"
#include "dev.h"
#include "flags.h"
#include "utildefs.h"

namespace burnline {

struct Run {
  explicit Run(Settings settings_) : settings(std::move(settings_)) {}

  Settings settings;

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

  // 1 when the image is handled in the Magic Packet layout ("/magic_format",
  // or as the SROM holds it when tuples are written without a template).
  int MagicFormat = 0;
  // 1 when the template is a 4K one.
  int BigTemplate = 0;
  // Controllers of the board programmed last: the address advance.
  int ControllerCount = 1;

  srom::IeeeAddr IEEEAddr{};   // the address being handed out
  srom::IeeeAddr TokenAddr{};  // the same in Token Ring bit order ("/token_format")
  srom::IeeeAddr MaxAddr{};    // from "addr.max"
  AddressLog addresses;        // the address files and their lock

  // The tuples of the SROM at hand: where each block starts and how long it
  // is, and whether a Magic Packet block must be kept free.
  std::uint16_t EthernetOffset = 0, ModemOffset = 0;
  std::uint16_t EthernetTuplesLen = 0, ModemTuplesLen = 0;
  bool MagicBlockKept = false;
  std::size_t KeptMagicBlockAt = 480;  // where that block starts: 480 (4K) or 96 (1K)
};

}  // namespace burnline
