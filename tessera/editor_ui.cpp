/*
 * Shows the models' errors, questions and notices as modal boxes on the desktop, and opens the
 * adapter, PHY and media windows with settings taken from the editor state. An EditorUi registers
 * itself as the current ModelUi when constructed, so model code reaches these methods through that
 * interface. Most texts go through Box, which picks a size that fits, while the two fixed
 * questions build their own dialogs and run them through RunQuestion. Answers come back as dialog
 * commands, and each method reduces them to the result its caller expects.
 */
#include "editor_ui.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "code_names_list.h"
#include "command_fields.h"
#include "commands.h"
#include "dev.h"
#include "devinfo.h"
#include "editor_state.h"
#include "mediainfo.h"
#include "phyinfo.h"
#include "tv/app.h"
#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/msgbox.h"
#include "tv/text_views.h"

namespace tessera {

namespace {

// A message box centred on the desktop: 40 x 9, or larger when the text
// would not fit (a question whose last line is cut off cannot be answered).
tv::Command Box(std::string_view text, std::uint16_t flags) {
  // The frame and button row take 5 columns and 5 rows from the text: a 40 x 9 box holds 4 lines
  // wrapped at 35 columns.
  const auto fits = [&](int width, int height) {
    return static_cast<int>(tv::StaticText::layout(std::string(text), width - 5).size()) <=
           height - 5;
  };
  if (fits(40, 9)) return tv::messageBox(text, flags);
  tv::Application* app = tv::Application::current();
  // Without an application or desktop, an 80 x 23 area stands in so that the arithmetic below
  // still works.
  const tv::Point area = app && app->deskTop() ? app->deskTop()->size() : tv::Point{80, 23};
  // Height grows a row at a time but stops at the desktop's, so a very long text can still be cut
  // off. Six wrapped lines on an 80 x 23 area give a 60 x 11 box at column 10, row 6.
  const int width = std::min(60, area.x);
  int height = 9;
  while (!fits(width, height) && height < area.y) ++height;
  const int left = (area.x - width) / 2, top = (area.y - height) / 2;
  return tv::messageBox(tv::Rect(left, top, left + width, top + height), text, flags);
}

}  // namespace

// Remembers the ModelUi it displaces and the destructor puts that one back, so nested instances
// must be destroyed in reverse order of construction.
EditorUi::EditorUi(EditorState* state) : state_(state), previous_(SetModelUi(this)) {}
EditorUi::~EditorUi() {
  SetModelUi(previous_);
}

void EditorUi::Error(std::string_view text) {
  Box(text, tv::mfError | tv::mfOKButton);
}

bool EditorUi::Prompt(std::string_view text) {
  return Box(text, tv::mfWarning | tv::mfYesButton | tv::mfNoButton) == tv::cmYes;
}

void EditorUi::Information(std::string_view text) {
  Box(text, tv::mfInformation | tv::mfOKButton);
}

void EditorUi::Warning(std::string_view text) {
  Box(text, tv::mfWarning | tv::mfOKButton);
}

bool EditorUi::SaveAsBigSrom() {
  return TSpaceForMagic();
}

Answer EditorUi::AskInformation(std::string_view text) {
  switch (Box(text, tv::mfInformation | tv::mfYesNoCancel)) {
    case tv::cmYes:
      return Answer::kYes;
    case tv::cmNo:
      return Answer::kNo;
    // Any command other than Yes or No counts as Cancel.
    default:
      return Answer::kCancel;
  }
}

bool EditorUi::TuplesInSrom() {
  return TTuplesLocation();
}

void EditorUi::InformationIn(const BoxBounds& b, std::string_view text) {
  tv::messageBox(tv::Rect(b.left, b.top, b.right, b.bottom), text,
                 tv::mfInformation | tv::mfOKButton);
}

void EditorUi::OpenInfoWin(Device& device) {
  if (!state_) return;
  AdapterContext context;
  context.editable = state_->flags.editFlag != 0;
  if (state_->flags.DataMode == 1) {
    IeeeAddr address = state_->CurrInfo.ieeeAddress;
    // Steps a copy of the board's address once per preceding adapter, leaving CurrInfo unchanged:
    // index 2 shows the base address plus 2.
    for (int i = 0; i < state_->CurrAdapIndx; ++i) IncrAddr(address, 1);
    context.address = address;
  }
  context.layout = &state_->flags;
  // The callback uses this and state_ when it is called, so both must still be alive then.
  context.choose = [this](CodeTable table, const std::string& title,
                          const CodeList& codes) -> std::optional<std::size_t> {
    CodeNamesList dialog(table, title, state_->Choice);
    dialog.SetCodes(codes);
    tv::Application* app = tv::Application::current();
    // A pick counts only if the dialog ended with cmChoose and Choice is not negative; the test
    // also keeps a negative value out of the cast to size_t.
    if (!app || app->execView(dialog) != cmChoose || state_->Choice < 0) return std::nullopt;
    return static_cast<std::size_t>(state_->Choice);
  };
  OpenInfoWindow(device, context);
}

int EditorUi::OpenPhyWin(Device& device, MediaBlock* block) {
  return state_ ? OpenPhyWindow(device, block, state_->flags.editFlag != 0) : 0;
}

int EditorUi::OpenMediaWin(Device& device, MediaBlock* block) {
  if (!block) return 0;
  MediaWinContext context;
  // Without a state the media dialog still opens, but read-only and with no layout flags.
  context.editable = state_ && state_->flags.editFlag != 0;
  context.layout = state_ ? &state_->flags : nullptr;
  // The Command... button of a SYM medium: the command fields of the block.
  const bool editable = context.editable;
  // Captures the flag by value, so the callback does not depend on this function's locals.
  context.openCommandFields = [editable](MediaBlock& medium) {
    RunCommandFields(medium, editable);
  };
  return OpenMediaInfo(device, *block, context);
}

void EditorUi::ExitProgram(int status) {
  std::exit(status);
}

namespace {

// Runs a question dialog modally on the desktop and returns its command.
tv::Command RunQuestion(std::unique_ptr<tv::Dialog> dialog) {
  tv::Application* app = tv::Application::current();
  // With no application, or a dialog that validView rejects, the question counts as cancelled:
  // false from both callers below.
  if (!app) return tv::cmCancel;
  dialog = app->validView(std::move(dialog));
  if (!dialog) return tv::cmCancel;
  return app->execView(*dialog);
}

}  // namespace

bool TTuplesLocation() {
  auto dialog = std::make_unique<tv::Dialog>(tv::Rect(10, 5, 55, 15), "Tuples Location");
  dialog->insert(std::make_unique<tv::Label>(tv::Rect(2, 3, 40, 4),
                                             "Where will the Tuples be located?", nullptr));
  dialog->insert(
      std::make_unique<tv::Button>(tv::Rect(7, 6, 17, 8), "~B~ROM", tv::cmCancel, tv::bfDefault));
  dialog->insert(std::make_unique<tv::Button>(tv::Rect(23, 6, 33, 8), "~S~ROM", tv::cmOK));
  dialog->selectNext(false);
  // BROM carries cmCancel, so cancelling the dialog gives the same answer as choosing BROM.
  return RunQuestion(std::move(dialog)) == tv::cmOK;
}

bool TSpaceForMagic() {
  auto dialog = std::make_unique<tv::Dialog>(tv::Rect(10, 5, 65, 20), "Warning");
  dialog->insert(std::make_unique<tv::StaticText>(
      tv::Rect(5, 3, 52, 8),
      "Info leaves size exceed byte #93.\nThere is not enough space for Magic Block.\nWould you "
      "like to delete some info leaves,\nor save this template as a 4K SROM template?"));
  dialog->insert(std::make_unique<tv::Button>(tv::Rect(5, 10, 21, 12), "~S~ave as 4K", tv::cmOK,
                                              tv::bfDefault));
  dialog->insert(
      std::make_unique<tv::Button>(tv::Rect(31, 10, 47, 12), "~D~elete Leaves", tv::cmCancel));
  dialog->selectNext(false);
  // Cancelling means deleting leaves, although the default button is the one that saves as 4K.
  return RunQuestion(std::move(dialog)) != tv::cmCancel;
}

}  // namespace tessera
