// The file dialog: an input line for the name (with a label and a history
// button), the list of the directory's subdirectories and of the files
// that match the wildcard ("*.*" matches every name, as "*" does), an
// information line with the directory and wildcard, and an OK or Open
// button with Cancel. Moving in the list puts the focused name into the
// input line; choosing a file (double click, space bar, or Enter) accepts
// it, choosing a directory enters it. A typed wildcard filters the list, a
// typed directory is entered; any other name is accepted and remembered in
// the history. The run ends with cmOK (OK button), cmFileOpen (Open button)
// or cmCancel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tv/collection.h"
#include "tv/dialog.h"
#include "tv/list_box.h"

namespace tv {

inline constexpr std::uint16_t fdOKButton = 0x0001;
inline constexpr std::uint16_t fdOpenButton = 0x0002;

class InputLine;
class StaticText;

// The directory list of the file dialog; entries that are directories end
// with "/", and ".." leads to the parent. Typing in the list looks the name
// up: each character typed extends the start of a name to find (case does
// not matter), and the first entry that starts so gets the focus; a
// character that no entry continues with is ignored, Backspace takes the
// last one back, and any other key or move starts a new search.
class FileList : public ListBox {
 public:
  FileList(const Rect& bounds, ScrollBar* vScrollBar);
  // Reads the directory; returns false when it cannot be read.
  bool readDirectory(const std::filesystem::path& dir, const std::string& wildCard);
  const StringCollection& entries() const { return entries_; }
  void focusItem(int item) override;
  void handleEvent(Event& event) override;
  // What has been typed of the name looked up.
  const std::string& searchText() const { return search_; }

 private:
  // The first entry that starts with text, -1 for none.
  int findPrefix(const std::string& text) const;
  StringCollection entries_;
  std::string search_;
  bool searching_ = false;
};

// Whether a file name matches a wildcard of the file dialog.
bool matchesWildCard(const std::string& name, const std::string& wildCard);

class FileDialog : public Dialog {
 public:
  FileDialog(std::string wildCard, std::string title, std::string inputName, std::uint16_t options,
             std::uint8_t historyId,
             std::filesystem::path directory = std::filesystem::current_path());

  // The full path of the name in the input line.
  std::string getFileName() const;
  const std::filesystem::path& directory() const { return directory_; }
  const std::string& wildCard() const { return wildCard_; }
  InputLine* fileName() const { return fileName_; }
  FileList* fileList() const { return fileList_; }

  void handleEvent(Event& event) override;
  bool valid(Command command) override;

 private:
  void changeDirectory(const std::filesystem::path& dir);
  void showInfo();

  std::string wildCard_;
  std::filesystem::path directory_;
  std::uint8_t historyId_;
  Command acceptCommand_;
  InputLine* fileName_;
  FileList* fileList_;
  StaticText* info_;
};

}  // namespace tv
