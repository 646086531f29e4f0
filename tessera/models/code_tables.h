// The connection-type and media tables, each family's lists of them, the
// display names of the models, and the legality check of a code read from a
// leaf. Every table and list is a constant: the lists are made at compile
// time from the codes of the family rows (controller_models.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controller_models.h"

namespace tessera {

// A code and its name.
struct CodeAndName {
  std::uint16_t code = 0;
  std::string_view name;  // empty: the end record
};

// A table of codes and names that ends at its first record without a name.
using CodeTable = std::span<const CodeAndName>;
// A family's list of records of the tables below; it does not own them.
using CodeList = std::span<const CodeAndName* const>;
// A list of records made at run time (the media a device does not use yet).
using CodeRefs = std::vector<const CodeAndName*>;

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

namespace code_tables_detail {

inline constexpr std::array<CodeAndName, kConTypeCount + 1> kConTypeNames = {{
    {0x0000, "TP (10BaseT)"},
    {0x0100, "TP with Nway (10BaseT)"},
    {0x0204, "TP Full Duplex (10BaseT)"},
    {0x0400, "TP without Link Pass test (10BaseT)"},
    {0x0001, "BNC (10Base2)"},
    {0x0002, "AUI (10Base5)"},
    {0x0800, "Powerup & Dynamic Autosense"},
    {0x8800, "Powerup Autosense only"},
    {0x0900, "Powerup & Dynamic AutoSense with Nway"},
    {0x8900, "Powerup AutoSense with Nway"},
    {0x0003, "SYM_SCR (100BaseTx)"},
    {0x0205, "SYM_SCR Full Duplex (100BaseTx)"},
    {0x0006, "100BaseT4"},
    {0x0007, "100BaseFx (Fiber)"},
    {0x0208, "100BaseFxFd (Fiber Full Duplex)"},
    {0x0009, "MII TP (10BaseT)"},
    {0x020A, "MII TP Full Duplex"},
    {0x000B, "MII BNC (10Base2)"},
    {0x000C, "MII AUI (10Base5)"},
    {0x000D, "MII 100BaseTx"},
    {0x020E, "MII 100BaseTx Full Duplex"},
    {0x000F, "MII 100BaseT4"},
    {0x0010, "MII 100BaseFx (100Mb Fiber)"},
    {0x0211, "MII 100BaseFx Full Duplex (100 Mb Fiber)"},
    {0xFFFF, "No selected media information"},
    {},
}};

// Code = index.
inline constexpr std::array<CodeAndName, kMediaNameCount + 1> kMediaNames = {{
    {0, "TP (10BaseT)"},
    {1, "BNC (10Base2)"},
    {2, "AUI (10Base5)"},
    {3, "SYM_SCR (100BaseTx)"},
    {4, "TP Full Duplex (10BaseT)"},
    {5, "SYM_SCR Full Duplex (100BaseTx)"},
    {6, "100BaseT4"},
    {7, "100BaseFx (Fiber)"},
    {8, "100BaseFxFd (Fiber Full Duplex)"},
    {9, "MII TP (10BaseT)"},
    {10, "MII TP Full Duplex"},
    {11, "MII BNC (10Base2)"},
    {12, "MII AUI (10Base5)"},
    {13, "MII 100BaseTx"},
    {14, "MII 100BaseTx Full Duplex"},
    {15, "MII 100BaseT4"},
    {16, "MII 100BaseFx (100Mb Fiber)"},
    {17, "MII 100BaseFx Full Duplex (100Mb Fiber)"},
    {},
}};

// The records of `table` for `codes`, in the order of `codes`; a code the
// table lacks does not compile.
template <std::size_t N, std::size_t M>
consteval std::array<const CodeAndName*, N> Select(const std::array<CodeAndName, M>& table,
                                                   std::span<const std::uint16_t> codes) {
  std::array<const CodeAndName*, N> list{};
  for (std::size_t i = 0; i < N; ++i) {
    // Found is kept apart from the pointer: comparing the address of a table
    // record with null is not a constant expression under the sanitizers.
    bool found = false;
    for (const CodeAndName& record : table)
      if (record.code == codes[i] && !record.name.empty()) {
        list[i] = &record;
        found = true;
        break;
      }
    if (!found) throw "a family lists a code the table lacks";
  }
  return list;
}

// The lists of row I of the family table.
template <std::size_t I>
inline constexpr auto kConnList =
    Select<srom::kFamilies[I].connCodes.size()>(kConTypeNames, srom::kFamilies[I].connCodes);
template <std::size_t I>
inline constexpr auto kMediaList =
    Select<srom::kFamilies[I].mediaCodes.size()>(kMediaNames, srom::kFamilies[I].mediaCodes);

}  // namespace code_tables_detail

// 25 connection types, then an end record of code 0 and no name.
inline constexpr CodeTable ConTypeNames = code_tables_detail::kConTypeNames;
// 18 media, code = index, then an end record.
inline constexpr CodeTable MediaNames = code_tables_detail::kMediaNames;

// A family's connection types and media, as records of the tables above.
struct FamilyLists {
  CodeList connTypes;
  CodeList medias;
};

namespace code_tables_detail {
template <std::size_t... I>
consteval std::array<FamilyLists, sizeof...(I)> MakeFamilyLists(std::index_sequence<I...>) {
  return {{FamilyLists{kConnList<I>, kMediaList<I>}...}};
}
}  // namespace code_tables_detail

// The lists of every family, in the order of the family table.
inline constexpr std::array<FamilyLists, srom::kFamilies.size()> kFamilyLists =
    code_tables_detail::MakeFamilyLists(std::make_index_sequence<srom::kFamilies.size()>());
// The lists of a family.
constexpr const FamilyLists& ListsOf(srom::ControllerFamily family) {
  return kFamilyLists[static_cast<std::size_t>(family)];
}

inline constexpr const CodeList& QS6601ConnTypes =
    ListsOf(srom::ControllerFamily::QS6601).connTypes;
inline constexpr const CodeList& QS6700ConnTypes =
    ListsOf(srom::ControllerFamily::QS6700).connTypes;
inline constexpr const CodeList& QS6800ConnTypes =
    ListsOf(srom::ControllerFamily::QS6800).connTypes;
inline constexpr const CodeList& QS6900ConnTypes =
    ListsOf(srom::ControllerFamily::QS6900).connTypes;
inline constexpr const CodeList& QS6950ConnTypes =
    ListsOf(srom::ControllerFamily::QS6950).connTypes;
inline constexpr const CodeList& QS6601Medias = ListsOf(srom::ControllerFamily::QS6601).medias;
inline constexpr const CodeList& QS6700Medias = ListsOf(srom::ControllerFamily::QS6700).medias;
inline constexpr const CodeList& QS6800Medias = ListsOf(srom::ControllerFamily::QS6800).medias;
inline constexpr const CodeList& QS6900Medias = ListsOf(srom::ControllerFamily::QS6900).medias;
inline constexpr const CodeList& QS6950Medias = ListsOf(srom::ControllerFamily::QS6950).medias;

// 1 when `code` is 11 (the placeholder of a block being decoded) or the code
// of a record of `list`, else 0.
int LegalCode(std::uint16_t code, const CodeList* list);

// The name of a code in a list ("" when it is not listed).
std::string CodeName(std::uint16_t code, CodeList list);

}  // namespace tessera
