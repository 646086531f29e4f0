// The connection-type and media tables, each model's lists of them, the
// display names of the models, and the legality check of a code read from a
// leaf. The tables are built once at start-up (BuildCodeTables, through
// InitDevList) and read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controller_models.h"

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

// The display names of the models, as the table of controller models of the
// shared code holds them.
inline constexpr const char* QS6700_NAME = srom::FindModel(0x0009)->editor_name;
inline constexpr const char* QS6601_NAME = srom::FindModel(0x0014)->editor_name;
inline constexpr const char* QS6800_NAME = srom::FindModel(0x0019)->editor_name;
inline constexpr const char* QS6900_NAME = srom::FindModel(0x2019)->editor_name;
inline constexpr const char* QS6950_NAME = srom::FindModel(0x4019)->editor_name;
inline constexpr const char* QS6950_4_1_NAME = srom::FindModel(0x4119)->editor_name;
inline constexpr const char* QS6950_DF_NAME = srom::FindModel(0x4819)->editor_name;
inline constexpr const char* QS6950_4_9_NAME = srom::FindModel(0x4919)->editor_name;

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
