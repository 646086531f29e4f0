// CardBus tuples in the SROM: the Card Information Structure of the
// Ethernet function (and of the modem function of dual-function boards)
// written from tuples files into the area beyond the first 128 bytes of a
// 4K SROM, at the offsets that the CIS pointer (image bytes 4-7) names.
#pragma once

#include <cstdint>

#include "srom.h"

extern std::uint16_t EthernetOffset, ModemOffset;
extern std::uint16_t EthernetTuplesLen, ModemTuplesLen;

// Writes the tuples to the current SROM (the first controller of CurrROM);
// 1 when written, 0 otherwise (messages written). Offset-limit errors end
// the program with exit code 1.
int WriteTuplesToSROM(std::uint16_t cis_low, std::uint16_t cis_high);
// Reads the CIS pointer from the SROM behind `port` and decides MagicFormat
// from the layout it holds; 1 / 0.
int GetCISPointer(SromPort& port, std::uint16_t& cis_low, std::uint16_t& cis_high);
// 1 when the pointer designates the SROM (address space indicator 2).
int CheckSROMTuples(std::uint16_t cis_low);
void GetEthernetTuplesOffset(std::uint16_t cis_low);
void GetModemTuplesOffset(std::uint8_t byte6);
int CheckTuplesOffsets();
