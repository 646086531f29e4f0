// The decoding of an image that was read (with its CRCs right) into the
// editor's state, as Read Device and Load decode it, shared by the report of
// one source and the comparison of two.
#pragma once

#include "editor_state.h"
#include "report.h"

namespace srominfo {

// Decodes `report.image` against `devices` into `state` (header record and
// flags) and lists the media of every PHY as the editor does: true when
// decoded. The report's decoded flag, record, devices and flags are set; its
// messages are those of the seam.
bool DecodeImage(tessera::EditorState& state, DecodeReport& report, tessera::DeviceList& devices);

}  // namespace srominfo
