// Discovery and grouping as the operator sees them: `burnline /map` and
// `/dump` on simulated machines, the SROMs left as they were, and the
// messages and exit codes of every failure on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "dev.h"
#include "support/sim_lab.h"

using namespace srom;

namespace {

// Runs the burnline program against simulated machines and compares its standard output, standard
// error, exit code and the SROM bytes it leaves behind. A test describes controllers and SROMs in
// a SimLab, calls Write() to put the machine file on disk, and then calls Burnline(), which needs
// that file. Controllers are wired to an SROM by its name, so two controllers giving the same name
// share one part. Expected maps are built from kHeader and Row() and compared with what MapOf()
// cuts out of the output. The Addresses tests call the library functions directly, and the
// RealMachine test runs the program without a simulated machine.
const IeeeAddr kAddress{0x02, 0x00, 0x5e, 0x10, 0x00, 0x01};

// The map from the header on (the banner comes before it).
std::string MapOf(const std::string& out) {
  // The header is the anchor, so anything printed before it, prompts included, drops out of the
  // comparison. Without a header the whole output comes back in a wrapper that cannot equal an
  // expected map, and the failure message then shows what the program did print.
  const auto at = out.find("SROM #   Quillon");
  return at == std::string::npos ? "(no map in: " + out + ")" : out.substr(at);
}

// A positive srom starts a new group with its number. Zero marks a further controller on the same
// SROM: nine blanks stand in for the six-digit number and its three spaces, so the remaining
// columns stay in line.
std::string Row(int srom, const char* name, int device, int bus) {
  char line[128];
  if (srom > 0)
    std::snprintf(line, sizeof line, "%6d   %7s   %23d   %10d\n", srom, name, device, bus);
  else
    std::snprintf(line, sizeof line, "         %7s   %23d   %10d\n", name, device, bus);
  return line;
}

// This must match the program's text byte for byte, and its first line must keep beginning with
// the string MapOf() searches for.
const std::string kHeader =
    "SROM #   Quillon Semiconductor   Dev Number   Bus Number\n"
    "------   ---------------------   ----------   ----------\n";

// The bytes run from 0x30 to 0xAF without wrapping, so all 128 differ. A byte that is lost,
// swapped or not put back after a probe therefore shows up in a comparison.
std::vector<std::uint8_t> Garbage() {
  std::vector<std::uint8_t> bytes(128);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x30 + i);
  return bytes;
}

TEST(Map, OneQs6700WithAValidSrom) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .device_id = "0009", .srom = "a"});
  lab.AddSrom({.name = "a", .image = ValidImage({0}, kAddress)});
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "QS6700", 4, 1));
  EXPECT_EQ(result.err, "");
}

// The table in the SROM lists devices 4 and 5, so both controllers fall into one group. Device 5,
// the last entry, carries the number, and device 4 follows with a blank number column.
TEST(Map, ATwoPortBoardIsOneSromWithTheLastTableEntryFirst) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddSrom({.name = "b", .image = ValidImage({4, 5}, kAddress)});
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "QS6900", 5, 1) + Row(0, "QS6900", 4, 1));
}

// The table lists devices 4 and 6, but the machine has 4 and 5. Although both controllers are
// wired to the same SROM, the map is expected to give them separate numbers, 1 and 2, in discovery
// order.
TEST(Map, ATableNamingAMissingDeviceLeavesEachControllerAlone) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "10", .srom = "b"});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "10", .srom = "b"});
  lab.AddSrom({.name = "b", .image = ValidImage({4, 6}, kAddress)});
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "QS6800", 4, 1) + Row(2, "QS6800", 5, 1));
}

TEST(Map, NamesEveryModelByItsRevision) {
  SimLab lab;
  const std::vector<std::pair<std::string, std::string>> ids = {
      {"0009", "00"}, {"0014", "11"}, {"0019", "1f"}, {"0019", "20"}, {"0019", "40"},
      {"0019", "41"}, {"0019", "48"}, {"0019", "49"}, {"0019", "50"}};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string name = "s" + std::to_string(i);
    lab.AddController({.bus = 0,
                       .device = static_cast<int>(i) + 1,
                       .device_id = ids[i].first,
                       .revision = ids[i].second,
                       .srom = name});
    lab.AddSrom({.name = name, .image = ValidImage({0}, kAddress)});
  }
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Discovery searches code by code; the map lists by discovery position.
  EXPECT_EQ(MapOf(result.out),
            kHeader + Row(1, "QS6700", 1, 0) + Row(2, "QS6601", 2, 0) + Row(3, "QS6800", 3, 0) +
                Row(4, "QS6900", 4, 0) + Row(5, "QS6950", 5, 0) + Row(6, "QS6950", 6, 0) +
                Row(7, "QS6950", 7, 0) + Row(8, "QS6950", 8, 0) + Row(9, "QS6900", 9, 0));
}

