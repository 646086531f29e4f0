// srominfo end to end: every bundled template and every SROM of the bundled
// machine, as text and as JSON; a rebuild that gives the file back; its
// refusals and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "crc.h"
#include "idblock.h"
#include "support/run_program.h"
#include "support/sim_lab.h"

using namespace srom;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kLab = std::string(SOURCE_DIR) + "/examples/lab";

ProgramResult Srominfo(std::vector<std::string> args, const std::string& cwd = kLab + "/templates",
                       std::map<std::string, std::string> env = {}) {
  return RunProgram({.program = SROMINFO_PATH,
                     .args = std::move(args),
                     .cwd = cwd,
                     .env = env,
                     .unset_env = {"SROM_MACHINE"}});
}

// The bytes of an image text file, as the shared reader takes them.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  bool comment = false;
  for (char c : text) {
    if (comment) {
      comment = c != '\n';
      continue;
    }
    if (c == ';') {
      comment = true;
      continue;
    }
    const int digit = std::isxdigit(static_cast<unsigned char>(c))
                          ? std::stoi(std::string(1, c), nullptr, 16)
                          : -1;
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  return bytes;
}

struct Template {
  const char* file;
  int controllers;
  const char* layout;
  const char* mustShow;
  bool rebuildsSame;  // else the editor enlarges it (tuples in the SROM of a 1K image)
};

const Template kTemplates[] = {
    {"qs6700.txt", 1, "plain: ROM CRC over bytes 0-125 at 126-127", "leafExtra          1Fh", true},
    {"qs6601.txt", 1, "plain: ROM CRC over bytes 0-125 at 126-127", "\"TP (10BaseT)\"", true},
    {"qs6900.txt", 2, "plain: ROM CRC over bytes 0-125 at 126-127", ", the leaf of #0", true},
    {"qs6950-4k.txt", 1, "plain: ROM CRC over bytes 0-125 at 126-127", "Size: 4K (512 bytes)",
     true},
    {"qs6950-magic.txt", 1, "Magic Packet", "EnableMagicMode    1", false},
};

