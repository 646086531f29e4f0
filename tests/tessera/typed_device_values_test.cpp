// What is typed into every line of the adapter window, the media dialogs,
// the PHY and sequence dialogs and the command fields dialog on the headless
// screen: a value the line can read whole is stored whole (the leaf the
// controller is written as, or the PHY block and command word the dialog
// fills in); anything else is refused with a message box that names the
// field and what it takes, and once the dialogs are left nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "adapter_window_support.h"
#include "command_fields.h"
#include "devinfo.h"
#include "mediainfo.h"
#include "phy_shut.h"
#include "qs6700.h"
#include "qs6900_family.h"

using namespace adapter_test;

namespace {

using Keys = std::function<void(tv::HeadlessScreen&)>;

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
Keys Post(std::vector<tv::Command> commands) {
  return [commands](tv::HeadlessScreen& s) {
    for (tv::Command c : commands) s.post(tv::Event::command(c));
  };
}

// The text inside the message box on top: the rows of the frame whose
// title is " Error " or " Warning ", blanks collapsed (its button too).
std::string MessageBoxText(const tv::Snapshot& shot) {
  for (std::size_t row = 0; row < shot.lines.size(); ++row) {
    const std::string& line = shot.lines[row];
    std::size_t title = line.find(" Error ");
    if (title == std::string::npos) title = line.find(" Warning ");
    if (title == std::string::npos) continue;
    const std::u32string chars = tv::decodeUtf8(line);
    const std::size_t at = tv::decodeUtf8(line.substr(0, title)).size();
    const std::size_t left = chars.rfind(U'\u2554', at);
    const std::size_t right = chars.find(U'\u2557', at);
    if (left == std::u32string::npos || right == std::u32string::npos) continue;
    std::string text;
    for (std::size_t r = row + 1; r < shot.lines.size(); ++r) {
      const std::u32string inner = tv::decodeUtf8(shot.lines[r]);
      if (inner.size() <= right || inner[left] == U'\u255a') break;
      text += ' ';
      for (std::size_t x = left + 1; x < right; ++x) tv::appendUtf8(text, inner[x]);
    }
    std::string collapsed;
    for (char c : text) {
      if (c != ' ')
        collapsed += c;
      else if (!collapsed.empty() && collapsed.back() != ' ')
        collapsed += ' ';
    }
    return collapsed;
  }
  return {};
}

enum class Where { kWindow, kMedium, kPhy, kCommandFields };

struct DeviceCase {
  const char* name;
  Where where;
  const char* image;   // the bundled template (window and media dialogs)
  std::uint16_t code;  // the controller (PHY dialogs)
  std::size_t medium;  // the medium of a media dialog
  Keys reach;          // to the line
  std::string typed;
  Keys confirm;         // the line's dialog and those around it confirmed
  std::string refused;  // the message box after O~K~; empty: taken
  Keys leave;           // after the box: out of every dialog, cancelled
  // What was stored, as text: the text before with `from` replaced by `to`
  // (`from` empty: `to` is the whole text).
  std::string from, to;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kSequenceDigits(kSequenceDigitsMessage);
const std::string kSenseBit(kSenseBitMessage);
const std::string kControl(kControlByteMessage);
const std::string kCsrs = "CSR data must be entered if EXT bit is set";
const std::string kPorts = "Must fill the General Purpose Port Data and Control!";
const std::string kBytesTaken = " must be at most 20 hex bytes: xxyyzz, xx-yy-zz or xx:yy:zz";

const Keys kWindowOk = Post({tv::cmOK});
const Keys kWindowLeave = Press({tv::kbEsc});
const Keys kSequenceOk = Post({tv::cmOK, tv::cmOK});
const Keys kSequenceLeave = Press({tv::kbEsc, tv::kbEsc});
const Keys kMediumOk = Press({tv::altKey('K')});
const Keys kLeave = Press({tv::kbEsc});
const Keys kDialogOk = Post({tv::cmOK});

DeviceCase Control(const char* name, std::string typed, std::string refused, std::string to = "") {
  return {name,
          Where::kWindow,
          "templates/qs6700.txt",
          0,
          0,
          Press({tv::altKey('g')}),
          typed,
          kWindowOk,
          refused,
          kWindowLeave,
          "00081f02",
          to};
}
DeviceCase Reset(const char* name, std::string typed, std::string refused, std::string to = "") {
  return {
      name,    Where::kWindow, "templates/qs6700.txt", 0, 0, Post({cmResetSeq}), typed, kSequenceOk,
      refused, kSequenceLeave, "0200089e4002091080",   to};
}
DeviceCase Gpr(const char* name, std::string typed, std::string refused, std::string to = "") {
  return {name,
          Where::kMedium,
          "templates/qs6700.txt",
          0,
          0,
          Press({tv::altKey('G')}),
          typed,
          kMediumOk,
          refused,
          kLeave,
          "00089e40",
          to};
}
DeviceCase Sense(const char* name, std::string typed, std::string refused, std::string to = "") {
  return {name,
          Where::kMedium,
          "templates/qs6700.txt",
          0,
          0,
          Press({tv::altKey('M')}),
          typed,
          kMediumOk,
          refused,
          kLeave,
          "00089e40",
          to};
}
DeviceCase Port(const char* name, char hot, std::string typed, std::string refused,
                std::string to = "") {
  return {name,
          Where::kMedium,
          "templates/qs6900.txt",
          0,
          0,
          Press({tv::altKey(hot)}),
          typed,
          kMediumOk,
          refused,
          kLeave,
          "8602000f080500",
          to};
}
DeviceCase Csr(const char* name, char hot, std::string typed, std::string refused,
               std::string to = "") {
  return {name,
          Where::kMedium,
          "templates/qs6601.txt",
          0,
          1,
          Press({tv::altKey(hot)}),
          typed,
          kMediumOk,
          refused,
          kLeave,
          "41090005070600",
          to};
}
DeviceCase Phy(const char* name, std::uint16_t code, char line, std::string typed,
               std::string refused, std::string to = "gpr=[] reset=[]") {
  return {name,  Where::kPhy, "",      code,   0,  Press({tv::altKey(line)}),
          typed, kDialogOk,   refused, kLeave, "", to};
}
DeviceCase Command(const char* name, std::string typed, std::string refused,
                   std::string to = "006d") {
  return {name,    Where::kCommandFields,
          "",      0,
          0,       Press({tv::altKey('m')}),
          typed,   kDialogOk,
          refused, kLeave,
          "",      to};
}

const std::vector<DeviceCase>& DeviceCases() {
  static const std::vector<DeviceCase> cases = {
      // The QS6700 window's general purpose control byte.
      Control("ControlTaken", "3f", "", "00083f02"),
      Control("ControlOneDigit", "7", "", "00080702"),
      Control("ControlSeparator", "3-f", kControl),
      Control("ControlSign", "-1", kControl),
      Control("ControlEmptied", "", kControl),
      Control("ControlTooLong", "3f0", kControl),
      // The reset sequence, words of four digits (empty: none).
      Reset("ResetWords", "12345678", "",
            "03"
            "00089e4002091080"
            "860502"
            "34127856"),
      Reset("ResetEmpty", "", "", "0200089e4002091080"),
      Reset("ResetSeparator", "1234-5678", kSequenceDigits),
      Reset("ResetOtherCharacter", "1234.678", kSequenceDigits),
      Reset("ResetTooLong", std::string(44, '1'),
            "Reset Sequence must be at most 10 hex words: xxxxyyyyzzzz"),
      // The QS6700 GPR form: the general purpose data byte.
      Gpr("DataTaken", "0a", "", "000a9e40"),
      Gpr("DataSeparator", "0-a", "Must fill the GPD!"),
      Gpr("DataEmptied", "", "Must fill the GPD!"),
      Gpr("DataTooLong", "1a0", "Must fill the GPD!"),
      Gpr("DataLeadingZero", "0a0", "", "00a09e40"),
      // Its media sense bit number, one octal digit in the command word.
      Sense("SenseTaken", "3", "", "00089640"),
      Sense("SenseDash", "-", kSenseBit),
      Sense("SenseEmptied", "", kSenseBit),
      Sense("SenseTooLong", "37", kSenseBit),
      // The QS6900 SIA form's general purpose port words.
      Port("PortControlTaken", 'O', "1234", "", "86020034120500"),
      Port("PortControlSeparator", 'O', "12-4", kPorts),
      Port("PortControlTooLong", 'O', "12345", kPorts),
      Port("PortDataTaken", 'A', "6", "", "8602000f080600"),
      Port("PortDataEmptied", 'A', "", kPorts),
      // The QS6601 BNC medium's CSR13, CSR14 and CSR15 (its EXT bit set).
      Csr("CsrTaken", '4', "0123", "", "41090023010600"),
      Csr("CsrShort", '3', "1", "", "41010005070600"),
      Csr("CsrSeparator", '4', "01-23", kCsrs),
      Csr("CsrEmptied", '5', "", kCsrs),
      Csr("CsrTooLong", '5', "10000", kCsrs),
      // The PHY dialogs: bytes (QS6700), taking the address notation too,
      // and words (QS6950).
      Phy("PhyBytes", 0x0009, 'g', "010203", "", "gpr=[1 2 3] reset=[]"),
      Phy("PhyBytesDashes", 0x0009, 'g', "01-02-03", "", "gpr=[1 2 3] reset=[]"),
      Phy("PhyBytesColons", 0x0009, 'r', "0a:0b", "", "gpr=[] reset=[a b]"),
      Phy("PhyBytesOther", 0x0009, 'g', "01.02", "GPR Sequence" + kBytesTaken),
      Phy("PhyBytesTooMany", 0x0009, 'r', std::string(42, '1'), "Reset Sequence" + kBytesTaken),
      Phy("PhyWords", 0x4119, 'g', "12345678", "", "gpr=[1234 5678] reset=[]"),
      Phy("PhyWordsSeparator", 0x4119, 'g', "1234-5678", kSequenceDigits),
      Phy("PhyWordsTooMany", 0x4119, 'r', std::string(44, '2'),
          "Reset Sequence must be at most 10 hex words: xxxxyyyyzzzz"),
      // The command fields of a SYM medium: the sense bit number.
      Command("CommandTaken", "5", "", "006b"),
      Command("CommandDash", "-", kSenseBit),
      Command("CommandEmptied", "", kSenseBit),
      Command("CommandTooLong", "55", kSenseBit),
  };
  return cases;
}

std::string Words(const std::vector<std::uint16_t>& words) {
  std::ostringstream out;
  out << std::hex << "[";
  for (std::size_t i = 0; i < words.size(); ++i) out << (i ? " " : "") << words[i];
  out << "]";
  return out.str();
}

class TypedDeviceValues : public AdapterFixture,
                          public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(TypedDeviceValues, StoredWholeOrRefused) {
  const DeviceCase& c = GetParam();
  std::unique_ptr<Device> phyDevice;
  std::unique_ptr<MediaBlock> block;
  std::function<std::string()> stored;
  std::function<void()> run;
  switch (c.where) {
    case Where::kWindow:
    case Where::kMedium: {
      const auto source = std::find_if(AllSources().begin(), AllSources().end(),
                                       [&c](const Source& s) { return s.image == c.image; });
      ASSERT_NE(source, AllSources().end());
      ASSERT_TRUE(Decode(*source)) << Log();
      stored = [this] { return Leaf(0); };
      if (c.where == Where::kWindow) {
        run = [this] { Open(0); };
      } else {
        run = [this, &c] {
          Device& device = *state.LoadedList.at(0);
          MediaWinContext context;
          context.editable = true;
          OpenMediaInfo(device, *device.media.at(c.medium), context);
        };
      }
      break;
    }
    case Where::kPhy: {
      phyDevice = MakeDevice(c.code, 0);
      if (c.code == 0x0009)
        block = std::make_unique<QS6700MediaBlock>(0x0B);
      else
        block = std::make_unique<QS6950MediaBlock>(0x0B);
      block->MakeIsAPhy(1);
      block->SetPhyInfo(PhyInfo{});
      stored = [&block] {
        return "gpr=" + Words(block->GetPhyInfo()->gprSeq) +
               " reset=" + Words(block->GetPhyInfo()->resetSeq);
      };
      run = [&phyDevice, &block] { phyDevice->OpenPhyWin(block.get()); };
      break;
    }
    case Where::kCommandFields: {
      block = std::make_unique<QS6950MediaBlock>(3);
      block->SetCommand(0x006D);
      stored = [&block] {
        std::ostringstream out;
        out << std::hex << std::setw(4) << std::setfill('0') << block->GetCommand();
        return out.str();
      };
      run = [&block] { RunCommandFields(*block, true); };
      break;
    }
  }
  const std::string before = stored();
  c.reach(screen);
  Retype(screen, c.typed);
  if (c.refused.empty()) {
    c.confirm(screen);
  } else {
    // The first key of `confirm` is the line's dialog's O~K~.
    if (c.where == Where::kMedium)
      screen.key(tv::altKey('K'));
    else
      screen.post(tv::Event::command(tv::cmOK));
    screen.snapshot();
    screen.key(tv::kbEnter);  // the box
    c.leave(screen);
  }
  run();
  EXPECT_EQ(screen.pending(), 0u) << "every key was taken";
  if (c.refused.empty()) {
    std::string expected = c.to;
    if (!c.from.empty()) {
      expected = before;
      const std::size_t at = expected.find(c.from);
      ASSERT_NE(at, std::string::npos) << before;
      expected.replace(at, c.from.size(), c.to);
    }
    EXPECT_EQ(stored(), expected);
  } else {
    ASSERT_FALSE(screen.snapshots().empty());
    EXPECT_NE(MessageBoxText(screen.snapshots().back()).find(c.refused), std::string::npos)
        << ScreenText(screen.snapshots().back());
    EXPECT_EQ(stored(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLine, TypedDeviceValues, ::testing::ValuesIn(DeviceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