TEST(Map, AnExtraDeviceIdIsSearchedAndShownByItsCode) {
  SimLab lab;
  lab.AddController({.bus = 2, .device = 3, .device_id = "0025", .srom = "a"});
  lab.AddSrom({.name = "a", .image = ValidImage({0}, kAddress)});
  lab.Write();
  // The value is read as hexadecimal: cfid=25 finds the controller with ID 0025. As no model name
  // belongs to that ID, the name column shows ID=0025, which fills the same seven characters.
  auto result = lab.Burnline({"cfid=25", "/map"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "ID=0025", 3, 2));

  // A code that is already known gives a notice on standard output and the search goes on. It
  // finds nothing, because the 0025 controller was not asked for this time, and that is what makes
  // the exit code 1.
  result = lab.Burnline({"cfid=19", "/map"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("The CFID 0x0019 is already recognized by the program.\n"),
            std::string::npos);
  EXPECT_EQ(result.err, "No supported NICs found on this machine\n");
}

// SROMs without a valid image hold no table to group by, so the program has to write marks and see
// which controllers read them back. The checks cover both the grouping found this way and the
// restoring of the bytes afterwards.
TEST(Grouping, ProbingFindsSharedBlankSromsAndLeavesTheirBytesAsTheyWere) {
  SimLab lab;
  // Board 1: two controllers on one SROM holding garbage; board 2: one
  // controller on a blank SROM; board 3: a valid SROM.
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "22", .srom = "g"});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "g"});
  lab.AddController({.bus = 2, .device = 0, .device_id = "0009", .srom = "blank"});
  lab.AddController({.bus = 3, .device = 0, .device_id = "0009", .srom = "v"});
  lab.AddSrom({.name = "g", .image = Garbage()});
  lab.AddSrom({.name = "blank"});
  lab.AddSrom({.name = "v", .image = ValidImage({0}, kAddress)});
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Probed groups first, each in discovery order; then the parsed ones.
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "QS6700", 0, 2) + Row(2, "QS6900", 4, 1) +
                                   Row(0, "QS6900", 5, 1) + Row(3, "QS6700", 0, 3));
  EXPECT_EQ(lab.SromBytes("g"), Garbage());
  // An SROM added without an image starts as 128 bytes of 0xFF, so this is its untouched state.
  EXPECT_EQ(lab.SromBytes("blank"), std::vector<std::uint8_t>(128, 0xFF));
}

// Pins the limit on both sides: five controllers on one unreadable SROM form a single group, and a
// sixth ends the run with an error. Each count gets a fresh lab, so nothing carries over from the
// first run.
TEST(Grouping, FiveControllersMayShareABlankSromButNotSix) {
  for (int count : {5, 6}) {
    SimLab lab;
    for (int i = 0; i < count; ++i)
      lab.AddController({.bus = 1, .device = i, .device_id = "0009", .srom = "shared"});
    lab.AddSrom({.name = "shared", .image = Garbage()});
    lab.Write();
    const auto result = lab.Burnline({"/map"});
    if (count == 5) {
      EXPECT_EQ(result.exit_code, 0) << result.err;
      std::string expected = kHeader + Row(1, "QS6700", 0, 1);
      for (int i = 1; i < 5; ++i) expected += Row(0, "QS6700", i, 1);
      EXPECT_EQ(MapOf(result.out), expected);
    } else {
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(result.err, "Too many devices connected to the same SROM.");
    }
    // Checked for both counts, because the run that gives up at the sixth controller must also
    // undo the marks it has already written.
    EXPECT_EQ(lab.SromBytes("shared"), Garbage()) << count << " controllers";
  }
}

