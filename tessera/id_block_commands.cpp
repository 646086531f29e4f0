#include "id_block_commands.h"

#include <algorithm>
#include <span>

#include "cardbus.h"
#include "dualfunc.h"
#include "idblock_dialog.h"
#include "magicblk.h"
#include "model_ui.h"
#include "srom_layout.h"
#include "strfmt.h"
#include "template_files.h"
#include "ui.h"

namespace tessera {

TuplesRange TuplesRangeFor(const EditorFlags& flags) {
  return flags.EnableMagicMode ? TuplesRange{0x60, 0x1D8} : TuplesRange{0x80, 0x1F8};
}

std::string TuplesOffsetRefused(const char* which, int offset, const TuplesRange& range) {
  if (offset < range.lowest)
    return StrPrintf("%s Tuples Offset must be greater than %2xh", which, range.lowest);
  if (offset > range.highest)
    return StrPrintf("%s Tuples Offset cannot exceed %04xh", which, range.highest);
  if (offset & 7) return "Last three bits of offset must be 0s";
  return {};
}

namespace {

// The steps of the ID block dialog's buttons, on the state it edits.
class IdBlockButtons {
 public:
  explicit IdBlockButtons(EditorState& state)
      : info_(state.CurrInfo), flags_(state.flags), edit_(state.flags.editFlag != 0) {}

  void Run(tv::Command command) {
    switch (command) {
      case cmCardBus:
        CardBus();
        break;
      case cmTuplesOffset:
        TuplesOffset();
        break;
      case cmFunc0:
        Func0();
        break;
      case cmFunc1:
        Func1();
        break;
      case cmMiscFunc:
        MiscFunc();
        break;
      case cmModemInfo:
        ModemInfo();
        break;
      default:
        break;
    }
  }

 private:
  void CardBus() {
    TCardBus dialog(edit_, flags_.CISDatValid);
    if (flags_.CISDatValid) dialog.SetRecord({info_.cisRomOffset, info_.cisRomImage});
    if (RunModal(dialog) == tv::cmCancel) return;
    const CardBusRecord record = dialog.GetRecord();
    info_.cisRomOffset = record.cisRomOffset;
    info_.cisRomImage = record.cisRomImage;
  }

  void TuplesOffset() {
    const TuplesRange range = TuplesRangeFor(flags_);
    const bool modem = flags_.EnableModem != 0;
    TTuplesOffset dialog(edit_, modem);
    if (info_.ethTuplesOffset != 0) SetLineValue(*dialog.EthernetLine(), info_.ethTuplesOffset);
    if (modem && info_.modemTuplesOffset != 0)
      SetLineValue(*dialog.ModemLine(), info_.modemTuplesOffset);
    // Both offsets are stored once both pass their checks: a refused modem
    // offset, then Cancel, leaves the Ethernet offset as it was too.
    while (RunModal(dialog) != tv::cmCancel) {
      const std::uint16_t e = LineValue(*dialog.EthernetLine());
      if (const std::string refused = TuplesOffsetRefused("Ethernet", e, range); !refused.empty()) {
        Error(refused);
        continue;
      }
      if (modem) {
        const std::uint16_t m = LineValue(*dialog.ModemLine());
        if (const std::string refused = TuplesOffsetRefused("Modem", m, range); !refused.empty()) {
          Error(refused);
          continue;
        }
        if (m == e) {
          Error(kTuplesMustDiffer);
          continue;
        }
        info_.modemTuplesOffset = m;
        info_.cisHigh = CisTuplesByte(m);
      }
      info_.ethTuplesOffset = e;
      // The Ethernet tuples byte above the address space of the SROM.
      info_.cisLow = static_cast<std::uint16_t>(CisTuplesByte(e) << 8 | kCisSpaceSrom);
      return;
    }
  }

  void Func0() {
    TFunc0_HwOptionsWin options(edit_, singleBROMLatch_);
    options.Boxes()->setValue(options.GetFlagMask(info_.func0Options));
    if (RunModal(options) == tv::cmCancel) return;
    // Bits 0 and 1 are kept and the rest cleared before the boxes are applied, so 0xFF becomes
    // 0x03 and no unticked option survives from the old byte.
    info_.func0Options &= 0x03;
    options.SetFlagMask(&info_.func0Options, options.Boxes()->value());

    TBROMSizeWin size(edit_, singleBROMLatch_);
    size.setData(info_.func0Options);
    size.SizeLine()->select();
    while (RunModal(size) != tv::cmCancel) {
      if (size.SizeLine()->IsNull()) {
        Warning("BROM Size must be entered");
        continue;
      }
      size.getData(&info_.func0Options, flags_.EnableModem);
      return;
    }
  }

