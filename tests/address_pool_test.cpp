// The address files of a pool that stations share, as a production line
// sets them up and breaks them: hard links where symbolic links belong, a
// folder shared by two users, and the record of an address in flight left
// by a run that stopped before, during or after its write. A run that could
// not keep the files up to date once a board is programmed is refused
// before the first board; a record left behind says what happened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/crc.h"
#include "common/utildefs.h"
#include "support/run_program.h"
#include "support/srom_image_file.h"

namespace {

namespace fs = std::filesystem;

// The lab's blank 4K board is SROM #1 while blank, #4 once programmed.
const std::vector<std::string> kBlankBoard = {"srom=1", "template=templates/qs6950-4k.txt"};
const std::vector<std::string> kProgrammedBoard = {"srom=4", "template=templates/qs6950-4k.txt"};

// A copy of examples/lab; burnline runs in it (or in a station folder of it).
class PoolLab {
 public:
  PoolLab() {
    fs::copy(fs::path(SOURCE_DIR) / "examples" / "lab", dir_.path(), fs::copy_options::recursive);
  }
  std::string path(const std::string& name) const { return dir_ / name; }

  // Moves addr.log and addr.max into the folder "pool" and links them (and
  // log.txt, not there yet) from the lab's folder with symbolic links.
  void MakePool() const {
    fs::create_directory(path("pool"));
    for (const char* name : {"addr.log", "addr.max"}) {
      fs::rename(path(name), path("pool/") + name);
      fs::create_symlink(std::string("pool/") + name, path(name));
    }
    fs::create_symlink("pool/log.txt", path("log.txt"));
  }

  // Runs burnline with `args`; `before` runs it as another user or under
  // limits (a command and its arguments put in front).
  ProgramResult Burnline(const std::vector<std::string>& args,
                         const std::vector<std::string>& before = {},
                         const std::string& input = "") const {
    ProgramRun run;
    std::vector<std::string> words = before;
    words.push_back(BURNLINE_PATH);
    words.insert(words.end(), args.begin(), args.end());
    run.program = words.front();
    run.args.assign(words.begin() + 1, words.end());
    run.input = input;
    run.cwd = dir_.path();
    run.env["SROM_MACHINE"] = path("machine.json");
    run.unset_env = {"SROM_MACHINE_TRACE"};
    return RunProgram(run);
  }

  // The lab's 4K SROM (blank when it has no image file yet).
  srom::SromImage Board() const { return ReadSromImageFile(path("qs6950.srom")); }
  bool BoardIsBlank() const {
    const srom::SromImage board = Board();
    return std::all_of(board.begin(), board.end(), [](auto b) { return b == 0xFF; });
  }

