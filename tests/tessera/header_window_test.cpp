// Create Template and the template window on the headless screen: the code
// list, the device number form, the questions of the first controller, the
// warnings of a second one, and Delete.
#include "header_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dev.h"
#include "device_list.h"
#include "editor_ui.h"
#include "rom_app.h"
#include "srom_chooser.h"
#include "support/editor_screen.h"
#include "switch.h"
#include "tv/headless_screen.h"

using namespace tessera;

namespace {

std::string Screen(const tv::Snapshot& shot) {
  std::string text;
  for (const std::string& line : shot.lines) text += line + "\n";
  return text;
}

bool Shows(const tv::Snapshot& shot, const std::string& text) {
  return Screen(shot).find(text) != std::string::npos;
}

class TemplateWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engineering mode, the switch given.
    state.engineer = 1;
    state.flags.editFlag = 1;
  }
  void TearDown() override { state.TemplateList.clear(); }

  // Add: the model at `code` picked in the code list, then the device
  // number typed into the form.
  static void Add(tv::HeadlessScreen& screen, std::uint16_t code, const std::string& number) {
    screen.post(tv::Event::command(cmAddDevice));
    Pick(screen, code);
    screen.type(number);
    screen.key(tv::kbEnter);
  }
  static void Pick(tv::HeadlessScreen& screen, std::uint16_t code) {
    for (std::size_t i = 0; i < DeviceCodes.size() && DeviceCodes[i]->code != code; ++i)
      screen.key(tv::kbDown);
    screen.key(tv::kbEnter);
  }
  std::vector<int> DeviceNumbers() const {
    std::vector<int> numbers;
    for (const auto& device : state.TemplateList) numbers.push_back(GetDevNum(device->handle));
    return numbers;
  }

  EditorState state;
};

// A dual-function CardBus controller with an ID block, tuples in the SROM
// and the modem: the flags and image bits the rebuild uses, and the ID Block
// button. A second, different controller takes the ID block away; deleting
// it asks for the ID block again.
TEST_F(TemplateWindow, DualFunctionControllerThenADifferentOne) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  screen.post(tv::Event::command(cmCreateTemplate));
  screen.snapshot();  // 0: the empty template window
  screen.post(tv::Event::command(cmAddDevice));
  screen.snapshot();  // 1: the code list
  Pick(screen, 0x4819);
  screen.snapshot();  // 2: the device number form
  screen.type("5");
  screen.key(tv::kbEnter);
  screen.snapshot();  // 3: the ID block question
  screen.key('y');
  screen.snapshot();  // 4: the tuples question
  screen.key('y');
  screen.snapshot();  // 5: the tuples location
  screen.key('s');
  screen.snapshot();  // 6: the modem question
  screen.key('y');
  screen.snapshot();  // 7: the Magic Packet question
  screen.key('n');
  screen.snapshot();  // 8: the window with one controller
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 9u);
  EXPECT_TRUE(Shows(shots[0], "SROM Format Version : 04")) << Screen(shots[0]);
  EXPECT_FALSE(Shows(shots[0], "IEEE Network")) << Screen(shots[0]);
  EXPECT_FALSE(Shows(shots[0], "ID Block")) << Screen(shots[0]);
  EXPECT_FALSE(Shows(shots[0], "Magic Block")) << Screen(shots[0]);
  EXPECT_TRUE(Shows(shots[0], "Add")) << Screen(shots[0]);
  EXPECT_TRUE(Shows(shots[0], "Delete")) << Screen(shots[0]);
  EXPECT_TRUE(Shows(shots[1], "Available Devices")) << Screen(shots[1]);
  for (const CodeAndName* record : DeviceCodes)
    EXPECT_TRUE(Shows(shots[1], std::string(record->name))) << record->name << "\n"
                                                            << Screen(shots[1]);
  EXPECT_TRUE(Shows(shots[2], "Device Number")) << Screen(shots[2]);
  EXPECT_TRUE(BoxShows(shots[2], "Enter device number (decimal) for board.")) << Screen(shots[2]);
  EXPECT_TRUE(
      BoxShows(shots[3], "Will Sub-System Vendor ID and Sub-System ID be supported on this SROM ?"))
      << Screen(shots[3]);
  EXPECT_TRUE(BoxShows(shots[4], "Would you like to have tuples ?")) << Screen(shots[4]);
  EXPECT_TRUE(BoxShows(shots[5], "Where will the Tuples be located?")) << Screen(shots[5]);
  EXPECT_TRUE(BoxShows(shots[6], "Would you like to enable Modem Functions?")) << Screen(shots[6]);
  EXPECT_TRUE(BoxShows(shots[7], "Will Magic Mode be supported on this SROM ?"))
      << Screen(shots[7]);
  EXPECT_TRUE(Shows(shots[8], "Quillon Semicon. 6900 Rev 4.8 DEVICE_NUM 5")) << Screen(shots[8]);
  EXPECT_TRUE(Shows(shots[8], "ID Block")) << Screen(shots[8]);
  EXPECT_FALSE(Shows(shots[8], "Magic Block")) << Screen(shots[8]);

  EXPECT_EQ(state.flags.DataMode, 2);
  EXPECT_EQ(state.CurrInfo.devices, &state.TemplateList);
  ASSERT_EQ(state.TemplateList.size(), 1u);
  EXPECT_EQ(state.TemplateList[0]->code, 0x4819);
  EXPECT_EQ(state.flags.EnableIDBlock, 1);
  EXPECT_EQ(state.flags.CISSupp, 1);
  EXPECT_EQ(state.flags.SROMTuples, 1);
  EXPECT_EQ(state.flags.EnableModem, 1);
  EXPECT_EQ(state.flags.BigSROM, 1);
  EXPECT_EQ(state.flags.EnableMagicMode, 0);
  EXPECT_EQ(state.SROMContents[4] & 0x02, 0x02);
  EXPECT_EQ(state.SROMContents[14] & 0x01, 0x01);
  EXPECT_EQ(state.CurrInfo.cisLow & 0x02, 0x02);
  EXPECT_EQ(state.flags.ChangeTuples, 0);
  EXPECT_EQ(state.flags.ValidIDData, 0);
  EXPECT_EQ(state.flags.DualFuncDevices, 1);
  EXPECT_EQ(state.flags.CardBusDevices, 1);
  EXPECT_EQ(state.flags.MagicDevices, 1);
  ASSERT_NE(state.frmHeaderData, nullptr);
  EXPECT_TRUE(state.frmHeaderData->IDBlockButton()->visible());
  EXPECT_TRUE(app.commandEnabled(cmSaveData));
  EXPECT_FALSE(app.commandEnabled(cmWrite));
  EXPECT_FALSE(app.commandEnabled(cmSaveSROM));
}

