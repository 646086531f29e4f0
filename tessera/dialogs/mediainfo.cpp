#include "mediainfo.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <span>

#include "dialog_parts.h"
#include "srom_layout.h"
#include "tv/app.h"
#include "tv/msgbox.h"

namespace tessera {

using srom::ControllerFamily;
using srom::RowOf;

namespace {

// A medium whose PHY number is 21h is known by its PHY address; an address
// of FFh names no PHY.
constexpr std::uint8_t kNoPhyNum = 0x21;
constexpr std::uint8_t kNoPhyAddr = 0xFF;
// The highest PHY address and PHY number (five bits on the MII).
constexpr std::uint8_t kMaxPhyId = 0x1F;
// The media code of a PHY block: a placeholder that names no medium.
constexpr std::uint8_t kPhyBlockCode = kPlaceholderMediaCode;
// The media code byte carries the EXT flag in bit 6 in the leaf.
constexpr std::uint8_t kExtFlag = kMediaExtFlag;
// Block types that are not media: the reset block, and the QS6950's GPR block.
constexpr std::uint8_t kResetBlockType = kBlockReset;
constexpr std::uint8_t kGprBlockType = kBlockGpr;
// A SYM medium of the QS6900 and QS6950 carries a command word.
constexpr std::uint8_t kSymBlockType = kBlockSym;

void ErrorBox(std::string_view text) {
  tv::messageBox(text, tv::mfError | tv::mfOKButton);
}

// The value of a fixed-width line (one byte or one word).
std::uint16_t ReadValue(TDataLine& line) {
  // The record starts as zeros, so a one-byte line gives a value with a zero high byte. For a word
  // line the bytes 01h, EFh read as EF01h.
  std::array<std::byte, 2> record{};
  line.getData(std::span(record).first(std::min<std::size_t>(line.dataSize(), record.size())));
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(record[0]) |
                                    (std::to_integer<unsigned>(record[1]) << 8));
}

// The counterpart of ReadValue: low byte first, and a one-byte line is given the low byte alone.
void ShowValue(TDataLine& line, std::uint16_t value) {
  const std::array<std::byte, 2> record{std::byte(value & 0xFF), std::byte(value >> 8)};
  line.setData(std::span(record).first(std::min<std::size_t>(line.dataSize(), record.size())));
}

// A line holds a value when its text is not empty and the line reads it
// whole: a text it would read only in part counts as no value.
bool HoldsValue(const TDataLine& line) {
  return !line.IsNull() && !line.Refusal();
}

void SetShown(tv::View* view, bool shown) {
  // A null view is accepted because some controls exist only in certain cases, such as
  // externalBox_. Leaving early when nothing changes matters too: draw comes here through
  // ShowStateViews, and would otherwise call show or hide at each redraw.
  if (!view || view->visible() == shown) return;
  if (shown)
    view->show();
  else
    view->hide();
}

bool Ticked(const tv::CheckBoxes* box) {
  // A box that was not made counts as not ticked.
  return box && (box->value() & 1) != 0;
}

// What a media dialog changes before its O~K~: the block itself (the
// command word that Co~m~mand... confirms, the Nway-only flag that follows
// its box) and the device's PHY work list (the PHY blocks that Phy ~I~nfo...
// edits, and the ones it adds). A copy is taken before the dialog runs and
// put back after ~C~ancel or Esc, so that these leave the block, the PHY
// blocks and the list exactly as they were.
class MediaEditCopy {
 public:
  MediaEditCopy(Device& device, MediaBlock& block)
      : device_(device), block_(block), blockCopy_(block.Clone()), workList_(device.phyWorkList) {
    if (!workList_) return;
    for (MediaBlock* phy : *workList_) phys_.push_back({phy, phy->Clone()});
  }

  // The PHY blocks that were added meanwhile stay with the device, which
  // owns them, and are referred to by no list any more.
  void PutBack() {
    block_.AssignFields(*blockCopy_);
    for (const auto& [phy, copy] : phys_) phy->AssignFields(*copy);
    device_.phyWorkList = workList_;
  }

