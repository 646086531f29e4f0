#include "srom_chooser.h"

#include <algorithm>

#include "dev.h"
#include "header_window.h"
#include "model_ui.h"
#include "rom_app.h"
#include "srom_list.h"
#include "strfmt.h"
#include "switch.h"
#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/scroll_bar.h"
#include "ui.h"

DeviceList* ChosenSROM = nullptr;

std::string_view ItemName(std::uint16_t code, const std::vector<CodeAndName>& table) {
  for (const CodeAndName& record : table) {
    if (record.name.empty()) break;
    if (record.code == code) return record.name;
  }
  return {};
}

void ClearDevList() {
  if (!CurrInfo.devices) return;
  for (const std::unique_ptr<Device>& device : *CurrInfo.devices)
    if (device) device->ClearInfo();
}

namespace {

// The text of an item, cut to what the list has room for.
std::string Cut(std::string text, int maxChars) {
  if (maxChars >= 0 && text.size() > static_cast<std::size_t>(maxChars))
    text.resize(static_cast<std::size_t>(maxChars));
  return text;
}

}  // namespace

std::string TSROMListBox::getText(int item, int maxChars) const {
  const auto* sroms = dynamic_cast<const SROMCollection*>(list());
  const DeviceList* srom = sroms && item >= 0 ? sroms->at(static_cast<std::size_t>(item)) : nullptr;
  if (!srom || srom->empty() || !srom->front()) return {};
  const Device& first = *srom->front();
  if (srom->size() == 1)
    return Cut(StrPrintf("%s BUS %d DEV_NUM %d", first.name, GetBusNum(first.handle),
                         GetDevNum(first.handle)),
               maxChars);
  return Cut(
      StrPrintf("%d Devices on Bus %d", static_cast<int>(srom->size()), GetBusNum(first.handle)),
      maxChars);
}

std::string TDevListBox::getText(int item, int maxChars) const {
  const auto* devices = dynamic_cast<const DeviceCollection*>(list());
  const Device* device =
      devices && item >= 0 ? devices->at(static_cast<std::size_t>(item)) : nullptr;
  if (!device) return {};
  if (DataMode == 1)
    return Cut(StrPrintf("%s BUS %d DEVICE_NUM %d", device->name, GetBusNum(device->handle),
                         GetDevNum(device->handle)),
               maxChars);
  return Cut(StrPrintf("%s DEVICE_NUM %d", device->name, GetDevNum(device->handle)), maxChars);
}

CodeListBox::CodeListBox(const tv::Rect& bounds, tv::ScrollBar* vScrollBar,
                         const std::vector<CodeAndName>& table)
    : TDataListBox(bounds, vScrollBar), table_(&table) {}

std::string CodeListBox::getText(int item, int maxChars) const {
  const auto* codes = dynamic_cast<const CodeCollection*>(list());
  const CodeAndName* record =
      codes && item >= 0 ? codes->at(static_cast<std::size_t>(item)) : nullptr;
  if (!record) return {};
  return Cut(std::string(ItemName(record->code, *table_)), maxChars);
}

TSROMList::TSROMList() : tv::Dialog(tv::Rect(15, 3, 75, 20), "Available SROMs") {
  options |= tv::ofCentered;
  flags &= static_cast<std::uint8_t>(~tv::wfClose);
  auto* bar = insert(std::make_unique<tv::ScrollBar>(tv::Rect(55, 5, 56, 12)));
  list_ = insert(std::make_unique<TSROMListBox>(tv::Rect(5, 5, 55, 12), bar));
  insert(std::make_unique<tv::Button>(tv::Rect(19, 13, 27, 15), "Ch~o~ose", cmChoose));
  insert(std::make_unique<tv::Button>(tv::Rect(29, 13, 37, 15), "~C~ancel", tv::cmCancel));
  list_->select();
}

void TSROMList::SetList(std::vector<DeviceList>& sroms) {
  shown_ = std::make_unique<SROMCollection>(sroms);
  list_->newList(shown_.get());
}

void TSROMList::Choose() {
  if (!shown_) return;
  const int focused = list_->focused();
  DeviceList* srom = focused >= 0 ? shown_->at(static_cast<std::size_t>(focused)) : nullptr;
  if (!srom || srom->empty() || !srom->front()) return;  // nothing to choose
  ChosenSROM = srom;
  ChosenDev = srom->front().get();
  endModal(cmChoose);
}

void TSROMList::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if ((event.what == tv::evCommand && event.message.command == cmChoose) ||
      (event.what == tv::evBroadcast && event.message.command == tv::cmListItemSelected)) {
    clearEvent(event);
    Choose();
  }
}

namespace {

// The SROM as Read Device reads it.
SromImage ReadBuffer{};

// Read Device has failed after the previous data was given up (its leaves
// cleared, the record reset, the flags and BigSROM taken by the read): the
// editor holds no data any more. The header window, which would show
// controllers without their leaves, leaves the desktop, and the commands
// that rebuild, save or write the data are disabled until data is shown
// again.
void DropCurrentData(ROMApp& app) {
  ClearDevList();
  InitROMInfo(CurrInfo);
  RemoveHeaderWindow();
  app.disableCommands(app.dataCommands);
  app.disableCommands(app.deviceCommands);
}

}  // namespace

void ROMApp::ChooseSROM() {
  std::unique_ptr<TSROMList> chooser = makeView<TSROMList>();
  if (!chooser) return;
  if (SROMList.empty()) {
    if (!StartMachine()) return;
    if (!InitSROMList()) return;
  }
  chooser->SetList(SROMList);
  if (execView(*chooser) != cmChoose) return;
  chooser.reset();
  if (!ChosenSROM) return;
  sromChosen = true;
  DataMode = 1;

  DeviceList& chosen = *ChosenSROM;
  CountDeviceKinds(chosen);
  if (CurrInfo.devices && !CurrInfo.devices->empty()) ClearDevList();
  InitROMInfo(CurrInfo);

  // An SROM whose CRCs are wrong ends the command here: its contents are not
  // trusted, not even for the IEEE address of the legacy layout.
  if (!GetROMCont(ReadBuffer)) {
    DropCurrentData(*this);
    return;
  }
  CurrInfo.devices = &chosen;
  if (!GetROMForm(ReadBuffer, CurrInfo)) {
    if (!EditFlag()) {
      RemoveHeaderWindow();
      if (Prompt("SROM cannot be parsed. Do you want to save its image to disk ?")) SaveROM();
      DropCurrentData(*this);
      return;
    }
    Warning("Setting adapter info to default.");
    // The board keeps its IEEE address: its bytes passed the CRC check even
    // where the decoding stopped before it reached them.
    std::copy_n(ReadBuffer.begin() + 20, CurrInfo.ieeeAddress.size(), CurrInfo.ieeeAddress.begin());
    CurrInfo.formatVersion = 4;
    CurrInfo.controllerCount = static_cast<std::uint8_t>(chosen.size());
    for (const std::unique_ptr<Device>& device : chosen) device->SetDefault();
  }

  enableCommands(deviceCommands);
  SROMContents = ReadBuffer;
  ROMHeader();
}
