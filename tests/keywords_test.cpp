// The shared keyword parser: lower-casing, first-prefix matching, the seen
// flags, the stop at the first argument that does not match, and the order
// of handler and seen flag.
#include "keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_line.h"

using namespace srom;

namespace {

// What the handlers of the test table were given, in call order.
std::vector<std::string> Calls;
std::vector<FlagInformation>* Table = nullptr;

void OnCopy(const char* text) {
  Calls.push_back("copy:" + std::string(text));
}
void OnCo(const char* text) {
  Calls.push_back("co:" + std::string(text));
}
// Records whether its own entry was already marked seen when it ran.
void OnLevel(const char* text) {
  Calls.push_back("level:" + std::string(text) + ":seen=" + std::to_string((*Table)[2].seen));
}

std::vector<FlagInformation> TestTable() {
  return {{"copy=", OnCopy}, {"co", OnCo}, {"/level", OnLevel}, {"/quiet", nullptr}, {}};
}

struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  int result;
  std::vector<int> seen;  // seen flags of the four keywords
  std::vector<std::string> calls;
};

class KeywordsTest : public ::testing::TestWithParam<ParseCase> {
 protected:
  void SetUp() override {
    Calls.clear();
    table_ = TestTable();
    Table = &table_;
  }
  void TearDown() override { Table = nullptr; }
  std::vector<FlagInformation> table_;
};

TEST_P(KeywordsTest, MatchesSetsSeenAndCallsHandlers) {
  const ParseCase& c = GetParam();
  CommandLine line(c.args);
  EXPECT_EQ(ParseParams(line.argc(), line.argv(), table_), c.result);
  std::vector<int> seen;
  for (std::size_t i = 0; i < 4; ++i) seen.push_back(table_[i].seen);
  EXPECT_EQ(seen, c.seen);
  EXPECT_EQ(Calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordsTest,
    ::testing::Values(
        ParseCase{"NoArguments", {}, 1, {0, 0, 0, 0}, {}},
        ParseCase{"KeywordInAnyCaseValueAsTyped", {"COPY=A.TXT"}, 1, {1, 0, 0, 0}, {"copy:A.TXT"}},
        ParseCase{"EmptyValue", {"copy="}, 1, {1, 0, 0, 0}, {"copy:"}},
        // "co" is a prefix of "copy=" but comes later: the earlier entry wins
        // when it matches, the shorter one takes what it does not.
        ParseCase{"FirstMatchingEntryWins", {"copy=x", "cop"}, 1, {1, 1, 0, 0}, {"copy:x", "co:p"}},
        ParseCase{"KeywordWithoutHandler", {"/QUIET"}, 1, {0, 0, 0, 1}, {}},
        ParseCase{"TrailingTextAfterBareKeyword", {"/quietly"}, 1, {0, 0, 0, 1}, {}},
        ParseCase{"UnknownArgument", {"/loud"}, 0, {0, 0, 0, 0}, {}},
        ParseCase{"ArgumentShorterThanKeyword", {"/lev"}, 0, {0, 0, 0, 0}, {}},
        ParseCase{"RepeatedKeyword", {"/quiet", "/quiet"}, 0, {0, 0, 0, 1}, {}},
        ParseCase{
            "RepeatedKeywordWithOtherValue", {"copy=a", "copy=b"}, 0, {1, 0, 0, 0}, {"copy:a"}},
        ParseCase{"StopsAtFirstFailure", {"/quiet", "/loud", "copy=a"}, 0, {0, 0, 0, 1}, {}},
        ParseCase{
            "HandlerRunsBeforeSeenIsSet", {"/level=3"}, 1, {0, 0, 1, 0}, {"level:=3:seen=0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeywordsParse, LeavesTheArgumentsAsTyped) {
  std::vector<FlagInformation> table = TestTable();
  Table = &table;
  Calls.clear();
  CommandLine line({"/QUIET", "/LOUD", "COPY=X"});
  EXPECT_EQ(ParseParams(line.argc(), line.argv(), table), 0);
  EXPECT_EQ(line[1], "/QUIET");
  EXPECT_EQ(line[2], "/LOUD");
  EXPECT_EQ(line[3], "COPY=X");
  Table = nullptr;
}

TEST(KeywordsParse, EntriesAfterTheTerminatorAreNotPartOfTheTable) {
  std::vector<FlagInformation> table = {{"/a", nullptr}, {}, {"/b", nullptr}};
  CommandLine line({"/b"});
  EXPECT_EQ(ParseParams(line.argc(), line.argv(), table), 0);
  EXPECT_EQ(table[2].seen, 0);
}

// The editor's use: one hidden switch; its result is ignored, so an unknown
// argument before the switch means the switch is never looked at.
TEST(KeywordsParse, SingleSwitchTableIgnoresSwitchAfterUnknownArgument) {
  std::vector<FlagInformation> table = {{"openworkshop", nullptr}, {}};
  {
    CommandLine line({"OpenWorkshop"});
    ParseParams(line.argc(), line.argv(), table);
    EXPECT_EQ(table[0].seen, 1);
  }
  table[0].seen = 0;
  {
    CommandLine line({"/x", "openworkshop"});
    ParseParams(line.argc(), line.argv(), table);
    EXPECT_EQ(table[0].seen, 0);
  }
}

}  // namespace
