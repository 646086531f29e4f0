/*
 * Turns two decoded images into flat lists of paths and values, compares those by path and the
 * bytes by offset, and prints the differences as text or JSON. CaptureSide has to run while the
 * editor state still holds the decoding, because the rebuild is written from that state. Diff then
 * narrows both lists with Comparable, takes the address out if asked, and collects the rows after
 * that. What a rebuild would change is printed beside the comparison and has no part in the result
 * or the exit code.
 */
#include "diff.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <span>

#include "decode.h"
#include "device_list.h"
#include "srom_layout.h"
#include "srom_list.h"
#include "srom_size.h"
#include "strfmt.h"
#include "template_files.h"

namespace srominfo {

using namespace tessera;

namespace {

using json = nlohmann::json;

// The report's parts that are not fields of the SROM: where it came from and
// what the decoding said on the way.
constexpr const char* kNotFields[] = {"source", "mapLine", "messages", "answers"};
// Where a controller sits on the bus is the machine's, not its SROM's (a
// template's controllers sit nowhere).
constexpr const char* kLocation[] = {"handle", "busNumber", "deviceNumber"};
// These paths must be spelled as Flatten builds them, keys joined by dots. A path that matches no
// leaf raises no error: ValueAt returns nothing and Remove takes nothing out, so the address would
// be compared after all.
constexpr const char* kAddressPath = "RomStr.ieeeAddress";
constexpr const char* kMagicAddressPath = "RomStr.magicBlock.ieeeAddress";

// One field of the report: its path, its value and the value as shown.
struct Leaf {
  std::string path;
  // Equality is decided on this value and the shown text is just printed, so two fields that print
  // alike but hold different values still count as different.
  json value;
  std::string shown;
};
using Leaves = std::vector<Leaf>;

std::string Shown(const json& value, const json& shown) {
  // A field as the text report renders it; other values (the layout, the
  // table's numbers) as JSON writes them.
  if (shown.is_string() && shown != value) return shown.get<std::string>();
  return shown.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A list of numbers or texts is one field; objects and lists of objects are
// walked.
bool IsLeaf(const json& node) {
  if (node.is_object()) return false;
  if (!node.is_array()) return true;
  // An empty list has nothing to walk and counts as a leaf, so a list that is empty on one side
  // and filled on the other still gives a row. An empty object gives no leaf at all.
  return std::none_of(node.begin(), node.end(),
                      [](const json& item) { return item.is_object() || item.is_array(); });
}

template <std::size_t N>
bool OneOf(const std::string& key, const char* const (&names)[N]) {
  return std::find(std::begin(names), std::end(names), key) != std::end(names);
}

// Walks value and shown side by side and appends leaves in the order of the walk. A field x of the
// first controller is reached through the paths "RomStr", "RomStr.devices" and "RomStr.devices[0]"
// and becomes "RomStr.devices[0].x". The device flag is set for the direct elements of
// RomStr.devices and is not passed further down, so a key such as handle is dropped there but kept
// in deeper objects.
void Flatten(const json& value, const json& shown, const std::string& path, Leaves& leaves,
             bool device = false) {
  if (IsLeaf(value)) {
    leaves.push_back({path, value, Shown(value, shown)});
    return;
  }
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if ((path.empty() && OneOf(it.key(), kNotFields)) || (device && OneOf(it.key(), kLocation)))
        continue;
      const json& other = shown.is_object() && shown.contains(it.key()) ? shown[it.key()] : *it;
      Flatten(*it, other, path.empty() ? it.key() : path + "." + it.key(), leaves);
    }
    return;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const json& other = shown.is_array() && i < shown.size() ? shown[i] : value[i];
    Flatten(value[i], other, StrPrintf("%s[%zu]", path.c_str(), i), leaves,
            path == "RomStr.devices");
  }
}

Leaves FieldsOf(const DecodedImage& image) {
  Leaves leaves;
  Flatten(image.values, image.shown, "", leaves);
  return leaves;
}

// The fields of two images to compare. Where one did not decode, only
// whether each did, its size and its layout: what a failed decoding left is
// no field of its SROM.
std::pair<Leaves, Leaves> Comparable(const DecodedImage& a, const DecodedImage& b) {
  std::pair<Leaves, Leaves> fields = {FieldsOf(a), FieldsOf(b)};
  if (a.decoded && b.decoded) return fields;
  // Top-level entries are those without a dot in their path, so everything inside RomStr goes, and
  // on both sides even if just one failed to decode.
  auto inner = [](const Leaf& leaf) { return leaf.path.find('.') != std::string::npos; };
  std::erase_if(fields.first, inner);
  std::erase_if(fields.second, inner);
  return fields;
}

const Leaf* Find(const Leaves& leaves, const std::string& path) {
  for (const Leaf& leaf : leaves)
    if (leaf.path == path) return &leaf;
  return nullptr;
}

// A field on both sides, or on one only.
struct FieldRow {
  std::string path;
  std::optional<Leaf> a, b;
};

// The fields that differ, in the order of A's report, with those only B has
// after the field that comes before them in B's.
std::vector<FieldRow> DiffFields(const Leaves& a, const Leaves& b) {
  // Merges the two orders. place is the position just after the last path of B that was handled:
  // with A = x, y, z and B = x, n, y, the n is inserted after x, giving x, n, y, z. A path that
  // opens B's list and is missing in A goes to the front.
  std::vector<std::string> order;
  for (const Leaf& leaf : a) order.push_back(leaf.path);
  auto place = order.begin();
  for (const Leaf& leaf : b) {
    const auto found = std::find(order.begin(), order.end(), leaf.path);
    place = found != order.end() ? found + 1 : order.insert(place, leaf.path) + 1;
  }
  std::vector<FieldRow> rows;
  for (const std::string& path : order) {
    const Leaf* x = Find(a, path);
    const Leaf* y = Find(b, path);
    if (x && y && x->value == y->value) continue;
    rows.push_back(
        {path, x ? std::optional(*x) : std::nullopt, y ? std::optional(*y) : std::nullopt});
  }
  return rows;
}

// One byte of both images; a side has none beyond the end of its image.
struct ByteRow {
  std::size_t offset;
  std::optional<std::uint8_t> a, b;
};

std::vector<ByteRow> DiffBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                               const std::set<std::size_t>& leftOut) {
  std::vector<ByteRow> rows;
  for (std::size_t at = 0; at < std::max(a.size(), b.size()); ++at) {
    if (leftOut.count(at)) continue;
    // An offset past the end of one image gives an empty optional, which differs from any byte, 00
    // included. A 128-byte image against a 512-byte one therefore gives 384 rows, for offsets 128
    // to 511, less those left out.
    const std::optional<std::uint8_t> x = at < a.size() ? std::optional(a[at]) : std::nullopt;
    const std::optional<std::uint8_t> y = at < b.size() ? std::optional(b[at]) : std::nullopt;
    if (x != y) rows.push_back({at, x, y});
  }
  return rows;
}

