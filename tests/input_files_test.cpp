// burnline and srominfo on a copy of the bundled lab, given files as a
// careless or hostile operator gives them: FIFOs that no one writes, links to
// an endless device, directories, files far longer than any of their kind,
// and dump files that name the files a station keeps. Every run has a time
// limit: a program that waits on a FIFO fails its test instead of holding
// the suite.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/lab_copy.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeLimitSeconds = 20;
constexpr const char* kFirstFree = "02-00-5e-10-00-00";
constexpr const char* kBigTemplate = "templates/qs6950-4k.txt";

ProgramResult Burnline(const LabCopy& lab, const std::vector<std::string>& args,
                       const std::string& input = "") {
  ProgramRun run = lab.BurnlineRun(args, input);
  run.timeout_seconds = kTimeLimitSeconds;
  return RunProgram(run);
}

void MakeFifo(const std::string& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}
void LinkToZero(const std::string& path) {
  fs::create_symlink("/dev/zero", path);
}

// A file's contents, short enough to show when a test fails.
std::string Digest(const std::string& text) {
  return std::to_string(text.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(text));
}

// Every file under the lab with what it holds (a link: where it points), to
// tell that a run changed nothing and left nothing behind.
std::map<std::string, std::string> Files(const LabCopy& lab) {
  std::map<std::string, std::string> files;
  const fs::path root = lab.path(".");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = Digest(ReadFile(entry.path().string()));
    } else if (entry.is_fifo()) {
      files[name] = "(FIFO)";
    } else if (entry.is_directory()) {
      files[name] = "(folder)";
    }
  }
  return files;
}

// The 4K board of the lab (SROM #1 while blank) as the bundled 4K template
// programs it with the first free address.
std::string ReferenceBoard() {
  static const std::string board = [] {
    LabCopy lab;
    const ProgramResult result = Burnline(lab, {"srom=1", std::string("template=") + kBigTemplate});
    EXPECT_EQ(result.err, "");
    return ReadFile(lab.path("qs6950.srom"));
  }();
  return board;
}

// --- A template longer than the largest image -----------------------------------

struct LongTemplateCase {
  const char* name;
  std::function<std::string(const std::string& image)> text;
  bool programmed;
};

void PrintTo(const LongTemplateCase& c, std::ostream* os) {
  *os << c.name;
}

class LongTemplate : public ::testing::TestWithParam<LongTemplateCase> {};

