#include "header_window.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "dataline.h"
#include "dev.h"
#include "device_list.h"
#include "model_ui.h"
#include "rom_app.h"
#include "strfmt.h"
#include "template_files.h"
#include "tv/desktop.h"
#include "tv/scroll_bar.h"
#include "tv/text_views.h"
#include "ui.h"

THeaderData* frmHeaderData = nullptr;
Device* CurrAdap = nullptr;
int CurrAdapIndx = 0;
int Choice = 0;

// The window's data record is the header record itself.
static_assert(std::is_trivially_copyable_v<RomStr>);

namespace {

constexpr const char* kIDBlockQuestion =
    "Will Sub-System Vendor ID and Sub-System ID be supported on this SROM ?";
constexpr const char* kTuplesQuestion = "Would you like to have tuples ?";
constexpr const char* kMagicQuestion = "Will Magic Mode be supported on this SROM ?";

// Image bytes that the template questions use as state: the address space
// of the CIS pointer (byte 4) and the modem function bit (byte 14).
constexpr std::size_t kCisSpaceByte = 4;
constexpr std::size_t kFunc1Byte = 14;

Answer Ask(const char* question) {
  return CurrentModelUi().AskInformation(question);
}

}  // namespace

void RemoveHeaderWindow() {
  THeaderData* window = frmHeaderData;
  frmHeaderData = nullptr;
  if (window && window->owner()) window->owner()->destroy(window);
}

// ---------------------------------------------------------------------------
// The header window.

