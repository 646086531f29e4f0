// burnline's command line: the settings each keyword leaves, the usage text
// and the messages of the command lines it refuses, the banner, and the
// console's error output and yes/no question.
#include "flags.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "support/command_line.h"
#include "support/run_program.h"

using namespace srom;
using namespace burnline;

namespace {

// The usage text as the operator sees it: 19 lines, each with its count of
// leading spaces.
std::string ExpectedUsage() {
  const std::vector<std::pair<int, const char*>> lines = {
      {0, "Usage: BURNLINE [SROM=SROMNum] [/nolog] [/map] [template=TemplateFile]"},
      {16, "[cfid=NewCFID] [/dump[=SROMNum] dumpfile=FileName]"},
      {16, "[/magic_format"},
      {19, "[/magic_ieee={self | <address>}] [/magic_cmd=CommandWord]]"},
      {16, "[/ethernet_tuples=<file> [/modem_tuples=<file>]"},
      {7, "- Use SROM= followed by a number to specify which SROM to write"},
      {7, "- If SROMNum is not given, all SROMs will be written in sequence"},
      {7, "- Use template= followed by a file name to specify a template file"},
      {7, "- Use /nolog to disable logging operations in log.txt"},
      {7, "- Use /dump=SROMNum to read the contents of SROM into file FileName"},
      {7, "- SROMNum is not necessary if there is only one SROM in machine."},
      {7, "- Use /map to see SROM indexing to use for SROMNum."},
      {7, "- Use /magic_format to calculate CRCs according to format with Magic info"},
      {7, "- Use /magic_ieee to override Magic IEEE address (/magic_format must be used first)"},
      {7, "- Use /magic_cmd to override Magic Command (/magic_format must be used first)"},
      {7, "- Use /ethernet_tuples to enter a file name that contains ethernet tuples"},
      {7, "- Use /modem_tuples to enter a file name that contains modem tuples"},
      {7, "- Use /token_format to convert Token Ring format addresses to IEEE format"},
      {7, "- Use pci=BB:DD.F (as lspci shows it) instead of SROMNum for that controller's SROM"},
  };
  std::string text;
  for (const auto& [spaces, line] : lines) text += std::string(spaces, ' ') + line + "\n";
  return text;
}

// Holds no state. It gives the accepted and the refused command lines a common base and TEST_F a
// suite to belong to.
class FlagsTest : public ::testing::Test {};

// Parses as burnline does: a refused command line ends with the usage text.
Settings ParseOrUsage(std::vector<std::string> args) {
  // The CommandLine object stays alive until the return, so the argv pointers hold for the whole
  // parse. A refused command line exits the process inside ParseCommandLine, which is why the
  // refused cases call this function only within EXPECT_EXIT.
  CommandLine line(std::move(args));
  return ParseCommandLine(line.argc(), line.argv());
}

// ---------------------------------------------------------------------------
// Command lines that are accepted, and the settings they leave.

struct AcceptedCase {
  const char* name;
  std::vector<std::string> args;
  // A function instead of a full Settings value: each case looks at the settings its keywords
  // touch and leaves the rest unchecked.
  std::function<void(const Settings&)> check;
};

class FlagsAccepted : public FlagsTest, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(FlagsAccepted, LeavesSettings) {
  // If one of these command lines were refused, the exit would end the whole test program here,
  // not just this case.
  const Settings settings = ParseOrUsage(GetParam().args);
  GetParam().check(settings);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, FlagsAccepted,
    ::testing::Values(
        AcceptedCase{"NoArguments",
                     {},
                     [](const Settings& s) {
                       EXPECT_EQ(s.SromNumber, 1);
                       EXPECT_FALSE(s.TmpltName);
                       for (int i = 0; i < kFlagCount; ++i) EXPECT_FALSE(s.FlagSeen(FlagIndex(i)));
                     }},
        // File names keep the case they were typed in: on this file system
        // A.TXT and a.txt are different files.
        AcceptedCase{"TemplateInCapitals",
                     {"TEMPLATE=A.TXT"},
                     [](const Settings& s) {
                       EXPECT_TRUE(s.FlagSeen(kFlagTemplate));
                       EXPECT_EQ(s.TmpltName, "A.TXT");
                     }},
        AcceptedCase{"SelfInCapitals",
                     {"/MAGIC_FORMAT", "/Magic_IEEE=SELF"},
                     [](const Settings& s) { EXPECT_EQ(s.UseSelfAddrAsMagicAddr, 1); }},
        AcceptedCase{"EmptyTemplateName",
                     {"template="},
                     [](const Settings& s) { EXPECT_EQ(s.TmpltName, ""); }},
        AcceptedCase{"DumpFileAfterTemplateWins",
                     {"template=a.txt", "dumpfile=b.txt"},
                     [](const Settings& s) {
                       EXPECT_TRUE(s.FlagSeen(kFlagTemplate));
                       EXPECT_TRUE(s.FlagSeen(kFlagDumpFile));
                       EXPECT_EQ(s.TmpltName, "b.txt");
                     }},
        AcceptedCase{"TemplateAfterDumpFileWins",
                     {"dumpfile=b.txt", "template=a.txt"},
                     [](const Settings& s) { EXPECT_EQ(s.TmpltName, "a.txt"); }},
        AcceptedCase{"SromNumberWithTrailingText",
                     {"srom=2abc"},
                     [](const Settings& s) {
                       EXPECT_TRUE(s.FlagSeen(kFlagSrom));
                       EXPECT_EQ(s.SromNumber, 2);
                     }},
        AcceptedCase{"SromZeroPassesParsing",
                     {"srom=0"},
                     [](const Settings& s) { EXPECT_EQ(s.SromNumber, 0); }},
        AcceptedCase{
            "SromInCapitals", {"SROM=12"}, [](const Settings& s) { EXPECT_EQ(s.SromNumber, 12); }},
        AcceptedCase{
            "SromNegative", {"srom=-3"}, [](const Settings& s) { EXPECT_EQ(s.SromNumber, -3); }},
        // Too large for the setting: held at the largest number, which names
        // no SROM, instead of wrapping round to a small one (65537 -> 1).
        AcceptedCase{"SromTooLargeIsHeld",
                     {"srom=65537"},
                     [](const Settings& s) { EXPECT_EQ(s.SromNumber, 32767); }},
        AcceptedCase{"SromTooSmallIsHeld",
                     {"srom=-99999999999999999999"},
                     [](const Settings& s) { EXPECT_EQ(s.SromNumber, -32767); }},
        AcceptedCase{"DumpWithoutNumberIsFirstSrom",
                     {"/dump"},
                     [](const Settings& s) {
                       EXPECT_TRUE(s.FlagSeen(kFlagDump));
                       EXPECT_EQ(s.SromNumber, 1);
                     }},
        AcceptedCase{"DumpWithNumber",
                     {"/dump=3", "dumpfile=OUT.TXT"},
                     [](const Settings& s) {
                       EXPECT_EQ(s.SromNumber, 3);
                       EXPECT_EQ(s.TmpltName, "OUT.TXT");
                     }},
        AcceptedCase{"DumpZeroPassesParsing",
                     {"/dump=0"},
                     [](const Settings& s) { EXPECT_EQ(s.SromNumber, 0); }},
        AcceptedCase{"CfidNotHexIsZero",
                     {"cfid=zz"},
                     [](const Settings& s) {
                       EXPECT_EQ(s.ExistsExtraCFID, 1);
                       EXPECT_EQ(s.UserDefinedCFID, 0);
                     }},
        AcceptedCase{"CfidHex",
                     {"CFID=4019"},
                     [](const Settings& s) { EXPECT_EQ(s.UserDefinedCFID, 0x4019); }},
        AcceptedCase{"CfidWithPrefix",
                     {"cfid=0x19"},
                     [](const Settings& s) { EXPECT_EQ(s.UserDefinedCFID, 0x19); }},
        AcceptedCase{"CfidStopsAtNonHex",
                     {"cfid=19g7"},
                     [](const Settings& s) { EXPECT_EQ(s.UserDefinedCFID, 0x19); }},
        AcceptedCase{"CfidTooLargeIsHeld",
                     {"cfid=123456"},
                     [](const Settings& s) { EXPECT_EQ(s.UserDefinedCFID, 0xffff); }},
        AcceptedCase{"MagicCommandAfterFormat",
                     {"/magic_format", "/magic_cmd=8A01"},
                     [](const Settings& s) {
                       EXPECT_TRUE(s.FlagSeen(kFlagMagicFormat));
                       EXPECT_EQ(s.MagicCommand, 0x8a01);
                     }},
        AcceptedCase{"MagicIeeeSelf",
                     {"/magic_format", "/magic_ieee=SELF"},
                     [](const Settings& s) {
                       EXPECT_EQ(s.UseSelfAddrAsMagicAddr, 1);
                       EXPECT_EQ(s.MagicIEEEAddr, (IeeeAddr{}));
                     }},
        AcceptedCase{"MagicIeeeAddress",
                     {"/magic_format", "/magic_ieee=00-A0-c9-1-2-FF"},
                     [](const Settings& s) {
                       EXPECT_EQ(s.UseSelfAddrAsMagicAddr, 0);
                       EXPECT_EQ(s.MagicIEEEAddr, (IeeeAddr{0x00, 0xa0, 0xc9, 0x01, 0x02, 0xff}));
                     }},
        AcceptedCase{"TuplesFiles",
                     {"/ethernet_tuples=ETH.TUP", "/modem_tuples=m.tup"},
                     [](const Settings& s) {
                       EXPECT_EQ(s.EthernetFileName, "ETH.TUP");
                       EXPECT_EQ(s.ModemFileName, "m.tup");
                     }},
        // The location as lspci prints it, with the domain or without, in
        // either case; the SROM number stays at its initial value.
        AcceptedCase{"PciLocation",
                     {"PCI=01:0A.1"},
                     [](const Settings& s) {
                       EXPECT_TRUE(s.FlagSeen(kFlagPci));
                       EXPECT_EQ(s.ChosenLocation, (PciLocation{0, 0x0151}));
                       EXPECT_EQ(s.SromNumber, 1);
                     }},
        AcceptedCase{"PciLocationWithDomain",
                     {"pci=0000:00:06.0", "template=a.txt"},
                     [](const Settings& s) {
                       EXPECT_EQ(s.ChosenLocation, (PciLocation{0, 0x0030}));
                       EXPECT_EQ(s.TmpltName, "a.txt");
                     }},
        AcceptedCase{"PciLocationWithDumpWithoutNumber",
                     {"/dump", "pci=02:00.0", "dumpfile=d.txt"},
                     [](const Settings& s) {
                       EXPECT_TRUE(s.FlagSeen(kFlagDump));
                       EXPECT_EQ(s.ChosenLocation, (PciLocation{0, 0x0200}));
                     }},
        AcceptedCase{"FlagsWithoutValues",
                     {"/nolog", "/map", "/ignorecrc", "nocrc", "/token_format"},
                     [](const Settings& s) {
                       for (FlagIndex i :
                            {kFlagNoLog, kFlagMap, kFlagIgnoreCrc, kFlagNoCrc, kFlagTokenFormat}) {
                         EXPECT_TRUE(s.FlagSeen(i)) << "keyword " << i;
                       }
                       EXPECT_FALSE(s.FlagSeen(kFlagDump));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagsTest, TheKeywordTableIsInOrderAndSettingsStartAtTheirInitialValues) {
  Settings parsed = ParseOrUsage({"srom=4", "template=x", "cfid=19"});
  const std::vector<FlagInformation> table = KeywordTable(parsed);
  const std::vector<std::string> keywords = {
      "srom=",        "/nolog",      "template=",         "/map",           "cfid=",
      "/dump",        "dumpfile=",   "/ignorecrc",        "nocrc",          "/magic_format",
      "/magic_ieee=", "/magic_cmd=", "/ethernet_tuples=", "/modem_tuples=", "/token_format",
      "pci="};
  ASSERT_EQ(table.size(), keywords.size() + 1);
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    EXPECT_EQ(table[i].keyword, keywords[i]);
    EXPECT_EQ(table[i].seen, 0);
  }
  EXPECT_TRUE(table.back().keyword.empty());
  const Settings fresh;
  EXPECT_EQ(fresh.SromNumber, 1);
  EXPECT_FALSE(fresh.TmpltName);
  EXPECT_EQ(fresh.ExistsExtraCFID, 0);
  EXPECT_FALSE(fresh.ChosenLocation);
  for (int i = 0; i < kFlagCount; ++i) EXPECT_FALSE(fresh.FlagSeen(FlagIndex(i)));
}

// The first keyword that begins an argument wins: were one keyword the
// beginning of another, the later one could never be given.
TEST_F(FlagsTest, NoKeywordBeginsAnother) {
  Settings settings;
  const std::vector<FlagInformation> table = KeywordTable(settings);
  for (const FlagInformation& a : table)
    for (const FlagInformation& b : table)
      if (&a != &b && !a.keyword.empty() && !b.keyword.empty()) {
        EXPECT_NE(b.keyword.rfind(a.keyword, 0), 0u) << a.keyword << " begins " << b.keyword;
      }
}

// ---------------------------------------------------------------------------
// Command lines that are refused: what standard error shows, and exit 1.

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  // Empty when the usage text is all the operator gets.
  const char* message;  // written before the usage text
};

constexpr char kPciFormat[] =
    "PCI location format is BB:DD.F or 0000:BB:DD.F, as lspci shows it.\n";
constexpr char kNumberAndPci[] = "Choose the SROM either by SROMNum or by pci=, not both.\n";

class FlagsRefused : public FlagsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FlagsRefused, WritesMessageAndUsageAndExitsWithOne) {
  const RefusedCase& c = GetParam();
  // EXPECT_EXIT runs the parse in a child process, so its exit does not end the test program, and
  // matches what the child wrote to standard error. Message and usage text are joined into one
  // pattern, which also fixes their order.
  EXPECT_EXIT(ParseOrUsage(c.args), ::testing::ExitedWithCode(1),
              ExactRegex(std::string(c.message) + ExpectedUsage()));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, FlagsRefused,
    ::testing::Values(RefusedCase{"UnknownKeyword", {"/verbose"}, ""},
                      RefusedCase{"KeywordGivenTwice", {"/nolog", "/nolog"}, ""},
                      RefusedCase{"DumpFileWithSlashIsDumpWithBadText", {"/dumpfile=x"}, ""},
                      RefusedCase{"SromNotANumber", {"srom=abc"}, ""},
                      RefusedCase{"SromEmpty", {"srom="}, ""},
                      RefusedCase{"SromMinusZero", {"srom=-0"}, ""},
                      RefusedCase{"DumpNumberNotANumber", {"/dump=x"}, ""},
                      RefusedCase{"DumpNumberEmpty", {"/dump="}, ""},
                      RefusedCase{"MagicCommandBeforeFormat",
                                  {"/magic_cmd=1", "/magic_format"},
                                  "Must first set /magic_format flag to use /magic_cmd flag\n"},
                      RefusedCase{"MagicIeeeWithoutFormat",
                                  {"/magic_ieee=self"},
                                  "Must first set /magic_format flag to use /magic_ieee flag\n"},
                      RefusedCase{"MagicIeeeTooFewFields",
                                  {"/magic_format", "/magic_ieee=00-11-22"},
                                  "Address format is XX-XX-XX-XX-XX-XX.\n"},
                      RefusedCase{"MagicIeeeNeitherSelfNorAddress",
                                  {"/magic_format", "/magic_ieee=selfish"},
                                  "Address format is XX-XX-XX-XX-XX-XX.\n"},
                      RefusedCase{"PciNotALocation", {"pci=6"}, kPciFormat},
                      RefusedCase{"PciEmpty", {"pci="}, kPciFormat},
                      RefusedCase{"PciWithoutFunction", {"pci=00:06"}, kPciFormat},
                      RefusedCase{"PciDeviceAbove1F", {"pci=00:20.0"}, kPciFormat},
                      RefusedCase{"PciFunctionAbove7", {"pci=00:06.8"}, kPciFormat},
                      RefusedCase{"PciBusOfThreeDigits", {"pci=100:06.0"}, kPciFormat},
                      RefusedCase{"PciTrailingText", {"pci=00:06.0x"}, kPciFormat},
                      RefusedCase{"PciGivenTwice", {"pci=00:06.0", "pci=00:0b.0"}, ""},
                      RefusedCase{"PciAfterSrom", {"srom=2", "pci=00:06.0"}, kNumberAndPci},
                      RefusedCase{"SromAfterPci", {"pci=00:06.0", "srom=2"}, kNumberAndPci},
                      RefusedCase{"DumpNumberAndPci",
                                  {"/dump=2", "pci=00:06.0", "dumpfile=d.txt"},
                                  kNumberAndPci},
                      RefusedCase{"MagicIeeeFieldTooLong",
                                  {"/magic_format", "/magic_ieee=001-1-2-3-4-5"},
                                  "Address format is XX-XX-XX-XX-XX-XX.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlagsUsage, TextIsNineteenLinesByteForByte) {
  EXPECT_EQ(std::string(UsageText()), ExpectedUsage());
  EXPECT_EXIT(PrintUsage(), ::testing::ExitedWithCode(1), ExactRegex(ExpectedUsage()));
}

// ---------------------------------------------------------------------------
// Output order when standard output and standard error go to one file.

// Runs `body` in a child whose standard output and standard error are one
// file, and returns that file's contents.
std::string OneFileOutput(const std::function<void()>& body) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  // fork() copies the stdio buffer as well. Text still waiting in it would be written a second
  // time by the child, into the file under test.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both descriptors are copies of one open file and share its write position. Opening the path
    // twice would give each stream its own position, and they would overwrite each other.
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    // The body may end the child itself, as PrintUsage() does with exit status 1, and then the
    // lines below are not reached. For that reason the parent does not look at the status.
    body();
    // _exit() does not write out stdio buffers, so this has to come first. _exit() itself keeps
    // the child from going on with the parent's remaining tests.
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  // Waiting first makes sure the child has written everything before the file is read.
  waitpid(pid, &status, 0);
  return ReadFile(path);
}

TEST(FlagsOutputOrder, UsageFollowsWhatStandardOutputHeld) {
  const std::string out = OneFileOutput([] {
    PrintBanner();
    std::fputs("pending question ", stdout);  // no line end: still buffered
    // Standard error is not held back the way standard output is. PrintUsage() has to write out
    // the pending text first, or the usage would land in front of the question.
    PrintUsage();
  });
  EXPECT_EQ(out, std::string(BannerText()) + "pending question " + ExpectedUsage());
}

TEST(FlagsOutputOrder, ConsoleErrorFollowsStandardOutputAndIsWrittenUnchanged) {
  const std::string out = OneFileOutput([] {
    ConsoleUi console;
    std::fputs("SROM #1 : ", stdout);
    // The message has no line end and must get none: the text printed next continues on the same
    // line. It must also come after the unfinished "SROM #1 : " that is still waiting in standard
    // output's buffer.
    console.Error("Error during read.");
    std::fputs(" then more\n", stdout);
  });
  EXPECT_EQ(out, "SROM #1 : Error during read. then more\n");
}

TEST(FlagsBanner, ThreeLinesNamingTheProgramOnStandardOutput) {
  const std::string banner(BannerText());
  // rfind with position 0 tries only the start of the text, so this means "begins with".
  EXPECT_EQ(banner.rfind("BURNLINE - SROM programmer for QS66xx-QS69xx", 0), 0u);
  // Three line ends, together with a line end as the last character, mean three complete lines
  // with no unfinished fourth.
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 3);
  EXPECT_EQ(banner.back(), '\n');
}

// ---------------------------------------------------------------------------
// The yes/no question, answered from a pipe or a file on standard input.

// Standard input from `input` (through a pipe) and standard output into a
// file, for as long as it lives.
class ConsoleRedirect {
 public:
  // Output already buffered is written first, so that it goes to the real standard output and not
  // into the file. The original descriptors 0 and 1 are then kept as copies for the destructor.
  explicit ConsoleRedirect(const std::string& input) {
    std::fflush(stdout);
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    // The whole input is written before anything reads it, so it has to fit in the pipe's buffer;
    // a longer text would block here for good.
    if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      std::abort();
    // With the last write end closed, a reader gets end of input once the text is used up. Left
    // open, the end-of-input cases would wait forever.
    close(fds[1]);
    dup2(fds[0], 0);
    close(fds[0]);
    // stdin keeps characters it has read ahead and its end-of-file mark even when descriptor 0 is
    // replaced. Both are dropped, or an earlier case would answer this one's question.
    __fpurge(stdin);
    std::clearerr(stdin);
    const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    close(out);
  }
  ~ConsoleRedirect() {
    // Must come before descriptor 1 is put back, otherwise the rest of the captured output would
    // appear on the real standard output.
    std::fflush(stdout);
    dup2(saved_in_, 0);
    dup2(saved_out_, 1);
    close(saved_in_);
    close(saved_out_);
    // A case may leave input unread, so the buffer is emptied again for whatever reads standard
    // input next.
    __fpurge(stdin);
    std::clearerr(stdin);
  }
  std::string Output() {
    // The program's text may still be in the stdio buffer, and the file would then look shorter
    // than what was printed.
    std::fflush(stdout);
    return ReadFile(out_path_);
  }