  void Func1() {
    TFunc1_HwOptionsWin dialog(edit_);
    // Each pass refills the dialog from the stored byte, so after a blank register count the user
    // starts again from the stored settings. The new byte is put together in a local and stored
    // only once the entry is complete.
    for (;;) {
      SetLineValue(*dialog.RegsLine(), dialog.GetNumModemRegs(info_.func1Options));
      dialog.Boxes()->setValue(dialog.GetFlagMask(info_.func1Options));
      if (RunModal(dialog) == tv::cmCancel) return;
      if (dialog.RegsLine()->IsNull()) {
        Warning("Number of Modem Regs must be entered");
        continue;
      }
      // The modem function is enabled; bit 6, which no item shows, stays.
      std::uint8_t options = static_cast<std::uint8_t>(0x01 | (info_.func1Options & 0x40));
      dialog.SetNumModemRegs(&options, LineValue(*dialog.RegsLine()));
      dialog.SetFlagMask(&options, dialog.Boxes()->value());
      info_.func1Options = options;
      return;
    }
  }

  void MiscFunc() {
    TMiscHwOptionsWin dialog(edit_);
    dialog.Boxes()->setValue(dialog.GetFlagMask(info_.miscOptions));
    if (RunModal(dialog) == tv::cmCancel) return;
    dialog.SetFlagMask(&info_.miscOptions, dialog.Boxes()->value());
  }

  // The dialog works on a copy of the codes (its modem type and class
  // dialogs included); O~K~ stores them.
  void ModemInfo() {
    std::uint8_t subSystemId = info_.modemSubSystemId;
    std::uint8_t subClass = info_.modemSubClass;
    std::uint8_t interface = info_.modemInterface;
    TModemInfo dialog(edit_, {subSystemId, subClass, interface});
    if (RunModal(dialog) == tv::cmCancel) return;
    info_.modemSubSystemId = subSystemId;
    info_.modemSubClass = subClass;
    info_.modemInterface = interface;
  }