TEST(Grouping, AFailurePartWayStillGivesEverySromItsBytesBack) {
  SimLab lab;
  // The two SROMs read alike, so both are marked; the SROM at device 5 is
  // marked first, the one at device 4 cannot be written: it is left out,
  // and device 5's SROM gets its bytes back.
  lab.AddController({.bus = 1, .device = 4, .srom = "stuck"});
  lab.AddController({.bus = 1, .device = 5, .srom = "g"});
  lab.AddSrom(
      {.name = "stuck", .image = Garbage(), .faults = nlohmann::json::array({"stuck_busy"})});
  lab.AddSrom({.name = "g", .image = Garbage()});
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            "Error : The SROM of the controller at bus 1, device 4, function 0 is left out: the "
            "grouping marks cannot be written into it (SROM did not end busy state in write "
            "command).\n"
            "Warning : Bytes 108-117 of the SROM at bus 1, device 4, function 0 could not be "
            "restored.\n");
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "QS6700", 5, 1));
  EXPECT_EQ(lab.SromBytes("g"), Garbage());
  EXPECT_EQ(lab.SromBytes("stuck"), Garbage());
}

// Marks are written only where SROMs read alike: a blank SROM beside SROMs
// that read otherwise has an SROM of its own, and nothing is written.
TEST(Grouping, SromsThatReadDifferentlyAreNotMarked) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "blank"});
  lab.AddController({.bus = 1, .device = 5, .srom = "g"});
  lab.AddController({.bus = 1, .device = 6, .srom = "v"});
  lab.AddSrom({.name = "blank", .faults = nlohmann::json::array({"stuck_busy"})});
  lab.AddSrom({.name = "g", .image = Garbage()});
  lab.AddSrom({.name = "v", .image = ValidImage({0}, kAddress)});
  lab.Write();
  ProgramRun run;
  run.program = BURNLINE_PATH;
  run.args = {"/map"};
  run.cwd = lab.dir();
  run.env = {{"SROM_MACHINE", lab.path("machine.json")},
             {"SROM_MACHINE_TRACE", lab.path("trace.jsonl")}};
  const auto result = RunProgram(run);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(MapOf(result.out),
            kHeader + Row(1, "QS6700", 4, 1) + Row(2, "QS6700", 5, 1) + Row(3, "QS6700", 6, 1));
  const auto trace = nlohmann::json::parse(ReadFile(lab.path("trace.jsonl")));
  EXPECT_EQ(trace["words_written"].get<int>(), 0);
  EXPECT_FALSE(FileExists(lab.path("blank.srom")));
}

TEST(Grouping, LeavesEveryPowerModeAsItWas) {
  SimLab lab;
  // Two blank SROMs read alike: both are marked.
  lab.AddController({.bus = 1, .device = 4, .cfdd = "8000", .srom = "blank"});
  lab.AddController({.bus = 1, .device = 6, .cfdd = "4000", .srom = "v"});
  lab.AddSrom({.name = "blank"});
  lab.AddSrom({.name = "v"});
  lab.Write();
  ProgramRun run;
  run.program = BURNLINE_PATH;
  run.args = {"/map"};
  run.cwd = lab.dir();
  run.env = {{"SROM_MACHINE", lab.path("machine.json")},
             {"SROM_MACHINE_TRACE", lab.path("trace.jsonl")}};
  const auto result = RunProgram(run);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto trace = nlohmann::json::parse(ReadFile(lab.path("trace.jsonl")));
  ASSERT_EQ(trace["cfdd"].size(), 2u);
  for (const auto& entry : trace["cfdd"])
    EXPECT_EQ(entry["cfdd"], entry["device"] == 4 ? "8000" : "4000");
  EXPECT_GT(trace["words_written"].get<int>(), 0);  // the blank SROMs were marked and restored
  EXPECT_EQ(lab.SromBytes("blank"), std::vector<std::uint8_t>(128, 0xFF));
  EXPECT_EQ(lab.SromBytes("v"), std::vector<std::uint8_t>(128, 0xFF));
}

struct FailureCase {
  const char* name;
  nlohmann::json extra;             // top-level machine fields
  std::vector<std::string> faults;  // of the only controller
  std::string device_id;
  std::string input;
  int exit_code;
  std::string err;
  nlohmann::json srom_faults = nlohmann::json::array();
  bool blank = false;  // the SROM holds no valid image
};

class DiscoveryFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DiscoveryFailures, EndTheRunWithTheirMessage) {
  const FailureCase& c = GetParam();
  SimLab lab;
  lab.AddController({.bus = 1,
                     .device = 4,
                     .device_id = c.device_id,
                     .revision = "22",
                     .srom = "a",
                     .faults = c.faults});
  lab.AddSrom({.name = "a",
               .image = c.blank ? std::nullopt : std::optional(ValidImage({0}, kAddress)),
               .faults = c.srom_faults});
  for (const auto& [key, value] : c.extra.items()) lab.extra()[key] = value;
  lab.Write();
  const auto result = lab.Burnline({"/map"}, c.input);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.out;
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiscoveryFailures,
    ::testing::Values(
        FailureCase{
            "NoPciBios", {{"pci_bios", false}}, {}, "0009", "", 1, "Unable to find PCI BIOS.\n"},
        FailureCase{"NoControllers",
                    {{"controllers", nlohmann::json::array()}, {"sroms", nlohmann::json::object()}},
                    {},
                    "0009",
                    "",
                    1,
                    "No supported NICs found on this machine\n"},
        FailureCase{"MemoryManagerDeclined", {{"memory_manager", true}}, {}, "0009", "n", 1, ""},
        FailureCase{"MemoryManagerNoAnswer", {{"memory_manager", true}}, {}, "0009", "", 1, ""},
        FailureCase{"MemoryManagerAccepted", {{"memory_manager", true}}, {}, "0009", "xY", 0, ""},
        // The only controller left out: none is found.
        FailureCase{"RevisionUnreadable",
                    {},
                    {"config_read_fails"},
                    "0019",
                    "",
                    1,
                    "Error : The controller at bus 1, device 4, function 0 is left out: PCI BIOS "
                    "failed in ReadConfigWord. Unable to obtain device data.\n"
                    "No supported NICs found on this machine\n"},
        // A valid SROM is grouped by reading alone, and a blank one that
        // reads unlike every other is not marked: write faults do not show.
        FailureCase{
            "ValidSromStuckBusy", {}, {}, "0009", "", 0, "", nlohmann::json::array({"stuck_busy"})},
        FailureCase{"LoneBlankSromStuckBusy",
                    {},
                    {},
                    "0009",
                    "",
                    0,
                    "",
                    nlohmann::json::array({"stuck_busy"}),
                    true}),
    [](const auto& info) { return info.param.name; });

// One dead card: its SROM is left out with a message naming its controller
// and the reason; the map, a dump and the programming go on for the other
// SROMs, and the run ends with exit code 2.
struct DeadCardCase {
  const char* name;
  std::vector<std::string> faults;  // of the dead card's controller
  nlohmann::json srom_faults;
  bool blank;       // the dead card's SROM is blank, else valid
  std::string err;  // what is said about it
  std::string device_id = "0009";
  bool unsaveable = false;  // its image file cannot be saved
};

class DeadCard : public ::testing::TestWithParam<DeadCardCase> {};

// A blank image whose words 54 to N-1 were written with the grouping's zeros.
std::vector<std::uint8_t> BlankZeroedBefore(int word) {
  std::vector<std::uint8_t> bytes(128, 0xFF);
  std::fill(bytes.begin() + 108, bytes.begin() + 2 * word, 0x00);
  return bytes;
}

// An address range and a QS6700 template t.txt, for programming runs.
void WriteProductionFiles(const SimLab& lab) {
  WriteFile(lab.path("addr.log"), "02-00-5e-10-00-00\n");
  WriteFile(lab.path("addr.max"), "02-00-5e-10-ff-ff\n");
  WriteFile(lab.path("t.txt"), ImageText(ValidImage({0}, {})));
  WriteFile(lab.path("t.top"), "0009\n");
}

