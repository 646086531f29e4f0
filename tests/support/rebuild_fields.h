// An image decoded as srominfo decodes a file (no edit flag, every question
// answered with what changes nothing) into its report, and the fields of
// that report that the image rebuilt from the decoded data must give back
// when it is decoded in turn. Shared by the rebuild tests and the editor's
// rebuild fuzz target.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "decode.h"
#include "device_list.h"
#include "editor_state.h"
#include "report.h"
#include "report_ui.h"
#include "srom_list.h"
#include "srom_size.h"

namespace rebuild_fields {

// One decoding: the state it left and its report (JSON, as srominfo --json
// prints it).
struct Decoding {
  Decoding() = default;
  Decoding(const Decoding&) = delete;  // info points into devices
  Decoding& operator=(const Decoding&) = delete;

  tessera::EditorFlags flags;
  tessera::DeviceList devices;
  tessera::RomStr info;
  bool decoded = false;
  nlohmann::json report;
};

// Decodes `image` (a 4K one when `big`) against controllers of `codes`, as a
// load of an image file with its topology file does: the flags at their
// start values, the Magic Packet block of a 4K image at 480 taken when its
// CRC-8 is right, the controllers counted by kind; then the media of every
// PHY listed, as the report lists them.
inline void Decode(Decoding& d, const tessera::SromImage& image,
                   std::span<const std::uint16_t> codes, bool big) {
  srominfo::ReportUi ui;
  tessera::EditorState state;
  state.flags.BigSROM = big;
  if (big) state.flags.EnableMagicMode = tessera::HasMagicBlock(state.flags, image);
  d.devices.clear();
  for (std::uint16_t code : codes) d.devices.push_back(tessera::MakeDevice(code, 0));
  tessera::CountDeviceKinds(state.flags, d.devices);
  srominfo::DecodeReport report;
  report.image = image;
  report.read = true;
  report.big = big;
  d.decoded = srominfo::DecodeImage(state, report, d.devices);
  d.flags = state.flags;
  d.info = state.CurrInfo;
  d.info.devices = &d.devices;
  report.info = d.info;
  report.messages = ui.messages;
  report.answers = ui.answers;
  d.report = srominfo::JsonReport(report);
}

// The fields of a report that a rebuild keeps: all but where the image came
// from, its size and CRC layout (a rebuild moves SROM tuples into a 4K
// image), where each leaf is stored (a rebuild stores equal leaves once),
// and the messages and answers. Where the decoding reported an error (a part
// of the image it could not take), the bytes of the image that the report
// shows as they are (the ID block's state, the CIS pointer, the device
// numbers of the controller table, the length byte of a PHY block) may
// differ too: the decoded fields may not. `errorSaid` tells of the first
// decoding (ErrorSaid); both reports are compared without those bytes.
inline bool ErrorSaid(const nlohmann::json& doc) {
  for (const nlohmann::json& message : doc["messages"])
    if (message["kind"] == "error") return true;
  return false;
}

inline nlohmann::json KeptFields(nlohmann::json doc, bool errorSaid) {
  for (std::string_view key : {"source", "size", "layout", "mapLine", "messages", "answers"})
    doc.erase(std::string(key));
  if (!doc.contains("RomStr")) return doc;
  nlohmann::json& romStr = doc["RomStr"];
  if (errorSaid) {
    romStr["idBlock"].erase("state");
    romStr["idBlock"].erase("cisPointer");
  }
  for (nlohmann::json& device : romStr["devices"]) {
    device.erase("leafOffset");
    if (!errorSaid) continue;
    device.erase("tableDeviceNumber");
    for (nlohmann::json& block : device["media"])
      if (block.contains("isPhy")) block.erase("length");
  }
  return doc;
}

}  // namespace rebuild_fields
