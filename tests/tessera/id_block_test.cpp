// The ID block dialog and the dialogs of its buttons on the headless screen:
// the buttons each kind of data gets, the checks with their messages, what
// O~K~ stores (read back from the image the data rebuilds to), and that
// Cancel and Esc store nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "id_block_commands.h"
#include "id_block_support.h"

using namespace blocktest;

namespace {

// Alt+K is the shortcut of the button labelled O~K~. The sub-dialogs and the ID block dialog share
// it, so a script presses it once for each dialog it has to close, the innermost first.
constexpr tv::KeyCode kOK = tv::altKey('K');

// Replaces the text of the focused line (its text is all selected when it
// gets the focus or data) with `text`; an empty `text` empties it.
void Retype(tv::HeadlessScreen& s, const std::string& text) {
  // End drops the selection and puts the cursor behind the text. Twelve Backspaces are more than
  // the longest text used here, the eight digits of an address offset. The deleting has to be done
  // by keys because typing an empty `text` sends none and would leave the old value standing.
  s.keys({tv::kbEnd});
  for (int i = 0; i < 12; ++i) s.key(tv::kbBack);
  s.type(text);
}

// The data of the tests below in one line of bytes: the ID block and the
// Magic Packet block of the rebuilt image.
std::vector<std::uint8_t> Blocks(const SromImage& image, std::size_t magicAt) {
  // Bytes 0 to 17 run from the vendor ID up to the CRC in byte 16 and the function 0 options in
  // byte 17. The 32 bytes at `magicAt` follow, so the result is 50 bytes, and the image must hold
  // at least `magicAt` + 32.
  std::vector<std::uint8_t> bytes(image.begin(), image.begin() + 18);
  bytes.insert(bytes.end(), image.begin() + static_cast<long>(magicAt),
               image.begin() + static_cast<long>(magicAt) + 32);
  return bytes;
}

// ---------------------------------------------------------------------------
// The buttons of the dialog.

TEST_F(BlockDialogs, ButtonsByTheData) {
  // `data` is a function and not ready data, because each round has to set the fixture up anew
  // after its editor has been made.
  struct Case {
    const char* name;
    std::function<void(BlockDialogs&)> data;
    std::vector<std::string> shown, hidden;
  };
  const std::string all[] = {"CardBus...",   "Tuples Offset...", "Func 0...",
                             "Misc Func...", "Func 1...",        "Modem Info..."};
  // A case has the button for tuples in the SROM or the one for the boot ROM, never both, and the
  // QS6700 case has neither. "Func 1..." and "Modem Info..." depend on the modem, while "Func
  // 0..." and "Misc Func..." also show without it.
  const std::vector<Case> cases = {
      {"dual-function, tuples in the SROM, modem",
       [](BlockDialogs& t) { t.DualFunctionTemplate(true); },
       {"Tuples Offset...", "Func 0...", "Misc Func...", "Func 1...", "Modem Info..."},
       {"CardBus..."}},
      {"dual-function, tuples in the SROM, no modem",
       [](BlockDialogs& t) { t.DualFunctionTemplate(false); },
       {"Tuples Offset...", "Func 0...", "Misc Func..."},
       {"CardBus...", "Func 1...", "Modem Info..."}},
      {"the QS6950 template (tuples in the SROM)",
       [](BlockDialogs& t) { t.Decode(BundledBytes("templates/qs6950-4k.txt"), {0x4119}); },
       {"Tuples Offset...", "Func 0...", "Misc Func..."},
       {"CardBus...", "Func 1...", "Modem Info..."}},
      {"the QS6900 template (tuples in the boot ROM)",
       [](BlockDialogs& t) {
         // One code stands for one controller: `Decode` makes a device of each, so the same code
         // given twice is a board with two of them.
         t.Decode(BundledBytes("templates/qs6900.txt"), {0x2019, 0x2019});
       },
       {"CardBus..."},
       {"Tuples Offset...", "Func 0...", "Misc Func...", "Func 1...", "Modem Info..."}},
      {"the QS6700 template (no CIS pointer)",
       [](BlockDialogs& t) { t.Decode(BundledBytes("templates/qs6700.txt"), {0x0009}); },
       {},
       {"CardBus...", "Tuples Offset...", "Func 0...", "Misc Func...", "Func 1...",
        "Modem Info..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The editor comes before the data. Its constructor lets the application set the current
    // device list, and the data made afterwards points `state.CurrInfo.devices` at its own list.
    Editor e{state};
    c.data(*this);
    // The script only queues its steps; `Run` calls it before the loop starts. The snapshot is
    // therefore taken in its turn, after the command has opened the dialog and before Esc closes
    // it.
    e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
      s.snapshot();
      s.key(tv::kbEsc);
    });
    // The reference below needs a first snapshot, so the test stops here when there is none.
    ASSERT_EQ(e.screen.snapshots().size(), 1u);
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    EXPECT_TRUE(Shows(shot, " ID Block ")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "Sub-System Vendor ID")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "Sub-System ID")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "OK")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "Cancel")) << Screen(shot);
    for (const std::string& button : c.shown) EXPECT_TRUE(Shows(shot, button)) << button;
    for (const std::string& button : c.hidden) EXPECT_FALSE(Shows(shot, button)) << button;
    // The window belongs to `state`, which outlives the editor of this round. It is removed here
    // so that the next round's `ROMHeader` starts without the old one; `TearDown` does the same
    // after the last round or a failed ASSERT.
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// Data read or loaded asks once where its tuples are to live; Yes moves
// them, the dialog gets the button of their new place, and O~K~ keeps the
// answer.
TEST_F(BlockDialogs, TuplesLocationQuestions) {
  // `yes` is the scripted answer, `button` the one the dialog must then offer, and the last three
  // members are the data expected after O~K~.
  struct Case {
    const char* file;
    std::vector<std::uint16_t> codes;
    bool yes;
    const char* question;
    const char* button;
    std::array<std::uint8_t, 4> pointer;  // image bytes 4-7 afterwards
    int sromTuples, big;
  };
  // Byte 4 is 07 for tuples in the boot ROM and 02 for tuples in the SROM. A move to the boot ROM
  // clears the offset byte 5 but leaves `BigSROM` at 1. A move to the SROM raises `BigSROM` from 0
  // to 1 and leaves byte 5 at 0, since no offset has been entered yet.
  const Case cases[] = {
      {"templates/qs6950-4k.txt",
       {0x4119},
       true,
       "Tuples are located in SROM.\nWould you like to move them to\nBOOT ROM ?",
       "CardBus...",
       {0x07, 0, 0, 0},
       0,
       1},
      {"templates/qs6950-4k.txt",
       {0x4119},
       false,
       "Tuples are located in SROM.\nWould you like to move them to\nBOOT ROM ?",
       "Tuples Offset...",
       {0x02, 0x50, 0, 0},
       1,
       1},
      {"templates/qs6900.txt",
       {0x2019, 0x2019},
       true,
       "Tuples are located in BOOT ROM.\nWould you like to move them to\nSROM ?",
       "Tuples Offset...",
       {0x02, 0, 0, 0},
       1,
       1},
      {"templates/qs6900.txt",
       {0x2019, 0x2019},
       false,
       "Tuples are located in BOOT ROM.\nWould you like to move them to\nSROM ?",
       "CardBus...",
       {0x07, 0, 0, 0},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.yes ? " yes" : " no"));
    Editor e{state};
    Decode(BundledBytes(c.file), c.codes);
    // `Decode` ends by clearing this flag, so it has to be set afterwards or the question would
    // not come.
    state.flags.ChangeTuples = 1;
    // The answer must be in place before the loop runs, because the question is asked while the
    // dialog is being opened.
    e.ui.answers = {c.yes};
    e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
      s.snapshot();
      s.key(kOK);
    });
    // The whole record is compared, so a second question or any other message fails the test as
    // well.
    EXPECT_EQ(e.Messages(),
              std::string("prompt: ") + c.question + (c.yes ? " -> yes" : " -> no") + "\n");
    EXPECT_TRUE(Shows(e.screen.snapshots()[0], c.button)) << Screen(e.screen.snapshots()[0]);
    // The flag is cleared by either answer; a No counts as answered too.
    EXPECT_EQ(state.flags.ChangeTuples, 0);
    EXPECT_EQ(state.flags.SROMTuples, c.sromTuples);
    EXPECT_EQ(state.flags.BigSROM, c.big);
    // These bytes come from the working image in `state` and not from `Rebuild`, which shows that
    // O~K~ itself has brought the image into line with the answer.
    EXPECT_EQ((std::array<std::uint8_t, 4>{state.SROMContents[4], state.SROMContents[5],
                                           state.SROMContents[6], state.SROMContents[7]}),
              c.pointer);
    // Asked once: the next run does not ask again.
    e.ui.Clear();
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// ---------------------------------------------------------------------------
// The ID lines.

