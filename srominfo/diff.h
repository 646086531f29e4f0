// The comparison of two SROMs (srominfo --diff): each side is decoded as the
// report of it alone decodes it, its report is turned into a flat list of
// field paths and values ("RomStr.devices[0].media[1].gppc"), and the two
// lists and the two images are compared: the fields that differ, the bytes
// that differ, and for each side what a rebuild would change in it.
//
// With the address left out, a board compares equal to the template it was
// programmed from: the IEEE address (RomStr.ieeeAddress, bytes 20-25) and
// the ROM CRC of each side's layout are not compared, nor the Magic Packet
// block's wake-up address with the block's CRC-8 when the two addresses are
// equal or each is its own side's IEEE address (as /magic_ieee=self writes
// it).
//
// Which operands there are is the caller's: it turns an operand into a
// DiffSide (an image file, an SROM of the machine, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "editor_state.h"
#include "report.h"
#include "report_ui.h"

namespace srominfo {

struct DiffArguments {
  bool ignoreAddress = false;
  bool json = false;
  std::string a, b;  // the two operands
};
// The arguments of "--diff [--ignore-address] [--json] A B" (in any order;
// `args` without the program name); nothing for a usage error.
std::optional<DiffArguments> ParseDiffArguments(const std::vector<std::string>& args);

// One decoding of an image: its bytes and its report, field by field.
struct DecodedImage {
  bool decoded = false;
  std::vector<std::uint8_t> bytes;  // 128 or 512
  CrcPlaces crcs;
  nlohmann::json values;  // JsonReport of the decoding
  nlohmann::json shown;   // the same with each field as the text report shows it
  std::vector<ReportMessage> messages;
};

struct DiffSide {
  std::string operand;
  std::string source;  // as the report names it
  bool read = false;   // its bytes were read (also when they do not decode); else an error
  DecodedImage image;
  // A decoded image rebuilt as --rebuild writes it and decoded again as a
  // file of those bytes would be; nothing when it was not decoded.
  bool rebuilt = false;
  std::optional<DecodedImage> rebuild;
  std::vector<ReportMessage> rebuildMessages;

  // An operand that names no source: not read, with `why` as its message.
  static DiffSide Refused(const std::string& operand, const std::string& why);
};

// The side of a source that was read into `report` and decoded into `state`
// (the messages of `ui` so far are the decoding's); rebuilds it from the
// state.
DiffSide CaptureSide(const std::string& operand, const DecodeReport& report,
                     tessera::EditorState& state, const ReportUi& ui);

using OperandDecoder = std::function<DiffSide(const std::string& operand)>;

// Compares the two operands and prints the comparison on standard output (a
// source that was not read on standard error): 0 the same, 1 different, 2
// a source not read.
int Diff(const DiffArguments& arguments, const OperandDecoder& decode);

}  // namespace srominfo
