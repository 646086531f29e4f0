// The three standard descriptors at start-up.
#pragma once

namespace srom {

// Opens /dev/null on every one of descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later (a lock, an SROM image, a log) takes
// the number of standard input, output or error: a question would otherwise
// be answered from that file, or a message written into it. Call first
// thing in main.
void OpenClosedStandardDescriptors();

}  // namespace srom
