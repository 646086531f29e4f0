/*
 * Turns a decoded SROM into a text report or a JSON document. Small builders turn each part of a
 * DecodeReport into a list of named Fields, and both outputs walk the same lists, so a field added
 * to a builder shows up in both. Decoded values come from the report's info, flags and devices,
 * while the layout, the controller table and parts of the ID block are worked out again from the
 * raw image. Both outputs look at the image only once report.read is set, and without it they give
 * just the source, size, messages, answers and result.
 */
#include "report.h"

#include <span>
#include <string_view>
#include <variant>

#include "code_tables.h"
#include "crc.h"
#include "dev.h"
#include "idblock.h"
#include "srom_layout.h"
#include "strfmt.h"

namespace srominfo {

using namespace tessera;

namespace {

using json = nlohmann::json;

// One field of a record: a number shown in hexadecimal with `digits` digits
// (0: decimal), a text, or a list of numbers.
struct Field {
  std::string name;
  std::variant<std::uint32_t, std::string, std::vector<std::uint16_t>> value;
  // A minimum width, for a list that of each word: a larger value is printed in full, not cut.
  int digits = 0;
};
using Fields = std::vector<Field>;

Field Hex(std::string name, std::uint32_t value, int digits) {
  return {std::move(name), value, digits};
}
Field Dec(std::string name, std::uint32_t value) {
  return {std::move(name), value, 0};
}
Field Text(std::string name, std::string value) {
  return {std::move(name), std::move(value), 0};
}
Field Words(std::string name, std::vector<std::uint16_t> value, int digits = 4) {
  return {std::move(name), std::move(value), digits};
}

// The text form of a value: 1Ah with 4 digits gives 001Ah, decimal 26 gives 26, a text stands in
// quotes with nothing in it escaped, and a list of words gives [0102 0A0B] without the h.
std::string Render(const Field& field) {
  if (const auto* number = std::get_if<std::uint32_t>(&field.value))
    return field.digits ? StrPrintf("%0*Xh", field.digits, *number) : std::to_string(*number);
  if (const auto* text = std::get_if<std::string>(&field.value)) return "\"" + *text + "\"";
  std::string words = "[";
  for (std::uint16_t word : std::get<std::vector<std::uint16_t>>(field.value)) {
    // More than the opening bracket means a word is already there, so the first word gets no space
    // before it.
    if (words.size() > 1) words += ' ';
    words += StrPrintf("%0*X", field.digits, word);
  }
  return words + "]";
}

// With kAsShown every value becomes the string that the text report prints; otherwise numbers,
// texts and lists keep their own JSON types. Two fields of one name would leave only the later
// one.
json ToJson(const Fields& fields, JsonValues values) {
  // An nlohmann::json object sorts its keys, so the order in which a builder adds its fields shows
  // only in the text report.
  json object = json::object();
  for (const Field& field : fields) {
    if (values == JsonValues::kAsShown)
      object[field.name] = Render(field);
    else
      std::visit([&](const auto& value) { object[field.name] = value; }, field.value);
  }
  return object;
}

// Joins the bytes in lower-case hexadecimal: 00 1A 2B gives 00-1a-2b. The still empty text marks
// the first byte, which gets no dash.
std::string Address(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) text += StrPrintf(text.empty() ? "%02x" : "-%02x", byte);
  return text;
}

// A code beyond the table gives an empty name rather than a read past its end; the callers show
// the code itself beside the name.
std::string MediaName(std::uint8_t code) {
  return code < MediaNames.size() ? std::string(MediaNames[code].name) : "";
}

// A PHY block: the family has PHY blocks and this is one.
bool HasPhy(MediaBlock& block) {
  // The order matters to the meaning: IsPhy is asked only of a block whose family has the PHY
  // field at all.
  return block.Has(kFieldPhy) && block.IsPhy();
}

// The first `length` words. The length is held to the array's size, so a count larger than the
// array yields the whole array and not a read past it.
std::vector<std::uint16_t> Used(const SeqWords& words, std::uint8_t length) {
  return {words.begin(), words.begin() + std::min<std::size_t>(length, words.size())};
}

// The layout the CRCs of the image were found in.
std::string Layout(const DecodeReport& report) {
  const CrcPlaces places = FindCrcPlaces(report);
  // An empty optional equals no number, so an image without a valid ROM CRC fails this test and
  // the next and reaches the last return.
  if (places.romCrc == kPlainCrcCovers) {
    if (places.magicBlock)
      return "ROM CRC over bytes 0-125 at 126-127, Magic Packet block at 480 (CRC-8 at 510)";
    return "plain: ROM CRC over bytes 0-125 at 126-127";
  }
  // Only the Magic Packet place is left here, as the plain one has returned; the size then decides
  // where its block lies.
  if (places.romCrc) {
    return report.big
               ? "Magic Packet: ROM CRC over bytes 0-93 at 94-95, block at 480 (CRC-8 at 510)"
               : "Magic Packet: ROM CRC over bytes 0-93 at 94-95, block at 96 (CRC-8 at 126)";
  }
  return "no valid ROM CRC";
}

Fields IdBlockFields(const DecodeReport& report) {
  const RomStr& info = report.info;
  const SromImage& image = report.image;
  Fields fields;
  // The zero test comes first, so an empty block is reported as none whatever its CRC-8 would say.
  const char* state = NullIDBlock(image)            ? "none (all zero)"
                      : CheckIDBlockCRC(image) != 0 ? "valid"
                                                    : "CRC-8 wrong";
  fields.push_back(Text("state", state));
  fields.push_back(Dec("EnableIDBlock", report.flags.EnableIDBlock));
  // With the ID block off, the fields end with its state and the flag, so a reader of the JSON
  // cannot count on the others being there.
  if (!report.flags.EnableIDBlock) return fields;
  fields.push_back(Hex("subVendorId", info.subVendorId, 4));
  fields.push_back(Hex("subSystemId", info.subSystemId, 4));
  // Taken from the image itself, low word first: 1234h at 4 and 0001h at 6 give 00011234h. The
  // cast keeps the shift unsigned, so a high word of 8000h or more does not run into the sign bit
  // of an int.
  const std::uint32_t cis =
      GetWord(image, 4) | (static_cast<std::uint32_t>(GetWord(image, 6)) << 16);
  fields.push_back(Hex("cisPointer", cis, 8));
  fields.push_back(Dec("CISSupp", report.flags.CISSupp));
  if (report.flags.CISSupp) {
    fields.push_back(Text("addressSpace", report.flags.SROMTuples ? "SROM" : "expansion ROM"));
    // The two address spaces exclude each other: offsets of tuples within the SROM, or an offset
    // and image number within the expansion ROM.
    if (report.flags.SROMTuples) {
      fields.push_back(Hex("cisLow", info.cisLow, 4));
      fields.push_back(Hex("ethTuplesOffset", info.ethTuplesOffset, 3));
      if (report.flags.EnableModem) {
        fields.push_back(Hex("cisHigh", info.cisHigh, 4));
        fields.push_back(Hex("modemTuplesOffset", info.modemTuplesOffset, 3));
      }
    } else {
      fields.push_back(Hex("cisRomOffset", info.cisRomOffset, 8));
      fields.push_back(Dec("cisRomImage", info.cisRomImage));
    }
  }
  if (report.flags.DualFuncDevices > 0) {
    fields.push_back(Hex("func0Options", info.func0Options, 2));
    // The low two bits of func0Options, shown again as a number: 16h gives 2.
    fields.push_back(Dec("bootRomSizeCode", info.func0Options & 3));
    fields.push_back(Hex("miscOptions", info.miscOptions, 2));
    fields.push_back(Dec("EnableModem", report.flags.EnableModem));
    if (report.flags.EnableModem) {
      fields.push_back(Hex("func1Options", info.func1Options, 2));
      fields.push_back(Hex("modemSubSystemId", info.modemSubSystemId, 2));
      fields.push_back(Hex("modemInterface", info.modemInterface, 2));
      fields.push_back(Hex("modemSubClass", info.modemSubClass, 2));
    }
  }
  return fields;
}

Fields HeaderFields(const DecodeReport& report) {
  const RomStr& info = report.info;
  return {Dec("formatVersion", info.formatVersion), Dec("MinFormat", report.flags.MinFormat),
          Dec("controllerCount", info.controllerCount),
          Text("ieeeAddress", Address(info.ieeeAddress))};
}

// `words` sets the width of the two sequences, 4 digits for words and 2 for bytes; `interrupt`
// adds the field that not every model has.
Fields PhyRecordFields(const PhyInfo& r, bool words, bool interrupt) {
  Fields fields = {Dec("phyNum", r.phyNum),
                   Dec("length", r.length),
                   Words("gprSeq", r.gprSeq, words ? 4 : 2),
                   Words("resetSeq", r.resetSeq, words ? 4 : 2),
                   Hex("mediaCaps", r.mediaCaps, 4),
                   Hex("nwayAdv", r.nwayAdv, 4),
                   Hex("nwayOnly", r.nwayOnly, 4),
                   Hex("fdxMap", r.fdxMap, 4),
                   Hex("ttmMap", r.ttmMap, 4)};
  if (interrupt) fields.push_back(Hex("miiInterrupt", r.miiInterrupt, 2));
  return fields;
}

// The fields of one block that its model has.
Fields BlockFields(MediaBlock& block) {
  // Each return below ends one shape of block: a family without PHY blocks, a PHY block, a medium
  // with gpd, and a medium with gppc and gppd. The order counts, since the block type and the
  // later fields are asked for only after Has(kFieldPhy) has held.
  Fields fields;
  const std::uint8_t code = block.GetMediaCode();
  auto ext = [&] {
    fields.push_back(Hex("extBit", block.GetEXTbit(), 2));
    // The words are shown only when the bit is set and the data is there. Each pair of bytes makes
    // a word, low byte first: 34h 12h gives 1234h.
    if (block.GetEXTbit() && block.GetEXTData()) {
      const ExtData& data = *block.GetEXTData();
      fields.push_back(Words("extData", {static_cast<std::uint16_t>(data[0] | data[1] << 8),
                                         static_cast<std::uint16_t>(data[2] | data[3] << 8),
                                         static_cast<std::uint16_t>(data[4] | data[5] << 8)}));
    }
  };
  const MediaModel& model = block.Model();
  if (!block.Has(kFieldPhy)) {
    fields.push_back(Dec("mediaCode", code));
    fields.push_back(Text("mediaName", MediaName(code)));
    ext();
    return fields;
  }
  if (block.IsPhy()) {
    fields.push_back(Dec("isPhy", 1));
    fields.push_back(Dec("blockType", block.GetBlockType()));
    if (const PhyInfo* r = block.GetPhyInfo()) {
      // One property of the model answers both questions: a model with byte sequences has 2-digit
      // sequences and no miiInterrupt field, any other has 4-digit ones and the field.
      Fields record = PhyRecordFields(*r, !model.byteSequences, !model.byteSequences);
      fields.insert(fields.end(), record.begin(), record.end());
    }
    return fields;
  }
  fields.push_back(Dec("mediaCode", code));
  fields.push_back(Text("mediaName", MediaName(code)));
  fields.push_back(Dec("blockType", block.GetBlockType()));
  fields.push_back(Dec("extended", block.GetExtended()));
  // These media return before ext(), so they show no external data.
  if (block.Has(kFieldGpd)) {
    fields.push_back(Hex("gpd", block.GetGPD(), 2));
    fields.push_back(Hex("command", block.GetCommand(), 4));
    return fields;
  }
  ext();
  fields.push_back(Hex("gppc", block.GetGPPC(), 4));
  fields.push_back(Hex("gppd", block.GetGPPD(), 4));
  if (block.GetBlockType() == kBlockSym) fields.push_back(Hex("command", block.GetCommand(), 4));
  return fields;
}

// The MII media of a PHY block as the editor's adapter window lists them.
Fields MiiMediumFields(MediaBlock& medium) {
  // A medium without MII information is shown with the values of a default MIIInfo, so the list of
  // fields stays the same for each medium.
  const MIIInfo info = medium.GetMIIInfo() ? *medium.GetMIIInfo() : MIIInfo{};
  return {Dec("mediaCode", medium.GetMediaCode()),
          Text("mediaName", MediaName(medium.GetMediaCode())),
          Dec("phyNum", info.phyNum),
          Dec("nwayAdv", info.nwayAdv),
          Dec("nwayOnly", info.nwayOnly),
          Dec("ttm", info.ttm)};
}

// Expands the block afresh at each call and hands the new media to the caller; the block's own
// device list is not added to. `quiet` is here for its lifetime alone, which must span the call of
// ParsePhyBlock.
MediaList PhyMediaOf(MediaBlock& phy) {
  MediaList media;
  ReportUi quiet;  // the notices of the expansion are reported once, with the decoding's
  phy.ParsePhyBlock(&media);
  return media;
}

Fields DeviceFields(Device& device) {
  Fields fields = {Text("name", device.name),
                   Hex("code", device.code, 4),
                   Hex("handle", device.handle, 4),
                   Dec("busNumber", GetBusNum(device.handle)),
                   Dec("deviceNumber", GetDevNum(device.handle)),
                   Hex("connType", device.connType, 4)};
  fields.push_back(
      Text("connTypeName", device.connTypes ? CodeName(device.connType, *device.connTypes) : ""));
  // leafExtra may be empty, and front() of an empty vector is undefined, so both conditions are
  // needed.
  if (device.InfoLeafSize() > 0 && !device.leafExtra.empty())
    fields.push_back(Hex("leafExtra", device.leafExtra.front(), 2));
  const DeviceBlocks blocks = device.GetDeviceBlocks();
  if (blocks.resetBlock) {
    // The length is shown as stored, even where Used cuts the list to the array's size.
    fields.push_back(Dec("resetSeqLen", blocks.resetSeqLen));
    fields.push_back(Words("resetSeq", Used(blocks.resetSeq, blocks.resetSeqLen)));
  }
  if (blocks.gprBlock) {
    fields.push_back(Dec("gprSeqLen", blocks.gprSeqLen));
    fields.push_back(Words("gprSeq", Used(blocks.gprSeq, blocks.gprSeqLen)));
    fields.push_back(Hex("gprMask", blocks.gprMask, 2));
  }
  return fields;
}

// Reads the decoded 14 bytes: 0-5 the password, 6-11 the address, 12-13 the command with its low
// byte first. With the mode off only the flag is shown.
Fields MagicFields(const DecodeReport& report) {
  const auto& block = report.info.magicBlock;
  Fields fields = {Dec("EnableMagicMode", report.flags.EnableMagicMode)};
  if (!report.flags.EnableMagicMode) return fields;
  fields.push_back(Text("password", Address(std::span(block).subspan(0, 6))));
  fields.push_back(Dec("ValidMagicPswd", report.flags.ValidMagicPswd));
  fields.push_back(Text("ieeeAddress", Address(std::span(block).subspan(6, 6))));
  fields.push_back(Hex("command", block[12] | (block[13] << 8), 4));
  return fields;
}

// Names are padded to 18 characters to line up the values; a longer name is not cut and pushes its
// value to the right.
void PrintFields(std::FILE* out, const Fields& fields, const char* indent) {
  for (const Field& field : fields)
    std::fprintf(out, "%s%-18s %s\n", indent, field.name.c_str(), Render(field).c_str());
}

// The controller-table entry of controller i.
struct TableEntry {
  int deviceNumber;
  unsigned offset;
};
// An entry is read as the device number followed by the leaf offset, low byte first: 05 1E 00 is
// device 5 with its leaf at 30 (01Eh).
TableEntry Entry(const SromImage& image, std::size_t i) {
  const std::size_t at = kControllerTable + kControllerEntryBytes * i;
  // at + 2 is the last byte read. The controller count is a byte of the image and may point past
  // its end, which gives a zero entry.
  if (at + 2 >= image.size()) return {0, 0};
  return {image[at], static_cast<unsigned>(image[at + 1] | (image[at + 2] << 8))};
}

}  // namespace