 private:
  TempDir dir_;
};

// --- Hard links ---------------------------------------------------------------

struct HardLinkCase {
  const char* name;
  bool station_links_by_symlink;  // the station's addr.log is a symbolic link
  const char* errors;
};

void PrintTo(const HardLinkCase& c, std::ostream* os) {
  *os << c.name;
}

class HardLinkedAddressLog : public ::testing::TestWithParam<HardLinkCase> {};

// A replacement of addr.log would break the link and each station would
// count on its own: the run is refused before the board, and the operator
// is told to use symbolic links.
TEST_P(HardLinkedAddressLog, IsRefusedBeforeTheBoard) {
  const HardLinkCase& c = GetParam();
  PoolLab lab;
  fs::create_directory(lab.path("pool"));
  fs::rename(lab.path("addr.log"), lab.path("pool/addr.log"));
  if (c.station_links_by_symlink) {
    // The pool's file is itself linked into another station's folder.
    fs::create_directory(lab.path("other"));
    fs::create_hard_link(lab.path("pool/addr.log"), lab.path("other/addr.log"));
    fs::create_symlink("pool/addr.log", lab.path("addr.log"));
  } else {
    fs::create_hard_link(lab.path("pool/addr.log"), lab.path("addr.log"));
  }
  const ProgramResult result = lab.Burnline(kBlankBoard);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(result.err, c.errors);
  EXPECT_EQ(result.out.find("written to SROM"), std::string::npos) << result.out;
  EXPECT_TRUE(lab.BoardIsBlank());
  EXPECT_EQ(ReadFile(lab.path("pool/addr.log")), "02-00-5e-10-00-00\n");
  EXPECT_EQ(fs::hard_link_count(lab.path("pool/addr.log")), 2u);
  EXPECT_FALSE(FileExists(lab.path("pool/addr.pending")));
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

INSTANTIATE_TEST_SUITE_P(
    Lab, HardLinkedAddressLog,
    ::testing::Values(
        HardLinkCase{"station's addr.log a hard link of the pool's", false,
                     "Error : addr.log has 2 hard links: replacing it would break them, and the "
                     "stations\n"
                     "        sharing it would hand out the same addresses. Share the address "
                     "files\n"
                     "        through symbolic links (ln -s) instead.\n"},
        HardLinkCase{"symbolic link to a pool file with a hard link", true,
                     "Error : addr.log (pool/addr.log) has 2 hard links: replacing it would "
                     "break them, and the stations\n"
                     "        sharing it would hand out the same addresses. Share the address "
                     "files\n"
                     "        through symbolic links (ln -s) instead.\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// --- A pool shared by two users -------------------------------------------------

struct SharedFolderCase {
  const char* name;
  fs::perms pool_mode;  // the pool folder's mode
  bool log_exists;      // log.txt is there already, the first user's, 0644
  const char* errors;
};

void PrintTo(const SharedFolderCase& c, std::ostream* os) {
  *os << c.name;
}

class PoolOfAnotherUser : public ::testing::TestWithParam<SharedFolderCase> {};

constexpr fs::perms kSticky = fs::perms::all | fs::perms::sticky_bit;  // 1777

// The pool's files belong to the first user (root here); a second user
// (nobody) runs a station on it. A run that could not advance addr.log or
// log the board after programming it is refused before the board, leaves
// no record that the first user could not remove, and the first user's
// runs go on as before.
TEST_P(PoolOfAnotherUser, IsRefusedBeforeTheBoard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a second user";
  if (!FileExists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv";
  const SharedFolderCase& c = GetParam();
  PoolLab lab;
  lab.MakePool();
  if (c.log_exists)
    WriteFile(lab.path("pool/log.txt"),
              "This is a log file of SROM blasting operations using BURNLINE.EXE\n\n");
  // The second user may use the lab (machine, images, templates) as the
  // first does; only the pool is as the case has it.
  for (const auto& entry : fs::recursive_directory_iterator(lab.path("")))
    if (!entry.is_symlink() && entry.path().parent_path() != lab.path("pool"))
      fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(lab.path(""), fs::perms::all, fs::perm_options::add);
  fs::permissions(lab.path("pool"), c.pool_mode);

  const ProgramResult second = lab.Burnline(
      kBlankBoard, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  EXPECT_EQ(second.exit_code, 1) << second.err;
  EXPECT_EQ(second.err, c.errors);
  EXPECT_TRUE(lab.BoardIsBlank()) << second.out;
  EXPECT_EQ(ReadFile(lab.path("pool/addr.log")), "02-00-5e-10-00-00\n");
  EXPECT_FALSE(FileExists(lab.path("pool/addr.pending")));

  const ProgramResult first = lab.Burnline(kBlankBoard);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_NE(first.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos)
      << first.out;
  EXPECT_EQ(ReadFile(lab.path("pool/addr.log")), "02-00-5e-10-00-01\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lab, PoolOfAnotherUser,
    ::testing::Values(
        SharedFolderCase{"sticky folder, addr.log of the first user", kSticky, false,
                         "Error : This user cannot replace pool/addr.log: its folder is sticky "
                         "and the file belongs\n"
                         "        to another user (uid 0), so a board programmed now could not "
                         "be accounted for.\n"
                         "        Stations that share a pool folder must run as one user, or "
                         "share it through\n"
                         "        a group, without the sticky bit (chmod 2775).\n"},
        SharedFolderCase{"open folder, log.txt of the first user", fs::perms::all, true,
                         "Error : This user cannot write to log.txt (pool/log.txt): a board "
                         "programmed now could not be logged.\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// --- What a record left in flight says -------------------------------------------

// A run killed after it saved the record of its address and before the
// first word went to the SROM leaves the record saying so: the address was
// not used, and the next board gets it.
TEST(AddressInFlight, AnAddressWhoseWriteNeverBeganIsGivenOut) {
  PoolLab lab;
  WriteFile(lab.path("addr.pending"), "02-00-5e-10-00-00\n02-00-5e-10-00-01\nreserved\n");
  const ProgramResult result = lab.Burnline(kBlankBoard);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err,
            "Warning : A previous run stopped before it began to write the address "
            "02-00-5e-10-00-00\n"
            "          to an SROM. That address was not used; addr.log holds 02-00-5e-10-00-00.\n");
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(ReadFile(lab.path("addr.log")), "02-00-5e-10-00-01\n");
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

// A board written and verified whose bookkeeping then failed (here log.txt
// may not grow: a full disk or a quota): the next run says that the board
// was written and its records were not finished, not that the run stopped
// during the write.
TEST(AddressInFlight, ABoardWrittenBeforeItsRecordsFailedIsReportedAsWritten) {
  PoolLab lab;
  // log.txt beyond the limit the run is given (8 blocks: 4K in dash, 8K in
  // bash): its line cannot be appended.
  WriteFile(lab.path("log.txt"),
            "This is a log file of SROM blasting operations using BURNLINE.EXE\n\n" +
                std::string(20000, '-') + "\n");
  const ProgramResult full =
      lab.Burnline(kBlankBoard, {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\""});
  EXPECT_EQ(full.exit_code, 1) << full.err;
  EXPECT_EQ(full.err, "Error : Unable to open text log file for update\n");
  srom::SromImage board = lab.Board();
  EXPECT_NE(srom::CheckCRC(board), 0);

  const ProgramResult next = lab.Burnline(kProgrammedBoard, {}, "yn");
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(next.err,
            "Warning : A previous run wrote and verified the address 02-00-5e-10-00-00 of "
            "addr.log on an SROM\n"
            "          but stopped before its records were complete. That address counts as\n"
            "          used; addr.log now holds 02-00-5e-10-00-01, and log.txt may lack that "
            "board's line.\n");
  EXPECT_NE(next.out.find("Address 02-00-5e-10-00-01 written to SROM #4.\n"), std::string::npos)
      << next.out;
  EXPECT_EQ(ReadFile(lab.path("addr.log")), "02-00-5e-10-00-02\n");
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

}  // namespace
