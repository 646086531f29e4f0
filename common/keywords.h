// The keyword parser shared by both programs: a table of keywords, each
// with an optional value handler and a seen flag. An argument matches the
// first entry whose keyword begins it; arguments are lower-cased first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace srom {

struct FlagInformation {
  std::string keyword;                             // lower case; empty ends the table
  std::function<void(const char* value)> handler;  // empty: the keyword takes no value
  std::uint16_t seen = 0;
};

// 1 when every argument from argv[1] on matched a keyword not yet seen; 0 at
// the first that does not (later arguments are not examined).
int ParseParams(int argc, char** argv, std::vector<FlagInformation>& table);
// The same; `stopped` is the index of the argument that ended the scan, or
// argc when every argument matched.
int ParseParams(int argc, char** argv, std::vector<FlagInformation>& table, int& stopped);

}  // namespace srom
