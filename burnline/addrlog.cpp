#include "addrlog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "console.h"
#include "dev.h"
#include "input_file.h"
#include "strfmt.h"
#include "ui.h"

namespace burnline {

using namespace srom;

std::string RealFileName(const std::string& name) {
  std::string path = name;
  // As many links as the kernel itself follows.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(4096, '\0');
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(got));
    if (target.front() != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target.insert(0, path.substr(0, slash + 1));
    }
    path = target;
  }
  return path;
}

std::string PoolFileName(const char* name) {
  const std::string log = RealFileName(kAddrLogFile);
  const std::size_t slash = log.rfind('/');
  if (slash == std::string::npos) return name;
  return log.substr(0, slash + 1) + name;
}

void AddrLock::Acquire() {
  if (held()) return;
  // Every station's user must be able to take the lock, whoever made it.
  // Opened without waiting: a FIFO of that name would hold the open.
  fd_ = ::open(PoolFileName(kAddrLockFile).c_str(),
               O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    Error(StrPrintf("Error : Unable to open %s to lock the address files.\n", kAddrLockFile));
    std::exit(1);
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) {
    Out("Waiting for another burnline run to finish with addr.log...\n");
    int result;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result == 0) return;
  }
  // Without the lock two stations could hand out one address twice.
  Error(StrPrintf("Error : Unable to lock %s.\n", kAddrLockFile));
  std::exit(1);
}

void AddrLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