// What --ignore-address leaves out of the comparison.
struct LeftOut {
  std::vector<std::string> fields;
  // A set, because both sides may add the same offset and Ranges relies on ascending order without
  // duplicates.
  std::set<std::size_t> bytes;
};

std::optional<json> ValueAt(const Leaves& leaves, const std::string& path) {
  const Leaf* leaf = Find(leaves, path);
  return leaf ? std::optional(leaf->value) : std::nullopt;
}

void Remove(Leaves& leaves, const std::string& path) {
  std::erase_if(leaves, [&](const Leaf& leaf) { return leaf.path == path; });
}

// The IEEE address and what follows from it, taken out of both sides.
LeftOut LeaveOutAddress(const DiffSide& a, const DiffSide& b, Leaves& fieldsA, Leaves& fieldsB) {
  LeftOut out;
  for (std::size_t at = kIeeeAddress; at < kIeeeAddress + kIeeeAddressBytes; ++at)
    out.bytes.insert(at);
  // The offsets of both sides go into one set that applies to both images: if A's ROM CRC started
  // at 126 and B's at 508, then 126, 127, 508 and 509 would be skipped in each.
  for (const DiffSide* side : {&a, &b})
    if (const std::optional<std::size_t> crc = side->image.crcs.romCrc) {
      out.bytes.insert(*crc);
      out.bytes.insert(*crc + 1);
    }
  // The wake-up address follows the board's address where it is the
  // board's own on both sides; a fixed address is compared as it is.
  const std::optional<json> magicA = ValueAt(fieldsA, kMagicAddressPath);
  const std::optional<json> magicB = ValueAt(fieldsB, kMagicAddressPath);
  // Both wake-up addresses must be present. If a side did not decode, Comparable has already
  // dropped the dotted paths, and the block's bytes stay in the comparison. A board address that
  // is absent equals no wake-up address, so the own-address test then fails.
  if (magicA && magicB &&
      (*magicA == *magicB ||
       (magicA == ValueAt(fieldsA, kAddressPath) && magicB == ValueAt(fieldsB, kAddressPath)))) {
    out.fields.push_back(kMagicAddressPath);
    for (const DiffSide* side : {&a, &b})
      if (const std::optional<std::size_t> block = side->image.crcs.magicBlock) {
        for (std::size_t i = 0; i < kIeeeAddressBytes; ++i)
          out.bytes.insert(*block + kMagicAddress + i);
        // The block's own CRC changes with the address, so it has to go too, or two boards would
        // still differ in this one byte.
        out.bytes.insert(*block + kMagicBlockCrcIndex);
      }
  }
  // The removal comes after the tests above, since without the board address in the lists the
  // own-address test would fail. Inserting at the front makes the board address the first one
  // printed.
  out.fields.insert(out.fields.begin(), kAddressPath);
  for (const std::string& path : out.fields) {
    Remove(fieldsA, path);
    Remove(fieldsB, path);
  }
  return out;
}

