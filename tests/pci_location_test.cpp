// Choosing a board by the PCI location of one of its controllers (pci=, as
// lspci prints it) end to end on a copy of the example lab: burnline
// programs and dumps the SROM of that controller, srominfo decodes it and
// lists the locations, and a location without a controller of the family is
// refused before any SROM is touched. A board's number in the map changes
// once a blank board is programmed; its location does not.
#include "pci_location.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/sim_lab.h"

using namespace srom;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PciLocationLab : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(SOURCE_DIR) + "/examples/lab", lab.path(), fs::copy_options::recursive);
  }

  ProgramResult Run(const char* program, const std::vector<std::string>& args,
                    const std::string& input = "") const {
    return RunProgram({.program = program,
                       .args = args,
                       .input = input,
                       .cwd = lab.path(),
                       .env = {{"SROM_MACHINE", lab / "machine.json"}},
                       .unset_env = {"SROM_MACHINE_TRACE"}});
  }
  ProgramResult Burnline(const std::vector<std::string>& args,
                         const std::string& input = "") const {
    return Run(BURNLINE_PATH, args, input);
  }
  ProgramResult Srominfo(const std::vector<std::string>& args) const {
    return Run(SROMINFO_PATH, args);
  }

  // The image files of the lab's SROMs as they are now ("" when missing).
  std::map<std::string, std::string> Images() const {
    std::map<std::string, std::string> images;
    for (const char* name : {"qs6700.srom", "qs6601.srom", "qs6900.srom", "qs6950.srom"})
      images[name] = FileExists(lab / name) ? ReadFile(lab / name) : "";
    return images;
  }

  TempDir lab;
};

const std::string kBanner =
    "BURNLINE - SROM programmer for QS66xx-QS69xx PCI Ethernet controllers, version 1.0\n"
    "Property of Quillon Semiconductor; all rights reserved.\n"
    "Provided to board makers for the production of boards built on these controllers.\n";

