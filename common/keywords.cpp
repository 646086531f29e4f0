// The keyword parser. Each argument is lower-cased in place, then matched
// against the table from its first entry: the first keyword that the
// argument begins with wins, so a keyword that is a prefix of another must
// come after it. A handler gets the text after the keyword and runs before
// its entry is marked seen, so it sees only the keywords given before it.
#include "keywords.h"

#include <cctype>
#include <cstring>

namespace {

void LowerInPlace(char* argument) {
  for (char* c = argument; *c != '\0'; ++c) {
    *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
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
  if (argv == nullptr) return 1;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    char* argument = argv[i];
    LowerInPlace(argument);
    FlagInformation* entry = Match(argument, table);
    if (entry == nullptr || entry->seen != 0) return 0;
    if (entry->handler != nullptr) entry->handler(argument + entry->keyword.size());
    entry->seen = 1;
  }
  return 1;
}