// "20-25, 126-127": offsets as ranges.
std::string Ranges(const std::set<std::size_t>& offsets) {
  // last runs ahead while the offsets are consecutive, then the run is written and the outer loop
  // resumes behind it. The set 7, 20, 21 gives "7, 20-21", and an empty set gives an empty text.
  std::string text;
  for (auto it = offsets.begin(); it != offsets.end();) {
    std::size_t last = *it;
    auto next = std::next(it);
    while (next != offsets.end() && *next == last + 1) last = *next++;
    if (!text.empty()) text += ", ";
    text += last == *it ? StrPrintf("%zu", *it) : StrPrintf("%zu-%zu", *it, last);
    it = next;
  }
  return text;
}

// --- text

std::string ByteText(const std::optional<std::uint8_t>& byte) {
  return byte ? StrPrintf("%02x", *byte) : "--";
}

void PrintFieldRows(std::FILE* out, const std::vector<FieldRow>& rows, const char* indent) {
  std::size_t pathWidth = 18, aWidth = 6;
  auto text = [](const std::optional<Leaf>& leaf) { return leaf ? leaf->shown : "(none)"; };
  for (const FieldRow& row : rows) {
    pathWidth = std::max(pathWidth, row.path.size());
    aWidth = std::max(aWidth, text(row.a).size());
  }
  if (rows.empty()) std::fprintf(out, "%s(none)\n", indent);
  for (const FieldRow& row : rows)
    std::fprintf(out, "%s%-*s  %-*s  %s\n", indent, static_cast<int>(pathWidth), row.path.c_str(),
                 static_cast<int>(aWidth), text(row.a).c_str(), text(row.b).c_str());
}

