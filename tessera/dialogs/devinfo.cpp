/*
 * Edits one device through a modal adapter window. OpenInfoWindow copies the device's state,
 * parses the PHY blocks where the model groups them, fills the window through InitData and runs
 * it. Button commands arrive in handleEvent, whose helpers write straight into the device; the
 * extra leaf bytes instead travel through the dialog's data record and GetData. Afterwards the
 * copy is put back or the edit is kept. InitData has to run before the window is used, because the
 * handlers work on the device it stores.
 */
#include "devinfo.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "dialog_parts.h"
#include "phy_shut.h"
#include "strfmt.h"
#include "tv/button.h"
#include "tv/scroll_bar.h"
#include "tv/text_views.h"
#include "ui.h"

namespace tessera {

namespace {

// The name of `code` in a table that ends at its first record without a
// name; empty when no record has the code.
std::string_view NameOf(std::uint16_t code, CodeTable table) {
  // The search stops at the first unnamed record, so a code stored behind it is not found.
  for (const CodeAndName& record : table) {
    if (record.name.empty()) break;
    if (record.code == code) return record.name;
  }
  return {};
}

// The leaf-form state of a device, as a value: its media and PHY blocks
// (copies), connection type, extra leaf bytes and sequences.
struct DeviceCopy {
  std::uint16_t connType = 0;
  std::vector<std::uint8_t> leafExtra;
  MediaList media;
  DeviceBlocks blocks;

  static DeviceCopy Of(const Device& device) {
    DeviceCopy copy;
    copy.connType = device.connType;
    copy.leafExtra = device.leafExtra;
    // The device owns its media blocks through unique_ptr, so each is cloned; later edits to the
    // device's blocks then leave the copy untouched.
    for (const std::unique_ptr<MediaBlock>& block : device.media)
      copy.media.push_back(block->Clone());
    copy.blocks = device.GetDeviceBlocks();
    return copy;
  }

