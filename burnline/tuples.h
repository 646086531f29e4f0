// CardBus tuples in the SROM: the Card Information Structure of the
// Ethernet function (and of the modem function of dual-function boards)
// written from tuples files into the area beyond the first 128 bytes of a
// 4K SROM, at the offsets that the CIS pointer (image bytes 4-7) names.
#pragma once

#include <cstdint>
#include <optional>

#include "run_state.h"
#include "srom.h"

namespace burnline {

// Writes the tuples files of run.settings to the SROM at hand (the first
// controller of run.CurrROM); 1 when written, 0 otherwise (messages
// written). Offset-limit errors and a tuples file that cannot be read stop
// the whole run with exit code 1 (run.StopCode). Leaves the offsets, lengths
// and layout found in `run`.
int WriteTuplesToSROM(Run& run, std::uint16_t cis_low, std::uint16_t cis_high);
// The checks of the tuples files that need no SROM, made before the first
// SROM is touched: the files open and are counted, the Ethernet file is
// there when a modem file is, and with a template, whose CIS pointer gives
// the offsets, the blocks fit there and keep off the Magic Packet block.
// Each failure writes the message the programming of an SROM would write
// and gives the exit code to stop with (1, as nothing was programmed; a file
// that cannot be opened or an offset outside its limits also sets
// run.StopCode); nothing when the run may go on.
std::optional<int> CheckTuplesBeforeProgramming(Run& run);
// Reads the CIS pointer from the SROM behind `port` and decides
// run.MagicFormat from the layout it holds; 1 / 0.
int GetCISPointer(Run& run, srom::SromPort& port, std::uint16_t& cis_low, std::uint16_t& cis_high);
// 1 when the pointer designates the SROM (address space indicator 2).
int CheckSROMTuples(std::uint16_t cis_low);
// Sets run.EthernetOffset (run.ModemOffset) from the pointer, within the
// limits of run.MagicFormat's layout; false when outside them (message
// written, and the run stops with exit code 1: run.StopCode).
bool GetEthernetTuplesOffset(Run& run, std::uint16_t cis_low);
bool GetModemTuplesOffset(Run& run, std::uint8_t byte6);
// Counts the tuples files into run's lengths and checks that the blocks fit.
int CheckTuplesOffsets(Run& run);

}  // namespace burnline