  RomStr& info_;
  EditorFlags& flags_;
  bool edit_;
  // Whether the boot ROM has a single latch: set by the function-0
  // conversions, read by the boot ROM size dialog built after them.
  int singleBROMLatch_ = 0;
};

// Recomputes what the data read or loaded carries from its image and list.
void FlagsFromImage(EditorState& state) {
  EditorFlags& flags = state.flags;
  const SromImage& image = state.SROMContents;
  flags.CISSupp = image[kCisPointer] != 0;
  flags.SROMTuples = (image[kCisPointer] & kCisSpaceMask) == kCisSpaceSrom;
  flags.EnableModem = image[kFunc1Options] & 1;
  flags.MagicDevices = flags.CardBusDevices = flags.DualFuncDevices = 0;
  if (!state.CurrInfo.devices) return;
  const std::size_t n =
      std::min<std::size_t>(state.CurrInfo.controllerCount, state.CurrInfo.devices->size());
  for (std::size_t i = 0; i < n; ++i)
    CountControllerKind(flags, (*state.CurrInfo.devices)[i]->code);
}

// The buttons of the parts the ID block carries, and the questions where
// its tuples are to live.
void AddPartButtons(EditorState& state, TIDBlock& dialog) {
  EditorFlags& flags = state.flags;
  RomStr& info = state.CurrInfo;
  SromImage& image = state.SROMContents;
  const bool fromBoardOrFile = flags.DataMode == 0 || flags.DataMode == 1;
  if (fromBoardOrFile) FlagsFromImage(state);
  // The question may move the tuples only while the data may be edited: a
  // viewer changes nothing.
  const bool mayAsk =
      flags.ChangeTuples && flags.CardBusDevices > 0 && fromBoardOrFile && flags.editFlag;
  const auto setPointer = [&](std::uint8_t space) {
    image[kCisPointer] = space;
    std::fill_n(image.begin() + kCisPointer + 1, 3, 0);  // bytes 5-7
  };
  const auto tuplesOffsetButton = [&] {
    dialog.AddButton(tv::Rect(2, 8, 20, 10), "~T~uples Offset...", cmTuplesOffset);
  };
  const auto cardBusButton = [&] {
    dialog.AddButton(tv::Rect(2, 8, 14, 10), "Card~B~us...", cmCardBus);
  };

  if (flags.EnableIDBlock && flags.CISSupp) {
    if (flags.SROMTuples) {
      if (mayAsk) {
        flags.ChangeTuples = 0;
        if (Prompt("Tuples are located in SROM.\nWould you like to move them to\nBOOT ROM ?"))
          flags.SROMTuples = 0;
      }
      if (flags.SROMTuples) {
        image[kCisPointer] |= kCisSpaceSrom;
        info.cisLow |= kCisSpaceSrom;
        tuplesOffsetButton();
      } else {
        setPointer(kCisSpaceRom);
        flags.CISDatValid = 0;
        info.cisRomOffset = 0;
        info.cisRomImage = 0;
        info.cisLow = kCisSpaceRom;
        info.cisHigh = 0;
        cardBusButton();
      }
    } else {
      if (mayAsk) {
        flags.ChangeTuples = 0;
        flags.SROMTuples =
            Prompt("Tuples are located in BOOT ROM.\nWould you like to move them to\nSROM ?");
      }
      if (flags.SROMTuples) {
        flags.BigSROM = 1;
        setPointer(kCisSpaceSrom);
        info.ethTuplesOffset = 0;
        info.modemTuplesOffset = 0;
        info.cisLow = kCisSpaceSrom;
        info.cisHigh = 0;
        tuplesOffsetButton();
      } else {
        image[kCisPointer] |= kCisSpaceRom;
        info.cisLow |= kCisSpaceRom;
        cardBusButton();
      }
    }
  }
  if (flags.EnableIDBlock && flags.DualFuncDevices > 0) {
    dialog.AddButton(tv::Rect(2, 12, 14, 14), "Func ~0~...", cmFunc0);
    dialog.AddButton(tv::Rect(26, 8, 40, 10), "Misc ~F~unc...", cmMiscFunc);
    if (flags.EnableModem) {
      dialog.AddButton(tv::Rect(26, 12, 38, 14), "Func ~1~...", cmFunc1);
      dialog.AddButton(tv::Rect(2, 16, 18, 18), "~M~odem Info...", cmModemInfo);
    }
  }
}

}  // namespace

// The dialog, its questions and the dialogs of its buttons change the
// header record, the flags and the image as they go (the tuples moved, the
// offsets and option bytes entered); a copy taken before is put back unless
// the dialog ends with O~K~, so that Cancel and Esc leave the data exactly as
// it was.
void IDBlockCommand(EditorApp& app, EditorState& state) {
  const RomStr savedInfo = state.CurrInfo;
  const EditorFlags savedFlags = state.flags;
  const SromImage savedImage = state.SROMContents;
  const auto putBack = [&] {
    state.CurrInfo = savedInfo;
    state.flags = savedFlags;
    state.SROMContents = savedImage;
  };
  IdBlockButtons buttons(state);
  std::unique_ptr<TIDBlock> dialog = app.makeView<TIDBlock>(
      state.flags.editFlag != 0, state.flags.ValidIDData, state.flags.CISDatValid,
      [&buttons](tv::Command command) { buttons.Run(command); });
  if (!dialog) return;
  if (state.flags.ValidIDData)
    dialog->SetIds(state.CurrInfo.subVendorId, state.CurrInfo.subSystemId);
  AddPartButtons(state, *dialog);
  // The subsystem vendor ID is where the typing starts.
  dialog->VendorLine()->select();
  if (app.execView(*dialog) == tv::cmCancel) {
    putBack();
    return;
  }
  dialog->GetIds(state.CurrInfo.subVendorId, state.CurrInfo.subSystemId);
}

// The dialog works on a copy of the block and of its two flags: what a
// round stores (the address, the command bits, a password found too short)
// is kept for the next round, and lands in the header record only when a
// round ends the loop. Cancel or Esc, also after "Magic Password not
// complete.", leaves the block as it was.
void MagicBlockCommand(EditorApp& app, EditorState& state) {
  EditorFlags& flags = state.flags;
  RomStr& info = state.CurrInfo;
  std::array<std::uint8_t, 32> block = info.magicBlock;
  int validData = flags.ValidMagicData;
  int validPassword = flags.ValidMagicPswd;
  const std::span<std::uint8_t> password = std::span(block).subspan(0, 6);
  const std::span<std::uint8_t> address = std::span(block).subspan(6, 6);
  std::unique_ptr<TMagicBlock> dialog = app.makeView<TMagicBlock>(
      flags.editFlag != 0, MagicBlockState{validData, validPassword, block, info.ieeeAddress});
  if (!dialog) return;
  TDataLine& passwordLine = *dialog->PasswordLine();
  TDataLine& addressLine = *dialog->AddressLine();
  for (;;) {
    dialog->SetPasswordOn(validPassword != 0);
    if (validPassword)
      ShowSequence(passwordLine,
                   password.first(std::min<std::size_t>(passwordLine.GetDataLen(), 6)));
    if (validData) {
      ShowSequence(addressLine, address);
      const std::uint16_t command = static_cast<std::uint16_t>(block[12] | (block[13] << 8));
      dialog->CommandBoxes()->setValue(dialog->GetMagicFlagMask(command));
    }
    if (app.execView(*dialog) == tv::cmCancel) return;
    if (!addressLine.IsNull()) {
      std::fill(address.begin(), address.end(), 0);
      if (ReadSequence(addressLine, address) < address.size())
        Warning("Magic IEEE Address not complete.\nPadding with zeros.");
    }
    std::uint16_t command = static_cast<std::uint16_t>(block[12] | (block[13] << 8));
    dialog->SetMagicFlagMask(&command, dialog->CommandBoxes()->value());
    block[12] = static_cast<std::uint8_t>(command & 0xFF);
    block[13] = static_cast<std::uint8_t>(command >> 8);
    if (dialog->passwordOn) {
      if (!passwordLine.IsNull()) {
        std::fill(password.begin(), password.end(), 0);
        const std::size_t count = ReadSequence(passwordLine, password);
        if (count < password.size()) {
          passwordLine.SetDataLen(static_cast<std::uint8_t>(count));
          Error("Magic Password not complete.\nEnter full password.");
          continue;
        }
      }
      break;
    }
    dialog->SetPasswordOn(false);
    break;
  }
  info.magicBlock = block;
  flags.ValidMagicData = validData;
  flags.ValidMagicPswd = validPassword;
}

}  // namespace tessera
