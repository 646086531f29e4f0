// The header window "SROM": the format version, the IEEE address of a
// board's SROM, the controllers that share the SROM (selecting one opens its
// adapter window) and the buttons of the ID block and the Magic Packet block.
// A template being created gets the same window with Add and Delete, and the
// questions that decide which optional parts the new SROM carries. Also the
// code list dialog from which a controller model is picked.
//
// The window is modeless: it stays on the desktop until the next data
// replaces it, and the menu stays usable meanwhile.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "editor_state.h"
#include "srom_chooser.h"
#include "tv/button.h"
#include "tv/dialog.h"

class THeaderData;

// The header window on the desktop (none before the first data is shown).
extern THeaderData* frmHeaderData;
// The controller selected in the header window and its index in the list.
extern Device* CurrAdap;
extern int CurrAdapIndx;
// The index picked in a code list dialog.
extern int Choice;

// Takes the header window off the desktop and destroys it (nothing when
// there is none).
void RemoveHeaderWindow();

class THeaderData : public tv::Dialog {
 public:
  // Built from CurrInfo: its format version and address are fixed here, and
  // the block buttons are shown by the flags when the list has controllers.
  THeaderData();
  ~THeaderData() override;

  // The data record is a RomStr; only its controller list is shown.
  std::size_t dataSize() const override { return sizeof(RomStr); }
  void getData(std::span<std::byte> record) override;
  void setData(std::span<const std::byte> record) override;
  // The same, typed.
  void SetInfo(const RomStr& info);
  void GetInfo(RomStr& info) const;

  void handleEvent(tv::Event& event) override;

  TDevListBox* DevList() const { return list_; }
  tv::Button* IDBlockButton() const { return idBlock_; }
  tv::Button* MagicBlockButton() const { return magicBlock_; }

 protected:
  // The controller list shown (none before data was given).
  DeviceList* Shown() const { return shown_ ? &shown_->items() : nullptr; }

  TDevListBox* list_;
  tv::Button* idBlock_;
  tv::Button* magicBlock_;

 private:
  std::unique_ptr<DeviceCollection> shown_;
};

// The window of a created template: Add and Delete as well.
class TemplateData : public THeaderData {
 public:
  TemplateData();
  void handleEvent(tv::Event& event) override;

 private:
  void AddDevice();
  void DeleteDevice();
  // Asks for the new controller's device number until one is accepted;
  // false when the user cancels.
  bool AskDeviceNumber(const DeviceList& devices, int& number);
  // The tuples-location dialog and what its answer sets.
  static void AskTuplesLocation();
  // With tuples: where they live; without: no CIS pointer.
  static void TuplesLocationOrNone();
  // The modem question: its effect on a Yes.
  static void AskModem();
};

// The code list dialog: a list of code records named by `table`, "C~h~oose"
// and "~C~ancel". Choose or a selected item sets Choice and ends the dialog
// with cmChoose.
class CodeNamesList : public tv::Dialog {
 public:
  CodeNamesList(const std::vector<CodeAndName>& table, std::string title);
  // Shows the records of `codes` (which must outlive the dialog).
  void SetCodes(const CodeList& codes);
  void handleEvent(tv::Event& event) override;

 private:
  CodeListBox* list_;
  std::unique_ptr<CodeCollection> shown_;
};