TEST(PciLocationText, ReadsAsLspciPrintsIt) {
  struct Case {
    const char* text;
    std::optional<PciLocation> location;
    const char* shown;  // as the programs print it back
  };
  const Case cases[] = {
      {"00:06.0", PciLocation{0, 0x0030}, "00:06.0"},
      {"0000:00:06.0", PciLocation{0, 0x0030}, "00:06.0"},
      {"1:4.1", PciLocation{0, 0x0121}, "01:04.1"},
      {"FF:1F.7", PciLocation{0, 0xFFFF}, "ff:1f.7"},
      {"0001:02:00.0", PciLocation{1, 0x0200}, "0001:02:00.0"},
      {"", std::nullopt, ""},
      {"00:06", std::nullopt, ""},
      {"00.06.0", std::nullopt, ""},
      {"00:20.0", std::nullopt, ""},
      {"00:06.8", std::nullopt, ""},
      {"000:06.0", std::nullopt, ""},
      {"00:006.0", std::nullopt, ""},
      {"00000:00:06.0", std::nullopt, ""},
      {"0:0:00:06.0", std::nullopt, ""},
      {"00:06.0 ", std::nullopt, ""},
      {" 00:06.0", std::nullopt, ""},
      {"00:06.00", std::nullopt, ""},
      {"-1:06.0", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<PciLocation> location = ParsePciLocation(c.text);
    EXPECT_EQ(location, c.location);
    if (location) {
      EXPECT_EQ(PciLocationText(*location), c.shown);
    }
  }
}

// The lab's blank 4K board is SROM #1 while blank and #4 once programmed:
// pci= names it the same way before and after.
TEST_F(PciLocationLab, BurnlineProgramsAndDumpsTheSromOfTheControllerAtALocation) {
  const std::map<std::string, std::string> before = Images();
  const ProgramResult program = Burnline({"pci=02:00.0", "template=templates/qs6950-4k.txt"});
  ASSERT_EQ(program.exit_code, 0) << program.out << program.err;
  EXPECT_EQ(program.out, kBanner + "Address 02-00-5e-10-00-00 written to SROM #1.\n");
  EXPECT_EQ(ReadFile(lab / "addr.log"), "02-00-5e-10-00-01\n");
  std::map<std::string, std::string> after = Images();
  const std::string programmed = after["qs6950.srom"];
  EXPECT_EQ(std::count(programmed.begin(), programmed.end(), '\n'), 512);
  after.erase("qs6950.srom");
  std::map<std::string, std::string> others = before;
  others.erase("qs6950.srom");
  EXPECT_EQ(after, others);  // no other board was written

  const ProgramResult dump = Burnline({"/dump", "pci=0000:02:00.0", "dumpfile=board.txt"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_EQ(dump.err, "Contents of SROM #4 written to file board.txt.\n");
  EXPECT_EQ(ReadFile(lab / "board.txt"), programmed);

  // A board that is not the first in the map: only its SROM is visited.
  const std::map<std::string, std::string> before_qs6601 = Images();
  const ProgramResult qs6601 = Burnline({"pci=00:0b.0", "template=templates/qs6601.txt"}, "y");
  ASSERT_EQ(qs6601.exit_code, 0) << qs6601.out << qs6601.err;
  EXPECT_EQ(qs6601.out, kBanner +
                            "SROM #2 : ROM is written in older format.\n"
                            "Are you sure you want to overwrite this ROM? (Y/N)\n"
                            "Address 02-00-5e-10-00-01 written to SROM #2.\n");
  std::map<std::string, std::string> after_qs6601 = Images();
  EXPECT_NE(after_qs6601["qs6601.srom"], before_qs6601.at("qs6601.srom"));
  after_qs6601.erase("qs6601.srom");
  std::map<std::string, std::string> others_qs6601 = before_qs6601;
  others_qs6601.erase("qs6601.srom");
  EXPECT_EQ(after_qs6601, others_qs6601);

  // Either controller of the two-port board names its one SROM.
  for (const char* location : {"01:04.0", "01:05.0"}) {
    SCOPED_TRACE(location);
    const ProgramResult shared =
        Burnline({"/dump", std::string("PCI=") + location, "dumpfile=shared.txt"});
    ASSERT_EQ(shared.exit_code, 0) << shared.err;
    EXPECT_EQ(shared.err, "Contents of SROM #3 written to file shared.txt.\n");
    EXPECT_EQ(ReadFile(lab / "shared.txt"), ReadFile(lab / "qs6900.srom"));
  }
}

TEST_F(PciLocationLab, BurnlineRefusesALocationWithoutAControllerBeforeTouchingAnySrom) {
  struct Case {
    std::vector<std::string> args;
    const char* location;  // as the message shows it
  };
  const Case cases[] = {
      {{"pci=00:07.0", "template=templates/qs6700.txt"}, "00:07.0"},
      {{"/dump", "pci=03:00.0", "dumpfile=d.txt"}, "03:00.0"},
      {{"pci=00:06.1", "template=templates/qs6700.txt"}, "00:06.1"},
      // Only domain 0 is reached.
      {{"pci=0001:00:06.0", "template=templates/qs6700.txt"}, "0001:00:06.0"},
  };
  const std::map<std::string, std::string> before = Images();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const ProgramResult result = Burnline(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, std::string("Error : There is no QS66xx-QS69xx controller at PCI "
                                      "location ") +
                              c.location +
                              ".\n        The controllers are at 00:06.0, 00:0b.0, 01:04.0, "
                              "01:05.0, 02:00.0.\n");
    // Not even the marks of grouping: the blank part has no image file yet.
    EXPECT_EQ(Images(), before);
    EXPECT_FALSE(FileExists(lab / "d.txt"));
    EXPECT_EQ(ReadFile(lab / "addr.log"), "02-00-5e-10-00-00\n");
    EXPECT_FALSE(FileExists(lab / "log.txt"));
  }
}

TEST_F(PciLocationLab, SrominfoDecodesTheSromOfTheControllerAtALocation) {
  const ProgramResult qs6700 = Srominfo({"pci=00:06.0"});
  ASSERT_EQ(qs6700.exit_code, 0) << qs6700.out << qs6700.err;
  EXPECT_NE(qs6700.out.find("Source: SROM #2: Quillon Semicon. 6700, bus 0, device 6\n"),
            std::string::npos)
      << qs6700.out;
  EXPECT_EQ(qs6700.out, Srominfo({"srom=2"}).out);

  // The second function of the two-port board: its SROM, the same report in
  // JSON and the same rebuild as by number.
  const ProgramResult shared = Srominfo({"--json", "--rebuild", lab / "by-pci.txt", "pci=01:05.0"});
  ASSERT_EQ(shared.exit_code, 0) << shared.out;
  const ProgramResult numbered = Srominfo({"--json", "--rebuild", lab / "by-number.txt", "srom=4"});
  ASSERT_EQ(numbered.exit_code, 0);
  EXPECT_EQ(json::parse(shared.out), json::parse(numbered.out));
  EXPECT_EQ(ReadFile(lab / "by-pci.txt"), ReadFile(lab / "by-number.txt"));
  EXPECT_EQ(json::parse(shared.out)["RomStr"]["controllerCount"], 2);
}

TEST_F(PciLocationLab, SrominfoRefusesALocationWithoutAControllerAndAMalformedOne) {
  const std::map<std::string, std::string> before = Images();
  const ProgramResult none = Srominfo({"--json", "pci=00:07.0"});
  EXPECT_EQ(none.exit_code, 1);
  const json doc = json::parse(none.out);
  EXPECT_FALSE(doc["decoded"].get<bool>());
  EXPECT_EQ(doc["messages"][0]["text"],
            "There is no QS66xx-QS69xx controller at PCI location 00:07.0; the controllers are "
            "at 00:06.0, 00:0b.0, 01:04.0, 01:05.0, 02:00.0.");
  EXPECT_EQ(Images(), before);

  // Malformed, or together with srom=: usage errors.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"pci=00:06"},
                                             {"pci="},
                                             {"pci=00:06.0", "srom=2"},
                                             {"srom=2", "pci=00:06.0"},
                                             {"pci=00:06.0", "qs6700.srom"},
                                             {"--list-pci", "pci=00:06.0"},
                                             {"--list-pci", "--json"},
                                             {"--list-pci", "--snapshot", "dir"}}) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const ProgramResult result = Srominfo(args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("usage: srominfo", 0), 0u) << result.err;
  }
}

