// A file replaced whole or not at all. The new contents go to a temporary
// file made beside the old one ("<name>.XXXXXX" in the same folder, so that
// the rename stays on one file system), are flushed to disk, and then take
// the file's name by rename(2): a reader finds the old file or the new one,
// never part of either. A write that fails (a full disk) or a program that
// lets the object go before Commit leaves the old file as it was, and no
// temporary file.
//
// The name is taken as it is: a caller that writes through a symbolic link
// passes the file the link names.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "file_ptr.h"

namespace srom {

class ReplacementFile {
 public:
  explicit ReplacementFile(std::string target) : target_(std::move(target)) {}
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Makes the temporary file, with the access rights of the file it
  // replaces (a new file: those the umask leaves of 0666). False with errno
  // set when it cannot be made.
  bool Open();
  // The temporary file, open for writing; null before Open.
  std::FILE* stream() const { return file_.get(); }
  // Flushes the temporary file to disk and renames it over the target.
  // False with errno set (the temporary file removed, the target untouched).
  bool Commit();

 private:
  void Discard();

  std::string target_;
  std::string temp_;
  FilePtr file_;
};

// The file that `name` stands for: symbolic links followed to the file they
// name (which need not exist yet); `name` itself when it is no link.
std::string RealFileName(const std::string& name);

enum class OutputFault { kNone, kNotRegular, kCannotOpen };

// Opens into `file` a replacement for the file `name` stands for (a link is
// written through). A file that is there but is no regular file (a FIFO, a
// device, a folder) is refused: it would be waited on or written into, not
// replaced. kCannotOpen with errno set when the temporary file cannot be made.
OutputFault OpenReplacement(const std::string& name, std::optional<ReplacementFile>& file);

}  // namespace srom