 private:
  Device& device_;
  MediaBlock& block_;
  std::unique_ptr<MediaBlock> blockCopy_;
  std::optional<Device::BlockRefs> workList_;
  std::vector<std::pair<MediaBlock*, std::unique_ptr<MediaBlock>>> phys_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Building the dialog.

TMediaInfo::TMediaInfo(const MediaDialogModel& model, Device& device, MediaBlock& block,
                       const MediaWinContext& context)
    : tv::Dialog(RectOf(model.bounds), "Media Info"),
      model_(model),
      device_(device),
      block_(block),
      context_(context),
      editable_(context.editable),
      form_(model.mii && block.GetMII() ? Form::kMii
            : model.gprForm             ? Form::kGpr
                                        : Form::kSia) {
  switch (form_) {
    case Form::kMii:
      BuildMii();
      break;
    case Form::kSia:
      BuildSia();
      break;
    case Form::kGpr:
      BuildGpr();
      break;
  }
}

TMediaInfo::~TMediaInfo() = default;

void TMediaInfo::AddOkCancel(const tv::Rect& ok, const tv::Rect& cancel) {
  insert(std::make_unique<tv::Button>(ok, "O~K~", tv::cmOK));
  insert(std::make_unique<tv::Button>(cancel, "~C~ancel", tv::cmCancel));
}

void TMediaInfo::AddMediumLabel(int right) {
  // The name of the code as it is (a code with no name shows none).
  std::string name;
  const std::uint8_t code = block_.GetMediaCode();
  // Codes outside the table are not looked up, and a record with an empty name is passed over, so
  // in both cases the label reads "Medium: " with nothing after it.
  if (code < kMediaNameCount) {
    for (const CodeAndName& record : MediaNames)
      if (record.code == code && !record.name.empty()) {
        name = record.name;
        break;
      }
  }
  insert(std::make_unique<tv::Label>(tv::Rect(1, 2, right, 3), "Medium: " + name, nullptr));
}

tv::CheckBoxes* TMediaInfo::AddBox(const tv::Rect& bounds, std::string item, bool alwaysDisabled) {
  auto box = std::make_unique<tv::CheckBoxes>(bounds, std::vector<std::string>{std::move(item)});
  // The viewer disables each box; alwaysDisabled does so for an editable dialog as well, for a
  // flag that is shown but not to be changed by hand.
  if (alwaysDisabled || !editable_) box->setState(tv::sfDisabled, true);
  return insert(std::move(box));
}

// Makes a line without inserting it, so that its label can link to it and still be inserted first.
// Until Insert is called the line belongs to pending_; one that is never inserted lives there as
// long as the dialog does, and its pointer stays usable.
TDataLine* TMediaInfo::MakeLine(const tv::Rect& bounds, std::size_t maxLen, std::uint16_t base) {
  pending_.push_back(std::make_unique<TDataLine>(editable_, bounds, maxLen, base));
  return pending_.back().get();
}

// Moves ownership of the line from pending_ to the dialog. The object itself stays where it is, so
// pointers and label links taken earlier hold. A line that is not pending is returned unchanged.
TDataLine* TMediaInfo::Insert(TDataLine* line) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [line](const auto& held) { return held.get() == line; });
  if (it == pending_.end()) return line;
  std::unique_ptr<TDataLine> owned = std::move(*it);
  pending_.erase(it);
  return insert(std::move(owned));
}

tv::Label* TMediaInfo::AddLabel(const tv::Rect& bounds, std::string editText, std::string viewText,
                                tv::View* link) {
  if (editable_) return insert(std::make_unique<tv::Label>(bounds, std::move(editText), link));
  return insert(std::make_unique<tv::Label>(bounds, std::move(viewText), nullptr));
}

