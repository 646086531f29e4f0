// Commands whose modules are not part of this version yet: each says so in
// a message box. A module that brings a command removes its line here.
#include "rom_app.h"
