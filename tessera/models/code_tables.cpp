#include "code_tables.h"

std::vector<CodeAndName> ConTypeNames;
std::vector<CodeAndName> MediaNames;

CodeList QS6601ConnTypes, QS6700ConnTypes, QS6800ConnTypes, QS6900ConnTypes, QS6950ConnTypes;
CodeList QS6601Medias, QS6700Medias, QS6800Medias, QS6900Medias, QS6950Medias;

int LegalCode(std::uint16_t code, const CodeList* list) {
  if (code == 11) return 1;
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
