#include "editor_app.h"

#include <memory>

#include "shared_names.h"
#include "tv/file_dialog.h"
#include "ui.h"

namespace tessera {

namespace {

// The history list of the file dialog.
constexpr std::uint8_t kFileHistory = 100;

}  // namespace

EditorApp::EditorApp(tv::Screen& screen, MenuBarFactory initMenuBar,
                     StatusLineFactory initStatusLine)
    : tv::Application(screen, std::move(initMenuBar), std::move(initStatusLine)) {
  dataCommands += cmSaveData;
  dataCommands += cmByteMap;
  deviceCommands += cmSaveSROM;
  deviceCommands += cmWrite;
  // Both sets must be filled before this point, because disabling works on their current contents.
  disableCommands(dataCommands);
  disableCommands(deviceCommands);
}

void EditorApp::outOfMemory() {
  Error("Out of memory");
  quitAll();  // the editor ends with status 1, as after Quit
}

std::optional<std::string> EditorApp::ChooseFile(const std::string& title, std::uint16_t button) {
  std::unique_ptr<tv::FileDialog> dialog =
      makeView<tv::FileDialog>("*.*", title, "~N~ame", button, kFileHistory);
  if (!dialog) return std::nullopt;
  const tv::Command result = execView(*dialog);
  // Either command counts as a confirmed choice; any other result yields no name.
  if (result != tv::cmOK && result != tv::cmFileOpen) return std::nullopt;
  return dialog->getFileName();
}

}  // namespace tessera
