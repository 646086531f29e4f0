// The file dialog over a directory of test files: what it lists and shows,
// names typed or chosen in the list, wildcards, directories, the history.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/tv_harness.h"
#include "tv/file_dialog.h"
#include "tv/history.h"

namespace {

using namespace tv;
using tvtest::Harness;
namespace fs = std::filesystem;

// A directory with a.txt, b.top, c.txt, .hidden and the subdirectory sub
// holding inner.txt; removed at the end.
class TvFileDialogTest : public ::testing::Test {
 protected:
  // The process id in the directory name keeps test processes that run at the same time out of
  // each other's files.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tv_file_dialog_" + std::to_string(::getpid()));
    // Process ids come round again, so a directory left by a run that never reached TearDown is
    // removed first; its files would upset the expected lists.
    fs::remove_all(dir_);
    // Creates dir_ and sub in one call, and must come before the loop, since an ofstream creates a
    // file but no directory.
    fs::create_directories(dir_ / "sub");
    for (const char* name : {"a.txt", "b.top", "c.txt", ".hidden", "sub/inner.txt"})
      std::ofstream(dir_ / name) << "x";
    // The history is global and outlives the dialogs, so names accepted in one test would
    // otherwise turn up in the next.
    historyClear();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    historyClear();
  }
  // The 100 is the number the accepted names are filed under; the history test reads them back
  // with historyList(100).
  std::unique_ptr<FileDialog> make(std::uint16_t options = fdOKButton, const char* wild = "*.*") {
    return std::make_unique<FileDialog>(wild, "File to save data", "~N~ame", options, 100, dir_);
  }
  // Keeps the order of the list, so a comparison with an expected vector checks the sorting as
  // well as the filter.
  static std::vector<std::string> listed(const FileDialog& d) {
    std::vector<std::string> out;
    d.fileList()->entries().forEach([&](const std::string& s) { out.push_back(s); });
    return out;
  }
  fs::path dir_;
};

TEST_F(TvFileDialogTest, ShowsTitleLabelListAndButtons) {
  Harness h;
  auto d = make();
  EXPECT_EQ(listed(*d), (std::vector<std::string>{"../", "sub/", "a.txt", "b.top", "c.txt"}))
      << "parent, directories, then matching files; hidden files left out";
  // Screen calls only queue steps, which execView then plays in order. The snapshot has to be
  // queued before Esc to show the dialog still open.
  h.screen.snapshot();
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*d), cmCancel);
  const Snapshot& s = h.screen.snapshots().at(0);
  // Centred on the desktop: columns 15-64, screen rows 3-21.
  std::string all;
  for (const auto& l : s.lines) all += l + "\n";
  EXPECT_NE(s.lines[3].find(" File to save data "), std::string::npos) << all;
  EXPECT_NE(s.lines[5].find(" Name"), std::string::npos) << all;
  EXPECT_NE(s.lines[6].find("*.*"), std::string::npos) << "the wildcard in the name line";
  EXPECT_NE(s.lines[6].find("OK"), std::string::npos) << all;
  EXPECT_NE(s.lines[9].find("Cancel"), std::string::npos) << all;
  EXPECT_NE(s.lines[9].find("../"), std::string::npos) << all;
  EXPECT_NE(s.lines[10].find("sub/"), std::string::npos) << all;
  EXPECT_NE(s.lines[11].find("a.txt"), std::string::npos) << all;
  // Only the start of the path is compared, as a long one may not fit the dialog. With /tmp as the
  // temporary directory the 20 characters are "/tmp/tv_file_dialog_", just short of the process
  // id.
  EXPECT_NE(s.lines[19].find((dir_ / "*.*").string().substr(0, 20)), std::string::npos) << all;
}

TEST_F(TvFileDialogTest, OpenButtonInsteadOfOK) {
  Harness h;
  auto d = make(fdOpenButton);
  h.screen.snapshot();
  // The name line starts with its wildcard selected, so typing replaces it: the result is eb.txt,
  // not *.*eb.txt. SetUp made no eb.txt, so a name need not exist to be accepted.
  h.screen.type("eb.txt");
  h.screen.key(kbEnter);
  EXPECT_EQ(h.app.execView(*d), cmFileOpen);
  EXPECT_NE(h.screen.snapshots().at(0).lines[6].find("Open"), std::string::npos);
  EXPECT_EQ(d->getFileName(), (dir_ / "eb.txt").string());
}

struct NameCase {
  const char* name;
  std::function<void(HeadlessScreen&)> script;
  Command result;
  std::string file;  // relative to the test directory; empty: no file
};

