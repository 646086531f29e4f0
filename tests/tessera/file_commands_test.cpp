// Load, Save Data, Save SROM and Write on the headless screen: the file
// dialog driven by typing a full path, the messages and questions through a
// scripted seam, the files left behind, and the bytes of a simulated SROM.
#include "file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "crc.h"
#include "dev.h"
#include "device_list.h"
#include "editor_ui.h"
#include "id_block_commands.h"
#include "idblock.h"
#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "rom_app.h"
#include "srom_list.h"
#include "support/editor_screen.h"
#include "support/run_program.h"
#include "support/script_model_ui.h"
#include "support/sim_lab.h"
#include "switch.h"
#include "tv/headless_screen.h"

using namespace tessera;

namespace {

// "%02x\n" lines of `bytes`.
std::string Lines(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Two hex digits, the newline and the terminating zero fill the four chars exactly: 0xab becomes
  // "ab\n".
  char line[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(line, sizeof line, "%02x\n", b);
    text += line;
  }
  return text;
}

// Joins the rows with newlines, so a search finds only text that stands whole on one row of the
// screen.
std::string Screen(const tv::Snapshot& shot) {
  std::string text;
  for (const std::string& line : shot.lines) text += line + "\n";
  return text;
}

// Types a full path into the file dialog's name line and accepts it.
std::function<void(tv::HeadlessScreen&)> Name(const std::string& path) {
  // The path is captured by value, because the returned step is called later, when the string
  // passed in may be gone.
  return [path](tv::HeadlessScreen& s) {
    // The snapshot is queued like the keys after it and taken when the loop reaches it, with the
    // dialog open and nothing typed yet. Each use of Name thus leaves one snapshot, which
    // Editor::Shown relies on to count the dialogs.
    s.snapshot();
    s.type(path);
    s.key(tv::kbEnter);
  };
}

// The editor flags a command may change, as the test sees them.
std::vector<int> FlagState(const EditorFlags& f) {
  // The flags go into a plain vector so that two states can be compared with one ==. A flag that
  // is not listed here is not compared, so a new one that a load can change has to be added.
  return {f.EnableIDBlock,  f.ValidIDData,    f.CISSupp,         f.CISDatValid,
          f.SROMTuples,     f.EnableModem,    f.EnableMagicMode, f.ValidMagicData,
          f.ValidMagicPswd, f.CardBusDevices, f.DualFuncDevices, f.MagicDevices,
          f.ChangeTuples,   f.IDSupported,    f.ChkSumStat,      f.BigSROM,
          f.MinFormat,      f.editFlag,       f.DataMode};
}

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("SROM_MACHINE")) oldMachine_ = old;
  }
  void TearDown() override {
    if (oldMachine_)
      setenv("SROM_MACHINE", oldMachine_->c_str(), 1);
    else
      unsetenv("SROM_MACHINE");
    state.TemplateList.clear();
    state.LoadedList.clear();
    board_.clear();
  }

  // A created template of one QS6700 with one medium, the current data.
  void Template() {
    // Tests with a table of cases call this once per case; without the clear the list would grow
    // by one controller each time.
    state.TemplateList.clear();
    state.TemplateList.push_back(MakeDevice(0x0009, 0));
    state.TemplateList[0]->SetDefault();
    state.TemplateList[0]->media.push_back(state.TemplateList[0]->DefMedData(0));
    // The list and the address are assigned after InitROMInfo, so that its initialisation cannot
    // undo them.
    InitROMInfo(state.CurrInfo);
    state.CurrInfo.devices = &state.TemplateList;
    // A non-zero address lets the save tests see whether a save kept it or cleared it.
    state.CurrInfo.ieeeAddress = {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x07};
    // DataMode tells where the current data came from: 2 for a created template, 1 for a board
    // (see Board), 0 after a load from a file.
    state.flags.DataMode = 2;
  }

  // A template file and its topology file in the test directory.
  std::string TemplateFile(const std::string& name, std::span<const std::uint8_t> bytes,
                           const std::string& topology) {
    WriteFile(dir_ / name, Lines(bytes));
    // The name is cut at its first dot, so it must hold no other: "one.txt" gives "one.top", the
    // place where the load looks for the topology.
    WriteFile(dir_ / (name.substr(0, name.find('.')) + ".top"), topology);
    return dir_ / name;
  }

  // A simulated board on bus 1, device 4, with `image` in its SROM, read and
  // decoded as Read Device does.
  void Board(std::span<const std::uint8_t> image, const std::string& part, std::uint16_t code) {
    lab_ = std::make_unique<SimLab>();
    lab_->AddController({.bus = 1,
                         .device = 4,
                         .device_id = code == 0x0009 ? "0009" : "0019",
                         .revision = code == 0x4119   ? "41"
                                     : code == 0x4819 ? "48"
                                                      : "12",
                         .srom = "a"});
    lab_->AddSrom({.name = "a",
                   .part = part,
                   .image = std::vector<std::uint8_t>(image.begin(), image.end())});
    // The machine the editor's commands take (and read afresh) is this one.
    const std::string machine = lab_->Write();
    setenv("SROM_MACHINE", machine.c_str(), 1);
    board_.clear();
    board_.push_back(MakeDevice(code, 0x0120));
    state.ChosenDev = board_[0].get();
    CountDeviceKinds(state.flags, board_);
    SromImage read{};
    {
      const MachineAccess taken;  // as Read Device takes the machine
      ASSERT_TRUE(static_cast<bool>(taken));
      ASSERT_EQ(GetROMCont(srom::Context(taken.platform(), srom::InstalledUserInterface()),
                           state.flags, state.ChosenDev, read, state.SelectedPort),
                1);
    }
    state.CurrInfo.devices = &board_;
    ASSERT_EQ(GetROMForm(state.flags, read, state.CurrInfo), 1);
    state.SROMContents = read;
    state.flags.DataMode = 1;
  }

  TempDir dir_;
  std::optional<std::string> oldMachine_;
  // The editor's state, at its start values: no switch given.
  EditorState state;
  DeviceList board_;
  std::unique_ptr<SimLab> lab_;
};

