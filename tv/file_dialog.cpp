// The file dialog.
#include "tv/file_dialog.h"

#include <fnmatch.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "tv/button.h"
#include "tv/history.h"
#include "tv/input_line.h"
#include "tv/msgbox.h"
#include "tv/scroll_bar.h"
#include "tv/text_views.h"

namespace fs = std::filesystem;

namespace tv {

namespace {

// Lets the user type a file name or pick it from a sorted directory listing. The list broadcasts
// cmFileFocused as its focus moves, and the dialog copies the entry to the input line; choosing an
// entry enters a directory or ends the run. valid judges the typed text: a pattern or a directory
// refills the listing and refuses the command, and other names need an existing parent directory.
// A trailing "/" marks directory entries in the list.
bool hasWildCard(const std::string& s) {
  return s.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool matchesWildCard(const std::string& name, const std::string& wildCard) {
  // To fnmatch "*.*" demands a dot and would miss "Makefile", so it is widened to "*".
  const std::string pattern = wildCard == "*.*" ? "*" : wildCard;
  // FNM_PERIOD keeps names with a leading dot out unless the pattern spells the dot: "*" skips
  // ".profile", ".*" finds it.
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

FileList::FileList(const Rect& bounds, ScrollBar* vScrollBar) : ListBox(bounds, vScrollBar) {}

// Returns false when the directory cannot be opened; the list is still replaced, then holding at
// most "../".
bool FileList::readDirectory(const fs::path& dir, const std::string& wildCard) {
  std::vector<std::string> dirs;
  std::vector<std::string> files;
  std::error_code ec;
  bool ok = true;
  fs::directory_iterator it(dir, ec);
  if (ec) ok = false;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (it->is_directory(typeError)) {
      if (name[0] != '.') dirs.push_back(name + "/");
    } else if (matchesWildCard(name, wildCard)) {
      files.push_back(name);
    }
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  entries_.freeAll();
  // The root has no relative path and so gets no "../". Elsewhere it goes in ahead of the sorted
  // names to stay on top.
  if (dir.has_relative_path()) entries_.insert(std::make_unique<std::string>("../"));
  for (auto& d : dirs) entries_.insert(std::make_unique<std::string>(std::move(d)));
  for (auto& f : files) entries_.insert(std::make_unique<std::string>(std::move(f)));
  newList(&entries_);
  return ok;
}

void FileList::focusItem(int item) {
  const int before = focused();
  // A focus move that does not come from typing ends the search; handleEvent raises searching_
  // around its own moves to keep the prefix.
  if (!searching_) search_.clear();
  ListBox::focusItem(item);
  if (focused() != before) message(owner(), evBroadcast, cmFileFocused, this);
}

int FileList::findPrefix(const std::string& text) const {
  for (std::size_t i = 0; i < entries_.count(); ++i) {
    const std::string& name = *entries_.at(i);
    if (name.size() < text.size()) continue;
    bool same = true;
    for (std::size_t k = 0; same && k < text.size(); ++k)
      same = toUpperAscii(name[k]) == toUpperAscii(text[k]);
    if (same) return int(i);
  }
  return -1;
}

void FileList::handleEvent(Event& event) {
  if (event.what == evKeyDown && getState(sfFocused)) {
    const Group* o = owner();
    const bool focusedPhase = !o || o->phase() == Group::Phase::focused;
    const KeyCode k = event.keyDown.keyCode;
    const char c = event.keyDown.charCode;
    // The space is left out so that ListBox still gets it to choose an item.
    if (focusedPhase && k < 0x100 && c > ' ' && c < 0x7F) {
      const std::string wanted = search_ + c;
      if (int i = findPrefix(wanted); i >= 0) {
        searching_ = true;
        focusItem(i);
        searching_ = false;
        // The prefix grows only on a match: with "readme" alone, typing "rex" leaves "re", and the
        // "x" is swallowed.
        search_ = wanted;
      }
      clearEvent(event);
      return;
    }
    if (focusedPhase && k == kbBack && !search_.empty()) {
      search_.pop_back();
      // An empty prefix matches the first entry, so without the second test deleting the last
      // letter would jump there.
      if (int i = findPrefix(search_); i >= 0 && !search_.empty()) {
        searching_ = true;
        focusItem(i);
        searching_ = false;
      }
      clearEvent(event);
      return;
    }
  }
  ListBox::handleEvent(event);
}

FileDialog::FileDialog(std::string wildCard, std::string title, std::string inputName,
                       std::uint16_t options, std::uint8_t historyId, fs::path directory)
    : Dialog(Rect(0, 0, 50, 19), std::move(title)),
      wildCard_(std::move(wildCard)),
      directory_(fs::absolute(std::move(directory)).lexically_normal()),
      historyId_(historyId),
      acceptCommand_((options & fdOpenButton) ? cmFileOpen : cmOK) {
  this->options |= ofCentered;
  fileName_ = insert(std::make_unique<InputLine>(Rect(3, 3, 31, 4), 256));
  insert(std::make_unique<Label>(Rect(2, 2, 3 + int(cstrLen(inputName)) + 1, 3), inputName,
                                 fileName_));
  insert(std::make_unique<History>(Rect(31, 3, 34, 4), fileName_, historyId_));
  auto* bar = insert(std::make_unique<ScrollBar>(Rect(31, 6, 32, 15)));
  fileList_ = insert(std::make_unique<FileList>(Rect(3, 6, 31, 15), bar));
  insert(std::make_unique<Label>(Rect(2, 5, 9, 6), "~F~iles", fileList_));
  if (options & fdOpenButton)
    insert(std::make_unique<Button>(Rect(35, 3, 46, 5), "~O~pen", cmFileOpen, bfDefault));
  else
    insert(std::make_unique<Button>(Rect(35, 3, 46, 5), "O~K~", cmOK, bfDefault));
  insert(std::make_unique<Button>(Rect(35, 6, 46, 8), "Cancel", cmCancel));
  info_ = insert(std::make_unique<StaticText>(Rect(2, 16, 48, 17), ""));
  // Uses fileList_, fileName_ and info_, so it must follow their insertion.
  changeDirectory(directory_);
  selectNext(false);
}

void FileDialog::showInfo() {
  std::string text = (directory_ / wildCard_).string();
  const std::size_t room = std::size_t(info_->size().x);
  // Keeps the tail of a long path: with room for 46, a text of 60 drops its first 17 and gains
  // three dots.
  if (text.size() > room) text = "..." + text.substr(text.size() - room + 3);
  info_->setText(text);
}

void FileDialog::changeDirectory(const fs::path& dir) {
  directory_ = fs::absolute(dir).lexically_normal();
  // Normalising "/a/b/../" leaves "/a/", whose file name is empty; the parent path drops the
  // slash. The root is left as it is.
  if (directory_.has_relative_path() && directory_.filename().empty())
    directory_ = directory_.parent_path();
  fileList_->readDirectory(directory_, wildCard_);
  // Set after the listing is filled, so the pattern replaces any entry name that a focus broadcast
  // put there meanwhile.
  fileName_->setText(wildCard_);
  showInfo();
}

std::string FileDialog::getFileName() const {
  fs::path p(fileName_->text());
  // Relative names count from the listed directory, not the process's: "../x.txt" in /a/b gives
  // /a/x.txt.
  if (p.is_relative()) p = directory_ / p;
  return p.lexically_normal().string();
}

void FileDialog::handleEvent(Event& event) {
  Dialog::handleEvent(event);
  if (event.what == evCommand && event.message.command == cmFileOpen && getState(sfModal)) {
    endModal(cmFileOpen);
    clearEvent(event);
  } else if (event.what == evBroadcast && event.message.infoPtr == fileList_) {
    const int i = fileList_->focused();
    if (fileList_->range() == 0) return;
    // A copy, because changeDirectory below destroys the list's strings.
    const std::string entry = *fileList_->entries().at(std::size_t(i));
    if (event.message.command == cmFileFocused) {
      fileName_->setText(entry.back() == '/' ? entry + wildCard_ : entry);
    } else if (event.message.command == cmListItemSelected) {
      clearEvent(event);
      if (entry.back() == '/') {
        changeDirectory(directory_ / entry);
      } else {
        fileName_->setText(entry);
        endModal(acceptCommand_);
      }
    }
  }
}

bool FileDialog::valid(Command command) {
  if (command != cmOK && command != cmFileOpen) return Dialog::valid(command);
  const std::string typed = fileName_->text();
  if (typed.empty()) return false;
  fs::path p(typed);
  if (p.is_relative()) p = directory_ / p;
  if (hasWildCard(p.filename().string())) {
    wildCard_ = p.filename().string();
    changeDirectory(p.parent_path());
    return false;
  }
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    changeDirectory(p);
    return false;
  }
  if (!fs::is_directory(p.parent_path(), ec)) {
    messageBox("Invalid drive or directory", mfError | mfOKButton);
    return false;
  }
  // Only accepted names reach the history, as typed rather than as full paths.
  historyAdd(historyId_, typed);
  return true;
}

}  // namespace tv
