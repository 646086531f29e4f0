// The editor state: the header record of the image being edited, the
// controller lists, the flags that say which optional parts the image
// carries, and the 512-byte image itself, in one value that lives for the
// whole run and that the application hands to the commands and dialogs
// (srominfo decodes into one of its own); and the operations that connect
// the state with SROM images: reading the chosen board's SROM, decoding an
// image (asking where parts are missing or illegal) and rebuilding an image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "device.h"
#include "leaf_layout.h"
#include "srom.h"
#include "utildefs.h"

namespace tessera {

// The controllers of one SROM, in controller-table order.
using DeviceList = std::vector<std::unique_ptr<Device>>;

// The header record of one image.
struct RomStr {
  DeviceList* devices = nullptr;     // the controller list (not owned); none after a reset
  IeeeAddr ieeeAddress{};            // bytes 20-25
  std::uint8_t formatVersion = 4;    // byte 18
  std::uint8_t controllerCount = 0;  // byte 19
  std::uint16_t subVendorId = 0;     // bytes 0-1
  std::uint16_t subSystemId = 0;     // bytes 2-3
  std::uint32_t cisRomOffset = 0;    // CIS pointer into the expansion ROM, bits 0-2 and 28-31 clear
  std::uint8_t cisRomImage = 0;      // expansion ROM image number, byte 7 bits 4-7
  std::uint16_t cisLow = 0;          // CIS pointer bits 0-15, tuples in the SROM
  std::uint16_t cisHigh = 0;         // CIS pointer bits 16-31, tuples in the SROM
  std::uint16_t ethTuplesOffset = 0;          // byte 5 x 8 - 512
  std::uint16_t modemTuplesOffset = 0;        // byte 6 x 8 - 512
  std::uint8_t modemSubSystemId = 0;          // byte 8
  std::uint8_t modemSubClass = 0;             // byte 11
  std::uint8_t modemInterface = 0;            // byte 10
  std::uint8_t func0Options = 0;              // byte 17 (boot ROM size code in bits 0-1)
  std::uint8_t func1Options = 0;              // byte 14 (bit 0: modem function enabled)
  std::uint8_t miscOptions = 0;               // byte 15
  std::array<std::uint8_t, 32> magicBlock{};  // password 0-5, address 6-11, command 12-13
};

// What the current data carries and where it came from: which optional
// parts the image has, how many controllers of each kind the list holds, the
// layout the leaf codecs work in (Magic Packet mode, room for a block, the
// lowest format version, the SROM size), the source of the data and whether
// it may be edited. A reset is `= {}`; a command that may not complete keeps
// a plain copy to put back.
struct EditorFlags : LeafLayout {
  int EnableIDBlock = 0;    // the image carries an ID block (bytes 0-17)
  int ValidIDData = 0;      // its data has been entered or decoded
  int CISSupp = 0;          // a CardBus CIS pointer is wanted
  int CISDatValid = 0;      // its boot ROM offset and image are valid
  int SROMTuples = 0;       // the tuples are in the SROM (else the boot ROM)
  int EnableModem = 0;      // the modem function is enabled (image byte 14 bit 0)
  int ValidMagicData = 0;   // the Magic Packet address and command are valid
  int ValidMagicPswd = 0;   // the Magic Packet password is set
  int CardBusDevices = 0;   // CardBus controllers in the list
  int DualFuncDevices = 0;  // dual-function (Ethernet and modem) controllers
  int MagicDevices = 0;     // controllers with Magic Packet support
  int ChangeTuples = 1;     // the tuples' location may still be asked
  int IDSupported = 1;      // the controllers allow an ID block
  int ChkSumStat = 0;       // the board's SROM passed its checksums
  // Where the data came from: 0 a template file (Load), 1 a board's SROM
  // (Read Device), 2 a new template (Create Template).
  std::uint16_t DataMode = 1;
  // The edit flag: 1 while the data shown may be edited.
  std::uint16_t editFlag = 0;
};

class THeaderData;

// The editor's state for the whole run: made by main before the screen
// starts, handed to ROMApp, which hands it (or the part they need) to every
// command, window and dialog.
struct EditorState {
  EditorState() = default;
  EditorState(const EditorState&) = delete;  // CurrInfo points into the lists
  EditorState& operator=(const EditorState&) = delete;