// The list starts on "../", followed by sub/, a.txt, b.top and c.txt from screen row 9 down. Two
// Downs therefore reach a.txt, and a double click on row 12 hits b.top. After sub is entered the
// focus is on "../" again, so one Down reaches inner.txt.
TEST_F(TvFileDialogTest, NamesTypedOrChosen) {
  const std::vector<NameCase> cases = {
      {"typed_name",
       [](HeadlessScreen& s) {
         s.type("eb.txt");
         s.key(kbEnter);
       },
       cmOK, "eb.txt"},
      {"typed_into_sub",
       [](HeadlessScreen& s) {
         s.type("sub/x.bin");
         s.key(kbEnter);
       },
       cmOK, "sub/x.bin"},
      {"esc",
       [](HeadlessScreen& s) {
         s.type("eb.txt");
         s.key(kbEsc);
       },
       cmCancel, ""},
      {"list_moves_fill_the_name",
       [](HeadlessScreen& s) {
         s.keys({kbTab, kbDown, kbDown, kbEnter});
       },
       cmOK, "a.txt"},
      {"space_on_file_accepts",
       [](HeadlessScreen& s) {
         s.keys({kbTab, kbEnd, kbSpace});
       },
       cmOK, "c.txt"},
      {"double_click_on_file",
       [](HeadlessScreen& s) {
         s.doubleClick({20, 12});
       },
       cmOK, "b.top"},
      {"space_on_directory_enters_it",
       [](HeadlessScreen& s) {
         s.keys({kbTab, kbDown, kbSpace, kbDown, kbEnter});
       },
       cmOK, "sub/inner.txt"},
      {"enter_on_directory_enters_it",
       [](HeadlessScreen& s) {
         s.keys({kbTab, kbDown, kbEnter, kbDown, kbEnter});
       },
       cmOK, "sub/inner.txt"},
      {"empty_name_stays",
       [](HeadlessScreen& s) {
         // Backspace deletes the whole selected wildcard. Enter on the empty line must leave the
         // dialog open, or the "z" typed next would never reach it.
         s.key(kbBack);
         s.key(kbEnter);
         s.type("z");
         s.key(kbEnter);
       },
       cmOK, "z"},
  };
  for (const NameCase& c : cases) {
    Harness h;
    auto d = make();
    // Queues the whole script before the run, because execView returns only once a step has closed
    // the dialog.
    c.script(h.screen);
    EXPECT_EQ(h.app.execView(*d), c.result) << c.name;
    if (!c.file.empty()) {
      EXPECT_EQ(d->getFileName(), (dir_ / c.file).string()) << c.name;
    }
  }
}

TEST_F(TvFileDialogTest, TypedWildcardFiltersAndDirectoryIsEntered) {
  Harness h;
  auto d = make();
  h.screen.type("*.top");
  h.screen.key(kbEnter);
  // Taken between the two entries, while the list still shows the test directory filtered by
  // *.top; after "sub" is entered b.top is gone from it.
  h.screen.snapshot();
  h.screen.type("sub");
  h.screen.key(kbEnter);
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*d), cmCancel);
  EXPECT_EQ(d->wildCard(), "*.top");
  EXPECT_EQ(d->directory(), dir_ / "sub");
  // The wildcard is kept on entering a directory and applies to files only, so the parent entry
  // stays.
  EXPECT_EQ(listed(*d), (std::vector<std::string>{"../"})) << "inner.txt does not match *.top";
  std::string all;
  for (const auto& l : h.screen.snapshots().at(0).lines) all += l;
  EXPECT_NE(all.find("b.top"), std::string::npos);
  EXPECT_EQ(all.find("a.txt"), std::string::npos);
}

TEST_F(TvFileDialogTest, NameInAMissingDirectoryIsRefused) {
  Harness h;
  auto d = make();
  h.screen.type("nowhere/eb.txt");
  h.screen.key(kbEnter);
  h.screen.snapshot();
  // The error box is modal and takes this Enter. Without it, Esc would close the box instead and
  // the dialog would wait for input the script doesn't have.
  h.screen.key(kbEnter);  // OK of the error box
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*d), cmCancel);
  std::string all;
  for (const auto& l : h.screen.snapshots().at(0).lines) all += l;
  EXPECT_NE(all.find("Invalid drive or directory"), std::string::npos);
}

