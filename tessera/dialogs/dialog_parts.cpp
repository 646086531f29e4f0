/*
 * Builds labels and check boxes that suit either an editing or a read-only dialog, and runs
 * dialogs modally.
 */
#include "dialog_parts.h"

#include "tv/app.h"

namespace tessera {

// Drops the marks around the shortcut letter: "O~K~" becomes "OK".
std::string PlainText(std::string_view text) {
  std::string plain;
  for (char c : text)
    if (c != '~') plain += c;
  return plain;
}

tv::Label* InsertLabel(tv::Group& dialog, bool editable, const tv::Rect& bounds,
                       std::string_view text, tv::View* link, const tv::Rect& plainBounds,
                       std::string_view plainText) {
  // A read-only label links to no view, so it cannot pass the focus on.
  if (editable) return dialog.insert(std::make_unique<tv::Label>(bounds, std::string(text), link));
  return dialog.insert(std::make_unique<tv::Label>(plainBounds, std::string(plainText), nullptr));
}

tv::CheckBoxes* InsertCheckBoxes(tv::Group& dialog, bool editable, const tv::Rect& bounds,
                                 const std::vector<std::string>& items) {
  std::vector<std::string> shown;
  for (const std::string& item : items) shown.push_back(editable ? item : PlainText(item));
  auto* boxes = dialog.insert(std::make_unique<tv::CheckBoxes>(bounds, std::move(shown)));
  if (!editable) boxes->setState(tv::sfDisabled, true);
  return boxes;
}

tv::Command RunModal(tv::View& dialog) {
  // Without a current application the dialog counts as cancelled, so a caller such as
  // OpenInfoWindow puts its data back.
  tv::Application* app = tv::Application::current();
  return app ? app->execView(dialog) : tv::cmCancel;
}

}  // namespace tessera