// The editor on the headless screen, its messages through the script.
struct Editor {
  // app is built on screen, so screen has to stay declared before it. The state belongs to the
  // fixture and outlives the editor, which lets a test inspect it after the run.
  explicit Editor(EditorState& state) : app{screen, state} {}
  tv::HeadlessScreen screen;
  ScriptModelUi ui;
  ROMApp app;

  // Posts the command, then the script, then Quit, and runs the loop.
  void Run(tv::Command command,
           const std::vector<std::function<void(tv::HeadlessScreen&)>>& script = {}) {
    // Everything is queued before the loop starts, so a script cannot react to what appears; it
    // must foresee each dialog. The Quit at the end is what makes app.run return.
    screen.post(tv::Event::command(command));
    for (const auto& step : script) step(screen);
    screen.post(tv::Event::command(tv::cmQuit));
    app.run();
  }
  // How many snapshots show the dialog titled `title`.
  int Shown(const std::string& title) const {
    int n = 0;
    // The blanks around the title match it as it stands in the frame of the dialog. What is
    // counted is snapshots, so a dialog for which the script took none does not appear in the
    // result.
    for (const tv::Snapshot& s : screen.snapshots())
      n += Screen(s).find(" " + title + " ") != std::string::npos;
    return n;
  }
};

TEST_F(FileCommands, SaveNameWithTopSuffixIsRefusedAndWithoutDotAsksAgain) {
  Template();
  Editor e{state};
  // Four names for four openings of the dialog: the suffix is refused in either case with a
  // message, the name without a dot is turned down silently, and the last one is accepted. That is
  // why the log holds two errors only.
  e.Run(cmSaveData,
        {Name(dir_ / "eb.top"), Name(dir_ / "eb.TOP"), Name(dir_ / "eb"), Name(dir_ / "eb.txt")});
  EXPECT_EQ(e.ui.Text(),
            "error: The suffix '.top' is illegal.\nerror: The suffix '.top' is illegal.\n");
  EXPECT_EQ(e.Shown("File to save data"), 4) << "the dialog opens again after every refusal";
  EXPECT_FALSE(FileExists(dir_ / "eb"));
  EXPECT_EQ(ParseLines(ReadFile(dir_ / "eb.txt")).size(), 128u);
  EXPECT_EQ(ReadFile(dir_ / "eb.top"), "0009\n");
}

TEST_F(FileCommands, RefusedSuffixIsShownInAnErrorBox) {
  Template();
  tv::HeadlessScreen screen;
  // The real EditorUi takes the place of the scripted one here, so the message becomes a dialog on
  // the screen and the script has to close it with a key.
  EditorUi ui;
  ROMApp app(screen, state);
  screen.post(tv::Event::command(cmSaveData));
  screen.type(dir_ / "eb.top");
  screen.key(tv::kbEnter);
  // Taken between the Enter that submits the name and the Enter that closes the box, the one
  // moment at which the error can be seen.
  screen.snapshot();
  screen.key(tv::kbEnter);  // OK
  screen.key(tv::kbEsc);    // the dialog again: cancel
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();
  ASSERT_EQ(screen.snapshots().size(), 1u);
  const std::string shown = Screen(screen.snapshots()[0]);
  EXPECT_NE(shown.find(" Error "), std::string::npos) << shown;
  EXPECT_NE(shown.find("The suffix '.top' is illegal."), std::string::npos) << shown;
  EXPECT_FALSE(FileExists(dir_ / "eb.top"));
}

// A dot in a directory of the path is not the file's suffix: the topology
// file goes beside the image file.
TEST_F(FileCommands, DotInADirectoryIsNotTheSuffix) {
  std::filesystem::create_directory(dir_ / "v1.2");
  Template();
  Editor e{state};
  // The first name has a dot only in its directory, so it counts as a name without a suffix and
  // the dialog opens a second time.
  e.Run(cmSaveData, {Name(dir_ / "v1.2/eb"), Name(dir_ / "v1.2/eb.txt")});
  EXPECT_EQ(e.Shown("File to save data"), 2);
  EXPECT_TRUE(FileExists(dir_ / "v1.2/eb.txt"));
  EXPECT_EQ(ReadFile(dir_ / "v1.2/eb.top"), "0009\n");
  // This is the file that would appear if the path were cut at its first dot.
  EXPECT_FALSE(FileExists(dir_ / "v1.top"));
}