TEST_F(TvFileDialogTest, AcceptedNamesGoIntoTheHistory) {
  {
    Harness h;
    auto d = make();
    h.screen.type("first.txt");
    h.screen.key(kbEnter);
    ASSERT_EQ(h.app.execView(*d), cmOK);
  }
  {
    Harness h;
    auto d = make();
    h.screen.type("second.txt");
    h.screen.key(kbEnter);
    ASSERT_EQ(h.app.execView(*d), cmOK);
  }
  // The newest name comes first, though each was accepted in a dialog and harness of its own.
  EXPECT_EQ(historyList(100), (std::vector<std::string>{"second.txt", "first.txt"}));
  EXPECT_TRUE(historyList(7).empty());
  Harness h;
  auto d = make();
  h.screen.key(kbDown);  // opens the history of the focused name line
  h.screen.snapshot();
  // The history opens on its newest entry, second.txt, so one Down moves to first.txt. Enter only
  // copies that into the name line; the next Enter accepts the dialog.
  h.screen.keys({kbDown, kbEnter});  // the older one
  h.screen.key(kbEnter);
  ASSERT_EQ(h.app.execView(*d), cmOK);
  EXPECT_EQ(d->getFileName(), (dir_ / "first.txt").string());
  std::string all;
  for (const auto& l : h.screen.snapshots().at(0).lines) all += l;
  // No file of that name was ever created, so the text can only come from the open history list.
  EXPECT_NE(all.find("second.txt"), std::string::npos);
}

TEST_F(TvFileDialogTest, TypingInTheListFindsTheFirstMatchingName) {
  // A directory of a thousand images and a few others.
  const fs::path many = dir_ / "many";
  fs::create_directories(many / "old");
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    // Four padded digits make the name order the number order, so the first match for "rom05" is
    // rom0500.bin.
    std::snprintf(name, sizeof name, "rom%04d.bin", i);
    std::ofstream(many / name) << "x";
  }
  for (const char* name : {"Beta.txt", "board.txt", "omega.txt"}) std::ofstream(many / name) << "x";
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // typed with the list focused
    const char* focused;
  };
  // Letters add to a prefix, and one that would match nothing is dropped: "rom01x2" searches for
  // "rom012". Backspace shortens it: "rom09" becomes "rom0", and the 3 then gives "rom03". If Down
  // didn't clear the prefix, the "b" after it would be dropped as unmatched.
  const std::vector<Case> cases = {
      {"one_letter", {'r'}, "rom0000.bin"},
      {"a_prefix", {'r', 'o', 'm', '0', '5'}, "rom0500.bin"},
      {"the_last_one", {'r', 'o', 'm', '0', '9', '9', '9'}, "rom0999.bin"},
      {"case_does_not_matter", {'R', 'O', 'M', '0', '7', '3'}, "rom0730.bin"},
      {"capital_name", {'b', 'e'}, "Beta.txt"},
      {"second_letter_narrows", {'b', 'o'}, "board.txt"},
      {"unmatched_letter_ignored", {'r', 'o', 'm', '0', '1', 'x', '2'}, "rom0120.bin"},
      {"backspace_takes_one_back", {'r', 'o', 'm', '0', '9', kbBack, '3'}, "rom0300.bin"},
      {"a_directory", {'o', 'l'}, "old/"},
      {"o_does_not_press_open", {'o', 'm'}, "omega.txt"},
      {"a_move_starts_a_new_search", {'r', 'o', 'm', '1', kbDown, 'b', 'o'}, "board.txt"},
  };
  for (const Case& c : cases) {
    Harness h;
    FileDialog d("*.*", "Load", "~N~ame", fdOpenButton, 100, many);
    h.screen.key(kbTab);  // from the name line to the list
    for (KeyCode k : c.keys) h.screen.key(k);
    h.screen.snapshot();
    const bool directory = std::string(c.focused).back() == '/';
    // Enter on a directory would enter it and change the list, so those cases leave with Esc and
    // the focus can still be read after the run.
    h.screen.key(directory ? kbEsc : kbEnter);
    const Command result = h.app.execView(d);
    const std::string focused = *d.fileList()->entries().at(std::size_t(d.fileList()->focused()));
    EXPECT_EQ(focused, c.focused) << c.name;
    // The name line shows the focused name.
    const Snapshot& s = h.screen.snapshots().at(0);
    std::string all;
    for (const auto& l : s.lines) all += l + "\n";
    EXPECT_NE(s.lines[6].find(std::string(c.focused) + (directory ? "*.*" : "")), std::string::npos)
        << c.name << "\n"
        << all;
    if (!directory) {
      EXPECT_EQ(result, cmFileOpen) << c.name << ": Enter opened the focused file";
      EXPECT_EQ(d.getFileName(), (many / c.focused).string()) << c.name;
    }
  }
}

TEST(TvWildCardTest, Matching) {
  struct Case {
    const char* name;
    const char* wild;
    bool match;
  };
  // "*.*" also matches a name without a dot, such as README, while a leading dot is not matched
  // even by "*".
  for (const Case& c :
       {Case{"eb.txt", "*.*", true}, Case{"README", "*.*", true}, Case{"eb.top", "*.top", true},
        Case{"eb.txt", "*.top", false}, Case{"a1", "a?", true}, Case{".hidden", "*", false}})
    EXPECT_EQ(matchesWildCard(c.name, c.wild), c.match) << c.name << " " << c.wild;
}

}  // namespace
