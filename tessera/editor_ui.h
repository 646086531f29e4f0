// The editor's side of the models' seam: errors, questions and notices as
// message boxes on the desktop, the two question dialogs of the decoding,
// and the end of the program (the screen restores the terminal on exit).
#pragma once

#include "model_ui.h"

namespace tessera {

struct EditorState;

class EditorUi final : public ModelUi {
 public:
  // The dialogs of a controller read the edit flag and raise the lowest
  // format version of `state` (not owned; without it they only show).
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
  // The adapter window is not part of this version: says so.
  void OpenInfoWin(Device&) override;
  // The media dialog of the device's model on `block`: 1 after O~K~.
  int OpenMediaWin(Device& device, MediaBlock* block) override;
  [[noreturn]] void ExitProgram(int status) override;

 private:
  ModelUi* previous_;
  EditorState* state_;
};

// "Tuples Location": true when the user chose the SROM.
bool TTuplesLocation();
// "Warning" about the Magic Packet block: true for "Save as 4K".
bool TSpaceForMagic();

}  // namespace tessera