void TMediaInfo::BuildMii() {
  if (editable_) AddOkCancel(tv::Rect(35, 8, 45, 10), tv::Rect(35, 10, 45, 12));
  phyInfoButton_ =
      insert(std::make_unique<tv::Button>(tv::Rect(35, 6, 49, 8), "Phy ~I~nfo...", cmPhyInfo));
  AddMediumLabel(45);

  // Both PHY lines exist and carry the medium's PHY identity; one of them is
  // inserted with its label, and both stay hidden.
  phyAddrLine_ = MakeLine(tv::Rect(2, 6, 7, 7), 2, 16);
  phyNumLine_ = MakeLine(tv::Rect(2, 6, 7, 7), 2, 16);
  // Empty, the medium is not known by that one.
  phyAddrLine_->SetField(FieldRule("Phy Address").EmptyAllowed());
  phyNumLine_->SetField(FieldRule("Phy Index Number").EmptyAllowed());
  const bool numberLine = (editable_ && device_.phyList) || block_.GetPhyNum() != kNoPhyNum;
  tv::Label* phyLabel = nullptr;
  if (numberLine) {
    phyLabel =
        AddLabel(tv::Rect(8, 6, 25, 7), "~P~hy Index Number", "Phy Index Number", phyNumLine_);
    Insert(phyNumLine_);
  } else {
    phyLabel = AddLabel(editable_ ? tv::Rect(8, 6, 28, 7) : tv::Rect(8, 6, 25, 7),
                        "~P~hy Address (0-1f)", "Phy Address (0-1f)", phyAddrLine_);
    Insert(phyAddrLine_);
    externalBox_ =
        AddBox(tv::Rect(2, 8, 26, 9), editable_ ? "~E~xternal MII Phy" : "External MII Phy");
    externalBoxShown_ = true;
  }
  phyLabel->hide();
  phyAddrLine_->hide();
  phyNumLine_->hide();

  nwayAdvBox_ =
      AddBox(tv::Rect(2, 10, 26, 11), editable_ ? "~N~way Advertisement" : "Nway Advertisement");
  ttmBox_ = AddBox(tv::Rect(2, 12, 17, 13), editable_ ? "CSR6<~T~TM>" : "CSR6<TTM>");
  extendedBox_ = AddBox(
      tv::Rect(2, 4, 30, 5),
      editable_ && model_.extendedHotKey ? "<E~x~tended media block>" : "<Extended media block>",
      true);
  nwayOnlyBox_ = AddBox(tv::Rect(2, 16, 35, 17),
                        editable_ ? "Nway Advertisement ~O~nly" : "Nway Advertisement Only");
  if (block_.GetNwayOnly()) {
    for (tv::View* view : std::initializer_list<tv::View*>{phyInfoButton_, externalBox_,
                                                           nwayAdvBox_, ttmBox_, extendedBox_})
      SetShown(view, false);
  }
}

void TMediaInfo::BuildSia() {
  if (editable_ && model_.buttonsFirst)
    AddOkCancel(tv::Rect(32, 8, 42, 10), tv::Rect(32, 12, 42, 14));
  AddMediumLabel(model_.shortMediumLabel ? 34 : 45);
  noSiaLabel_ =
      insert(std::make_unique<tv::Label>(tv::Rect(1, 6, 35, 7), "No SIA Connection", nullptr));

  csrLines_[0] = MakeLine(tv::Rect(1, 7, 25, 8), 4, 16);
  csrLines_[1] = MakeLine(tv::Rect(1, 10, 25, 11), 4, 16);
  csrLines_[2] = MakeLine(tv::Rect(1, 13, 25, 14), 4, 16);
  for (std::size_t i = 0; i < 3; ++i)
    csrLines_[i]->SetField(FieldRule("CSR1" + std::to_string(3 + i)));
  csrViews_.push_back(AddLabel(tv::Rect(1, 6, 25, 7), "CSR1~3~", "CSR13", csrLines_[0]));
  csrViews_.push_back(AddLabel(tv::Rect(1, 9, 25, 10), "CSR1~4~", "CSR14", csrLines_[1]));
  csrViews_.push_back(AddLabel(tv::Rect(1, 12, 25, 13), "CSR1~5~", "CSR15", csrLines_[2]));
  if (model_.portFields) {
    gppcLine_ = MakeLine(tv::Rect(1, 16, 25, 17), 4, 16);
    gppdLine_ = MakeLine(tv::Rect(1, 19, 25, 20), 4, 16);
    gppcLine_->SetField(FieldRule("General Purpose Port Control"));
    gppdLine_->SetField(FieldRule("General Purpose Port Data"));
    AddLabel(tv::Rect(1, 15, 32, 16), "General Purpose Port C~o~ntrol",
             "General Purpose Port Control", gppcLine_);
    AddLabel(tv::Rect(1, 18, 32, 19), "General Purpose Port D~a~ta", "General Purpose Port Data",
             gppdLine_);
  }
  if (model_.commandButton && block_.GetBlockType() == kSymBlockType)
    insert(std::make_unique<tv::Button>(tv::Rect(32, 19, 44, 21), "Co~m~mand...", cmCommand));
  for (TDataLine* line : csrLines_) csrViews_.push_back(Insert(line));
  if (model_.portFields) {
    Insert(gppcLine_);
    Insert(gppdLine_);
  }
  extBox_ = AddBox(editable_ ? tv::Rect(1, 4, 11, 5) : tv::Rect(1, 4, 17, 5),
                   editable_ ? "<~E~XT>" : "<EXT>");
  if (editable_ && !model_.buttonsFirst)
    AddOkCancel(tv::Rect(32, 8, 42, 10), tv::Rect(32, 12, 42, 14));
}