 private:
  TempDir dir_;
  // Built from dir_, which therefore has to be declared before it.
  std::string out_path_ = dir_ / "stdout.txt";
  int saved_in_ = -1;
  int saved_out_ = -1;
};

struct PromptCase {
  const char* name;
  const char* input;
  // Its length is also the number of times the question is asked.
  std::vector<bool> answers;  // of successive questions
};

class ConsolePrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(ConsolePrompt, AnswersFromStandardInput) {
  const PromptCase& c = GetParam();
  ConsoleRedirect redirect(c.input);
  ConsoleUi console;
  std::vector<bool> answers;
  std::string expected_output;
  for (std::size_t i = 0; i < c.answers.size(); ++i) {
    answers.push_back(console.Prompt("Continue? (Y/N)"));
    // The question appears once per answer and is followed by one line end. Ignored characters
    // neither repeat it nor add to the output.
    expected_output += "Continue? (Y/N)\n";
  }
  EXPECT_EQ(answers, c.answers);
  EXPECT_EQ(redirect.Output(), expected_output);
}

// In GarbageThenY the characters x, blank, q, line end, escape and 7 are passed over before y
// answers. Its text is split in two because \x1b followed directly by 7 would be read as one
// longer hex escape. For "yxn" the first question takes y, and the second skips x and takes n.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConsolePrompt,
    ::testing::Values(PromptCase{"LowerY", "y", {true}}, PromptCase{"UpperY", "Y", {true}},
                      PromptCase{"LowerN", "n", {false}}, PromptCase{"UpperN", "N\n", {false}},
                      PromptCase{"GarbageThenY",
                                 "x q\n\x1b"
                                 "7y",
                                 {true}},
                      PromptCase{"EmptyInputIsNo", "", {false}},
                      PromptCase{"GarbageThenEndIsNo", "?!-\n", {false}},
                      // One keystroke per question, the rest stays for the next.
                      PromptCase{"TypeAheadAnswersTheNextQuestion", "yxn", {true, false}},
                      PromptCase{
                          "EndOfInputAnswersEveryLaterQuestionNo", "y", {true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleRead, WordAndLineFromStandardInput) {
  ConsoleRedirect redirect("  dump.txt rest of line\r\nsecond\nlast");
  // The word ends before the blank that follows it and leaves that blank unread, which is why the
  // next line starts with one. Leading blanks are skipped.
  EXPECT_EQ(ReadWord(), "dump.txt");
  std::string line;
  ASSERT_TRUE(ReadLine(line));
  // The carriage return is removed along with the line end.
  EXPECT_EQ(line, " rest of line");
  ASSERT_TRUE(ReadLine(line));
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(ReadLine(line));
  // Text without a line end at the end of input still counts as a line; only the call after it
  // returns false.
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(ReadLine(line));
  EXPECT_EQ(ReadWord(), "");
}

// ---------------------------------------------------------------------------
// The question on a terminal: keystrokes without echo, the terminal's mode
// restored afterwards, also when Ctrl-C ends the program.

class PseudoTerminal {
 public:
  PseudoTerminal() {
    // O_NOCTTY keeps the test program from taking this terminal as its own, so a typed Ctrl-C
    // cannot reach it.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    // ptsname() returns a buffer that a later call overwrites, so the name is copied at once. If
    // any step before this fails the name stays empty, and ok() reports that.
    slave_name_ = ptsname(master_);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return !slave_name_.empty(); }

  // A child with the terminal as its controlling terminal, standard input
  // and standard output; it asks one question and exits with 10 for yes,
  // 11 for no, 12 when the terminal's mode was not restored.
  pid_t StartQuestion() {
    // Text still buffered would be copied into the child and show up on the terminal in front of
    // the question, where the test compares the text exactly.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      // A new session has no controlling terminal, and the first terminal its leader opens without
      // O_NOCTTY becomes it. Without that, Ctrl-C would be an ordinary character and raise no
      // signal.
      setsid();
      const int fd = open(slave_name_.c_str(), O_RDWR);
      if (fd < 0) _exit(20);
      dup2(fd, 0);
      dup2(fd, 1);
      // When the open itself returned 0 or 1, closing it would take away the standard input or
      // output just set up.
      if (fd > 1) close(fd);
      termios before{};
      tcgetattr(0, &before);
      ConsoleUi console;
      const bool yes = console.Prompt("Overwrite? ");
      termios after{};
      tcgetattr(0, &after);
      // Only the local modes are compared; they hold echo, line input and the signal keys. A
      // difference wins over the answer, so 12 hides whether it was yes or no.
      if (after.c_lflag != before.c_lflag) _exit(12);
      _exit(yes ? 10 : 11);
    }
    return pid;
  }

  // What the terminal showed until `wanted` appeared (or 10 s passed).
  std::string ReadUntil(const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The text is collected over all calls and searched from its start. A second call therefore
    // returns the question again together with what came after it, and returns at once if the
    // wanted text was already there.
    while (shown_.find(wanted) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master_, POLLIN, 0};
      // Waiting at most 100 ms at a time lets the loop look at the deadline even when the terminal
      // stays silent.
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        shown_.append(buffer, static_cast<std::size_t>(n));
      } else {
        usleep(10000);  // EIO until the child has opened the terminal
      }
    }
    // After a timeout this is whatever had arrived, and the caller's comparison reports the
    // difference.
    return shown_;
  }

  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      ADD_FAILURE() << "typing failed";
    }
  }

  // The terminal's local modes, as a process that opens it now sees them.
  tcflag_t LocalModes() const {
    // The mode belongs to the terminal and not to a descriptor, so a change made by the child is
    // visible through this new one.
    const int fd = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(fd, &mode);
    close(fd);
    return mode.c_lflag;
  }

 private:
  int master_ = -1;
  std::string slave_name_;
  std::string shown_;
};