TEST_F(BlockDialogs, IdLinesOkStoresCancelAndEscStoreNothing) {
  // `vendor` and `system` are the values expected afterwards, both in the data and in the rebuilt
  // image.
  struct Case {
    const char* name;
    tv::KeyCode end;  // how the dialog is left
    std::uint16_t vendor, system;
  };
  // 1011 and 6950 are the IDs `DualFunctionTemplate` enters, so the rows that leave without O~K~
  // expect exactly these back although other digits were typed.
  const Case cases[] = {
      {"OK", kOK, 0x1234, 0xabcd},
      {"Cancel", tv::altKey('C'), 0x1011, 0x6950},
      {"Esc", tv::kbEsc, 0x1011, 0x6950},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e{state};
    DualFunctionTemplate(true);
    // The vendor line has the focus with its text selected, so the first digit typed replaces
    // 1011. Tab goes on to the system ID line, where the same happens to 6950.
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      s.snapshot();
      s.type("1234");
      s.key(tv::kbTab);
      s.type("abcd");
      s.key(c.end);
    });
    EXPECT_TRUE(Shows(e.screen.snapshots()[0], "1011")) << Screen(e.screen.snapshots()[0]);
    EXPECT_TRUE(Shows(e.screen.snapshots()[0], "6950")) << Screen(e.screen.snapshots()[0]);
    EXPECT_EQ(e.Messages(), "");
    EXPECT_EQ(state.CurrInfo.subVendorId, c.vendor);
    EXPECT_EQ(state.CurrInfo.subSystemId, c.system);
    // `Rebuild` works on copies of the flags and the data, so looking at the image changes nothing
    // in `state`.
    const SromImage image = Rebuild();
    EXPECT_EQ(GetWord(image, 0), c.vendor);
    EXPECT_EQ(GetWord(image, 2), c.system);
    // Byte 16 is the CRC of the ID block. It has to match the IDs now in the image, so a rebuild
    // after new IDs must have computed it again.
    EXPECT_EQ(image[16], IDCRC(image));
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// Without IDs entered the lines are empty, and O~K~ needs them unless CIS
// data was entered.
TEST_F(BlockDialogs, IdLinesMustBeEntered) {
  // With 0 the empty lines are refused and the dialog stays open; with 1 the same O~K~ closes it.
  for (int cisDatValid : {0, 1}) {
    SCOPED_TRACE(cisDatValid);
    Editor e{state};
    DualFunctionTemplate(false);
    // The template marks its IDs as entered, so both flags are set after it.
    state.flags.ValidIDData = 0;
    state.flags.CISDatValid = cisDatValid;
    // The snapshot comes after O~K~ and so tells whether the dialog is still there. Esc then
    // leaves it in the refused case.
    e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
      s.key(kOK);
      s.snapshot();
      s.key(tv::kbEsc);
    });
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    // A missing vendor label means the dialog has closed, which is how acceptance is seen here;
    // the message alone would not show it.
    if (cisDatValid) {
      EXPECT_EQ(e.Messages(), "");
      EXPECT_FALSE(Shows(shot, "Sub-System Vendor ID")) << Screen(shot);
    } else {
      EXPECT_EQ(e.Messages(), "error: ID block data must be entered\n");
      EXPECT_TRUE(Shows(shot, "Sub-System Vendor ID")) << Screen(shot);
    }
    // Accepting empty lines does not count as entering IDs, so the flag stays 0 in both rounds.
    EXPECT_EQ(state.flags.ValidIDData, 0);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// ---------------------------------------------------------------------------
// Tuples offsets: the range by the Magic Packet block, the low bits, the
// modem offset, and the CIS pointer words in image bytes 4-7. The two
// offsets are stored together: a refused modem offset, then Esc, stores
// neither.

