// The editor state: the header record of the image being edited, the
// controller list it points to, the flags that say which optional parts the
// image carries, and the 512-byte image itself; and the operations that
// connect the state with SROM images: reading the chosen board's SROM,
// decoding an image into the state (asking where parts are missing or
// illegal) and rebuilding an image from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "device.h"
#include "editor_flags.h"
#include "utildefs.h"

// The controllers of one SROM, in controller-table order.
using DeviceList = std::vector<std::unique_ptr<Device>>;

// The header record of one image.
struct RomStr {
  DeviceList* devices = nullptr;  // the controller list (not owned); none after a reset
  IeeeAddr ieeeAddress{};         // bytes 20-25
  std::uint8_t formatVersion = 4;  // byte 18
  std::uint8_t controllerCount = 0;  // byte 19
  std::uint16_t subVendorId = 0;   // bytes 0-1
  std::uint16_t subSystemId = 0;   // bytes 2-3
  std::uint32_t cisRomOffset = 0;  // CIS pointer into the expansion ROM, bits 0-2 and 28-31 clear
  std::uint8_t cisRomImage = 0;    // expansion ROM image number, byte 7 bits 4-7
  std::uint16_t cisLow = 0;        // CIS pointer bits 0-15, tuples in the SROM
  std::uint16_t cisHigh = 0;       // CIS pointer bits 16-31, tuples in the SROM
  std::uint16_t ethTuplesOffset = 0;    // byte 5 x 8 - 512
  std::uint16_t modemTuplesOffset = 0;  // byte 6 x 8 - 512
  std::uint8_t modemSubSystemId = 0;  // byte 8
  std::uint8_t modemSubClass = 0;     // byte 11
  std::uint8_t modemInterface = 0;    // byte 10
  std::uint8_t func0Options = 0;      // byte 17 (boot ROM size code in bits 0-1)
  std::uint8_t func1Options = 0;      // byte 14 (bit 0: modem function enabled)
  std::uint8_t miscOptions = 0;       // byte 15
  std::array<std::uint8_t, 32> magicBlock{};  // password 0-5, address 6-11, command 12-13
};

extern RomStr CurrInfo;
// The image of the data being edited.
extern SromImage SROMContents;
// The controller through which the chosen SROM is read and written.
extern Device* ChosenDev;

// Which optional parts the data carries (see the decoding below).
extern int EnableIDBlock, ValidIDData, CISSupp, CISDatValid, SROMTuples, EnableModem,
    ValidMagicData, ValidMagicPswd, CardBusDevices, DualFuncDevices, MagicDevices, ChangeTuples,
    IDSupported, ChkSumStat;

// Reads the chosen board's SROM into `buffer` and checks its CRCs: 1, or 0
// after a message.
int GetROMCont(SromImage& buffer);
// Decodes `image` into `info` (whose devices are set); bytes 4 and 14 of the
// image may be changed by the answers. 1, or 0 after a message.
int GetROMForm(SromImage& image, RomStr& info);
// Rebuilds `image` from `info`: 1, or 0 after a message.
int WriteROMForm(RomStr& info, SromImage& image);
void InitROMInfo(RomStr& info);

// The two questions of the decoding that a new template asks too. The
// modem question: Yes enables the modem function (bit 0 of image byte 14,
// EnableModem); true for Yes. The "Tuples Location" question: the tuples'
// address space (2, the SROM, or 7, the boot ROM) goes into image byte 4 and
// cisLow, SROMTuples follows, ChangeTuples is cleared; true for the SROM.
bool AskModem(SromImage& image);
bool AskTuplesLocation(SromImage& image, RomStr& info);
void ResetIDBlock(RomStr& info, SromImage& image);
void ResetMagicBlock(RomStr& info, SromImage& image);