  // The header data of the image being edited; its devices point to the
  // current controller list (one of the lists below).
  RomStr CurrInfo;
  // The image of the data being edited.
  SromImage SROMContents{};
  // The SROM picked in the chooser (an entry of SROMList) and its first
  // controller, through which the SROM is read and written.
  DeviceList* ChosenSROM = nullptr;
  Device* ChosenDev = nullptr;
  // The serial access of the controller selected last (by Read Device or
  // Write); Save SROM reads the board through it.
  SromPort SelectedPort;
  // The controller selected in the header window and its index in the list.
  Device* CurrAdap = nullptr;
  int CurrAdapIndx = 0;
  EditorFlags flags;
  // Engineering mode: set when the hidden switch was given; fixed for the run.
  std::uint16_t engineer = 0;
  // The controllers of a created template; the current list at start-up.
  DeviceList TemplateList;
  // The controllers of the template file loaded last.
  DeviceList LoadedList;
  // The SROMs of the machine, built by the first Read Device.
  std::vector<DeviceList> SROMList;
  // The index picked in a code list dialog.
  int Choice = 0;
  // Set by a fault that ends the editor (EditorUi::EndProgram): the status
  // main returns once the event loop has ended.
  std::optional<int> ExitStatus;
  // The header window on the desktop (none before the first data is shown).
  THeaderData* frmHeaderData = nullptr;
};

// Reads the SROM of `chosenDev` into `buffer` and checks its CRCs: 1, or 0
// after a message. The size found, EnableMagicMode and ChkSumStat go into
// the flags; the controller's serial access into `selected` once the
// controller was selected.
int GetROMCont(const srom::Context& machine, EditorFlags& flags, const Device* chosenDev,
               SromImage& buffer, SromPort& selected);
// The two steps of GetROMCont: the reading (1, or 0 after a message; the
// contents are in `buffer` on 1) and the CRC checks of what was read.
int ReadROMCont(const srom::Context& machine, EditorFlags& flags, const Device* chosenDev,
                SromImage& buffer, SromPort& selected);
int CheckROMCRCs(EditorFlags& flags, const SromImage& buffer);
// Decodes `image` into `info` (whose devices are set); bytes 4 and 14 of the
// image may be changed by the answers. 1, or 0 after a message.
int GetROMForm(EditorFlags& flags, SromImage& image, RomStr& info);
// Rebuilds `image` from `info`: 1, or 0 after a message. The SROM size may
// change by the questions.
int WriteROMForm(EditorFlags& flags, RomStr& info, SromImage& image);
void InitROMInfo(RomStr& info);

// The two questions of the decoding that a new template asks too. The
// modem question: Yes enables the modem function (bit 0 of image byte 14,
// EnableModem); true for Yes. The "Tuples Location" question: the tuples'
// address space (2, the SROM, or 7, the boot ROM) goes into image byte 4 and
// cisLow, SROMTuples follows, ChangeTuples is cleared; true for the SROM.
bool AskModem(EditorFlags& flags, SromImage& image);
bool AskTuplesLocation(EditorFlags& flags, SromImage& image, RomStr& info);
void ResetIDBlock(RomStr& info, SromImage& image);
// Clears the info leaves of every controller of the record's list (nothing
// when there is none).
void ClearDevList(const RomStr& info);
// Clears the Magic Packet block of the record and of the image (at its
// place for the layout's size).
void ResetMagicBlock(const LeafLayout& layout, RomStr& info, SromImage& image);

}  // namespace tessera
