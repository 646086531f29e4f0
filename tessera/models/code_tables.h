// The connection-type and media tables, each model's lists of them, and the
// legality check of a code read from a leaf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A code and its name.
struct CodeAndName {
  std::uint16_t code = 0;
  std::string name;  // empty: the copy was not made (or the end record)
};

// A model's list of records of the tables below; it does not own them.
using CodeList = std::vector<const CodeAndName*>;

inline constexpr int kConTypeCount = 25;
inline constexpr int kMediaNameCount = 18;

// 25 connection types, then an end record of code 0 and no name.
extern std::vector<CodeAndName> ConTypeNames;
// 18 media, code = index, then an end record.
extern std::vector<CodeAndName> MediaNames;

extern CodeList QS6601ConnTypes, QS6700ConnTypes, QS6800ConnTypes, QS6900ConnTypes,
    QS6950ConnTypes;
extern CodeList QS6601Medias, QS6700Medias, QS6800Medias, QS6900Medias, QS6950Medias;

// 1 when `code` is 11 (the placeholder of a block being decoded) or the code
// of a record of `list`, else 0.
int LegalCode(std::uint16_t code, const CodeList* list);

// The name of a code in a list ("" when it is not listed).
std::string CodeName(std::uint16_t code, const CodeList& list);