TEST_F(BlockDialogs, TuplesOffsets) {
  // `eth` and `modemStored` are 0 where nothing is to be stored, and the pointer then stays at the
  // 02 00 00 00 of the template.
  struct Case {
    bool magic, modem;
    std::string ethernet, modemOffset;
    std::string messages;
    std::uint16_t eth, modemStored;       // the offsets stored
    std::array<std::uint8_t, 4> pointer;  // image bytes 4-7 of the rebuilt image
  };
  const std::string differ = std::string("error: ") + kTuplesMustDiffer + "\n";
  // Without the Magic Packet block the offsets run from 80h to 1f8h, with it from 60h to 1d8h,
  // both ends included. The lower top keeps them below the block: 1d8h + 8 is 1e0h, or 480, where
  // the block begins. Each row with a message breaks one rule only, so the message tells which
  // check refused it.
  const Case cases[] = {
      {false, false, "80", "", "", 0x80, 0, {0x02, 0x50, 0, 0}},
      {false, false, "1f8", "", "", 0x1f8, 0, {0x02, 0x7f, 0, 0}},
      {false,
       false,
       "78",
       "",
       "error: Ethernet Tuples Offset must be greater than 80h\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {false,
       false,
       "200",
       "",
       "error: Ethernet Tuples Offset cannot exceed 01f8h\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {false,
       false,
       "84",
       "",
       "error: Last three bits of offset must be 0s\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {true, false, "60", "", "", 0x60, 0, {0x02, 0x4c, 0, 0}},
      {true,
       false,
       "58",
       "",
       "error: Ethernet Tuples Offset must be greater than 60h\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {true,
       false,
       "1e0",
       "",
       "error: Ethernet Tuples Offset cannot exceed 01d8h\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {false, true, "80", "100", "", 0x80, 0x100, {0x02, 0x50, 0x60, 0}},
      {true, true, "60", "1d8", "", 0x60, 0x1d8, {0x02, 0x4c, 0x7b, 0}},
      {false,
       true,
       "80",
       "78",
       "error: Modem Tuples Offset must be greater than 80h\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {true,
       true,
       "80",
       "1e0",
       "error: Modem Tuples Offset cannot exceed 01d8h\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {false,
       true,
       "80",
       "101",
       "error: Last three bits of offset must be 0s\n",
       0,
       0,
       {0x02, 0, 0, 0}},
      {false, true, "80", "80", differ, 0, 0, {0x02, 0, 0, 0}},
      {false, true, "", "100", "error: Tuples Offset must be entered\n", 0, 0, {0x02, 0, 0, 0}},
      {false, true, "80", "", "error: Tuples Offset must be entered\n", 0, 0, {0x02, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ethernet + " " + c.modemOffset + (c.magic ? " magic" : "") +
                 (c.modem ? " modem" : ""));
    Editor e{state};
    DualFunctionTemplate(c.modem, c.magic);
    // Set after the template, which starts by clearing all the flags.
    state.flags.ValidMagicData = c.magic;
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      // Alt+T is the "Tuples Offset..." button of the ID block. The Ethernet line then has the
      // focus, so the digits go there without another key.
      s.key(tv::altKey('T'));
      s.snapshot();
      s.type(c.ethernet);
      if (c.modem) {
        // Inside this dialog Alt+M goes to the modem offset line. In the ID block dialog the same
        // key opens "Modem Info", so its meaning depends on which dialog is on top.
        s.key(tv::altKey('M'));
        s.type(c.modemOffset);
      }
      s.key(kOK);
      if (!c.messages.empty()) s.key(tv::kbEsc);  // the dialog ran again
      s.key(kOK);                                 // the ID block
    });
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    EXPECT_TRUE(Shows(shot, "Ethernet Tuples Offset")) << Screen(shot);
    EXPECT_EQ(Shows(shot, "Modem Tuples Offset"), c.modem) << Screen(shot);
    EXPECT_EQ(e.Messages(), c.messages);
    // Rows such as 80 with 78 have a good Ethernet offset and a bad modem one, and still expect 0
    // for both. The dialog must check the two before it stores either.
    EXPECT_EQ(state.CurrInfo.ethTuplesOffset, c.eth);
    EXPECT_EQ(state.CurrInfo.modemTuplesOffset, c.modemStored);
    const SromImage image = Rebuild();
    EXPECT_EQ((std::array<std::uint8_t, 4>{image[4], image[5], image[6], image[7]}), c.pointer);
    // The offsets come back from the image as they were entered.
    if (c.eth) {
      // The byte is (offset + 512) / 8: 80h gives (128 + 512) / 8 = 80, or 50h, and 50h * 8 - 512
      // gives 80h again. With nothing stored the byte is 0 and the sum would be -512, hence the
      // condition around it.
      EXPECT_EQ(image[5] * 8 - 512, c.eth);
    }
    if (c.modemStored) {
      // Byte 6 follows the same rule for the modem: 100h gives (256 + 512) / 8 = 96, or 60h.
      EXPECT_EQ(image[6] * 8 - 512, c.modemStored);
    }
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// The offsets stored are shown the next time; O~K~ without a change stores
// them again.
TEST_F(BlockDialogs, TuplesOffsetsShownAgain) {
  Editor e{state};
  DualFunctionTemplate(true);
  // The pointer words have to fit the offsets for "unchanged" to mean anything. 88h gives (136 +
  // 512) / 8 = 51h, the high byte of `cisLow`, and 190h gives (400 + 512) / 8 = 72h, the low byte
  // of `cisHigh`.
  state.CurrInfo.ethTuplesOffset = 0x88;
  state.CurrInfo.modemTuplesOffset = 0x190;
  state.CurrInfo.cisLow = 0x5102;
  state.CurrInfo.cisHigh = 0x0072;
  e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
    s.key(tv::altKey('T'));
    s.snapshot();
    // This closes the offsets dialog, the next one the ID block.
    s.key(kOK);
    s.key(kOK);
  });
  EXPECT_TRUE(Shows(e.screen.snapshots()[0], "0088")) << Screen(e.screen.snapshots()[0]);
  EXPECT_TRUE(Shows(e.screen.snapshots()[0], "0190")) << Screen(e.screen.snapshots()[0]);
  EXPECT_EQ(e.Messages(), "");
  EXPECT_EQ(state.CurrInfo.cisLow, 0x5102);
  EXPECT_EQ(state.CurrInfo.cisHigh, 0x0072);
}

// ---------------------------------------------------------------------------
// The CardBus CIS pointer into the expansion ROM.

TEST_F(BlockDialogs, CardBusPointer) {
  // `offset` and `image` are the texts typed, in hex; an empty one leaves its line empty.
  struct Case {
    std::string offset, image;
    std::string messages;
    std::uint32_t pointer;  // image bytes 4-7 of the rebuilt image
  };
  // The pointer is the image number in the top four bits, the offset below it and 7 in the three
  // lowest bits: 3 with 0ffffff8 gives 30000000 + 0ffffff8 + 7 = 3fffffff. That is why the offset
  // may have at most 28 bits and must end in three 0 bits. A refused row keeps the template's
  // 00000007.
  const Case cases[] = {
      {"0ffffff8", "3", "", 0x3fffffff},
      {"00001230", "f", "", 0xf0001237},
      {"0", "0", "", 0x00000007},
      {"10000000", "1", "error: Address Space Offset should be 28 bits long\n", 0x00000007},
      {"00000004", "1", "error: Address Space Offset must have 0 in 3 lowest bits\n", 0x00000007},
      {"00000010", "", "error: All Cardbus CIS pointer data must be entered\n", 0x00000007},
      {"", "2", "error: All Cardbus CIS pointer data must be entered\n", 0x00000007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset + " " + c.image);
    Editor e{state};
    Decode(BundledBytes("templates/qs6900.txt"), {0x2019, 0x2019});
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      s.key(tv::altKey('B'));
      // Taken before anything is typed, so it shows the template's own offset, 00000000.
      s.snapshot();
      // `Retype` and not a plain `type`, because two of the rows need a line that is really empty.
      Retype(s, c.offset);
      s.key(tv::altKey('R'));
      Retype(s, c.image);
      s.key(kOK);
      // A refusal leaves the dialog open, and without this Esc the last O~K~ would go to it and
      // not to the ID block.
      if (!c.messages.empty()) s.key(tv::kbEsc);
      s.key(kOK);
    });
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    EXPECT_TRUE(Shows(shot, "CardBus CIS Pointer")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "Address Space Offset (from base of image)")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "00000000")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "Expansion ROM")) << Screen(shot);
    EXPECT_EQ(e.Messages(), c.messages);
    const SromImage image = Rebuild();
    // The low word comes first. The high word is widened before the shift because f000h moved up
    // 16 bits does not fit a signed 32-bit int.
    EXPECT_EQ(GetWord(image, 4) | (std::uint32_t(GetWord(image, 6)) << 16), c.pointer);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// ---------------------------------------------------------------------------
