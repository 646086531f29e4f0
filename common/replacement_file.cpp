/*
 * Builds a file's new contents under a temporary name and swaps them in by rename. OpenReplacement
 * resolves links, refuses anything but a regular file and hands back an opened object; the caller
 * fills its stream and calls Commit. A non-empty temp_ marks a temporary file still to be renamed
 * or removed, and Discard goes by it.
 */
#include "replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace srom {

namespace {

// The folder of `path`, for the sync that makes the rename last.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A slash at 0 is the root itself, where substr would give an empty name.
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t NewFileMode(const std::string& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
  // umask can only be read by setting it, so it is put back at once; 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string RealFileName(const std::string& name) {
  std::string path = name;
  // As many links as the kernel itself follows.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(4096, '\0');
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    // readlink cuts a long target silently, so a full buffer counts as failure.
    if (got <= 0 || static_cast<std::size_t>(got) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(got));
    if (target.front() != '/') {
      const std::size_t slash = path.rfind('/');
      // A relative target counts from the link's folder: /x/a naming b becomes /x/b.
      if (slash != std::string::npos) target.insert(0, path.substr(0, slash + 1));
    }
    path = target;
  }
  return path;
}

OutputFault OpenReplacement(const std::string& name, std::optional<ReplacementFile>& file) {
  file.reset();
  const std::string real = RealFileName(name);
  struct stat info {};
  if (::stat(real.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return OutputFault::kNotRegular;
  file.emplace(real);
  if (file->Open()) return OutputFault::kNone;
  const int error = errno;
  file.reset();
  errno = error;
  return OutputFault::kCannotOpen;
}

ReplacementFile::~ReplacementFile() {
  Discard();
}

bool ReplacementFile::Open() {
  Discard();
  std::string name = target_ + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  temp_ = name;
  // mkostemp creates the file with mode 0600, hence the fchmod. Once fdopen succeeds, file_ owns
  // fd; otherwise it is closed by hand below.
  if (::fchmod(fd, NewFileMode(target_)) == 0) file_.reset(::fdopen(fd, "w"));
  if (file_) return true;
  const int error = errno;
  ::close(fd);
  Discard();
  errno = error;
  return false;
}

bool ReplacementFile::Commit() {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  bool ok = std::fflush(file_.get()) == 0 && !std::ferror(file_.get());
  ok = ok && ::fsync(::fileno(file_.get())) == 0;
  int error = errno;
  // release() gives up ownership first, so the stream is closed just once.
  if (std::fclose(file_.release()) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    Discard();
    errno = error;
    return false;
  }
  // The temporary name is gone after the rename; clearing it leaves a later Discard nothing to
  // unlink.
  temp_.clear();
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

void ReplacementFile::Discard() {
  file_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace srom
