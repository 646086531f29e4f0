// What the decoding report shows of one image: where it came from, its
// size and CRC layout, the header record and flags the editor's decoding
// gave, every controller's leaf block by block, the Magic Packet block, and
// the messages and answers of the decoding. Rendered as text or as JSON
// whose field names are those of the header record, the devices and the
// media blocks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "editor_state.h"
#include "report_ui.h"

namespace srominfo {

using namespace tessera;

struct DecodeReport {
  std::string source;                // "file a.txt, topology a.top" or "SROM #2: ..."
  std::string mapLine;               // for an SROM of the machine, its lines of "burnline /map"
  SromImage image{};                 // the image as it was read
  bool contents = false;             // the image's bytes were read (also when its CRCs are wrong)
  bool read = false;                 // the image was read and its CRCs are right
  bool decoded = false;              // the decoding succeeded
  bool big = false;                  // a 4K image
  bool sized = false;                // read whole (whatever its CRCs): the size is known
  std::vector<std::uint16_t> codes;  // controller codes the image was decoded against
  tessera::RomStr info;
  tessera::EditorFlags flags;  // the flags the decoding (and the rebuild) left
  const tessera::DeviceList* devices = nullptr;
  std::vector<ReportMessage> messages;
  std::vector<ReportAnswer> answers;
};

// Lists the media of every PHY block as the editor does, which gives its
// notices (through the current seam).
void ExpandPhys(const DeviceList& devices);

void PrintTextReport(const DecodeReport& report, std::FILE* out);
// The values of the fields as JSON numbers, texts and lists, or each as the
// text report shows it ("1Fh", "[0008]", "\"TP (10BaseT)\"").
enum class JsonValues { kValues, kAsShown };
nlohmann::json JsonReport(const DecodeReport& report, JsonValues values = JsonValues::kValues);

// Where the CRCs of the image were found: the ROM CRC (its first byte) and
// the Magic Packet block, as the layout of the report names them.
struct CrcPlaces {
  std::optional<std::size_t> romCrc;      // 126 (plain) or 94 (Magic Packet); none: no valid one
  std::optional<std::size_t> magicBlock;  // 96 or 480, with its CRC-8 at block + 30
};
CrcPlaces FindCrcPlaces(const DecodeReport& report);

}  // namespace srominfo
