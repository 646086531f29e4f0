// Read Device: the SROMs of the machine in the chooser "Available SROMs"
// (discovered once, at the first Read Device), then the read and decoding of
// the SROM picked there into the current data. The SROM's first controller
// is the one through which the SROM is read and written.
#pragma once

#include "editor_app.h"
#include "editor_state.h"

namespace tessera {

// Returns true once an SROM has been chosen (whatever the read and the
// decoding then find); false when the command ended before (Cancel, a
// failed discovery), the data left as it was.
bool ChooseSROM(EditorApp& app, EditorState& state);

}  // namespace tessera
