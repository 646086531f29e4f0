#include "template_window.h"

#include <algorithm>

#include "code_names_list.h"
#include "dev.h"
#include "device_list.h"
#include "device_number.h"
#include "model_ui.h"
#include "srom_layout.h"
#include "template_files.h"
#include "ui.h"

namespace tessera {

namespace {

constexpr const char* kIDBlockQuestion =
    "Will Sub-System Vendor ID and Sub-System ID be supported on this SROM ?";
constexpr const char* kTuplesQuestion = "Would you like to have tuples ?";
constexpr const char* kMagicQuestion = "Will Magic Mode be supported on this SROM ?";

Answer Ask(const char* question) {
  return CurrentModelUi().AskInformation(question);
}

}  // namespace

TemplateData::TemplateData(EditorApp& app, EditorState& state) : THeaderData(app, state) {
  insert(std::make_unique<tv::Button>(tv::Rect(2, 19, 12, 21), "~A~dd", cmAddDevice));
  insert(std::make_unique<tv::Button>(tv::Rect(16, 19, 26, 21), "~D~elete", cmDeleteDevice));
  list_->select();
}

void TemplateData::handleEvent(tv::Event& event) {
  THeaderData::handleEvent(event);
  if (event.what != tv::evCommand) return;
  if (event.message.command == cmAddDevice) {
    // Cleared before the dialogs run, so the command counts as handled however AddDevice returns.
    clearEvent(event);
    AddDevice();
  } else if (event.message.command == cmDeleteDevice) {
    clearEvent(event);
    DeleteDevice();
  }
}

// The tessera:: prefix is needed: the plain name finds this member, which takes no arguments. A
// zero result also clears a BigSROM that was set before.
void TemplateData::AskTuplesLocation() {
  // Tuples in the SROM need a 4K part.
  state_.flags.BigSROM =
      tessera::AskTuplesLocation(state_.flags, state_.SROMContents, state_.CurrInfo) ? 1 : 0;
}

void TemplateData::TuplesLocationOrNone() {
  if (state_.flags.CISSupp) {
    AskTuplesLocation();
  } else {
    state_.flags.SROMTuples = 0;
    state_.SROMContents[kCisPointer] = 0;  // no address space
    state_.CurrInfo.cisLow = 0;
  }
}

// The free function gets no CurrInfo, so the modem fields there are zeroed here; a zero result
// leaves them as they were.
void TemplateData::AskModem() {
  if (!tessera::AskModem(state_.flags, state_.SROMContents)) return;
  state_.CurrInfo.modemTuplesOffset = 0;
  state_.CurrInfo.modemSubClass = state_.CurrInfo.modemInterface =
      state_.CurrInfo.modemSubSystemId = 0;
  state_.CurrInfo.func1Options = 0;
}

void TemplateData::AddDevice() {
  DeviceList* devices = Shown();
  if (!devices) return;

  // The model.
  {
    std::unique_ptr<CodeNamesList> codes =
        app_.makeView<CodeNamesList>(DeviceNames, "Available Devices", state_.Choice);
    if (!codes) return;
    codes->SetCodes(DeviceCodes);
    if (app_.execView(*codes) != cmChoose) return;
  }
  if (state_.Choice < 0 || static_cast<std::size_t>(state_.Choice) >= DeviceCodes.size()) return;

  // The device number, then the controller.
  int number = 0;
  if (!AskDeviceNumber(app_, state_.flags.editFlag != 0, *devices, number)) return;
  // Cancel in a template question below adds nothing: the controller goes
  // again and the template is put back as it was.
  const EditorFlags savedFlags = state_.flags;
  const RomStr savedInfo = state_.CurrInfo;
  const SromImage savedImage = state_.SROMContents;
  const bool idBlockShown = idBlock_->visible(), magicBlockShown = magicBlock_->visible();
  const auto cancelled = [&] {
    if (state_.CurrAdap == devices->back().get()) state_.CurrAdap = nullptr;
    devices->pop_back();
    state_.flags = savedFlags;
    state_.CurrInfo = savedInfo;
    state_.SROMContents = savedImage;
    const auto showAsBefore = [](tv::View* button, bool shown) {
      if (shown)
        button->show();
      else
        button->hide();
    };
    showAsBefore(idBlock_, idBlockShown);
    showAsBefore(magicBlock_, magicBlockShown);
    list_->setRange(static_cast<int>(devices->size()));
    list_->drawView();
  };
  std::unique_ptr<Device> device =
      MakeDevice(DeviceCodes[static_cast<std::size_t>(state_.Choice)]->code, 0);
  if (!device) return;
  device->SetDefault();
  device->handle = SetDevNum(device->handle, number);
  const std::uint16_t code = device->code;
  devices->push_back(std::move(device));
  list_->setRange(static_cast<int>(devices->size()));
  list_->drawView();
  list_->select();
  CountControllerKind(state_.flags, code);
  DropWhatSeveralCannotHave(*devices);
  // The first controller of a new template decides the optional parts.
  if (devices->size() == 1 && state_.flags.DataMode == 2 && !AskOptionalParts()) cancelled();
}

void TemplateData::DropWhatSeveralCannotHave(const DeviceList& devices) {
  const std::size_t n = devices.size();
  if (n == 2 && state_.flags.MagicDevices > 0) {
    ResetMagicBlock(state_.flags, state_.CurrInfo, state_.SROMContents);
    state_.flags.EnableMagicMode = 0;
    Warning("With multiple devices Magic Mode.\nis not supported.");
    magicBlock_->hide();
  }
  if (n >= 2 && state_.flags.IDSupported && state_.flags.EnableIDBlock) {
    const std::uint16_t first = devices.front()->code;
    const bool differ = std::any_of(devices.begin(), devices.end(),
                                    [&](const auto& d) { return d->code != first; });
    if (differ) {
      ResetIDBlock(state_.CurrInfo, state_.SROMContents);
      state_.flags.IDSupported = state_.flags.EnableIDBlock = state_.flags.CISSupp =
          state_.flags.SROMTuples = state_.flags.EnableModem = 0;
      Warning("With multiple devices that are not\nidentical, ID Block is not supported.");
      idBlock_->hide();
    }
  }
}

bool TemplateData::AskOptionalParts() {
  const Answer id = Ask(kIDBlockQuestion);
  if (id == Answer::kCancel) return false;
  state_.flags.EnableIDBlock = id == Answer::kYes;
  state_.flags.ValidIDData = 0;
  if (state_.flags.EnableIDBlock) {
    if (state_.flags.CardBusDevices > 0) {
      const Answer tuples = Ask(kTuplesQuestion);
      if (tuples == Answer::kCancel) return false;
      state_.flags.CISSupp = tuples == Answer::kYes;
      state_.flags.CISDatValid = 0;
      TuplesLocationOrNone();
    }
    if (!state_.flags.EnableModem && state_.flags.DualFuncDevices == 1) AskModem();
    idBlock_->show();
  } else {
    state_.flags.CISSupp = state_.flags.SROMTuples = state_.flags.EnableModem = 0;
  }
  if (state_.flags.MagicDevices != 1) {
    state_.flags.EnableMagicMode = 0;
    return true;
  }
  const Answer magic = Ask(kMagicQuestion);
  if (magic == Answer::kCancel) return false;
  state_.flags.EnableMagicMode = magic == Answer::kYes;
  state_.flags.ValidMagicData = state_.flags.ValidMagicPswd = 0;
  if (state_.flags.EnableMagicMode) magicBlock_->show();
  return true;
}

void TemplateData::DeleteDevice() {
  DeviceList* devices = Shown();
  if (!devices || devices->empty()) return;
  const int focused = list_->focused();
  if (focused < 0 || static_cast<std::size_t>(focused) >= devices->size()) return;

  const auto at = devices->begin() + focused;
  const std::uint16_t code = (*at)->code;
  if (state_.CurrAdap == at->get()) state_.CurrAdap = nullptr;
  devices->erase(at);
  const std::size_t n = devices->size();
  list_->setRange(static_cast<int>(n));
  list_->focusItem(0);
  list_->drawView();
  list_->select();

  if (IsMagicDev(code) && state_.flags.MagicDevices > 0 && --state_.flags.MagicDevices == 0) {
    ResetMagicBlock(state_.flags, state_.CurrInfo, state_.SROMContents);
    state_.flags.EnableMagicMode = 0;  // no controller left that could use the block
    magicBlock_->hide();
  }
  if (IsCardBusDev(code)) {
    if (state_.flags.CardBusDevices > 0) --state_.flags.CardBusDevices;
    if (IsDualFuncDev(code) && state_.flags.DualFuncDevices > 0) --state_.flags.DualFuncDevices;
    if (state_.flags.DualFuncDevices == 0) {
      state_.flags.EnableModem = 0;
      state_.CurrInfo.modemTuplesOffset = 0;
      state_.CurrInfo.modemSubClass = state_.CurrInfo.modemInterface =
          state_.CurrInfo.modemSubSystemId = 0;
      state_.CurrInfo.func1Options = state_.CurrInfo.miscOptions = state_.CurrInfo.func0Options = 0;
      state_.SROMContents[kFunc1Options] = 0;
    }
    if (state_.flags.CardBusDevices == 0) state_.flags.CISSupp = state_.flags.SROMTuples = 0;
  }

  // The controllers left may all be alike again: the ID block is possible.
  const std::uint16_t first = n > 0 ? devices->front()->code : 0;
  const bool alike = n > 0 && std::all_of(devices->begin(), devices->end(),
                                          [&](const auto& d) { return d->code == first; });
  if (!state_.flags.IDSupported && alike) {
    ResetIDBlock(state_.CurrInfo, state_.SROMContents);
    state_.flags.IDSupported = 1;
    state_.flags.EnableIDBlock = Ask(kIDBlockQuestion) == Answer::kYes;
    state_.flags.ValidIDData = 0;
    if (state_.flags.EnableIDBlock) {
      idBlock_->show();
      if (state_.flags.CardBusDevices > 0) {
        const Answer tuples = Ask(kTuplesQuestion);
        if (tuples == Answer::kCancel) return;
        state_.flags.CISSupp = tuples == Answer::kYes;
        state_.flags.CISDatValid = 0;
      }
      TuplesLocationOrNone();
      if (state_.flags.DualFuncDevices > 0) AskModem();
    } else {
      state_.flags.CISSupp = 0;
    }
  }

  if (n == 1) {
    ResetMagicBlock(state_.flags, state_.CurrInfo, state_.SROMContents);
    if (state_.flags.MagicDevices > 0) {
      state_.flags.EnableMagicMode = Ask(kMagicQuestion) == Answer::kYes;
      state_.flags.ValidMagicData = state_.flags.ValidMagicPswd = 0;
      if (state_.flags.EnableMagicMode) magicBlock_->show();
    } else {
      state_.flags.EnableMagicMode = 0;
    }
  }
}

}  // namespace tessera