void TMediaInfo::BuildGpr() {
  AddMediumLabel(45);
  if (editable_) AddOkCancel(tv::Rect(35, 6, 45, 8), tv::Rect(35, 8, 45, 10));
  gpdLine_ = MakeLine(tv::Rect(2, 6, 7, 7), 2, 16);
  senseLine_ = MakeLine(tv::Rect(2, 8, 7, 9), 1, 8);
  gpdLine_->SetField(FieldRule("General Purpose Data"));
  senseLine_->SetField(FieldRule("Media Sense bit number").RefusedWith(kSenseBitMessage));
  const bool e = editable_;
  auto boxes = std::make_unique<tv::CheckBoxes>(
      tv::Rect(2, 11, 39, 18),
      std::vector<std::string>{
          e ? "CSR6 <~P~S>" : "CSR6 <PS>", e ? "CSR6 <~T~TM>" : "CSR6 <TTM>",
          e ? "CSR6 <PC~S~>" : "CSR6 <PCS>", e ? "CSR6 <SC~R~>" : "CSR6 <SCR>",
          e ? "Media Activity b~i~t Active Low" : "Media Activity bit Active Low",
          e ? "Media Sense bit In~v~alid" : "Media Sense bit Invalid",
          e ? "De~f~ault Media" : "Default Media"});
  if (!e) boxes->setState(tv::sfDisabled, true);
  AddLabel(e ? tv::Rect(8, 6, 35, 7) : tv::Rect(1, 5, 30, 6), "~G~eneral Purpose Data",
           "General Purpose Data", gpdLine_);
  // Beside its line in both modes: on the line's own row it would lie
  // under the line.
  AddLabel(tv::Rect(8, 8, 35, 9), "~M~edia Sense bit number", "Media Sense bit number", senseLine_);
  AddLabel(tv::Rect(2, 10, 26, 11), "Comma~n~d Field Data", "Command Field Data", boxes.get());
  Insert(gpdLine_);
  commandBoxes_ = insert(std::move(boxes));
  Insert(senseLine_);
  extendedBox_ =
      AddBox(tv::Rect(1, 4, 30, 5), e ? "<~E~xtended media block>" : "<Extended media block>");
}

// ---------------------------------------------------------------------------
// Block to controls.

void TMediaInfo::setData(MediaBlock* block) {
  if (!block) return;
  // A reset block is not a medium, so nothing is taken from it and the controls keep the values
  // they were built with.
  if (model_.mii && block->GetBlockType() == kResetBlockType) {
    ShowStateViews();
    return;
  }
  // The SIA form has no extended box, hence the test.
  if (form_ != Form::kSia) extendedBox_->setValue(block->GetExtended() & 1);
  switch (form_) {
    case Form::kMii:
      SetMiiData(*block);
      break;
    case Form::kSia:
      SetSiaData(*block);
      break;
    case Form::kGpr:
      SetGprData(*block);
      break;
  }
  ShowStateViews();
}

