// Read Device on simulated machines: the chooser "Available SROMs", the
// read and decoding of the chosen SROM, the header window that shows it, and
// what a read that fails leaves behind.
#include "srom_chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "crc.h"
#include "dev.h"
#include "device_list.h"
#include "editor_ui.h"
#include "header_window.h"
#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "rom_app.h"
#include "srom_list.h"
#include "support/editor_screen.h"
#include "support/sim_lab.h"
#include "switch.h"
#include "tv/headless_screen.h"

using namespace tessera;

namespace {

// The bytes of an SROM of the bundled lab.
std::vector<std::uint8_t> LabImage(const std::string& name) {
  return ParseLines(ReadFile(std::string(SOURCE_DIR) + "/examples/lab/" + name));
}

std::string Screen(const tv::Snapshot& shot) {
  std::string text;
  for (const std::string& line : shot.lines) text += line + "\n";
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ReadDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("SROM_MACHINE")) oldMachine_ = old;
  }
  void TearDown() override {
    InstallPlatform(std::move(previous_));
    if (oldMachine_)
      setenv("SROM_MACHINE", oldMachine_->c_str(), 1);
    else
      unsetenv("SROM_MACHINE");
    state.SROMList.clear();
    state.TemplateList.clear();
  }

  // The lab becomes the machine the editor starts on.
  void Start() {
    const std::string path = lab.Write();
    setenv("SROM_MACHINE", path.c_str(), 1);
    previous_ = InstallPlatform(SimMachine::Load(path));
  }
  // The index in SROMList of the SROM whose first controller has this
  // device number (SROMList is built by the first Read Device).
  int Entry(int deviceNumber) const {
    for (std::size_t i = 0; i < state.SROMList.size(); ++i)
      if (GetDevNum(state.SROMList[i].front()->handle) == deviceNumber) return static_cast<int>(i);
    return -1;
  }
  // Keys that move the chooser's focus down to entry `index` and choose it.
  static void ChooseEntry(tv::HeadlessScreen& screen, int index) {
    for (int i = 0; i < index; ++i) screen.key(tv::kbDown);
    screen.key(tv::kbEnter);
  }

  SimLab lab;
  std::unique_ptr<Platform> previous_;
  std::optional<std::string> oldMachine_;
  // The editor's state, at its start values: no switch given.
  EditorState state;
};

TEST_F(ReadDevice, OneBoardOnBusZeroDeviceElevenShowsOneLine) {
  const std::vector<std::uint8_t> image = LabImage("qs6700.srom");
  lab.AddController({.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
  lab.AddSrom({.name = "a", .image = image});
  Start();
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  screen.post(tv::Event::command(cmReadDevice));
  screen.snapshot();
  screen.key(tv::kbEnter);
  screen.snapshot();
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 2u);
  const std::string chooser = Screen(shots[0]);
  EXPECT_NE(chooser.find("Available SROMs"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("Quillon Semicon. 6700 BUS 0 DEV_NUM 11"), std::string::npos) << chooser;
  EXPECT_EQ(Count(chooser, "DEV_NUM") + Count(chooser, "Devices on Bus"), 1) << chooser;
  EXPECT_NE(chooser.find("Choose"), std::string::npos);
  EXPECT_NE(chooser.find("Cancel"), std::string::npos);

  const std::string header = Screen(shots[1]);
  EXPECT_NE(header.find("SROM Format Version : 04"), std::string::npos) << header;
  EXPECT_NE(header.find("IEEE Network Address"), std::string::npos) << header;
  EXPECT_EQ(header.find("Base Address"), std::string::npos) << header;
  EXPECT_NE(header.find("02-00-5e-0f-00-01"), std::string::npos) << header;
  EXPECT_NE(header.find("Adapters sharing SROM"), std::string::npos) << header;
  EXPECT_NE(header.find("Quillon Semicon. 6700 BUS 0 DEVICE_NUM 11"), std::string::npos) << header;

  ASSERT_EQ(state.SROMList.size(), 1u);
  EXPECT_EQ(state.CurrInfo.devices, &state.SROMList[0]);
  EXPECT_EQ(state.ChosenSROM, &state.SROMList[0]);
  EXPECT_EQ(state.ChosenDev, state.SROMList[0][0].get());
  EXPECT_EQ(state.flags.DataMode, 1);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), state.SROMContents.begin()));
  for (tv::Command c : {cmSaveData, cmByteMap, cmSaveSROM, cmWrite})
    EXPECT_TRUE(app.commandEnabled(c)) << c;
  ASSERT_NE(state.frmHeaderData, nullptr);
}

