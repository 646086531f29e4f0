// The editor's command line: one hidden switch that turns on engineering
// mode. The switch's word is kept in the program with every byte
// complemented, so the plain word never appears in the program file; it is
// matched by the shared keyword parser like any keyword.
#pragma once

#include <cstdint>
#include <vector>

#include "keywords.h"

// The editor's keyword table: the switch and the terminator.
extern std::vector<srom::FlagInformation> Flags;
// Engineering mode: set when the switch was given; fixed for the run.
extern std::uint16_t engineer;

// Builds Flags (idempotent).
void InitFlags();
// The switch's handler.
void EngHandle(const char* text);
// Parses the command line; the result is ignored, as an unknown argument
// only ends the scan.
void ParseEditorCommandLine(int argc, char** argv);

// The edit flag: the seen word of the switch's entry. 1 while the data shown
// may be edited.
std::uint16_t& EditFlag();