// Finds the layout by trying the CRCs, not from the flags. Each ROM CRC is stored right after the
// bytes it covers, so one constant serves as both the length and the place. Neither CRC matching
// gives two empty places.
CrcPlaces FindCrcPlaces(const DecodeReport& report) {
  const SromImage& image = report.image;
  auto blockValid = [&](std::size_t at) {
    return CheckCRC8(std::span(image).subspan(at, 32), kMagicBlockWords, kMagicBlockCrcIndex) != 0;
  };
  // Tried first, so an image in which both ROM CRCs happen to match counts as plain.
  if (ROMCRC(std::span(image).first(kPlainCrcCovers)) == GetWord(image, kPlainCrcCovers)) {
    // With a plain ROM CRC nothing else tells of a Magic Packet block, so its own CRC-8 must be
    // right; only a 512-byte image has room for it at 480.
    if (report.big && blockValid(kBigMagicBlock)) return {kPlainCrcCovers, kBigMagicBlock};
    return {kPlainCrcCovers, std::nullopt};
  }
  // Here the ROM CRC's place already implies the block, so its place follows from the size and its
  // CRC-8 is not checked.
  if (ROMCRC(std::span(image).first(kMagicCrcCovers)) == GetWord(image, kMagicCrcCovers))
    return {kMagicCrcCovers, report.big ? kBigMagicBlock : kSmallMagicBlock};
  return {};
}

