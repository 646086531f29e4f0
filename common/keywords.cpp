// The keyword parser. Keywords are matched without regard to case against
// the table from its first entry: the first keyword that the argument begins
// with wins, so a keyword that is a prefix of another must come after it. A
// handler gets the text after the keyword as it was typed (file names keep
// their case on a file system that tells cases apart; numbers read the same
// in either case) and runs before its entry is marked seen, so it sees only
// the keywords given before it.
#include "keywords.h"

#include <cctype>
#include <cstring>
#include <string>

namespace srom {

namespace {

std::string Lower(const char* argument) {
  std::string lower(argument);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The first entry whose keyword begins `argument`, or nullptr. The table
// ends at its first entry without a keyword (or at its end).
FlagInformation* Match(const char* argument, std::vector<FlagInformation>& table) {
  for (FlagInformation& entry : table) {
    if (entry.keyword.empty()) break;
    if (std::strncmp(argument, entry.keyword.c_str(), entry.keyword.size()) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

int ParseParams(int argc, char** argv, std::vector<FlagInformation>& table) {
  int stopped = 0;
  return ParseParams(argc, argv, table, stopped);
}

int ParseParams(int argc, char** argv, std::vector<FlagInformation>& table, int& stopped) {
  stopped = argc;
  if (argv == nullptr) return 1;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* argument = argv[i];
    FlagInformation* entry = Match(Lower(argument).c_str(), table);
    if (entry == nullptr || entry->seen != 0) {
      stopped = i;
      return 0;
    }
    if (entry->handler) entry->handler(argument + entry->keyword.size());
    entry->seen = 1;
  }
  return 1;
}

}  // namespace srom