TEST(Srominfo, EveryBundledTemplateDecodesAsTextAndJsonAndRebuildsToItsBytes) {
  for (const Template& t : kTemplates) {
    SCOPED_TRACE(t.file);
    const ProgramResult text = Srominfo({t.file});
    EXPECT_EQ(text.exit_code, 0) << text.out << text.err;
    EXPECT_NE(text.out.find(std::string("Layout: ") + t.layout), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(t.mustShow), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Result: decoded"), std::string::npos);
    EXPECT_EQ(text.err, "");

    const ProgramResult js = Srominfo({"--json", t.file});
    ASSERT_EQ(js.exit_code, 0) << js.err;
    const json doc = json::parse(js.out);
    EXPECT_TRUE(doc["decoded"].get<bool>());
    EXPECT_EQ(doc["RomStr"]["controllerCount"], t.controllers);
    EXPECT_EQ(doc["RomStr"]["devices"].size(), static_cast<std::size_t>(t.controllers));
    EXPECT_FALSE(doc["RomStr"]["devices"][0]["media"].empty());

    TempDir dir;
    const ProgramResult rebuilt = Srominfo({"--rebuild", dir / "out.txt", t.file});
    ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.out;
    const std::vector<std::uint8_t> in = Bytes(ReadFile(kLab + "/templates/" + t.file));
    const std::vector<std::uint8_t> out = Bytes(ReadFile(dir / "out.txt"));
    if (t.rebuildsSame) {
      EXPECT_EQ(out, in);
    } else {
      // The same leaves and Magic Packet fields, now in the 4K layout.
      EXPECT_NE(
          rebuilt.out.find("information: Tuples are located in SROM, enlarging SROM size to 4K."),
          std::string::npos);
      ASSERT_EQ(out.size(), 512u);
      EXPECT_TRUE(std::equal(in.begin(), in.begin() + 94, out.begin()));
      EXPECT_TRUE(std::equal(in.begin() + 96, in.begin() + 110, out.begin() + 480));
    }
  }
}

TEST(Srominfo, EverySromOfTheBundledMachine) {
  TempDir dir;
  fs::copy(kLab, dir.path(), fs::copy_options::recursive);
  const std::map<std::string, std::string> env = {{"SROM_MACHINE", dir / "machine.json"}};
  struct Case {
    int number;
    int exit;
    const char* shows;
  };
  // Numbered as "burnline /map" numbers them.
  const Case cases[] = {
      {1, 1, "Size: 4K (512 bytes)"},  // blank
      {2, 0, "Source: SROM #2: Quillon Semicon. 6700, bus 0, device 6"},
      {3, 1, "error: Bad CRC value"},  // a legacy address ROM
      {4, 0, "#1  device number 5, leaf at 33 (021h), the leaf of #0"},
  };
  const std::string before = ReadFile(dir / "qs6900.srom");
  std::vector<std::string> maps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const ProgramResult result = RunProgram({.program = SROMINFO_PATH,
                                             .args = {"srom=" + std::to_string(c.number)},
                                             .cwd = dir.path(),
                                             .env = env});
    EXPECT_EQ(result.exit_code, c.exit) << result.out << result.err;
    EXPECT_NE(result.out.find(c.shows), std::string::npos) << result.out;
    maps.push_back(result.out);
  }
  // Reading never writes: not even the marks of grouping by probing.
  EXPECT_EQ(ReadFile(dir / "qs6900.srom"), before);
  EXPECT_FALSE(FileExists(dir / "qs6950.srom"));

  // Each report shows its SROM's lines of burnline's map: the two programs
  // agree on "SROM #N".
  const ProgramResult map =
      RunProgram({.program = BURNLINE_PATH, .args = {"/map"}, .cwd = dir.path(), .env = env});
  ASSERT_EQ(map.exit_code, 0);
  const std::string heading =
      "SROM #   Quillon Semiconductor   Dev Number   Bus Number\n"
      "------   ---------------------   ----------   ----------\n";
  const std::size_t table = map.out.find(heading);
  ASSERT_NE(table, std::string::npos) << map.out;
  std::string rest = map.out.substr(table + heading.size());
  for (std::size_t i = 0; i < maps.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // SROM i+1's lines: up to the next line that starts with a number.
    std::size_t end = rest.find('\n');
    while (end != std::string::npos && end + 1 < rest.size() && rest.substr(end + 1, 6) == "      ")
      end = rest.find('\n', end + 1);
    const std::string lines = rest.substr(0, end + 1);
    rest = rest.substr(end + 1);
    EXPECT_EQ(lines.substr(0, 6), std::string(5, ' ') + std::to_string(i + 1));
    EXPECT_NE(maps[i].find("Map:\n" + heading + lines), std::string::npos) << maps[i] << lines;
  }

  const ProgramResult none = RunProgram(
      {.program = SROMINFO_PATH, .args = {"--json", "srom=9"}, .cwd = dir.path(), .env = env});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(json::parse(none.out)["messages"][0]["text"],
            "There is no SROM #9; the machine has 4.");
}