// A template with more than 512 byte pairs is read as its first 512 bytes, a
// 4K image, as the editor reads it; only a file whose 512th byte lies beyond
// the megabyte that is read of it is of no legal size.
TEST_P(LongTemplate, IsReadAsItsFirst512Bytes) {
  const LongTemplateCase& c = GetParam();
  LabCopy lab;
  WriteFile(lab.path("templates/t.txt"), c.text(ReadFile(lab.path(kBigTemplate))));
  WriteFile(lab.path("templates/t.top"), ReadFile(lab.path("templates/qs6950-4k.top")));
  const ProgramResult result = Burnline(lab, {"srom=1", "template=templates/t.txt"});
  if (c.programmed) {
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(std::string("Address ") + kFirstFree + " written to SROM #1.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(ReadFile(lab.path("qs6950.srom")), ReferenceBoard());
  } else {
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err,
              "Error : Template file templates/t.txt is of illegal size.\n"
              "Error : SROM #1 was not programmed as asked.\n");
    EXPECT_EQ(result.out.find("written to SROM"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");
  }
}

const std::string kMegabytes((std::size_t{1} << 20) + 100, ' ');

INSTANTIATE_TEST_SUITE_P(
    Templates, LongTemplate,
    ::testing::Values(
        LongTemplateCase{"OneBytePairMore", [](const std::string& t) { return t + "00\n"; }, true},
        LongTemplateCase{"ADumpAppendedTwice", [](const std::string& t) { return t + t; }, true},
        LongTemplateCase{"MegabytesOfCommentAfterTheImage",
                         [](const std::string& t) { return t + ";" + kMegabytes + "\n"; }, true},
        LongTemplateCase{"MegabytesOfBlanksBeforeTheImage",
                         [](const std::string& t) { return kMegabytes + t; }, false}),
    [](const auto& info) { return info.param.name; });

// --- Input files that are no regular files ---------------------------------------

struct NoFileCase {
  const char* name;
  const char* file;  // the lab's file that is replaced
  void (*make)(const std::string& path);
  std::vector<std::string> args;
  std::string err;
  std::optional<int> exit_code;  // when the whole run is refused
};

void PrintTo(const NoFileCase& c, std::ostream* os) {
  *os << c.name;
}

class NoRegularInputFile : public ::testing::TestWithParam<NoFileCase> {};

// Refused with a line that names it, at once: nothing waits for a writer of
// a FIFO or reads an endless device, the board is not touched and the
// address range is as it was (and its lock free for the next run).
TEST_P(NoRegularInputFile, IsRefusedAtOnce) {
  const NoFileCase& c = GetParam();
  LabCopy lab;
  WriteFile(lab.path("templates/t.txt"), ReadFile(lab.path(kBigTemplate)));
  WriteFile(lab.path("templates/t.top"), ReadFile(lab.path("templates/qs6950-4k.top")));
  fs::remove(lab.path(c.file));
  c.make(lab.path(c.file));
  const ProgramResult result = Burnline(lab, c.args, "yy");
  ASSERT_NE(result.exit_code, -1) << "killed after waiting " << kTimeLimitSeconds << " s";
  if (c.exit_code) {
    EXPECT_EQ(result.exit_code, *c.exit_code);
  }
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out.find("written to SROM"), std::string::npos) << result.out;
  if (std::string(c.file) != "addr.log") {
    EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");
  }
  EXPECT_FALSE(FileExists(lab.path("log.txt")));
}

const std::vector<std::string> kTemplateArgs = {"srom=1", "template=templates/t.txt"};
const std::vector<std::string> kBigTemplateArgs = {"srom=1",
                                                   std::string("template=") + kBigTemplate};

std::vector<std::string> With(std::vector<std::string> args, const std::string& more) {
  args.push_back(more);
  return args;
}

const char kUnableAddrMax[] =
    "Error : Unable to open addr.max.\n"
    "\nError : Cannot get max address from log.\nCreate addr.max file with max address.\n";

INSTANTIATE_TEST_SUITE_P(
    Files, NoRegularInputFile,
    ::testing::Values(
        NoFileCase{"TemplateFifo", "templates/t.txt", MakeFifo, kTemplateArgs,
                   "Error : templates/t.txt is not a regular file.\n"
                   "Error : Unable to open template file templates/t.txt.\n"
                   "Error : SROM #1 was not programmed as asked.\n",
                   2},
        NoFileCase{"TemplateDevZero", "templates/t.txt", LinkToZero, kTemplateArgs,
                   "Error : templates/t.txt is not a regular file.\n"
                   "Error : Unable to open template file templates/t.txt.\n"
                   "Error : SROM #1 was not programmed as asked.\n",
                   2},
        NoFileCase{"TopologyFifo", "templates/t.top", MakeFifo, kTemplateArgs,
                   "Error : templates/t.top is not a regular file.\nUnable to open topology file\n"
                   "Error : SROM #1 was not programmed as asked.\n",
                   2},
        NoFileCase{"TopologyDevZero", "templates/t.top", LinkToZero, kTemplateArgs,
                   "Error : templates/t.top is not a regular file.\nUnable to open topology file\n"
                   "Error : SROM #1 was not programmed as asked.\n",
                   2},
        NoFileCase{"AddrMaxFifo", "addr.max", MakeFifo, kBigTemplateArgs,
                   std::string("Error : addr.max is not a regular file.\n") + kUnableAddrMax, 1},
        NoFileCase{"AddrMaxDevZero", "addr.max", LinkToZero, kBigTemplateArgs,
                   std::string("Error : addr.max is not a regular file.\n") + kUnableAddrMax, 1},
        NoFileCase{"AddrLogFifo", "addr.log", MakeFifo, kBigTemplateArgs,
                   "Error : addr.log is not a regular file.\nError : Unable to open addr.log.\n"
                   "Change the addr.log file to hold first address, for future use.\n",
                   1},
        NoFileCase{"AddrPendingFifo", "addr.pending", MakeFifo, kBigTemplateArgs,
                   "Error : addr.pending is not a regular file.\n"
                   "Error : addr.pending is left from an interrupted run but cannot be read.\n"
                   "        Check which addresses were used, correct addr.log and remove "
                   "addr.pending.\n",
                   1},
        NoFileCase{"EthernetTuplesDevZero", "tuples/e.txt", LinkToZero,
                   With(kBigTemplateArgs, "/ethernet_tuples=tuples/e.txt"),
                   "Error : tuples/e.txt is not a regular file.\n"
                   "Error : Unable to open ethernet tuples file\n",
                   1},
        NoFileCase{"EthernetTuplesFifo", "tuples/e.txt", MakeFifo,
                   With(kBigTemplateArgs, "/ethernet_tuples=tuples/e.txt"),
                   "Error : tuples/e.txt is not a regular file.\n"
                   "Error : Unable to open ethernet tuples file\n",
                   1},
        NoFileCase{"ModemTuplesDevZero", "tuples/m.txt", LinkToZero,
                   With(With(kBigTemplateArgs, "/ethernet_tuples=tuples/ethernet.txt"),
                        "/modem_tuples=tuples/m.txt"),
                   "Error : tuples/m.txt is not a regular file.\n"
                   "Error : Unable to open modem tuples file\n",
                   1}),
    [](const auto& info) { return info.param.name; });

// The lock of the address files is a lock, whatever the file: a FIFO of
// that name is opened without waiting and locked like any other.
TEST(AddressLock, AFifoInPlaceOfTheLockFileHoldsNoRunUp) {
  LabCopy lab;
  MakeFifo(lab.path("addr.lock"));
  const ProgramResult result = Burnline(lab, kBigTemplateArgs);
  ASSERT_NE(result.exit_code, -1) << "killed after waiting " << kTimeLimitSeconds << " s";
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find(std::string("Address ") + kFirstFree + " written to SROM #1.\n"),
            std::string::npos)
      << result.out;
}