TEST_P(DeadCard, LeavesItsSromOutAndTheOthersAreServed) {
  const DeadCardCase& c = GetParam();
  SimLab lab;
  // The dead card, a healthy blank board (read alike with a blank dead
  // card, so both are marked) and a healthy programmed board.
  lab.AddController({.bus = 1,
                     .device = 4,
                     .device_id = c.device_id,
                     .revision = "22",
                     .srom = "dead",
                     .faults = c.faults});
  lab.AddController({.bus = 1, .device = 5, .srom = "blank"});
  lab.AddController({.bus = 2, .device = 0, .srom = "valid"});
  const auto dead_image = c.blank ? std::nullopt : std::optional(ValidImage({0}, kAddress));
  lab.AddSrom({.name = "dead", .image = dead_image, .faults = c.srom_faults});
  lab.AddSrom({.name = "blank"});
  lab.AddSrom({.name = "valid", .image = ValidImage({0}, kAddress)});
  const std::string machine_path = lab.Write();
  if (c.unsaveable) {
    auto machine = nlohmann::json::parse(ReadFile(machine_path));
    machine["sroms"]["dead"]["image"] = std::string(246, 'a') + ".srom";
    WriteFile(machine_path, machine.dump());
  }
  WriteProductionFiles(lab);

  const std::string healthy = kHeader + Row(1, "QS6700", 5, 1) + Row(2, "QS6700", 0, 2);
  auto result = lab.Burnline({"/map"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(MapOf(result.out), healthy);
  // Said once, and last (after the simulator's own warning, if any).
  EXPECT_EQ(result.err.find(c.err), result.err.size() - c.err.size()) << result.err;

  // The healthy blank SROM got its bytes back; the dead one kept what it
  // held, where it could not take a write.
  EXPECT_EQ(lab.SromBytes("blank"), std::vector<std::uint8_t>(128, 0xFF));
  if (!c.unsaveable) {
    std::vector<std::uint8_t> dead = ValidImage({0}, kAddress);
    if (c.blank) dead = std::vector<std::uint8_t>(128, 0xFF);
    for (const auto& fault : c.srom_faults)
      if (fault.is_object()) dead = BlankZeroedBefore(fault["fail_write_at_word"].get<int>());
    EXPECT_EQ(lab.SromBytes("dead"), dead);
  }
  // Each run meets the dead card as it was first (a part that kept some of
  // the zeros reads unlike a blank one, and would be an SROM of its own).
  const auto reset_dead = [&] {
    if (c.blank)
      std::remove(lab.path("dead.srom").c_str());
    else
      WriteFile(lab.path("dead.srom"), ImageText(ValidImage({0}, kAddress)));
  };

  reset_dead();
  result = lab.Burnline({"/dump=2", "dumpfile=d.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Contents of SROM #2 written to file d.txt.\n"), std::string::npos);
  EXPECT_EQ(ReadFile(lab.path("d.txt")), ImageText(ValidImage({0}, kAddress)));

  reset_dead();
  result = lab.Burnline({"srom=2", "template=t.txt"}, "yn");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #2.\n"), std::string::npos)
      << result.out << result.err;
  EXPECT_EQ(lab.SromBytes("valid")[25], 0x00);
  EXPECT_EQ(ReadFile(lab.path("addr.log")), "02-00-5e-10-00-01\n");
  EXPECT_EQ(lab.SromBytes("blank"), std::vector<std::uint8_t>(128, 0xFF));
}

std::string LeftOut(const std::string& reason) {
  return "Error : The SROM of the controller at bus 1, device 4, function 0 is left out: " +
         reason + ".\n";
}

std::vector<DeadCardCase> DeadCardCases() {
  const std::string unmarked = "the grouping marks cannot be written into it";
  const std::string restore =
      "Warning : Bytes 108-117 of the SROM at bus 1, device 4, function 0 could not be "
      "restored.\n";
  const auto none = nlohmann::json::array();
  std::vector<DeadCardCase> cases = {
      {"Csr9Dead",
       {"csr9_dead"},
       none,
       false,
       LeftOut("it cannot be read (Unable to access CSR9. Did not access SROM)")},
      {"BarHigh",
       {"bar_high_nonzero"},
       none,
       false,
       LeftOut("it cannot be read (Bad BIOS initialization value in CBIO reg bits 16..31)")},
      {"ConfigReadsFail",
       {"config_read_fails"},
       none,
       false,
       LeftOut("it cannot be read (Failed to read configuration WORD)")},
      {"ConfigWritesFail",
       {"config_write_fails"},
       none,
       false,
       LeftOut("it cannot be read (Failed to wake up chip: Failed to exit sleep mode: Failed to "
               "write configuration WORD)")},
      {"RevisionUnreadable",
       {"config_read_fails"},
       none,
       false,
       "Error : The controller at bus 1, device 4, function 0 is left out: PCI BIOS failed in "
       "ReadConfigWord. Unable to obtain device data.\n",
       "0019"},
      {"SromDoesNotAnswer",
       {},
       nlohmann::json::array({"no_answer"}),
       false,
       LeftOut("it cannot be read (Error initializing SROM: SROM did not become busy in read "
               "command)")},
      {"BlankSromDoesNotAnswer",
       {},
       nlohmann::json::array({"no_answer"}),
       true,
       LeftOut("it cannot be read (Error initializing SROM: SROM did not become busy in read "
               "command)")},
      {"BlankSromStuckBusy",
       {},
       nlohmann::json::array({"stuck_busy"}),
       true,
       LeftOut(unmarked + " (SROM did not end busy state in write command)") + restore},
      {"BlankSromNeverBusy",
       {},
       nlohmann::json::array({"never_busy"}),
       true,
       LeftOut(unmarked + " (SROM did not become busy in write command)")},
      {"BlankSromCannotBeSaved",
       {},
       none,
       true,
       LeftOut(unmarked + " (SROM did not end busy state in write command)") + restore,
       "0009",
       true},
  };
  for (int word = 54; word <= 58; ++word)
    cases.push_back(
        {"BlankSromFailsMarkWord",
         {},
         nlohmann::json::array({{{"fail_write_at_word", word}}}),
         true,
         LeftOut(unmarked + " (SROM did not end busy state in write command)") + restore});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, DeadCard, ::testing::ValuesIn(DeadCardCases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (const auto& fault : info.param.srom_faults)
                             if (fault.is_object())
                               name +=
                                   std::to_string(fault["fail_write_at_word"].template get<int>());
                           return name;
                         });

// A programming run over every SROM: the one left out is not programmed,
// every other one is, and the run ends with exit code 2.
TEST(DeadCardRun, ProgramsEveryHealthySrom) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "a"});
  lab.AddController({.bus = 1, .device = 5, .srom = "dead"});
  lab.AddController({.bus = 1, .device = 6, .srom = "c"});
  lab.AddSrom({.name = "a"});
  lab.AddSrom({.name = "dead", .faults = nlohmann::json::array({"never_busy"})});
  lab.AddSrom({.name = "c"});
  lab.Write();
  WriteProductionFiles(lab);
  const auto result = lab.Burnline({"template=t.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            "Error : The SROM of the controller at bus 1, device 5, function 0 is left out: the "
            "grouping marks cannot be written into it (SROM did not become busy in write "
            "command).\n");
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"
                            "Address 02-00-5e-10-00-01 written to SROM #2.\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(lab.SromBytes("a")[25], 0x00);
  EXPECT_EQ(lab.SromBytes("c")[25], 0x01);
  EXPECT_EQ(lab.SromBytes("dead"), std::vector<std::uint8_t>(128, 0xFF));
  EXPECT_EQ(ReadFile(lab.path("addr.log")), "02-00-5e-10-00-02\n");
}

