// The commands that move the editor's data between the screen, files and the
// board: Load (a template file and its topology file become the current
// data), Save Data (the image rebuilt from the data, with its topology
// file), Save SROM (the board's SROM as it is, with its topology file) and
// Write (the rebuilt image programmed into the chosen board's SROM). Each
// takes the editor state it reads and changes, and the application for its
// dialogs and command sets.
//
// A template file holds one "%02x" line per image byte; its topology file
// has the same name up to the first "." and the suffix ".top", and lists
// the controller code of every controller of the image, one "%04x" line
// each, in controller-table order.
#pragma once

#include "editor_app.h"
#include "editor_state.h"

namespace tessera {

// Load: `before` is the state's flags as they were before the shell
// prepared them for the load; a load that does not complete puts them back,
// so that the data still on the screen is never saved or written with the
// flags that the failed file's decoding (or the preparation for it) left
// behind. A load that completes makes the file's controllers the state's
// LoadedList and the current list.
void Load(EditorApp& app, EditorState& state, const EditorFlags& before);
// Save Data: the image rebuilt from the current data, and its topology file.
void SaveData(EditorApp& app, EditorState& state);
// Save SROM: the chosen board's SROM as it is, and its topology file.
void SaveROM(EditorApp& app, EditorState& state);
// Write: the rebuilt image programmed into the chosen board's SROM.
void WriteROM(EditorState& state);

}  // namespace tessera
