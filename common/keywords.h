// The keyword parser shared by both programs: a table of keywords, each
// with an optional value handler and a seen flag. An argument matches the
// first entry whose keyword begins it; arguments are lower-cased first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FlagInformation {
  std::string keyword;                      // lower case; empty ends the table
  void (*handler)(const char* value) = nullptr;
  std::uint16_t seen = 0;
};

// 1 when every argument from argv[1] on matched a keyword not yet seen; 0 at
// the first that does not (later arguments are not examined).
int ParseParams(int argc, char** argv, std::vector<FlagInformation>& table);
