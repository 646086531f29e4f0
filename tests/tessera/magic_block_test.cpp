// The Magic Packet block dialog on the headless screen: the command bits,
// the address and the password with their messages, the password line shown
// while its box is ticked, what O~K~ stores (read back from the block of the
// rebuilt image), Cancel and Esc, and the viewer without the edit flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "id_block_commands.h"
#include "id_block_support.h"

using namespace blocktest;

namespace {

constexpr tv::KeyCode kOK = tv::altKey('K');
constexpr std::size_t kBlock = 480;  // the block of the 4K template

void Retype(tv::HeadlessScreen& s, const std::string& text) {
  s.keys({tv::kbEnd});
  for (int i = 0; i < 12; ++i) s.key(tv::kbBack);
  s.type(text);
}

std::vector<std::uint8_t> Bytes(const SromImage& image, std::size_t at, std::size_t n) {
  return {image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + n)};
}

class MagicBlockDialog : public BlockDialogs {
 protected:
  // The dual-function template with a Magic Packet block of this address,
  // command word and password (none when `password` is empty).
  void Block(const std::vector<std::uint8_t>& address, std::uint16_t command,
             const std::vector<std::uint8_t>& password = {}) {
    DualFunctionTemplate(false, true);
    std::array<std::uint8_t, 32>& block = state.CurrInfo.magicBlock;
    std::copy(password.begin(), password.end(), block.begin());
    std::copy(address.begin(), address.end(), block.begin() + 6);
    block[12] = static_cast<std::uint8_t>(command & 0xFF);
    block[13] = static_cast<std::uint8_t>(command >> 8);
    state.flags.ValidMagicData = !address.empty();
    state.flags.ValidMagicPswd = !password.empty();
  }
};

const std::vector<std::uint8_t> kAddress{0x08, 0x00, 0x2b, 0x01, 0x02, 0x03};