// Function 0 and the boot ROM size: image byte 17.

TEST_F(BlockDialogs, Func0OptionsAndBootRomSize) {
  // `before` and `after` are the whole options byte, so bits that no item shows are checked along
  // with the rest.
  struct Case {
    std::uint8_t before;
    bool modem;
    std::vector<tv::KeyCode> items;  // pressed in the options dialog
    const char* unit;                // of the size dialog
    std::string shownSize, size;     // shown, then entered ("" keeps it)
    std::string messages;
    std::uint8_t after;
  };
  // Two rows expect this text: one types a size that is not allowed, the other starts from a size
  // code that the single latch does not have.
  const std::string single =
      "warning: BROM Size can be 256 Bytes, or 512 Bytes Only.\nAssuming BROM Size is 512 Bytes.\n";
  // The two lowest bits are the size code. With bit 2 clear, 0 to 3 mean 256K, 64K, 16K and 4K,
  // and without the modem only 256K is taken. With bit 2 set, the single latch, 0 means 512 bytes
  // and 1 means 256. So 06 has code 2 under the latch, which is reported and becomes 04. Alt+P
  // sets bit 3 and Alt+S bit 6, together 48h.
  const Case cases[] = {
      {0x00, false, {}, "K", "256", "", "", 0x00},
      {0x00,
       false,
       {},
       "K",
       "256",
       "64",
       "warning: For single function BROM Size must be 256K\n",
       0x00},
      {0x00, true, {}, "K", "256", "64", "", 0x01},
      {0x00, true, {}, "K", "256", "16", "", 0x02},
      {0x00, true, {}, "K", "256", "4", "", 0x03},
      {0x03, true, {}, "K", "4", "", "", 0x03},
      {0x00,
       true,
       {},
       "K",
       "256",
       "100",
       "warning: BROM Size can be 4K, 16K, 64K, or 256K Only.\nAssuming BROM Size is 256K.\n",
       0x00},
      {0x00, false, {tv::altKey('L')}, "Bytes", "512", "256", "", 0x05},
      {0x00, false, {tv::altKey('L')}, "Bytes", "512", "", "", 0x04},
      {0x00, false, {tv::altKey('L')}, "Bytes", "512", "300", single, 0x04},
      {0x06, false, {}, "Bytes", "512", "", single, 0x04},
      {0x00, true, {tv::altKey('P'), tv::altKey('S')}, "K", "256", "", "", 0x48},
      // Bits 5 (OnNowD3ColdCap) and 7 (no item) come back as they were.
      {0xe1, true, {}, "K", "64", "", "", 0xe1},
      {0xa0, true, {tv::altKey('P')}, "K", "256", "", "", 0xa8},
  };
  for (const Case& c : cases) {
    // The byte is printed as an int, since a `std::uint8_t` would go to the stream as a character.
    SCOPED_TRACE(testing::Message() << std::hex << int(c.before) << " " << c.size);
    Editor e{state};
    DualFunctionTemplate(c.modem);
    state.CurrInfo.func0Options = c.before;
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      s.key(tv::altKey('0'));
      // Taken before the items are pressed; the second snapshot below shows the size dialog that
      // O~K~ of the options opens.
      s.snapshot();
      for (tv::KeyCode k : c.items) s.key(k);
      s.key(kOK);
      s.snapshot();
      // An empty `size` means the line is left alone. Calling `Retype` with it would empty the
      // line and bring up the "must be entered" warning.
      if (!c.size.empty()) Retype(s, c.size);
      // The first of these closes the size dialog, the second the ID block.
      s.key(kOK);
      s.key(kOK);
    });
    const auto& shots = e.screen.snapshots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_TRUE(Shows(shots[0], "Func0 Hw Options Bits")) << Screen(shots[0]);
    for (const char* item :
         {"Single BROM Latch", "PME Enable", "Enable CLKRUN", "OnNowD3ColdCap", "RealSTSCHG"})
      EXPECT_TRUE(Shows(shots[0], item)) << item;
    EXPECT_TRUE(Shows(shots[1], "BROM Size")) << Screen(shots[1]);
    // Label, number and unit must stand on one row in this order, so a 256 somewhere else on the
    // screen does not pass for the size.
    EXPECT_TRUE(ShowsInOrder(shots[1], {"BROM Size", c.shownSize, c.unit})) << Screen(shots[1]);
    EXPECT_EQ(e.Messages(), c.messages);
    EXPECT_EQ(state.CurrInfo.func0Options, c.after);
    EXPECT_EQ(Rebuild()[17], c.after);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// The check boxes show the bits of the byte.
TEST_F(BlockDialogs, Func0BoxesShowTheByte) {
  Editor e{state};
  DualFunctionTemplate(true);
  state.CurrInfo.func0Options = 0x68;  // bits 3, 5, 6
  e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
    s.key(tv::altKey('0'));
    s.snapshot();
    // Esc in the options dialog skips the size dialog, so two of them are enough: one for the
    // options and one for the ID block.
    s.key(tv::kbEsc);
    s.key(tv::kbEsc);
  });
  const tv::Snapshot& shot = e.screen.snapshots()[0];
  EXPECT_TRUE(Shows(shot, "[ ] Single BROM Latch")) << Screen(shot);
  EXPECT_TRUE(Shows(shot, "[X] PME Enable")) << Screen(shot);
  EXPECT_TRUE(Shows(shot, "[ ] Enable CLKRUN")) << Screen(shot);
  EXPECT_TRUE(Shows(shot, "[X] OnNowD3ColdCap")) << Screen(shot);
  EXPECT_TRUE(Shows(shot, "[X] RealSTSCHG")) << Screen(shot);
  EXPECT_EQ(state.CurrInfo.func0Options, 0x68);
}