TEST(DiscoveryPrompts, TheMemoryManagerQuestionIsAskedOnStandardOutput) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "a"});
  lab.AddSrom({.name = "a", .image = ValidImage({0}, kAddress)});
  lab.extra()["memory_manager"] = true;
  lab.Write();
  const auto result = lab.Burnline({"/map"}, "y");
  EXPECT_EQ(result.exit_code, 0);
  // The question is searched for in standard output, so moving it to standard error would break
  // this test even if the answer were still honoured.
  EXPECT_NE(result.out.find("EMM386 is on. The machine might hang.\nContinue anyway?\n"),
            std::string::npos);
}

TEST(DiscoveryPrompts, AControllerInUseByADriverIsNotTouchedUnlessTheOperatorSaysSo) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "a"});
  lab.AddSrom({.name = "a", .image = ValidImage({0}, kAddress)});
  auto machine_path = lab.Write();
  auto machine = nlohmann::json::parse(ReadFile(machine_path));
  // The driver name is patched into the file after Write(). Both runs below read this patched
  // file, so calling Write() again in between could lose the change.
  machine["controllers"][0]["driver"] = "netdrv";
  WriteFile(machine_path, machine.dump());
  auto result = lab.Burnline({"/map"}, "n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("in use by the driver netdrv"), std::string::npos) << result.out;
  // Refusing must stop the run before any map is printed. The second run shows that the same
  // machine maps normally once the operator agrees.
  EXPECT_EQ(result.out.find("SROM #"), std::string::npos);
  result = lab.Burnline({"/map"}, "y");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "QS6700", 4, 1));
}

