// The media information dialogs ("Media Info"): one medium of an adapter,
// in the dialog its family's row shapes (MediaDialogModel), showing one of
// three forms chosen from the block when the dialog is built:
//
//   MII form  an MII medium (codes 9-17) of the QS6700, QS6800, QS6900 and
//             QS6950: the Nway advertisement, TTM and Nway-only flags, and
//             the way to the PHY dialog of the medium's PHY. The PHY
//             identity travels in two hidden lines, never shown.
//   SIA form  any other medium of the QS6601, QS6800, QS6900 and QS6950:
//             the EXT flag with the CSR13, CSR14 and CSR15 values and (not
//             the QS6601) the general purpose port control and data words.
//   GPR form  any other medium of the QS6700: the general purpose data
//             byte, the media sense bit number and the command field flags.
//
// Values move between the block and the controls only through setData and
// getData, control by control; the block changes only after O~K~ (a
// QS6900 or QS6950 keeps the Nway-only flag in the block while the dialog
// is open, Co~m~mand... stores the command word it confirms, and Phy
// ~I~nfo... edits and adds PHY blocks of the device's PHY work list: all of
// it is put back when the dialog is cancelled). While the edit
// flag is clear the dialog only shows the block: every line and check box
// is disabled, there is no O~K~ or ~C~ancel, and Esc closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_fields.h"
#include "controller_models.h"
#include "dataline.h"
#include "device.h"
#include "leaf_layout.h"
#include "media_block.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/dialog.h"
#include "tv/text_views.h"

namespace tessera {

// The button of the media dialogs that opens the PHY dialog of an MII
// medium; the one of a SYM medium's command fields (cmCommand) comes with
// that dialog.
inline constexpr tv::Command cmPhyInfo = 1015;

// What a media dialog reads and changes beyond its block and its device.
struct MediaWinContext {
  // The edit flag when the dialog is built: clear, the dialog is a viewer.
  bool editable = false;
  // The layout of the data being edited: a QS6700 medium confirmed as an
  // extended block raises its MinFormat to 4. None: nothing is raised.
  LeafLayout* layout = nullptr;
  // Opens the command fields dialog on a SYM medium (the Co~m~mand...
  // button of a QS6900 or QS6950 SIA form); it edits the block's command
  // word itself when it is confirmed. Unset: the button opens nothing.
  std::function<void(MediaBlock&)> openCommandFields;
};

// What tells the media dialogs of the families apart: the family row's
// media dialog.
using srom::MediaDialogModel;

class TMediaInfo : public tv::Dialog {
 public:
  enum class Form { kMii, kSia, kGpr };

  TMediaInfo(const MediaDialogModel& model, Device& device, MediaBlock& block,
             const MediaWinContext& context);
  ~TMediaInfo() override;

  using tv::Dialog::getData;
  using tv::Dialog::setData;
  // Shows the block in the controls.
  virtual void setData(MediaBlock* block);
  // Stores the controls in the block (after O~K~); may ask for a PHY
  // address or number again when the one held is out of range.
  virtual void getData(MediaBlock* block);
  void handleEvent(tv::Event& event) override;
  void draw(tv::Canvas& canvas) override;

  Form form() const { return form_; }
  // Shows the controls that the EXT and Nway-only states call for (what
  // draw does before it draws).
  void ShowStateViews();

 private:
  void BuildMii();
  void BuildSia();
  void BuildGpr();
  void AddOkCancel(const tv::Rect& ok, const tv::Rect& cancel);
  void AddMediumLabel(int right);
  // A one-item check box, disabled while the edit flag is clear.
  tv::CheckBoxes* AddBox(const tv::Rect& bounds, std::string item, bool alwaysDisabled = false);
  // A data line that the dialog keeps; inserted later by Insert.
  TDataLine* MakeLine(const tv::Rect& bounds, std::size_t maxLen, std::uint16_t base);
  TDataLine* Insert(TDataLine* line);
  tv::Label* AddLabel(const tv::Rect& bounds, std::string editText, std::string viewText,
                      tv::View* link);

  void SetMiiData(MediaBlock& block);
  void SetSiaData(MediaBlock& block);
  void SetGprData(MediaBlock& block);
  void GetMiiData(MediaBlock& block);
  void GetSiaData(MediaBlock& block);
  void GetGprData(MediaBlock& block);
  // False after the message of the check that O~K~ fails.
  bool ConfirmOk();
  // Follows the Nway-only box (MII) or the EXT box (SIA).
  void FollowBoxes();
  // Opens the PHY dialog of the medium's PHY (Phy ~I~nfo...).
  void OpenPhyOfMedium();
  // Asks for a PHY address or number in 0-1f until one is given or the
  // form is cancelled; `value` keeps what it was after a cancel.
  void Correct(std::uint8_t& value, const char* title, const char* text, const char* empty);

  const MediaDialogModel& model_;
  Device& device_;
  MediaBlock& block_;
  MediaWinContext context_;
  bool editable_;
  Form form_;
  bool extState_ = false;  // SIA: the EXT state

  // Lines made before they are inserted (a label links to its line first);
  // the one PHY line that is never inserted stays here.
  std::vector<std::unique_ptr<TDataLine>> pending_;

  // MII form.
  TDataLine* phyAddrLine_ = nullptr;
  TDataLine* phyNumLine_ = nullptr;
  bool externalBoxShown_ = false;  // the External MII Phy box is part of the dialog
  tv::CheckBoxes* externalBox_ = nullptr;
  tv::CheckBoxes* nwayAdvBox_ = nullptr;
  tv::CheckBoxes* ttmBox_ = nullptr;
  tv::CheckBoxes* extendedBox_ = nullptr;
  tv::CheckBoxes* nwayOnlyBox_ = nullptr;
  tv::Button* phyInfoButton_ = nullptr;
  // SIA form.
  tv::CheckBoxes* extBox_ = nullptr;
  tv::Label* noSiaLabel_ = nullptr;
  std::vector<tv::View*> csrViews_;  // the CSR labels and lines
  TDataLine* csrLines_[3] = {nullptr, nullptr, nullptr};
  TDataLine* gppcLine_ = nullptr;
  TDataLine* gppdLine_ = nullptr;
  // GPR form.
  TDataLine* gpdLine_ = nullptr;
  TDataLine* senseLine_ = nullptr;
  tv::CheckBoxes* commandBoxes_ = nullptr;
};

// The dialog of each family by name: its row's media dialog.
class QS6601MediaInfo final : public TMediaInfo {
 public:
  QS6601MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context);
};
class QS6700MediaInfo final : public TMediaInfo {
 public:
  QS6700MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context);
};
class QS6800MediaInfo final : public TMediaInfo {
 public:
  QS6800MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context);
};
class QS6900MediaInfo final : public TMediaInfo {
 public:
  QS6900MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context);
};
class QS6950MediaInfo final : public TMediaInfo {
 public:
  QS6950MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context);
};

// The media dialog of the device's family for the block.
std::unique_ptr<TMediaInfo> MakeMediaInfo(Device& device, MediaBlock& block,
                                          const MediaWinContext& context);

// A model's OpenMediaWin: builds the dialog, shows the block, moves the
// focus once to the next control and runs it modally on the desktop. 1
// after O~K~ (the block holds the dialog's values), 0 after ~C~ancel or Esc
// (the block and the device's PHY work list are as they were, also after
// the dialogs of Co~m~mand... and Phy ~I~nfo... were confirmed) or when no
// dialog could be shown.
int OpenMediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context);

}  // namespace tessera
