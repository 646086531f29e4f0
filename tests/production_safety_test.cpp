// The production programmer on a copy of the bundled lab, run as a station
// would run it, against the faults a production line throws at it: writes
// that fail part-way, address files shared through links, closed standard
// input, read-only template sets, boards of several controllers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/crc.h"
#include "common/image_file.h"
#include "common/utildefs.h"
#include "support/lab_copy.h"
#include "support/run_program.h"

using namespace srom;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

IeeeAddr AddressOf(const SromImage& image) {
  IeeeAddr address{};
  std::copy_n(image.begin() + 20, 6, address.begin());
  return address;
}

std::string Text(const IeeeAddr& a) {
  char text[32];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4],
                a[5]);
  return text;
}

constexpr const char* kFirstFree = "02-00-5e-10-00-00";

// --- A write that fails part-way -------------------------------------------

struct FailedWriteCase {
  const char* name;
  int failing_word;
  std::vector<std::string> args;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

// The 4K board (SROM #1) with one word that never programs: after the run
// the board must not hold a valid image carrying the address that addr.log
// still offers, and the next board must not receive an address already on
// another valid board.
TEST_P(FailedWrite, LeavesNoValidImageWithTheAddressHandedOutAgain) {
  const FailedWriteCase& c = GetParam();
  LabCopy lab;
  lab.SetSromFaults("qs6950", json::array({{{"fail_write_at_word", c.failing_word}}}));
  const ProgramResult result = lab.Burnline(c.args);
  EXPECT_EQ(result.exit_code, 2) << result.err;
  EXPECT_NE(result.err.find("Error during write.\nError : SROM #1 was not programmed as asked.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");

  std::size_t bytes = 0;
  const SromImage board = lab.Srom("qs6950.srom", &bytes);
  ASSERT_EQ(bytes, kBigSromBytes);
  SromImage checked = board;
  checked.BigSROM = 1;
  const bool valid = CheckCRC(checked) != 0;
  EXPECT_FALSE(valid && Text(AddressOf(board)) == kFirstFree)
      << c.name << ": the failed board holds a valid image with " << Text(AddressOf(board));
}

INSTANTIATE_TEST_SUITE_P(
    Lab, FailedWrite,
    ::testing::Values(
        FailedWriteCase{
            "plain 4K after the CRC word", 100, {"srom=1", "template=templates/qs6950-4k.txt"}},
        FailedWriteCase{
            "plain 4K at the last word", 255, {"srom=1", "template=templates/qs6950-4k.txt"}},
        FailedWriteCase{"Magic Packet layout after its CRC word",
                        48,
                        {"srom=1", "template=templates/qs6950-magic.txt", "/magic_format"}},
        FailedWriteCase{"Magic Packet layout in the block",
                        250,
                        {"srom=1", "template=templates/qs6950-magic.txt", "/magic_format"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Once the fault is gone, the same board is programmed with the address
// that the failed run did not use, and it is valid.
TEST(FailedWriteThenGood, TheNextRunGivesTheUnusedAddressToAValidBoard) {
  LabCopy lab;
  lab.SetSromFaults("qs6950", json::array({{{"fail_write_at_word", 100}}}));
  lab.Burnline({"srom=1", "template=templates/qs6950-4k.txt"});
  lab.SetSromFaults("qs6950", json::array());
  // The failed board does not pass for programmed: no question is asked.
  const ProgramResult result = lab.Burnline({"srom=1", "template=templates/qs6950-4k.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.find("already in a correct format"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos)
      << result.out;
  SromImage board = lab.Srom("qs6950.srom");
  board.BigSROM = 1;
  EXPECT_NE(CheckCRC(board), 0);
  EXPECT_EQ(Text(AddressOf(board)), kFirstFree);
  EXPECT_EQ(ReadFile(lab.path("addr.log")), "02-00-5e-10-00-01\n");
}

// --- Stations sharing one pool through links --------------------------------

// Two stations whose address files and log are links into one pool folder:
// each run writes through the links, the pool advances for both, and the
// lock and the in-flight record are the pool's.
TEST(SharedPool, StationsLinkedToOnePoolNeverHandOutAnAddressTwice) {
  LabCopy lab;
  const std::string pool = lab.path("pool");
  fs::create_directory(pool);
  fs::rename(lab.path("addr.log"), pool + "/addr.log");
  fs::rename(lab.path("addr.max"), pool + "/addr.max");
  for (const char* station : {"a", "b"}) {
    const std::string dir = lab.path(station);
    fs::create_directory(dir);
    fs::create_symlink("../pool/addr.log", dir + "/addr.log");  // relative to the link
    fs::create_symlink(pool + "/addr.max", dir + "/addr.max");
    fs::create_symlink("../pool/log.txt", dir + "/log.txt");  // not there yet
  }
  const std::string templates = lab.path("templates");
  const ProgramResult first =
      lab.Burnline({"srom=4", "template=" + templates + "/qs6900.txt"}, "yn", lab.path("a"));
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_NE(first.out.find("Address 02-00-5e-10-00-00 written to SROM #4.\n"), std::string::npos)
      << first.out;
  const ProgramResult second =
      lab.Burnline({"srom=1", "template=" + templates + "/qs6950-4k.txt"}, "", lab.path("b"));
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(second.out.find("Address 02-00-5e-10-00-02 written to SROM #1.\n"), std::string::npos)
      << second.out;

  EXPECT_EQ(ReadFile(pool + "/addr.log"), "02-00-5e-10-00-03\n");
  for (const char* station : {"a", "b"}) {
    const std::string dir = lab.path(station);
    EXPECT_TRUE(fs::is_symlink(dir + "/addr.log")) << station;
    EXPECT_TRUE(fs::is_symlink(dir + "/log.txt")) << station;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/addr.lock"))) << station;
  }
  EXPECT_TRUE(FileExists(pool + "/addr.lock"));
  const std::string log = ReadFile(pool + "/log.txt");
  EXPECT_NE(log.find("02-00-5e-10-00-02  Quillon Semiconductor QS6950"), std::string::npos) << log;
  EXPECT_NE(log.find("02-00-5e-10-00-00  SROM shared by 2 boards"), std::string::npos) << log;
}

// A run that died with an address in flight is settled by the other station:
// the record lies in the pool.
TEST(SharedPool, AnAddressLeftInFlightIsSettledFromEveryStation) {
  LabCopy lab;
  const std::string pool = lab.path("pool");
  fs::create_directory(pool);
  fs::rename(lab.path("addr.log"), pool + "/addr.log");
  fs::rename(lab.path("addr.max"), pool + "/addr.max");
  WriteFile(pool + "/addr.pending", "02-00-5e-10-00-00\n02-00-5e-10-00-01\n");
  fs::create_symlink("pool/addr.log", lab.path("addr.log"));
  fs::create_symlink("pool/addr.max", lab.path("addr.max"));
  const ProgramResult result = lab.Burnline({"srom=1", "template=templates/qs6950-4k.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("Warning : A previous run stopped while the address 02-00-5e-10-00-00"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-01 written to SROM #1.\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(ReadFile(pool + "/addr.log"), "02-00-5e-10-00-02\n");
  EXPECT_FALSE(FileExists(pool + "/addr.pending"));
  EXPECT_TRUE(fs::is_symlink(lab.path("addr.log")));
}

// --- Standard input closed ---------------------------------------------------

// A scheduler that starts the run with standard input closed: the questions
// read the end of the input (No), never a file the program opened.
TEST(ClosedStandardInput, AValidBoardIsNotOverwrittenWithoutConsent) {
  LabCopy lab;
  const std::string before = ReadFile(lab.path("qs6700.srom"));
  ProgramRun run;
  run.program = "/bin/sh";
  run.args = {"-c", std::string("exec \"$0\" srom=2 template=templates/qs6700.txt <&-"),
              BURNLINE_PATH};
  run.cwd = lab.path("");
  run.env["SROM_MACHINE"] = lab.path("machine.json");
  run.unset_env = {"SROM_MACHINE_TRACE"};
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("SROM #2 : ROM is already in a correct format.\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("written to SROM"), std::string::npos) << result.out;
  EXPECT_EQ(ReadFile(lab.path("qs6700.srom")), before);
  EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");
}

// --- Every address of a board ------------------------------------------------

// The two-port board (SROM #4) takes two addresses; the second one must not
// be a multicast address either.
TEST(BoardAddresses, TheSecondControllersAddressIsCheckedForMulticast) {
  LabCopy lab;
  WriteFile(lab.path("addr.log"), "00-ff-ff-ff-ff-ff\n");
  WriteFile(lab.path("addr.max"), "02-00-00-00-00-00\n");
  const std::string before = ReadFile(lab.path("qs6900.srom"));
  const ProgramResult result = lab.Burnline({"srom=4", "template=templates/qs6900.txt"}, "yn");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Error : Illegal address (Multicast) : 01-00-00-00-00-00"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(lab.path("qs6900.srom")), before);
  EXPECT_EQ(ReadFile(lab.path("addr.log")), "00-ff-ff-ff-ff-ff\n");
}

// With /token_format addr.log steps in Token Ring order, which does not
// reserve the IEEE addresses a board's further controllers take: such a
// board is refused before it takes an address.
TEST(BoardAddresses, TokenRingOrderIsRefusedForABoardOfTwoControllers) {
  LabCopy lab;
  const std::string before = ReadFile(lab.path("qs6900.srom"));
  const ProgramResult result =
      lab.Burnline({"srom=4", "template=templates/qs6900.txt", "/token_format"}, "yn");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("Error : /token_format cannot be used for a board of 2 controllers:\n"
                            "        their further addresses are not reserved in addr.log.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(lab.path("qs6900.srom")), before);
  EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");
  EXPECT_FALSE(FileExists(lab.path("log.txt")));
}

// --- A read-only template set ------------------------------------------------

// Templates in a folder the operator may only read (here run as an
// unprivileged user): the topology file is only read.
TEST(ReadOnlyTemplates, ABoardIsProgrammedFromThem) {
  LabCopy lab;
  // Everything the run writes stays writable for the user it runs as.
  for (const auto& entry : fs::recursive_directory_iterator(lab.path("")))
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(lab.path(""), fs::perms::all, fs::perm_options::add);
  for (const auto& entry : fs::directory_iterator(lab.path("templates")))
    fs::permissions(entry.path(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(lab.path("templates"), fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
  ProgramRun run;
  run.program = "/usr/bin/setpriv";
  run.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
              BURNLINE_PATH,   "srom=1",        "template=templates/qs6950-4k.txt"};
  run.cwd = lab.path("");
  run.env["SROM_MACHINE"] = lab.path("machine.json");
  run.unset_env = {"SROM_MACHINE_TRACE"};
  const ProgramResult result = RunProgram(run);
  fs::permissions(lab.path("templates"), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("Unable to open topology file"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos)
      << result.out;
}

// --- Tuples files ------------------------------------------------------------

struct TuplesRefusal {
  const char* name;
  std::vector<std::string> args;
  std::string tuples;  // written to tuples/long.txt
  int exit_code;
  std::string errors;
  std::string template_name = "templates/qs6950-4k.txt";
};

void PrintTo(const TuplesRefusal& c, std::ostream* os) {
  *os << c.name;
}

class TuplesCheckedFirst : public ::testing::TestWithParam<TuplesRefusal> {};

// Every tuples file is checked before the first SROM is touched, with the
// message and exit code that programming the SROM would give: no board is
// programmed and no address is used.
TEST_P(TuplesCheckedFirst, BeforeTheFirstSromIsTouched) {
  const TuplesRefusal& c = GetParam();
  LabCopy lab;
  WriteFile(lab.path("tuples/long.txt"), c.tuples);
  // The 4K template with a modem tuples offset of 136 (pointer byte 6 = 51h).
  std::string modem = ReadFile(lab.path("templates/qs6950-4k.txt"));
  modem.replace(6 * 3, 2, "51");
  WriteFile(lab.path("templates/modem.txt"), modem);
  WriteFile(lab.path("templates/modem.top"), ReadFile(lab.path("templates/qs6950-4k.top")));
  std::vector<std::string> args = {"srom=1", "template=" + c.template_name};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramResult result = lab.Burnline(args);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(result.err, c.errors);
  EXPECT_EQ(result.out.find("written to SROM"), std::string::npos) << result.out;
  // The blank part is still blank (discovery's marks are taken back).
  if (FileExists(lab.path("qs6950.srom"))) {
    const SromImage board = lab.Srom("qs6950.srom");
    EXPECT_TRUE(std::all_of(board.begin(), board.end(), [](auto b) { return b == 0xFF; }));
  }
  EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");
}

std::string Pairs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "01\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Lab, TuplesCheckedFirst,
    ::testing::Values(
        TuplesRefusal{"mistyped name",
                      {"/ethernet_tuples=tuples/ethernt.txt"},
                      "",
                      1,
                      "Error : Unable to open ethernet tuples file\n"},
        TuplesRefusal{"mistyped modem name",
                      {"/ethernet_tuples=tuples/ethernet.txt", "/modem_tuples=tuples/modm.txt"},
                      "",
                      1,
                      "Error : Unable to open modem tuples file\n"},
        // A refusal of the whole run: nothing was programmed, exit code 1.
        TuplesRefusal{"modem without Ethernet",
                      {"/modem_tuples=tuples/long.txt"},
                      Pairs(4),
                      1,
                      "Error : You must provide ethernet tuples.\n"},
        TuplesRefusal{"too long at its offset",
                      {"/ethernet_tuples=tuples/long.txt"},
                      Pairs(400),
                      1,
                      "Error : Ethernet tuples too long to fit into SROM\n"},
        TuplesRefusal{"onto the Magic Packet block",
                      {"/ethernet_tuples=tuples/long.txt", "/magic_format"},
                      Pairs(360),
                      1,
                      "Error : Ethernet tuples would overwrite the Magic Packet block at offset "
                      "1e0h\n"},
        // A 1K template's block moves to 480-511 of the 4K part: 128 + 353
        // bytes reach it.
        TuplesRefusal{"onto the block of a 1K Magic Packet template",
                      {"/ethernet_tuples=tuples/long.txt", "/magic_format"},
                      Pairs(353),
                      1,
                      "Error : Ethernet tuples would overwrite the Magic Packet block at offset "
                      "1e0h\n",
                      "templates/qs6950-magic.txt"},
        TuplesRefusal{"colliding",
                      {"/ethernet_tuples=tuples/ethernet.txt", "/modem_tuples=tuples/long.txt"},
                      Pairs(4),
                      1,
                      "Error : Ethernet and Modem Tuples cannot colide.\n"
                      "Please correct template or tuples\n",
                      "templates/modem.txt"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A CardBus board whose SROM is a 1K part: the template is written, then
// the tuples go to the SROM write, which refuses them as beyond the part.
TEST(TuplesOn1KSrom, TheWriteRefusesThemWithItsOwnMessages) {
  LabCopy lab;
  json machine = lab.Machine();
  machine["sroms"]["qs6950"]["part"] = "93LC46B";
  lab.SetMachine(machine);
  const ProgramResult result = lab.Burnline(
      {"srom=1", "template=templates/qs6950-magic.txt", "/ethernet_tuples=tuples/ethernet.txt"});
  EXPECT_EQ(result.exit_code, 2) << result.err;
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.err,
            "Address or data length is too big for SROM\n"
            "Error during ethernet tuples write.\n"
            "Error : SROM #1 is of 1K size and has no room for tuples.\n"
            "Error : SROM #1 was not programmed as asked.\n");
}

// --- What a station script sees -------------------------------------------------

struct ExitCase {
  const char* name;
  json qs6700_faults;
  std::vector<std::string> args;
  std::string input;
  int tuples_pairs;  // written to tuples/long.txt
  int exit_code;
  std::string err_end;  // the end of standard error
  std::string addr_log;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

// `burnline ... && print-label` prints a label only for a board that ended
// programmed and verified, or was left alone by the operator's answer.
TEST_P(ExitStatus, TellsWhetherEveryBoardAskedForEndedAsAsked) {
  const ExitCase& c = GetParam();
  LabCopy lab;
  lab.SetSromFaults("qs6700", c.qs6700_faults);
  WriteFile(lab.path("tuples/long.txt"), Pairs(c.tuples_pairs));
  const ProgramResult result = lab.Burnline(c.args, c.input);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
  EXPECT_GE(result.err.size(), c.err_end.size());
  EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), c.err_end.size())),
            c.err_end)
      << result.err;
  EXPECT_EQ(ReadFile(lab.path("addr.log")), c.addr_log + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lab, ExitStatus,
    ::testing::Values(ExitCase{"a write that fails",
                               json::array({{{"fail_write_at_word", 5}}}),
                               {"srom=2", "template=templates/qs6700.txt"},
                               "yn",
                               0,
                               2,
                               "SROM did not end busy state in write command\nError during write.\n"
                               "Error : SROM #2 was not programmed as asked.\n",
                               kFirstFree},
                      ExitCase{"programmed",
                               json::array(),
                               {"srom=2", "template=templates/qs6700.txt"},
                               "yn",
                               0,
                               0,
                               "",
                               "02-00-5e-10-00-01"},
                      ExitCase{"left alone by the answer",
                               json::array(),
                               {"srom=2", "template=templates/qs6700.txt"},
                               "n",
                               0,
                               0,
                               "",
                               kFirstFree},
                      ExitCase{"no such SROM",
                               json::array(),
                               {"srom=5", "template=templates/qs6700.txt"},
                               "",
                               0,
                               1,
                               "",
                               kFirstFree},
                      // Every SROM of the machine with one template: the others are not
                      // for it, the operator declines them; the write of the QS6700 fails.
                      ExitCase{"a run over every SROM that went past a failure",
                               json::array({{{"fail_write_at_word", 5}}}),
                               {"template=templates/qs6700.txt"},
                               "nynnn",
                               0,
                               2,
                               "Error : SROM #2 was not programmed as asked.\n",
                               kFirstFree},
                      // A 1K Magic Packet template's block moves to 480: 352 bytes of
                      // tuples from 128 end just before it.
                      ExitCase{"tuples up to the Magic Packet block",
                               json::array(),
                               {"srom=1", "template=templates/qs6950-magic.txt", "/magic_format",
                                "/ethernet_tuples=tuples/long.txt"},
                               "",
                               352,
                               0,
                               "",
                               "02-00-5e-10-00-01"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// --- The simulated part -------------------------------------------------------

// A simulated SROM whose image file cannot be saved (here: no temporary
// file can be made beside a name that long) has not been programmed.
TEST(SimulatedSrom, AFailedSaveIsAFailedWrite) {
  LabCopy lab;
  json machine = lab.Machine();
  const std::string image = std::string(246, 'a') + ".srom";
  machine["sroms"]["qs6950"]["image"] = image;
  lab.SetMachine(machine);
  const ProgramResult result = lab.Burnline({"srom=1", "template=templates/qs6950-4k.txt"});
  // The blank part reads unlike every other SROM, so grouping writes no
  // marks; the first word of the template fails.
  EXPECT_EQ(result.exit_code, 2) << result.err;
  EXPECT_NE(result.err.find("Warning : simulated SROM qs6950 could not be saved to "),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("SROM did not end busy state in write command\nError during write.\n"
                            "Error : SROM #1 was not programmed as asked.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out.find("written to SROM"), std::string::npos) << result.out;
  EXPECT_EQ(ReadFile(lab.path("addr.log")), std::string(kFirstFree) + "\n");
  EXPECT_FALSE(FileExists(lab.path("log.txt")));
  EXPECT_FALSE(FileExists(lab.path(image)));
}

// A part given no programming time at all still shows busy when first
// polled, so it can be programmed.
TEST(SimulatedSrom, APartWithTheShortestWriteCycleIsProgrammed) {
  for (const int cycle : {0, 1}) {
    LabCopy lab;
    json machine = lab.Machine();
    machine["sroms"]["qs6950"]["write_cycle_us"] = cycle;
    lab.SetMachine(machine);
    const ProgramResult result = lab.Burnline({"srom=1", "template=templates/qs6950-4k.txt"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err.find("SROM did not become busy"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos)
        << "write_cycle_us " << cycle << "\n"
        << result.out << result.err;
  }
}

}  // namespace