THeaderData::THeaderData() : tv::Dialog(tv::Rect(0, 0, 80, 23), "SROM") {
  options |= tv::ofCentered;
  flags &= static_cast<std::uint8_t>(~(tv::wfMove | tv::wfClose));
  const std::size_t count = CurrInfo.devices ? CurrInfo.devices->size() : 0;

  insert(std::make_unique<tv::Label>(
      tv::Rect(1, 3, 32, 4), StrPrintf("SROM Format Version : %02x ", CurrInfo.formatVersion),
      nullptr));
  if (DataMode == 1) {
    insert(std::make_unique<tv::Label>(
        tv::Rect(1, 6, 30, 7), count == 1 ? "IEEE Network Address" : "IEEE Network Base Address",
        nullptr));
    const IeeeAddr& a = CurrInfo.ieeeAddress;
    insert(std::make_unique<tv::Label>(
        tv::Rect(1, 7, 30, 8),
        StrPrintf("%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4], a[5]), nullptr));
  }
  idBlock_ =
      insert(std::make_unique<tv::Button>(tv::Rect(60, 10, 72, 12), "~I~D Block", cmIDBlock));
  magicBlock_ =
      insert(std::make_unique<tv::Button>(tv::Rect(60, 18, 75, 20), "~M~agic Block", cmMagicBlock));
  idBlock_->hide();
  magicBlock_->hide();
  if (count > 0) {
    if (EnableIDBlock) idBlock_->show();
    if (EnableMagicMode) magicBlock_->show();
  }
  insert(std::make_unique<tv::Label>(tv::Rect(2, 9, 39, 10), "~A~dapters sharing SROM", nullptr));
  auto* bar = insert(std::make_unique<tv::ScrollBar>(tv::Rect(55, 10, 56, 17)));
  list_ = insert(std::make_unique<TDevListBox>(tv::Rect(2, 10, 55, 17), bar));
  list_->select();
}

THeaderData::~THeaderData() {
  if (frmHeaderData == this) frmHeaderData = nullptr;
}

void THeaderData::SetInfo(const RomStr& info) {
  shown_ = info.devices ? std::make_unique<DeviceCollection>(*info.devices) : nullptr;
  list_->newList(shown_.get());
}

void THeaderData::GetInfo(RomStr& info) const {
  info.devices = Shown();
}

void THeaderData::setData(std::span<const std::byte> record) {
  if (record.size() < sizeof(RomStr)) return;
  RomStr info;
  std::memcpy(&info, record.data(), sizeof info);
  SetInfo(info);
}

void THeaderData::getData(std::span<std::byte> record) {
  if (record.size() < sizeof(RomStr)) return;
  RomStr info;
  std::memcpy(&info, record.data(), sizeof info);
  GetInfo(info);
  std::memcpy(record.data(), &info, sizeof info);
}

void THeaderData::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if (event.what == tv::evBroadcast && event.message.command == tv::cmListItemSelected) {
    clearEvent(event);
    DeviceList* devices = Shown();
    const int focused = list_->focused();
    if (!devices || focused < 0 || static_cast<std::size_t>(focused) >= devices->size()) return;
    CurrAdap = (*devices)[static_cast<std::size_t>(focused)].get();
    CurrAdapIndx = focused;
    if (CurrAdap) CurrAdap->OpenInfoWin();
    list_->drawView();
  } else if (event.what == tv::evCommand) {
    // A hidden button keeps its hot key; only a shown one runs its command.
    if (event.message.command == cmIDBlock) {
      clearEvent(event);
      if (idBlock_->visible() && SROMApp) SROMApp->NotAvailable("ID Block");
    } else if (event.message.command == cmMagicBlock) {
      clearEvent(event);
      if (magicBlock_->visible() && SROMApp) SROMApp->NotAvailable("Magic Block");
    }
  }
}

// ---------------------------------------------------------------------------
// The template window.

TemplateData::TemplateData() {
  insert(std::make_unique<tv::Button>(tv::Rect(2, 19, 12, 21), "~A~dd", cmAddDevice));
  insert(std::make_unique<tv::Button>(tv::Rect(16, 19, 26, 21), "~D~elete", cmDeleteDevice));
  list_->select();
}

void TemplateData::handleEvent(tv::Event& event) {
  THeaderData::handleEvent(event);
  if (event.what != tv::evCommand) return;
  if (event.message.command == cmAddDevice) {
    clearEvent(event);
    AddDevice();
  } else if (event.message.command == cmDeleteDevice) {
    clearEvent(event);
    DeleteDevice();
  }
}

void TemplateData::AskTuplesLocation() {
  // Tuples in the SROM need a 4K part.
  BigSROM = ::AskTuplesLocation(SROMContents, CurrInfo) ? 1 : 0;
}

void TemplateData::TuplesLocationOrNone() {
  if (CISSupp) {
    AskTuplesLocation();
  } else {
    SROMTuples = 0;
    SROMContents[kCisSpaceByte] = 0;
    CurrInfo.cisLow = 0;
  }
}

void TemplateData::AskModem() {
  if (!::AskModem(SROMContents)) return;
  CurrInfo.modemTuplesOffset = 0;
  CurrInfo.modemSubClass = CurrInfo.modemInterface = CurrInfo.modemSubSystemId = 0;
  CurrInfo.func1Options = 0;
}

bool TemplateData::AskDeviceNumber(const DeviceList& devices, int& number) {
  std::unique_ptr<TDataForm> form = SROMApp->makeView<TDataForm>(
      2, 10, "Device Number", "Enter device number (decimal) for board.");
  if (!form) return false;
  for (;;) {
    form->GetDataLine()->select();
    if (SROMApp->execView(*form) != tv::cmOK) return false;
    if (form->IsNull()) {
      Error("A device number must be entered");
      continue;
    }
    std::uint8_t value = 0;
    form->getData(std::as_writable_bytes(std::span(&value, 1)));
    // The line lets signs and other punctuation through, which would read as
    // some other number: only digits make a device number.
    const std::string& text = form->GetDataLine()->text();
    const bool digits =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || value >= 32) {
      Error("Device number must be between 0 and 31");
      continue;
    }
    const bool used = std::any_of(devices.begin(), devices.end(), [&](const auto& device) {
      return device && GetDevNum(device->handle) == value;
    });
    if (used) {
      Error("Device number already used. Enter again.");
      continue;
    }
    number = value;
    return true;
  }
}

void TemplateData::AddDevice() {
  DeviceList* devices = Shown();
  if (!devices || !SROMApp) return;

  // The model.
  {
    std::unique_ptr<CodeNamesList> codes =
        SROMApp->makeView<CodeNamesList>(DeviceNames, "Available Devices");
    if (!codes) return;
    codes->SetCodes(DeviceCodes);
    if (SROMApp->execView(*codes) != cmChoose) return;
  }
  if (Choice < 0 || static_cast<std::size_t>(Choice) >= PreDefDevs.size()) return;

  // The device number, then the controller.
  int number = 0;
  if (!AskDeviceNumber(*devices, number)) return;
  std::unique_ptr<Device> device =
      MakeDevice(PreDefDevs[static_cast<std::size_t>(Choice)]->code, 0);
  if (!device) return;
  device->SetDefault();
  device->handle = SetDevNum(device->handle, number);
  const std::uint16_t code = device->code;
  devices->push_back(std::move(device));
  list_->setRange(static_cast<int>(devices->size()));
  list_->drawView();
  list_->select();
  CountControllerKind(code);

  // What several controllers on one SROM cannot have.
  const std::size_t n = devices->size();
  if (n == 2 && MagicDevices > 0) {
    ResetMagicBlock(CurrInfo, SROMContents);
    EnableMagicMode = 0;
    Warning("With multiple devices Magic Mode.\nis not supported.");
    magicBlock_->hide();
  }
  if (n >= 2 && IDSupported && EnableIDBlock) {
    const std::uint16_t first = devices->front()->code;
    const bool differ = std::any_of(devices->begin(), devices->end(),
                                    [&](const auto& d) { return d->code != first; });
    if (differ) {
      ResetIDBlock(CurrInfo, SROMContents);
      IDSupported = EnableIDBlock = CISSupp = SROMTuples = EnableModem = 0;
      Warning("With multiple devices that are not\nidentical, ID Block is not supported.");
      idBlock_->hide();
    }
  }

  // The first controller of a new template decides the optional parts.
  if (n != 1 || DataMode != 2) return;
  const Answer id = Ask(kIDBlockQuestion);
  if (id == Answer::kCancel) return;
  EnableIDBlock = id == Answer::kYes;
  ValidIDData = 0;
  if (EnableIDBlock) {
    if (CardBusDevices > 0) {
      const Answer tuples = Ask(kTuplesQuestion);
      if (tuples == Answer::kCancel) return;
      CISSupp = tuples == Answer::kYes;
      CISDatValid = 0;
      TuplesLocationOrNone();
    }
    if (!EnableModem && DualFuncDevices == 1) AskModem();
    idBlock_->show();
  } else {
    CISSupp = SROMTuples = EnableModem = 0;
  }
  if (MagicDevices != 1) {
    EnableMagicMode = 0;
    return;
  }
  const Answer magic = Ask(kMagicQuestion);
  if (magic == Answer::kCancel) return;
  EnableMagicMode = magic == Answer::kYes;
  ValidMagicData = ValidMagicPswd = 0;
  if (EnableMagicMode) magicBlock_->show();
}

void TemplateData::DeleteDevice() {
  DeviceList* devices = Shown();
  if (!devices || devices->empty()) return;
  const int focused = list_->focused();
  if (focused < 0 || static_cast<std::size_t>(focused) >= devices->size()) return;

  const auto at = devices->begin() + focused;
  const std::uint16_t code = (*at)->code;
  if (CurrAdap == at->get()) CurrAdap = nullptr;
  devices->erase(at);
  const std::size_t n = devices->size();
  list_->setRange(static_cast<int>(n));
  list_->focusItem(0);
  list_->drawView();
  list_->select();

  if (IsMagicDev(code) && MagicDevices > 0 && --MagicDevices == 0) {
    ResetMagicBlock(CurrInfo, SROMContents);
    EnableMagicMode = 0;  // no controller left that could use the block
    magicBlock_->hide();
  }
  if (IsCardBusDev(code)) {
    if (CardBusDevices > 0) --CardBusDevices;
    if (IsDualFuncDev(code) && DualFuncDevices > 0) --DualFuncDevices;
    if (DualFuncDevices == 0) {
      EnableModem = 0;
      CurrInfo.modemTuplesOffset = 0;
      CurrInfo.modemSubClass = CurrInfo.modemInterface = CurrInfo.modemSubSystemId = 0;
      CurrInfo.func1Options = CurrInfo.miscOptions = CurrInfo.func0Options = 0;
      SROMContents[kFunc1Byte] = 0;
    }
    if (CardBusDevices == 0) CISSupp = SROMTuples = 0;
  }

  // The controllers left may all be alike again: the ID block is possible.
  const std::uint16_t first = n > 0 ? devices->front()->code : 0;
  const bool alike = n > 0 && std::all_of(devices->begin(), devices->end(),
                                          [&](const auto& d) { return d->code == first; });
  if (!IDSupported && alike) {
    ResetIDBlock(CurrInfo, SROMContents);
    IDSupported = 1;
    EnableIDBlock = Ask(kIDBlockQuestion) == Answer::kYes;
    ValidIDData = 0;
    if (EnableIDBlock) {
      idBlock_->show();
      if (CardBusDevices > 0) {
        const Answer tuples = Ask(kTuplesQuestion);
        if (tuples == Answer::kCancel) return;
        CISSupp = tuples == Answer::kYes;
        CISDatValid = 0;
      }
      TuplesLocationOrNone();
      if (DualFuncDevices > 0) AskModem();
    } else {
      CISSupp = 0;
    }
  }

  if (n == 1) {
    ResetMagicBlock(CurrInfo, SROMContents);
    if (MagicDevices > 0) {
      EnableMagicMode = Ask(kMagicQuestion) == Answer::kYes;
      ValidMagicData = ValidMagicPswd = 0;
      if (EnableMagicMode) magicBlock_->show();
    } else {
      EnableMagicMode = 0;
    }
  }
}

// ---------------------------------------------------------------------------
// The code list dialog.

CodeNamesList::CodeNamesList(const std::vector<CodeAndName>& table, std::string title)
    : tv::Dialog(tv::Rect(12, 9, 60, 24), std::move(title)) {
  options |= tv::ofCentered;
  flags &= static_cast<std::uint8_t>(~tv::wfClose);
  auto* bar = insert(std::make_unique<tv::ScrollBar>(tv::Rect(45, 2, 46, 10)));
  list_ = insert(std::make_unique<CodeListBox>(tv::Rect(2, 2, 45, 10), bar, table));
  insert(std::make_unique<tv::Button>(tv::Rect(10, 12, 20, 14), "C~h~oose", cmChoose));
  insert(std::make_unique<tv::Button>(tv::Rect(25, 12, 35, 14), "~C~ancel", tv::cmCancel));
  list_->select();
}

void CodeNamesList::SetCodes(const CodeList& codes) {
  shown_ = std::make_unique<CodeCollection>(codes);
  list_->newList(shown_.get());
}

void CodeNamesList::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if ((event.what == tv::evCommand && event.message.command == cmChoose) ||
      (event.what == tv::evBroadcast && event.message.command == tv::cmListItemSelected)) {
    clearEvent(event);
    const int focused = list_->focused();
    if (!shown_ || focused < 0 || static_cast<std::size_t>(focused) >= shown_->count()) return;
    Choice = focused;
    endModal(cmChoose);
  }
}

