// The machine lock's file on the real machine: made with its folder when a
// system has no /run/lock, and a failure that names the path and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/machine_lock.h"
#include "support/run_program.h"

using namespace srom;

namespace {

TEST(LockFile, AMissingLockFolderIsMadeOpenToEveryUser) {
  TempDir dir;
  const std::string folder = dir / "lock";
  const std::string path = folder + "/machine.lock";
  const mode_t mask = ::umask(022);
  std::string problem;
  const int fd = OpenLockFile(path, true, problem);
  ::umask(mask);
  ASSERT_GE(fd, 0) << problem;
  ::close(fd);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 01777u);
  EXPECT_TRUE(FileExists(path));
}

TEST(LockFile, AFailureNamesThePathThatFailedAndWhy) {
  TempDir dir;
  WriteFile(dir / "file", "");
  struct Case {
    std::string path;
    std::string problem;
  };
  for (const Case& c :
       {Case{dir / "none/lock/machine.lock", dir / "none/lock: No such file or directory"},
        Case{dir / "file/machine.lock", dir / "file/machine.lock: Not a directory"}}) {
    std::string problem;
    EXPECT_EQ(OpenLockFile(c.path, true, problem), -1) << c.path;
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
