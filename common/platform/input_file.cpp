// Opening an input file: O_NONBLOCK makes the open of a FIFO return at once
// instead of waiting for a writer, O_NOCTTY keeps a terminal named as a file
// from becoming the program's controlling terminal, and fstat then tells
// what was opened. Only a regular file goes on, back in blocking mode (which
// changes nothing for a regular file, but leaves the stream as any other).
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace srom {

InputFile OpenInputFile(const std::string& name, bool update) {
  InputFile input;
  const int access = update ? O_RDWR : O_RDONLY;
  const int fd = ::open(name.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A directory opened for writing fails the open itself.
    input.fault = errno == EISDIR ? InputFault::kNotRegular : InputFault::kCannotOpen;
    input.error = errno;
    return input;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    input.fault = InputFault::kNotRegular;
    return input;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  input.file.reset(::fdopen(fd, update ? "r+" : "r"));
  if (!input.file) {
    input.fault = InputFault::kCannotOpen;
    input.error = errno;
    ::close(fd);
  }
  return input;
}

InputText ReadInputFile(const std::string& name, std::size_t most_chars, bool update) {
  InputText read;
  InputFile input = OpenInputFile(name, update);
  if (input.fault != InputFault::kNone) {
    read.fault = input.fault;
    read.error = input.error;
    return read;
  }
  std::array<char, 4096> chunk{};
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), input.file.get());
    const std::size_t room = most_chars - read.text.size();
    if (got > room) {
      read.text.append(chunk.data(), room);
      read.cut = true;
      break;
    }
    read.text.append(chunk.data(), got);
    if (got < chunk.size()) break;
  }
  if (std::ferror(input.file.get())) {
    read.fault = InputFault::kCannotRead;
    read.error = errno;
  }
  return read;
}

std::string NotRegularMessage(const std::string& name) {
  return "Error : " + name + " is not a regular file.\n";
}

}  // namespace srom