// Cancel in any question of the first controller adds nothing: the
// template is as empty as before, and the next Add asks every question
// again.
TEST_F(TemplateWindow, CancelInAQuestionAddsNothing) {
  struct Case {
    const char* name;
    std::vector<tv::KeyCode> answers;  // ending with Esc, the box's Cancel
  };
  const Case cases[] = {
      {"the ID block question", {tv::kbEsc}},
      {"the tuples question", {'y', tv::kbEsc}},
      {"the Magic Packet question", {'y', 'y', 's', 'y', tv::kbEsc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tv::HeadlessScreen screen;
    EditorUi ui;
    ROMApp app(screen, state);
    screen.post(tv::Event::command(cmCreateTemplate));
    Add(screen, 0x4819, "5");
    for (const tv::KeyCode key : c.answers) screen.key(key);
    screen.snapshot();  // 0: the template window after Cancel
    Add(screen, 0x4819, "5");
    screen.snapshot();                                         // 1: the ID block question again
    for (const tv::KeyCode key : {'n', 'n'}) screen.key(key);  // no ID block, no Magic Packet
    screen.post(tv::Event::command(tv::cmQuit));
    app.run();
    const auto& shots = screen.snapshots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_FALSE(Shows(shots[0], "DEVICE_NUM 5")) << Screen(shots[0]);
    EXPECT_FALSE(Shows(shots[0], "ID Block")) << Screen(shots[0]);
    EXPECT_FALSE(Shows(shots[0], "Magic Block")) << Screen(shots[0]);
    EXPECT_TRUE(BoxShows(shots[1],
                         "Will Sub-System Vendor ID and Sub-System ID be supported on this SROM ?"))
        << Screen(shots[1]);
    ASSERT_EQ(state.TemplateList.size(), 1u);
    EXPECT_EQ(state.flags.EnableIDBlock, 0);
    EXPECT_EQ(state.flags.CISSupp, 0);
    EXPECT_EQ(state.flags.EnableModem, 0);
    EXPECT_EQ(state.flags.BigSROM, 0);
    EXPECT_EQ(state.flags.EnableMagicMode, 0);
    EXPECT_EQ(state.flags.CardBusDevices, 1);
    EXPECT_EQ(state.flags.DualFuncDevices, 1);
    EXPECT_EQ(state.flags.MagicDevices, 1);
    EXPECT_TRUE(std::all_of(state.SROMContents.begin(), state.SROMContents.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST_F(TemplateWindow, ADifferentSecondControllerEndsTheIdBlockAndDeleteBringsItBack) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  screen.post(tv::Event::command(cmCreateTemplate));
  Add(screen, 0x4819, "5");
  screen.keys({'y', 'y', 's', 'y', 'y'});  // ID block, tuples, SROM, modem, Magic Packet
  screen.snapshot();                       // 0: both block buttons
  Add(screen, 0x0009, "6");
  screen.snapshot();  // 1: the Magic Packet warning
  screen.key(tv::kbEnter);
  screen.snapshot();  // 2: the ID block warning
  screen.key(tv::kbEnter);
  screen.snapshot();       // 3: two controllers, no block buttons
  screen.key(tv::kbDown);  // the QS6700
  screen.post(tv::Event::command(cmDeleteDevice));
  screen.snapshot();  // 4: the ID block question again
  screen.key('y');
  screen.snapshot();  // 5: the tuples question
  screen.key('n');
  screen.snapshot();  // 6: the modem question
  screen.key('y');
  screen.snapshot();  // 7: the Magic Packet question
  screen.key('n');
  screen.snapshot();  // 8: one controller again
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 9u);
  EXPECT_TRUE(Shows(shots[0], "ID Block")) << Screen(shots[0]);
  EXPECT_TRUE(Shows(shots[0], "Magic Block")) << Screen(shots[0]);
  EXPECT_TRUE(BoxShows(shots[1], "With multiple devices Magic Mode.\nis not supported."))
      << Screen(shots[1]);
  EXPECT_TRUE(BoxShows(shots[2],
                       "With multiple devices that are not\nidentical, ID Block is not supported."))
      << Screen(shots[2]);
  EXPECT_TRUE(Shows(shots[3], "Quillon Semicon. 6900 Rev 4.8 DEVICE_NUM 5")) << Screen(shots[3]);
  EXPECT_TRUE(Shows(shots[3], "Quillon Semicon. 6700 DEVICE_NUM 6")) << Screen(shots[3]);
  EXPECT_FALSE(Shows(shots[3], "ID Block")) << Screen(shots[3]);
  EXPECT_FALSE(Shows(shots[3], "Magic Block")) << Screen(shots[3]);
  EXPECT_TRUE(
      BoxShows(shots[4], "Will Sub-System Vendor ID and Sub-System ID be supported on this SROM ?"))
      << Screen(shots[4]);
  EXPECT_TRUE(BoxShows(shots[5], "Would you like to have tuples ?")) << Screen(shots[5]);
  EXPECT_TRUE(BoxShows(shots[6], "Would you like to enable Modem Functions?")) << Screen(shots[6]);
  EXPECT_TRUE(BoxShows(shots[7], "Will Magic Mode be supported on this SROM ?"))
      << Screen(shots[7]);
  EXPECT_FALSE(Shows(shots[8], "Quillon Semicon. 6700")) << Screen(shots[8]);
  EXPECT_TRUE(Shows(shots[8], "ID Block")) << Screen(shots[8]);
  EXPECT_FALSE(Shows(shots[8], "Magic Block")) << Screen(shots[8]);

  ASSERT_EQ(state.TemplateList.size(), 1u);
  EXPECT_EQ(state.TemplateList[0]->code, 0x4819);
  EXPECT_EQ(state.flags.IDSupported, 1);
  EXPECT_EQ(state.flags.EnableIDBlock, 1);
  EXPECT_EQ(state.flags.CISSupp, 0);
  EXPECT_EQ(state.flags.SROMTuples, 0);
  EXPECT_EQ(state.SROMContents[4], 0);
  EXPECT_EQ(state.flags.EnableModem, 1);
  EXPECT_EQ(state.SROMContents[14] & 0x01, 0x01);
  EXPECT_EQ(state.flags.EnableMagicMode, 0);
  EXPECT_EQ(state.flags.MagicDevices, 1);
}

// The device number form asks again until a free number from 0 to 31 is
// given.
TEST_F(TemplateWindow, DeviceNumbers) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  const auto clear = [&] { screen.keys({tv::kbBack, tv::kbBack}); };
  screen.post(tv::Event::command(cmCreateTemplate));
  screen.post(tv::Event::command(cmAddDevice));
  Pick(screen, 0x0009);
  screen.key(tv::kbEnter);  // nothing typed
  screen.snapshot();        // 0
  screen.key(tv::kbEnter);
  screen.type("32");
  screen.key(tv::kbEnter);
  screen.snapshot();  // 1
  screen.key(tv::kbEnter);
  clear();
  screen.type("-5");
  screen.key(tv::kbEnter);
  screen.snapshot();  // 2
  screen.key(tv::kbEnter);
  clear();
  screen.type("0");
  screen.key(tv::kbEnter);
  screen.key('n');  // no ID block (no Magic Packet question for this model)
  Add(screen, 0x0009, "0");
  screen.snapshot();  // 3
  screen.key(tv::kbEnter);
  clear();
  screen.type("31");
  screen.key(tv::kbEnter);
  screen.snapshot();  // 4
  // Escape in the form adds nothing.
  screen.post(tv::Event::command(cmAddDevice));
  Pick(screen, 0x0009);
  screen.key(tv::kbEsc);
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_TRUE(BoxShows(shots[0], "A device number must be entered")) << Screen(shots[0]);
  EXPECT_TRUE(BoxShows(shots[1], "Device number must be between 0 and 31")) << Screen(shots[1]);
  EXPECT_TRUE(BoxShows(shots[2], "Device number must be between 0 and 31")) << Screen(shots[2]);
  EXPECT_TRUE(BoxShows(shots[3], "Device number already used. Enter again.")) << Screen(shots[3]);
  EXPECT_TRUE(Shows(shots[4], "Quillon Semicon. 6700 DEVICE_NUM 0")) << Screen(shots[4]);
  EXPECT_TRUE(Shows(shots[4], "Quillon Semicon. 6700 DEVICE_NUM 31")) << Screen(shots[4]);
  EXPECT_EQ(DeviceNumbers(), (std::vector<int>{0, 31}));
}

// A new template starts from nothing: the controllers, flags and image
// bits of the data shown before do not reach it.
TEST_F(TemplateWindow, CreateTemplateStartsAfresh) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  screen.post(tv::Event::command(cmCreateTemplate));
  Add(screen, 0x2019, "1");
  screen.keys({'y', 'y', tv::kbEnter, 'y'});  // ID block, tuples in the boot ROM, Magic Packet
  screen.post(tv::Event::command(cmCreateTemplate));
  screen.snapshot();
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  EXPECT_TRUE(state.TemplateList.empty());
  EXPECT_EQ(state.CurrInfo.devices, &state.TemplateList);
  EXPECT_EQ(state.CurrInfo.formatVersion, 4);
  const EditorFlags& flags = state.flags;
  for (int flag : {flags.EnableIDBlock, flags.CISSupp, flags.SROMTuples, flags.EnableMagicMode,
                   flags.MagicDevices, flags.CardBusDevices, flags.DualFuncDevices, flags.BigSROM})
    EXPECT_EQ(flag, 0);
  EXPECT_EQ(state.flags.IDSupported, 1);
  EXPECT_EQ(state.SROMContents[4], 0);
  ASSERT_EQ(screen.snapshots().size(), 1u);
  const tv::Snapshot& shot = screen.snapshots()[0];
  EXPECT_FALSE(Shows(shot, "Quillon Semicon.")) << Screen(shot);
  EXPECT_FALSE(Shows(shot, "ID Block")) << Screen(shot);
  EXPECT_FALSE(Shows(shot, "Magic Block")) << Screen(shot);
}

// A shown block button opens its dialog; a hidden one does nothing, even
// through its hot key.
TEST_F(TemplateWindow, BlockButtons) {
  tv::HeadlessScreen screen;
  EditorUi ui;
  ROMApp app(screen, state);
  screen.post(tv::Event::command(cmCreateTemplate));
  screen.key(tv::altKey('I'));
  screen.snapshot();  // 0: nothing
  Add(screen, 0x2019, "1");
  screen.keys({'y', 'n', 'y'});  // ID block, no tuples, Magic Packet
  screen.key(tv::altKey('I'));
  screen.snapshot();  // 1
  screen.key(tv::kbEsc);
  screen.key(tv::altKey('M'));
  screen.snapshot();  // 2
  screen.key(tv::kbEsc);
  screen.snapshot();  // 3
  screen.post(tv::Event::command(tv::cmQuit));
  app.run();

  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_FALSE(Shows(shots[0], "not available")) << Screen(shots[0]);
  EXPECT_FALSE(Shows(shots[0], "Sub-System")) << Screen(shots[0]);
  EXPECT_TRUE(Shows(shots[1], " ID Block ")) << Screen(shots[1]);
  EXPECT_TRUE(Shows(shots[1], "Sub-System Vendor ID")) << Screen(shots[1]);
  EXPECT_FALSE(Shows(shots[1], "not available")) << Screen(shots[1]);
  EXPECT_TRUE(Shows(shots[2], " Magic Block ")) << Screen(shots[2]);
  EXPECT_TRUE(Shows(shots[2], "Magic IEEE Address")) << Screen(shots[2]);
  EXPECT_FALSE(Shows(shots[2], "not available")) << Screen(shots[2]);
  EXPECT_FALSE(Shows(shots[3], "Magic IEEE Address")) << Screen(shots[3]);
}

}  // namespace