// Each list is dropped at the end of its turn, so only the other effects of ParsePhyBlock remain,
// such as its notices. Unlike PhyMediaOf this sets up no ReportUi of its own, which leaves the
// notices to the caller's.
void ExpandPhys(const DeviceList& devices) {
  for (const auto& device : devices) {
    for (const auto& block : device->media) {
      if (!HasPhy(*block)) continue;
      MediaList media;
      block->ParsePhyBlock(&media);
    }
  }
}

void PrintTextReport(const DecodeReport& report, std::FILE* out) {
  std::fprintf(out, "Source: %s\n", report.source.c_str());
  if (!report.mapLine.empty()) {
    // Its line of "burnline /map", under the map's heading.
    std::fprintf(out,
                 "Map:\nSROM #   Quillon Semiconductor   Dev Number   Bus Number\n"
                 "------   ---------------------   ----------   ----------\n%s",
                 report.mapLine.c_str());
  }
  // Asks `sized`, not `read`: the size can be known of an image whose contents were then refused.
  std::fprintf(out, "Size: %s\n",
               !report.sized ? "unknown (nothing was read)"
               : report.big  ? "4K (512 bytes)"
                             : "1K (128 bytes)");
  std::fprintf(out, "Layout: %s\n", report.read ? Layout(report).c_str() : "not read");
  if (report.read) {
    std::fprintf(out, "\nID block\n");
    PrintFields(out, IdBlockFields(report), "  ");
    std::fprintf(out, "\nHeader\n");
    PrintFields(out, HeaderFields(report), "  ");
    // The count byte comes from the image and need not agree with the controllers decoded: 200 in
    // the byte and one device give one line. No device list gives 0.
    const std::size_t count = std::min<std::size_t>(report.image[kControllerCount],
                                                    report.devices ? report.devices->size() : 0);
    if (report.devices && count) {
      std::fprintf(out, "\nController table\n");
      for (std::size_t i = 0; i < count; ++i) {
        const TableEntry entry = Entry(report.image, i);
        std::string shared;
        // Stops at the first earlier entry with the same offset, so with three equal offsets both
        // #1 and #2 name #0.
        for (std::size_t j = 0; j < i && shared.empty(); ++j)
          if (Entry(report.image, j).offset == entry.offset)
            shared = StrPrintf(", the leaf of #%zu", j);
        std::fprintf(out, "  #%zu  device number %d, leaf at %u (%03Xh)%s\n", i, entry.deviceNumber,
                     entry.offset, entry.offset, shared.c_str());
      }
    }
    if (report.devices) {
      // Goes through the decoded devices, not the table's count, so a device beyond the count
      // still gets its section.
      for (std::size_t i = 0; i < report.devices->size(); ++i) {
        Device& device = *(*report.devices)[i];
        std::fprintf(out, "\nController #%zu\n", i);
        PrintFields(out, DeviceFields(device), "  ");
        for (std::size_t b = 0; b < device.media.size(); ++b) {
          MediaBlock& block = *device.media[b];
          const bool phy = HasPhy(block);
          // Media and PHY blocks share one numbering, the position in the device's list: a PHY
          // block after two media is number 2.
          std::fprintf(out, "  %s %zu\n", phy ? "PHY block" : "Medium", b);
          PrintFields(out, BlockFields(block), "    ");
          if (!phy) continue;
          for (const auto& medium : PhyMediaOf(block)) {
            std::fprintf(out, "    MII medium\n");
            PrintFields(out, MiiMediumFields(*medium), "      ");
          }
        }
      }
    }
    std::fprintf(out, "\nMagic Packet block\n");
    PrintFields(out, MagicFields(report), "  ");
  }
  // Printed even when nothing was read, as the messages then tell why.
  std::fprintf(out, "\nMessages\n");
  if (report.messages.empty()) std::fprintf(out, "  (none)\n");
  for (const ReportMessage& message : report.messages)
    std::fprintf(out, "  %s: %s\n", message.kind.c_str(), message.text.c_str());
  std::fprintf(out, "\nAnswers given\n");
  if (report.answers.empty()) std::fprintf(out, "  (none)\n");
  for (const ReportAnswer& answer : report.answers)
    std::fprintf(out, "  \"%s\" -> %s\n", answer.question.c_str(), answer.answer.c_str());
  std::fprintf(out, "\nResult: %s\n", report.decoded ? "decoded" : "not decoded");
}