// Runs of neighbouring offsets with the same two values are one line
// ("128-479  --  00": a byte of the 4K image that the 1K one lacks).
void PrintByteRows(std::FILE* out, const std::vector<ByteRow>& rows, const char* indent) {
  if (rows.empty()) std::fprintf(out, "%s(none)\n", indent);
  for (std::size_t i = 0; i < rows.size();) {
    // j stops at the first row that breaks the run, by a gap in the offsets or by another pair of
    // values. Rows 20 and 21 with 00 and ff, then row 22 with 00 and fe, print as "20-21" and
    // "22".
    std::size_t j = i + 1;
    while (j < rows.size() && rows[j].offset == rows[j - 1].offset + 1 && rows[j].a == rows[i].a &&
           rows[j].b == rows[i].b)
      ++j;
    const std::string offsets = j - i > 1 ? StrPrintf("%zu-%zu", rows[i].offset, rows[j - 1].offset)
                                          : StrPrintf("%zu", rows[i].offset);
    std::fprintf(out, "%s%-9s  %s  %s\n", indent, offsets.c_str(), ByteText(rows[i].a).c_str(),
                 ByteText(rows[i].b).c_str());
    i = j;
  }
}

void PrintMessages(std::FILE* out, const std::vector<ReportMessage>& messages, const char* indent) {
  for (const ReportMessage& message : messages)
    std::fprintf(out, "%s%s: %s\n", indent, message.kind.c_str(), message.text.c_str());
}

// --- JSON

json JsonMessages(const std::vector<ReportMessage>& messages) {
  json list = json::array();
  for (const ReportMessage& message : messages)
    list.push_back({{"kind", message.kind}, {"text", message.text}});
  return list;
}

json JsonFieldRows(const std::vector<FieldRow>& rows, const char* a, const char* b) {
  json list = json::array();
  for (const FieldRow& row : rows)
    list.push_back({{"path", row.path},
                    {a, row.a ? row.a->value : json(nullptr)},
                    {b, row.b ? row.b->value : json(nullptr)}});
  return list;
}

json JsonByteRows(const std::vector<ByteRow>& rows, const char* a, const char* b) {
  json list = json::array();
  for (const ByteRow& row : rows)
    list.push_back({{"offset", row.offset},
                    {a, row.a ? json(*row.a) : json(nullptr)},
                    {b, row.b ? json(*row.b) : json(nullptr)}});
  return list;
}

json JsonSide(const DiffSide& side) {
  json object = {{"operand", side.operand},
                 {"source", side.source},
                 {"read", side.read},
                 {"decoded", side.image.decoded},
                 {"size", side.image.bytes.size()},
                 {"messages", JsonMessages(side.image.messages)}};
  return object;
}

// What a rebuild changes in one side: its fields and bytes, image against
// rebuilt image.
struct RebuildChanges {
  std::vector<FieldRow> fields;
  std::vector<ByteRow> bytes;
};

RebuildChanges ChangesOf(const DiffSide& side) {
  // Empty lists can mean no rebuild as well as a rebuild that changes nothing; PrintRebuild and
  // JsonRebuild tell the two apart by side.rebuilt.
  if (!side.rebuild) return {};
  const auto [image, rebuilt] = Comparable(side.image, *side.rebuild);
  // The empty set leaves nothing out: --ignore-address does not reach the rebuild, so a ROM CRC
  // that a rebuild changes is listed here.
  return {DiffFields(image, rebuilt), DiffBytes(side.image.bytes, side.rebuild->bytes, {})};
}

void PrintRebuild(std::FILE* out, const char* name, const DiffSide& side,
                  const RebuildChanges& changes) {
  std::fprintf(out, "\nWhat a rebuild of %s would change\n", name);
  if (!side.image.decoded) {
    std::fprintf(out, "  (not decoded: nothing to rebuild)\n");
    return;
  }
  if (!side.rebuilt) {
    std::fprintf(out, "  (not rebuilt)\n");
    PrintMessages(out, side.rebuildMessages, "  ");
    return;
  }
  std::fprintf(out, "  Fields (field, image, rebuilt)\n");
  PrintFieldRows(out, changes.fields, "    ");
  std::fprintf(out, "  Bytes (offset, image, rebuilt)\n");
  PrintByteRows(out, changes.bytes, "    ");
  PrintMessages(out, side.rebuildMessages, "  ");
}