// An empty size asks again; Cancel there keeps the size code, and Cancel
// in the options dialog keeps everything.
TEST_F(BlockDialogs, BootRomSizeMustBeEnteredAndCancel) {
  {
    Editor e{state};
    DualFunctionTemplate(true);
    // Code 2 is 16K, a size other than the default 256K, so a size wrongly reset to 0 would be
    // seen.
    state.CurrInfo.func0Options = 0x02;
    e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
      s.key(tv::altKey('0'));
      s.key(tv::altKey('P'));
      s.key(kOK);
      // The emptied line is refused and the size dialog comes back, which the snapshot after the
      // O~K~ shows. Alt+C then cancels only the size.
      Retype(s, "");
      s.key(kOK);
      s.snapshot();
      s.key(tv::altKey('C'));
      s.key(kOK);
    });
    EXPECT_EQ(e.Messages(), "warning: BROM Size must be entered\n");
    EXPECT_TRUE(Shows(e.screen.snapshots()[0], "BROM Size")) << Screen(e.screen.snapshots()[0]);
    // 02 + 08 = 0a: the PME bit chosen in the options dialog is kept, and so is the old size code.
    EXPECT_EQ(state.CurrInfo.func0Options, 0x0a);
  }
  // Both parts of the test use the same `state`, so the first window goes before the second editor
  // makes its own.
  RemoveHeaderWindow(state.frmHeaderData);
  {
    Editor e{state};
    DualFunctionTemplate(true);
    state.CurrInfo.func0Options = 0x02;
    e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
      s.key(tv::altKey('0'));
      s.key(tv::altKey('P'));
      // Cancel comes in the options dialog this time, so no size dialog may follow, and the PME
      // bit just set is dropped.
      s.key(tv::altKey('C'));
      s.snapshot();
      s.key(kOK);
    });
    EXPECT_FALSE(Shows(e.screen.snapshots()[0], "BROM Size")) << Screen(e.screen.snapshots()[0]);
    EXPECT_EQ(state.CurrInfo.func0Options, 0x02);
  }
}

// ---------------------------------------------------------------------------
// Function 1, the modem: image byte 14.

TEST_F(BlockDialogs, Func1OptionsAndModemRegisters) {
  struct Case {
    std::uint8_t before;
    std::string shownRegs, regs;     // shown, then entered ("" keeps it)
    std::vector<tv::KeyCode> items;  // pressed
    std::string messages;
    std::uint8_t after;
  };
  // The three lowest bits are the register code: 1 means 8, 3 means 16 and 5 means 32. A 0 is
  // shown as 8 and stored as 1; a 7 is shown as 0 and refused in favour of 8. The first row adds
  // bits 3, 4, 5 and 7 to code 5: 05 + 08 + 10 + 20 + 80 = bd.
  const Case cases[] = {
      {0x01,
       "8",
       "32",
       {tv::altKey('W'), tv::altKey('R'), tv::altKey('P'), tv::altKey('A')},
       "",
       0xbd},
      {0x01, "8", "16", {}, "", 0x03},
      {0x00, "8", "", {}, "", 0x01},
      {0x05, "32", "8", {}, "", 0x01},
      {0x07,
       "0",
       "",
       {},
       "warning: Number of Modem Regs can be 8, 16, or 32 Only.\nAssuming 8 Modem Regs.\n",
       0x01},
      {0x01,
       "8",
       "12",
       {},
       "warning: Number of Modem Regs can be 8, 16, or 32 Only.\nAssuming 8 Modem Regs.\n",
       0x01},
      // Bit 6 (no item) stays; the items show bits 3, 4, 5 and 7.
      {0xfb, "16", "", {}, "", 0xfb},
      {0x5b, "16", "", {tv::altKey('W'), tv::altKey('A')}, "", 0xd3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.before) << " " << c.regs);
    Editor e{state};
    DualFunctionTemplate(true);
    state.CurrInfo.func1Options = c.before;
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      s.key(tv::altKey('1'));
      s.snapshot();
      // The register line has the focus when the dialog opens, so it is typed into before the item
      // keys move the focus away.
      if (!c.regs.empty()) Retype(s, c.regs);
      for (tv::KeyCode k : c.items) s.key(k);
      s.key(kOK);
      s.key(kOK);
    });
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    EXPECT_TRUE(Shows(shot, "Func1 Hw Options Bits")) << Screen(shot);
    // Here the number stands to the left of its label, so it comes first in the list.
    EXPECT_TRUE(ShowsInOrder(shot, {c.shownRegs, "Num Modem Regs"})) << Screen(shot);
    EXPECT_EQ(e.Messages(), c.messages);
    EXPECT_EQ(state.CurrInfo.func1Options, c.after);
    EXPECT_EQ(Rebuild()[14], c.after);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// An empty register count asks again with the values the dialog was given.
TEST_F(BlockDialogs, ModemRegistersMustBeEntered) {
  Editor e{state};
  DualFunctionTemplate(true);
  // 0b is code 3, for 16 registers, plus bit 3, "WaitToRdyOnFirstAccess". Both must be visible
  // again when the dialog comes back.
  state.CurrInfo.func1Options = 0x0b;
  e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
    s.key(tv::altKey('1'));
    Retype(s, "");
    // RI Polarity is pressed before the refused O~K~ to show that the change goes with it: the box
    // is empty again in the snapshot, and the byte ends as it began.
    s.key(tv::altKey('R'));
    s.key(kOK);
    s.snapshot();
    // The dialog that came back is accepted as it stands, then the ID block.
    s.key(kOK);
    s.key(kOK);
  });
  EXPECT_EQ(e.Messages(), "warning: Number of Modem Regs must be entered\n");
  EXPECT_TRUE(ShowsInOrder(e.screen.snapshots()[0], {"16", "Num Modem Regs"}))
      << Screen(e.screen.snapshots()[0]);
  EXPECT_TRUE(Shows(e.screen.snapshots()[0], "[X] WaitToRdyOnFirstAccess"))
      << Screen(e.screen.snapshots()[0]);
  EXPECT_TRUE(Shows(e.screen.snapshots()[0], "[ ] RI Polarity")) << Screen(e.screen.snapshots()[0]);
  EXPECT_EQ(state.CurrInfo.func1Options, 0x0b);
}

// ---------------------------------------------------------------------------
// Miscellaneous options: image byte 15.

TEST_F(BlockDialogs, MiscOptions) {
  // `keys` include the one that closes the dialog, so a row can end with O~K~, Cancel or Esc.
  struct Case {
    std::uint8_t before;
    std::vector<tv::KeyCode> keys;
    std::uint8_t after;
  };
  // G flips bit 0 and S bit 1, so 03 with both pressed gives 00. The last two rows flip bit 1 as
  // well but leave without O~K~ and expect the old 01.
  const Case cases[] = {
      {0x00, {tv::altKey('G'), kOK}, 0x01},
      {0x00, {tv::altKey('S'), kOK}, 0x02},
      {0x03, {tv::altKey('G'), tv::altKey('S'), kOK}, 0x00},
      {0xfc, {tv::altKey('S'), kOK}, 0xfe},  // bits 2-7 (no item) stay
      {0xfd, {kOK}, 0xfd},
      {0x01, {tv::altKey('S'), tv::altKey('C')}, 0x01},
      {0x01, {tv::altKey('S'), tv::kbEsc}, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.before));
    Editor e{state};
    DualFunctionTemplate(false);
    state.CurrInfo.miscOptions = c.before;
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      s.key(tv::altKey('F'));
      s.snapshot();
      for (tv::KeyCode k : c.keys) s.key(k);
      // This accepts the ID block even after a Cancel or Esc in the sub-dialog, which shows that
      // the dropped change does not get stored with it.
      s.key(kOK);
    });
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    EXPECT_TRUE(Shows(shot, "Misc Hw Options Bits")) << Screen(shot);
    // The snapshot precedes the keys, so the boxes are compared with `before`, not with `after`.
    EXPECT_TRUE(Shows(shot, std::string(c.before & 1 ? "[X]" : "[ ]") + " GEP3 LED Definition"))
        << Screen(shot);
    EXPECT_TRUE(Shows(shot, std::string(c.before & 2 ? "[X]" : "[ ]") + " PME STSCHG"))
        << Screen(shot);
    EXPECT_EQ(e.Messages(), "");
    EXPECT_EQ(state.CurrInfo.miscOptions, c.after);
    EXPECT_EQ(Rebuild()[15], c.after);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// ---------------------------------------------------------------------------