TEST(Srominfo, SaysWhichAnswersItGave) {
  // A dual-function CardBus controller whose image has an ID block but no CIS
  // pointer and no modem: the editor would ask about tuples and the modem;
  // the report answers No to both and changes nothing.
  std::vector<std::uint8_t> bytes = ValidImage({0}, {0, 0, 0xF8, 1, 2, 3});
  SromImage image{};
  std::copy(bytes.begin(), bytes.end(), image.begin());
  const std::vector<std::uint8_t> leaf = {0x00, 0x08, 0x01, 0x86, 0x02,
                                          0x00, 0x0F, 0x08, 0x05, 0x00};
  std::copy(leaf.begin(), leaf.end(), image.begin() + 30);
  PutWord(image, 0, 0x1011);
  PutWord(image, 2, 0x0042);
  image[16] = IDCRC(image);
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  TempDir dir;
  WriteFile(dir / "df.txt",
            ImageText(std::vector<std::uint8_t>(image.begin(), image.begin() + 128)));
  WriteFile(dir / "df.top", "4819\n");
  const ProgramResult result = Srominfo({"--rebuild", dir / "again.txt", "df.txt"}, dir.path());
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_NE(result.out.find("Answers given\n"
                            "  \"Would you like to have tuples ?\" -> No\n"
                            "  \"Would you like to enable Modem Functions? \" -> No\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(Bytes(ReadFile(dir / "again.txt")), Bytes(ReadFile(dir / "df.txt")));
}

TEST(Srominfo, APhyIsShownWithTheMediaTheEditorListsForIt) {
  // A QS6900 leaf: one TP medium and a PHY with 100BaseTx FDX and HDX and
  // 10BaseT HDX, a GPR word and an interrupt byte.
  std::vector<std::uint8_t> bytes = ValidImage({0}, {0, 0, 0xF8, 1, 2, 3});
  SromImage image{};
  std::copy(bytes.begin(), bytes.end(), image.begin());
  const std::vector<std::uint8_t> leaf = {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0F, 0x08, 0x05,
                                          0x00, 0x8F, 0x03, 0x00, 0x01, 0x34, 0x12, 0x00, 0x00,
                                          0x68, 0xA0, 0x01, 0x00, 0x40, 0x00, 0x08, 0x5A};
  std::copy(leaf.begin(), leaf.end(), image.begin() + 30);
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  TempDir dir;
  WriteFile(dir / "phy.txt",
            ImageText(std::vector<std::uint8_t>(image.begin(), image.begin() + 128)));
  WriteFile(dir / "phy.top", "2019\n");
  const ProgramResult text = Srominfo({"phy.txt"}, dir.path());
  ASSERT_EQ(text.exit_code, 0) << text.out;
  for (const char* shown : {"PHY block 1", "mediaCaps          6800h", "gprSeq             [1234]",
                            "miiInterrupt       5Ah", "\"MII 100BaseTx Full Duplex\"",
                            "\"MII 100BaseTx\"", "\"MII TP (10BaseT)\""})
    EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\n" << text.out;
  const ProgramResult js = Srominfo({"--json", "phy.txt"}, dir.path());
  const json phy = json::parse(js.out)["RomStr"]["devices"][0]["media"][1];
  EXPECT_EQ(phy["isPhy"], 1);
  ASSERT_EQ(phy["phyMedia"].size(), 3u);
  EXPECT_EQ(phy["phyMedia"][0]["mediaCode"], 14);
  EXPECT_EQ(phy["phyMedia"][2]["ttm"], 1);
}

TEST(Srominfo, UsageAndFileErrors) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{}, 2, "", "usage: srominfo"},
      {{"--bogus", "qs6700.txt"}, 2, "", "usage: srominfo"},
      {{"a.txt", "b.top", "c"}, 2, "", "usage: srominfo"},
      {{"srom=x"}, 2, "", "usage: srominfo"},
      {{"--rebuild"}, 2, "", "usage: srominfo"},
      {{"missing.txt"}, 1, "warning: Unable to open file", ""},
      {{"qs6700.txt", "missing.top"}, 1, "warning: Unable to open topology file", ""},
      {{"qs6700.txt", "qs6900.top"}, 1, "error: Illegal adapter count.", ""},
      // A rebuild that cannot be written names the file and the reason.
      {{"--rebuild", "/nonexistent/out.txt", "qs6700.txt"},
       1,
       "error: Unable to open /nonexistent/out.txt for writing: No such file or directory",
       ""},
      {{"--rebuild", "/dev/full", "qs6700.txt"},
       1,
       "error: /dev/full is not a regular file; the rebuilt image is not written.",
       ""},
  };
  for (const Case& c : cases) {
    const ProgramResult result = Srominfo(c.args);
    EXPECT_EQ(result.exit_code, c.exit) << result.out;
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

// The rebuilt image replaces its file whole, through a link to the file
// the link names; a FIFO is refused at once instead of waiting for a reader.
TEST(Srominfo, ARebuildReplacesARegularFileAndRefusesAFifo) {
  TempDir dir;
  const std::string image = kLab + "/templates/qs6700.txt";
  const std::string topology = kLab + "/templates/qs6700.top";
  const ProgramResult plain =
      Srominfo({"--rebuild", dir / "plain.txt", image, topology}, dir.path());
  ASSERT_EQ(plain.exit_code, 0) << plain.out;
  const std::string expected = ReadFile(dir / "plain.txt");

  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
  const ProgramResult fifo = Srominfo({"--rebuild", dir / "fifo.txt", image, topology}, dir.path());
  EXPECT_EQ(fifo.exit_code, 1) << fifo.out;
  EXPECT_NE(fifo.out.find("error: " + (dir / "fifo.txt") +
                          " is not a regular file; the rebuilt image is not written."),
            std::string::npos)
      << fifo.out;

  WriteFile(dir / "real.txt", "old\n");
  std::filesystem::create_symlink("real.txt", dir / "link.txt");
  const ProgramResult linked =
      Srominfo({"--rebuild", dir / "link.txt", image, topology}, dir.path());
  EXPECT_EQ(linked.exit_code, 0) << linked.out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadFile(dir / "real.txt"), expected);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fifo.txt", "link.txt", "plain.txt", "real.txt"}));
}

}  // namespace

