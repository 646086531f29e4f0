#include "dump_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "addrpool/file_pool.h"
#include "addrpool/station.h"
#include "image_file.h"
#include "input_file.h"
#include "platform/platform.h"
#include "strfmt.h"
#include "ui.h"

namespace burnline {

using namespace srom;
using namespace addrpool;

namespace {

namespace fs = std::filesystem;

using KeptFile = platform::Platform::KeptFile;

// Every file the run keeps or runs on.
std::vector<KeptFile> KeptFiles(const platform::Platform& machine) {
  std::vector<KeptFile> files = machine.KeptFiles();
  const auto add = [&files](std::string path, const std::string& what) {
    files.push_back({path, what + " " + path});
  };
  add(kAddrLogFile, "the address log");
  add(kAddrMaxFile, "the maximum address file");
  add(PoolFileName(kAddrLockFile), "the address lock");
  add(PoolFileName(kAddrPendingFile), "the record of the address in flight");
  add(kTextLogFile, "the operation log");
  add(kAddrPoolFile, "the address pool's settings");
  add(platform::HardwareLockPath().path, "the machine's lock file");
  files.push_back({"/proc/self/exe", "the program burnline itself"});
  return files;
}

// The path a name reaches once every link on the way is followed, as far as
// the path exists.
fs::path ResolvedPath(const std::string& name) {
  std::error_code ec;
  const fs::path path = fs::weakly_canonical(fs::absolute(RealFileName(name), ec), ec);
  return ec ? fs::path(name) : path;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  // One of them is not there yet: the same path would make it the same file.
  return ResolvedPath(a) == ResolvedPath(b);
}

}  // namespace

std::optional<std::string> KeptFileNamed(const platform::Platform& machine,
                                         const std::string& name) {
  for (const KeptFile& kept : KeptFiles(machine))
    if (SameFile(name, kept.path)) return kept.what;
  return std::nullopt;
}

bool DumpFile::Open(const platform::Platform& machine, const std::string& name) {
  name_ = name;
  if (const std::optional<std::string> kept = KeptFileNamed(machine, name)) {
    Error(StrPrintf("Error : %s is %s;\n        the SROM dump is not written over it.\n",
                    name.c_str(), kept->c_str()));
    return false;
  }
  SignalHold::Begin();
  const OutputFault fault = OpenReplacement(name, file_);
  if (fault == OutputFault::kNone) return true;
  if (fault == OutputFault::kNotRegular) Error(NotRegularMessage(name));
  Error(StrPrintf("Error : Unable to open file %s to write to.\n", name.c_str()));
  return false;
}

bool DumpFile::Save(std::span<const std::uint8_t> bytes) {
  if (file_ && WriteImageText(file_->stream(), bytes) && file_->Commit()) return true;
  file_.reset();
  Error(StrPrintf("Error : Unable to write SROM dump to file %s.\n", name_.c_str()));
  return false;
}

}  // namespace burnline
