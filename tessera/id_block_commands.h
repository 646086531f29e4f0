// The header window's two block commands: the ID block dialog with the
// dialogs of the parts an ID block carries (the CardBus CIS pointer in the
// expansion ROM, the tuples offsets in the SROM, the dual-function option
// bytes, the modem codes), and the Magic Packet block dialog. Each stores
// what the user entered into the state's header record and flags; the image
// is rebuilt from them later.
#pragma once

#include "editor_app.h"
#include "editor_state.h"

namespace tessera {

// The message of a modem tuples offset equal to the Ethernet one.
inline constexpr const char* kTuplesMustDiffer = "Modem Tuples must differ from ethernet tuples.";

// "~I~D Block": the ID block dialog, built by the flags of the data.
void IDBlockCommand(EditorApp& app, EditorState& state);
// "~M~agic Block": the Magic Packet block dialog, run until its password is
// complete or it is cancelled.
void MagicBlockCommand(EditorApp& app, EditorState& state);

}  // namespace tessera
