/*
 * Produces the text of the rows in the editor's list boxes. Each getText casts the generic list to
 * the collection its box expects, fetches the item, formats it and lets Cut trim it to the width.
 * A missing list, a collection of another type or a negative index gives an empty row instead of a
 * failure.
 */
#include "list_boxes.h"

#include "dev.h"
#include "strfmt.h"

namespace tessera {

// The first match wins, and a record with an empty name ends the table, so records after it are
// never found. An unknown code gives an empty view.
std::string_view ItemName(std::uint16_t code, CodeTable table) {
  for (const CodeAndName& record : table) {
    if (record.name.empty()) break;
    if (record.code == code) return record.name;
  }
  return {};
}

namespace {

// The text of an item, cut to what the list has room for.
std::string Cut(std::string text, int maxChars) {
  // A negative maxChars means no limit; 4 cuts "abcdef" to "abcd".
  if (maxChars >= 0 && text.size() > static_cast<std::size_t>(maxChars))
    text.resize(static_cast<std::size_t>(maxChars));
  return text;
}

}  // namespace

std::string TSROMListBox::getText(int item, int maxChars) const {
  const auto* sroms = dynamic_cast<const SROMCollection*>(list());
  const DeviceList* srom = sroms && item >= 0 ? sroms->at(static_cast<std::size_t>(item)) : nullptr;
  if (!srom || srom->empty() || !srom->front()) return {};
  const Device& first = *srom->front();
  if (srom->size() == 1)
    return Cut(StrPrintf("%s BUS %d DEV_NUM %d", first.name, GetBusNum(first.handle),
                         GetDevNum(first.handle)),
               maxChars);
  // One row stands for a whole SROM, so the bus shown for several devices is that of the first.
  return Cut(
      StrPrintf("%d Devices on Bus %d", static_cast<int>(srom->size()), GetBusNum(first.handle)),
      maxChars);
}

TDevListBox::TDevListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar,
                         const std::uint16_t& dataMode)
    : TDataListBox(bounds, vScrollBar), dataMode_(dataMode) {}

std::string TDevListBox::getText(int item, int maxChars) const {
  const auto* devices = dynamic_cast<const DeviceCollection*>(list());
  const Device* device =
      devices && item >= 0 ? devices->at(static_cast<std::size_t>(item)) : nullptr;
  if (!device) return {};
  // Only data mode 1 shows the bus number; mode 2, which CreateTemplate sets, gets the shorter
  // text.
  if (dataMode_ == 1)
    return Cut(StrPrintf("%s BUS %d DEVICE_NUM %d", device->name, GetBusNum(device->handle),
                         GetDevNum(device->handle)),
               maxChars);
  return Cut(StrPrintf("%s DEVICE_NUM %d", device->name, GetDevNum(device->handle)), maxChars);
}

CodeListBox::CodeListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar, CodeTable table)
    : TDataListBox(bounds, vScrollBar), table_(table) {}

std::string CodeListBox::getText(int item, int maxChars) const {
  const auto* codes = dynamic_cast<const CodeCollection*>(list());
  const CodeAndName* record =
      codes && item >= 0 ? codes->at(static_cast<std::size_t>(item)) : nullptr;
  if (!record) return {};
  // The name is looked up by code in this box's own table, so a code the table lacks shows as a
  // blank row.
  return Cut(std::string(ItemName(record->code, table_)), maxChars);
}

}  // namespace tessera