// The image question comes before the topology question, and both are settled before either file
// is opened. In "both_yes_then_no" the image was already approved, yet the No to the topology
// leaves both files with their old content.
TEST_F(FileCommands, OverwriteQuestions) {
  struct Case {
    const char* name;
    bool imageExists, topologyExists;
    std::deque<bool> answers;
    const char* log;
    bool written;
  };
  const Case cases[] = {
      {"image_no", true, false, {false}, "prompt: File exists. Overwrite ? -> no\n", false},
      {"image_yes", true, false, {true}, "prompt: File exists. Overwrite ? -> yes\n", true},
      {"topology_no",
       false,
       true,
       {false},
       "prompt: A matching topology file already exists. Overwrite ? -> no\n",
       false},
      {"both_yes_then_no",
       true,
       true,
       {true, false},
       "prompt: File exists. Overwrite ? -> yes\n"
       "prompt: A matching topology file already exists. Overwrite ? -> no\n",
       false},
      {"both_yes",
       true,
       true,
       {true, true},
       "prompt: File exists. Overwrite ? -> yes\n"
       "prompt: A matching topology file already exists. Overwrite ? -> yes\n",
       true},
      {"neither", false, false, {}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left by the case before would raise questions that this case does not expect.
    std::filesystem::remove(dir_ / "eb.txt");
    std::filesystem::remove(dir_ / "eb.top");
    if (c.imageExists) WriteFile(dir_ / "eb.txt", "old\n");
    if (c.topologyExists) WriteFile(dir_ / "eb.top", "old\n");
    Template();
    Editor e{state};
    e.ui.answers = c.answers;
    e.Run(cmSaveData, {Name(dir_ / "eb.txt")});
    EXPECT_EQ(e.ui.Text(), c.log);
    if (c.written) {
      EXPECT_EQ(ParseLines(ReadFile(dir_ / "eb.txt")).size(), 128u);
      EXPECT_EQ(ReadFile(dir_ / "eb.top"), "0009\n");
    } else {
      EXPECT_EQ(FileExists(dir_ / "eb.txt"), c.imageExists);
      if (c.imageExists) {
        EXPECT_EQ(ReadFile(dir_ / "eb.txt"), "old\n");
      }
      EXPECT_EQ(FileExists(dir_ / "eb.top"), c.topologyExists);
      if (c.topologyExists) {
        EXPECT_EQ(ReadFile(dir_ / "eb.top"), "old\n");
      }
    }
  }
}

// A template is saved without an address; data read from a board keeps it.
TEST_F(FileCommands, SaveDataAddressByWhereTheDataCameFrom) {
  struct Case {
    std::uint16_t dataMode;
    IeeeAddr saved;
  };
  // The empty braces stand for an address of six zero bytes, expected for created (2) and loaded
  // (0) data. Only data read from a board (1) keeps the address that Template set.
  const Case cases[] = {{2, {}}, {0, {}}, {1, {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x07}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataMode);
    Template();
    state.flags.DataMode = c.dataMode;
    Editor e{state};
    // Each mode saves under its own name, so no overwrite question disturbs the empty log.
    const std::string name = dir_ / ("m" + std::to_string(c.dataMode) + ".txt");
    e.Run(cmSaveData, {Name(name)});
    EXPECT_EQ(e.ui.Text(), "");
    const std::vector<std::uint8_t> bytes = ParseLines(ReadFile(name));
    ASSERT_EQ(bytes.size(), 128u);
    // The address occupies bytes 20 to 25. Just before it stand the format version in byte 18 and
    // the number of controllers in byte 19, checked below.
    EXPECT_TRUE(std::equal(c.saved.begin(), c.saved.end(), bytes.begin() + 20));
    EXPECT_EQ(state.CurrInfo.ieeeAddress, c.saved) << "the data keeps what was saved";
    EXPECT_EQ(bytes[18], 4);
    EXPECT_EQ(bytes[19], 1);
    // CheckCRC takes a full image, so the 128 bytes are copied to the front of a zeroed one.
    SromImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    EXPECT_EQ(CheckCRC(image), 1);
  }
}

TEST_F(FileCommands, SaveDataNeedsTheBlocksEntered) {
  struct Case {
    int enableID, validID, cis, tuplesInSrom, cisValid;
    const char* log;
  };
  // Each case lets exactly one check fail. The second marks the ID block as entered, so that the
  // save gets past that check and stops at the missing Cardbus data.
  const Case cases[] = {
      {1, 0, 0, 0, 0, "error: You must first enter the ID block data\n"},
      {1, 1, 1, 0, 0, "error: You must first enter Cardbus data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    Template();
    state.flags.EnableIDBlock = c.enableID;
    state.flags.ValidIDData = c.validID;
    state.flags.CISSupp = c.cis;
    state.flags.SROMTuples = c.tuplesInSrom;
    state.flags.CISDatValid = c.cisValid;
    Editor e{state};
    e.Run(cmSaveData);  // no file dialog opens
    EXPECT_EQ(e.ui.Text(), c.log);
    EXPECT_EQ(e.screen.snapshots().size(), 0u);
  }
}

// Files that cannot be created or written: the message, and the save stops
// (a file already written stays).
TEST_F(FileCommands, SaveFailuresByFile) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> arrange;
    std::deque<bool> answers;
    const char* lastMessage;
    bool imageWritten, topologyWritten;
  };
  const Case cases[] = {
      {"image_cannot_be_created",
       [](const TempDir& d) { fs::create_symlink(d / "none/x", d / "eb.txt"); },
       {},
       "warning: Unable to open file for writing\n",
       false,
       false},
      {"topology_cannot_be_created",
       [](const TempDir& d) { fs::create_symlink(d / "none/x", d / "eb.top"); },
       {},
       "warning: Unable to open topology file for writing\n",
       true,
       false},
      // A device or a FIFO is no file to save into: refused at once, never
      // waited on (a FIFO's open waits for a reader).
      {"image_is_a_device",
       [](const TempDir& d) { fs::create_symlink("/dev/full", d / "eb.txt"); },
       {true},
       "error: File is not a regular file\n",
       false,
       false},
      {"topology_is_a_device",
       [](const TempDir& d) { fs::create_symlink("/dev/full", d / "eb.top"); },
       {true},
       "error: Topology file is not a regular file\n",
       true,
       false},
      {"image_is_a_fifo",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "eb.txt").c_str(), 0644), 0); },
       {true},
       "error: File is not a regular file\n",
       false,
       false},
      {"topology_is_a_fifo",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "eb.top").c_str(), 0644), 0); },
       {true},
       "error: Topology file is not a regular file\n",
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"eb.txt", "eb.top"}) fs::remove(dir_ / f);
    c.arrange(dir_);
    Template();
    Editor e{state};
    e.ui.answers = c.answers;
    e.Run(cmSaveData, {Name(dir_ / "eb.txt")});
    ASSERT_FALSE(e.ui.log.empty());
    EXPECT_EQ(e.ui.log.back() + "\n", c.lastMessage) << e.ui.Text();
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(dir_ / "eb.txt")) &&
                  ParseLines(ReadFile(dir_ / "eb.txt")).size() == 128,
              c.imageWritten);
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(dir_ / "eb.top")), c.topologyWritten);
  }
}

