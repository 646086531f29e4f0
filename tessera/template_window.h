// The window of a template being created: the header window with Add and
// Delete, and the questions that decide which optional parts the new SROM
// carries (ID block, tuples and their location, the modem function, the
// Magic Packet block) as controllers come and go. Cancel in a question of
// the first controller adds nothing: the controller goes again and the
// template is as it was before Add.
#pragma once

#include "editor_app.h"
#include "editor_state.h"
#include "header_window.h"

namespace tessera {

class TemplateData : public THeaderData {
 public:
  // Works on the state's CurrInfo, SROMContents and flags; the state and the
  // application must outlive the window.
  TemplateData(EditorApp& app, EditorState& state);
  void handleEvent(tv::Event& event) override;

 private:
  void AddDevice();
  // What several controllers on one SROM cannot have: the Magic Packet
  // block, and an ID block when their models differ (with a warning each).
  void DropWhatSeveralCannotHave(const DeviceList& devices);
  // The questions of a new template's first controller: the ID block, the
  // tuples and their location, the modem, the Magic Packet block. False
  // when one of them was cancelled.
  bool AskOptionalParts();
  void DeleteDevice();
  // The tuples-location dialog and what its answer sets.
  void AskTuplesLocation();
  // With tuples: where they live; without: no CIS pointer.
  void TuplesLocationOrNone();
  // The modem question: its effect on a Yes.
  void AskModem();
};

}  // namespace tessera
