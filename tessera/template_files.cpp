#include "template_files.h"

#include <cstdio>
#include <memory>
#include <span>

#include "dev.h"
#include "device_list.h"
#include "file_ptr.h"
#include "image_file.h"
#include "model_ui.h"
#include "srom_size.h"
#include "ui.h"

namespace tessera {

void CountControllerKind(EditorFlags& flags, std::uint16_t code) {
  if (IsMagicDev(code)) ++flags.MagicDevices;
  if (IsCardBusDev(code)) {
    ++flags.CardBusDevices;
    if (IsDualFuncDev(code)) ++flags.DualFuncDevices;
  }
}

int ReadImageFile(LeafLayout& layout, const std::string& name, SromImage& image) {
  const std::optional<std::size_t> bytes = ReadImageBytes(name, image);
  return bytes && TakeImageBytes(layout, image, *bytes) ? 1 : 0;
}

std::optional<std::size_t> ReadImageBytes(const std::string& name, SromImage& image) {
  image.fill(0);
  FilePtr file(std::fopen(name.c_str(), "r"));
  if (!file) {
    Warning("Unable to open file");
    return std::nullopt;
  }
  const std::size_t bytes = ReadImageText(file.get(), image);
  if (std::fclose(file.release()) != 0) {
    Error("Unable to close file");
    return std::nullopt;
  }
  return bytes;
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
  if (layout.BigSROM) layout.EnableMagicMode = !NullMagicBlock(layout, image);  // the block at 480
  return 1;
}

int ReadTopologyFile(EditorFlags& flags, const std::string& name, const char* mode,
                     DeviceList& devices) {
  FilePtr file(std::fopen(name.c_str(), mode));
  if (!file) {
    Warning("Unable to open topology file");
    return 0;
  }
  for (;;) {
    // One "%04x\n" line: white space, then up to four hexadecimal digits.
    int c = std::fgetc(file.get());
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
      c = std::fgetc(file.get());
    if (c == EOF) break;
    std::ungetc(c, file.get());
    unsigned int code = 0;
    if (std::fscanf(file.get(), "%4x", &code) != 1) {
      Error("Error reading topology file");
      return 0;
    }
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