void TMediaInfo::SetMiiData(MediaBlock& block) {
  // Without an MII record the controls stay as built, and GetMiiData in turn stores nothing.
  const MIIInfo* record = block.GetMIIInfo();
  if (!record) return;
  nwayAdvBox_->setValue(record->nwayAdv & 1);
  nwayOnlyBox_->setValue(record->nwayOnly & 1);
  ttmBox_->setValue(record->ttm & 1);
  // A medium is known by its PHY number, or by its PHY address when the
  // number is 21h, as the regrouping of the PHY blocks knows it.
  if (record->phyNum != kNoPhyNum) {
    // The number wins when both are known, and the address line is then left empty on purpose:
    // GetMiiData tries the address line first, so filling it would turn a medium known by number
    // into one known by address.
    ShowValue(*phyNumLine_, record->phyNum);
  } else if (record->phyAddr != kNoPhyAddr) {
    // Number 21h with address 0 shows 0 and ticks the external box. Number 21h with address FFh
    // fills neither line, and ConfirmOk then refuses O~K~ unless Nway-only is ticked.
    ShowValue(*phyAddrLine_, record->phyAddr);
    if (externalBox_) externalBox_->setValue(record->phyAddr == 0 ? 1 : 0);
  }
}

void TMediaInfo::SetSiaData(MediaBlock& block) {
  // Port values count only once the block has been touched. Until then the lines stay empty, so
  // that ConfirmOk makes the user enter them instead of accepting values nobody set.
  if (model_.portFields && block.GetTouched()) {
    ShowValue(*gppdLine_, block.GetGPPD());
    ShowValue(*gppcLine_, block.GetGPPC());
  }
  // extState_ is set together with the box, so that FollowBoxes does not take the preset for a
  // change made by the user.
  extState_ = block.GetEXTbit() != 0;
  extBox_->setValue(extState_ ? 1 : 0);
  if (!extState_) return;
  // The three CSR words lie one after another with the low byte first: bytes 01h, EFh at the start
  // show as EF01h for CSR13.
  if (const ExtData* data = block.GetEXTData()) {
    for (std::size_t i = 0; i < 3; ++i)
      ShowValue(*csrLines_[i],
                static_cast<std::uint16_t>((*data)[2 * i] | ((*data)[2 * i + 1] << 8)));
  }
}

void TMediaInfo::SetGprData(MediaBlock& block) {
  // As with the SIA port lines, an untouched block leaves this line empty and O~K~ asks for a
  // value.
  if (block.GetTouched()) ShowValue(*gpdLine_, block.GetGPD());
  const std::uint16_t command = block.GetCommand();
  commandBoxes_->setValue(CommandFlagMask(command));
  ShowValue(*senseLine_, GetMediaBitNum(command));
}

// ---------------------------------------------------------------------------
// Controls to block.

void TMediaInfo::getData(MediaBlock* block) {
  if (!block) return;
  if (model_.mii) {
    const std::uint8_t type = block->GetBlockType();
    // These block types carry no media fields, so reading the controls into them would overwrite
    // data that the dialog never showed.
    if (type == kResetBlockType || (model_.skipsGprBlock && type == kGprBlockType)) return;
  }
  if (model_.extendedRaisesFormat && form_ != Form::kSia) {
    const bool extended = Ticked(extendedBox_);
    // An extended block needs at least format 4 of the layout. Clearing the flag does not lower
    // the format, and without a layout just the block is changed.
    if (extended && context_.layout) RaiseMinFormat(*context_.layout, 4);
    block->SetExtended(extended ? 1 : 0);
  }
  switch (form_) {
    case Form::kMii:
      GetMiiData(*block);
      break;
    case Form::kSia:
      GetSiaData(*block);
      break;
    case Form::kGpr:
      GetGprData(*block);
      break;
  }
}