TEST_F(FileCommands, LoadTakesTheSizeFromTheNumberOfBytes) {
  struct Case {
    std::size_t bytes;
    int big;
  };
  // The limit is 512 bytes: 511 still loads as a 1K image, of which the first 128 bytes count, and
  // 512 as a 4K one. Of 600 bytes the first 512 are taken.
  const Case cases[] = {{128, 0}, {300, 0}, {511, 0}, {512, 1}, {600, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Template();
    std::vector<std::uint8_t> bytes(c.bytes, 0);
    const SromImage image = Qs6700Image();
    std::copy(image.begin(), image.begin() + 128, bytes.begin());
    // A filler unlike zero, so that bytes copied from beyond the image's size show up in the
    // comparison below.
    for (std::size_t i = 128; i < c.bytes; ++i) bytes[i] = 0xAB;
    const std::string name = TemplateFile("t.txt", bytes, "0009\n");
    // Old content that the load must replace over all 512 bytes; with 300 bytes in the file, bytes
    // 128 to 511 have to become zero and not stay 0x55.
    state.SROMContents.fill(0x55);
    Editor e{state};
    // The commands are switched on first, so that the load can be seen to switch Write and Save
    // SROM off again: loaded data has no board behind it.
    e.app.enableCommands(e.app.deviceCommands);
    e.Run(cmLoad, {Name(name)});
    EXPECT_EQ(e.ui.Text(), "");
    EXPECT_EQ(state.flags.BigSROM, c.big);
    EXPECT_EQ(state.flags.DataMode, 0);
    ASSERT_EQ(state.CurrInfo.devices, &state.LoadedList);
    ASSERT_EQ(state.LoadedList.size(), 1u);
    EXPECT_EQ(state.LoadedList[0]->code, 0x0009);
    EXPECT_STREQ(state.LoadedList[0]->name, QS6700_NAME);
    // The file's image brings two media where the template had one, which shows that the leaves
    // come from the file.
    EXPECT_EQ(state.LoadedList[0]->media.size(), 2u);
    EXPECT_EQ(state.CurrInfo.subSystemId, 0x6700);
    EXPECT_EQ(state.CurrInfo.ieeeAddress, (IeeeAddr{0x02, 0x00, 0x5e, 0x0f, 0x00, 0x01}));
    // The image of the file, as big as the file's image; nothing beyond.
    const std::size_t size = c.big ? 512 : 128;
    for (std::size_t i = 0; i < 512; ++i) {
      const std::uint8_t expected = i < size && i < c.bytes ? bytes[i] : 0;
      ASSERT_EQ(state.SROMContents[i], expected) << "byte " << i;
    }
    EXPECT_FALSE(e.app.commandEnabled(cmWrite));
    EXPECT_FALSE(e.app.commandEnabled(cmSaveSROM));
    EXPECT_TRUE(e.app.commandEnabled(cmSaveData));
    EXPECT_TRUE(e.app.commandEnabled(cmByteMap));
    EXPECT_EQ(e.Shown("File to load"), 1);
    state.TemplateList.clear();
  }
}

// A load that does not complete leaves the previous data as it was: its
// controller list, its image, where it came from and every flag, also those
// the shell prepared for the load and those the failed decoding set.
TEST_F(FileCommands, FailedLoadKeepsThePreviousDataAndItsFlags) {
  struct Case {
    const char* name;
    std::string topology;  // empty: no topology file
    bool spoilCrc;
    const char* file;  // empty: the dialog is cancelled
    const char* log;
  };
  // The cases stop the load at successive points: in the dialog, at the image file, at its CRC, at
  // the topology file, at a code in it (4119 is accepted, 1234 is not), and last in the decoding,
  // where two topology lines meet an image for one controller.
  const Case cases[] = {
      {"cancelled", "0009\n", false, "", ""},
      {"no_file", "0009\n", false, "missing.txt", "warning: Unable to open file\n"},
      {"bad_crc", "0009\n", true, "t.txt", "error: Illegal CRC value on file\n"},
      {"no_topology", "", false, "t.txt", "warning: Unable to open topology file\n"},
      {"illegal_code", "4119\n1234\n", false, "t.txt", "error: Illegal topology file\n"},
      {"two_lines_for_one_controller", "0009\n0009\n", false, "t.txt",
       "error: Illegal adapter count.\nerror: File not loaded. Illegal format\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case without a topology file must not find the one of the case before it.
    for (const char* f : {"t.txt", "t.top"}) std::filesystem::remove(dir_ / f);
    SromImage image = Qs6700Image();
    // One flipped bit in byte 40, with the stored CRC left as it was, is enough to make the check
    // fail.
    if (c.spoilCrc) image[40] ^= 1;
    WriteFile(dir_ / "t.txt", Lines(std::span(image).first(128)));
    if (!c.topology.empty()) WriteFile(dir_ / "t.top", c.topology);

    // The previous data: a 4K template for a dual-function board, read-only
    // in engineering mode after a refused upgrade.
    Template();
    state.engineer = 1;
    state.flags.editFlag = 0;
    // The values differ from what this file would produce where possible: BigSROM is 1 below, for
    // example, while a file of 128 bytes sets it to 0. A flag that the failed load forgets to put
    // back therefore shows.
    state.flags.EnableIDBlock = state.flags.ValidIDData = state.flags.CISSupp =
        state.flags.CISDatValid = state.flags.SROMTuples = state.flags.EnableModem = 1;
    state.flags.EnableMagicMode = state.flags.ValidMagicData = state.flags.ValidMagicPswd = 1;
    state.flags.CardBusDevices = state.flags.DualFuncDevices = state.flags.MagicDevices = 1;
    state.flags.ChangeTuples = state.flags.IDSupported = 0;
    state.flags.ChkSumStat = 1;
    state.flags.BigSROM = 1;
    state.flags.MinFormat = 4;
    state.SROMContents.fill(0x5A);
    // Taken after all the preparation and before the Editor is built, so any change made by the
    // editor itself would also be noticed.
    const std::vector<int> before = FlagState(state.flags);

    Editor e{state};
    e.app.enableCommands(e.app.deviceCommands);
    if (c.file[0])
      e.Run(cmLoad, {Name(dir_ / c.file)});
    else
      e.Run(cmLoad, {[](tv::HeadlessScreen& s) { s.key(tv::kbEsc); }});
    EXPECT_EQ(e.ui.Text(), c.log);
    EXPECT_EQ(FlagState(state.flags), before);
    EXPECT_EQ(state.flags.DataMode, 2);
    EXPECT_EQ(state.CurrInfo.devices, &state.TemplateList);
    ASSERT_EQ(state.TemplateList.size(), 1u);
    EXPECT_EQ(state.TemplateList[0]->media.size(), 1u) << "the previous leaves stay";
    EXPECT_EQ(state.CurrInfo.ieeeAddress, (IeeeAddr{0x02, 0x00, 0x5e, 0x0f, 0x00, 0x07}));
    EXPECT_TRUE(std::all_of(state.SROMContents.begin(), state.SROMContents.end(),
                            [](std::uint8_t b) { return b == 0x5A; }));
    // Unlike after a successful load, the board commands stay enabled.
    EXPECT_TRUE(e.app.commandEnabled(cmWrite));
  }
}

// A successful load clears the leaves of the list that stops being current
// (which keeps its controllers) and replaces the list loaded before.
TEST_F(FileCommands, LoadReplacesTheCurrentList) {
  Template();
  const SromImage first = Qs6700Image();
  const std::string one = TemplateFile("one.txt", std::span(first).first(128), "0009\n");
  // Two QS6900 ports sharing one leaf, the tuples in the boot ROM.
  SromImage two{};
  // Bytes 26 to 31 are the two controller entries, each a device number and the offset of its
  // leaf, low byte first: device 4 at 0x0021 and device 5 at 0x0021. Both point to byte 33, where
  // the single leaf begins.
  const std::uint8_t head[] = {0x11, 0x10, 0x00, 0x69, 0x07, 0,    0,    0,    0,    0,    0,
                               0,    0,    0,    0,    0,    0,    0,    0x04, 0x02, 0x02, 0x00,
                               0x5e, 0x0f, 0x00, 0x02, 0x04, 0x21, 0x00, 0x05, 0x21, 0x00, 0x00,
                               0x00, 0x08, 0x01, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00};
  std::copy(std::begin(head), std::end(head), two.begin());
  // Byte 16 lies within the range of the ROM CRC, so it has to be filled in before the CRC in
  // bytes 126 and 127 is computed.
  two[16] = IDCRC(two);
  PutWord(two, 126, ROMCRC(std::span(two).first(126)));
  // The topology has one line per controller, so two ports of the same kind need the same code
  // twice.
  const std::string second = TemplateFile("two.txt", std::span(two).first(128), "2019\n2019\n");

  Editor e{state};
  // The second load is posted as a command of its own, between the two names, so its dialog opens
  // only after the first load has finished.
  e.Run(cmLoad, {Name(one), [&](tv::HeadlessScreen& s) { s.post(tv::Event::command(cmLoad)); },
                 Name(second)});
  EXPECT_EQ(e.ui.Text(), "");
  EXPECT_EQ(e.Shown("File to load"), 2);
  ASSERT_EQ(state.TemplateList.size(), 1u);
  EXPECT_TRUE(state.TemplateList[0]->media.empty()) << "the template's leaf was cleared";
  ASSERT_EQ(state.CurrInfo.devices, &state.LoadedList);
  ASSERT_EQ(state.LoadedList.size(), 2u);
  EXPECT_EQ(state.LoadedList[0]->code, 0x2019);
  // The number comes from the second entry of the image: device 5, though both ports share a leaf.
  EXPECT_EQ(GetDevNum(state.LoadedList[1]->handle), 5);
  EXPECT_EQ(state.CurrInfo.controllerCount, 2);
  EXPECT_EQ(state.flags.CardBusDevices, 2);
  EXPECT_EQ(state.flags.MagicDevices, 2);
  EXPECT_EQ(state.flags.DualFuncDevices, 0);
  EXPECT_EQ(state.flags.CISSupp, 1);
  EXPECT_EQ(state.SROMContents[4], 0x07);
}

// The 4K SROM of a CardBus board: tuples from 128, a Magic Packet block at
// 480 (command word 00A0h), the ROM CRC over 0-125.
std::vector<std::uint8_t> CardBusImage() {
  SromImage image{};
  PutWord(image, 0, 0x1011);
  PutWord(image, 2, 0x6950);
  image[4] = 0x02;  // tuples in the SROM ...
  image[5] = 0x50;  // ... at 50h x 8 - 512 = 128
  image[16] = IDCRC(image);
  const std::uint8_t header[] = {0x04, 0x01, 0x02, 0x00, 0x5e, 0x0f, 0x00, 0x09, 0x00, 0x1e, 0x00,
                                 0x00, 0x00, 0x08, 0x01, 0x86, 0x02, 0x00, 0x0f, 0x08, 0x05, 0x00};
  std::copy(std::begin(header), std::end(header), image.begin() + 18);
  // The CRC covers bytes 0 to 125 only, so the tuples and the Magic Packet block can be added
  // afterwards without spoiling it.
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  const std::uint8_t tuples[] = {0x13, 0x03, 0x43, 0x49, 0x53, 0x21, 0x02, 0x06, 0x00, 0xff};
  std::copy(std::begin(tuples), std::end(tuples), image.begin() + 128);
  // The ten tuple bytes end at 137. From there to the block a running pattern (138 gives 0x8a, 256
  // gives 0x00) makes a stray write into this area visible.
  for (std::size_t i = 138; i < 480; ++i) image[i] = static_cast<std::uint8_t>(i);
  const std::uint8_t wake[] = {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x09};
  std::copy(std::begin(wake), std::end(wake), image.begin() + 486);
  PutWord(image, 492, 0x00A0);
  // The check byte of the 32-byte block sits at offset 30, 480 + 30 = 510, and is computed last
  // because it depends on the address and the command word.
  image[510] = CRC8(std::span(image).subspan(480, 32), 16);
  return std::vector<std::uint8_t>(image.begin(), image.end());
}

TEST_F(FileCommands, WriteProgramsTheHeaderAndTheMagicBlockButNeverTheTuples) {
  struct Case {
    bool yes;
    const char* log;
  };
  const Case cases[] = {
      {true,
       "prompt: Are you sure you want to overwrite this ROM? -> yes\ninfo: Data written OK\n"},
      {false, "prompt: Are you sure you want to overwrite this ROM? -> no\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yes);
    const std::vector<std::uint8_t> original = CardBusImage();
    Editor e{state};
    Board(original, "93C66", 0x4119);
    // These come from decoding the image in Board. Without them the write would take another path
    // and the checks on the block at 480 would prove nothing.
    ASSERT_EQ(state.flags.EnableMagicMode, 1);
    ASSERT_EQ(state.flags.BigSROM, 1);
    ASSERT_EQ(state.flags.ChkSumStat, 1);
    // Edits: the subsystem ID and the Magic Packet command word.
    state.CurrInfo.subSystemId = 0x6951;
    // Byte 12 of the block is the low byte of the command word at 480 + 12 = 492, so 0x00A0
    // becomes 0x0020.
    state.CurrInfo.magicBlock[12] = 0x20;
    e.ui.answers = {c.yes};
    e.app.enableCommands(e.app.deviceCommands);
    e.Run(cmWrite);
    EXPECT_EQ(e.ui.Text(), c.log);
    const std::vector<std::uint8_t> now = lab_->SromBytes("a");
    ASSERT_EQ(now.size(), 512u);
    if (!c.yes) {
      EXPECT_EQ(now, original);
      continue;
    }
    SromImage srom{};
    std::copy(now.begin(), now.end(), srom.begin());
    EXPECT_EQ(GetWord(srom, 2), 0x6951);
    // The edited subsystem ID changes the bytes under the stored sums, so all the sums, here and
    // for the block below, must have been computed anew by the write.
    EXPECT_EQ(srom[16], IDCRC(srom));
    EXPECT_EQ(GetWord(srom, 126), ROMCRC(std::span(srom).first(126)));
    EXPECT_EQ(srom[4], 0x02);
    EXPECT_EQ(srom[5], 0x50);
    // Bytes 128 to 479 must equal the original, the pattern laid down by CardBusImage included.
    EXPECT_TRUE(std::equal(original.begin() + 128, original.begin() + 480, now.begin() + 128))
        << "the tuples area is not written";
    EXPECT_EQ(GetWord(srom, 492), 0x0020);
    EXPECT_EQ(CheckCRC8(std::span(srom).subspan(480, 32), 16, 30), 1);
    EXPECT_TRUE(std::equal(original.begin() + 486, original.begin() + 492, now.begin() + 486));
    EXPECT_EQ(state.flags.BigSROM, 1);
  }
}

TEST_F(FileCommands, WriteWithoutABoardOrWithoutItsControllers) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* log;
  };
  // The first three cases are refused before the question is asked, so their scripted Yes stays
  // unused. In the last the question comes first, and the write then fails on reaching the device:
  // handle 0x0800 is bus 8, device 0, where the lab has no controller.
  const Case cases[] = {
      {"no_chosen_board", [this] { state.ChosenDev = nullptr; }, "error: No adapters defined\n"},
      {"read_failed_after_choosing", [this] { state.CurrInfo.devices = nullptr; },
       "error: No adapters defined\n"},
      {"id_block_not_entered",
       [this] {
         state.flags.EnableIDBlock = 1;
         state.flags.ValidIDData = 0;
       },
       "error: ID block data must be entered\n"},
      {"controller_gone", [this] { state.ChosenDev->handle = 0x0800; },
       "prompt: Are you sure you want to overwrite this ROM? -> yes\n"
       "error: Bad BIOS initialization value in CBIO reg bits 16..31\n\nerror: Error initializing "
       "device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SromImage image = Qs6700Image();
    Editor e{state};
    Board(std::span(image).first(128), "93LC46B", 0x0009);
    // Runs after Board, which would otherwise overwrite what the case has changed.
    c.arrange();
    e.ui.answers = {true};
    e.Run(cmWrite);
    EXPECT_EQ(e.ui.Text(), c.log);
    const std::vector<std::uint8_t> now = lab_->SromBytes("a");
    EXPECT_TRUE(std::equal(now.begin(), now.end(), image.begin())) << "nothing written";
  }
}

// The data of a 4K board with a Magic Packet block rebuilt for a 1K SROM
// (the shrink question answered Yes): the block would land at 96 of a part
// whose readers look for it at 480, so nothing is written.
TEST_F(FileCommands, WriteRefusesAnImageLaidOutForTheOtherSize) {
  const std::vector<std::uint8_t> original = CardBusImage();
  Editor e{state};
  Board(original, "93C66", 0x4119);
  // Only the flags are changed, after Board has read the part as a 4K one; the SROM itself stays
  // 4K, which creates the mismatch.
  state.flags.SROMTuples = 0;
  state.flags.CISSupp = 0;
  state.flags.BigSROM = 0;
  e.ui.answers = {true};
  e.Run(cmWrite);
  EXPECT_EQ(e.ui.Text(),
            "prompt: Are you sure you want to overwrite this ROM? -> yes\n"
            "error: The data is laid out for a 1K SROM, but the SROM is a 4K one.\n"
            "Data not written.\n");
  EXPECT_EQ(lab_->SromBytes("a"), original);
  // The test set the flag to 0 above; after the refused write it again tells the size of the real
  // part.
  EXPECT_EQ(state.flags.BigSROM, 1);
}

// Write checks that the board's SROM can hold the tuples that the CIS
// pointer places in it before it writes a word: a 1K part has no tuples
// area, and an offset outside the area (never entered after the tuples were
// moved into the SROM, or two blocks at one offset) sends them over the
// header or past the part; tuples in the boot ROM need the CardBus data. The
// message says what to change; the SROM keeps every byte.
TEST_F(FileCommands, WriteRefusesTuplesTheSromCannotHold) {
  const std::string asked = "prompt: Are you sure you want to overwrite this ROM? -> yes\n";
  const std::string enlarging = "info: Tuples are located in SROM, enlarging SROM size to 4K.\n";
  const std::string enterOffset = "\nEnter the Tuples Offset in the ID Block.\nData not written.\n";
  struct Case {
    const char* name;
    const char* part;
    std::uint16_t code;
    std::function<void(std::vector<std::uint8_t>&)> image;  // changes to the board's image
    std::function<void(EditorState&)> edit;                 // what the data was given afterwards
    std::string log;
  };
  const auto none = [](auto&) {};
  const std::vector<Case> cases = {
      {"1K part", "93LC46B", 0x4119, [](std::vector<std::uint8_t>& image) { image.resize(128); },
       none,
       asked + enlarging +
           "error: The tuples are located in SROM, but the SROM is a 1K one with no room for "
           "them.\nRead Device again and locate them in BOOT ROM (ID Block).\nData not "
           "written.\n"},
      {"Ethernet offset never entered", "93C66", 0x4119, none,
       [](EditorState& s) { s.CurrInfo.cisLow = 0x0002; },
       asked + "error: Ethernet Tuples Offset must be greater than 60h" + enterOffset},
      {"Ethernet offset past the area", "93C66", 0x4119, none,
       [](EditorState& s) { s.CurrInfo.cisLow = 0x7f02; },
       asked + "error: Ethernet Tuples Offset cannot exceed 01d8h" + enterOffset},
      {"modem offset never entered", "93C66", 0x4819,
       [](std::vector<std::uint8_t>& image) { image[14] = 0x01; }, none,
       asked + "error: Modem Tuples Offset must be greater than 60h" + enterOffset},
      {"modem offset the Ethernet one", "93C66", 0x4819,
       [](std::vector<std::uint8_t>& image) {
         image[14] = 0x01;
         image[6] = image[5];
       },
       none, asked + std::string("error: ") + kTuplesMustDiffer + enterOffset},
      // Moved to the boot ROM, its offset and image number never entered.
      {"boot ROM pointer never entered", "93C66", 0x4119, none,
       [](EditorState& s) {
         s.flags.SROMTuples = 0;
         s.flags.CISDatValid = 0;
       },
       "error: You must first enter Cardbus data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> original = CardBusImage();
    c.image(original);
    SromImage fixed{};
    std::copy(original.begin(), original.end(), fixed.begin());
    fixed[16] = IDCRC(fixed);
    PutWord(fixed, 126, ROMCRC(std::span(fixed).first(126)));
    std::copy_n(fixed.begin(), 128, original.begin());
    Editor e{state};
    Board(original, c.part, c.code);
    c.edit(state);
    e.ui.answers = {true};
    e.app.enableCommands(e.app.deviceCommands);
    e.Run(cmWrite);
    EXPECT_EQ(e.ui.Text(), c.log);
    EXPECT_EQ(lab_->SromBytes("a"), original) << "nothing written";
  }
}

// Save SROM copies what the board holds: bytes 0-127 and the Magic Packet
// block of a 4K part, zeros between them.
TEST_F(FileCommands, SaveRomCopiesTheBoard) {
  const std::vector<std::uint8_t> original = CardBusImage();
  Editor e{state};
  Board(original, "93C66", 0x4119);
  state.CurrInfo.subSystemId = 0x1111;  // the data shown is not what is saved
  e.Run(cmSaveSROM, {Name(dir_ / "copy.txt")});
  EXPECT_EQ(e.ui.Text(), "");
  const std::vector<std::uint8_t> saved = ParseLines(ReadFile(dir_ / "copy.txt"));
  ASSERT_EQ(saved.size(), 512u);
  for (std::size_t i = 0; i < 512; ++i) {
    // The original has tuples and the pattern in bytes 128 to 479, so the zeros expected there
    // show that this area was not copied.
    const bool copied = i < 128 || i >= 480;
    ASSERT_EQ(saved[i], copied ? original[i] : 0) << "byte " << i;
  }
  EXPECT_EQ(ReadFile(dir_ / "copy.top"), "4119\n");
}

TEST_F(FileCommands, SaveRomWithoutTheBoardsControllers) {
  const SromImage image = Qs6700Image();
  Editor e{state};
  Board(std::span(image).first(128), "93LC46B", 0x0009);
  state.CurrInfo.devices = nullptr;  // a Read Device failed after the SROM was chosen
  // No file name is scripted, because the command stops with its message before it asks for one.
  e.Run(cmSaveSROM);
  EXPECT_EQ(e.ui.Text(), "error: No adapters defined\n");
  EXPECT_EQ(e.screen.snapshots().size(), 0u);
}

}  // namespace