// The modem's codes: image bytes 8, 10 and 11. The type and class codes
// chosen are kept by O~K~ of "Modem Info" only.

TEST_F(BlockDialogs, ModemInfoTypeAndClassCodes) {
  // `classCodes` is empty when the "Modem Class Code" dialog is not filled in; otherwise it holds
  // two hex bytes with one space between them.
  struct Case {
    const char* name;
    std::vector<tv::KeyCode> type;  // in "Modem Type" and after
    std::string classCodes;         // typed into "Modem Class Code": sub-class, interface
    tv::KeyCode end;                // of "Modem Info"
    std::uint8_t id, subClass, interface;
  };
  // The 16450 stores 0 and 1, the 16550 stores 0 and 2. Esc in the type dialog gives the codes of
  // the 16550, while Cancel in the class code dialog keeps the 0c and 0d from before. When "Modem
  // Info" itself is cancelled, the old ID 11 comes back with them.
  const Case cases[] = {
      {"16450", {tv::altKey('4')}, "", kOK, 0x5a, 0, 1},
      {"16550", {tv::altKey('5')}, "", kOK, 0x5a, 0, 2},
      {"Esc in the type", {tv::kbEsc}, "", kOK, 0x5a, 0, 2},
      {"other", {tv::altKey('O')}, "07 03", kOK, 0x5a, 7, 3},
      {"other cancelled", {tv::altKey('O'), tv::altKey('C')}, "", kOK, 0x5a, 0x0c, 0x0d},
      {"16450, then Modem Info cancelled",
       {tv::altKey('4')},
       "",
       tv::altKey('C'),
       0x11,
       0x0c,
       0x0d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e{state};
    DualFunctionTemplate(true);
    // None of these values is what a type choice stores, so codes that were kept can be told from
    // codes that were set.
    state.CurrInfo.modemSubSystemId = 0x11;
    state.CurrInfo.modemSubClass = 0x0c;
    state.CurrInfo.modemInterface = 0x0d;
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      s.key(tv::altKey('M'));
      s.snapshot();
      // The ID is typed first, while its line has the focus and its text is selected, and it has
      // to survive the type dialog opened next.
      s.type("5a");
      s.key(tv::altKey('T'));
      s.snapshot();
      for (tv::KeyCode k : c.type) s.key(k);
      // Only these rows take a third snapshot, and the check of `shots[2]` below has the same
      // condition.
      if (!c.classCodes.empty()) {
        s.snapshot();
        // "07 03" is cut by position: from 3 on it is the interface 03, and the two characters
        // from 0 are the sub-class 07.
        Retype(s, c.classCodes.substr(3));  // the interface line has the focus
        s.key(tv::altKey('S'));
        Retype(s, c.classCodes.substr(0, 2));
        s.key(kOK);
      }
      s.key(c.end);
      s.key(kOK);
    });
    const auto& shots = e.screen.snapshots();
    EXPECT_TRUE(Shows(shots[0], "Sub-System Modem ID")) << Screen(shots[0]);
    EXPECT_TRUE(Shows(shots[0], "11")) << Screen(shots[0]);
    EXPECT_TRUE(Shows(shots[1], "What Type of Modem would you like to support?"))
        << Screen(shots[1]);
    if (!c.classCodes.empty()) {
      EXPECT_TRUE(Shows(shots[2], "Sub Class Code (Enter hex Byte)")) << Screen(shots[2]);
      EXPECT_TRUE(Shows(shots[2], "0c")) << Screen(shots[2]);
      EXPECT_TRUE(Shows(shots[2], "0d")) << Screen(shots[2]);
    }
    EXPECT_EQ(e.Messages(), "");
    const SromImage image = Rebuild();
    // The sub-class is byte 11 and the interface byte 10, the reverse of the order in which they
    // are typed above.
    EXPECT_EQ(image[8], c.id);
    EXPECT_EQ(image[11], c.subClass);
    EXPECT_EQ(image[10], c.interface);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// The first O~K~ meets an empty line and is refused, and the snapshot shows the dialog still open.
// A single digit is then enough: 7 is stored as 07.
TEST_F(BlockDialogs, ModemIdMustBeEntered) {
  Editor e{state};
  DualFunctionTemplate(true);
  e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
    s.key(tv::altKey('M'));
    s.key(kOK);
    s.snapshot();
    s.type("7");
    s.key(kOK);
    s.key(kOK);
  });
  EXPECT_EQ(e.Messages(), "error: Modem ID block data must be entered\n");
  EXPECT_TRUE(Shows(e.screen.snapshots()[0], "Sub-System Modem ID"))
      << Screen(e.screen.snapshots()[0]);
  EXPECT_EQ(state.CurrInfo.modemSubSystemId, 7);
  EXPECT_EQ(Rebuild()[8], 7);
}

// ---------------------------------------------------------------------------
// Without the edit flag: every dialog shows its values, has no O~K~ or
// ~C~ancel, takes no key, and Esc leaves it with nothing stored.