void TMediaInfo::Correct(std::uint8_t& value, const char* title, const char* text,
                         const char* empty) {
  tv::Application* app = tv::Application::current();
  if (!app) return;
  auto form = app->makeView<TDataForm>(editable_, 2, 16, title, text);
  if (!form) return;
  // The form asks again after each refusal: an empty line, a text that is
  // no number, a value above 1f.
  form->GetDataLine()->SetField(
      FieldRule(title).EmptyAllowed().RefusedWith(text).CheckedByCaller());
  for (;;) {
    form->GetDataLine()->select();
    if (app->execView(*form) == tv::cmCancel) return;
    if (form->GetDataLine()->IsNull()) {
      ErrorBox(empty);
      continue;
    }
    if (const std::optional<std::string> refused = form->GetDataLine()->Refusal()) {
      ErrorBox(*refused);
      continue;
    }
    const std::uint16_t entered = ReadValue(*form->GetDataLine());
    if (entered > kMaxPhyId) {
      ErrorBox(text);
      continue;
    }
    value = static_cast<std::uint8_t>(entered);
    return;
  }
}

void TMediaInfo::GetMiiData(MediaBlock& block) {
  const MIIInfo* held = block.GetMIIInfo();
  if (!held) return;
  // Works on a copy of the whole record, so that fields the dialog does not show are stored back
  // as they were.
  MIIInfo record = *held;
  record.nwayAdv = Ticked(nwayAdvBox_) ? 1 : 0;
  record.nwayOnly = Ticked(nwayOnlyBox_) ? 1 : 0;
  record.ttm = Ticked(ttmBox_) ? 1 : 0;
  // The address line is tried first, which fits SetMiiData filling just one of the two. With both
  // empty, as Nway-only allows, the record keeps its old number and address.
  if (!phyAddrLine_->IsNull()) {
    // The medium stays known by its address (its PHY number stays 21h).
    std::uint8_t address = static_cast<std::uint8_t>(ReadValue(*phyAddrLine_));
    // Two hexadecimal digits reach FFh, while an MII address has five bits, so 20h to FFh go to
    // Correct.
    if (address > kMaxPhyId)
      Correct(address, "Correct Phy Address", "Phy address must be between 0 and 1f",
              "A phy address must be entered");
    // An external PHY and address 0 belong together. With the box ticked, address 5 becomes 0 with
    // a message; with the box clear, address 0 is kept and only a note is shown.
    const bool external = externalBoxShown_ && Ticked(externalBox_);
    if (external && address != 0) {
      ErrorBox("Phy address was changed to 0 for external phy");
      address = 0;
    } else if (!external && address == 0) {
      ErrorBox("Note: a phy address of 0 indicates an external MII phy");
    }
    record.phyAddr = address;
  } else if (!phyNumLine_->IsNull()) {
    std::uint8_t number = static_cast<std::uint8_t>(ReadValue(*phyNumLine_));
    if (number > kMaxPhyId)
      Correct(number, "Correct Phy Number", "Phy number must be between 0 and 1f",
              "A phy number must be entered");
    record.phyNum = number;
  }
  block.SetMIIInfo(record);
}

