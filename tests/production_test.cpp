// Production runs end to end: burnline programs simulated boards from a
// template, hands out addresses from addr.log, verifies, logs, and refuses
// what it must refuse. Every test looks at what an operator would: the
// bytes in the SROMs, the output, the exit code and the files left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <set>
#include <thread>

#include "crc.h"
#include "support/sim_lab.h"

using namespace srom;

namespace {

// Templates carry a zero address, which lies outside the addresses these tests put in addr.log. An
// SROM that still showed it after a run would mean that the template was copied without its
// address being filled in.
const IeeeAddr kTemplateAddress{0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Deliberately far from the 02-00-5e-10 range that SetUp hands out, so a board that kept its own
// address cannot be mistaken for one that was given a new one.
const IeeeAddr kBoardAddress{0x00, 0xa0, 0xb0, 0x01, 0x02, 0x03};

// Bytes are filled from the last to the first, low bits last: 0x02005e100000 becomes
// 02-00-5e-10-00-00. Taking a number lets tests write the next address as a plain sum with its
// carry, and bits above the 48th are dropped.
IeeeAddr Addr(std::uint64_t value) {
  IeeeAddr a{};
  for (int i = 5; i >= 0; --i, value >>= 8) a[static_cast<std::size_t>(i)] = value & 0xFF;
  return a;
}

// Two lower-case hex digits per byte and dashes, 17 characters in all, which is the spelling the
// tests expect in addr.log, in log.txt and in the messages. The comparisons are exact, so the case
// of the digits matters.
std::string AddrText(const IeeeAddr& a) {
  char text[32];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4],
                a[5]);
  return text;
}

// What the template becomes in an SROM of its size: the address put in and
// the ROM CRC over 0-125 recomputed.
std::vector<std::uint8_t> Programmed(std::vector<std::uint8_t> image, const IeeeAddr& address) {
  SromImage buffer{};
  std::copy(image.begin(), image.end(), buffer.begin());
  std::copy(address.begin(), address.end(), buffer.begin() + 20);
  PutWord(buffer, 126, ROMCRC(std::span(buffer).first(126)));
  return std::vector<std::uint8_t>(buffer.begin(),
                                   buffer.begin() + static_cast<long>(image.size()));
}

// Needs at least 26 bytes, since the address sits at 20-25. The tests call it on what
// lab.SromBytes returns, which is 128 or 512 bytes.
IeeeAddr AddressIn(const std::vector<std::uint8_t>& srom) {
  IeeeAddr a{};
  std::copy(srom.begin() + 20, srom.begin() + 26, a.begin());
  return a;
}

// A 1K template in the Magic Packet layout: a one-controller header, the ROM
// CRC over 0-93 at 94-95, and the block at 96 with this password and
// command word and its CRC-8 at 126.
SromImage MagicTemplate(const std::array<std::uint8_t, 6>& password, std::uint16_t command) {
  SromImage magic{};
  const auto base = ValidImage({0}, kTemplateAddress);
  // Only the first 94 bytes are taken. The CRC that the plain layout keeps at 126 must not come
  // along, because those bytes now belong to the block that fills 96-127.
  std::copy(base.begin(), base.begin() + 94, magic.begin());
  std::copy(password.begin(), password.end(), magic.begin() + 96);
  PutWord(magic, 96 + 12, command);
  // The block's CRC byte is at 96 + 30 = 126 and is computed after the password and command are in
  // place, as both lie in the 32 bytes given to CRC8.
  magic[96 + 30] = CRC8(std::span(magic).subspan(96, 32), 16);
  PutWord(magic, 94, ROMCRC(std::span(magic).first(94)));
  return magic;
}

// A lab with address files and a one-controller QS6700 template t.txt.
class Production : public ::testing::Test {
 protected:
  // The range runs from 02-00-5e-10-00-00 to 02-00-5e-10-ff-ff, so an ordinary test can never run
  // out of addresses. Tests that need another start or limit overwrite or remove these files
  // before the program runs.
  void SetUp() override {
    WriteFile(lab.path("addr.log"), "02-00-5e-10-00-00\n");
    WriteFile(lab.path("addr.max"), "02-00-5e-10-ff-ff\n");
    WriteTemplate("t.txt", ValidImage({0}, kTemplateAddress), {"0009"});
  }

  // The topology file takes the part of the name before the first dot: two.txt gets two.top. It
  // holds one code per line, one for each controller on the SROM, so a two-controller template
  // passes its code twice.
  void WriteTemplate(const std::string& name, const std::vector<std::uint8_t>& image,
                     const std::vector<std::string>& codes) {
    WriteFile(lab.path(name), ImageText(image));
    std::string topology;
    for (const auto& code : codes) topology += code + "\n";
    WriteFile(lab.path(name.substr(0, name.find('.')) + ".top"), topology);
  }

  void AddBoard(const std::string& srom, std::optional<std::vector<std::uint8_t>> image, int device,
                const std::string& part = "93LC46B",
                nlohmann::json faults = nlohmann::json::array()) {
    lab.AddController({.bus = 1, .device = device, .device_id = "0009", .srom = srom});
    lab.AddSrom({.name = srom, .part = part, .image = std::move(image), .faults = faults});
  }

