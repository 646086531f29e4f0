/*
 * Looks codes up in a family's list by linear scan, skipping null records; the placeholder code
 * passes before the list is examined, even a null one.
 */
#include "code_tables.h"

#include "srom_layout.h"

namespace tessera {

int LegalCode(std::uint16_t code, const CodeList* list) {
  if (code == srom::kPlaceholderMediaCode) return 1;
  if (!list) return 0;
  for (const CodeAndName* record : *list)
    if (record && record->code == code) return 1;
  return 0;
}

std::string CodeName(std::uint16_t code, CodeList list) {
  for (const CodeAndName* record : list)
    if (record && record->code == code) return std::string(record->name);
  return "";
}

}  // namespace tessera