json JsonRebuild(const DiffSide& side, const RebuildChanges& changes) {
  if (!side.image.decoded) return nullptr;
  json object = {{"rebuilt", side.rebuilt}, {"messages", JsonMessages(side.rebuildMessages)}};
  if (side.rebuilt) {
    object["fields"] = JsonFieldRows(changes.fields, "image", "rebuilt");
    object["bytes"] = JsonByteRows(changes.bytes, "image", "rebuilt");
  }
  return object;
}

void PrintJson(const json& doc) {
  // Names and messages may hold bytes that are not UTF-8: each becomes
  // U+FFFD rather than ending the run.
  std::printf("%s\n", doc.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}

// A decoding of `report` as the diff keeps it.
DecodedImage Capture(const DecodeReport& report, const std::vector<ReportMessage>& messages) {
  DecodedImage image;
  image.decoded = report.decoded;
  // Keeps just the part of the buffer that belongs to the SROM. For a 128-byte image the rest
  // would otherwise turn up in DiffBytes as if it were data.
  image.bytes.assign(report.image.begin(), report.image.begin() + (report.big ? 512 : 128));
  image.crcs = FindCrcPlaces(report);
  // Both reports are made here, while report.devices still points at a live list; for the rebuilt
  // image that list is local to a block in CaptureSide and gone when the block ends.
  image.values = JsonReport(report);
  image.shown = JsonReport(report, JsonValues::kAsShown);
  image.messages = messages;
  return image;
}

}  // namespace

std::optional<DiffArguments> ParseDiffArguments(const std::vector<std::string>& args) {
  DiffArguments arguments;
  bool diff = false;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    // A second --diff falls through to the branch for unknown options and is a usage error,
    // whereas the other two flags may be repeated. A lone "-" is taken as an operand.
    if (arg == "--diff" && !diff) {
      diff = true;
    } else if (arg == "--ignore-address") {
      arguments.ignoreAddress = true;
    } else if (arg == "--json") {
      arguments.json = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return std::nullopt;
    } else {
      operands.push_back(arg);
    }
  }
  if (!diff || operands.size() != 2) return std::nullopt;
  arguments.a = operands[0];
  arguments.b = operands[1];
  return arguments;
}

DiffSide DiffSide::Refused(const std::string& operand, const std::string& why) {
  DiffSide side;
  side.operand = operand;
  side.source = operand;
  side.image.messages.push_back({"error", StrPrintf("%s %s", operand.c_str(), why.c_str())});
  return side;
}

DiffSide CaptureSide(const std::string& operand, const DecodeReport& report, EditorState& state,
                     const ReportUi& ui) {
  DiffSide side;
  side.operand = operand;
  side.source = report.source;
  side.read = report.contents;
  side.image = Capture(report, ui.messages);
  if (!report.decoded) return side;

  // The rebuild, as --rebuild writes it, and the decoding of its bytes as
  // srominfo decodes the file it writes, with the codes of the controllers
  // as its topology.
  ReportUi rebuildUi;
  SromImage rebuilt{};
  try {
    side.rebuilt = WriteROMForm(state.flags, state.CurrInfo, rebuilt) != 0;
  } catch (const ReportExit&) {
    side.rebuilt = false;
  }
  if (side.rebuilt) {
    // Asked after WriteROMForm, which is given the same flags, so that the size is the one that
    // holds once the rebuild is written.
    const std::size_t bytes = state.flags.SromBytes();
    DecodeReport again;
    EditorState decoding;
    DeviceList devices;
    // Fresh controllers are made from the codes alone, so the second decoding works on its own
    // list and not on the one behind report.devices. A code for which MakeDevice returns nothing
    // is skipped.
    for (const auto& device : *report.devices)
      if (std::unique_ptr<Device> copy = MakeDevice(device->code, 0))
        devices.push_back(std::move(copy));
    CountDeviceKinds(decoding.flags, devices);
    std::copy_n(rebuilt.begin(), bytes, again.image.begin());
    again.contents = true;
    again.sized = true;
    again.big = bytes == kImageBufferSize;
    again.read = TakeImageBytes(decoding.flags, again.image, bytes) != 0;
    again.devices = &devices;
    // If the bytes are not taken, the decoding is skipped but the capture below is still made, so
    // ChangesOf still has bytes to compare.
    if (again.read) DecodeImage(decoding, again, devices);
    side.rebuild = Capture(again, {});
  }
  side.rebuildMessages = rebuildUi.messages;
  return side;
}

