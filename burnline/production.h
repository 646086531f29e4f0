// Programming SROMs from a template: the checks before overwriting, the
// template checks, the address, the Magic Packet overrides, the CRCs, the
// write and its verification through every controller of the SROM, and the
// loop over one or all SROMs.
#pragma once

#include <cstdint>
#include <string>

#include "dev.h"
#include "utildefs.h"

// The group of the SROM being handled; its first controller is used for
// access and checks.
extern const DevGroup* CurrROM;
// 1 when the image is handled in the Magic Packet layout ("/magic_format").
extern int MagicFormat;
// 1 when the template is a 4K one.
extern int BigTemplate;
// Controllers of the board programmed last: the address advance.
extern int ControllerCount;

// Programs the SROM of `controller` from the template: 0 nothing written (or
// failed), 1 written with a new address from the log, 2 written keeping the
// board's own address. On success cis_low / cis_high receive bytes 4-5 and
// 6-7 of the image written.
int Dump(const std::string& template_name, DevInf controller, std::uint16_t& cis_low,
         std::uint16_t& cis_high);
// What the SROM holds now: 0 skip, 1 overwrite with a new address, 2
// overwrite keeping the board's address. Reads the SROM into `contents`.
int CheckROMCont(SromImage& contents, DevInf controller);

// The programming loop over the SROMs `roms` ChosenDev (0 without "srom=")
// to SROMCount - 1; returns the exit code.
int ProgramSROMs(const List<DevGroup>& roms);
