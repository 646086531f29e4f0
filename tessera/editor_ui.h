// The editor's side of the models' seam: errors, questions and notices as
// message boxes on the desktop, the two question dialogs of the decoding,
// and the end of the program (the event loop ends, and main returns the
// status; the screen restores the terminal).
#pragma once

#include "model_ui.h"

namespace tessera {

struct EditorState;

class EditorUi final : public ModelUi {
 public:
  // The dialogs of a controller work on `state` (not owned; they read the
  // edit flag and raise the lowest format version; none: no adapter window).
  explicit EditorUi(EditorState* state = nullptr);
  ~EditorUi() override;
  EditorUi(const EditorUi&) = delete;
  EditorUi& operator=(const EditorUi&) = delete;

  // An error box with OK.
  void Error(std::string_view text) override;
  // A warning box with Yes and No; true for Yes.
  bool Prompt(std::string_view text) override;
  void Information(std::string_view text) override;
  void Warning(std::string_view text) override;
  bool SaveAsBigSrom() override;
  Answer AskInformation(std::string_view text) override;
  bool TuplesInSrom() override;
  void InformationIn(const BoxBounds& bounds, std::string_view text) override;
  // The adapter window, the media dialog of the device's model on `block`
  // (1 after O~K~) and the PHY dialog of a controller.
  void OpenInfoWin(Device& device) override;
  int OpenMediaWin(Device& device, MediaBlock* block) override;
  int OpenPhyWin(Device& device, MediaBlock* block) override;
  // Records the status in the state and ends the application's event loop.
  void EndProgram(int status) override;

 private:
  EditorState* state_;
  ModelUi* previous_;
};

// "Tuples Location": true when the user chose the SROM.
bool TTuplesLocation();
// "Warning" about the Magic Packet block: true for "Save as 4K".
bool TSpaceForMagic();

}  // namespace tessera
