#include "sim_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_ptr.h"
#include "image_file.h"
#include "machine_file_error.h"

namespace srom::platform {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void Fail(const std::string& text) { throw MachineFileError(text); }
}  // namespace

std::vector<std::uint16_t> LoadImageFile(const fs::path& path, const EepromPartInfo& info,
                                         const std::string& where) {
  const auto words = static_cast<std::size_t>(info.words);
  std::error_code ec;
  if (fs::is_directory(path, ec)) Fail(where + ": " + path.string() + " is a directory");
  // Opened without waiting (a FIFO would block the open), then taken only
  // when it is a regular file: a device or a FIFO is no image, and nothing
  // that is not one may later be overwritten as one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) Fail(where + ": " + path.string() + " cannot be read: " + std::strerror(errno));
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec))
      Fail(where + ": the directory of " + path.string() + " does not exist");
    return std::vector<std::uint16_t>(words, 0xFFFF);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    Fail(where + ": " + path.string() + " is not a regular file");
  }
  FilePtr file(::fdopen(fd, "r"));
  if (!file) {
    ::close(fd);
    Fail(where + ": " + path.string() + " cannot be read: " + std::strerror(errno));
  }
  SromImage image{};
  const ImageTextRead read = ReadWholeImageText(file.get(), image);
  const std::size_t bytes = read.bytes;
  if (std::ferror(file.get()))
    Fail(where + ": " + path.string() + " cannot be read: " + std::strerror(errno));
  if (read.surplus) {
    Fail(where + ": " + path.string() + " holds more than " + std::to_string(kBigSromBytes) +
         " bytes; a " + std::string(info.name) + " holds " + std::to_string(words * 2));
  }
  if (bytes != words * 2) {
    Fail(where + ": " + path.string() + " holds " + std::to_string(bytes) + " bytes; a " +
         std::string(info.name) + " holds " + std::to_string(words * 2));
  }
  std::vector<std::uint16_t> contents(words);
  for (std::size_t n = 0; n < words; ++n)
    contents[n] = static_cast<std::uint16_t>(image.at(2 * n) | (image.at(2 * n + 1) << 8));
  return contents;
}

// The lines go to a temporary file beside the image, which then replaces it.
bool SaveImageFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                   std::string& problem) {
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved;
  }
  std::string name = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat old {};
  ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  FilePtr file(::fdopen(fd, "w"));
  if (!file) {
    problem = std::strerror(errno);
    ::close(fd);
    ::unlink(name.c_str());
    return false;
  }
  bool ok = WriteImageText(file.get(), bytes) && std::fflush(file.get()) == 0;
  if (!ok) problem = std::strerror(errno);
  if (std::fclose(file.release()) != 0 && ok) {
    ok = false;
    problem = std::strerror(errno);
  }
  if (ok && std::rename(name.c_str(), target.c_str()) != 0) {
    ok = false;
    problem = std::strerror(errno);
  }
  if (!ok) ::unlink(name.c_str());
  return ok;
}

}  // namespace srom::platform
