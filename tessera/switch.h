// The editor's command line: one hidden switch that turns on engineering
// mode. The switch's word is kept in the program with every byte
// complemented, so the plain word never appears in the program file; it is
// matched by the shared keyword parser like any keyword.
#pragma once

#include <vector>

#include "editor_state.h"
#include "keywords.h"

namespace tessera {

// The editor's keyword table: the switch (its word made plain again, the
// handler EngHandle, not seen) and the terminator.
std::vector<FlagInformation> MakeFlags();
// The switch's handler. The switch has no value to take: the parser marks
// the entry seen, and that mark is what the command line sets.
void EngHandle(const char* text);
// Parses the command line: an argument that is not the switch ends the
// scan, and later arguments are not examined. The switch sets `engineer`
// (engineering mode) and the edit flag of the state; without it both stay as
// they are. Returns the index of the argument that ended the scan, or argc.
int ParseEditorCommandLine(int argc, char** argv, EditorState& state);

}  // namespace tessera
