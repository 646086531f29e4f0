// The user-interface seam of the controller models. The leaf decoders and
// the PHY grouping report through message boxes of three kinds (error,
// information, warning), ask yes/no questions, ask one question of their own
// (no room for a Magic Packet block), ask that the program end after a few
// fatal faults, and open the dialogs of a controller. The editor installs message boxes and
// its dialogs; tests install a scripted implementation; without one, the
// console seam of the shared code is used and no dialog opens.
#pragma once

#include <string_view>

#include "ui.h"

namespace tessera {

class Device;
class MediaBlock;

// Bounds of a box on the screen: (left, top)-(right, bottom).
struct BoxBounds {
  int left, top, right, bottom;
};

// The answer of a box with Yes, No and Cancel.
enum class Answer { kYes, kNo, kCancel };

class ModelUi : public srom::UserInterface {
 public:
  // Error (an error box with OK) and Prompt (a warning box with Yes and No)
  // come from UserInterface.

  // An information box with OK.
  virtual void Information(std::string_view text) = 0;
  // A warning box with OK.
  virtual void Warning(std::string_view text) = 0;
  // The leaves reach past byte 93 of a 1K image that carries a Magic
  // Packet block: true to save the image as a 4K one, false to delete leaves.
  virtual bool SaveAsBigSrom() = 0;
  // An information box with Yes, No and Cancel.
  virtual Answer AskInformation(std::string_view text) = 0;
  // The "Tuples Location" question: true when the tuples are in the SROM,
  // false when they are in the boot ROM.
  virtual bool TuplesInSrom() = 0;
  // An information box with OK in the given bounds.
  virtual void InformationIn(const BoxBounds&, std::string_view text) { Information(text); }
  // The fault just reported ends the program with this exit status: the
  // model returns its failure at once, and the program's main ends the
  // process (the editor leaves its event loop; a report stops decoding).
  virtual void EndProgram(int status) = 0;

  // The dialogs of a controller; the editor registers them here. Without
  // dialogs these do nothing and return 0.
  virtual void OpenInfoWin(Device&) {}
  virtual int OpenMediaWin(Device&, MediaBlock*) { return 0; }
  virtual int OpenPhyWin(Device&, MediaBlock*) { return 0; }
};

// Installs the implementation used by the models (not owned; nullptr restores
// the console default) and makes it the shared code's Error/Prompt too.
// Returns the previous one.
ModelUi* SetModelUi(ModelUi* ui);
ModelUi& CurrentModelUi();

// Shorthands for the models.
void Information(std::string_view text);
void Warning(std::string_view text);
void EndProgram(int status);

}  // namespace tessera