  // Writes the simulated machine before starting the program, so boards must be added first. Tests
  // that need a second run on the same boards call lab.Burnline directly, so that the run meets
  // the SROMs as the first one left them.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    lab.Write();
    return lab.Burnline(args, input);
  }

  std::string AddrLog() { return ReadFile(lab.path("addr.log")); }
  std::string TextLog() { return ReadFile(lab.path("log.txt")); }

  SimLab lab;
};

// The header has four line ends, counting the empty line. Tests therefore expect 4 plus the number
// of programmed SROMs when they count the lines of log.txt.
const std::string kLogHeader =
    "This is a log file of SROM blasting operations using BURNLINE.EXE\n\n"
    "Date        Time      IEEE Address       SROM Description\n"
    "----        ----      ------------       ----------------\n";

TEST_F(Production, ABlankBoardIsProgrammedWithTheNextAddressWithoutAQuestion) {
  AddBoard("a", std::nullopt, 4);
  const auto result = Run({"template=t.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos);
  EXPECT_EQ(result.out.find("?"), std::string::npos) << result.out;
  EXPECT_EQ(lab.SromBytes("a"),
            Programmed(ValidImage({0}, kTemplateAddress), Addr(0x02005e100000)));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-01\n");
  const std::string log = TextLog();
  ASSERT_EQ(log.rfind(kLogHeader, 0), 0u) << log;
  // Date and time in their columns, then the address and the SROM.
  const std::string entry = log.substr(kLogHeader.size());
  ASSERT_EQ(entry.size(), 10 + 2 + 8 + 2 + 17 + 2 + 38 + 1) << entry;
  for (std::size_t at : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u, 15u, 16u, 18u, 19u})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(entry[at]))) << entry;
  EXPECT_EQ(entry.substr(2, 1) + entry.substr(5, 1) + entry.substr(14, 1) + entry.substr(17, 1),
            "--::");
  EXPECT_EQ(entry.substr(10, 2), "  ");
  EXPECT_EQ(entry.substr(20), "  02-00-5e-10-00-00  Quillon Semiconductor QS6700 DevNum=4.\n");
}

TEST_F(Production, EveryBoardOfTheMachineGetsItsOwnAddressAndLogLine) {
  // Devices 1 to 3 become SROM #1 to #3 and take addresses in that order, so board i holds the
  // first address plus i and is reported under number i + 1.
  for (int i = 0; i < 3; ++i) AddBoard("s" + std::to_string(i), std::nullopt, i + 1);
  const auto result = Run({"template=t.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(AddressIn(lab.SromBytes("s" + std::to_string(i))), Addr(0x02005e100000 + i));
    EXPECT_NE(result.out.find("Address " + AddrText(Addr(0x02005e100000 + i)) +
                              " written to SROM #" + std::to_string(i + 1) + ".\n"),
              std::string::npos);
  }
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-03\n");
  const std::string log = TextLog();
  // One line per board and a single header, 4 + 3 = 7: later entries of a run are appended under
  // the header that is already there.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4 + 3);
}

TEST_F(Production, SromSelectsOneBoard) {
  AddBoard("a", std::nullopt, 1);
  AddBoard("b", std::nullopt, 2);
  const auto result = Run({"srom=2", "template=t.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
  // The selected board takes the first address although it is SROM #2. Addresses follow the boards
  // that are written, not their numbers.
  EXPECT_EQ(AddressIn(lab.SromBytes("b")), Addr(0x02005e100000));
  EXPECT_NE(result.out.find("written to SROM #2.\n"), std::string::npos);
}

// One row of the table below. The answers are the program's whole input, one character per
// question: first whether to overwrite, then whether to keep the board's address. keeps_address is
// looked at only when written is true. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct ValidSromCase {
  const char* name;
  std::string answers;
  bool written;
  bool keeps_address;
};

// Production already derives from ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class ValidSrom : public Production, public ::testing::WithParamInterface<ValidSromCase> {};

TEST_P(ValidSrom, AsksBeforeOverwritingAndMayKeepTheBoardsAddress) {
  const ValidSromCase& c = GetParam();
  const auto old = ValidImage({0}, kBoardAddress);
  AddBoard("a", old, 4);
  const auto result = Run({"template=t.txt"}, c.answers);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("SROM #1 : ROM is already in a correct format.\n"
                            "Are you sure you want to overwrite this ROM? (Y/N)\n"),
            std::string::npos)
      << result.out;
  // A refusal must leave no trace: the same bytes, the same next address and no text log, yet the
  // exit code is still 0.
  if (!c.written) {
    EXPECT_EQ(lab.SromBytes("a"), old);
    EXPECT_EQ(AddrLog(), "02-00-5e-10-00-00\n");
    EXPECT_FALSE(FileExists(lab.path("log.txt")));
    return;
  }
  const IeeeAddr expected = c.keeps_address ? kBoardAddress : Addr(0x02005e100000);
  EXPECT_EQ(lab.SromBytes("a"), Programmed(ValidImage({0}, kTemplateAddress), expected));
  // Keeping the board's address takes nothing from the range, so addr.log stays where it was. The
  // text log still gets an entry, with the kept address.
  EXPECT_EQ(AddrLog(), c.keeps_address ? "02-00-5e-10-00-00\n" : "02-00-5e-10-00-01\n");
  EXPECT_NE(TextLog().find("  " + AddrText(expected) + "  "), std::string::npos);
  if (c.keeps_address) {
    // The sentence goes to standard output and the address itself to standard error. That is why
    // nothing stands between the colon and the period here, and why the error output must be
    // exactly the address, with no line end.
    EXPECT_NE(result.out.find("Recycling the board's IEEE address: .\n"), std::string::npos);
    EXPECT_EQ(result.err, AddrText(kBoardAddress));
  }
}

// NoAnswer has no input at all and must behave like No, so a run without an operator never
// overwrites a valid SROM.
INSTANTIATE_TEST_SUITE_P(Answers, ValidSrom,
                         ::testing::Values(ValidSromCase{"No", "n", false, false},
                                           ValidSromCase{"NoAnswer", "", false, false},
                                           ValidSromCase{"YesKeep", "yy", true, true},
                                           ValidSromCase{"YesNewAddress", "yn", true, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Production, ALegacySromIsOverwrittenOnlyAfterYes) {
  const auto legacy = LegacyImage(kBoardAddress);
  AddBoard("a", legacy, 4);
  auto result = Run({"template=t.txt"}, "n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("SROM #1 : ROM is written in older format.\n"
                            "Are you sure you want to overwrite this ROM? (Y/N)\n"),
            std::string::npos);
  EXPECT_EQ(lab.SromBytes("a"), legacy);
  // The refused run used no address, so this one still gets the first. The input ends after the
  // single y, and the board receives a new address, not the one in its old image.
  result = lab.Burnline({"template=t.txt"}, "y");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x02005e100000));
}

