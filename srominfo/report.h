// What the decoding report shows of one image: where it came from, its
// size and CRC layout, the header record and flags the editor's decoding
// gave, every controller's leaf block by block, the Magic Packet block, and
// the messages and answers of the decoding. Rendered as text or as JSON
// whose field names are those of the header record, the devices and the
// media blocks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor_state.h"
#include "report_ui.h"

namespace srominfo {

using namespace tessera;

struct DecodeReport {
  std::string source;        // "file a.txt, topology a.top" or "SROM #2: ..."
  std::string mapLine;       // for an SROM of the machine, its lines of "burnline /map"
  SromImage image{};         // the image as it was read
  bool read = false;         // the image was read and its CRCs are right
  bool decoded = false;      // the decoding succeeded
  bool big = false;          // a 4K image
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
nlohmann::json JsonReport(const DecodeReport& report);

}  // namespace srominfo