// A two-port board: one SROM entry for both ports, both listed in the header
// window in the order of the SROM's controller table; selecting one makes
// it the current adapter.
TEST_F(ReadDevice, TwoPortBoardOnBusTwo) {
  lab.AddController({.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
  lab.AddSrom({.name = "a", .image = LabImage("qs6700.srom")});
  // The SROM's controller table names device numbers 4 and 5.
  lab.AddController({.bus = 2, .device = 5, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddController({.bus = 2, .device = 4, .device_id = "0019", .revision = "22", .srom = "b"});
  lab.AddSrom({.name = "b", .image = LabImage("qs6900.srom")});
  Start();
  tv::HeadlessScreen screen;
  EditorUi ui(&state);
  ROMApp app(screen, state);
  {
    const MachineAccess machine;  // as a command of the editor takes it
    ASSERT_TRUE(static_cast<bool>(machine));
    ASSERT_EQ(InitSROMList(state.SROMList), 1);
  }
  ASSERT_EQ(state.SROMList.size(), 2u);
  const int board = Entry(4);
  ASSERT_GE(board, 0);

  screen.post(tv::Event::command(cmReadDevice));
  screen.snapshot();
  ChooseEntry(screen, board);
  screen.snapshot();
  screen.keys({tv::kbDown, tv::kbEnter});  // the second port
  screen.snapshot();
  screen.key(tv::kbEsc);  // closes the adapter window
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 3u);
  const std::string chooser = Screen(shots[0]);
  EXPECT_NE(chooser.find("2 Devices on Bus 2"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("Quillon Semicon. 6700 BUS 0 DEV_NUM 11"), std::string::npos) << chooser;

  const std::string header = Screen(shots[1]);
  EXPECT_NE(header.find("IEEE Network Base Address"), std::string::npos) << header;
  EXPECT_NE(header.find("02-00-5e-0f-00-02"), std::string::npos) << header;
  const std::size_t first = header.find("Quillon Semicon. 6900 BUS 2 DEVICE_NUM 4");
  const std::size_t second = header.find("Quillon Semicon. 6900 BUS 2 DEVICE_NUM 5");
  ASSERT_NE(first, std::string::npos) << header;
  ASSERT_NE(second, std::string::npos) << header;
  EXPECT_LT(first, second);
  EXPECT_EQ(state.CurrInfo.controllerCount, 2);

  // The second port's adapter window, with the base address plus one.
  EXPECT_NE(Screen(shots[2]).find("QS6900 Info"), std::string::npos) << Screen(shots[2]);
  EXPECT_NE(Screen(shots[2]).find("IEEE Address : 02-00-5e-0f-00-03"), std::string::npos)
      << Screen(shots[2]);
  DeviceList& ports = state.SROMList[static_cast<std::size_t>(board)];
  EXPECT_EQ(state.CurrAdapIndx, 1);
  EXPECT_EQ(state.CurrAdap, ports[1].get());
  EXPECT_EQ(GetDevNum(state.CurrAdap->handle), 5);
}

// Controllers whose SROM holds no valid image are SROMs of their own, even
// when they share one part; the editor never writes into an SROM to find
// out. Reading one ends at its CRC, and a legacy address ROM is refused the
// same way: its contents are not trusted. The data shown before is gone by
// then, so nothing of it stays to be saved or written.
TEST_F(ReadDevice, SromsWithoutAValidImageStandAloneAndCannotBeRead) {
  lab.AddController({.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
  lab.AddSrom({.name = "a", .image = LabImage("qs6700.srom")});
  lab.AddController(
      {.bus = 3, .device = 1, .device_id = "0009", .revision = "12", .srom = "blank"});
  lab.AddController(
      {.bus = 3, .device = 2, .device_id = "0009", .revision = "12", .srom = "blank"});
  lab.AddSrom({.name = "blank"});
  lab.AddController({.bus = 4, .device = 7, .device_id = "0009", .revision = "12", .srom = "old"});
  lab.AddSrom({.name = "old", .image = LegacyImage({0x00, 0x00, 0xF8, 0x01, 0x02, 0x03})});
  Start();
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  {
    const MachineAccess machine;  // as a command of the editor takes it
    ASSERT_TRUE(static_cast<bool>(machine));
    ASSERT_EQ(InitSROMList(state.SROMList), 1);
  }
  ASSERT_EQ(state.SROMList.size(), 4u);
  for (const DeviceList& srom : state.SROMList) EXPECT_EQ(srom.size(), 1u);

  screen.post(tv::Event::command(cmReadDevice));
  ChooseEntry(screen, Entry(11));
  screen.post(tv::Event::command(cmReadDevice));
  screen.snapshot();
  ChooseEntry(screen, Entry(2));
  screen.snapshot();
  screen.key(tv::kbEnter);
  screen.snapshot();
  screen.post(tv::Event::command(cmReadDevice));
  ChooseEntry(screen, Entry(7));
  screen.snapshot();
  screen.key(tv::kbEnter);
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 4u);
  const std::string chooser = Screen(shots[0]);
  EXPECT_NE(chooser.find("Quillon Semicon. 6700 BUS 3 DEV_NUM 1"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("Quillon Semicon. 6700 BUS 3 DEV_NUM 2"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("Quillon Semicon. 6700 BUS 4 DEV_NUM 7"), std::string::npos) << chooser;
  EXPECT_EQ(Count(chooser, "Devices on Bus"), 0) << chooser;

  EXPECT_TRUE(BoxShows(shots[1], "Bad CRC value")) << Screen(shots[1]);
  const std::string after = Screen(shots[2]);
  EXPECT_EQ(after.find("SROM Format Version"), std::string::npos) << after;
  const std::string legacy = Screen(shots[3]);
  EXPECT_TRUE(BoxShows(shots[3], "Bad CRC value")) << legacy;
  EXPECT_EQ(legacy.find("Found old ROM version"), std::string::npos) << legacy;
  EXPECT_EQ(legacy.find("No valid IEEE address found"), std::string::npos) << legacy;

  EXPECT_EQ(state.frmHeaderData, nullptr);
  EXPECT_EQ(state.CurrInfo.devices, nullptr);
  for (tv::Command c : {cmSaveData, cmByteMap, cmSaveSROM, cmWrite})
    EXPECT_FALSE(app.commandEnabled(c)) << c;
  // The first board's leaves were given up with its data.
  EXPECT_TRUE(state.SROMList[static_cast<std::size_t>(Entry(11))][0]->media.empty());
  EXPECT_EQ(lab.SromBytes("blank"), std::vector<std::uint8_t>(128, 0xFF));
}

TEST_F(ReadDevice, CancelLeavesEverythingAsItWas) {
  lab.AddController({.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
  lab.AddSrom({.name = "a", .image = LabImage("qs6700.srom")});
  lab.AddController({.bus = 1, .device = 3, .device_id = "0009", .revision = "12", .srom = "b"});
  lab.AddSrom({.name = "b", .image = LabImage("qs6700.srom")});
  Start();
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  {
    const MachineAccess machine;  // as a command of the editor takes it
    ASSERT_TRUE(static_cast<bool>(machine));
    ASSERT_EQ(InitSROMList(state.SROMList), 1);
  }
  const int board = Entry(11);

  screen.post(tv::Event::command(cmReadDevice));
  ChooseEntry(screen, board);
  screen.snapshot();
  screen.post(tv::Event::command(cmReadDevice));
  screen.key(tv::kbDown);  // the other SROM, then Cancel
  screen.key(tv::kbEsc);
  screen.snapshot();
  screen.post(tv::Event::command(cmReadDevice));
  screen.keys({tv::kbTab, tv::kbTab, tv::kbEnter});  // the Cancel button
  screen.snapshot();
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[1].lines, shots[0].lines);
  EXPECT_EQ(shots[2].lines, shots[0].lines);
  DeviceList& read = state.SROMList[static_cast<std::size_t>(board)];
  EXPECT_EQ(state.CurrInfo.devices, &read);
  EXPECT_EQ(state.ChosenSROM, &read);
  EXPECT_EQ(state.ChosenDev, read[0].get());
  EXPECT_FALSE(read[0]->media.empty());
  for (tv::Command c : {cmSaveData, cmByteMap, cmSaveSROM, cmWrite})
    EXPECT_TRUE(app.commandEnabled(c)) << c;
}

// The flags of the data shown (here: a modem, format 4 needed, read-only
// after a refused upgrade) survive a Read Device that is cancelled or whose
// discovery fails.
TEST_F(ReadDevice, ACancelledOrFailedReadKeepsTheFlagsOfTheDataShown) {
  for (const bool discoveryFails : {false, true}) {
    SCOPED_TRACE(discoveryFails);
    SimLab machine;
    if (!discoveryFails) {
      machine.AddController(
          {.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
      machine.AddSrom({.name = "a", .image = LabImage("qs6700.srom")});
    }
    const std::string path = machine.Write();
    setenv("SROM_MACHINE", path.c_str(), 1);
    std::unique_ptr<Platform> before = InstallPlatform(SimMachine::Load(path));
    if (!previous_) previous_ = std::move(before);
    state.SROMList.clear();
    tv::HeadlessScreen screen;
    EditorUi ui;
    ROMApp app(screen, state);
    state.engineer = 1;
    state.flags.editFlag = 0;
    state.flags.EnableModem = 1;
    state.flags.MinFormat = 4;
    state.flags.ChangeTuples = 0;
    screen.post(tv::Event::command(cmReadDevice));
    screen.key(tv::kbEsc);  // the chooser, or the discovery's error box
    screen.post(tv::Event::command(tv::cmQuit));
    app.run();
    EXPECT_EQ(state.flags.EnableModem, 1);
    EXPECT_EQ(state.flags.MinFormat, 4);
    EXPECT_EQ(state.flags.ChangeTuples, 0);
    EXPECT_EQ(state.flags.editFlag, 0);
  }
}

// An SROM with a good CRC but format version 7: without the switch the
// image cannot be taken (and may be saved as it is); with it the adapters
// start from their defaults.
TEST_F(ReadDevice, UnknownFormatVersion) {
  struct Case {
    bool engineering;
    const char* second;  // the box after the error
    bool headerShown;
  };
  const Case cases[] = {
      {false, "SROM cannot be parsed. Do you want to save its image to disk ?", false},
      {true, "Setting adapter info to default.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engineering);
    SimLab board;
    std::vector<std::uint8_t> image = LabImage("qs6700.srom");
    image[18] = 7;
    SromImage crc{};
    std::copy(image.begin(), image.end(), crc.begin());
    const std::uint16_t sum = ROMCRC(std::span(crc).first(126));
    image[126] = static_cast<std::uint8_t>(sum & 0xFF);
    image[127] = static_cast<std::uint8_t>(sum >> 8);
    board.AddController(
        {.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
    board.AddSrom({.name = "a", .image = image});
    const std::string path = board.Write();
    setenv("SROM_MACHINE", path.c_str(), 1);
    std::unique_ptr<Platform> before = InstallPlatform(SimMachine::Load(path));
    if (!previous_) previous_ = std::move(before);
    state.SROMList.clear();
    InitROMInfo(state.CurrInfo);
    state.engineer = c.engineering;
    state.flags.editFlag = c.engineering;

    tv::HeadlessScreen screen;
    EditorUi ui;
    ROMApp app(screen, state);
    screen.post(tv::Event::command(cmReadDevice));
    screen.key(tv::kbEnter);
    screen.snapshot();
    screen.key(tv::kbEnter);
    screen.snapshot();
    screen.key(c.engineering ? tv::kbEnter : tv::KeyCode('n'));
    screen.snapshot();
    screen.post(tv::Event::command(tv::cmQuit));
    app.run();

    const auto& shots = screen.snapshots();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(BoxShows(shots[0], "Unknown format version.")) << Screen(shots[0]);
    EXPECT_TRUE(BoxShows(shots[1], c.second)) << Screen(shots[1]);
    // A warning box: OK after the notice, Yes and No for the question.
    const std::string second = Screen(shots[1]);
    EXPECT_NE(second.find("Warning"), std::string::npos) << second;
    EXPECT_EQ(second.find("Yes") == std::string::npos, c.engineering) << second;
    const std::string last = Screen(shots[2]);
    EXPECT_EQ(last.find("SROM Format Version : 04") != std::string::npos, c.headerShown) << last;
    EXPECT_EQ(app.commandEnabled(cmSaveSROM), c.headerShown);
    EXPECT_EQ(app.commandEnabled(cmSaveData), c.headerShown);
    if (c.headerShown) {
      // The default data keeps the board's address.
      EXPECT_EQ(state.CurrInfo.ieeeAddress, (IeeeAddr{0x02, 0x00, 0x5e, 0x0f, 0x00, 0x01}));
      EXPECT_EQ(state.CurrInfo.formatVersion, 4);
      EXPECT_EQ(state.CurrInfo.controllerCount, 1);
      EXPECT_EQ(state.CurrInfo.devices, &state.SROMList[0]);
      EXPECT_NE(last.find("Quillon Semicon. 6700 BUS 0 DEVICE_NUM 11"), std::string::npos);
    } else {
      EXPECT_EQ(state.CurrInfo.devices, nullptr);
      EXPECT_EQ(state.frmHeaderData, nullptr);
    }
  }
}

// Without the switch, Yes to the save question saves the SROM as the board
// holds it, with the topology of the chosen SROM's controllers; afterwards
// the editor holds no data.
TEST_F(ReadDevice, AnSromThatCannotBeParsedIsSavedAsItIs) {
  std::vector<std::uint8_t> image = LabImage("qs6700.srom");
  image[19] = 0;  // no controllers: "Invalid number of adapters"
  SromImage crc{};
  std::copy(image.begin(), image.end(), crc.begin());
  const std::uint16_t sum = ROMCRC(std::span(crc).first(126));
  image[126] = static_cast<std::uint8_t>(sum & 0xFF);
  image[127] = static_cast<std::uint8_t>(sum >> 8);
  lab.AddController({.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
  lab.AddSrom({.name = "a", .image = image});
  Start();
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  screen.post(tv::Event::command(cmReadDevice));
  screen.key(tv::kbEnter);
  screen.snapshot();
  screen.key(tv::kbEnter);
  screen.key('y');
  screen.type(lab.path("copy.txt"));
  screen.key(tv::kbEnter);
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  ASSERT_EQ(screen.snapshots().size(), 1u);
  EXPECT_TRUE(BoxShows(screen.snapshots()[0], "Invalid number of adapters"))
      << Screen(screen.snapshots()[0]);
  EXPECT_EQ(ReadFile(lab.path("copy.txt")), ImageText(image));
  EXPECT_EQ(ReadFile(lab.path("copy.top")), "0009\n");
  EXPECT_EQ(state.frmHeaderData, nullptr);
  EXPECT_EQ(state.CurrInfo.devices, nullptr);
  EXPECT_TRUE(state.SROMList[0][0]->media.empty());
  for (tv::Command c : {cmSaveData, cmByteMap, cmSaveSROM, cmWrite})
    EXPECT_FALSE(app.commandEnabled(c)) << c;
}

// After a template for a dual-function board, a single-function board read
// from the machine counts no dual-function controller.
TEST_F(ReadDevice, CountsTheChosenBoardsControllers) {
  lab.AddController({.bus = 0, .device = 11, .device_id = "0009", .revision = "12", .srom = "a"});
  lab.AddSrom({.name = "a", .image = LabImage("qs6700.srom")});
  Start();
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  state.flags.DualFuncDevices = state.flags.CardBusDevices = state.flags.MagicDevices = 1;
  screen.post(tv::Event::command(cmReadDevice));
  screen.key(tv::kbEnter);
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();
  EXPECT_EQ(state.flags.DualFuncDevices, 0);
  EXPECT_EQ(state.flags.CardBusDevices, 0);
  EXPECT_EQ(state.flags.MagicDevices, 0);
}

TEST(SromChooserLists, ItemNameStopsAtTheEndRecord) {
  const std::vector<CodeAndName> table = {
      {0x0009, "first"}, {0x0014, "second"}, {0x0019, ""}, {0x0019, "after the end"}};
  EXPECT_EQ(ItemName(0x0014, table), "second");
  EXPECT_EQ(ItemName(0x0019, table), "");
  EXPECT_EQ(ItemName(0x1234, table), "");
}

}  // namespace