TEST_F(Production, ATwoControllerBoardAdvancesTheAddressByTwoAndIsVerifiedThroughBoth) {
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddSrom({.name = "b", .image = ValidImage({4, 5}, kBoardAddress)});
  WriteTemplate("two.txt", ValidImage({4, 5}, kTemplateAddress), {"2019", "2019"});
  auto result = Run({});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Error : Template file name must be given for SROM #1");

  result = lab.Burnline({"template=two.txt"}, "yn");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(lab.SromBytes("b"),
            Programmed(ValidImage({4, 5}, kTemplateAddress), Addr(0x02005e100000)));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-02\n");
  EXPECT_NE(TextLog().find("  02-00-5e-10-00-00  SROM shared by 2 boards.\n"), std::string::npos);
}

TEST_F(Production, ATemplateForAnotherControllerAsksFirst) {
  AddBoard("a", std::nullopt, 4);
  WriteTemplate("other.txt", ValidImage({0}, kTemplateAddress), {"0014"});
  auto result = Run({"template=other.txt"}, "n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(
      result.out.find("Warning : Template file other.txt is not for a QS6700. Continue? (Y/N)\n"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
  result = lab.Burnline({"template=other.txt"}, "y");
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x02005e100000));
}

// One row of the refusal table. The part decides the SROM's size, extra_args follow the template
// option, and err is compared with the whole error output, so line ends count.
struct RefusedCase {
  const char* name;
  std::vector<std::uint8_t> template_bytes;  // written as t.txt
  bool remove_topology;
  std::string part;
  std::vector<std::string> extra_args;
  std::string err;
};

class RefusedTemplate : public Production, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTemplate, SkipsTheSromWithoutConsumingAnAddress) {
  const RefusedCase& c = GetParam();
  AddBoard("a", std::nullopt, 4, c.part);
  WriteFile(lab.path("t.txt"), ImageText(c.template_bytes));
  if (c.remove_topology) std::remove(lab.path("t.top").c_str());
  std::vector<std::string> args = {"template=t.txt"};
  args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
  const auto result = Run(args);
  // The run went on past an SROM that was not programmed.
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, c.err + "Error : SROM #1 was not programmed as asked.\n");
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(c.part == "93C66" ? 512 : 128, 0xFF));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-00\n");
  EXPECT_FALSE(FileExists(lab.path("log.txt")));
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

std::vector<std::uint8_t> BadCrc() {
  auto image = ValidImage({0}, kTemplateAddress);
  // Flipping every bit of one CRC byte is certain to change it, whatever the right CRC is.
  image[126] ^= 0xFF;
  return image;
}

