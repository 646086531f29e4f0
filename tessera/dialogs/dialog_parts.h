// Small pieces the device dialogs share: a label that carries its hot key
// and link only while the data may be edited, check boxes that are disabled
// in a read-only dialog, and a modal run on the desktop.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controller_models.h"
#include "dataline.h"
#include "tv/cluster.h"
#include "tv/dialog.h"
#include "tv/text_views.h"

namespace tessera {

// The text without its hot-key marks.
std::string PlainText(std::string_view text);

// Inserts a label: `text` linked to `link` while `editable`, else
// `plainText` linked to nothing, in `plainBounds`.
tv::Label* InsertLabel(tv::Group& dialog, bool editable, const tv::Rect& bounds,
                       std::string_view text, tv::View* link, const tv::Rect& plainBounds,
                       std::string_view plainText);
// The same with the text without its hot-key marks, in the same bounds.
inline tv::Label* InsertLabel(tv::Group& dialog, bool editable, const tv::Rect& bounds,
                              std::string_view text, tv::View* link) {
  return InsertLabel(dialog, editable, bounds, text, link, bounds, PlainText(text));
}

// Check boxes with the items (hot keys only while `editable`), disabled
// unless `editable`.
tv::CheckBoxes* InsertCheckBoxes(tv::Group& dialog, bool editable, const tv::Rect& bounds,
                                 const std::vector<std::string>& items);

// Runs a dialog modally on the desktop: its command, cmCancel without an
// application.
tv::Command RunModal(tv::View& dialog);

// The rectangle of a family row's window, for the view framework.
inline tv::Rect RectOf(const srom::ScreenRect& r) {
  return tv::Rect(r.ax, r.ay, r.bx, r.by);
}

}  // namespace tessera
