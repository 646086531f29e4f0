// The connection-type and media tables, each model's lists of them, the
// display names of the models, and the legality check of a code read from a
// leaf. The tables are built once at start-up (BuildCodeTables, through
// InitDevList) and read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessera {

// A code and its name.
struct CodeAndName {
  std::uint16_t code = 0;
  std::string name;  // empty: the copy was not made (or the end record)
};

// A model's list of records of the tables below; it does not own them.
using CodeList = std::vector<const CodeAndName*>;

inline constexpr int kConTypeCount = 25;
inline constexpr int kMediaNameCount = 18;

inline constexpr const char* QS6700_NAME = "Quillon Semicon. 6700";
inline constexpr const char* QS6601_NAME = "Quillon Semicon. 6601";
inline constexpr const char* QS6800_NAME = "Quillon Semicon. 6800";
inline constexpr const char* QS6900_NAME = "Quillon Semicon. 6900";
inline constexpr const char* QS6950_NAME = "Quillon Semicon. 6900 Rev 4.0";
inline constexpr const char* QS6950_4_1_NAME = "Quillon Semicon. 6900 Rev 4.1";
inline constexpr const char* QS6950_DF_NAME = "Quillon Semicon. 6900 Rev 4.8";
inline constexpr const char* QS6950_4_9_NAME = "Quillon Semicon. 6900 Rev 4.9";

// 25 connection types, then an end record of code 0 and no name.
extern const std::vector<CodeAndName>& ConTypeNames;
// 18 media, code = index, then an end record.
extern const std::vector<CodeAndName>& MediaNames;

extern const CodeList &QS6601ConnTypes, &QS6700ConnTypes, &QS6800ConnTypes, &QS6900ConnTypes,
    &QS6950ConnTypes;
extern const CodeList &QS6601Medias, &QS6700Medias, &QS6800Medias, &QS6900Medias, &QS6950Medias;

// Builds every table and list above (again, after FreeCodeTables).
void BuildCodeTables();
// Empties them; no list may be used afterwards.
void FreeCodeTables();

// 1 when `code` is 11 (the placeholder of a block being decoded) or the code
// of a record of `list`, else 0.
int LegalCode(std::uint16_t code, const CodeList* list);

// The name of a code in a list ("" when it is not listed).
std::string CodeName(std::uint16_t code, const CodeList& list);

}  // namespace tessera
