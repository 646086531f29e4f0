#include "sim_image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../file_ptr.h"
#include "../image_text.h"
#include "../input_file.h"
#include "machine_file_error.h"

namespace srom::platform {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void Fail(const std::string& text) {
  throw MachineFileError(text);
}
}  // namespace

std::vector<std::uint16_t> LoadImageFile(const fs::path& path, const EepromPartInfo& info,
                                         const std::string& where) {
  const auto words = static_cast<std::size_t>(info.words);
  std::error_code ec;
  if (fs::is_directory(path, ec)) Fail(where + ": " + path.string() + " is a directory");
  // Taken only when it is a regular file (see input_file.h): a device or a
  // FIFO is no image, and nothing that is not one may later be overwritten
  // as one.
  const InputFile input = OpenInputFile(path.string());
  if (input.fault == InputFault::kNotRegular)
    Fail(where + ": " + path.string() + " is not a regular file");
  if (input.fault != InputFault::kNone) {
    if (input.error != ENOENT)
      Fail(where + ": " + path.string() + " cannot be read: " + std::strerror(input.error));
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec))
      Fail(where + ": the directory of " + path.string() + " does not exist");
    return std::vector<std::uint16_t>(words, 0xFFFF);
  }
  const FilePtr& file = input.file;
  std::array<std::uint8_t, kImageTextBytes> image{};
  const ImageTextRead read = ReadImageTextBytes(file.get(), image);
  const std::size_t bytes = read.bytes;
  if (std::ferror(file.get()))
    Fail(where + ": " + path.string() + " cannot be read: " + std::strerror(errno));
  if (read.surplus) {
    Fail(where + ": " + path.string() + " holds more than " + std::to_string(kImageTextBytes) +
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

namespace {

// The file an image path stands for: a link is written through.
fs::path SaveTarget(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) return resolved;
  }
  return path;
}

// The folder of the image, held with a shared lock by every save while its
// temporary file exists, and with an exclusive one while stale temporary
// files are removed, so that no save in progress loses its file. Closing
// the descriptor (or the end of the process) lets go.
class FolderLock {
 public:
  FolderLock(const fs::path& target, int how) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int result;
    while ((result = ::flock(fd_, how)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// A name that mkstemp made from "<image>.XXXXXX".
bool IsTemporaryOf(const std::string& name, const std::string& image) {
  if (name.size() != image.size() + 7 || name.compare(0, image.size(), image) != 0 ||
      name[image.size()] != '.')
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(image.size()) + 1, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

void RemoveStaleTemporaries(const fs::path& path) {
  const fs::path target = SaveTarget(path);
  const FolderLock lock(target, LOCK_EX | LOCK_NB);
  if (!lock.held()) return;  // a save is under way: its file is not stale
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string image = target.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryOf(it->path().filename().string(), image)) continue;
    std::error_code kind;
    if (it->symlink_status(kind).type() == fs::file_type::regular) ::unlink(it->path().c_str());
  }
}

namespace {

// Writes `bytes` as "%02x\n" lines to `path` so that the file is always
// either the old image or the new one: the lines go to a temporary file
// beside the image, which then replaces it. False with `problem` set when
// it could not.
bool SaveImageFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                   std::string& problem) {
  const fs::path target = SaveTarget(path);
  const FolderLock saving(target, LOCK_SH);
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

}  // namespace

namespace {

constexpr std::size_t kLineChars = 3;  // "%02x\n"

void PutLine(std::string& text, std::size_t at, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  text[at] = kDigits[byte >> 4];
  text[at + 1] = kDigits[byte & 0xF];
  text[at + 2] = '\n';
}

std::string ImageText(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.size() * kLineChars, '\n');
  for (std::size_t n = 0; n < bytes.size(); ++n) PutLine(text, n * kLineChars, bytes[n]);
  return text;
}

bool WriteAllAt(int fd, const char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, data, size, at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
    at += put;
  }
  return true;
}

}  // namespace

ImageFileWriter::~ImageFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// In place only when the file is a regular file holding the part's lines
// already, but for the word just programmed: anything else (no file yet, a
// file written by hand with other spacing or capitals) is written anew.
bool ImageFileWriter::OpenInPlace(std::span<const std::uint8_t> bytes, int index) {
  const fs::path target = SaveTarget(path_);
  const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  const std::string wanted = ImageText(bytes);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) != wanted.size()) {
    ::close(fd);
    return false;
  }
  std::string held(wanted.size(), '\0');
  std::size_t got = 0;
  while (got < held.size()) {
    const ssize_t n = ::pread(fd, held.data() + got, held.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The programmed word's two lines may still hold its old value.
  if (got == held.size() && index >= 0) {
    const std::size_t from = static_cast<std::size_t>(index) * 2 * kLineChars;
    if (from + 2 * kLineChars <= held.size())
      held.replace(from, 2 * kLineChars, wanted, from, 2 * kLineChars);
  }
  if (got != held.size() || held != wanted) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool ImageFileWriter::Save(std::span<const std::uint8_t> bytes, int index, std::string& problem) {
  if (fd_ < 0 && !OpenInPlace(bytes, index)) {
    // Written whole once; the words that follow land in place.
    if (!SaveImageFile(path_, bytes, problem)) return false;
    OpenInPlace(bytes, -1);
    return true;
  }
  const std::size_t word_bytes = 2;
  const bool whole = index < 0 || static_cast<std::size_t>(index) * word_bytes >= bytes.size();
  const std::size_t first = whole ? 0 : static_cast<std::size_t>(index) * word_bytes;
  const std::size_t count = whole ? bytes.size() : std::min(word_bytes, bytes.size() - first);
  const std::string text = ImageText(bytes.subspan(first, count));
  errno = 0;
  if (WriteAllAt(fd_, text.data(), text.size(), static_cast<off_t>(first * kLineChars)))
    return true;
  problem = errno != 0 ? std::strerror(errno) : "short write";
  return false;
}

}  // namespace srom::platform
