// The header window's two block commands: the ID block dialog with the
// dialogs of the parts an ID block carries (the CardBus CIS pointer in the
// expansion ROM, the tuples offsets in the SROM, the dual-function option
// bytes, the modem codes), and the Magic Packet block dialog. Each stores
// what the user entered into the state's header record and flags (and the
// image bytes of the tuples' location) when it ends with O~K~, its
// questions' answers and its sub-dialogs' values included; Cancel and Esc
// leave the data as it was. The image is rebuilt from them later.
#pragma once

#include <string>

#include "editor_app.h"
#include "editor_state.h"

namespace tessera {

// The SROM offsets where tuples may start, with and without a Magic Packet
// block in the image.
struct TuplesRange {
  int lowest, highest;
};
TuplesRange TuplesRangeFor(const EditorFlags& flags);
// The first failed check of a tuples offset ("Ethernet" or "Modem"): below
// or above the range, or not a multiple of 8; empty when it passes.
std::string TuplesOffsetRefused(const char* which, int offset, const TuplesRange& range);

// The message of a modem tuples offset equal to the Ethernet one.
inline constexpr const char* kTuplesMustDiffer = "Modem Tuples must differ from ethernet tuples.";

// "~I~D Block": the ID block dialog, built by the flags of the data.
void IDBlockCommand(EditorApp& app, EditorState& state);
// "~M~agic Block": the Magic Packet block dialog, run until its password is
// complete or it is cancelled.
void MagicBlockCommand(EditorApp& app, EditorState& state);

}  // namespace tessera