std::vector<std::uint8_t> MagicTemplateWithBadBlock() {
  SromImage image{};
  auto valid = ValidImage({0}, kTemplateAddress);
  std::copy(valid.begin(), valid.begin() + 94, image.begin());
  // The ROM CRC over 0-93 is correct here, so the check of the block is the only one left to
  // refuse this template.
  PutWord(image, 94, ROMCRC(std::span(image).first(94)));
  image[96 + 30] = 0x00;  // wrong block CRC-8
  return std::vector<std::uint8_t>(image.begin(), image.begin() + 128);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedTemplate,
    ::testing::Values(
        RefusedCase{"IllegalSize",
                    std::vector<std::uint8_t>(300, 0),
                    false,
                    "93LC46B",
                    {},
                    "Error : Template file t.txt is of illegal size.\n"},
        RefusedCase{"BigTemplateSmallSrom",
                    ValidImage({0}, kTemplateAddress, 512),
                    false,
                    "93LC46B",
                    {},
                    "Error : Template file t.txt is of 4K size,\n        but SROM is of 1K size.\n"
                    "        Cannot program SROM.\n"},
        RefusedCase{"IllegalCrc",
                    BadCrc(),
                    false,
                    "93LC46B",
                    {},
                    "Error : Illegal CRC on template file t.txt.\n"},
        RefusedCase{"IllegalMagicBlockCrc",
                    MagicTemplateWithBadBlock(),
                    false,
                    "93C66",
                    {"/magic_format"},
                    "Error : Illegal CRC of Magic Block on template file t.txt.\n"},
        RefusedCase{"NoTopologyFile",
                    ValidImage({0}, kTemplateAddress),
                    true,
                    "93LC46B",
                    {},
                    "Unable to open topology file\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Production, ATemplateNameWithoutADotIsRefusedHarmlessly) {
  AddBoard("a", std::nullopt, 4);
  WriteFile(lab.path("plain"), ImageText(ValidImage({0}, kTemplateAddress)));
  const auto result = Run({"template=plain"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            "Unable to open topology file\nError : SROM #1 was not programmed as asked.\n");
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
}

TEST_F(Production, NoCrcWritesTheTemplatesOwnCrcAndIgnoreCrcRecomputesIt) {
  AddBoard("a", std::nullopt, 4);
  WriteFile(lab.path("t.txt"), ImageText(BadCrc()));
  auto result = Run({"template=t.txt", "nocrc"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // With nocrc only the address bytes at 20-25 may differ from the template. The CRC bytes stay as
  // they are, even though they do not match the contents.
  auto expected = BadCrc();
  const IeeeAddr first = Addr(0x02005e100000);
  std::copy(first.begin(), first.end(), expected.begin() + 20);
  EXPECT_EQ(lab.SromBytes("a"), expected);

  // The first run left an SROM with a wrong CRC, so it does not count as correctly formatted and
  // is overwritten without a question or any input. It takes the second address, since the first
  // run used one.
  result = lab.Burnline({"template=t.txt", "/ignorecrc"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(lab.SromBytes("a"), Programmed(BadCrc(), Addr(0x02005e100001)));
}

TEST_F(Production, AOneKMagicTemplateGoesIntoAFourKSromWithItsBlockAt480) {
  AddBoard("c", std::nullopt, 4, "93C66");
  const SromImage magic = MagicTemplate({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, 0x0101);
  WriteFile(lab.path("t.txt"),
            ImageText(std::vector<std::uint8_t>(magic.begin(), magic.begin() + 128)));

  const auto result =
      Run({"template=t.txt", "/magic_format", "/magic_ieee=self", "/magic_cmd=8005"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto srom = lab.SromBytes("c");
  ASSERT_EQ(srom.size(), 512u);
  SromImage expected{};
  std::copy(magic.begin(), magic.begin() + 96, expected.begin());
  std::copy(magic.begin() + 96, magic.begin() + 128, expected.begin() + 480);
  const IeeeAddr address = Addr(0x02005e100000);
  std::copy(address.begin(), address.end(), expected.begin() + 20);
  std::copy(address.begin(), address.end(), expected.begin() + 486);
  PutWord(expected, 492, 0x8005);
  expected[510] = CRC8(std::span(expected).subspan(480, 32), 16);
  PutWord(expected, 94, ROMCRC(std::span(expected).first(94)));
  EXPECT_EQ(srom, std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST_F(Production, TokenRingOrderIsConvertedForTheSromAndKeptInTheLog) {
  AddBoard("a", std::nullopt, 4);
  WriteFile(lab.path("addr.log"), "00-00-00-00-00-01\n");
  const auto result = Run({"template=t.txt", "/token_format"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The bits of each byte are reversed for the SROM: 01 is 00000001 and becomes 10000000, or 80.
  // addr.log is counted on in its own order, from 01 to 02, while the message shows the converted
  // address.
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x80));
  EXPECT_EQ(AddrLog(), "00-00-00-00-00-02\n");
  EXPECT_NE(result.out.find("Address 00-00-00-00-00-80 written to SROM #1.\n"), std::string::npos);
}

TEST_F(Production, NoLogWritesNoTextLog) {
  AddBoard("a", std::nullopt, 4);
  const auto result = Run({"template=t.txt", "/nolog"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_FALSE(FileExists(lab.path("log.txt")));
  // /nolog turns off the text log only. addr.log must still advance, or the next board would get
  // the same address.
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-01\n");
}

TEST_F(Production, AMissingAddrMaxEndsTheRun) {
  AddBoard("a", std::nullopt, 4);
  std::remove(lab.path("addr.max").c_str());
  const auto result = Run({"template=t.txt"});
  // Without a maximum no address can be checked for any board, so the whole run ends with exit
  // code 1. A refused template, by contrast, costs one SROM.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Error : Unable to open addr.max.\n"
            "\nError : Cannot get max address from log.\nCreate addr.max file with max address.\n");
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
}

TEST_F(Production, AMissingAddrLogAsksForTheFirstAddress) {
  AddBoard("a", std::nullopt, 4);
  std::remove(lab.path("addr.log").c_str());
  // The typed address lies below the maximum in addr.max, so it is accepted although it is not in
  // the usual range of these tests. The board gets it, and addr.log is created holding the one
  // after it, 56.
  auto result = Run({"template=t.txt"}, "00-11-22-33-44-55\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Could not find file addr.log\n"
                            "Please enter the first IEEE address to be used >"),
            std::string::npos);
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x001122334455));
  EXPECT_EQ(AddrLog(), "00-11-22-33-44-56\n");
}

struct FirstAddressCase {
  const char* name;
  std::string typed;
  std::string err;
};

class FirstAddress : public Production, public ::testing::WithParamInterface<FirstAddressCase> {};

TEST_P(FirstAddress, ABadFirstAddressEndsTheRunWithoutCreatingAddrLog) {
  AddBoard("a", std::nullopt, 4);
  std::remove(lab.path("addr.log").c_str());
  const auto result = Run({"template=t.txt"}, GetParam().typed);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, GetParam().err);
  // A bad entry must not become the start of the range, so addr.log stays missing.
  EXPECT_FALSE(FileExists(lab.path("addr.log")));
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
}

// Multicast has the lowest bit of the first byte set. AboveMax differs from the maximum in the
// fourth byte, 11 against 10, which outweighs the smaller bytes after it. Empty input is treated
// like text that is not an address.
INSTANTIATE_TEST_SUITE_P(
    Entries, FirstAddress,
    ::testing::Values(
        FirstAddressCase{"Multicast", "01-00-00-00-00-00\n",
                         "Error : Illegal address (Multicast) : 01-00-00-00-00-00"
                         "Change the addr.log file to hold first address, for future use.\n"},
        FirstAddressCase{"AboveMax", "02-00-5e-11-00-00\n",
                         "Error : Address : 02-00-5e-11-00-00 exceeded max address : "
                         "02-00-5e-10-ff-ff"
                         "Change the addr.log file to hold first address, for future use.\n"},
        FirstAddressCase{"NotAnAddress", "hello\n",
                         "Address format is XX-XX-XX-XX-XX-XX.\n"
                         "Change the addr.log file to hold first address, for future use.\n"},
        FirstAddressCase{"NoInput", "",
                         "Address format is XX-XX-XX-XX-XX-XX.\n"
                         "Change the addr.log file to hold first address, for future use.\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Production, TheMaximumAddressIsUsableAndTheNextOneEndsTheRun) {
  AddBoard("a", std::nullopt, 1);
  AddBoard("b", std::nullopt, 2);
  // Start and maximum are equal, so exactly one address is left. The limit is inclusive: the first
  // board gets 60, and the second would need 61 and ends the run.
  WriteFile(lab.path("addr.log"), "00-11-22-33-44-60\n");
  WriteFile(lab.path("addr.max"), "00-11-22-33-44-60\n");
  const auto result = Run({"template=t.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x001122334460));
  EXPECT_EQ(lab.SromBytes("b"), std::vector<std::uint8_t>(128, 0xFF));
  EXPECT_EQ(result.err,
            "Error : Address : 00-11-22-33-44-61 exceeded max address : 00-11-22-33-44-60");
  // addr.log moves past the maximum after the last address is used. That records the range as used
  // up, so 60 is not handed out again.
  EXPECT_EQ(AddrLog(), "00-11-22-33-44-61\n");
}

TEST_F(Production, AnIllegalAddrLogEndsTheRun) {
  AddBoard("a", std::nullopt, 1);
  // Three bytes where six are needed. A damaged file is not treated like a missing one: the run
  // stops and does not ask for a first address.
  WriteFile(lab.path("addr.log"), "02-00-5e\n");
  const auto result = Run({"template=t.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Error : Illegal address in file addr.log.\n"
            "Change the addr.log file to hold first address, for future use.\n");
}

TEST_F(Production, AFailedWriteConsumesNoAddressAndTheNextBoardIsStillProgrammed) {
  AddBoard("bad", std::nullopt, 1, "93LC46B", nlohmann::json::array({{{"fail_write_at_word", 3}}}));
  AddBoard("good", std::nullopt, 2);
  const auto result = Run({"template=t.txt"});
  ASSERT_EQ(result.exit_code, 2) << result.err;
  EXPECT_EQ(result.err,
            "SROM did not end busy state in write command\nError during write.\n"
            "Error : SROM #1 was not programmed as asked.\n");
  EXPECT_EQ(AddressIn(lab.SromBytes("good")), Addr(0x02005e100000));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-01\n");
  const std::string log = TextLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4 + 1);
  EXPECT_NE(log.find("DevNum=2."), std::string::npos);
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

TEST_F(Production, AFailedVerificationConsumesNoAddress) {
  // The SROM is shared by two controllers; the second cannot reach it.
  lab.AddController({.bus = 1,
                     .device = 4,
                     .device_id = "0019",
                     .revision = "22",
                     .srom = "b",
                     .faults = {"csr9_dead"}});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddSrom({.name = "b", .image = ValidImage({4, 5}, kBoardAddress)});
  WriteTemplate("two.txt", ValidImage({4, 5}, kTemplateAddress), {"2019", "2019"});
  const auto result = Run({"template=two.txt"}, "yn");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(
      result.err.find("Error in verifying write.\nError : SROM #1 was not programmed as asked.\n"),
      std::string::npos)
      << result.err;
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-00\n");
  EXPECT_FALSE(FileExists(lab.path("log.txt")));
  // The address that will be handed out again is not left on this board.
  EXPECT_EQ(AddressIn(lab.SromBytes("b")), Addr(0xFFFFFFFFFFFF));
}

TEST_F(Production, AnAddressLeftInFlightByADeadRunIsNeverHandedOutAgain) {
  AddBoard("a", std::nullopt, 4);
  WriteFile(lab.path("addr.log"), "02-00-5e-10-00-05\n");
  // The record names the address in flight and the one after it. addr.log still holds 05, so that
  // address may already be on a board. The run must count it as used, report it, and go on with
  // 06.
  WriteFile(lab.path("addr.pending"), "02-00-5e-10-00-05\n02-00-5e-10-00-06\n");
  const auto result = Run({"template=t.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("02-00-5e-10-00-05"), std::string::npos) << result.err;
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x02005e100006));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-07\n");
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

TEST_F(Production, TwoStationsOnOneAddressRangeNeverShareAnAddress) {
  // Two machines of blank boards, programmed at the same time from one
  // folder holding the address files.
  constexpr int kBoards = 6;
  SimLab second;
  for (int i = 0; i < kBoards; ++i) {
    AddBoard("s" + std::to_string(i), std::nullopt, i + 1);
    second.AddController(
        {.bus = 1, .device = i + 1, .device_id = "0009", .srom = "s" + std::to_string(i)});
    second.AddSrom({.name = "s" + std::to_string(i)});
  }
  lab.Write();
  second.Write();
  auto station = [&](const SimLab& machine, ProgramResult& result) {
    ProgramRun run;
    run.program = BURNLINE_PATH;
    run.args = {"template=t.txt"};
    run.cwd = lab.dir();
    run.env = {{"SROM_MACHINE", machine.path("machine.json")}};
    result = RunProgram(run);
  };
  ProgramResult first_result, second_result;
  std::thread a(station, std::cref(lab), std::ref(first_result));
  std::thread b(station, std::cref(second), std::ref(second_result));
  a.join();
  b.join();
  ASSERT_EQ(first_result.exit_code, 0) << first_result.err;
  ASSERT_EQ(second_result.exit_code, 0) << second_result.err;

  std::set<IeeeAddr> seen;
  for (const SimLab* machine : {&lab, &second})
    for (int i = 0; i < kBoards; ++i)
      seen.insert(AddressIn(machine->SromBytes("s" + std::to_string(i))));
  EXPECT_EQ(seen.size(), 2u * kBoards);
  EXPECT_EQ(*seen.begin(), Addr(0x02005e100000));
  EXPECT_EQ(*seen.rbegin(), Addr(0x02005e100000 + 2 * kBoards - 1));
  EXPECT_EQ(AddrLog(), AddrText(Addr(0x02005e100000 + 2 * kBoards)) + "\n");
  const std::string log = TextLog();
  EXPECT_EQ(log.rfind(kLogHeader, 0), 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4 + 2 * kBoards);
}

TEST_F(Production, TuplesOnABoardWithoutCardBusAreRefusedAfterTheTemplate) {
  AddBoard("a", std::nullopt, 4);
  WriteFile(lab.path("eth.txt"), "01 03 00 00 ff\n");
  const auto result = Run({"template=t.txt", "/ethernet_tuples=eth.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.out.find("Address 02-00-5e-10-00-00 written to SROM #1.\n"), std::string::npos);
  EXPECT_EQ(result.err,
            "Error : Device does not support CardBUS.\n        Cannot have SROM tuples.\n"
            "Error : SROM #1 was not programmed as asked.\n");
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-01\n");
}

TEST_F(Production, TuplesFollowTheTemplateIntoAFourKCardBusSrom) {
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "41", .srom = "c"});
  lab.AddSrom({.name = "c", .part = "93C66"});
  auto image = ValidImage({0}, kTemplateAddress, 512);
  image[4] = 0x02;
  image[5] = 0x50;  // Ethernet tuples at (50h x 8) - 512 = 128
  WriteTemplate("cb.txt", Programmed(image, kTemplateAddress), {"4119"});
  WriteFile(lab.path("eth.txt"), "01 03 00 00 ff\n");
  const auto result = Run({"template=cb.txt", "/ethernet_tuples=eth.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Ethernet Tuples written to SROM at offset   80h.\n"),
            std::string::npos)
      << result.out;
  const auto srom = lab.SromBytes("c");
  EXPECT_EQ(std::vector<std::uint8_t>(srom.begin() + 128, srom.begin() + 134),
            (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x00, 0xFF, 0x00}));
  EXPECT_EQ(AddressIn(srom), Addr(0x02005e100000));
}

}  // namespace

namespace {

TEST_F(Production, OnATerminalProgressIsShownOnOneLineAndClearedBeforeTheNextMessage) {
  AddBoard("a", ValidImage({0}, kBoardAddress), 4);
  lab.Write();
  ProgramRun run;
  run.program = BURNLINE_PATH;
  run.args = {"template=t.txt"};
  run.cwd = lab.dir();
  run.env = {{"SROM_MACHINE", lab.path("machine.json")}};
  // The SROM is already valid, so the program asks twice: y to overwrite, n for a new address.
  run.input = "yn";
  const auto result = RunInTerminal(run);
  ASSERT_EQ(result.exit_code, 0) << result.out;
  // The terminal turns line ends into CR LF.
  const std::string& screen = result.out;
  const auto writing = screen.find("\rWriting SROM #1: 64/64 words");
  const auto verifying = screen.find("\rVerifying SROM #1: 64/64 words");
  // The carriage return goes back to the start of the progress line and the escape sequence clears
  // it, so nothing of the longer text remains behind the message. The expected text stops at the
  // period because the line end differs on a terminal.
  const auto report = screen.find("\r\033[KAddress 02-00-5e-10-00-00 written to SROM #1.");
  ASSERT_NE(writing, std::string::npos) << screen;
  ASSERT_NE(verifying, std::string::npos) << screen;
  ASSERT_NE(report, std::string::npos) << screen;
  EXPECT_LT(writing, verifying);
  EXPECT_LT(verifying, report);
  // 128 bytes are 64 words. Finding the count at 1 as well as at 64 shows that progress is updated
  // along the way and not only printed at the end.
  EXPECT_NE(screen.find("\rWriting SROM #1: 1/64 words"), std::string::npos);
}

TEST_F(Production, WithoutATerminalTheOutputIsExactlyTheMessages) {
  AddBoard("a", std::nullopt, 4);
  const auto result = Run({"template=t.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto after_banner = result.out.find("Address ");
  ASSERT_NE(after_banner, std::string::npos);
  // Everything from the first message to the end of the output is compared, so any progress text
  // after the banner would fail here. The carriage return check below covers the banner too.
  EXPECT_EQ(result.out.substr(after_banner), "Address 02-00-5e-10-00-00 written to SROM #1.\n");
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_EQ(result.err, "");
}

}  // namespace

namespace {

TEST_F(Production, ATokenRingAddressThatIsMulticastInIeeeOrderIsRefused) {
  AddBoard("a", std::nullopt, 4);
  WriteFile(lab.path("addr.log"), "80-00-00-00-00-00\n");
  // The maximum is raised so that the range cannot be the reason for the refusal. 80 has its
  // lowest bit clear, but reversed it becomes 01, which is multicast. The check must therefore
  // look at the converted address, which is also the one reported.
  WriteFile(lab.path("addr.max"), "ff-ff-ff-ff-ff-fe\n");
  const auto result = Run({"template=t.txt", "/token_format"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Error : Illegal address (Multicast) : 01-00-00-00-00-00");
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
  EXPECT_EQ(AddrLog(), "80-00-00-00-00-00\n");
}

TEST_F(Production, EveryAddressOfAMultiControllerBoardMustLieInTheRange) {
  lab.AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddController({.bus = 1, .device = 5, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddSrom({.name = "b"});
  WriteTemplate("two.txt", ValidImage({4, 5}, kTemplateAddress), {"2019", "2019"});
  WriteFile(lab.path("addr.log"), "02-00-5e-10-00-ff\n");
  // The first controller's address equals the maximum and would fit, but the second one's, 00-ff
  // plus one with the carry to 01-00, does not. The board must be refused before anything is
  // written, so addr.log is unchanged too.
  WriteFile(lab.path("addr.max"), "02-00-5e-10-00-ff\n");
  const auto result = Run({"template=two.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Error : Address : 02-00-5e-10-01-00 exceeded max address : 02-00-5e-10-00-ff");
  EXPECT_EQ(lab.SromBytes("b"), std::vector<std::uint8_t>(128, 0xFF));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-ff\n");
}

TEST_F(Production, AnAddrLogThatExistsButCannotBeReadIsNeverStartedAfresh) {
  AddBoard("a", std::nullopt, 4);
  std::remove(lab.path("addr.log").c_str());
  ASSERT_EQ(symlink("addr.log", lab.path("addr.log").c_str()), 0);  // a loop: cannot be opened
  // The input offers a usable first address on purpose. A program that took this file for a
  // missing one would ask, accept it and start a new range, and the checks below would show it.
  const auto result = Run({"template=t.txt"}, "00-11-22-33-44-55\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Error : Unable to open addr.log.\n"
            "Change the addr.log file to hold first address, for future use.\n");
  EXPECT_EQ(result.out.find("Please enter the first IEEE address"), std::string::npos);
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
}

TEST_F(Production, TheFirstAddressMayFollowTheAnswersOnLinesOfTheirOwn) {
  AddBoard("a", ValidImage({0}, kBoardAddress), 4);
  std::remove(lab.path("addr.log").c_str());
  // The line ends after y and n and the empty line must be skipped before the address is read.
  // Otherwise the address prompt would see an empty line and end the run.
  const auto result = Run({"template=t.txt"}, "y\nn\n\n00-11-22-33-44-55\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x001122334455));
  EXPECT_EQ(AddrLog(), "00-11-22-33-44-56\n");
}

TEST_F(Production, AnAddressInFlightThatAddrLogHasPassedIsOnlyReported) {
  AddBoard("a", std::nullopt, 4);
  // addr.log is already past both addresses of the record, so it must not be moved back to 06. The
  // run only warns, goes on from 08 and removes the record.
  WriteFile(lab.path("addr.log"), "02-00-5e-10-00-08\n");
  WriteFile(lab.path("addr.pending"), "02-00-5e-10-00-05\n02-00-5e-10-00-06\n");
  const auto result = Run({"template=t.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err,
            "Warning : A previous run stopped while the address 02-00-5e-10-00-05 of addr.log "
            "was being written\n          to an SROM. That address counts as used; addr.log now "
            "holds 02-00-5e-10-00-08.\n");
  EXPECT_EQ(AddressIn(lab.SromBytes("a")), Addr(0x02005e100008));
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

TEST_F(Production, AnUnreadableInFlightRecordStopsTheRun) {
  AddBoard("a", std::nullopt, 4);
  // The record cannot tell which address may already be on a board, so the run stops before using
  // any, with the SROM and addr.log untouched.
  WriteFile(lab.path("addr.pending"), "garbage\n");
  const auto result = Run({"template=t.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("addr.pending is left from an interrupted run but cannot be read"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(lab.SromBytes("a"), std::vector<std::uint8_t>(128, 0xFF));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-00\n");
}

TEST_F(Production, TwoRunsOnOneMachineTakeTurns) {
  for (int i = 0; i < 3; ++i) AddBoard("s" + std::to_string(i), std::nullopt, i + 1);
  lab.Write();
  ProgramResult results[2];
  std::thread runs[2];
  for (int i = 0; i < 2; ++i)
    runs[i] = std::thread([&, i] { results[i] = lab.Burnline({"template=t.txt"}); });
  for (auto& run : runs) run.join();
  for (const auto& result : results) EXPECT_EQ(result.exit_code, 0) << result.err;
  // The first run programs the blank boards; the second finds them valid
  // and, asked nothing it can answer, leaves them alone.
  std::set<IeeeAddr> seen;
  for (int i = 0; i < 3; ++i) seen.insert(AddressIn(lab.SromBytes("s" + std::to_string(i))));
  EXPECT_EQ(seen,
            (std::set<IeeeAddr>{Addr(0x02005e100000), Addr(0x02005e100001), Addr(0x02005e100002)}));
  EXPECT_EQ(AddrLog(), "02-00-5e-10-00-03\n");
  const std::string log = TextLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4 + 3);
}

TEST_F(Production, AOneKMagicTemplateInAOneKSromKeepsItsBlockAt96) {
  AddBoard("a", std::nullopt, 4);
  const SromImage magic = MagicTemplate({}, 0);
  WriteFile(lab.path("t.txt"),
            ImageText(std::vector<std::uint8_t>(magic.begin(), magic.begin() + 128)));
  const auto result =
      Run({"template=t.txt", "/magic_format", "/magic_ieee=00-a0-b0-01-02-03", "/magic_cmd=0002"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  SromImage expected = magic;
  const IeeeAddr address = Addr(0x02005e100000);
  std::copy(address.begin(), address.end(), expected.begin() + 20);
  std::copy(kBoardAddress.begin(), kBoardAddress.end(), expected.begin() + 102);
  PutWord(expected, 108, 0x0002);
  expected[126] = CRC8(std::span(expected).subspan(96, 32), 16);
  PutWord(expected, 94, ROMCRC(std::span(expected).first(94)));
  EXPECT_EQ(lab.SromBytes("a"),
            std::vector<std::uint8_t>(expected.begin(), expected.begin() + 128));
}

}  // namespace

namespace {

// Runs killed at any moment, as by a power cut, then a clean run: no
// address is ever on two boards or in two log lines, and every address
// handed out lies below the one addr.log holds next.
TEST_F(Production, RunsKilledAtAnyMomentNeverHandOutAnAddressTwice) {
  for (int i = 0; i < 3; ++i) AddBoard("s" + std::to_string(i), std::nullopt, i + 1);
  lab.Write();
  ProgramRun run;
  run.program = BURNLINE_PATH;
  run.args = {"template=t.txt"};
  run.cwd = lab.dir();
  run.env = {{"SROM_MACHINE", lab.path("machine.json")}};
  // A valid board uses up one y and one n, and a board left blank or damaged by a killed run uses
  // none. The answers therefore stay in step whatever state the boards are in.
  run.input = "ynynyn";  // overwrite each board with a new address
  // Fifteen runs, killed after 2, 6, 10 and so on up to 58 ms, so that the cut falls at different
  // steps. Their results are ignored because a killed run has no useful exit code.
  for (int kill_ms = 2; kill_ms <= 60; kill_ms += 4) {
    run.kill_after_ms = kill_ms;
    RunProgram(run);
  }
  // Zero lets the last run finish. It has to clean up what the killed runs left behind and give
  // the three boards new addresses.
  run.kill_after_ms = 0;
  const auto last = RunProgram(run);
  ASSERT_EQ(last.exit_code, 0) << last.err;

  const std::string next_text = AddrLog();
  // %2x stores into unsigned int, so the bytes are read into a wider array first and narrowed
  // afterwards.
  unsigned next[6];
  ASSERT_EQ(std::sscanf(next_text.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x", &next[0], &next[1], &next[2],
                        &next[3], &next[4], &next[5]),
            6);
  const IeeeAddr next_free{static_cast<std::uint8_t>(next[0]), static_cast<std::uint8_t>(next[1]),
                           static_cast<std::uint8_t>(next[2]), static_cast<std::uint8_t>(next[3]),
                           static_cast<std::uint8_t>(next[4]), static_cast<std::uint8_t>(next[5])};
  std::set<IeeeAddr> boards;
  for (int i = 0; i < 3; ++i) {
    const IeeeAddr a = AddressIn(lab.SromBytes("s" + std::to_string(i)));
    // addr.log holds the next free address, so one on a board that is equal or higher would be
    // handed out again later.
    EXPECT_LT(a, next_free);
    EXPECT_TRUE(boards.insert(a).second) << "address on two boards";
  }
  std::set<std::string> logged;
  const std::string log = TextLog();
  // The two leading spaces are the gap before the address column, so at + 2 is where the 17
  // characters of the address start. insert reports false for an address already seen, which would
  // mean two log lines for it.
  for (std::size_t at = log.find("  02-00-5e"); at != std::string::npos;
       at = log.find("  02-00-5e", at + 1))
    EXPECT_TRUE(logged.insert(log.substr(at + 2, 17)).second) << "address logged twice";
  EXPECT_FALSE(FileExists(lab.path("addr.pending")));
}

}  // namespace