namespace {

// Six "%2x" fields separated by "-", as fscanf would read them from the
// start of `text`; true when all six were read.
bool ScanAddress(const std::string& text, IeeeAddr& address) {
  unsigned fields[6];
  if (std::sscanf(text.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x", &fields[0], &fields[1], &fields[2],
                  &fields[3], &fields[4], &fields[5]) != 6)
    return false;
  for (std::size_t i = 0; i < 6; ++i) address[i] = static_cast<std::uint8_t>(fields[i]);
  return true;
}

// Reads at most `limit` bytes of a small text file, a regular file only;
// nothing when it cannot be read (errno tells why; a FIFO or a device is
// reported here, while the address lock may be held).
std::optional<std::string> ReadSmallFile(const char* name, std::size_t limit = 4096) {
  InputText input = ReadInputFile(name, limit);
  if (input.ok()) return std::move(input.text);
  if (input.fault == InputFault::kNotRegular) {
    Error(NotRegularMessage(name));
    input.error = EINVAL;
  }
  errno = input.error;
  return std::nullopt;
}

// Replaces `name` whole: the text goes to a new file which is flushed to
// disk and renamed over the old one, so `name` holds the old or the new
// contents at every instant. A link is written through: the file it names
// is replaced, in that file's folder, and the link stays.
bool ReplaceFile(const char* name, const std::string& text) {
  const std::string real = RealFileName(name);
  const std::string temp = real + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The new file keeps the access rights of the one it replaces.
  struct stat old{};
  if (::stat(real.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), real.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  const std::size_t slash = real.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : real.substr(0, slash + 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

int Compare(const IeeeAddr& a, const IeeeAddr& b) {
  for (std::size_t i = 0; i < 6; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// The in-flight record: the address being written and the one after it.
struct InFlight {
  IeeeAddr written{};
  IeeeAddr next{};
};

std::optional<InFlight> ReadPending(bool& malformed) {
  malformed = false;
  const auto text = ReadSmallFile(PoolFileName(kAddrPendingFile).c_str());
  if (!text) return std::nullopt;
  InFlight record;
  const std::size_t line_end = text->find('\n');
  if (line_end == std::string::npos || !ScanAddress(text->substr(0, line_end), record.written) ||
      !ScanAddress(text->substr(line_end + 1), record.next)) {
    malformed = true;
    return std::nullopt;
  }
  return record;
}

}  // namespace

void AddressLog::DropPending() {
  ::unlink(PoolFileName(kAddrPendingFile).c_str());
  pending_recorded_ = false;
}

void AddressLog::SettleUnderLock() {
  if (::access(PoolFileName(kAddrPendingFile).c_str(), F_OK) != 0) return;
  bool malformed = false;
  const auto record = ReadPending(malformed);
  if (!record) {
    Error(StrPrintf(
        "Error : %s is left from an interrupted run but cannot be read.\n"
        "        Check which addresses were used, correct %s and remove %s.\n",
        kAddrPendingFile, kAddrLogFile, kAddrPendingFile));
    std::exit(1);
  }
  IeeeAddr logged{};
  const auto log_text = ReadSmallFile(kAddrLogFile);
  const bool have_log = log_text && ScanAddress(*log_text, logged);
  if (!have_log || Compare(logged, record->next) < 0) {
    if (!ReplaceFile(kAddrLogFile, AddrText(record->next) + "\n")) {
      Error("Error : Unable to open addr log file for update\n");
      std::exit(1);
    }
  }
  Error(StrPrintf(
      "Warning : A previous run stopped while the address %s of %s was being written\n"
      "          to an SROM. That address counts as used; %s now holds %s.\n",
      AddrText(record->written).c_str(), kAddrLogFile, kAddrLogFile,
      AddrText(have_log && Compare(logged, record->next) > 0 ? logged : record->next).c_str()));
  DropPending();
}

std::string AddrText(const IeeeAddr& a) {
  return StrPrintf("%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
}

void PrintAddr(const IeeeAddr& address) { Error(AddrText(address)); }

int MulticastAddr(const IeeeAddr& address) { return (address[0] & 1) ? 1 : 0; }

int InrangeAddr(const IeeeAddr& address, const IeeeAddr& max) {
  return Compare(address, max) <= 0 ? 1 : 0;
}

int CheckAddress(const IeeeAddr& address, const IeeeAddr& max) {
  if (MulticastAddr(address)) {
    Error("Error : Illegal address (Multicast) : ");
    PrintAddr(address);
    Out("\n");
    return 0;
  }
  if (!InrangeAddr(address, max)) {
    Error("Error : Address : ");
    PrintAddr(address);
    Error(" exceeded max address : ");
    PrintAddr(max);
    Out("\n");
    return 0;
  }
  return 1;
}

void SwapTokenAddrToIEEEAddr(IeeeAddr& address) {
  for (auto& byte : address) {
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (byte & (1u << bit)) reversed = static_cast<std::uint8_t>(reversed | (0x80u >> bit));
    byte = reversed;
  }
}

int GetAddrFromFile(IeeeAddr& address, const char* file_name, bool may_create,
                    const IeeeAddr& max) {
  if (const auto text = ReadSmallFile(file_name)) {
    if (ScanAddress(*text, address)) return 1;
    Error(StrPrintf("Error : Illegal address in file %s.\n", file_name));
    return 0;
  }
  // Only a file that is not there may be started afresh; one that exists
  // but cannot be read still holds the next address.
  if (!may_create || errno != ENOENT) {
    Error(StrPrintf("Error : Unable to open %s.\n", file_name));
    return 0;
  }
  Out(StrPrintf("Could not find file %s\n", file_name));
  Out("Please enter the first IEEE address to be used >");
  // Like a formatted read, the entry may follow blank lines (the line end
  // after the answer to a question, say).
  std::string line;
  while (ReadLine(line) && line.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
  }
  IeeeAddr entered{};
  if (!ScanAddress(line, entered)) {
    Error("Address format is XX-XX-XX-XX-XX-XX.\n");
    return 0;
  }
  address = entered;
  if (!CheckAddress(address, max)) return 0;
  const std::string text = StrPrintf("%2x-%2x-%2x-%2x-%2x-%2x", entered[0], entered[1], entered[2],
                                     entered[3], entered[4], entered[5]);
  if (!ReplaceFile(file_name, text)) {
    Error(StrPrintf("Unable to create file %s.\n", file_name));
    return 0;
  }
  return 1;
}

int AddressLog::GetNewAddr(IeeeAddr& address, IeeeAddr& max) {
  lock_.Acquire();
  SettleUnderLock();
  if (!GetAddrFromFile(max, kAddrMaxFile, false, max)) {
    Error(StrPrintf("\nError : Cannot get max address from log.\nCreate %s file with max address.\n",
                    kAddrMaxFile));
    std::exit(1);
  }
  if (!GetAddrFromFile(address, kAddrLogFile, true, max)) {
    Error(StrPrintf("Change the %s file to hold first address, for future use.\n", kAddrLogFile));
    std::exit(1);
  }
  if (!CheckAddress(address, max)) std::exit(1);
  return 1;
}

void AddressLog::RecordAddressInFlight(const IeeeAddr& logged, const IeeeAddr& next) {
  const std::string record = AddrText(logged) + "\n" + AddrText(next) + "\n";
  if (!ReplaceFile(PoolFileName(kAddrPendingFile).c_str(), record)) {
    Error(StrPrintf("Error : Unable to write %s.\n", kAddrPendingFile));
    std::exit(1);
  }
  pending_recorded_ = true;
}

void AddressLog::ReleaseAddress() {
  if (pending_recorded_) DropPending();
  lock_.Release();
}

int UpdateAddrLog(const IeeeAddr& next) {
  if (!ReplaceFile(kAddrLogFile, AddrText(next) + "\n")) {
    Error("Error : Unable to open addr log file for update\n");
    std::exit(1);
  }
  return 1;
}

int AddressLog::UpdateTextLog(const IeeeAddr& written, const DevGroup& srom) {
  const bool had_lock = lock_.held();
  lock_.Acquire();
  std::string text;
  // Through a link to the file it names (a log shared by several stations).
  const std::string log_name = RealFileName(kTextLogFile);
  int fd = ::open(log_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool created = fd >= 0;
  if (created) {
    text =
        "This is a log file of SROM blasting operations using BURNLINE.EXE\n\n"
        "Date        Time      IEEE Address       SROM Description\n"
        "----        ----      ------------       ----------------\n";
  } else if (errno == EEXIST) {
    fd = ::open(log_name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
      Error("Error : Unable to open text log file for update\n");
      std::exit(1);
    }
  } else {
    Error("Error : Unable to create text log file\n");
    std::exit(1);
  }

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  text += StrPrintf("%02d-%02d-%04d  %02d:%02d:%02d  %s  %s.\n", local.tm_mon + 1, local.tm_mday,
                    local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                    AddrText(written).c_str(), SROMName(srom).c_str());

  // One write: a line is in the log whole or, if the disk refuses it, cut
  // off again.
  struct stat before{};
  const bool sized = ::fstat(fd, &before) == 0;
  const ssize_t put = ::write(fd, text.data(), text.size());
  bool ok = put == static_cast<ssize_t>(text.size());
  if (!ok && put > 0 && sized) (void)::ftruncate(fd, before.st_size);
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok && created) ::unlink(log_name.c_str());
  if (!had_lock) lock_.Release();
  if (!ok) {
    Error("Error : Unable to open text log file for update\n");
    std::exit(1);
  }
  return 1;
}

void AddressLog::ReleaseAddrLock() {
  // The board is programmed, addr.log advanced and the board logged.
  if (pending_recorded_) DropPending();
  lock_.Release();
}

void AddressLog::SettleAddressInFlight() {
  if (::access(PoolFileName(kAddrPendingFile).c_str(), F_OK) != 0) return;
  lock_.Acquire();
  SettleUnderLock();
  lock_.Release();
}

}  // namespace burnline