TEST(MachineFile, AMalformedFileIsNamedWithItsFault) {
  TempDir dir;
  WriteFile(dir / "machine.json", "{ \"pci_bios\": true, ");
  ProgramRun run;
  run.program = BURNLINE_PATH;
  run.args = {"/map"};
  run.env = {{"SROM_MACHINE", dir / "machine.json"}};
  const auto result = RunProgram(run);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err.rfind("Error : Simulated machine file " + dir / "machine.json" + ": ", 0),
            0u)
      << result.err;
}

TEST(Dump, WritesTheWholeSromIntoTheNamedFile) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "a"});
  lab.AddController({.bus = 2, .device = 1, .srom = "c"});
  lab.AddSrom({.name = "a", .image = ValidImage({0}, kAddress)});
  // The second SROM is a 512-byte part, so dumping number 2 also shows that the size follows the
  // part and is not fixed at 128 bytes.
  lab.AddSrom({.name = "c", .part = "93C66", .image = ValidImage({0}, kAddress, 512)});
  lab.Write();
  auto result = lab.Burnline({"/dump=2", "dumpfile=out.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "Contents of SROM #2 written to file out.txt.\n");
  EXPECT_EQ(ReadFile(lab.path("out.txt")), ImageText(ValidImage({0}, kAddress, 512)));

  // Without a number /dump takes SROM 1, even though the machine has two, and without dumpfile=
  // the name is read from standard input. The confirmation goes to standard error, while the
  // prompt goes to standard output.
  result = lab.Burnline({"/dump"}, "first.txt\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Enter name of file to write SROM dump into>"), std::string::npos);
  EXPECT_EQ(result.err, "Contents of SROM #1 written to file first.txt.\n");
  EXPECT_EQ(ReadFile(lab.path("first.txt")), ImageText(ValidImage({0}, kAddress)));
}

// A bad CRC is a warning and not a failure: the exit code stays 0 and the file holds the bytes as
// read. The warning has to come before the confirmation, because the error text is compared as a
// whole.
TEST(Dump, WarnsAboutAnSromThatFailsItsCrcButDumpsIt) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "g"});
  lab.AddSrom({.name = "g", .image = Garbage()});
  lab.Write();
  const auto result = lab.Burnline({"/dump=1", "dumpfile=g.txt"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err,
            "Warning: Illegal CRC on SROM read. SROM may be corrupted or of wrong format.\n"
            "Contents of SROM #1 written to file g.txt.\n");
  EXPECT_EQ(ReadFile(lab.path("g.txt")), ImageText(Garbage()));
}

TEST(Dump, AFileThatCannotBeCreatedFailsTheRun) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "a"});
  lab.AddSrom({.name = "a", .image = ValidImage({0}, kAddress)});
  lab.Write();
  // The relative path points into directories that do not exist, so opening the file fails and the
  // program must not create them on the way.
  const auto result = lab.Burnline({"/dump", "dumpfile=no/such/dir.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Error : Unable to open file no/such/dir.txt to write to.\n");
}

TEST(SromNumbers, AnIllegalNumberIsReportedWithTheMap) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "a"});
  lab.AddController({.bus = 1, .device = 6, .srom = "b"});
  lab.AddSrom({.name = "a", .image = ValidImage({0}, kAddress)});
  lab.AddSrom({.name = "b", .image = ValidImage({0}, kAddress)});
  lab.Write();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"srom=3"}, {"srom=0"}, {"/dump=3", "dumpfile=x"}}) {
    // Nothing asked for was done: a script must not take it for success.
    const auto result = lab.Burnline(args);
    EXPECT_EQ(result.exit_code, 1) << args[0];
    const std::string expected =
        "\nIllegal SROM number. Please choose a legal SROM and run the program again.\n" + kHeader +
        Row(1, "QS6700", 4, 1) + Row(2, "QS6700", 6, 1);
    EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
    EXPECT_FALSE(FileExists(lab.path("x")));
  }
}

