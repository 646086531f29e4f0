#include "template_files.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dev.h"
#include "device_list.h"
#include "image_file.h"
#include "input_file.h"
#include "model_ui.h"
#include "srom_size.h"
#include "ui.h"

namespace tessera {

void CountControllerKind(EditorFlags& flags, std::uint16_t code) {
  if (IsMagicDev(code)) ++flags.MagicDevices;
  if (IsCardBusDev(code)) {
    // A dual-function controller counts as CardBus too, and the Magic count is independent of
    // both.
    ++flags.CardBusDevices;
    if (IsDualFuncDev(code)) ++flags.DualFuncDevices;
  }
}

int ReadImageFile(LeafLayout& layout, const std::string& name, SromImage& image) {
  const std::optional<std::size_t> bytes = ReadImageBytes(name, image);
  return bytes && TakeImageBytes(layout, image, *bytes) ? 1 : 0;
}

std::optional<std::size_t> ReadImageBytes(const std::string& name, SromImage& image) {
  const ImageFileRead read = LoadImageText(name, image);
  switch (read.fault) {
    case InputFault::kNone:
      break;
    case InputFault::kNotRegular:
      Error("File is not a regular file");
      return std::nullopt;
    case InputFault::kCannotOpen:
      Warning("Unable to open file");
      return std::nullopt;
    case InputFault::kCannotRead:
      Error("Error reading file");
      return std::nullopt;
  }
  if (read.too_long) {
    Error("File is longer than any SROM image file");
    return std::nullopt;
  }
  return read.bytes;
}

int TakeImageBytes(LeafLayout& layout, const SromImage& image, std::size_t bytes) {
  layout.BigSROM = bytes == kImageBufferSize ? 1 : 0;
  switch (CheckCRC(layout, image)) {
    case 0:
      Error("Illegal CRC value on file");
      return 0;
    case 2:
      Error("Illegal CRC8 value in Magic Block on file");
      return 0;
    default:
      break;
  }
  if (layout.BigSROM) layout.EnableMagicMode = HasMagicBlock(layout, image);  // the block at 480
  return 1;
}

int ReadTopologyFile(EditorFlags& flags, const std::string& name, const char* mode,
                     DeviceList& devices) {
  const InputText input = ReadInputFile(name, kMostTopologyChars, std::string_view(mode) == "r+");
  switch (input.fault) {
    case InputFault::kNone:
      break;
    case InputFault::kNotRegular:
      Error("Topology file is not a regular file");
      return 0;
    case InputFault::kCannotOpen:
      Warning("Unable to open topology file");
      return 0;
    case InputFault::kCannotRead:
      Error("Error reading topology file");
      return 0;
  }
  if (input.cut) {
    Error("Topology file is too long");
    return 0;
  }
  const std::string& text = input.text;
  std::size_t at = 0;
  for (;;) {
    // One "%04x\n" line: white space, then a number of up to four
    // characters as the C library reads "%4x".
    at = text.find_first_not_of(" \t\n\r\v\f", at);
    if (at == std::string::npos) break;
    unsigned int code = 0;
    int used = 0;
    const std::string field = text.substr(at, 4);
    if (std::sscanf(field.c_str(), "%4x%n", &code, &used) != 1) {
      Error("Error reading topology file");
      return 0;
    }
    at += static_cast<std::size_t>(used);
    std::unique_ptr<Device> device = MakeDevice(static_cast<std::uint16_t>(code), 0);
    if (!device) {
      Error("Illegal topology file");
      return 0;
    }
    CountControllerKind(flags, device->code);
    devices.push_back(std::move(device));
  }
  return 1;
}

}  // namespace tessera
