#include "file_pool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

#include "address.h"
#include "input_file.h"
#include "replacement_file.h"
#include "strfmt.h"
#include "ui.h"

namespace addrpool {

using namespace srom;

std::string PoolFileName(const char* name) {
  const std::string log = RealFileName(kAddrLogFile);
  const std::size_t slash = log.rfind('/');
  if (slash == std::string::npos) return name;
  return log.substr(0, slash + 1) + name;
}

bool AddrLock::Acquire(const StationConsole& console) {
  if (held()) return true;
  // Every station's user must be able to take the lock, whoever made it. A
  // lock file that is there is opened without O_CREAT: in a sticky folder
  // the kernel may refuse O_CREAT on another user's file even for reading.
  // Opened without waiting: a FIFO of that name would hold the open.
  const std::string name = PoolFileName(kAddrLockFile);
  constexpr int kOpen = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  fd_ = ::open(name.c_str(), kOpen);
  if (fd_ < 0 && errno == ENOENT) {
    fd_ = ::open(name.c_str(), kOpen | O_CREAT | O_EXCL, 0666);
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(name.c_str(), kOpen);
  }
  if (fd_ < 0) {
    Error(StrPrintf("Error : Unable to open %s to lock the address files.\n", kAddrLockFile));
    return false;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) {
    console.out("Waiting for another burnline run to finish with addr.log...\n");
    int result;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result == 0) return true;
  }
  // Without the lock two stations could hand out one address twice.
  Error(StrPrintf("Error : Unable to lock %s.\n", kAddrLockFile));
  ::close(fd_);
  fd_ = -1;
  return false;
}

void AddrLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

