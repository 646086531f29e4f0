// Reading the chosen board's SROM, decoding an image into the editor state
// and rebuilding an image from it.
#include <algorithm>
#include <optional>
#include <span>

#include "crc.h"
#include "dev.h"
#include "editor_state.h"
#include "idblock.h"
#include "leaf_bytes.h"
#include "model_ui.h"
#include "srom_size.h"
#include "strfmt.h"
#include "ui.h"

namespace tessera {

namespace {

// Image bytes of the ID block and the header.
constexpr std::size_t kCisPointer = 4;  // 4-7
constexpr std::size_t kModemSubSystem = 8;
constexpr std::size_t kModemInterface = 10;
constexpr std::size_t kModemSubClass = 11;
constexpr std::size_t kFunc1Options = 14;
constexpr std::size_t kMiscOptions = 15;
constexpr std::size_t kFunc0Options = 17;
constexpr std::size_t kFormatVersion = 18;
constexpr std::size_t kControllerCount = 19;
constexpr std::size_t kIeeeAddress = 20;
constexpr std::size_t kControllerTable = 26;  // 3 bytes per controller: device number, leaf offset
constexpr int kMaxDeviceNumber = 31;          // the five bits of a PCI device number
constexpr std::size_t kMagicPassword = 0, kMagicAddress = 6, kMagicCommand = 12;
constexpr std::size_t kMagicFields = 14;  // password, address and command word

std::uint32_t GetDword(const SromImage& image, std::size_t at) {
  return GetWord(image, at) | (static_cast<std::uint32_t>(GetWord(image, at + 2)) << 16);
}

void PutDword(SromImage& image, std::size_t at, std::uint32_t value) {
  PutWord(image, at, static_cast<std::uint16_t>(value & 0xFFFF));
  PutWord(image, at + 2, static_cast<std::uint16_t>(value >> 16));
}

bool IsYes(Answer answer) {
  return answer == Answer::kYes;
}

// The modem bit of byte 14, else the question.
void ModemFromImageOrAsk(EditorFlags& flags, SromImage& image) {
  flags.EnableModem = image[kFunc1Options] & 1;
  if (!flags.EnableModem) AskModem(flags, image);
}

void DecodeCisPointer(EditorFlags& flags, SromImage& image, RomStr& info, bool edit,
                      const Device* first) {
  const bool cardBus = first && IsCardBusDev(first->code);
  const std::uint8_t pointer = image[kCisPointer];
  if (pointer == 0) {
    // Byte 4 holds the address space; without one the other three bytes
    // point nowhere, and no pointer is written back.
    if (GetDword(image, kCisPointer) != 0)
      Error("The Cardbus CIS pointer has no address space (byte 4 is 0). Bytes 5-7 ignored.");
    if (!cardBus) {
      // No tuples on a board that cannot have them, whatever the data before.
      flags.CISSupp = 0;
      flags.SROMTuples = 0;
      flags.EnableModem = 0;
      return;
    }
    flags.CISSupp = IsYes(CurrentModelUi().AskInformation("Would you like to have tuples ?"));
    flags.CISDatValid = 0;
    if (flags.CISSupp) {
      AskTuplesLocation(flags, image, info);
    } else {
      flags.SROMTuples = 0;
      image[kCisPointer] = 0;
      info.cisLow = 0;
    }
    if (flags.DualFuncDevices > 0)
      ModemFromImageOrAsk(flags, image);
    else
      flags.EnableModem = 0;
    return;
  }

  flags.CISSupp = 1;
  // The modem of a pointer that names its tuples; only a dual-function
  // controller has one (the bit on other boards is reported by the caller).
  auto modem = [&] {
    if ((image[kFunc1Options] & 1) && flags.DualFuncDevices > 0)
      flags.EnableModem = 1;
    else if (edit && flags.DualFuncDevices > 0)
      AskModem(flags, image);
    else
      flags.EnableModem = 0;
  };
  const std::uint8_t space = pointer & 7;
  if (space == 7) {  // expansion ROM
    flags.SROMTuples = 0;
    flags.CISDatValid = 1;
    const std::uint32_t cis = GetDword(image, kCisPointer);
    info.cisRomOffset = cis & 0x0FFFFFF8;
    info.cisRomImage = static_cast<std::uint8_t>(image[kCisPointer + 3] >> 4);
    modem();
  } else if (space & 2) {  // the SROM
    flags.SROMTuples = 1;
    modem();
    info.cisLow = GetWord(image, kCisPointer);
    if (info.cisLow != 0)
      info.ethTuplesOffset = static_cast<std::uint16_t>(image[kCisPointer + 1] * 8 - 512);
    // The rebuild writes the whole pointer back, so its high word (the
    // modem tuples code in byte 6) is kept whether or not the modem is on.
    info.cisHigh = GetWord(image, kCisPointer + 2);
  } else {
    flags.CISDatValid = 0;
    if (!edit) {
      Error("Illegal Cardbus CIS pointer field");
      flags.CISSupp = flags.SROMTuples = flags.EnableModem = 0;
    } else if (!cardBus) {
      flags.SROMTuples = flags.EnableModem = 0;
    } else {
      flags.CISSupp = Prompt(
          "Illegal Cardbus CIS Pointer field.Would you like to have tuples and enter offset "
          "later ?");
      if (flags.CISSupp)
        AskTuplesLocation(flags, image, info);
      else
        flags.SROMTuples = 0;
      if (flags.DualFuncDevices > 0)
        ModemFromImageOrAsk(flags, image);
      else
        flags.EnableModem = 0;
    }
  }
  // A pointer makes format 4 the lowest; an illegal one that is dropped
  // leaves nothing that needs it.
  if (flags.CISSupp) RaiseMinFormat(flags, 4);
}

// In a 1K image the Magic Packet block at 96 overlaps the plain layout's ROM
// CRC at 126-127 (the block's CRC-8 byte and last byte), so an image whose
// plain ROM CRC is right and whose bytes 96-125 are zero passes the block's
// CRC-8 check by chance once in 256 images: such an image is in the plain
// layout and carries no block, as the CRC checks of a read or a load find.
bool NoMagicBlock(const LeafLayout& layout, const SromImage& image) {
  if (NullMagicBlock(layout, image)) return true;
  return !layout.BigSROM &&
         ROMCRC(std::span(image).first(kPlainCrcCovers)) == GetWord(image, kPlainCrcCovers);
}

void DecodeMagicBlock(EditorFlags& flags, const SromImage& image, RomStr& info, bool edit) {
  if (NoMagicBlock(flags, image)) {
    flags.EnableMagicMode = 0;
    if (edit && flags.MagicDevices == 1) {
      if (flags.CanAddMagicBlock)
        flags.EnableMagicMode =
            Prompt("No Magic Packet data. Do you want to enter Magic Packet\ninformation later ? ");
      else
        CurrentModelUi().InformationIn(
            {12, 5, 70, 16},
            "No Magic Block.\nInfo leaves exceed byte #93.If you want to add a Magic Block, "
            "delete a few media,\nsave the template and reload it, or choose to save\nit as a 4K "
            "SROM.\n\n");
    }
    if (edit) flags.ValidMagicData = flags.ValidMagicPswd = 0;
    return;
  }
  // The block of a 1K image is at 96, of a 4K image at 480.
  const std::size_t at = MagicBlockOffset(flags);
  info.magicBlock.fill(0);
  std::copy_n(image.begin() + at, kMagicFields, info.magicBlock.begin());
  flags.EnableMagicMode = 1;
  flags.ValidMagicData = 1;
  flags.ValidMagicPswd =
      std::any_of(info.magicBlock.begin() + kMagicPassword, info.magicBlock.begin() + kMagicAddress,
                  [](std::uint8_t byte) { return byte != 0; });
}

}  // namespace

bool AskModem(EditorFlags& flags, SromImage& image) {
  flags.EnableModem =
      IsYes(CurrentModelUi().AskInformation("Would you like to enable Modem Functions? "));
  if (flags.EnableModem) image[kFunc1Options] |= 1;
  return flags.EnableModem != 0;
}

bool AskTuplesLocation(EditorFlags& flags, SromImage& image, RomStr& info) {
  // Address space 2: the tuples are in the SROM; 7: in the boot ROM.
  const std::uint8_t space = CurrentModelUi().TuplesInSrom() ? 2 : 7;
  flags.SROMTuples = space == 2;
  image[kCisPointer] |= space;
  info.cisLow |= space;
  flags.ChangeTuples = 0;
  return flags.SROMTuples != 0;
}

int GetROMCont(const srom::Context& machine, EditorFlags& flags, const Device* chosenDev,
               SromImage& buffer, SromPort& selected) {
  return ReadROMCont(machine, flags, chosenDev, buffer, selected) && CheckROMCRCs(flags, buffer)
             ? 1
             : 0;
}

int ReadROMCont(const srom::Context& machine, EditorFlags& flags, const Device* chosenDev,
                SromImage& buffer, SromPort& selected) {
  flags.EnableMagicMode = 0;
  flags.ChkSumStat = 1;
  if (!chosenDev) {
    Error("No adapters defined");
    return 0;
  }
  std::optional<SromPort> port = ReadWholeSROM(machine, flags, chosenDev->handle, buffer);
  if (!port) return 0;
  selected = std::move(*port);
  return 1;
}

int CheckROMCRCs(EditorFlags& flags, const SromImage& buffer) {
  if (ROMCRC(std::span(buffer).first(kPlainCrcCovers)) == GetWord(buffer, kPlainCrcCovers))
    return 1;
  if (buffer[kFormatVersion] != 4) {
    flags.EnableMagicMode = 0;
    Error("Bad CRC value");
    return 0;
  }
  if (ROMCRC(std::span(buffer).first(kMagicCrcCovers)) != GetWord(buffer, kMagicCrcCovers)) {
    flags.EnableMagicMode = 0;
    Error("Bad CRC value.");
    flags.ChkSumStat = 0;
    return 0;
  }
  const std::size_t block = MagicBlockOffset(flags);
  if (!CheckCRC8(std::span(buffer).subspan(block, kMagicBlockBytes), kMagicBlockWords,
                 kMagicBlockCrcIndex)) {
    flags.EnableMagicMode = 0;
    Error("Bad CRC8 value in Magic Packet block.");
    flags.ChkSumStat = 0;
    return 0;
  }
  flags.EnableMagicMode = 1;
  return 1;
}

int GetROMForm(EditorFlags& flags, SromImage& image, RomStr& info) {
  const bool edit = flags.editFlag != 0;
  const Device* first =
      info.devices && !info.devices->empty() ? info.devices->front().get() : nullptr;
  // ID block.
  if (NullIDBlock(image)) {
    if (edit) {
      flags.EnableIDBlock = Prompt("No ID block data. Do you want to enter an ID block later ? ");
      flags.ValidIDData = 0;
    } else {
      flags.EnableIDBlock = 0;
    }
  } else if (!CheckIDBlockCRC(image)) {
    if (edit) {
      flags.EnableIDBlock =
          Prompt("Illegal CRC8 on ID block. Do you want to enter an ID block later ? ");
      flags.ValidIDData = 0;
    } else {
      Error("The CRC8 on the ID block is illegal. ID block data ignored.");
      flags.CISSupp = 0;
      flags.EnableIDBlock = 0;
    }
  } else {
    info.subVendorId = GetWord(image, 0);
    info.subSystemId = GetWord(image, 2);
    flags.EnableIDBlock = 1;
    flags.ValidIDData = 1;
  }

  if (flags.EnableIDBlock) {
    DecodeCisPointer(flags, image, info, edit, first);
    // Bytes 8-14 belong to the modem function of a dual-function controller:
    // a board without one cannot carry them, and the rebuild writes them 0.
    // The bit goes out of the image too, which the ID block dialog reads.
    if ((image[kFunc1Options] & 1) && flags.DualFuncDevices == 0) {
      Error(
          "The modem function is enabled in the ID block, but no controller of this SROM has "
          "one. Modem data ignored.");
      image[kFunc1Options] &= static_cast<std::uint8_t>(~1u);
      flags.EnableModem = 0;
    }
  } else {
    flags.CISSupp = flags.SROMTuples = flags.EnableModem = 0;
  }

  // Dual-function fields.
  if (flags.DualFuncDevices > 0) {
    info.miscOptions = image[kMiscOptions];
    info.func0Options = image[kFunc0Options];
    if (flags.EnableModem) {
      if (flags.SROMTuples) {
        if (info.cisHigh != 0)
          info.modemTuplesOffset = static_cast<std::uint16_t>(image[kCisPointer + 2] * 8 - 512);
      }
      info.modemSubSystemId = image[kModemSubSystem];
      info.modemInterface = image[kModemInterface];
      info.modemSubClass = image[kModemSubClass];
      info.func1Options = image[kFunc1Options];
    }
  }

  // Header.
  info.formatVersion = image[kFormatVersion];
  if (info.formatVersion == 0 || info.formatVersion > 4) {
    Error("Unknown format version.");
    return 0;
  }
  info.controllerCount = image[kControllerCount];
  std::copy_n(image.begin() + kIeeeAddress, info.ieeeAddress.size(), info.ieeeAddress.begin());
  if (info.controllerCount == 0) {
    Error("Invalid number of adapters");
    return 0;
  }
  if (!info.devices || info.controllerCount != info.devices->size()) {
    Error("Illegal adapter count.");
    return 0;
  }

  // Controllers.
  for (std::size_t i = 0; i < info.controllerCount; ++i) {
    Device& device = *(*info.devices)[i];
    const LeafPos entry = static_cast<LeafPos>(kControllerTable + 3 * i);
    const std::uint8_t deviceNumber = LeafByte(image, entry);
    const std::uint16_t offset = LeafWord(image, entry + 1);
    if (info.controllerCount > 1) {
      // A PCI device number has five bits; a larger one cannot be held, and
      // the rebuild writes what is taken.
      if (deviceNumber > kMaxDeviceNumber)
        Error(
            StrPrintf("Illegal device number %d in entry #%zu of the controller table. Device "
                      "number %d taken.",
                      deviceNumber, i, deviceNumber & kMaxDeviceNumber));
      device.handle = SetDevNum(device.handle, deviceNumber);
    } else if (deviceNumber != 0) {
      // The table of one controller names no device: its byte is 0, as the
      // rebuild writes it.
      Error(StrPrintf(
          "Illegal device number %d in the controller table of one controller. Device number 0 "
          "taken.",
          deviceNumber));
    }
    if (!device.ParseInfoLeaf(flags, image, offset)) return 0;
  }

  // Version.
  if (info.formatVersion < flags.MinFormat) {
    if (edit) {
      if (Prompt(StrPrintf("The format version is %d but data fits format %d or higher. \nUpgrade "
                           "format?",
                           info.formatVersion, flags.MinFormat))) {
        info.formatVersion = flags.MinFormat;
      } else {
        flags.editFlag = 0;
        Information("Proceeding with older format in read-only mode.");
      }
    } else {
      Information(StrPrintf("The format version is %d but data fits format %d or higher. \n",
                            info.formatVersion, flags.MinFormat));
    }
  }

  DecodeMagicBlock(flags, image, info, edit);
  return 1;
}

int WriteROMForm(EditorFlags& flags, RomStr& info, SromImage& image) {
  constexpr std::uint16_t kNone = 0xFFFF;
  image.fill(0);

  if (flags.EnableIDBlock) {
    if (flags.CISSupp) {
      PutDword(image, kCisPointer,
               flags.SROMTuples ? (info.cisLow | (static_cast<std::uint32_t>(info.cisHigh) << 16))
                                : (info.cisRomOffset |
                                   (static_cast<std::uint32_t>(info.cisRomImage) << 28) | 7));
    }
    PutWord(image, 0, info.subVendorId);
    PutWord(image, 2, info.subSystemId);
    if (flags.DualFuncDevices > 0) {
      image[kMiscOptions] = info.miscOptions;
      image[kFunc0Options] = info.func0Options;
      if (flags.EnableModem) {
        image[kModemSubSystem] = info.modemSubSystemId;
        image[kModemInterface] = info.modemInterface;
        image[kModemSubClass] = info.modemSubClass;
        image[kFunc1Options] = info.func1Options;
      }
    }
    image[kIdBlockCrcIndex] = IDCRC(image);
  }

  image[kFormatVersion] = info.formatVersion;
  const std::size_t count = info.devices ? info.devices->size() : 0;
  info.controllerCount = static_cast<std::uint8_t>(count);
  image[kControllerCount] = info.controllerCount;
  if (count == 0) {
    Error("No adapters defined");
    return 0;
  }
  std::copy(info.ieeeAddress.begin(), info.ieeeAddress.end(), image.begin() + kIeeeAddress);

  // The controller table and the leaves; controllers whose leaves are equal
  // share one.
  std::vector<std::uint16_t> leafOffset(count, kNone);
  LeafPos p = static_cast<LeafPos>(kControllerTable + 1 + 3 * count);
  DeviceList& devices = *info.devices;
  for (std::size_t i = 0; i < count; ++i) {
    Device& device = *devices[i];
    const std::uint8_t deviceNumber =
        count == 1 ? 0 : static_cast<std::uint8_t>(GetDevNum(device.handle));
    if (device.media.empty()) {
      Error(StrPrintf("Illegal template: no media defined for device #%d", deviceNumber));
      return 0;
    }
    LeafPos entry = static_cast<LeafPos>(kControllerTable + 3 * i);
    PutLeafByte(image, entry, deviceNumber);
    if (leafOffset[i] != kNone) {
      PutLeafWord(image, entry, leafOffset[i]);
      continue;
    }
    PutLeafWord(image, entry, static_cast<std::uint16_t>(p));
    for (std::size_t j = i + 1; j < count; ++j)
      if (leafOffset[j] == kNone && device.SameDevInfo(devices[j].get()))
        leafOffset[j] = static_cast<std::uint16_t>(p);
    if (!device.WriteInfoLeaf(flags, image, p)) return 0;
  }

  // Size.
  if (flags.BigSROM && !flags.SROMTuples &&
      ((!flags.EnableMagicMode && p < kPlainCrcCovers) ||
       (flags.EnableMagicMode && p < kMagicCrcCovers))) {
    if (Prompt("SROM size is 4K, but data fits into 1K.\nShrink SROM?\n")) flags.BigSROM = 0;
  }
  if (!flags.BigSROM && flags.SROMTuples) {
    flags.BigSROM = 1;
    Information("Tuples are located in SROM, enlarging SROM size to 4K.");
  }

  // Checksums, by the layout.
  if (!flags.EnableMagicMode) {
    PutWord(image, kPlainCrcCovers, ROMCRC(std::span(image).first(kPlainCrcCovers)));
    return 1;
  }
  const std::size_t block = MagicBlockOffset(flags);
  if (flags.ValidMagicPswd)
    std::copy_n(info.magicBlock.begin() + kMagicPassword, 6,
                image.begin() + block + kMagicPassword);
  if (flags.ValidMagicData) {
    std::copy_n(info.magicBlock.begin() + kMagicAddress, 6, image.begin() + block + kMagicAddress);
    std::copy_n(info.magicBlock.begin() + kMagicCommand, 2, image.begin() + block + kMagicCommand);
  }
  if (flags.BigSROM)
    PutWord(image, kPlainCrcCovers, ROMCRC(std::span(image).first(kPlainCrcCovers)));
  else
    PutWord(image, kMagicCrcCovers, ROMCRC(std::span(image).first(kMagicCrcCovers)));
  image[block + kMagicBlockCrcIndex] =
      CRC8(std::span(image).subspan(block, kMagicBlockBytes), kMagicBlockWords);
  return 1;
}

void InitROMInfo(RomStr& info) {
  info = RomStr{};
}

void ResetIDBlock(RomStr& info, SromImage& image) {
  // The expansion ROM offset and image number stay for the ID block dialog.
  info.subVendorId = info.subSystemId = 0;
  info.cisLow = info.cisHigh = 0;
  info.ethTuplesOffset = info.modemTuplesOffset = 0;
  info.modemSubSystemId = info.modemSubClass = info.modemInterface = 0;
  info.func0Options = info.func1Options = info.miscOptions = 0;
  std::fill_n(image.begin(), kIdBlockBytes, 0);
}

void ResetMagicBlock(const LeafLayout& layout, RomStr& info, SromImage& image) {
  info.magicBlock.fill(0);
  std::fill_n(image.begin() + MagicBlockOffset(layout), kMagicBlockBytes, 0);
}

void ClearDevList(const RomStr& info) {
  if (!info.devices) return;
  for (const std::unique_ptr<Device>& device : *info.devices)
    if (device) device->ClearInfo();
}

}  // namespace tessera