namespace {

// Text that is not valid UTF-8 (file names, machine paths) goes into the
// JSON report with U+FFFD in place of each bad byte, never ends the run.
TEST(Srominfo, JsonOfNamesThatAreNotUtf8) {
  TempDir dir;
  const std::string name = "board\xff\xfe";
  fs::copy(kLab + "/templates/qs6700.txt", dir / (name + ".txt"));
  fs::copy(kLab + "/templates/qs6700.top", dir / (name + ".top"));
  const std::string replaced = "board\xef\xbf\xbd\xef\xbf\xbd";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int exit;
    std::string field;  // "source" or "message"
  };
  const Case cases[] = {
      {"image name", {"--json", name + ".txt"}, {}, 0, "source"},
      {"missing image", {"--json", "missing" + name + ".txt"}, {}, 1, "source"},
      {"machine path",
       {"--json", "srom=1"},
       {{"SROM_MACHINE", dir / (name + "/machine.json")}},
       1,
       "message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result =
        RunProgram({.program = SROMINFO_PATH,
                    .args = c.args,
                    .cwd = dir.path(),
                    .env = c.env,
                    .unset_env = c.env.empty() ? std::vector<std::string>{"SROM_MACHINE"}
                                               : std::vector<std::string>{}});
    EXPECT_EQ(result.exit_code, c.exit) << result.out << result.err;
    json doc;
    ASSERT_NO_THROW(doc = json::parse(result.out)) << result.out;
    const std::string text = c.field == "source" ? doc["source"].get<std::string>()
                                                 : doc["messages"][0]["text"].get<std::string>();
    EXPECT_NE(text.find(replaced), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// SROMs without a valid image that read alike (blank ones): srominfo groups
// them as burnline's map does, with marks it takes out again, so a blank
// two-port board is one SROM in both programs and the numbers agree.
TEST(Srominfo, BlankSromsAreNumberedAsTheMapNumbersThem) {
  SimLab lab;
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "22", .srom = "two"});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "two"});
  lab.AddController({.bus = 2, .device = 0, .device_id = "0009", .revision = "12", .srom = "one"});
  lab.AddController({.bus = 0, .device = 6, .device_id = "0009", .revision = "12", .srom = "ok"});
  lab.AddSrom({.name = "two"});
  lab.AddSrom({.name = "one"});
  lab.AddSrom({.name = "ok", .image = ValidImage({6}, {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01})});
  const std::string machine = lab.Write();
  const ProgramResult map = lab.Burnline({"/map"});
  ASSERT_EQ(map.exit_code, 0) << map.err;
  const std::string heading =
      "SROM #   Quillon Semiconductor   Dev Number   Bus Number\n"
      "------   ---------------------   ----------   ----------\n";
  const std::size_t table = map.out.find(heading);
  ASSERT_NE(table, std::string::npos) << map.out;
  const std::string lines = map.out.substr(table + heading.size());
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const ProgramResult info = RunProgram({.program = SROMINFO_PATH,
                                           .args = {"srom=" + std::to_string(n)},
                                           .cwd = lab.dir(),
                                           .env = {{"SROM_MACHINE", machine}}});
    const std::size_t at = info.out.find("Map:\n" + heading);
    ASSERT_NE(at, std::string::npos) << info.out;
    const std::string shown = info.out.substr(at + 5 + heading.size());
    const std::string own = shown.substr(0, shown.find("Size:"));
    EXPECT_NE(lines.find(own), std::string::npos) << own << "\nnot in\n" << lines;
    EXPECT_EQ(own.substr(0, 6), std::string(5, ' ') + std::to_string(n));
  }
  // The marks are out again.
  for (const char* srom : {"two", "one"}) {
    const std::vector<std::uint8_t> bytes = lab.SromBytes(srom);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; }))
        << srom;
  }
}

}  // namespace

