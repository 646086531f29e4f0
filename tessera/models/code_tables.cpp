#include "code_tables.h"

#include <array>

#include "srom_layout.h"

namespace tessera {

namespace {

struct TableEntry {
  std::uint16_t code;
  const char* name;
};

constexpr std::array<TableEntry, kConTypeCount> kConnectionTypes = {{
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
}};

constexpr std::array<const char*, kMediaNameCount> kMediaNames = {
    "TP (10BaseT)",
    "BNC (10Base2)",
    "AUI (10Base5)",
    "SYM_SCR (100BaseTx)",
    "TP Full Duplex (10BaseT)",
    "SYM_SCR Full Duplex (100BaseTx)",
    "100BaseT4",
    "100BaseFx (Fiber)",
    "100BaseFxFd (Fiber Full Duplex)",
    "MII TP (10BaseT)",
    "MII TP Full Duplex",
    "MII BNC (10Base2)",
    "MII AUI (10Base5)",
    "MII 100BaseTx",
    "MII 100BaseTx Full Duplex",
    "MII 100BaseT4",
    "MII 100BaseFx (100Mb Fiber)",
    "MII 100BaseFx Full Duplex (100Mb Fiber)",
};

const std::vector<std::uint16_t> kQS6601ConnCodes = {0x0000, 0x0100, 0x0204, 0x0400, 0x0001,
                                                     0x0002, 0x0800, 0x0900, 0xFFFF};
const std::vector<std::uint16_t> kLaterConnCodes = {
    0x0000, 0x0100, 0x0204, 0x0001, 0x0002, 0x0800, 0x8800, 0x0003, 0x0205, 0x0006,
    0x0007, 0x0208, 0x0009, 0x020A, 0x000D, 0x020E, 0x000F, 0x0010, 0x0211, 0xFFFF};
const std::vector<std::uint16_t> kQS6601MediaCodes = {0, 1, 2, 4};
const std::vector<std::uint16_t> kQS6800MediaCodes = {0, 1, 2, 4, 9, 10, 13, 14, 15};
const std::vector<std::uint16_t> kLaterMediaCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15};

void FillList(CodeList& list, const std::vector<CodeAndName>& table,
              const std::vector<std::uint16_t>& codes) {
  list.clear();
  for (std::uint16_t code : codes)
    for (const CodeAndName& record : table)
      if (record.code == code && !record.name.empty()) {
        list.push_back(&record);
        break;
      }
}

std::vector<CodeAndName> conTypeNames, mediaNames;
CodeList qs6601ConnTypes, qs6700ConnTypes, qs6800ConnTypes, qs6900ConnTypes, qs6950ConnTypes;
CodeList qs6601Medias, qs6700Medias, qs6800Medias, qs6900Medias, qs6950Medias;

}  // namespace

const std::vector<CodeAndName>& ConTypeNames = conTypeNames;
const std::vector<CodeAndName>& MediaNames = mediaNames;
const CodeList& QS6601ConnTypes = qs6601ConnTypes;
const CodeList& QS6700ConnTypes = qs6700ConnTypes;
const CodeList& QS6800ConnTypes = qs6800ConnTypes;
const CodeList& QS6900ConnTypes = qs6900ConnTypes;
const CodeList& QS6950ConnTypes = qs6950ConnTypes;
const CodeList& QS6601Medias = qs6601Medias;
const CodeList& QS6700Medias = qs6700Medias;
const CodeList& QS6800Medias = qs6800Medias;
const CodeList& QS6900Medias = qs6900Medias;
const CodeList& QS6950Medias = qs6950Medias;

void BuildCodeTables() {
  conTypeNames.clear();
  for (const TableEntry& entry : kConnectionTypes) conTypeNames.push_back({entry.code, entry.name});
  conTypeNames.push_back({});
  mediaNames.clear();
  for (std::size_t code = 0; code < kMediaNames.size(); ++code)
    mediaNames.push_back({static_cast<std::uint16_t>(code), kMediaNames[code]});
  mediaNames.push_back({});

  FillList(qs6601ConnTypes, conTypeNames, kQS6601ConnCodes);
  for (CodeList* list : {&qs6700ConnTypes, &qs6800ConnTypes, &qs6900ConnTypes, &qs6950ConnTypes})
    FillList(*list, conTypeNames, kLaterConnCodes);
  FillList(qs6601Medias, mediaNames, kQS6601MediaCodes);
  FillList(qs6800Medias, mediaNames, kQS6800MediaCodes);
  for (CodeList* list : {&qs6700Medias, &qs6900Medias, &qs6950Medias})
    FillList(*list, mediaNames, kLaterMediaCodes);
}

void FreeCodeTables() {
  for (CodeList* list :
       {&qs6601ConnTypes, &qs6700ConnTypes, &qs6800ConnTypes, &qs6900ConnTypes, &qs6950ConnTypes,
        &qs6601Medias, &qs6700Medias, &qs6800Medias, &qs6900Medias, &qs6950Medias})
    list->clear();
  conTypeNames.clear();
  mediaNames.clear();
}

int LegalCode(std::uint16_t code, const CodeList* list) {
  if (code == srom::kPlaceholderMediaCode) return 1;
  if (!list) return 0;
  for (const CodeAndName* record : *list)
    if (record && record->code == code) return 1;
  return 0;
}

std::string CodeName(std::uint16_t code, const CodeList& list) {
  for (const CodeAndName* record : list)
    if (record && record->code == code) return record->name;
  return "";
}

}  // namespace tessera
