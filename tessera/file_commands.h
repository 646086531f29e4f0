// The commands that move the editor's data between the screen, files and the
// board: Load (a template file and its topology file become the current
// data), Save Data (the image rebuilt from the data, with its topology
// file), Save SROM (the board's SROM as it is, with its topology file) and
// Write (the rebuilt image programmed into the chosen board's SROM); and the
// file dialog they share.
//
// A template file holds one "%02x" line per image byte; its topology file
// has the same name up to the first "." and the suffix ".top", and lists
// the controller code of every controller of the image, one "%04x" line
// each, in controller-table order.
#pragma once

#include <cstdint>

#include "editor_state.h"

// The controllers of the template file loaded last; the current list after
// a successful Load, replaced by the next one.
extern DeviceList LoadedList;

// The editor flags and counters that describe the current data, and where
// the data came from: a Load that does not complete puts them back, so that
// the data still on the screen is never saved or written with the flags
// that the failed file's decoding (or the preparation for it) left behind.
struct EditorFlagCopy {
  int enableIDBlock, validIDData, cisSupp, cisDatValid, sromTuples, enableModem;
  int enableMagicMode, validMagicData, validMagicPswd, canAddMagicBlock;
  int cardBusDevices, dualFuncDevices, magicDevices;
  int changeTuples, idSupported, chkSumStat, bigSROM;
  std::uint8_t minFormat;
  std::uint16_t editFlag, dataMode;

  static EditorFlagCopy Take();
  void Restore() const;
};

// Called by the shell before it prepares the flags for Load: the copy that
// a Load which does not complete puts back. Without it, Load copies the
// flags as it finds them.
void KeepFlagsBeforeLoad();
