// The real machine on Linux: PCI configuration access through libpci
// (domain 0 only, so that every function has a 16-bit location handle), port
// I/O with iopl/inl/outl, a tick counter derived from CLOCK_MONOTONIC, and the
// sysfs driver link of each PCI function.
#pragma once

#include <memory>
#include <string>

#include "../platform.h"

class LinuxPlatform;

namespace linux_platform {
// Opens the real machine. Needs root (port I/O and configuration registers
// above 40h); on failure `problem` holds a complete message line.
std::unique_ptr<Platform> Open(std::string& problem);
}  // namespace linux_platform
