// The files the programs read: templates and SROM copies, topology files,
// tuples files, the address files. Each is opened without waiting and taken
// only when it is a regular file, and read for a bounded number of
// characters. A FIFO would hold the open until some writer came, and a read
// until it wrote; a device such as /dev/zero or a terminal would feed the
// reader without end; a directory holds no text. None of them is an input
// file, whatever its name.
//
// What the file holds is the caller's business, and so is the message: each
// program reports a refusal in its own words.
#pragma once

#include <cstddef>
#include <string>

#include "file_ptr.h"

namespace srom {

enum class InputFault {
  kNone,
  kCannotOpen,  // missing, not permitted, ... (`error` says which)
  kNotRegular,  // a FIFO, a device, a directory, a socket
  kCannotRead,  // a read failed (`error` says why)
};

struct InputFile {
  FilePtr file;  // open for reading (and writing, when asked) when no fault
  InputFault fault = InputFault::kNone;
  int error = 0;  // errno of kCannotOpen
};

// Opens `name` for reading, or for reading and writing (as "r+" does) when
// `update`, as a regular file only. The stream reads as any other; bounding
// what is read of it is the caller's.
InputFile OpenInputFile(const std::string& name, bool update = false);

struct InputText {
  std::string text;  // the file's first characters, at most as many as asked for
  bool cut = false;  // the file goes on past them
  InputFault fault = InputFault::kNone;
  int error = 0;  // errno of kCannotOpen and kCannotRead
  bool ok() const { return fault == InputFault::kNone; }
};

// Reads at most `most_chars` characters of the regular file `name` (opened
// as OpenInputFile opens it).
InputText ReadInputFile(const std::string& name, std::size_t most_chars, bool update = false);

// The console programs' line for a file refused as no regular file:
// "Error : NAME is not a regular file.\n".
std::string NotRegularMessage(const std::string& name);

}  // namespace srom
