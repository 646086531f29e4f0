// Reading the chosen board's SROM, decoding an image into the editor state
// and rebuilding an image from it.
#include <algorithm>
#include <optional>
#include <span>

#include "crc.h"
#include "dev.h"
#include "editor_state.h"
#include "idblock.h"
#include "image_header.h"
#include "leaf_bytes.h"
#include "model_ui.h"
#include "srom_layout.h"
#include "srom_size.h"
#include "strfmt.h"
#include "ui.h"

namespace tessera {

namespace {

constexpr int kMaxDeviceNumber = 31;  // the five bits of a PCI device number

bool IsYes(Answer answer) {
  return answer == Answer::kYes;
}

// The modem bit of byte 14, else the question.
void ModemFromImageOrAsk(EditorFlags& flags, SromImage& image) {
  flags.EnableModem = image[kFunc1Options] & 1;
  if (!flags.EnableModem) AskModem(flags, image);
}

// The modem of a board whose tuples may be placed: the image's bit, else the
// question; none on a board without a dual-function controller.
void ModemOfNewTuples(EditorFlags& flags, SromImage& image) {
  if (flags.DualFuncDevices > 0)
    ModemFromImageOrAsk(flags, image);
  else
    flags.EnableModem = 0;
}

// The modem of a pointer that names its tuples; only a dual-function
// controller has one (the bit on other boards is reported by the caller).
void ModemOfNamedTuples(EditorFlags& flags, SromImage& image, bool edit) {
  if ((image[kFunc1Options] & 1) && flags.DualFuncDevices > 0)
    flags.EnableModem = 1;
  else if (edit && flags.DualFuncDevices > 0)
    AskModem(flags, image);
  else
    flags.EnableModem = 0;
}

// Byte 4 holds the address space; without one the other three bytes point
// nowhere, and no pointer is written back.
void NoCisPointer(EditorFlags& flags, const ImageHeader& header, SromImage& image, RomStr& info,
                  bool cardBus) {
  if (header.cisPointer != 0)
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
  ModemOfNewTuples(flags, image);
}

// An address space other than the SROM or the expansion ROM: ignored when
// viewing; when editing a CardBus board, the question whether tuples are to
// be placed later.
void IllegalCisPointer(EditorFlags& flags, SromImage& image, RomStr& info, bool edit,
                       bool cardBus) {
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
    ModemOfNewTuples(flags, image);
  }
}

void DecodeCisPointer(EditorFlags& flags, const ImageHeader& header, SromImage& image, RomStr& info,
                      bool edit, const Device* first) {
  const bool cardBus = first && IsCardBusDev(first->code);
  const std::uint8_t pointer = image[kCisPointer];
  if (pointer == 0) {
    NoCisPointer(flags, header, image, info, cardBus);
    return;
  }
  flags.CISSupp = 1;
  const std::uint8_t space = pointer & kCisSpaceMask;
  if (space == kCisSpaceRom) {  // expansion ROM
    flags.SROMTuples = 0;
    flags.CISDatValid = 1;
    info.cisRomOffset = header.cisPointer & 0x0FFFFFF8;
    info.cisRomImage = static_cast<std::uint8_t>(header.cisPointer >> 28);
    ModemOfNamedTuples(flags, image, edit);
  } else if (space & kCisSpaceSrom) {  // the SROM
    flags.SROMTuples = 1;
    ModemOfNamedTuples(flags, image, edit);
    info.cisLow = GetWord(image, kCisPointer);
    if (info.cisLow != 0) info.ethTuplesOffset = CisTuplesOffset(image[kCisEthTuples]);
    // The rebuild writes the whole pointer back, so its high word (the
    // modem tuples code in byte 6) is kept whether or not the modem is on.
    info.cisHigh = static_cast<std::uint16_t>(header.cisPointer >> 16);
  } else {
    IllegalCisPointer(flags, image, info, edit, cardBus);
  }
  // A pointer makes format 4 the lowest; an illegal one that is dropped
  // leaves nothing that needs it.
  if (flags.CISSupp) RaiseMinFormat(flags, kNewestFormatVersion);
}

// The ID block: taken when its CRC-8 is right; else, when editing, the
// question whether one is to be entered later.
void TakeIdBlock(EditorFlags& flags, const ImageHeader& header, IdBlockState state, RomStr& info,
                 bool edit) {
  switch (state) {
    case IdBlockState::kNull:
      if (edit) {
        flags.EnableIDBlock = Prompt("No ID block data. Do you want to enter an ID block later ? ");
        flags.ValidIDData = 0;
      } else {
        flags.EnableIDBlock = 0;
      }
      return;
    case IdBlockState::kBadCrc:
      if (edit) {
        flags.EnableIDBlock =
            Prompt("Illegal CRC8 on ID block. Do you want to enter an ID block later ? ");
        flags.ValidIDData = 0;
      } else {
        Error("The CRC8 on the ID block is illegal. ID block data ignored.");
        flags.CISSupp = 0;
        flags.EnableIDBlock = 0;
      }
      return;
    case IdBlockState::kValid:
      info.subVendorId = header.subVendorId;
      info.subSystemId = header.subSystemId;
      flags.EnableIDBlock = 1;
      flags.ValidIDData = 1;
      return;
  }
}

// The CIS pointer and the modem of an image with an ID block.
void TakeCisAndModem(EditorFlags& flags, const ImageHeader& header, SromImage& image, RomStr& info,
                     bool edit, const Device* first) {
  DecodeCisPointer(flags, header, image, info, edit, first);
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
}

// The fields of a dual-function controller's ID block, the modem's while it
// is enabled.
void TakeDualFunction(const EditorFlags& flags, const ImageHeader& header, RomStr& info) {
  if (flags.DualFuncDevices == 0) return;
  info.miscOptions = header.miscOptions;
  info.func0Options = header.func0Options;
  if (!flags.EnableModem) return;
  if (flags.SROMTuples && info.cisHigh != 0) {
    const std::uint8_t modemTuples = static_cast<std::uint8_t>(header.cisPointer >> 16);
    info.modemTuplesOffset = CisTuplesOffset(modemTuples);
  }
  info.modemSubSystemId = header.modemSubSystemId;
  info.modemInterface = header.modemInterface;
  info.modemSubClass = header.modemSubClass;
  info.func1Options = header.func1Options;
}

// The format version, the controller count and the address: 0 after a
// message when the version is unknown or the count does not match the
// controller list.
int TakeHeader(const ImageHeader& header, RomStr& info) {
  info.formatVersion = header.formatVersion;
  if (info.formatVersion == 0 || info.formatVersion > kNewestFormatVersion) {
    Error("Unknown format version.");
    return 0;
  }
  info.controllerCount = header.controllerCount;
  info.ieeeAddress = header.ieeeAddress;
  if (info.controllerCount == 0) {
    Error("Invalid number of adapters");
    return 0;
  }
  if (!info.devices || info.controllerCount != info.devices->size()) {
    Error("Illegal adapter count.");
    return 0;
  }
  return 1;
}

// Each controller's entry of the table and its info leaf: 0 when a leaf does
// not decode (after its message).
int TakeControllers(EditorFlags& flags, const ImageHeader& header, const SromImage& image,
                    const RomStr& info) {
  for (std::size_t i = 0; i < info.controllerCount; ++i) {
    Device& device = *(*info.devices)[i];
    const std::uint8_t deviceNumber = header.controllers[i].deviceNumber;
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
    if (!device.ParseInfoLeaf(flags, image, header.controllers[i].leafOffset)) return 0;
  }
  return 1;
}

// Data that needs a newer format than the image's: the upgrade question when
// editing (No leaves the data read-only), a notice when viewing.
void AskFormatUpgrade(EditorFlags& flags, RomStr& info, bool edit) {
  if (info.formatVersion >= flags.MinFormat) return;
  if (!edit) {
    Information(StrPrintf("The format version is %d but data fits format %d or higher. \n",
                          info.formatVersion, flags.MinFormat));
    return;
  }
  if (Prompt(StrPrintf("The format version is %d but data fits format %d or higher. \nUpgrade "
                       "format?",
                       info.formatVersion, flags.MinFormat))) {
    info.formatVersion = flags.MinFormat;
  } else {
    flags.editFlag = 0;
    Information("Proceeding with older format in read-only mode.");
  }
}

void DecodeMagicBlock(EditorFlags& flags, const SromImage& image, RomStr& info, bool edit) {
  const std::optional<MagicFields> fields = DecodeMagicFields(flags, image);
  if (!fields) {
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
  info.magicBlock.fill(0);
  std::copy(fields->begin(), fields->end(), info.magicBlock.begin());
  flags.EnableMagicMode = 1;
  flags.ValidMagicData = 1;
  flags.ValidMagicPswd =
      std::any_of(info.magicBlock.begin() + kMagicPassword, info.magicBlock.begin() + kMagicAddress,
                  [](std::uint8_t byte) { return byte != 0; });
}

// The ID block and the header of the rebuilt image, as the flags ask for
// them (the ID block's CRC-8 is computed once it is in the image).
ImageHeader HeaderOf(const EditorFlags& flags, const RomStr& info) {
  ImageHeader header;
  if (flags.EnableIDBlock) {
    if (flags.CISSupp)
      header.cisPointer =
          flags.SROMTuples ? (info.cisLow | (static_cast<std::uint32_t>(info.cisHigh) << 16))
                           : (info.cisRomOffset |
                              (static_cast<std::uint32_t>(info.cisRomImage) << 28) | kCisSpaceRom);
    header.subVendorId = info.subVendorId;
    header.subSystemId = info.subSystemId;
    if (flags.DualFuncDevices > 0) {
      header.miscOptions = info.miscOptions;
      header.func0Options = info.func0Options;
      if (flags.EnableModem) {
        header.modemSubSystemId = info.modemSubSystemId;
        header.modemInterface = info.modemInterface;
        header.modemSubClass = info.modemSubClass;
        header.func1Options = info.func1Options;
      }
    }
  }
  header.formatVersion = info.formatVersion;
  header.controllerCount = info.controllerCount;
  header.ieeeAddress = info.ieeeAddress;
  return header;
}

// The controller table and the leaves, from one byte after the table;
// controllers whose leaves are equal share one. `p` ends past the last leaf.
// 0 after a message.
int WriteLeaves(EditorFlags& flags, DeviceList& devices, SromImage& image, LeafPos& p) {
  constexpr std::uint16_t kNone = 0xFFFF;
  const std::size_t count = devices.size();
  std::vector<std::uint16_t> leafOffset(count, kNone);
  p = static_cast<LeafPos>(kControllerTable + 1 + kControllerEntryBytes * count);
  for (std::size_t i = 0; i < count; ++i) {
    Device& device = *devices[i];
    const std::uint8_t deviceNumber =
        count == 1 ? 0 : static_cast<std::uint8_t>(GetDevNum(device.handle));
    if (device.media.empty()) {
      Error(StrPrintf("Illegal template: no media defined for device #%d", deviceNumber));
      return 0;
    }
    if (leafOffset[i] != kNone) {
      EncodeControllerEntry(image, i, {deviceNumber, leafOffset[i]});
      continue;
    }
    EncodeControllerEntry(image, i, {deviceNumber, static_cast<std::uint16_t>(p)});
    for (std::size_t j = i + 1; j < count; ++j)
      if (leafOffset[j] == kNone && device.SameDevInfo(devices[j].get()))
        leafOffset[j] = static_cast<std::uint16_t>(p);
    if (!device.WriteInfoLeaf(flags, image, p)) return 0;
  }
  return 1;
}

// The SROM size for the data that ends at `end`: a 4K image whose data fits
// a 1K one may shrink (the question), and tuples in the SROM need a 4K one.
void FitSromSize(EditorFlags& flags, LeafPos end) {
  if (flags.BigSROM && !flags.SROMTuples &&
      ((!flags.EnableMagicMode && end < kPlainCrcCovers) ||
       (flags.EnableMagicMode && end < kMagicCrcCovers))) {
    if (Prompt("SROM size is 4K, but data fits into 1K.\nShrink SROM?\n")) flags.BigSROM = 0;
  }
  if (!flags.BigSROM && flags.SROMTuples) {
    flags.BigSROM = 1;
    Information("Tuples are located in SROM, enlarging SROM size to 4K.");
  }
}

// The Magic Packet fields that the rebuild writes: the password once set,
// the address and the command once valid; zero otherwise.
MagicFields MagicFieldsOf(const EditorFlags& flags, const RomStr& info) {
  MagicFields fields{};
  if (flags.ValidMagicPswd)
    std::copy_n(info.magicBlock.begin() + kMagicPassword, kMagicAddress - kMagicPassword,
                fields.begin() + kMagicPassword);
  if (flags.ValidMagicData)
    std::copy(info.magicBlock.begin() + kMagicAddress, info.magicBlock.begin() + kMagicFields,
              fields.begin() + kMagicAddress);
  return fields;
}

}  // namespace

// A yes is also stored in byte 14 of the image. GetROMForm copies that byte into func1Options
// afterwards, so the answer survives the rebuild, which starts from a cleared image. A no leaves
// the byte as it is.
bool AskModem(EditorFlags& flags, SromImage& image) {
  flags.EnableModem =
      IsYes(CurrentModelUi().AskInformation("Would you like to enable Modem Functions? "));
  if (flags.EnableModem) image[kFunc1Options] |= 1;
  return flags.EnableModem != 0;
}

bool AskTuplesLocation(EditorFlags& flags, SromImage& image, RomStr& info) {
  // Address space 2: the tuples are in the SROM; 7: in the boot ROM.
  const std::uint8_t space = CurrentModelUi().TuplesInSrom() ? kCisSpaceSrom : kCisSpaceRom;
  flags.SROMTuples = space == kCisSpaceSrom;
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
  if (buffer[kFormatVersion] != kNewestFormatVersion) {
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
  ImageHeader header = DecodeImageHeader(image);
  TakeIdBlock(flags, header, IdBlockStateOf(image), info, edit);
  if (flags.EnableIDBlock)
    TakeCisAndModem(flags, header, image, info, edit, first);
  else
    flags.CISSupp = flags.SROMTuples = flags.EnableModem = 0;
  header.func1Options = image[kFunc1Options];  // as the answers left it
  TakeDualFunction(flags, header, info);
  if (!TakeHeader(header, info) || !TakeControllers(flags, header, image, info)) return 0;
  AskFormatUpgrade(flags, info, edit);
  DecodeMagicBlock(flags, image, info, edit);
  return 1;
}

int WriteROMForm(EditorFlags& flags, RomStr& info, SromImage& image) {
  image.fill(0);
  info.controllerCount = static_cast<std::uint8_t>(info.devices ? info.devices->size() : 0);
  EncodeImageHeader(HeaderOf(flags, info), image);
  if (flags.EnableIDBlock) image[kIdBlockCrcIndex] = IDCRC(image);
  if (!info.devices || info.devices->empty()) {
    Error("No adapters defined");
    return 0;
  }
  LeafPos end = 0;
  if (!WriteLeaves(flags, *info.devices, image, end)) return 0;
  FitSromSize(flags, end);
  if (flags.EnableMagicMode) EncodeMagicFields(flags, MagicFieldsOf(flags, info), image);
  PlaceChecksums(flags, image);
  return 1;
}

void InitROMInfo(RomStr& info) {
  info = RomStr{};
}

// Clears the fields in both the record and the image, so neither a rebuild nor a new decoding
// brings old values back. The flags are left to the caller.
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
  // The layout must still have the size the image was built with, or the bytes cleared are at the
  // wrong one of 96 and 480.
  std::fill_n(image.begin() + MagicBlockOffset(layout), kMagicBlockBytes, 0);
}

// The devices stay in the list and only their decoded contents go, so the same controllers can be
// read again. A missing list or an empty slot is skipped.
void ClearDevList(const RomStr& info) {
  if (!info.devices) return;
  for (const std::unique_ptr<Device>& device : *info.devices)
    if (device) device->ClearInfo();
}

}  // namespace tessera