void TMediaInfo::GetSiaData(MediaBlock& block) {
  if (extState_) {
    block.SetEXTbit(kExtFlag);
    // Starts from the data already held, or from zeros when there is none, and then writes each
    // CSR word low byte first: EF01h in the CSR13 line becomes 01h, EFh.
    ExtData data = block.GetEXTData() ? *block.GetEXTData() : ExtData{};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint16_t value = ReadValue(*csrLines_[i]);
      data[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
      data[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    block.SetEXTData(data);
  } else {
    block.SetEXTbit(0);
    // The flag may also sit in the media code byte, so it is taken out there as well: 44h becomes
    // 04h. The CSR data goes with it.
    block.SetMediaCode(static_cast<std::uint8_t>(block.GetMediaCode() & ~kExtFlag));
    block.SetEXTData(std::nullopt);
  }
  if (!model_.portFields) return;
  block.SetGPPD(ReadValue(*gppdLine_));
  block.SetGPPC(ReadValue(*gppcLine_));
  // Marks the port values as entered, so that SetSiaData shows them the next time the dialog is
  // opened.
  block.SetTouched(1);
}

void TMediaInfo::GetGprData(MediaBlock& block) {
  block.SetGPD(static_cast<std::uint8_t>(ReadValue(*gpdLine_)));
  // Both setters work in turn on this one word, which starts as the block's own command and is
  // stored after the second.
  std::uint16_t command = block.GetCommand();
  SetCommandFlagMask(&command, commandBoxes_->value());
  SetMediaBitNum(&command, static_cast<std::uint8_t>(ReadValue(*senseLine_)));
  block.SetCommand(command);
  block.SetTouched(1);
}

// ---------------------------------------------------------------------------
// Events and drawing.

void TMediaInfo::ShowStateViews() {
  if (form_ != Form::kSia) return;
  // Either the "No SIA Connection" label or the CSR labels and lines are shown, depending on
  // extState_.
  SetShown(noSiaLabel_, !extState_);
  for (tv::View* view : csrViews_) SetShown(view, extState_);
}

void TMediaInfo::draw(tv::Canvas& canvas) {
  // Applied before each drawing, so that the picture agrees with extState_ whatever showed or hid
  // a view in between.
  ShowStateViews();
  tv::Dialog::draw(canvas);
}

// Compares the boxes with the recorded state instead of waiting for a message from them;
// handleEvent calls it on both sides of the event.
void TMediaInfo::FollowBoxes() {
  if (form_ == Form::kMii) {
    const bool only = Ticked(nwayOnlyBox_);
    // Writes only on a real change. getData stores the flag again on O~K~, and on cancel
    // OpenMediaInfo puts the old record back.
    if (model_.nwayOnlyAtOnce && (block_.GetNwayOnly() != 0) != only)
      block_.SetNwayOnly(only ? 1 : 0);
    SetShown(nwayAdvBox_, !only);
    SetShown(ttmBox_, !only);
    if (model_.nwayOnlyHidesExtended) SetShown(extendedBox_, !only);
    SetShown(phyInfoButton_, !only);
    // With a PHY list in the device, the external box is left as it is.
    if (externalBoxShown_ && !device_.phyList) SetShown(externalBox_, !only);
  } else if (form_ == Form::kSia) {
    const bool ext = Ticked(extBox_);
    // On a change the CSR views are switched and the dialog is redrawn at once, since the label
    // and the CSR13 caption share a row.
    if (ext != extState_) {
      extState_ = ext;
      ShowStateViews();
      drawView();
    }
  }
}

bool TMediaInfo::ConfirmOk() {
  switch (form_) {
    case Form::kMii:
      if (phyAddrLine_->IsNull() && phyNumLine_->IsNull() && !Ticked(nwayOnlyBox_)) {
        ErrorBox("Must have a Phy Address or Phy Number!");
        return false;
      }
      return true;
    case Form::kSia:
      if (model_.portFields && (!HoldsValue(*gppdLine_) || !HoldsValue(*gppcLine_))) {
        ErrorBox("Must fill the General Purpose Port Data and Control!");
        return false;
      }
      if (extState_ && std::any_of(std::begin(csrLines_), std::end(csrLines_),
                                   [](const TDataLine* line) { return !HoldsValue(*line); })) {
        ErrorBox("CSR data must be entered if EXT bit is set");
        return false;
      }
      return true;
    case Form::kGpr:
      if (!HoldsValue(*gpdLine_)) {
        ErrorBox("Must fill the GPD!");
        return false;
      }
      return true;
  }
  return true;
}

void TMediaInfo::OpenPhyOfMedium() {
  const bool byAddress = !phyAddrLine_->IsNull();
  if (!byAddress && phyNumLine_->IsNull()) {
    ErrorBox("Cannot show phy information for unknown phy");
    return;
  }
  std::uint8_t number = 0;
  std::uint8_t address = kNoPhyAddr;
  if (byAddress) {
    address = static_cast<std::uint8_t>(ReadValue(*phyAddrLine_));
    number = address != 0 ? 0 : 0x20;
  } else {
    number = static_cast<std::uint8_t>(ReadValue(*phyNumLine_));
  }
  const auto matches = [&](MediaBlock* phy) {
    return byAddress ? phy->GetPhyAddr() == address : phy->GetPhyNum() == number;
  };

  MediaBlock* phy = nullptr;
  if (device_.phyWorkList) {
    auto found = std::find_if(device_.phyWorkList->begin(), device_.phyWorkList->end(), matches);
    if (found != device_.phyWorkList->end()) phy = *found;
  }
  std::unique_ptr<MediaBlock> made;
  if (!phy) {
    // A PHY block of the model for a PHY the device does not know yet.
    made = block_.NewBlock(kPhyBlockCode);
    made->SetPhyNum(number);
    made->SetPhyAddr(address);
    made->MakeIsAPhy(1);
    PhyInfo record;
    record.phyNum = number;
    record.phyAddr = address;
    made->SetPhyInfo(std::move(record));
    phy = made.get();
  }
  if (!device_.OpenPhyWin(phy)) return;  // a new block goes with `made`

  if (!device_.phyWorkList) device_.phyWorkList.emplace();
  if (!made) return;  // a block that was found stays at its place
  Device::BlockRefs& list = *device_.phyWorkList;
  const auto after = [&](MediaBlock* other) {
    if (byAddress) return other->GetPhyAddr() > address || other->GetPhyAddr() == 0;
    return other->GetPhyNum() > number;
  };
  const auto at = std::find_if(list.begin(), list.end(), after);
  list.insert(at, device_.AdoptPhyBlock(std::move(made)));
}

void TMediaInfo::handleEvent(tv::Event& event) {
  FollowBoxes();
  if (event.what == tv::evCommand) {
    const tv::Command command = event.message.command;
    // Clearing the refused command keeps the dialog open with the entries as they are.
    if (command == tv::cmOK && !ConfirmOk()) {
      clearEvent(event);
      return;
    }
    // Needs the form test because the PHY lines exist in the MII form alone. The event is cleared
    // first, since the PHY dialog runs its own event loop.
    if (command == cmPhyInfo && form_ == Form::kMii) {
      clearEvent(event);
      OpenPhyOfMedium();
      return;
    }
    if (command == cmCommand && form_ == Form::kSia) {
      clearEvent(event);
      if (context_.openCommandFields) context_.openCommandFields(block_);
      return;
    }
  }
  tv::Dialog::handleEvent(event);
  // The base class may just have ticked a box with this event, so the controls are brought in step
  // again before the next one.
  FollowBoxes();
  clearEvent(event);
}

// ---------------------------------------------------------------------------
// The models' dialogs.

QS6601MediaInfo::QS6601MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context)
    : TMediaInfo(RowOf(ControllerFamily::QS6601).mediaDialog, device, block, context) {}
QS6700MediaInfo::QS6700MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context)
    : TMediaInfo(RowOf(ControllerFamily::QS6700).mediaDialog, device, block, context) {}
