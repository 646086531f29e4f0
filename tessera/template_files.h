// Reading a template (or SROM copy) file and its topology file as the
// editor's Load does, shared with the decoding report. The image file is the
// text format of the shared code; the topology file lists the controller
// code of every controller of the image, one "%04x" line each, in
// controller-table order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "editor_state.h"

namespace tessera {

// Reads the image file into `image` (cleared first): BigSROM = 1 exactly when
// 512 bytes were read; the CRCs must be right in the plain or the Magic
// Packet layout; a 4K image carries its Magic Packet block (EnableMagicMode)
// when the block at 480 passes its CRC-8. 1, or 0 after the message.
int ReadImageFile(LeafLayout& layout, const std::string& name, SromImage& image);
// The two steps of ReadImageFile. The bytes of the file (with the reading
// rules of the image text format) go into `image`, cleared first: their
// number, or nothing after the message.
std::optional<std::size_t> ReadImageBytes(const std::string& name, SromImage& image);
// The checks of ReadImageFile on `bytes` bytes already read into `image`
// (the rest of it zero): the size, the CRCs and the Magic Packet block of a
// 4K image. 1, or 0 after the message.
int TakeImageBytes(LeafLayout& layout, const SromImage& image, std::size_t bytes);

// Reads the topology file `name` (opened with `mode`, "r+" as the editor
// does) into new template controllers appended to `devices`, counted into
// MagicDevices, CardBusDevices and DualFuncDevices. 1, or 0 after the message.
int ReadTopologyFile(EditorFlags& flags, const std::string& name, const char* mode,
                     DeviceList& devices);

// Counts one controller into MagicDevices, CardBusDevices and DualFuncDevices.
void CountControllerKind(EditorFlags& flags, std::uint16_t code);

}  // namespace tessera