// Covers the carry and the upper end. Adding 2 to a last byte of FF gives 0x101, so that byte
// becomes 01 and the one before it goes up by 1. At all FF the address stays put and the result is
// 0, while one below it a count of 2 stops at all FF and still returns 1.
TEST(Addresses, IncrAddrAdvancesByTheControllerCount) {
  struct Case {
    IeeeAddr before;
    int count;
    IeeeAddr after;
    int result;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0xFF}, 2, {0, 0, 0, 0, 1, 1}, 1},
      {{0, 0x11, 0x22, 0x33, 0x44, 0x55}, 1, {0, 0x11, 0x22, 0x33, 0x44, 0x56}, 1},
      {{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, {1, 0, 0, 0, 0, 0}, 1},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
  };
  for (const auto& c : cases) {
    // IncrAddr changes its argument in place, so it works on a copy and the table entry stays
    // constant.
    IeeeAddr address = c.before;
    EXPECT_EQ(IncrAddr(address, c.count), c.result);
    EXPECT_EQ(address, c.after);
  }
}

TEST(Addresses, SromNameDescribesTheBoard) {
  // The first field packs the location with the bus from bit 8 up and the device from bit 3: bus
  // 1, device 4 gives 0x0120. The names expected below show the device number but not the bus.
  DevInf qs6700{static_cast<std::uint16_t>((1 << 8) | (4 << 3)), 0x0009, 0};
  DevInf other{static_cast<std::uint16_t>(7 << 3), 0x0025, 0};
  DevGroup one = NewList<DevInf>();
  InsertItem(one.get(), &qs6700);
  EXPECT_EQ(SROMName(one), "Quillon Semiconductor QS6700 DevNum=4");
  DevGroup unnamed = NewList<DevInf>();
  InsertItem(unnamed.get(), &other);
  EXPECT_EQ(SROMName(unnamed), "Quillon Semiconductor with CFID=0025 DevNum=7");
  // With a second controller in the group, the name no longer describes one model and gives the
  // number of boards instead.
  InsertItem(one.get(), &other);
  EXPECT_EQ(SROMName(one), "SROM shared by 2 boards");
}

}  // namespace

namespace {

// Matches on the vendor ID alone, whatever the device ID. The sysfs file ends with a newline,
// hence the prefix test. The directory must exist, since directory_iterator throws otherwise, so
// the test below checks that first.
bool HasFamilyController() {
  for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/pci/devices")) {
    const std::string vendor = ReadFile(entry.path() / "vendor");
    if (vendor.rfind("0x1011", 0) == 0) return true;
  }
  return false;
}

TEST(RealMachine, WithoutAControllerOfTheFamilyTheMapSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "the real machine needs root";
  if (!std::filesystem::exists("/sys/bus/pci/devices")) GTEST_SKIP() << "no PCI bus here";
  if (HasFamilyController()) GTEST_SKIP() << "this machine has a controller of the family";
  ProgramRun run;
  run.program = BURNLINE_PATH;
  run.args = {"/map"};
  // With SROM_MACHINE inherited from the environment the program would use a simulated machine,
  // and the real bus would not be searched.
  run.unset_env = {"SROM_MACHINE"};
  const auto result = RunProgram(run);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "No supported NICs found on this machine\n");
}

}  // namespace

namespace {

TEST(Grouping, AControllerMissingFromTheTableItReadStandsAlone) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .srom = "x"});
  lab.AddController({.bus = 1, .device = 5, .srom = "v"});
  lab.AddController({.bus = 1, .device = 6, .srom = "y"});
  lab.AddSrom({.name = "x"});
  lab.AddSrom({.name = "v", .image = ValidImage({4, 6}, kAddress)});
  lab.AddSrom({.name = "y"});
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(MapOf(result.out),
            kHeader + Row(1, "QS6700", 4, 1) + Row(2, "QS6700", 6, 1) + Row(3, "QS6700", 5, 1));
}

TEST(Grouping, AControllerThatCannotReadItsSromJoinsTheTableThatListsIt) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddController({.bus = 1,
                     .device = 5,
                     .device_id = "0019",
                     .revision = "22",
                     .srom = "b",
                     .faults = {"csr9_dead"}});
  lab.AddSrom({.name = "b", .image = ValidImage({4, 5}, kAddress)});
  lab.Write();
  const auto result = lab.Burnline({"/map"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err,
            "Warning : The controller at bus 1, device 5, function 0 cannot read its SROM (Unable "
            "to access CSR9. Did not access SROM);\n"
            "          it is grouped by the controller table that another one read.\n");
  EXPECT_EQ(MapOf(result.out), kHeader + Row(1, "QS6900", 5, 1) + Row(0, "QS6900", 4, 1));
}

}  // namespace
