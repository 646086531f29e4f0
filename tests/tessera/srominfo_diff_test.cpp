// srominfo --diff end to end: the bundled lab's boards programmed by
// burnline from their templates and compared with them, with and without
// the address; two templates; a damaged board; a board whose bytes differ
// where no field shows it; the Magic Packet wake-up address; the errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "support/run_program.h"
#include "support/sim_lab.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kLab = std::string(SOURCE_DIR) + "/examples/lab";

// The demo's CardBus card: the 1K Magic Packet template in its 4K part.
const std::vector<std::string> kMagicCard = {"srom=1", "template=templates/qs6950-magic.txt",
                                             "/magic_format", "/magic_ieee=self",
                                             "/ethernet_tuples=tuples/ethernet.txt"};

// A copy of the bundled lab whose boards burnline programmed from their
// templates as the demo does: the CardBus card first (while it is blank and
// SROM #1), then the QS6700, the QS6601 and the QS6900; afterwards the map
// is #1 QS6700, #2 QS6601, #3 QS6900, #4 QS6950.
class ProgrammedLab {
 public:
  explicit ProgrammedLab(const std::vector<std::string>& card = kMagicCard) {
    fs::copy(kLab, dir_.path(), fs::copy_options::recursive);
    Burnline(card);
    Burnline({"srom=1", "template=templates/qs6700.txt"}, "yn");
    Burnline({"srom=2", "template=templates/qs6601.txt"}, "y");
    Burnline({"srom=3", "template=templates/qs6900.txt"}, "yn");
  }
  void Burnline(std::vector<std::string> args, const std::string& input = "") const {
    const ProgramResult result = RunProgram({.program = BURNLINE_PATH,
                                             .args = std::move(args),
                                             .input = input,
                                             .cwd = dir_.path(),
                                             .env = {{"SROM_MACHINE", dir_ / "machine.json"}}});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  }
  ProgramResult Srominfo(std::vector<std::string> args) const {
    return RunProgram({.program = SROMINFO_PATH,
                       .args = std::move(args),
                       .cwd = dir_.path(),
                       .env = {{"SROM_MACHINE", dir_ / "machine.json"}}});
  }
  std::string path(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
};

std::string Images(const ProgrammedLab& lab) {
  std::string all;
  for (const char* name : {"qs6700.srom", "qs6601.srom", "qs6900.srom", "qs6950.srom"})
    all += ReadFile(lab.path(name));
  return all;
}

std::set<std::string> Paths(const json& rows) {
  std::set<std::string> paths;
  for (const json& row : rows) paths.insert(row["path"].get<std::string>());
  return paths;
}

TEST(SrominfoDiff, ABoardIsItsTemplateButForTheAddressAndItsCrc) {
  const ProgrammedLab lab;
  const std::string before = Images(lab);
  struct Case {
    const char* templ;
    const char* srom;
    const char* address;  // the board's, as burnline gave it
    const char* crc;      // the rows of the ROM CRC at 126-127
  };
  const Case cases[] = {
      {"qs6700.txt", "srom=1", "02-00-5e-10-00-01", "  126        bb  7e\n  127        21  36\n"},
      {"qs6601.txt", "srom=2", "02-00-5e-10-00-02", nullptr},
      {"qs6900.txt", "srom=3", "02-00-5e-10-00-03", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    const std::string templ = std::string("templates/") + c.templ;
    const ProgramResult same = lab.Srominfo({"--diff", "--ignore-address", templ, c.srom});
    EXPECT_EQ(same.exit_code, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("Left out: RomStr.ieeeAddress; bytes 20-25, 126-127\n\n"
                            "Fields that differ (field, A, B)\n  (none)\n\n"
                            "Bytes that differ (offset, A, B)\n  (none)\n"),
              std::string::npos)
        << same.out;
    EXPECT_NE(same.out.find("\nResult: same\n"), std::string::npos);
    EXPECT_EQ(same.err, "");

    const ProgramResult differ = lab.Srominfo({"--diff", templ, c.srom});
    EXPECT_EQ(differ.exit_code, 1) << differ.out << differ.err;
    EXPECT_NE(differ.out.find(std::string("Fields that differ (field, A, B)\n"
                                          "  RomStr.ieeeAddress  \"00-00-00-00-00-00\"  \"") +
                              c.address + "\"\n\n"),
              std::string::npos)
        << differ.out;
    if (c.crc) {
      EXPECT_NE(differ.out.find(c.crc), std::string::npos) << differ.out;
    }
    EXPECT_NE(differ.out.find("\nResult: different\n"), std::string::npos);

    // The same as JSON: the address bytes and the ROM CRC differ, and only they.
    const ProgramResult js = lab.Srominfo({"--diff", "--json", templ, c.srom});
    EXPECT_EQ(js.exit_code, 1);
    const json doc = json::parse(js.out);
    EXPECT_EQ(Paths(doc["fields"]), std::set<std::string>{"RomStr.ieeeAddress"});
    std::set<int> offsets;
    for (const json& row : doc["bytes"]) offsets.insert(row["offset"].get<int>());
    EXPECT_TRUE(offsets.count(126) || offsets.count(127)) << doc["bytes"];
    for (int offset : offsets)
      EXPECT_TRUE((offset >= 20 && offset <= 25) || offset >= 126) << offset;
    EXPECT_EQ(doc["result"], "different");
    EXPECT_EQ(doc["rebuild"]["b"]["fields"], json::array());
  }
  // A topology file given after the image: a copy of the QS6700's under
  // another name.
  fs::copy(lab.path("templates/qs6700.top"), lab.path("board.top"));
  const ProgramResult named =
      lab.Srominfo({"--diff", "--ignore-address", "templates/qs6700.txt,board.top", "srom=1"});
  EXPECT_EQ(named.exit_code, 0) << named.out << named.err;
  EXPECT_EQ(named.out.rfind("A: file templates/qs6700.txt, topology board.top\n", 0), 0u)
      << named.out;
  // Comparing reads the SROMs and writes nothing into them.
  EXPECT_EQ(Images(lab), before);
}

TEST(SrominfoDiff, TwoTemplatesDifferInTheFieldsThatMakeThem) {
  const ProgrammedLab lab;
  const ProgramResult text =
      lab.Srominfo({"--diff", "--ignore-address", "templates/qs6700.txt", "templates/qs6900.txt"});
  EXPECT_EQ(text.exit_code, 1) << text.err;
  for (const char* row :
       {"  RomStr.controllerCount                1                        2\n",
        "  RomStr.devices[0].code                0009h                    2019h\n",
        "  RomStr.devices[1].code                (none)                   2019h\n",
        "  RomStr.idBlock.subSystemId            6700h                    6900h\n",
        "  3          67  69\n", "  19         01  02\n"})
    EXPECT_NE(text.out.find(row), std::string::npos) << row << text.out;

  // A 1K Magic Packet template against the 4K plain one: what a rebuild of
  // the 1K one changes is that the editor enlarges it.
  const ProgramResult js =
      lab.Srominfo({"--diff", "--json", "templates/qs6950-magic.txt", "templates/qs6950-4k.txt"});
  EXPECT_EQ(js.exit_code, 1) << js.err;
  const json doc = json::parse(js.out);
  const std::set<std::string> paths = Paths(doc["fields"]);
  for (const char* path :
       {"size", "layout", "RomStr.magicBlock.EnableMagicMode", "RomStr.magicBlock.command"})
    EXPECT_TRUE(paths.count(path)) << path << doc["fields"];
  EXPECT_FALSE(paths.count("RomStr.idBlock.cisPointer"));
  const json& rebuild = doc["rebuild"]["a"];
  EXPECT_TRUE(rebuild["rebuilt"].get<bool>());
  EXPECT_NE(std::find(rebuild["fields"].begin(), rebuild["fields"].end(),
                      json({{"path", "size"}, {"image", 128}, {"rebuilt", 512}})),
            rebuild["fields"].end())
      << rebuild;
  EXPECT_EQ(rebuild["messages"][0]["text"],
            "Tuples are located in SROM, enlarging SROM size to 4K.");
  EXPECT_EQ(doc["rebuild"]["b"]["fields"], json::array());
}

TEST(SrominfoDiff, ADamagedBoardAndBytesNoFieldShows) {
  const ProgrammedLab lab;
  // Byte 40 of the QS6700 changed by a fault: its CRC is now wrong.
  std::vector<std::uint8_t> bytes = ParseLines(ReadFile(lab.path("qs6700.srom")));
  bytes[40] ^= 0x04;
  WriteFile(lab.path("qs6700.srom"), ImageText(bytes));
  const ProgramResult damaged =
      lab.Srominfo({"--diff", "--ignore-address", "templates/qs6700.txt", "srom=1"});
  EXPECT_EQ(damaged.exit_code, 1) << damaged.err;
  EXPECT_NE(
      damaged.out.find("B: SROM #1: Quillon Semicon. 6700, bus 0, device 6\n"
                       "   not decoded:\n     error: Bad CRC value.\n"
                       "Left out: RomStr.ieeeAddress; bytes 20-25, 126-127\n\n"
                       "Fields that differ (field, A, B)\n"
                       "  decoded             true                                          false\n"
                       "  layout              \"plain: ROM CRC over bytes 0-125 at 126-127\"  "
                       "\"not read\"\n\n"),
      std::string::npos)
      << damaged.out;
  EXPECT_NE(damaged.out.find("Bytes that differ (offset, A, B)\n  40         10  14\n\n"),
            std::string::npos)
      << damaged.out;
  EXPECT_NE(
      damaged.out.find("What a rebuild of B would change\n  (not decoded: nothing to rebuild)\n"),
      std::string::npos);

  // The tuples are bytes the decoding does not show: a card programmed from
  // the 4K template with its tuples has the template's fields, not its bytes.
  const ProgrammedLab plain(
      {"srom=1", "template=templates/qs6950-4k.txt", "/ethernet_tuples=tuples/ethernet.txt"});
  const ProgramResult card =
      plain.Srominfo({"--diff", "--ignore-address", "--json", "templates/qs6950-4k.txt", "srom=4"});
  EXPECT_EQ(card.exit_code, 1) << card.err;
  const json doc = json::parse(card.out);
  EXPECT_EQ(doc["fields"], json::array());
  EXPECT_EQ(doc["result"], "the same fields, different bytes");
  // 13 03 43 49 53 21 02 06 00 ff at 128, where the template holds zeros.
  std::set<int> offsets;
  for (const json& row : doc["bytes"]) offsets.insert(row["offset"].get<int>());
  EXPECT_EQ(offsets, (std::set<int>{128, 129, 130, 131, 132, 133, 134, 135, 137})) << doc["bytes"];
}

TEST(SrominfoDiff, TheMagicPacketAddressIsLeftOutWhereItIsTheBoardsOwn) {
  SimLab lab;
  lab.AddController({.bus = 2, .device = 0, .device_id = "0019", .revision = "41", .srom = "cb"});
  lab.AddSrom({.name = "cb"});  // a blank 1K part: the block stays at 96
  const std::string machine = lab.Write();
  for (const char* name : {"qs6950-magic.txt", "qs6950-magic.top"})
    fs::copy(kLab + "/templates/" + name, lab.path(name));
  WriteFile(lab.path("addr.log"), "02-00-5e-10-00-00\n");
  WriteFile(lab.path("addr.max"), "02-00-5e-10-00-ff\n");
  auto diff = [&](std::vector<std::string> args) {
    return RunProgram({.program = SROMINFO_PATH,
                       .args = std::move(args),
                       .cwd = lab.dir(),
                       .env = {{"SROM_MACHINE", machine}}});
  };

  ASSERT_EQ(
      lab.Burnline({"template=qs6950-magic.txt", "/magic_format", "/magic_ieee=self"}).exit_code,
      0);
  ProgramResult result = diff({"--diff", "--ignore-address", "qs6950-magic.txt", "srom=1"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Left out: RomStr.ieeeAddress, RomStr.magicBlock.ieeeAddress; "
                            "bytes 20-25, 94-95, 102-107, 126\n"),
            std::string::npos)
      << result.out;
  result = diff({"--diff", "qs6950-magic.txt", "srom=1"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("  RomStr.magicBlock.ieeeAddress  \"00-00-00-00-00-00\"  "
                            "\"02-00-5e-10-00-00\"\n"),
            std::string::npos)
      << result.out;

  // A fixed wake-up address is the board's own no more: it is compared.
  ASSERT_EQ(
      lab.Burnline({"template=qs6950-magic.txt", "/magic_format", "/magic_ieee=02-00-5e-99-99-99"},
                   "yn")
          .exit_code,
      0);
  result = diff({"--diff", "--ignore-address", "--json", "qs6950-magic.txt", "srom=1"});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  const json doc = json::parse(result.out);
  EXPECT_EQ(doc["fields"], json::parse(R"([{"path": "RomStr.magicBlock.ieeeAddress",
      "a": "00-00-00-00-00-00", "b": "02-00-5e-99-99-99"}])"));
  EXPECT_EQ(doc["leftOut"]["fields"], json::parse(R"(["RomStr.ieeeAddress"])"));
  std::set<int> offsets;
  for (const json& row : doc["bytes"]) offsets.insert(row["offset"].get<int>());
  EXPECT_EQ(offsets, (std::set<int>{102, 104, 105, 106, 107, 126})) << doc["bytes"];
}

TEST(SrominfoDiff, WhatItCannotCompareEndsWithExitCodeTwo) {
  const ProgrammedLab lab;
  const std::string before = Images(lab);
  struct Case {
    std::vector<std::string> args;
    const char* err;  // the start of standard error
  };
  const Case cases[] = {
      {{"--diff", "templates/qs6700.txt"}, "usage: srominfo"},
      {{"--diff", "a", "b", "c"}, "usage: srominfo"},
      {{"--diff", "--rebuild", "x.txt", "templates/qs6700.txt", "srom=1"}, "usage: srominfo"},
      {{"--diff", "--bogus", "templates/qs6700.txt", "srom=1"}, "usage: srominfo"},
      {{"--diff", "missing.txt", "srom=1"},
       "Error : missing.txt was not read; nothing compared.\n  warning: Unable to open file\n"},
      {{"--diff", "templates/qs6700.txt", "srom=9"},
       "Error : srom=9 was not read; nothing compared.\n"
       "  error: There is no SROM #9; the machine has 4.\n"},
      {{"--diff", "templates/qs6700.txt,missing.top", "srom=1"},
       "Error : templates/qs6700.txt,missing.top was not read; nothing compared.\n"
       "  warning: Unable to open topology file\n"},
      {{"--diff", "srom=x", "srom=1"},
       "Error : srom=x was not read; nothing compared.\n"
       "  error: srom=x is not a source srominfo reads\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ProgramResult result = lab.Srominfo(c.args);
    EXPECT_EQ(result.exit_code, 2) << result.out << result.err;
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
  }
  const ProgramResult js = lab.Srominfo({"--diff", "--json", "srom=1", "srom=7"});
  EXPECT_EQ(js.exit_code, 2);
  EXPECT_EQ(json::parse(js.out)["result"], "error");
  EXPECT_EQ(Images(lab), before);
  EXPECT_FALSE(FileExists(lab.path("x.txt")));
}

}  // namespace