// ---------------------------------------------------------------------------
// The commands that put a header window on the desktop.

void ROMApp::ROMHeader() {
  enableCommands(dataCommands);
  RemoveHeaderWindow();
  std::unique_ptr<THeaderData> window = makeView<THeaderData>();
  if (!window) return;
  window->SetInfo(CurrInfo);
  frmHeaderData = insertWindow(std::move(window));
}

void ROMApp::CreateTemplate() {
  CardBusDevices = DualFuncDevices = MagicDevices = 0;
  BigSROM = 0;
  IDSupported = 1;
  // A new template carries no optional part until the questions of its
  // first controller say so: nothing of the previous data's flags or image
  // may reach it.
  EnableIDBlock = ValidIDData = CISSupp = CISDatValid = SROMTuples = 0;
  EnableMagicMode = ValidMagicData = ValidMagicPswd = 0;
  SROMContents.fill(0);
  enableCommands(dataCommands);
  disableCommands(deviceCommands);
  if (CurrInfo.devices && !CurrInfo.devices->empty()) ClearDevList();
  InitROMInfo(CurrInfo);
  CurrInfo.formatVersion = 4;
  RemoveHeaderWindow();
  DataMode = 2;
  CurrAdap = nullptr;
  TemplateList.clear();
  CurrInfo.devices = &TemplateList;
  std::unique_ptr<TemplateData> window = makeView<TemplateData>();
  if (!window) return;
  window->SetInfo(CurrInfo);
  frmHeaderData = insertWindow(std::move(window));
}
