// What is typed into every line of the ID block and Magic Packet dialogs
// (and of the dialogs their buttons open) on the headless screen: a value
// the line can read whole lands in the rebuilt image whole; anything else
// (a separator where none belongs, another character, too many digits, an
// empty line where the field needs a value) is refused with a message that
// names the field and what it takes, the dialog stays open, and once it is
// left the image is as it was. The Magic Packet address and password take
// the notation the suite prints, 02-00-5e-10-00-99, also with colons.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "id_block_commands.h"
#include "id_block_support.h"

using namespace blocktest;

namespace {

using Keys = std::function<void(tv::HeadlessScreen&)>;
using Bytes = std::vector<std::uint8_t>;

constexpr tv::KeyCode kOK = tv::altKey('K');

// Empties the focused line and types `text`.
void Retype(tv::HeadlessScreen& s, const std::string& text) {
  s.keys({tv::kbEnd});
  for (int i = 0; i < 64; ++i) s.key(tv::kbBack);
  s.type(text);
}

Keys Press(std::vector<tv::KeyCode> keys) {
  return [keys](tv::HeadlessScreen& s) {
    for (tv::KeyCode k : keys) s.key(k);
  };
}

// One input line: the data it is edited on, the way to it from the
// command's dialog, the keys that confirm its dialog and those around it,
// the keys that leave them all after a refusal, and its bytes in the image.
struct Field {
  const char* name;
  bool cardBus;  // the QS6900 template (tuples in the boot ROM), else the dual-function one
  tv::Command command;
  Keys reach;
  Keys confirm;
  Keys leave;
  std::size_t at, size;
};

constexpr std::size_t kMagic = 480;  // the Magic Packet block of a 4K image

const Field kVendor{"vendor", false, cmIDBlock, Press({}), Press({kOK}), Press({tv::kbEsc}), 0, 2};
// The QS6900 template: its CIS pointer into the boot ROM entered, its IDs
// held.
const Field kVendorBesideCardBus{
    "vendor beside CardBus data", true, cmIDBlock, Press({}), Press({kOK}),
    Press({tv::kbEsc}),           0,    2};
const Field kSystem{"system",           false, cmIDBlock, Press({tv::kbTab}), Press({kOK}),
                    Press({tv::kbEsc}), 2,     2};
const Field kEthernetOffset{"ethernet tuples offset",
                            false,
                            cmIDBlock,
                            [](tv::HeadlessScreen& s) {
                              s.key(tv::altKey('T'));
                              s.key(tv::altKey('M'));
                              Retype(s, "100");
                              s.key(tv::altKey('E'));
                            },
                            Press({kOK, kOK}),
                            Press({tv::kbEsc, tv::kbEsc}),
                            4,
                            4};
const Field kModemOffset{"modem tuples offset",
                         false,
                         cmIDBlock,
                         [](tv::HeadlessScreen& s) {
                           s.key(tv::altKey('T'));
                           Retype(s, "80");
                           s.key(tv::altKey('M'));
                         },
                         Press({kOK, kOK}),
                         Press({tv::kbEsc, tv::kbEsc}),
                         4,
                         4};
const Field kBromSize{"boot ROM size",
                      false,
                      cmIDBlock,
                      Press({tv::altKey('0'), kOK}),
                      Press({kOK, kOK}),
                      Press({tv::kbEsc, tv::kbEsc}),
                      17,
                      1};
const Field kModemRegs{"modem registers",
                       false,
                       cmIDBlock,
                       Press({tv::altKey('1')}),
                       Press({kOK, kOK}),
                       Press({tv::kbEsc, tv::kbEsc}),
                       14,
                       1};
const Field kModemId{
    "modem subsystem ID",          false, cmIDBlock, Press({tv::altKey('M')}), Press({kOK, kOK}),
    Press({tv::kbEsc, tv::kbEsc}), 8,     1};
const Field kSubClass{"modem sub class code",
                      false,
                      cmIDBlock,
                      Press({tv::altKey('M'), tv::altKey('T'), tv::altKey('O'), tv::altKey('S')}),
                      Press({kOK, kOK, kOK}),
                      Press({tv::kbEsc, tv::kbEsc, tv::kbEsc}),
                      11,
                      1};
const Field kInterface{"modem interface code",
                       false,
                       cmIDBlock,
                       Press({tv::altKey('M'), tv::altKey('T'), tv::altKey('O')}),
                       Press({kOK, kOK, kOK}),
                       Press({tv::kbEsc, tv::kbEsc, tv::kbEsc}),
                       10,
                       1};
const Field kCisOffset{"address space offset",
                       true,
                       cmIDBlock,
                       [](tv::HeadlessScreen& s) {
                         s.key(tv::altKey('B'));
                         s.key(tv::altKey('R'));
                         Retype(s, "1");
                         s.key(tv::altKey('A'));
                       },
                       Press({kOK, kOK}),
                       Press({tv::kbEsc, tv::kbEsc}),
                       4,
                       4};
const Field kRomImage{"ROM image",
                      true,
                      cmIDBlock,
                      [](tv::HeadlessScreen& s) {
                        s.key(tv::altKey('B'));
                        Retype(s, "00001230");
                        s.key(tv::altKey('R'));
                      },
                      Press({kOK, kOK}),
                      Press({tv::kbEsc, tv::kbEsc}),
                      4,
                      4};
const Field kMagicAddress{"magic address", false,
                          cmMagicBlock,    Press({tv::altKey('E')}),
                          Press({kOK}),    Press({tv::kbEsc}),
                          kMagic + 6,      6};
const Field kMagicPassword{"magic password", false,
                           cmMagicBlock,     Press({tv::altKey('P'), tv::altKey('E'), tv::kbTab}),
                           Press({kOK}),     Press({tv::kbEsc}),
                           kMagic,           6};

struct ValueCase {
  const Field* field;
  std::string typed;
  std::string messages;
  // The field's bytes after the dialogs; nothing: the whole image as it
  // was before (the value was refused and the dialogs left).
  std::optional<Bytes> stored;
};

const std::string kAddressTakes = " must be at most 6 hex bytes: xxyyzz, xx-yy-zz or xx:yy:zz\n";
const std::string kCisMissing = "error: All Cardbus CIS pointer data must be entered\n";

const std::vector<ValueCase>& ValueCases() {
  static const std::vector<ValueCase> cases = {
      // The ID block's two IDs.
      {&kVendor, "1234", "", Bytes{0x34, 0x12}},
      {&kVendor, "1.2-", "error: Sub-System Vendor ID must be between 0 and ffff\n", {}},
      {&kVendor, "12345", "error: Sub-System Vendor ID must be between 0 and ffff\n", {}},
      {&kVendor, "", "error: ID block data must be entered\n", {}},
      {&kVendorBesideCardBus, "", "error: ID block data must be entered\n", {}},
      {&kSystem, "69", "", Bytes{0x69, 0x00}},
      {&kSystem, "69-5", "error: Sub-System ID must be between 0 and ffff\n", {}},
      {&kSystem, "6:95", "error: Sub-System ID must be between 0 and ffff\n", {}},
      // Tuples offsets (the Magic Packet block is there: 60h to 1d8h).
      {&kEthernetOffset, "80", "", Bytes{0x02, 0x50, 0x60, 0x00}},
      {&kEthernetOffset, "0080", "", Bytes{0x02, 0x50, 0x60, 0x00}},
      {&kEthernetOffset, "8-0", "error: Ethernet Tuples Offset must be between 0 and ffff\n", {}},
      {&kEthernetOffset, "10000", "error: Ethernet Tuples Offset must be between 0 and ffff\n", {}},
      {&kEthernetOffset, "", "error: Tuples Offset must be entered\n", {}},
      {&kModemOffset, "100", "", Bytes{0x02, 0x50, 0x60, 0x00}},
      {&kModemOffset, "1:00", "error: Modem Tuples Offset must be between 0 and ffff\n", {}},
      {&kModemOffset, "", "error: Tuples Offset must be entered\n", {}},
      // Function 0: the boot ROM size in K, decimal.
      {&kBromSize, "64", "", Bytes{0x01}},
      {&kBromSize, "6-4", "error: BROM Size must be between 0 and 9999\n", {}},
      {&kBromSize, "10000", "error: BROM Size must be between 0 and 9999\n", {}},
      {&kBromSize, "", "warning: BROM Size must be entered\n", {}},
      // Function 1: the number of modem registers, decimal.
      {&kModemRegs, "16", "", Bytes{0x03}},
      {&kModemRegs, "1-6", "error: Num Modem Regs must be between 0 and 99\n", {}},
      {&kModemRegs, "100", "error: Num Modem Regs must be between 0 and 99\n", {}},
      {&kModemRegs, "", "warning: Number of Modem Regs must be entered\n", {}},
      // Modem information and its class codes.
      {&kModemId, "5a", "", Bytes{0x5a}},
      {&kModemId, "-5", "error: Sub-System Modem ID must be between 0 and ff\n", {}},
      {&kModemId, "5a5", "error: Sub-System Modem ID must be between 0 and ff\n", {}},
      {&kModemId, "", "error: Modem ID block data must be entered\n", {}},
      {&kSubClass, "07", "", Bytes{0x07}},
      {&kSubClass, "0-7", "error: Sub Class Code must be between 0 and ff\n", {}},
      {&kSubClass, "", "error: Sub Class Code must be between 0 and ff\n", {}},
      {&kInterface, "3", "", Bytes{0x03}},
      {&kInterface, "0.3", "error: Interface Code must be between 0 and ff\n", {}},
      {&kInterface, "", "error: Interface Code must be between 0 and ff\n", {}},
      // The CardBus CIS pointer into the expansion ROM (a refused pointer
      // stays 00000007h, the boot ROM's).
      {&kCisOffset, "1230", "", Bytes{0x37, 0x12, 0x00, 0x10}},
      {&kCisOffset, "12-30", "error: Address Space Offset must be between 0 and ffffffff\n",
       Bytes{0x07, 0, 0, 0}},
      {&kCisOffset, "123456789", "error: Address Space Offset must be between 0 and ffffffff\n",
       Bytes{0x07, 0, 0, 0}},
      {&kCisOffset, "", kCisMissing, Bytes{0x07, 0, 0, 0}},
      {&kRomImage, "f", "", Bytes{0x37, 0x12, 0x00, 0xf0}},
      {&kRomImage, "-", "error: ROM Image must be between 0 and f\n", Bytes{0x07, 0, 0, 0}},
      {&kRomImage, "10", "error: ROM Image must be between 0 and f\n", Bytes{0x07, 0, 0, 0}},
      {&kRomImage, "", kCisMissing, Bytes{0x07, 0, 0, 0}},
      // The Magic Packet address: bare digits or the printed notation.
      {&kMagicAddress, "02005e100099", "", Bytes{0x02, 0x00, 0x5e, 0x10, 0x00, 0x99}},
      {&kMagicAddress, "02-00-5e-10-00-99", "", Bytes{0x02, 0x00, 0x5e, 0x10, 0x00, 0x99}},
      {&kMagicAddress, "02:00:5E:10:00:99", "", Bytes{0x02, 0x00, 0x5e, 0x10, 0x00, 0x99}},
      {&kMagicAddress, "2-0-5e-10-0-99", "", Bytes{0x02, 0x00, 0x5e, 0x10, 0x00, 0x99}},
      {&kMagicAddress, "01:02:03:04",
       "warning: Magic IEEE Address not complete.\nPadding with zeros.\n",
       Bytes{0x01, 0x02, 0x03, 0x04, 0x00, 0x00}},
      {&kMagicAddress, "02-00-5e-10-00-99-01", "error: Magic IEEE Address" + kAddressTakes, {}},
      {&kMagicAddress, "02-00-5e--00-99", "error: Magic IEEE Address" + kAddressTakes, {}},
      {&kMagicAddress, "02-00-5e-10-00-", "error: Magic IEEE Address" + kAddressTakes, {}},
      {&kMagicAddress, "02-005e-10-00-99", "error: Magic IEEE Address" + kAddressTakes, {}},
      {&kMagicAddress, "02005e10.099", "error: Magic IEEE Address" + kAddressTakes, {}},
      {&kMagicAddress, "02005e1000991", "error: Magic IEEE Address" + kAddressTakes, {}},
      {&kMagicAddress, "",
       "warning: Magic IEEE Address not entered.\nAssuming Magic IEEE Address is the same as "
       "board address.\n",
       Bytes{0x02, 0x00, 0x5e, 0x0f, 0x00, 0x07}},
      // The Magic Packet password, the same way.
      {&kMagicPassword, "010203040506", "", Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
      {&kMagicPassword, "01-02-03-04-05-06", "", Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
      {&kMagicPassword, "a1:b2:c3:d4:e5:f6", "", Bytes{0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6}},
      {&kMagicPassword, "1-2-3-4-5-6", "", Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
      {&kMagicPassword, "01-02-03-04-05-06-07", "error: Magic Password" + kAddressTakes, {}},
      {&kMagicPassword, "01-02-03.04-05-06", "error: Magic Password" + kAddressTakes, {}},
      {&kMagicPassword, "", "error: Magic password must be entered if checked\n", {}},
  };
  return cases;
}

class TypedValues : public BlockDialogs {
 protected:
  void Data(const Field& field) {
    if (field.cardBus) {
      Decode(BundledBytes("templates/qs6900.txt"), {0x2019, 0x2019});
      return;
    }
    DualFunctionTemplate(true, true);
    std::array<std::uint8_t, 32>& block = state.CurrInfo.magicBlock;
    const Bytes address{0x08, 0x00, 0x2b, 0x01, 0x02, 0x03};
    std::copy(address.begin(), address.end(), block.begin() + 6);
    block[12] = 0x01;
    state.flags.ValidMagicData = 1;
    state.CurrInfo.func0Options = 0x00;
    state.CurrInfo.func1Options = 0x01;
    state.CurrInfo.modemSubSystemId = 0x11;
    state.CurrInfo.modemSubClass = 0x0c;
    state.CurrInfo.modemInterface = 0x0d;
  }
};

TEST_F(TypedValues, EveryLineStoresItsValueWholeOrRefusesIt) {
  for (const ValueCase& c : ValueCases()) {
    SCOPED_TRACE(std::string(c.field->name) + " given \"" + c.typed + "\"");
    Editor e{state};
    Data(*c.field);
    const SromImage before = Rebuild();
    e.Run(c.field->command, [&](tv::HeadlessScreen& s) {
      c.field->reach(s);
      Retype(s, c.typed);
      if (c.messages.empty() || c.messages.starts_with("warning: Magic IEEE Address")) {
        c.field->confirm(s);
      } else {
        s.key(kOK);
        s.snapshot();  // the line's dialog, still open
        c.field->leave(s);
      }
    });
    EXPECT_EQ(e.Messages(), c.messages);
    EXPECT_EQ(e.screen.pending(), 0u) << "every key was taken";
    if (!c.messages.empty() && !c.messages.starts_with("warning: Magic IEEE Address")) {
      // A refused value leaves its dialog open for the value to be mended.
      ASSERT_FALSE(e.screen.snapshots().empty());
      std::string shown;
      for (const std::string& line : e.screen.snapshots().back().lines) shown += line + "\n";
      EXPECT_NE(shown.find("Cancel"), std::string::npos) << shown;
    }
    const SromImage image = Rebuild();
    if (c.stored) {
      const Bytes stored(image.begin() + static_cast<long>(c.field->at),
                         image.begin() + static_cast<long>(c.field->at + c.field->size));
      EXPECT_EQ(stored, *c.stored);
    } else {
      EXPECT_EQ(image, before);
    }
    RemoveHeaderWindow(state.frmHeaderData);
  }
}

}  // namespace
