// The file an SROM dump goes into. A dump never replaces a file that the
// run keeps or runs on (the address files, the operation log, the machine's
// files), whatever name it reaches it by: a symbolic link, a hard link, a
// path through another folder. Files are told apart by device and inode,
// and, for one not made yet, by the path it would take. The dump is written
// whole or not at all (see replacement_file.h); while it is written a signal
// waits, so that no temporary file stays behind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console.h"
#include "platform/platform_interface.h"
#include "replacement_file.h"

namespace burnline {

// What the file `name` is among the files burnline keeps or runs on ("the
// address log addr.log"), or nothing when it is none of them; `machine` is
// the platform the run drives, whose files are kept too.
std::optional<std::string> KeptFileNamed(const srom::platform::Platform& machine,
                                         const std::string& name);

class DumpFile {
 public:
  DumpFile() = default;
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // Refuses a kept file and one that is there but is no regular file, then
  // makes the temporary file beside the file `name` stands for (a link is
  // written through). False after the message.
  bool Open(const srom::platform::Platform& machine, const std::string& name);
  // Writes the bytes as "%02x\n" lines and puts the file in place. False
  // after the message (the file `name` stands for as it was).
  bool Save(std::span<const std::uint8_t> bytes);

 private:
  SignalHold hold_{"the SROM dump"};  // let go last, after the temporary file
  std::string name_;
  std::optional<srom::ReplacementFile> file_;
};

}  // namespace burnline