  // Puts the device back as it was; the blocks edited meanwhile and the
  // PHY blocks taken out for editing are destroyed.
  void PutBack(Device& device) {
    device.DropPhyLists();
    // Moving empties the copy's media list, so a copy can be put back only once.
    device.media = std::move(media);
    device.connType = connType;
    device.leafExtra = leafExtra;
    device.SetDeviceBlocks(blocks);
  }
};

}  // namespace

std::string TMediaListBox::getText(int item, int maxChars) const {
  const auto* media = dynamic_cast<const MediaCollection*>(list());
  // A missing list, a list of another type or a negative item gives a null block and an empty
  // line.
  MediaBlock* block = media && item >= 0 ? media->at(static_cast<std::size_t>(item)) : nullptr;
  if (!block) return {};
  std::string text(NameOf(block->GetMediaCode(), MediaNames));
  if (maxChars >= 0 && text.size() > static_cast<std::size_t>(maxChars))
    text.resize(static_cast<std::size_t>(maxChars));
  return text;
}

// ---------------------------------------------------------------------------

DevInfoWin::DevInfoWin(const AdapterContext& context, std::string title, bool hasResetSeq,
                       bool hasPhyShutdown)
    : tv::Dialog(tv::Rect(15, 3, 74, 23), std::move(title)), context_(context) {
  // context_ is a reference, so the caller's context has to live as long as the window.
  if (context.address) {
    const IeeeAddr& a = *context.address;
    insert(std::make_unique<tv::StaticText>(
        tv::Rect(2, 2, 34, 3), StrPrintf("IEEE Address : %02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1],
                                         a[2], a[3], a[4], a[5])));
  }
  insert(std::make_unique<tv::Button>(tv::Rect(39, 11, 49, 13), "O~K~", tv::cmOK));
  if (context.editable) {
    insert(std::make_unique<tv::Button>(tv::Rect(39, 8, 53, 10), "~C~onnection", cmConnection));
    insert(std::make_unique<tv::Button>(tv::Rect(39, 14, 49, 16), "~A~dd", cmAddMedia));
    insert(std::make_unique<tv::Button>(tv::Rect(39, 17, 49, 19), "~D~elete", cmDeleteMedia));
    if (hasResetSeq)
      insert(std::make_unique<tv::Button>(tv::Rect(39, 5, 56, 7), "~R~esetSeq...", cmResetSeq));
    if (hasPhyShutdown)
      insert(
          std::make_unique<tv::Button>(tv::Rect(39, 2, 56, 4), "~P~hyShutdown...", cmPhyShutdown));
  }
  insert(std::make_unique<tv::Label>(tv::Rect(1, 4, 27, 5), "Selected Connection Type", nullptr));
  // The list and its label take raw pointers while the unique_ptrs still own the views; passing
  // ownership to insert does not move the objects, so the pointers stay good.
  auto bar = std::make_unique<tv::ScrollBar>(tv::Rect(37, 11, 38, 15));
  auto list = std::make_unique<TMediaListBox>(tv::Rect(2, 11, 37, 15), bar.get());
  insert(std::make_unique<tv::Label>(tv::Rect(1, 10, 37, 11), "De~f~ined media", list.get()));
  insert(std::move(bar));
  mediaList = insert(std::move(list));
}

std::size_t DevInfoWin::ExtraBytes() const {
  return device ? static_cast<std::size_t>(device->InfoLeafSize()) : 0;
}

void DevInfoWin::InitData(Device& shownDevice) {
  device = &shownDevice;
  shown_ = std::make_unique<MediaCollection>(device->media);
  // The record: the media collection, then the extra leaf bytes.
  std::vector<std::byte> record(sizeof(tv::CollectionBase*) + ExtraBytes());
  // The record carries only the collection's address, so shown_ has to keep the collection alive.
  // With 8-byte pointers and one extra leaf byte, the record is 9 bytes long and the extra byte
  // sits at offset 8.
  tv::CollectionBase* collection = shown_.get();
  std::memcpy(record.data(), &collection, sizeof collection);
  for (std::size_t i = 0; i < ExtraBytes() && i < device->leafExtra.size(); ++i)
    record[sizeof collection + i] = static_cast<std::byte>(device->leafExtra[i]);
  setData(record);
}

// The record is sized from the shown device and the result from the target, so the loop stops at
// the shorter one; bytes that the resize adds beyond the record stay zero.
void DevInfoWin::GetData(Device& target) {
  std::vector<std::byte> record(sizeof(tv::CollectionBase*) + ExtraBytes());
  getData(record);
  const std::size_t extra = static_cast<std::size_t>(target.InfoLeafSize());
  target.leafExtra.resize(extra);
  for (std::size_t i = 0; i < extra && sizeof(tv::CollectionBase*) + i < record.size(); ++i)
    target.leafExtra[i] = std::to_integer<std::uint8_t>(record[sizeof(tv::CollectionBase*) + i]);
}

// The connection name is painted over the finished dialog and is not a view of its own, which is
// why ChooseConnection has to redraw the window.
void DevInfoWin::draw(tv::Canvas& canvas) {
  tv::Dialog::draw(canvas);
  if (!device) return;
  const std::string_view name = NameOf(device->connType, ConTypeNames);
  if (!name.empty()) canvas.writeStr(2, 5, name, mapColor(1));
}

// The list box keeps its own item count, so this must follow each change in the number of media.
void DevInfoWin::RefreshList() {
  mediaList->setRange(device ? static_cast<int>(device->media.size()) : 0);
  mediaList->drawView();
}

// Entries come back in the model's order. With a mask of 0xFF, for example, a block coded 0x0103
// uses up the entry coded 0x03.
CodeRefs SelNewMedia(const Device& device) {
  CodeRefs unused;
  if (!device.mediaNames) return unused;
  for (const CodeAndName* entry : *device.mediaNames) {
    bool used = false;
    for (const std::unique_ptr<MediaBlock>& block : device.media)
      if ((block->GetMediaCode() & device.mediaMask) == entry->code) used = true;
    if (!used) unused.push_back(entry);
  }
  return unused;
}

void DevInfoWin::AddMedia() {
  if (!device->mediaNames || device->media.size() >= device->mediaNames->size()) {
    Error("All media have been used");
    return;
  }
  const CodeRefs available = SelNewMedia(*device);
  if (!context_.choose) return;
  // The choice is an index into the unused entries, not into the model's list: if only the first
  // of four names is used, choice 0 adds the second.
  const std::optional<std::size_t> choice =
      context_.choose(MediaNames, "Available Media", available);
  if (!choice || *choice >= available.size()) return;
  std::unique_ptr<MediaBlock> block =
      device->DefMedData(static_cast<std::uint8_t>(available[*choice]->code & 0xFF));
  if (!block || !device->OpenMediaWin(block.get())) return;  // a cancelled block is freed
  device->media.push_back(std::move(block));
  RefreshList();
}

void DevInfoWin::DeleteMedia() {
  if (device->media.empty()) return;
  const int focused = mediaList->focused();
  if (focused < 0 || static_cast<std::size_t>(focused) >= device->media.size()) return;
  // The block goes with its records; what the PHY blocks hold are copies.
  device->media.erase(device->media.begin() + focused);
  RefreshList();
  mediaList->focusItem(0);
  mediaList->drawView();
}

void DevInfoWin::ChooseConnection() {
  if (!device->connTypes || !context_.choose) return;
  const std::optional<std::size_t> choice =
      context_.choose(ConTypeNames, "Choose Connection Type", *device->connTypes);
  if (!choice || *choice >= device->connTypes->size()) return;
  // Written to the device at once; if the window is cancelled, OpenInfoWindow restores the old
  // type from its copy.
  device->connType = (*device->connTypes)[*choice]->code;
  drawView();
}

void DevInfoWin::EditResetSeq() {
  ResetSeqWin dialog(context_.editable);
  SeqWords words = NULL_ARRAY;
  device->GetResetSeq(words);
  dialog.setData(words, device->GetResetSeqLen());
  if (RunModal(dialog) == tv::cmCancel) return;
  const std::uint8_t n = dialog.getData(words);
  device->SetResetSeq(words, n);
  device->SetResetSeqLen(n);
}

// The sequence and its states are stored together once at least one state
// is ticked: the dialog shown again after the message holds what was
// entered, and Cancel there leaves the device's sequence as it was.
void DevInfoWin::EditPhyShutdown() {
  PhyShutDownWin dialog(context_.editable);
  SeqWords words = NULL_ARRAY;
  device->GetGPRSeq(words);
  std::uint8_t n = device->GetGPRSeqLen();
  std::uint16_t mask = device->GetGPRMask();
  for (;;) {
    dialog.setData(words, n);
    dialog.States()->setValue(dialog.GetFlagMask(mask));
    if (RunModal(dialog) == tv::cmCancel) return;
    // Reset first, so that a shorter entry leaves no elements of a longer one before it.
    words = NULL_ARRAY;
    n = dialog.getData(words);
    dialog.Line()->select();
    // Starting from zero keeps states ticked in an earlier pass out of the test below.
    mask = 0;
    dialog.SetFlagMask(&mask, dialog.States()->value());
    if (mask != 0) break;
    Error("Must apply GPR Sequence at least at one state");
  }
  device->SetGPRSeq(words, n);
  device->SetGPRSeqLen(n);
  device->SetGPRMask(static_cast<std::uint8_t>(mask & 0xFF));
}

void DevInfoWin::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if (!device) return;
  // Without the edit flag no command changes anything here, yet selecting a list item still opens
  // its medium.
  if (event.what == tv::evCommand && context_.editable) {
    switch (event.message.command) {
      case cmAddMedia:
        AddMedia();
        break;
      case cmDeleteMedia:
        DeleteMedia();
        break;
      case cmConnection:
        ChooseConnection();
        break;
      case cmResetSeq:
        EditResetSeq();
        break;
      case cmPhyShutdown:
        EditPhyShutdown();
        break;
      default:
        break;
    }
  } else if (event.what == tv::evBroadcast && event.message.command == tv::cmListItemSelected &&
             !device->media.empty()) {
    const int focused = mediaList->focused();
    // The result is not needed, because the block already belongs to the device whether or not its
    // window is confirmed.
    if (focused >= 0 && static_cast<std::size_t>(focused) < device->media.size())
      device->OpenMediaWin(device->media[static_cast<std::size_t>(focused)].get());
    mediaList->drawView();
  }
  clearEvent(event);
}