// Holds the same fields as the text report. The keys `source`, `size`, `decoded`, `layout`,
// `messages` and `answers` are there in each document; `mapLine` and `RomStr` only when there is
// something to put in them.
json JsonReport(const DecodeReport& report, JsonValues values) {
  json doc = {{"source", report.source},
              {"size", report.sized ? json(report.big ? 512 : 128) : json(nullptr)},
              {"decoded", report.decoded}};
  if (!report.mapLine.empty()) doc["mapLine"] = report.mapLine;
  doc["layout"] = report.read ? Layout(report) : "not read";
  if (report.read) {
    // The header's fields become keys of RomStr itself, with the blocks and the devices nested
    // beside them.
    json romStr = ToJson(HeaderFields(report), values);
    romStr["idBlock"] = ToJson(IdBlockFields(report), values);
    romStr["magicBlock"] = ToJson(MagicFields(report), values);
    // Made an array at once, because a default json is null and an empty list would then print as
    // null instead of [].
    json devices = json::array();
    if (report.devices) {
      for (std::size_t i = 0; i < report.devices->size(); ++i) {
        Device& device = *(*report.devices)[i];
        json object = ToJson(DeviceFields(device), values);
        // Only devices within the table's count have an entry; for others both keys are left out.
        // Both are plain numbers, whatever `values` asks for.
        if (i < report.image[kControllerCount]) {
          const TableEntry entry = Entry(report.image, i);
          object["tableDeviceNumber"] = entry.deviceNumber;
          object["leafOffset"] = entry.offset;
        }
        json media = json::array();
        for (const auto& block : device.media) {
          json item = ToJson(BlockFields(*block), values);
          // A PHY block has this key even when it expands to no media, so its presence tells a PHY
          // block from a medium.
          if (HasPhy(*block)) {
            json phyMedia = json::array();
            for (const auto& medium : PhyMediaOf(*block))
              phyMedia.push_back(ToJson(MiiMediumFields(*medium), values));
            item["phyMedia"] = phyMedia;
          }
          media.push_back(item);
        }
        object["media"] = media;
        devices.push_back(object);
      }
    }
    romStr["devices"] = devices;
    doc["RomStr"] = romStr;
  }
  json messages = json::array();
  for (const ReportMessage& message : report.messages)
    messages.push_back({{"kind", message.kind}, {"text", message.text}});
  doc["messages"] = messages;
  json answers = json::array();
  for (const ReportAnswer& answer : report.answers)
    answers.push_back({{"question", answer.question}, {"answer", answer.answer}});
  doc["answers"] = answers;
  return doc;
}

}  // namespace srominfo