// The command check boxes: item k stands for bit 0, 3, 4, 5, 6, 7 or 8 of the
// command word; the bits that no item shows keep their values.
TEST_F(MagicBlockDialog, CommandWords) {
  struct Case {
    std::uint16_t before;
    std::vector<tv::KeyCode> pressed;
    std::vector<std::string> ticked, clear;  // as shown before anything is pressed
    std::uint16_t after;
  };
  using tv::altKey;
  const Case cases[] = {
      {0x0181, {}, {"Magic DIS", "SYM", "LOCK"}, {"BNC", "AUI", "TP10", "MII"}, 0x0181},
      {0x0000, {altKey('B'), altKey('T')}, {}, {"Magic DIS", "BNC", "TP10", "LOCK"}, 0x0028},
      {0x0000,
       {altKey('D'), altKey('B'), altKey('A'), altKey('T'), altKey('M'), altKey('S'), altKey('L')},
       {},
       {"Magic DIS", "BNC", "AUI", "TP10", "MII", "SYM", "LOCK"},
       0x01f9},
      {0x01f9,
       {altKey('D'), altKey('B'), altKey('A'), altKey('T'), altKey('M'), altKey('S'), altKey('L')},
       {"Magic DIS", "BNC", "AUI", "TP10", "MII", "SYM", "LOCK"},
       {},
       0x0000},
      // Bits 1, 2 and 9-15 have no item and stay.
      {0x1006, {}, {}, {"Magic DIS", "BNC"}, 0x1006},
      {0xfe06, {altKey('A')}, {}, {"AUI"}, 0xfe16},
      {0xffff, {altKey('M')}, {"MII", "LOCK"}, {}, 0xffbf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.before);
    Editor e{state};
    Block(kAddress, c.before);
    e.Run(cmMagicBlock, [&](tv::HeadlessScreen& s) {
      s.snapshot();
      for (tv::KeyCode k : c.pressed) s.key(k);
      s.key(kOK);
    });
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    EXPECT_TRUE(Shows(shot, " Magic Block ")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "Magic Command Bits")) << Screen(shot);
    EXPECT_TRUE(Shows(shot, "08002b010203")) << Screen(shot);
    for (const std::string& item : c.ticked) EXPECT_TRUE(Shows(shot, "[X] " + item)) << item;
    for (const std::string& item : c.clear) EXPECT_TRUE(Shows(shot, "[ ] " + item)) << item;
    EXPECT_EQ(e.Messages(), "");
    const SromImage image = Rebuild();
    EXPECT_EQ(GetWord(image, kBlock + 12), c.after);
    EXPECT_EQ(Bytes(image, kBlock + 6, 6), kAddress);
    EXPECT_EQ(image[kBlock + 30], CRC8(std::span(image).subspan(kBlock, 32), 16));
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// The address: an empty line takes the board's address, a short one is
// padded with zeros.
TEST_F(MagicBlockDialog, Addresses) {
  struct Case {
    std::string typed;
    std::string messages;
    std::vector<std::uint8_t> stored;
  };
  const Case cases[] = {
      {"aabbccddeeff", "", {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
      {"0200",
       "warning: Magic IEEE Address not complete.\nPadding with zeros.\n",
       {0x02, 0x00, 0, 0, 0, 0}},
      {"aabbccddee",
       "warning: Magic IEEE Address not complete.\nPadding with zeros.\n",
       {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x00}},
      {"",
       "warning: Magic IEEE Address not entered.\nAssuming Magic IEEE Address is the same as "
       "board address.\n",
       {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Editor e{state};
    Block({}, 0);
    e.Run(cmMagicBlock, [&](tv::HeadlessScreen& s) {
      s.type(c.typed);
      s.key(kOK);
    });
    EXPECT_EQ(e.Messages(), c.messages);
    EXPECT_EQ(state.flags.ValidMagicData, 1);
    const SromImage image = Rebuild();
    EXPECT_EQ(Bytes(image, kBlock + 6, 6), c.stored);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// The password line is shown while its box is ticked; O~K~ needs a full
// password then, and without the box no password is stored.
TEST_F(MagicBlockDialog, Passwords) {
  Editor e{state};
  Block(kAddress, 0x0001);
  e.Run(cmMagicBlock, [](tv::HeadlessScreen& s) {
    s.snapshot();  // 0: no password line
    s.key(tv::altKey('P'));
    s.key(tv::altKey('E'));
    s.key(tv::kbTab);
    s.type("1122");
    s.snapshot();  // 1: the line with what was typed
    s.key(tv::altKey('P'));
    s.snapshot();  // 2: hidden again
    s.key(tv::altKey('P'));
    s.key(tv::altKey('E'));
    s.key(tv::kbTab);
    s.snapshot();  // 3: shown again with its text
    s.key(kOK);    // too short
    s.snapshot();  // 4: the dialog again, the line showing the two bytes
    s.key(tv::altKey('E'));
    s.key(tv::kbTab);
    Retype(s, "");
    s.key(kOK);    // empty
    s.snapshot();  // 5: still open
    s.type("a1b2c3d4e5f6");
    s.key(kOK);
  });
  const auto& shots = e.screen.snapshots();
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_FALSE(Shows(shots[0], "1122")) << Screen(shots[0]);
  EXPECT_TRUE(Shows(shots[0], "[ ] Magic Password")) << Screen(shots[0]);
  EXPECT_TRUE(ShowsInOrder(shots[1], {"[X] Magic Password", "1122"})) << Screen(shots[1]);
  EXPECT_TRUE(Shows(shots[2], "[ ] Magic Password")) << Screen(shots[2]);
  EXPECT_FALSE(Shows(shots[2], "1122")) << Screen(shots[2]);
  EXPECT_TRUE(ShowsInOrder(shots[3], {"[X] Magic Password", "1122"})) << Screen(shots[3]);
  EXPECT_TRUE(ShowsInOrder(shots[4], {"[X] Magic Password", "1122"})) << Screen(shots[4]);
  EXPECT_FALSE(Shows(shots[4], "112200")) << Screen(shots[4]);
  EXPECT_TRUE(Shows(shots[5], " Magic Block ")) << Screen(shots[5]);
  EXPECT_EQ(e.Messages(),
            "error: Magic Password not complete.\nEnter full password.\n"
            "error: Magic password must be entered if checked\n");
  EXPECT_EQ(state.flags.ValidMagicPswd, 1);
  const SromImage image = Rebuild();
  EXPECT_EQ(Bytes(image, kBlock, 6),
            (std::vector<std::uint8_t>{0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6}));
  EXPECT_EQ(Bytes(image, kBlock + 6, 6), kAddress);
  EXPECT_EQ(GetWord(image, kBlock + 12), 0x0001);
}

// Short passwords and addresses: fewer than 11 digits are incomplete; an odd
// number of digits is told by the line itself (its last digit is the low
// half of the last byte).
TEST_F(MagicBlockDialog, ShortPasswordsAndAddresses) {
  struct Case {
    std::string address, password;
    bool oddAddress, oddPassword;  // the line's own warning box
    std::string messages;
    std::string shownAgain;  // the password line when the dialog is shown again (then Esc)
    std::vector<std::uint8_t> storedAddress, storedPassword;  // after O~K~ at the first round
  };
  const std::string incomplete = "error: Magic Password not complete.\nEnter full password.\n";
  const std::string padded = "warning: Magic IEEE Address not complete.\nPadding with zeros.\n";
  const Case cases[] = {
      {"aabbccddeeff", "1122", false, false, incomplete, "1122", {}, {}},
      {"aabbccddeeff", "112", false, true, incomplete, "1102", {}, {}},
      {"aabbccddeeff", "1122334455", false, false, incomplete, "1122334455", {}, {}},
      {"aabbccddeeff",
       "11223344556",
       false,
       true,
       "",
       "",
       {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff},
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x06}},
      {"aabbccddeef",
       "112233445566",
       true,
       false,
       "",
       "",
       {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f},
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"aab",
       "112233445566",
       true,
       false,
       padded,
       "",
       {0xaa, 0x0b, 0, 0, 0, 0},
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " " + c.password);
    Editor e{state};
    Block({}, 0);
    const SromImage before = Rebuild();
    e.Run(cmMagicBlock, [&](tv::HeadlessScreen& s) {
      s.type(c.address);
      s.key(tv::altKey('P'));
      s.key(tv::altKey('E'));
      s.key(tv::kbTab);
      s.type(c.password);
      s.key(kOK);
      if (c.oddAddress) {
        s.snapshot();
        s.key(tv::kbEnter);
      }
      if (c.oddPassword) {
        s.snapshot();
        s.key(tv::kbEnter);
      }
      if (!c.shownAgain.empty()) {
        s.snapshot();
        s.key(tv::kbEsc);
      }
    });
    const auto& shots = e.screen.snapshots();
    std::size_t next = 0;
    if (c.oddAddress || c.oddPassword) {
      ASSERT_GT(shots.size(), next);
      EXPECT_TRUE(
          BoxShows(shots[next], "The last half-bytes entered in byte field will be extended"))
          << Screen(shots[next]);
      next += (c.oddAddress ? 1 : 0) + (c.oddPassword ? 1 : 0);
    }
    if (!c.shownAgain.empty()) {
      ASSERT_GT(shots.size(), next);
      EXPECT_TRUE(ShowsInOrder(shots[next], {"[X] Magic Password", c.shownAgain}))
          << Screen(shots[next]);
      EXPECT_FALSE(ShowsInOrder(shots[next], {"[X] Magic Password", c.shownAgain + "00"}))
          << Screen(shots[next]);
    }
    EXPECT_EQ(e.Messages(), c.messages);
    if (!c.shownAgain.empty()) {
      // Esc of the dialog shown again: the address and the short password
      // of the round before are not stored.
      EXPECT_EQ(state.flags.ValidMagicPswd, 0);
      EXPECT_EQ(state.flags.ValidMagicData, 0);
      EXPECT_EQ(Rebuild(), before);
      RemoveHeaderWindow(state.frmHeaderData);
      continue;
    }
    EXPECT_EQ(state.flags.ValidMagicPswd, 1);
    const SromImage image = Rebuild();
    EXPECT_EQ(Bytes(image, kBlock + 6, 6), c.storedAddress);
    EXPECT_EQ(Bytes(image, kBlock, 6), c.storedPassword);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// A password set is shown; clearing the box stores none, whatever the line
// holds.
TEST_F(MagicBlockDialog, ClearingThePasswordBox) {
  Editor e{state};
  Block(kAddress, 0x0100, {1, 2, 3, 4, 5, 6});
  e.Run(cmMagicBlock, [](tv::HeadlessScreen& s) {
    s.snapshot();
    s.key(tv::altKey('P'));
    s.key(kOK);
  });
  EXPECT_TRUE(ShowsInOrder(e.screen.snapshots()[0], {"[X] Magic Password", "010203040506"}))
      << Screen(e.screen.snapshots()[0]);
  EXPECT_EQ(e.Messages(), "");
  EXPECT_EQ(state.flags.ValidMagicPswd, 0);
  const SromImage image = Rebuild();
  EXPECT_EQ(Bytes(image, kBlock, 6), (std::vector<std::uint8_t>(6, 0)));
  EXPECT_EQ(GetWord(image, kBlock + 12), 0x0100);
}

// Cancel and Esc store nothing, also after changes; so does the viewer
// without the edit flag, which has no O~K~ or ~C~ancel and takes no key.
TEST_F(MagicBlockDialog, CancelEscAndReadOnly) {
  struct Case {
    const char* name;
    int edit;
    tv::KeyCode end;
  };
  const Case cases[] = {
      {"Cancel", 1, tv::altKey('C')}, {"Esc", 1, tv::kbEsc}, {"read-only", 0, tv::kbEsc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e{state};
    Block(kAddress, 0x0181, {1, 2, 3, 4, 5, 6});
    state.flags.editFlag = static_cast<std::uint16_t>(c.edit);
    const SromImage before = Rebuild();
    e.Run(cmMagicBlock, [&](tv::HeadlessScreen& s) {
      s.type("ffff");
      s.keys({tv::altKey('B'), tv::altKey('L'), tv::altKey('P')});
      // The viewer has no buttons to reach.
      if (!c.edit) s.keys({tv::kbTab, ' ', tv::kbEnter, kOK});
      s.snapshot();
      s.key(c.end);
    });
    const tv::Snapshot& shot = e.screen.snapshots()[0];
    EXPECT_TRUE(Shows(shot, " Magic Block ")) << Screen(shot);
    if (!c.edit) {
      EXPECT_TRUE(Shows(shot, "Magic IEEE Address")) << Screen(shot);
      EXPECT_TRUE(Shows(shot, "08002b010203")) << Screen(shot);
      EXPECT_TRUE(Shows(shot, "[X] Magic DIS")) << Screen(shot);
      EXPECT_TRUE(Shows(shot, "[X] LOCK")) << Screen(shot);
      EXPECT_TRUE(ShowsInOrder(shot, {"[X] Magic Password", "010203040506"})) << Screen(shot);
      EXPECT_FALSE(Shows(shot, "OK")) << Screen(shot);
      EXPECT_FALSE(Shows(shot, "Cancel")) << Screen(shot);
      EXPECT_EQ(e.Messages(), "");
    }
    EXPECT_EQ(Rebuild(), before);
    EXPECT_EQ(state.flags.ValidMagicPswd, 1);
    EXPECT_EQ(state.flags.ValidMagicData, 1);
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

// The 1K template with its block at 96 and its tuples in the SROM: the
// block read from 96 is edited, and the rebuild (a 4K image, for the tuples)
// puts it at 480.
TEST_F(MagicBlockDialog, OneKTemplate) {
  Editor e{state};
  Decode(BundledBytes("templates/qs6950-magic.txt"), {0x4119});
  ASSERT_EQ(state.flags.EnableMagicMode, 1);
  ASSERT_EQ(state.flags.BigSROM, 0);
  e.Run(cmMagicBlock, [](tv::HeadlessScreen& s) {
    s.key(tv::altKey('E'));
    Retype(s, "020000000001");
    s.snapshot();
    s.key(tv::altKey('T'));
    s.snapshot();
    s.key(kOK);
  });
  // The template's command word is 00a0h: TP10 and SYM.
  EXPECT_TRUE(Shows(e.screen.snapshots()[0], "[X] TP10")) << Screen(e.screen.snapshots()[0]);
  EXPECT_TRUE(Shows(e.screen.snapshots()[0], "[X] SYM")) << Screen(e.screen.snapshots()[0]);
  EXPECT_TRUE(Shows(e.screen.snapshots()[1], "[ ] TP10")) << Screen(e.screen.snapshots()[1]);
  EXPECT_EQ(e.Messages(), "");
  const SromImage image = Rebuild();
  EXPECT_EQ(Bytes(image, kBlock + 6, 6), (std::vector<std::uint8_t>{0x02, 0, 0, 0, 0, 0x01}));
  EXPECT_EQ(GetWord(image, kBlock + 12), 0x0080);
  EXPECT_EQ(image[510], CRC8(std::span(image).subspan(kBlock, 32), 16));
  EXPECT_EQ(GetWord(image, 126), ROMCRC(std::span(image).first(126)));
}

}  // namespace