int Diff(const DiffArguments& arguments, const OperandDecoder& decode) {
  // Both operands are decoded before either is checked, so that one run reports the failures of
  // both.
  const DiffSide a = decode(arguments.a);
  const DiffSide b = decode(arguments.b);
  if (!a.read || !b.read) {
    std::fflush(stdout);
    for (const DiffSide* side : {&a, &b}) {
      if (side->read) continue;
      std::fprintf(stderr, "Error : %s was not read; nothing compared.\n", side->operand.c_str());
      PrintMessages(stderr, side->image.messages, "  ");
    }
    if (arguments.json) PrintJson({{"a", JsonSide(a)}, {"b", JsonSide(b)}, {"result", "error"}});
    return 2;
  }

  auto [fieldsA, fieldsB] = Comparable(a.image, b.image);
  LeftOut leftOut;
  if (arguments.ignoreAddress) leftOut = LeaveOutAddress(a, b, fieldsA, fieldsB);
  const std::vector<FieldRow> fields = DiffFields(fieldsA, fieldsB);
  const std::vector<ByteRow> bytes = DiffBytes(a.image.bytes, b.image.bytes, leftOut.bytes);
  const RebuildChanges rebuildA = ChangesOf(a), rebuildB = ChangesOf(b);
  // Equal fields are not enough: a differing byte that shows in no field gives "the same fields,
  // different bytes" and exit code 1, like any other difference.
  const bool same = fields.empty() && bytes.empty();
  const char* result = same             ? "same"
                       : fields.empty() ? "the same fields, different bytes"
                                        : "different";

  if (arguments.json) {
    json doc = {{"a", JsonSide(a)}, {"b", JsonSide(b)}, {"ignoreAddress", arguments.ignoreAddress}};
    if (arguments.ignoreAddress)
      doc["leftOut"] = {{"fields", leftOut.fields}, {"bytes", leftOut.bytes}};
    doc["fields"] = JsonFieldRows(fields, "a", "b");
    doc["bytes"] = JsonByteRows(bytes, "a", "b");
    doc["rebuild"] = {{"a", JsonRebuild(a, rebuildA)}, {"b", JsonRebuild(b, rebuildB)}};
    doc["result"] = result;
    PrintJson(doc);
    return same ? 0 : 1;
  }

  std::FILE* out = stdout;
  for (const auto& [name, side] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
    std::fprintf(out, "%s: %s\n", name, side->source.c_str());
    // A side that did not decode is still compared, by its bytes and top-level fields; its
    // messages tell the reader why the field list below is so short.
    if (!side->image.decoded) {
      std::fprintf(out, "   not decoded:\n");
      PrintMessages(out, side->image.messages, "     ");
    }
  }
  if (arguments.ignoreAddress) {
    std::string fieldList;
    for (const std::string& path : leftOut.fields)
      fieldList += (fieldList.empty() ? "" : ", ") + path;
    std::fprintf(out, "Left out: %s; bytes %s\n", fieldList.c_str(), Ranges(leftOut.bytes).c_str());
  }
  std::fprintf(out, "\nFields that differ (field, A, B)\n");
  PrintFieldRows(out, fields, "  ");
  std::fprintf(out, "\nBytes that differ (offset, A, B)\n");
  PrintByteRows(out, bytes, "  ");
  PrintRebuild(out, "A", a, rebuildA);
  PrintRebuild(out, "B", b, rebuildB);
  std::fprintf(out, "\nResult: %s\n", result);
  return same ? 0 : 1;
}

}  // namespace srominfo