// Polls 100 times at 100 ms, about 10 s, so that a child stuck in its question cannot hang the
// test run. After that it is killed, and the status returned shows SIGKILL, which both callers
// reject.
int WaitStatus(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

TEST(ConsoleTerminal, ReadsKeystrokesWithoutEchoAndRestoresTheMode) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminals here";
  const tcflag_t before = terminal.LocalModes();
  const pid_t pid = terminal.StartQuestion();
  // Waiting for the question before typing matters: keys sent while the terminal still echoed
  // would appear in its output and fail the test.
  EXPECT_EQ(terminal.ReadUntil("Overwrite? "), "Overwrite? ");
  // x, 7 and the blank are passed over, and Y gives exit status 10. The line end printed
  // afterwards comes back as \r\n because the terminal turns \n into that pair on output.
  terminal.Type("x7 Y");  // no Enter needed; other keys are ignored
  const int status = WaitStatus(pid);
  // The exit status has a meaning only if the child ended by itself, so the test stops here if a
  // signal ended it.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10);
  // Only the line end follows the question: none of the keys was echoed.
  EXPECT_EQ(terminal.ReadUntil("\n"), "Overwrite? \r\n");
  EXPECT_EQ(terminal.LocalModes(), before);
}

TEST(ConsoleTerminal, CtrlCDuringTheQuestionRestoresTheModeAndEndsTheProgram) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminals here";
  const tcflag_t before = terminal.LocalModes();
  // If echo were already off at the start, finding the same mode at the end would prove nothing.
  ASSERT_TRUE(before & ECHO);
  const pid_t pid = terminal.StartQuestion();
  terminal.ReadUntil("Overwrite? ");
  // 3 is the code a terminal sends for Ctrl-C. It raises SIGINT only while the signal keys are
  // enabled, so the question may switch off echo and line input but not those.
  terminal.Type("\x03");
  const int status = WaitStatus(pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The child has to die of the signal itself, not exit with a number of its own, so that whoever
  // started it can see it was interrupted.
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(terminal.LocalModes(), before);
}

}  // namespace
