// The adapter window of one controller: `DevInfoWin` ("QS6601 Info",
// "QS6800 Info", "QS6900 Info", "QS6950 Info") and the QS6700's
// `QS6700Info` with its general-purpose control byte. It shows the board's
// IEEE address (data read from a board), the selected connection type and
// the list of defined media (`TMediaListBox`); while the data may be edited
// it changes the connection type, adds, opens and deletes media, and edits
// the reset sequence and (QS6950) the PHY shutdown sequence.
//
// OpenInfoWindow runs the window for a device. The window edits the
// device's own data, as the sub-dialogs confirm it; a copy of the device's
// leaf-form state (media and PHY blocks, connection type, general-purpose
// control byte, reset and GPR sequences) taken before the window opens is
// put back after Cancel or Esc, so that these leave the device exactly as
// it was. After OK the PHY blocks are rebuilt from the MII media
// (MiiDevice::CommitPhyEdit). Without the edit flag the device is put back
// whatever closed the window: a viewer changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_tables.h"
#include "data_collection.h"
#include "data_list_box.h"
#include "dataline.h"
#include "device.h"
#include "leaf_layout.h"
#include "tv/dialog.h"
#include "utildefs.h"

namespace tessera {

inline constexpr tv::Command cmConnection = 1011;
inline constexpr tv::Command cmAddMedia = 1009;
inline constexpr tv::Command cmDeleteMedia = 1010;

// What the window takes from the editor.
struct AdapterContext {
  // The edit flag.
  bool editable = false;
  // The IEEE address of this adapter (the SROM's base address advanced by
  // its index), shown for data read from a board.
  std::optional<IeeeAddr> address;
  // Raised to format version 4 by OK (not for the QS6700).
  LeafLayout* layout = nullptr;
  // The code list dialog: the records of `codes`, named by `table`, under
  // `title`; the index picked, or nothing after Cancel.
  std::function<std::optional<std::size_t>(CodeTable table, const std::string& title,
                                           const CodeList& codes)>
      choose;
};

using MediaCollection = TVectorList<MediaList>;

// One line per media block: the name of its media code (not masked) in
// MediaNames, empty for a code without a name.
class TMediaListBox : public TDataListBox {
 public:
  using TDataListBox::TDataListBox;
  std::string getText(int item, int maxChars) const override;
};

class DevInfoWin : public tv::Dialog {
 public:
  DevInfoWin(const AdapterContext& context, std::string title, bool hasResetSeq,
             bool hasPhyShutdown);

  // Shows `device` (which must outlive the window): its media list and its
  // extra leaf bytes.
  void InitData(Device& device);
  // Copies the extra leaf bytes back into the device (the media list is
  // edited in place).
  virtual void GetData(Device& device);
  void draw(tv::Canvas& canvas) override;
  void handleEvent(tv::Event& event) override;

  TMediaListBox* MediaListBox() const { return mediaList; }

 protected:
  std::size_t ExtraBytes() const;

  const AdapterContext& context_;
  Device* device = nullptr;
  TMediaListBox* mediaList;

 private:
  void AddMedia();
  void DeleteMedia();
  void ChooseConnection();
  void EditResetSeq();
  void EditPhyShutdown();
  void RefreshList();
  std::unique_ptr<MediaCollection> shown_;
};

class QS6700Info : public DevInfoWin {
 public:
  explicit QS6700Info(const AdapterContext& context);
  void handleEvent(tv::Event& event) override;
  TDataLine* ControlLine() const { return control_; }

 private:
  TDataLine* control_;
};

// The message of a general-purpose control text that is not a hexadecimal
// byte.
inline constexpr std::string_view kControlByteMessage =
    "General Purpose Control must be between 0 and ff";

// The media codes of the model's list that no block of the device uses (a
// block uses a code when its media code ANDed with the device's mask is
// that code): references into the model's list.
CodeRefs SelNewMedia(const Device& device);

// The window's title and buttons for a device's model.
using srom::AdapterWindowKind;
AdapterWindowKind AdapterWindowOf(const Device& device);

// Opens the adapter window of `device` and runs it modally: 1 after OK,
// 0 after Cancel or Esc.
int OpenInfoWindow(Device& device, const AdapterContext& context);

}  // namespace tessera
