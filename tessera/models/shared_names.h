// The editor (and the decoding report built on it) is written against the
// names of the shared SROM code and its platform layer: they are brought
// into the editor's namespace here, and nowhere else.
#pragma once

namespace srom::platform {}

namespace tessera {
using namespace srom;
using namespace srom::platform;
}  // namespace tessera