TEST_F(BlockDialogs, ReadOnlyWithoutTheEditFlag) {
  struct Case {
    tv::KeyCode open;  // in the ID block dialog; kbNoKey: the ID block itself
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {tv::kbNoKey, {"Sub-System Vendor ID", "1011", "6950", "Tuples Offset...", "Func 1..."}},
      {tv::altKey('T'), {"Ethernet Tuples Offset", "0088", "Modem Tuples Offset", "0190"}},
      {tv::altKey('0'), {"Func0 Hw Options Bits", "[X] PME Enable", "[X] OnNowD3ColdCap"}},
      {tv::altKey('1'), {"Func1 Hw Options Bits", "Num Modem Regs", "[X] RI Polarity"}},
      {tv::altKey('F'), {"Misc Hw Options Bits", "[X] PME STSCHG"}},
      {tv::altKey('M'), {"Sub-System Modem ID", "5a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tv::keyName(c.open));
    Editor e{state};
    DualFunctionTemplate(true);
    // The template turns editing on, so the flag is cleared after it.
    state.flags.editFlag = 0;
    RomStr& info = state.CurrInfo;
    info.ethTuplesOffset = 0x88;
    info.modemTuplesOffset = 0x190;
    info.cisLow = 0x5102;
    info.cisHigh = 0x72;
    // The bytes are chosen for the boxes listed above: 29h has bits 3 and 5 for the PME and D3
    // items, 13h has bit 4 for RI Polarity, and 02 has bit 1 for PME STSCHG.
    info.func0Options = 0x29;
    info.func1Options = 0x13;
    info.miscOptions = 0x02;
    info.modemSubSystemId = 0x5a;
    // Built before the dialogs run, as the image that must come out again.
    const SromImage before = Rebuild();
    const EditorFlags flags = state.flags;
    e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
      if (c.open != tv::kbNoKey) s.key(c.open);
      s.snapshot();
      // Both letters are hex digits, so a line that took input would change.
      s.type("ae");
      // In the ID block itself only O~K~ is tried. Keys such as Alt+T are its buttons and would
      // open another dialog over the values that the second snapshot has to show.
      if (c.open == tv::kbNoKey) {
        s.key(kOK);
      } else {
        // These are the keys that move, press or choose something in the dialogs that can be
        // edited, all sent to whichever one is open. A key that still worked would change a shown
        // value or the rebuilt image.
        s.keys({tv::kbTab, ' ', tv::kbEnter, kOK, tv::altKey('P'), tv::altKey('W'), tv::altKey('L'),
                tv::altKey('G'), tv::altKey('S'), tv::altKey('T'), tv::altKey('4')});
      }
      s.snapshot();
      s.key(tv::kbEsc);
      if (c.open != tv::kbNoKey) s.key(tv::kbEsc);
    });
    const auto& shots = e.screen.snapshots();
    ASSERT_EQ(shots.size(), 2u);
    // The second snapshot must show the same values after all the keys as the first did before
    // them.
    for (const std::string& text : c.shown) {
      EXPECT_TRUE(Shows(shots[0], text)) << text << "\n" << Screen(shots[0]);
      EXPECT_TRUE(Shows(shots[1], text)) << text << "\n" << Screen(shots[1]);
    }
    for (const tv::Snapshot& shot : shots) {
      EXPECT_FALSE(Shows(shot, "OK")) << Screen(shot);
      EXPECT_FALSE(Shows(shot, "Cancel")) << Screen(shot);
      // Alt+T in "Modem Info" would normally open the type dialog, so its question must not appear
      // either.
      EXPECT_FALSE(Shows(shot, "What Type of Modem")) << Screen(shot);
    }
    EXPECT_EQ(e.Messages(), "");
    EXPECT_EQ(Rebuild(), before);
    EXPECT_EQ(state.flags.ValidIDData, flags.ValidIDData);
    EXPECT_EQ(state.flags.CISDatValid, flags.CISDatValid);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

TEST_F(BlockDialogs, CardBusReadOnly) {
  Editor e{state};
  Decode(BundledBytes("templates/qs6900.txt"), {0x2019, 0x2019}, 0);
  // `Decode` fills `CurrInfo` from the file, so these values are set after it. The offset is shown
  // with eight digits, as 00001230.
  state.CurrInfo.cisRomOffset = 0x1230;
  state.CurrInfo.cisRomImage = 5;
  e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
    s.key(tv::altKey('B'));
    // Typing and O~K~ must both have no effect. The snapshot after them still finds the dialog
    // open with the old offset.
    s.type("12");
    s.key(kOK);
    s.snapshot();
    s.key(tv::kbEsc);
    s.key(tv::kbEsc);
  });
  const tv::Snapshot& shot = e.screen.snapshots()[0];
  EXPECT_TRUE(Shows(shot, "CardBus CIS Pointer")) << Screen(shot);
  EXPECT_TRUE(Shows(shot, "00001230")) << Screen(shot);
  EXPECT_FALSE(Shows(shot, "OK")) << Screen(shot);
  EXPECT_EQ(e.Messages(), "");
  EXPECT_EQ(state.CurrInfo.cisRomOffset, 0x1230u);
  EXPECT_EQ(state.CurrInfo.cisRomImage, 5);
}

// ---------------------------------------------------------------------------
// Every bundled template and lab SROM opened in every dialog it has and
// accepted unchanged rebuilds to the same bytes.

TEST_F(BlockDialogs, AcceptingEveryDialogUnchangedKeepsTheBytes) {
  struct Case {
    const char* file;
    std::vector<std::uint16_t> codes;
    std::uint16_t dataMode;
  };
  const Case cases[] = {
      {"templates/qs6601.txt", {0x0014}, 0},         {"templates/qs6700.txt", {0x0009}, 0},
      {"templates/qs6900.txt", {0x2019, 0x2019}, 0}, {"templates/qs6950-4k.txt", {0x4119}, 0},
      {"templates/qs6950-magic.txt", {0x4119}, 0},   {"qs6700.srom", {0x0009}, 1},
      {"qs6900.srom", {0x2019, 0x2019}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = BundledBytes(c.file);
    Editor e{state};
    Decode(bytes, c.codes, 1, c.dataMode);
    // The run is compared with this rebuilt image and not with the file, so the last check is
    // about the dialogs alone. How the rebuilt ID block relates to the file is checked separately
    // below.
    const SromImage before = Rebuild();
    // The rebuilt ID block is the file's.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 18, before.begin()));
    const EditorFlags& f = state.flags;
    std::vector<tv::KeyCode> keys;
    // The keys are picked by the same flags that decide on the buttons, because a key without its
    // button opens nothing and the O~K~ after it would close the ID block too early.
    if (f.CISSupp) keys.push_back(f.SROMTuples ? tv::altKey('T') : tv::altKey('B'));
    if (f.DualFuncDevices) keys.insert(keys.end(), {tv::altKey('0'), tv::altKey('F')});
    if (f.DualFuncDevices && f.EnableModem) keys.insert(keys.end(), {tv::altKey('1')});
    // `f` refers to the live flags, so both answers are copied before a dialog has run.
    const bool idBlock = f.EnableIDBlock, magic = f.EnableMagicMode;
    if (idBlock) {
      e.Run(cmIDBlock, [&](tv::HeadlessScreen& s) {
        for (tv::KeyCode k : keys) {
          s.key(k);
          s.key(kOK);
          if (k == tv::altKey('0')) s.key(kOK);  // the boot ROM size
        }
        s.key(kOK);
      });
      RemoveHeaderWindow(state.frmHeaderData);
    }
    if (magic) {
      // This editor is made after the data, so it depends on its constructor putting the decoded
      // device list back as the current one. It also keeps its own messages, checked apart from
      // those of `e`.
      Editor m{state};
      m.Run(cmMagicBlock, [](tv::HeadlessScreen& s) { s.key(kOK); });
      EXPECT_EQ(m.Messages(), "");
      RemoveHeaderWindow(state.frmHeaderData);
    }
    EXPECT_EQ(e.Messages(), "");
    EXPECT_EQ(Rebuild(), before);
  }
}

// A dual-function board with every option bit set, the modem enabled, both
// tuples offsets and a Magic Packet block with a password: decoded, every
// dialog accepted unchanged, and rebuilt to the same bytes.
TEST_F(BlockDialogs, EveryBitSurvivesAcceptingUnchanged) {
  DualFunctionTemplate(true, true);
  RomStr& info = state.CurrInfo;
  info.ethTuplesOffset = 0x80;
  info.modemTuplesOffset = 0x100;
  // These words fit the offsets: 80h gives 50h in the high byte of `cisLow`, and 100h gives 60h in
  // the low byte of `cisHigh`.
  info.cisLow = 0x5002;
  info.cisHigh = 0x0060;
  // f9h sets bits 3 to 7 and size code 1, 64K, with the single latch clear. fbh is code 3, 16
  // registers, with all the bits above it.
  info.func0Options = 0xf9;
  info.func1Options = 0xfb;
  info.miscOptions = 0xff;
  info.modemSubSystemId = 0x5a;
  info.modemSubClass = 0x07;
  info.modemInterface = 0x03;
  // Bytes 6 to 11 are the address that `DualFunctionTemplate` puts into `ieeeAddress`.
  info.magicBlock = {1, 2, 3, 4, 5, 6, 0x02, 0x00, 0x5e, 0x0f, 0x00, 0x07, 0xff, 0xff};
  state.flags.ValidMagicData = state.flags.ValidMagicPswd = 1;
  const SromImage built = Rebuild();
  Editor e{state};
  // From here on the data is what the decoding makes of `built`; `Decode` resets the flags and
  // `CurrInfo` set above.
  Decode(std::vector<std::uint8_t>(built.begin(), built.end()), {0x4819});
  // If the decoding missed the modem or the Magic Packet block, their dialogs would not open and
  // the key sequence would no longer fit. The test stops here in that case.
  ASSERT_EQ(state.flags.EnableModem, 1);
  ASSERT_EQ(state.flags.EnableMagicMode, 1);
  // Decoding and rebuilding alone must already give the same bytes, so a difference at the end
  // comes from the dialogs.
  ASSERT_EQ(Rebuild(), built);
  e.Run(cmIDBlock, [](tv::HeadlessScreen& s) {
    for (tv::KeyCode k :
         {tv::altKey('T'), tv::altKey('0'), tv::altKey('F'), tv::altKey('1'), tv::altKey('M')}) {
      s.key(k);
      s.key(kOK);
      if (k == tv::altKey('0')) s.key(kOK);
    }
    s.key(kOK);
  });
  RemoveHeaderWindow(state.frmHeaderData);
  Editor m{state};
  m.Run(cmMagicBlock, [](tv::HeadlessScreen& s) { s.key(kOK); });
  EXPECT_EQ(e.Messages(), "");
  EXPECT_EQ(m.Messages(), "");
  // The 50 bytes of the two blocks are compared first, which makes a difference easier to find
  // than in the whole image checked next. 480 + 32 is 512, the end of a 4K SROM.
  EXPECT_EQ(Blocks(Rebuild(), 480), Blocks(built, 480));
  EXPECT_EQ(Rebuild(), built);
}

}  // namespace