// A tuples file of 256 gigabytes (a sparse file, no disk used) is not read
// to its end: past the megabyte read of it, it holds more than any SROM. A
// read to its end would outlast the run's time limit many times over.
TEST(TuplesFile, OneOfHundredsOfGigabytesIsTooLongWithoutBeingRead) {
  LabCopy lab;
  WriteFile(lab.path("tuples/big.txt"), "");
  std::error_code error;
  fs::resize_file(lab.path("tuples/big.txt"), std::uintmax_t{1} << 38, error);
  ASSERT_FALSE(error) << error.message();
  const ProgramResult result =
      Burnline(lab, With(kBigTemplateArgs, "/ethernet_tuples=tuples/big.txt"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Error : Ethernet tuples too long to fit into SROM\n");
  EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");
}

// The decoding report reads image and topology files as the editor's Load
// does: a FIFO or a device is named, not waited for.
TEST(SrominfoFiles, NoRegularFileIsReadForTheReport) {
  struct Case {
    const char* name;
    const char* replaced;
    void (*make)(const std::string& path);
    const char* message;
  };
  const Case cases[] = {
      {"image FIFO", "t.txt", MakeFifo, "error: File is not a regular file\n"},
      {"image /dev/zero", "t.txt", LinkToZero, "error: File is not a regular file\n"},
      {"topology FIFO", "t.top", MakeFifo, "error: Topology file is not a regular file\n"},
      {"topology /dev/zero", "t.top", LinkToZero, "error: Topology file is not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabCopy lab;
    WriteFile(lab.path("t.txt"), ReadFile(lab.path("templates/qs6700.txt")));
    WriteFile(lab.path("t.top"), ReadFile(lab.path("templates/qs6700.top")));
    fs::remove(lab.path(c.replaced));
    c.make(lab.path(c.replaced));
    const ProgramResult result = RunProgram({.program = SROMINFO_PATH,
                                             .args = {lab.path("t.txt")},
                                             .timeout_seconds = kTimeLimitSeconds});
    ASSERT_NE(result.exit_code, -1) << "killed after waiting " << kTimeLimitSeconds << " s";
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
  }
}

// --- Dump files --------------------------------------------------------------------

// A copy of the lab whose blank 93C66 has its image file already, as the
// first run's grouping marks leave it: a dump run changes no file by itself.
class DumpLab : public LabCopy {
 public:
  DumpLab() {
    std::string blank;
    for (int i = 0; i < 512; ++i) blank += "ff\n";
    WriteFile(path("qs6950.srom"), blank);
  }
};

struct KeptFileCase {
  const char* name;
  std::function<void(const LabCopy&)> make;  // makes the name the dump is given
  std::function<std::string(const LabCopy&)> dumpfile;
  std::function<std::string(const LabCopy&)> what;
};

void PrintTo(const KeptFileCase& c, std::ostream* os) {
  *os << c.name;
}

class DumpOverAKeptFile : public ::testing::TestWithParam<KeptFileCase> {};

// A dump never replaces a file that the station keeps or runs on, whatever
// name reaches it: the run is refused with a message that says which file
// it is, and every file of the station is as it was.
TEST_P(DumpOverAKeptFile, IsRefusedAndEveryFileKept) {
  const KeptFileCase& c = GetParam();
  DumpLab lab;
  WriteFile(lab.path("log.txt"), "This is a log file of SROM blasting operations\n");
  if (c.make) c.make(lab);
  const auto before = Files(lab);
  const std::string dumpfile = c.dumpfile(lab);
  const ProgramResult result = Burnline(lab, {"/dump=2", "dumpfile=" + dumpfile});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Error : " + dumpfile + " is " + c.what(lab) +
                            ";\n        the SROM dump is not written over it.\n");
  EXPECT_EQ(Files(lab), before);
}

// A text that does not depend on where the lab is.
std::function<std::string(const LabCopy&)> Is(const std::string& text) {
  return [text](const LabCopy&) { return text; };
}
std::string Image(const LabCopy& lab, const std::string& srom) {
  return "the image file " + lab.path(srom + ".srom") + " of simulated SROM " + srom;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DumpOverAKeptFile,
    ::testing::Values(
        KeptFileCase{"AddrLog", nullptr, Is("addr.log"), Is("the address log addr.log")},
        KeptFileCase{"AddrMax", nullptr, Is("addr.max"), Is("the maximum address file addr.max")},
        KeptFileCase{"TextLog", nullptr, Is("log.txt"), Is("the operation log log.txt")},
        KeptFileCase{"AddrLockNotMadeYet", nullptr, Is("addr.lock"),
                     Is("the address lock addr.lock")},
        KeptFileCase{"AddrPendingNotMadeYet", nullptr, Is("addr.pending"),
                     Is("the record of the address in flight addr.pending")},
        KeptFileCase{"MachineFile", nullptr, Is("machine.json"),
                     [](const LabCopy& lab) {
                       return "the simulated machine's file " + lab.path("machine.json");
                     }},
        KeptFileCase{"SromImage", nullptr, Is("qs6700.srom"),
                     [](const LabCopy& lab) { return Image(lab, "qs6700"); }},
        KeptFileCase{"SromImageByItsFullPath", nullptr,
                     [](const LabCopy& lab) { return lab.path("qs6900.srom"); },
                     [](const LabCopy& lab) { return Image(lab, "qs6900"); }},
        KeptFileCase{"PathThroughAnotherFolder", nullptr, Is("templates/../addr.log"),
                     Is("the address log addr.log")},
        KeptFileCase{
            "SymbolicLinkToTheAddressLog",
            [](const LabCopy& lab) { fs::create_symlink("addr.log", lab.path("copy.txt")); },
            Is("copy.txt"), Is("the address log addr.log")},
        KeptFileCase{"HardLinkToTheMaximum",
                     [](const LabCopy& lab) {
                       fs::create_hard_link(lab.path("addr.max"), lab.path("copy.txt"));
                     },
                     Is("copy.txt"), Is("the maximum address file addr.max")},
        KeptFileCase{"LinkToALogNotMadeYet",
                     [](const LabCopy& lab) {
                       fs::remove(lab.path("log.txt"));
                       fs::create_symlink("../log.txt", lab.path("templates/log"));
                     },
                     Is("templates/log"), Is("the operation log log.txt")},
        KeptFileCase{"LinkToAnSromImageFromAnotherFolder",
                     [](const LabCopy& lab) {
                       fs::create_symlink("../qs6601.srom", lab.path("templates/out.txt"));
                     },
                     Is("templates/out.txt"),
                     [](const LabCopy& lab) { return Image(lab, "qs6601"); }}),
    [](const auto& info) { return info.param.name; });

// Through a symbolic link the file the link names takes the dump, whole,
// with its access rights; the link stays, and nothing else is left.
TEST(Dump, ThroughALinkTheFileItNamesIsReplaced) {
  DumpLab lab;
  WriteFile(lab.path("templates/board.txt"), "old\n");
  fs::permissions(lab.path("templates/board.txt"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("templates/board.txt", lab.path("dump.txt"));
  auto expected = Files(lab);
  const ProgramResult result = Burnline(lab, {"/dump=2", "dumpfile=dump.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "Contents of SROM #2 written to file dump.txt.\n");
  expected["templates/board.txt"] = Digest(ReadFile(lab.path("qs6700.srom")));
  EXPECT_EQ(Files(lab), expected);
  EXPECT_EQ(fs::status(lab.path("templates/board.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A dump goes into a regular file only: a FIFO would hold the run until a
// reader came, and a device or a folder is no dump file.
TEST(Dump, NoRegularFileTakesADump) {
  DumpLab lab;
  MakeFifo(lab.path("fifo"));
  LinkToZero(lab.path("zero"));
  for (const std::string name : {"fifo", "zero", "templates"}) {
    const auto before = Files(lab);
    const ProgramResult result = Burnline(lab, {"/dump=2", "dumpfile=" + name});
    ASSERT_NE(result.exit_code, -1) << "killed after waiting " << kTimeLimitSeconds << " s";
    EXPECT_EQ(result.exit_code, 1) << name;
    EXPECT_EQ(result.err, "Error : " + name +
                              " is not a regular file.\nError : Unable to open file " + name +
                              " to write to.\n");
    EXPECT_EQ(Files(lab), before) << name;
  }
}

// A small file system of its own (tmpfs, which needs root to mount), taken
// away again with the test.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& path) : path_(path) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A full disk fails the dump and leaves the file it would have replaced as
// it was, with no part of the dump beside it.
TEST(Dump, AFullDiskLeavesTheOldFileWhole) {
  DumpLab lab;
  const SmallFileSystem disk(lab.path("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  WriteFile(lab.path("disk/dump.txt"), "old\n");
  {
    std::FILE* filler = std::fopen(lab.path("disk/filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    const std::string block(1024, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  const std::string filler = ReadFile(lab.path("disk/filler"));
  const ProgramResult result = Burnline(lab, {"/dump=1", "dumpfile=disk/dump.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.err.ends_with("Error : Unable to write SROM dump to file disk/dump.txt.\n"))
      << result.err;
  EXPECT_EQ(ReadFile(lab.path("disk/dump.txt")), "old\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(lab.path("disk")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dump.txt", "filler"}));
}

}  // namespace