// The list reads PCI configuration space alone: not one CSR9 access, so no
// SROM is clocked, and it waits for no run that holds the machine.
TEST_F(PciLocationLab, SrominfoListsTheLocationsWithoutTouchingAnSrom) {
  const std::map<std::string, std::string> before = Images();
  // A run that drives the machine holds its lock all the while.
  const int held = ::open((lab / "machine.json").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  ProgramRun run{
      .program = SROMINFO_PATH,
      .args = {"--list-pci"},
      .cwd = lab.path(),
      .env = {{"SROM_MACHINE", lab / "machine.json"}, {"SROM_MACHINE_TRACE", lab / "trace.jsonl"}}};
  const ProgramResult list = RunProgram(run);
  ASSERT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out,
            "00:06.0 QS6700\n"
            "00:0b.0 QS6601\n"
            "01:04.0 QS6900\n"
            "01:05.0 QS6900\n"
            "02:00.0 QS6950\n");
  EXPECT_EQ(list.err, "");
  ::close(held);
  EXPECT_EQ(Images(), before);
  const json trace = json::parse(ReadFile(lab / "trace.jsonl"));
  EXPECT_EQ(trace["csr9_reads"], 0);
  EXPECT_EQ(trace["csr9_writes"], 0);
  EXPECT_EQ(trace["config_writes"], 0);
  EXPECT_EQ(trace["words_read"], 0);
}

// Reading configuration space needs no question: a memory manager or a
// driver bound to a controller matters only to a program that drives the
// controllers' CSRs.
TEST(PciLocationList, AsksNothingWhereDrivingTheControllersWould) {
  SimLab lab;
  lab.AddController({.bus = 3, .device = 2, .device_id = "0014", .revision = "02", .srom = "a"});
  lab.AddController({.bus = 0, .device = 9, .device_id = "0019", .revision = "41", .srom = "b"});
  lab.AddSrom({.name = "a"});
  lab.AddSrom({.name = "b", .part = "93C66"});
  const std::string machine = lab.Write();
  json description = json::parse(ReadFile(machine));
  description["memory_manager"] = true;
  description["controllers"][0]["driver"] = "qsnet";
  WriteFile(machine, description.dump());

  const ProgramResult list = RunProgram({.program = SROMINFO_PATH,
                                         .args = {"--list-pci"},
                                         .cwd = lab.dir(),
                                         .env = {{"SROM_MACHINE", machine}},
                                         .unset_env = {"SROM_MACHINE_TRACE"}});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out, "00:09.0 QS6950\n03:02.0 QS6601\n");
  EXPECT_EQ(list.err, "");
  EXPECT_FALSE(FileExists(lab.path("a.srom")));
}

}  // namespace
