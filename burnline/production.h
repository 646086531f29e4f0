// Programming SROMs from a template: the checks before overwriting, the
// template checks, the address, the Magic Packet overrides, the CRCs, the
// write and its verification through every controller of the SROM, and the
// loop over one or all SROMs.
#pragma once

#include <cstdint>
#include <string>

#include "dev.h"
#include "run_state.h"
#include "utildefs.h"

namespace burnline {

// What CheckROMCont finds an SROM to be for, and what Dump did with it: left
// as it was (after a failure or the operator's answer), written with a new
// address from the log, or written keeping the board's own address.
inline constexpr int kSromLeft = 0;
inline constexpr int kSromNewAddress = 1;
inline constexpr int kSromOwnAddress = 2;

// Programs the SROM of `controller` (the first of run.CurrROM) from the
// template: kSromLeft nothing written (or failed), kSromNewAddress written
// with a new address from the log, kSromOwnAddress written keeping the
// board's own address. On success cis_low /
// cis_high receive bytes 4-5 and 6-7 of the image written, and the run its
// address, layout and controller count.
int Dump(Run& run, const std::string& template_name, srom::DevInf controller,
         std::uint16_t& cis_low, std::uint16_t& cis_high);
// What the SROM holds now: kSromLeft skip, kSromNewAddress overwrite with a
// new address, kSromOwnAddress overwrite keeping the board's address (then
// taken into run.IEEEAddr).
// Reads the SROM into `contents`.
int CheckROMCont(Run& run, srom::SromImage& contents, srom::DevInf controller);

// The programming loop over the SROMs `roms` run.ChosenDev (0 without "srom=")
// to run.SROMCount - 1; returns the exit code: 0 when every SROM ended
// programmed and verified (its tuples written when asked for) or was left
// as it was by the operator's answer, 2 when the run went past one that
// failed (named in a last line), 1 when the tuples check refused the run.
int ProgramSROMs(Run& run, const srom::List<srom::DevGroup>& roms);

}  // namespace burnline