// ---------------------------------------------------------------------------

QS6700Info::QS6700Info(const AdapterContext& context)
    : DevInfoWin(context, "QS6700 Info", true, false) {
  // The base constructor has already inserted the media list, so this line comes after it, in the
  // order of InitData's record: collection address first, then the extra bytes.
  auto line = std::make_unique<TDataLine>(context.editable, tv::Rect(2, 8, 15, 9), 2, 16);
  line->SetField(FieldRule("General Purpose Control").RefusedWith(kControlByteMessage));
  InsertLabel(*this, context.editable, tv::Rect(1, 7, 40, 8), "~G~eneral Purpose Control",
              line.get());
  control_ = insert(std::move(line));
}

void QS6700Info::handleEvent(tv::Event& event) {
  // The text is checked before the base class sees cmOK. Clearing the event after a refusal keeps
  // the window open with the focus on the line.
  if (event.what == tv::evCommand && event.message.command == tv::cmOK && context_.editable &&
      control_->Refuse()) {
    clearEvent(event);
    return;
  }
  DevInfoWin::handleEvent(event);
}

// ---------------------------------------------------------------------------

AdapterWindowKind AdapterWindowOf(const Device& device) {
  return device.Row().adapterWindow;
}

int OpenInfoWindow(Device& device, const AdapterContext& context) {
  const AdapterWindowKind kind = AdapterWindowOf(device);
  // The copy has to be taken before ParsePhyBlocks, so that it holds the blocks as they were
  // before editing began.
  DeviceCopy saved = DeviceCopy::Of(device);
  const bool mii = kind.phyGrouping;
  if (mii) device.ParsePhyBlocks();
  std::unique_ptr<DevInfoWin> window;
  if (kind.qs6700)
    window = std::make_unique<QS6700Info>(context);
  else
    window = std::make_unique<DevInfoWin>(context, kind.title, kind.resetSeq, kind.phyShutdown);
  window->InitData(device);
  // A viewer's focus goes to the media list, whose media open read-only.
  if (mii && !context.editable) window->MediaListBox()->select();
  const bool confirmed = RunModal(*window) != tv::cmCancel;
  // A viewer who confirms still gets 1, although the device is put back.
  if (!confirmed || !context.editable) {
    // The window goes first because its collection refers to the device's media, which PutBack
    // replaces.
    window.reset();
    saved.PutBack(device);
    return confirmed ? 1 : 0;
  }
  if (mii) {
    if (!kind.qs6700 && context.layout) RaiseMinFormat(*context.layout, 4);
    // GetData reads the views, so it must run before the window is destroyed; the window in turn
    // is gone before CommitPhyEdit changes the device it showed.
    window->GetData(device);
    window.reset();
    device.CommitPhyEdit();
  }
  return 1;
}

}  // namespace tessera