namespace {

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

// The folder `path` lies in, with its slash ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Replaces `name` whole: the text goes to a new file which is flushed to
// disk and renamed over the old one, so `name` holds the old or the new
// contents at every instant. A link is written through: the file it names
// is replaced, in that file's folder, and the link stays. The new file is
// always made afresh (a temporary left by a run that died is removed
// first), so it is this user's own and no link that was there is followed.
bool ReplaceFile(const char* name, const std::string& text) {
  const std::string real = RealFileName(name);
  const std::string temp = real + ".new";
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return false;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The new file keeps the access rights of the one it replaces.
  struct stat old {};
  if (::stat(real.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), real.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(FolderOf(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The words of the stages are of one length, so that the record is changed
// in place (no new file, which a full disk would refuse).
constexpr std::array<const char*, 3> kStageWords = {"reserved", "underway", "verified"};
constexpr std::size_t kStageWordLength = 8;
// The stage follows two lines of "%02x-%02x-%02x-%02x-%02x-%02x\n".
constexpr std::size_t kStageOffset = 2 * 18;

std::string PendingFileName() {
  return RealFileName(PoolFileName(kAddrPendingFile));
}

std::optional<InFlight> ReadPending(bool& malformed) {
  malformed = false;
  const auto text = ReadSmallFile(PendingFileName().c_str());
  if (!text) return std::nullopt;
  std::optional<InFlight> record = ParsePending(*text);
  malformed = !record;
  return record;
}

// Changes the stage of the record in place and flushes it to disk.
bool WriteStage(PendingStage stage) {
  const int fd = ::open(PendingFileName().c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const char* word = kStageWords[static_cast<std::size_t>(stage)];
  bool ok =
      ::pwrite(fd, word, kStageWordLength, kStageOffset) == static_cast<ssize_t>(kStageWordLength);
  ok = ::fdatasync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// `name` as the operator knows it, with the file it stands for when that
// is another.
std::string Shown(const std::string& name, const std::string& real) {
  return real == name ? name : name + " (" + real + ")";
}

// May this user create files in `folder`, and rename and remove them?
bool FolderWritable(const std::string& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Why this user could not replace or remove `path` (a file that this run
// replaces whole, or a temporary of one), or nothing. In a sticky folder
// only the file's owner, the folder's owner and the superuser may rename
// over a file or remove it.
std::optional<std::string> ReplaceProblem(const std::string& shown, const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat folder_info {};
  if (::stat(folder.c_str(), &folder_info) != 0 || !FolderWritable(folder))
    return StrPrintf(
        "Error : This user cannot create files in %s, the folder of %s:\n"
        "        the address files could not be kept up to date once a board is programmed.\n",
        folder.c_str(), shown.c_str());
  struct stat file {};
  if (!(folder_info.st_mode & S_ISVTX) || ::lstat(path.c_str(), &file) != 0) return std::nullopt;
  const uid_t me = ::geteuid();
  if (me == 0 || me == file.st_uid || me == folder_info.st_uid) return std::nullopt;
  return StrPrintf(
      "Error : This user cannot replace %s: its folder is sticky and the file belongs\n"
      "        to another user (uid %u), so a board programmed now could not be accounted for.\n"
      "        Stations that share a pool folder must run as one user, or share it through\n"
      "        a group, without the sticky bit (chmod 2775).\n",
      path.c_str(), static_cast<unsigned>(file.st_uid));
}

// Why this user could not keep the address files (and, with `text_log`,
// the operation log) up to date once a board is programmed, or nothing.
std::optional<std::string> PoolFileProblem(bool text_log) {
  const std::string log = RealFileName(kAddrLogFile);
  const std::string pending = PendingFileName();
  // A file with a second hard link is shared by two names, and replacing it
  // under one name leaves the other holding the old address.
  const std::array<std::pair<std::string, std::string>, 2> replaced = {
      {{Shown(kAddrLogFile, log), log}, {Shown(kAddrPendingFile, pending), pending}}};
  for (const auto& [shown, path] : replaced) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1)
      return StrPrintf(
          "Error : %s has %ju hard links: replacing it would break them, and the stations\n"
          "        sharing it would hand out the same addresses. Share the address files\n"
          "        through symbolic links (ln -s) instead.\n",
          shown.c_str(), static_cast<std::uintmax_t>(info.st_nlink));
  }
  for (const auto& [shown, path] : replaced) {
    for (const std::string& file : {path, path + ".new"})
      if (auto problem = ReplaceProblem(shown, file)) return problem;
  }
  const std::string lock = PoolFileName(kAddrLockFile);
  if (::access(lock.c_str(), F_OK) == 0 &&
      ::faccessat(AT_FDCWD, lock.c_str(), R_OK, AT_EACCESS) != 0)
    return StrPrintf("Error : This user cannot read %s, which locks the address files.\n",
                     lock.c_str());
  if (!text_log) return std::nullopt;
  return TextLogProblem();
}

}  // namespace

std::optional<std::string> TextLogProblem() {
  // log.txt is appended to where it is (through a link), or created there.
  const std::string text = RealFileName(kTextLogFile);
  const bool exists = ::access(text.c_str(), F_OK) == 0;
  if (exists ? ::faccessat(AT_FDCWD, text.c_str(), W_OK, AT_EACCESS) != 0
             : !FolderWritable(FolderOf(text)))
    return StrPrintf(
        "Error : This user cannot %s %s: a board programmed now could not be logged.\n",
        exists ? "write to" : "create", Shown(kTextLogFile, text).c_str());
  return std::nullopt;
}

void FilePool::DropPending() {
  pending_recorded_ = false;
  if (::unlink(PendingFileName().c_str()) == 0 || errno == ENOENT) return;
  // The address is accounted for; the next run settles the record again.
  Error(StrPrintf("Warning : Unable to remove %s.\n", kAddrPendingFile));
}

Status FilePool::CheckBeforeFirstBoard(bool text_log) {
  text_log_ = text_log;
  if (const auto problem = PoolFileProblem(text_log_)) {
    Error(*problem);
    return Status::kFailed;
  }
  return Status::kOk;
}

std::optional<InFlight> ParsePending(const std::string& text) {
  InFlight record;
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string::npos || !ScanAddress(text.substr(0, first_end), record.written) ||
      !ScanAddress(text.substr(first_end + 1), record.next))
    return std::nullopt;
  const std::size_t second_end = text.find('\n', first_end + 1);
  std::string stage = second_end == std::string::npos ? "" : text.substr(second_end + 1);
  stage.erase(stage.find_last_not_of(" \t\r\n") + 1);
  if (!stage.empty()) {
    const auto* word = std::find(kStageWords.begin(), kStageWords.end(), stage);
    if (word == kStageWords.end()) return std::nullopt;
    record.stage = static_cast<PendingStage>(word - kStageWords.begin());
  }
  return record;
}

Status FilePool::SettleUnderLock() {
  if (::access(PoolFileName(kAddrPendingFile).c_str(), F_OK) != 0) return Status::kOk;
  bool malformed = false;
  const auto record = ReadPending(malformed);
  if (!record) {
    Error(
        StrPrintf("Error : %s is left from an interrupted run but cannot be read.\n"
                  "        Check which addresses were used, correct %s and remove %s.\n",
                  kAddrPendingFile, kAddrLogFile, kAddrPendingFile));
    return Status::kFailed;
  }
  IeeeAddr logged{};
  const auto log_text = ReadSmallFile(kAddrLogFile);
  const bool have_log = log_text && ScanAddress(*log_text, logged);
  const std::string written = AddrText(record->written);
  if (record->stage == PendingStage::kReserved) {
    // The run stopped before the first word went to the SROM: no board has
    // that address, and addr.log (advanced only after a board) still
    // offers it.
    if (!have_log) {
      logged = record->written;
      if (!ReplaceFile(kAddrLogFile, written + "\n")) {
        Error("Error : Unable to open addr log file for update\n");
        return Status::kFailed;
      }
    }
    Error(
        StrPrintf("Warning : A previous run stopped before it began to write the address %s\n"
                  "          to an SROM. That address was not used; %s holds %s.\n",
                  written.c_str(), kAddrLogFile, AddrText(logged).c_str()));
    DropPending();
    return Status::kOk;
  }
  if (!have_log || CompareAddr(logged, record->next) < 0) {
    if (!ReplaceFile(kAddrLogFile, AddrText(record->next) + "\n")) {
      Error("Error : Unable to open addr log file for update\n");
      return Status::kFailed;
    }
  }
  const std::string now =
      AddrText(have_log && CompareAddr(logged, record->next) > 0 ? logged : record->next);
  if (record->stage == PendingStage::kVerified) {
    Error(
        StrPrintf("Warning : A previous run wrote and verified the address %s of %s on an SROM\n"
                  "          but stopped before its records were complete. That address counts as\n"
                  "          used; %s now holds %s, and %s may lack that board's line.\n",
                  written.c_str(), kAddrLogFile, kAddrLogFile, now.c_str(), kTextLogFile));
  } else {
    Error(
        StrPrintf("Warning : A previous run stopped while the address %s of %s was being written\n"
                  "          to an SROM. That address counts as used; %s now holds %s.\n",
                  written.c_str(), kAddrLogFile, kAddrLogFile, now.c_str()));
  }
  DropPending();
  return Status::kOk;
}

int FilePool::CheckAddress(const IeeeAddr& address, const IeeeAddr& max) {
  if (MulticastAddr(address)) {
    Error("Error : Illegal address (Multicast) : ");
    PrintAddr(address);
    console_.out("\n");
    return 0;
  }
  if (!InrangeAddr(address, max)) {
    Error("Error : Address : ");
    PrintAddr(address);
    Error(" exceeded max address : ");
    PrintAddr(max);
    console_.out("\n");
    return 0;
  }
  return 1;
}

bool FilePool::GetAddrFromFile(IeeeAddr& address, const char* file_name, bool may_create,
                               const IeeeAddr& max) {
  if (const auto text = ReadSmallFile(file_name)) {
    if (ScanAddress(*text, address)) return true;
    Error(StrPrintf("Error : Illegal address in file %s.\n", file_name));
    return false;
  }
  // Only a file that is not there may be started afresh; one that exists
  // but cannot be read still holds the next address.
  if (!may_create || errno != ENOENT) {
    Error(StrPrintf("Error : Unable to open %s.\n", file_name));
    return false;
  }
  console_.out(StrPrintf("Could not find file %s\n", file_name));
  console_.out("Please enter the first IEEE address to be used >");
  // Like a formatted read, the entry may follow blank lines (the line end
  // after the answer to a question, say).
  std::string line;
  while (console_.read_line(line) && line.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
  }
  IeeeAddr entered{};
  if (!ScanAddress(line, entered)) {
    Error("Address format is XX-XX-XX-XX-XX-XX.\n");
    return false;
  }
  address = entered;
  if (!CheckAddress(address, max)) return false;
  const std::string text = StrPrintf("%2x-%2x-%2x-%2x-%2x-%2x", entered[0], entered[1], entered[2],
                                     entered[3], entered[4], entered[5]);
  if (!ReplaceFile(file_name, text)) {
    Error(StrPrintf("Unable to create file %s.\n", file_name));
    return false;
  }
  return true;
}

Status FilePool::Reserve(const Board&, IeeeAddr& first, IeeeAddr& max) {
  if (!lock_.Acquire(console_)) return Status::kFailed;
  // Under the lock: another station may have replaced the files since.
  if (CheckBeforeFirstBoard(text_log_) != Status::kOk) return Status::kFailed;
  if (SettleUnderLock() != Status::kOk) return Status::kFailed;
  if (!GetAddrFromFile(max, kAddrMaxFile, false, max)) {
    Error(
        StrPrintf("\nError : Cannot get max address from log.\nCreate %s file with max address.\n",
                  kAddrMaxFile));
    return Status::kFailed;
  }
  if (!GetAddrFromFile(first, kAddrLogFile, true, max)) {
    Error(StrPrintf("Change the %s file to hold first address, for future use.\n", kAddrLogFile));
    return Status::kFailed;
  }
  if (!CheckAddress(first, max)) return Status::kFailed;
  return Status::kOk;
}

Status FilePool::RecordInFlight(const IeeeAddr& first, const IeeeAddr& next) {
  const std::string record = AddrText(first) + "\n" + AddrText(next) + "\n" +
                             kStageWords[static_cast<std::size_t>(PendingStage::kReserved)] + "\n";
  if (!ReplaceFile(PoolFileName(kAddrPendingFile).c_str(), record)) {
    Error(StrPrintf("Error : Unable to write %s.\n", kAddrPendingFile));
    return Status::kFailed;
  }
  pending_recorded_ = true;
  return Status::kOk;
}

Status FilePool::RecordStage(Stage stage) {
  if (stage == Stage::kVerified) {
    if (pending_recorded_) (void)WriteStage(PendingStage::kVerified);
    return Status::kOk;
  }
  if (!pending_recorded_ || WriteStage(PendingStage::kWriting)) return Status::kOk;
  Error(StrPrintf("Error : Unable to write %s.\n", kAddrPendingFile));
  // Nothing has been written to the board: its address is still free.
  DropPending();
  return Status::kFailed;
}

void FilePool::Release() {
  if (pending_recorded_) DropPending();
  lock_.Release();
}

Status FilePool::RecordProgrammed(const IeeeAddr& next) {
  if (!ReplaceFile(kAddrLogFile, AddrText(next) + "\n")) {
    Error("Error : Unable to open addr log file for update\n");
    return Status::kFailed;
  }
  return Status::kOk;
}

std::string TextLogLine(const IeeeAddr& written, const std::string& description) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return StrPrintf("%02d-%02d-%04d  %02d:%02d:%02d  %s  %s.\n", local.tm_mon + 1, local.tm_mday,
                   local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                   AddrText(written).c_str(), description.c_str());
}

bool AppendTextLog(const std::string& line) {
  std::string text;
  // Through a link to the file it names (a log shared by several stations).
  const std::string log_name = RealFileName(kTextLogFile);
  // Created for every user the umask allows: stations sharing a pool
  // through a group append to one log.
  int fd = ::open(log_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
      return false;
    }
  } else {
    Error("Error : Unable to create text log file\n");
    return false;
  }

  text += line;

  // One write: a line is in the log whole or, if the disk refuses it, cut
  // off again.
  struct stat before {};
  const bool sized = ::fstat(fd, &before) == 0;
  const ssize_t put = ::write(fd, text.data(), text.size());
  bool ok = put == static_cast<ssize_t>(text.size());
  if (!ok && put > 0 && sized && ::ftruncate(fd, before.st_size) != 0)
    Error(StrPrintf("Warning : The last line of %s is cut off.\n", kTextLogFile));
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok && created) ::unlink(log_name.c_str());
  if (!ok) {
    Error("Error : Unable to open text log file for update\n");
    return false;
  }
  return true;
}

Status FilePool::RecordLogLine(const IeeeAddr& written, const std::string& description) {
  const bool had_lock = lock_.held();
  if (!lock_.Acquire(console_)) return Status::kFailed;
  const bool ok = AppendTextLog(TextLogLine(written, description));
  if (!had_lock) lock_.Release();
  return ok ? Status::kOk : Status::kFailed;
}

void FilePool::Finished() {
  // The board is programmed, addr.log advanced and the board logged.
  if (pending_recorded_) DropPending();
  lock_.Release();
}

Status FilePool::SettleOwnInFlight() {
  if (::access(PoolFileName(kAddrPendingFile).c_str(), F_OK) != 0) return Status::kOk;
  if (!lock_.Acquire(console_)) return Status::kFailed;
  if (const auto problem = PoolFileProblem(false)) {
    Error(*problem);
    return Status::kFailed;
  }
  if (SettleUnderLock() != Status::kOk) return Status::kFailed;
  lock_.Release();
  return Status::kOk;
}

}  // namespace addrpool