namespace {

// Create Template of a dual-function CardBus controller with an ID block,
// tuples in the SROM and the modem: the ID block dialog has the buttons of
// all three, and what is entered in them is what the template rebuilds to.
TEST_F(BlockDialogs, CreatedTemplate) {
  // `Run` is not used here, because it would show a header window for data that is already there.
  // The commands are posted one by one, and nothing is handled before `app.run()` below.
  Editor e{state};
  state.engineer = 1;
  state.flags.editFlag = 1;
  // The position of the controller in `DeviceCodes` is also the number of Down keys that reach it
  // in the list, so an entry added before it does not break the test.
  std::size_t index = 0;
  while (index < DeviceCodes.size() && DeviceCodes[index]->code != 0x4819) ++index;
  // The search ends at the size of the list when the code is not in it, and the keys below would
  // then pick some other device.
  ASSERT_LT(index, DeviceCodes.size());
  e.screen.post(tv::Event::command(cmCreateTemplate));
  e.screen.post(tv::Event::command(cmAddDevice));
  for (std::size_t i = 0; i < index; ++i) e.screen.key(tv::kbDown);
  e.screen.key(tv::kbEnter);
  e.screen.type("3");
  e.screen.key(tv::kbEnter);
  // The answers are laid out before the loop runs and are used in the order in which the questions
  // come.
  e.ui.askAnswers = {Answer::kYes, Answer::kYes, Answer::kYes, Answer::kNo};
  e.ui.tuplesInSrom = {true};
  e.screen.key(tv::altKey('I'));
  e.screen.snapshot();
  e.screen.type("1011");
  e.screen.key(tv::kbTab);
  e.screen.type("6950");
  e.screen.key(tv::altKey('T'));
  // a0h gives (160 + 512) / 8 = 54h and b0h gives (176 + 512) / 8 = 56h, the bytes 5 and 6
  // expected at the end.
  e.screen.type("a0");
  e.screen.key(tv::altKey('M'));
  e.screen.type("b0");
  e.screen.key(tv::altKey('K'));
  e.screen.key(tv::altKey('1'));
  // The count shown has at most two digits, so two Backspaces empty the line before 32 is typed.
  e.screen.keys({tv::kbEnd, tv::kbBack, tv::kbBack});
  e.screen.type("32");
  e.screen.key(tv::altKey('K'));
  e.screen.key(tv::altKey('M'));
  e.screen.type("42");
  e.screen.key(tv::altKey('T'));
  e.screen.key(tv::altKey('4'));
  // The first of these closes "Modem Info" and keeps the 16450 codes just chosen, the second
  // closes the ID block.
  e.screen.key(tv::altKey('K'));
  e.screen.key(tv::altKey('K'));
  e.screen.post(tv::Event::command(tv::cmQuit));
  e.app.run();

  ASSERT_EQ(e.screen.snapshots().size(), 1u);
  const tv::Snapshot& shot = e.screen.snapshots()[0];
  for (const char* button :
       {"Tuples Offset...", "Func 0...", "Misc Func...", "Func 1...", "Modem Info..."})
    EXPECT_TRUE(Shows(shot, button)) << button << "\n" << Screen(shot);
  EXPECT_FALSE(Shows(shot, "CardBus...")) << Screen(shot);
  EXPECT_EQ(state.flags.ValidIDData, 1);
  // A created template has no media yet: the ID block is checked in the
  // image by itself.
  state.TemplateList[0]->media.push_back(state.TemplateList[0]->DefMedData(0));
  const SromImage image = Rebuild();
  const std::vector<std::uint8_t> id(image.begin(), image.begin() + 18);
  // The two IDs stand low byte first. 42 is the modem ID in byte 8, 01 the 16450 interface in byte
  // 10, and 05 in byte 14 the code for 32 registers. The CRC in byte 16 is computed from the image
  // itself, and the options in bytes 15 and 17 were not touched and stay 0.
  EXPECT_EQ(id, (std::vector<std::uint8_t>{0x11, 0x10, 0x50, 0x69, 0x02, 0x54, 0x56, 0x00, 0x42, 0,
                                           0x01, 0x00, 0, 0, 0x05, 0x00, IDCRC(image), 0x00}));
}

}  // namespace