QS6800MediaInfo::QS6800MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context)
    : TMediaInfo(RowOf(ControllerFamily::QS6800).mediaDialog, device, block, context) {}
QS6900MediaInfo::QS6900MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context)
    : TMediaInfo(RowOf(ControllerFamily::QS6900).mediaDialog, device, block, context) {}
QS6950MediaInfo::QS6950MediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context)
    : TMediaInfo(RowOf(ControllerFamily::QS6950).mediaDialog, device, block, context) {}

std::unique_ptr<TMediaInfo> MakeMediaInfo(Device& device, MediaBlock& block,
                                          const MediaWinContext& context) {
  return std::make_unique<TMediaInfo>(device.Row().mediaDialog, device, block, context);
}

int OpenMediaInfo(Device& device, MediaBlock& block, const MediaWinContext& context) {
  tv::Application* app = tv::Application::current();
  if (!app) return 0;
  std::unique_ptr<TMediaInfo> dialog;
  try {
    dialog = MakeMediaInfo(device, block, context);
    if (!dialog) return 0;  // no dialog for a device of no known model
  } catch (const std::bad_alloc&) {
  }
  dialog = app->validView(std::move(dialog));
  if (!dialog) return 0;
  MediaEditCopy saved(device, block);
  dialog->setData(&block);
  dialog->selectNext(false);
  dialog->ShowStateViews();
  if (app->execView(*dialog) == tv::cmCancel) {
    dialog.reset();
    saved.PutBack();
    return 0;
  }
  dialog->getData(&block);
  return 1;
}

}  // namespace tessera