namespace {

// A machine that cannot be read is never a silent one: the report says what
// failed, naming the controller, with one kind before each message, and
// claims no size for a part that was not read.
TEST(Srominfo, AMachineThatCannotBeReadSaysWhatFailed) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    int number;
    std::string messages;  // the report's section, or its start
    bool nothing_read = true;
  };
  const Case cases[] = {
      // The lab's CardBus card, alone on its SROM: left out of the map.
      {"a QS69xx whose configuration cannot be read",
       [](json& m) { m["controllers"][4]["faults"] = {"config_read_fails"}; }, 4,
       "Messages\n"
       "  error: The controller at bus 2, device 0, function 0 is left out: PCI BIOS failed in "
       "ReadConfigWord. Unable to obtain device data.\n"
       "  error: There is no SROM #4; the machine has 3.\n\n"},
      {"an SROM that does not answer",
       [](json& m) { m["sroms"]["qs6700"]["faults"] = {"no_answer"}; }, 2,
       "  error: The SROM of the controller at bus 0, device 6, function 0 cannot be read, so the "
       "SROMs cannot be numbered as burnline numbers them.\n\n"},
      // Two blank parts read alike: grouping them writes marks, which one of
      // them never takes; it is left out and the other is read. The
      // console's "Warning : " is the message's kind.
      {"blank parts grouped by marks that cannot be written",
       [](json& m) {
         m["sroms"]["qs6700"]["image"] = "blank1.srom";
         m["sroms"]["qs6601"]["image"] = "blank2.srom";
         m["sroms"]["qs6700"]["faults"] = {"stuck_busy"};
       },
       1,
       "  error: The SROM of the controller at bus 0, device 6, function 0 is left out: the "
       "grouping marks cannot be written into it (SROM did not end busy state in write "
       "command).\n"
       "  warning: Bytes 108-117 of the SROM at bus 0, device 6, function 0 could not be "
       "restored.\n",
       /*nothing_read=*/false},
      {"a machine file that is not JSON", [](json& m) { m = "{"; }, 1,
       "Messages\n  error: Simulated machine file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::copy(kLab, dir.path(), fs::copy_options::recursive);
    json machine = json::parse(ReadFile(dir / "machine.json"));
    c.change(machine);
    WriteFile(dir / "machine.json",
              machine.is_string() ? machine.get<std::string>() : machine.dump());
    const std::map<std::string, std::string> env = {{"SROM_MACHINE", dir / "machine.json"}};
    const std::string srom = "srom=" + std::to_string(c.number);
    const ProgramResult text =
        RunProgram({.program = SROMINFO_PATH, .args = {srom}, .cwd = dir.path(), .env = env});
    EXPECT_EQ(text.exit_code, 1) << text.out << text.err;
    EXPECT_NE(text.out.find(c.messages), std::string::npos) << text.out;
    if (c.nothing_read) {
      EXPECT_NE(text.out.find("\nSize: unknown (nothing was read)\nLayout: not read\n"),
                std::string::npos)
          << text.out;
    }
    EXPECT_EQ(text.out.find("error: Error : "), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("\n\n\n"), std::string::npos) << text.out;

    const ProgramResult js = RunProgram(
        {.program = SROMINFO_PATH, .args = {"--json", srom}, .cwd = dir.path(), .env = env});
    EXPECT_EQ(js.exit_code, 1);
    const json doc = json::parse(js.out);
    EXPECT_EQ(doc["size"].is_null(), c.nothing_read) << js.out;
    for (const json& message : doc["messages"]) {
      const std::string said = message["text"];
      EXPECT_NE(said.rfind("Error : ", 0), 0u) << said;
      EXPECT_NE(said.rfind("Warning : ", 0), 0u) << said;
      EXPECT_NE(said.back(), '\n') << said;
    }
  }
}

}  // namespace
