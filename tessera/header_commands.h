// The commands that put a header window on the desktop: showing the current
// data (after Read Device and Load) and Create Template.
#pragma once

#include "editor_app.h"
#include "editor_state.h"

namespace tessera {

// Shows the header window of the current data (replacing the one shown) and
// enables the data commands.
void ROMHeader(EditorApp& app, EditorState& state);
// Create Template: a new, empty template becomes the current data, shown in
// the template window.
void CreateTemplate(EditorApp& app, EditorState& state);

}  // namespace tessera
