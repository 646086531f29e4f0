// The data entry controls of the editor's dialogs, as the user sees and
// drives them: the text a data line shows for a record and the record it
// stores for a text, the warnings about half-entered sequence elements, the
// keys a line swallows, the read-only line, the one-field form, the list
// box whose record is a list pointer, the editor's list types, and the
// cursors that walk through an image.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "data_collection.h"
#include "data_list_box.h"
#include "dataline.h"
#include "memcopy.h"
#include "support/tv_harness.h"
#include "switch.h"
#include "utildefs.h"

using namespace tessera;

namespace {

using namespace tv;
using tvtest::Harness;

using Bytes = std::vector<std::byte>;

// Takes ints because std::byte has no implicit conversion from a literal, so a row can read
// bytes({0xAB, 0x00}). Each value is narrowed to one byte, which keeps only the low eight bits of
// a number above 0xFF.
Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(std::byte(v));
  return out;
}

// n bytes of one value.
Bytes filled(std::size_t n, int value) {
  return Bytes(n, std::byte(value));
}

// The first argument is taken by value and grown in place, so a temporary passed in is reused and
// a named vector at the call keeps its contents. The tables use it to put the bytes a line stores
// in front of the filler it must leave alone.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The tests compare these strings instead of the byte vectors so that a failure prints readable
// bytes, as in "AB 0C EE ".
std::string hex(const Bytes& b) {
  std::string out;
  // Two digits, a blank and the terminating zero: exactly four characters.
  char buf[4];
  for (std::byte x : b) {
    std::snprintf(buf, sizeof buf, "%02X ", std::to_integer<unsigned>(x));
    out += buf;
  }
  return out;
}

// Columns [from, from + n) of a screen line.
std::string columns(const std::string& line, int from, int n) {
  // A frame character such as ║ takes several bytes in UTF-8 but one screen column, so the line is
  // decoded first and indexed by character. The bound on chars.size() makes a range that runs past
  // the end of the line come back shorter instead of failing.
  std::u32string chars = decodeUtf8(line);
  std::string out;
  for (int i = from; i < from + n && i < int(chars.size()); ++i)
    appendUtf8(out, chars[std::size_t(i)]);
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Screen rows are padded with blanks up to the width asked for. Stripping them lets a row be
// compared with the expected text alone, and turns an empty data line into "", which the
// no_elements row relies on.
std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The edit flag the lines are made with (set unless a test clears it); the
// colours of the data lines are chosen afresh in every test.
bool editFlag = true;

// Both the flag and the colour choice are shared by the whole process, so they are reset on either
// side of a test. Without this a test that clears editFlag, or is the first to ask for a palette,
// would decide what later tests see, and results would depend on their order.
class DataControls : public ::testing::Test {
 protected:
  void SetUp() override {
    editFlag = true;
    TDataLine::ResetPaletteChoice();
  }
  void TearDown() override {
    editFlag = true;
    TDataLine::ResetPaletteChoice();
  }
};

// A dialog at (10,2)-(60,10) on the desktop (screen rows 3-10) with an O~K~
// button and one data line at (2,2)-(46,3): screen row 5, its text from
// column 13.
struct LineDialog {
  // The flag is handed to the line as it is built, so a test that wants a read-only line clears
  // editFlag before it makes a LineDialog. The line is inserted after the button and takes the
  // focus when it is editable, which is why typed keys reach it without a select() call.
  LineDialog(std::size_t maxLen, std::uint16_t base, std::uint16_t byteFormat = 0,
             std::uint16_t wordFormat = 0) {
    dialog = std::make_unique<Dialog>(Rect(10, 2, 60, 10), "Values");
    ok = dialog->insert(std::make_unique<Button>(Rect(2, 5, 12, 7), "O~K~", cmOK, bfDefault));
    line = dialog->insert(std::make_unique<TDataLine>(editFlag, Rect(2, 2, 46, 3), maxLen, base,
                                                      byteFormat, wordFormat));
  }
  // The dialog owns the button and the line; the two raw pointers are borrowed and stay valid as
  // long as it does. A test that puts the dialog on the desktop takes it off again before this
  // struct goes, since insertView does not take over ownership.
  std::unique_ptr<Dialog> dialog;
  Button* ok;
  TDataLine* line;
};

// The desktop starts at screen row 1, the dialog at its row 2 and the line at the dialog's row 2:
// 1 + 2 + 2 = 5. Across it is 10 + 2, and one more for the blank column an input line keeps before
// its text: 13.
constexpr int kLineRow = 5;
constexpr int kLineTextColumn = 13;

// ---------------------------------------------------------------------------
// Showing a record.

struct ShowCase {
  // One row of the table. maxLen counts characters, not bytes; byteFormat and wordFormat mark the
  // line as a sequence of bytes or of words; dataLen is how many elements of that sequence to
  // show. Rows for a single number leave dataLen at 0 and their value is shown all the same.
  const char* name;
  std::size_t maxLen;
  std::uint16_t base;
  std::uint16_t byteFormat;
  std::uint16_t wordFormat;
  std::uint8_t dataLen;
  Bytes record;
  std::string text;
};

void PrintTo(const ShowCase& c, std::ostream* os) {
  *os << c.name;
}

class DataLineShows : public DataControls, public ::testing::WithParamInterface<ShowCase> {};

// The count goes in before the record because setData builds the text from the count already set
// and does not alter it. The text is checked twice, as the line holds it and as it is painted. The
// line is 44 columns wide with one blank at each end, hence the 42 columns read.
TEST_P(DataLineShows, RecordAsText) {
  const ShowCase& c = GetParam();
  Harness h;
  LineDialog d(c.maxLen, c.base, c.byteFormat, c.wordFormat);
  d.line->SetDataLen(c.dataLen);
  d.line->setData(c.record);
  EXPECT_EQ(d.line->text(), c.text);
  h.app.deskTop()->insertView(*d.dialog);
  EXPECT_EQ(trimRight(columns(h.row(kLineRow), kLineTextColumn, 42)), c.text)
      << "what the line shows";
  h.app.deskTop()->remove(d.dialog.get());
}

// Numbers are formatted in full and then cut on the right. In decimal, 8000h is -32768 and shows
// as "-327" in four columns; 3039h is 12345 and shows as "12" in two. Sequences stop at whichever
// ends first, the count, the line or the record: 25 bytes would need 50 digits, so 20 are shown in
// 40 columns, and a three-byte record gives one whole word with the odd byte left out. A single
// word missing its high byte is read with zero there.
INSTANTIATE_TEST_SUITE_P(
    DataLine, DataLineShows,
    ::testing::Values(
        ShowCase{"word_00ab", 4, 16, 0, 0, 0, bytes({0xAB, 0x00}), "00ab"},
        ShowCase{"word_little_endian", 4, 16, 0, 0, 0, bytes({0x34, 0x12}), "1234"},
        ShowCase{"one_digit_line_cuts_1f_to_1", 1, 16, 0, 0, 0, bytes({0x1F}), "1"},
        ShowCase{"one_digit_line_a", 1, 16, 0, 0, 0, bytes({0x0A}), "a"},
        ShowCase{"octal_bit_number", 1, 8, 0, 0, 0, bytes({0x07}), "7"},
        ShowCase{"byte_two_digits", 2, 16, 0, 0, 0, bytes({0x05}), "05"},
        ShowCase{"long_value", 8, 16, 0, 0, 0, bytes({0x78, 0x56, 0x34, 0x12}), "12345678"},
        ShowCase{"decimal_word", 4, 10, 0, 0, 0, bytes({0x40, 0x00}), "64"},
        ShowCase{"decimal_is_signed", 4, 10, 0, 0, 0, bytes({0xFF, 0xFF}), "-1"},
        ShowCase{"decimal_8000_cut_to_the_width", 4, 10, 0, 0, 0, bytes({0x00, 0x80}), "-327"},
        ShowCase{"decimal_byte_record", 2, 10, 0, 0, 0, bytes({0x1F}), "31"},
        ShowCase{"decimal_byte_line_given_a_word_cuts", 2, 10, 0, 0, 0, bytes({0x39, 0x30}), "12"},
        ShowCase{"magic_address", 12, 16, 1, 0, 6, bytes({0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56}),
                 "00a0c9123456"},
        ShowCase{"fewer_bytes_than_the_record", 40, 16, 1, 0, 2, filled(20, 0x5A), "5a5a"},
        ShowCase{"words_as_four_digits", 40, 16, 0, 1, 2,
                 concat(bytes({0x34, 0x12, 0x05, 0x00}), filled(16, 0xFF)), "12340005"},
        ShowCase{"no_elements", 40, 16, 0, 1, 0, filled(20, 0x11), ""},
        ShowCase{"count_past_the_line_stops_at_its_width", 40, 16, 1, 0, 25, filled(20, 0xAB),
                 repeat("ab", 20)},
        ShowCase{"count_past_a_short_record", 40, 16, 0, 1, 10, bytes({0x01, 0x00, 0x02}), "0001"},
        ShowCase{"short_record_reads_as_zero_above", 4, 16, 0, 0, 0, bytes({0xAB}), "00ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// The line holds "abcd", already its full four characters, so "12" can only be the result if the
// first key replaced the selection. The keys are queued before execView, which consumes them; the
// closing Esc ends the modal loop, and the text can still be read after the cancel.
TEST_F(DataControls, DataLineSetDataSelectsTheTextSoTypingReplacesIt) {
  Harness h;
  LineDialog d(4, 16);
  d.line->setData(bytes({0xCD, 0xAB}));
  h.screen.type("12");
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*d.dialog), cmCancel);
  EXPECT_EQ(d.line->text(), "12");
}

// ---------------------------------------------------------------------------
// Storing a text. No warning is expected in these: one would find the
// script empty and fail the test.

struct StoreCase {
  // The before bytes are filler, mostly EEh or 11h, chosen to differ from what is stored. A byte
  // of after that still holds the filler therefore proves getData left it alone.
  const char* name;
  std::size_t maxLen;
  std::uint16_t base;
  std::uint16_t byteFormat;
  std::uint16_t wordFormat;
  std::string text;
  Bytes before;
  Bytes after;
};

void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << c.name;
}

class DataLineStores : public DataControls, public ::testing::WithParamInterface<StoreCase> {};

// getData works straight on the text set here; no dialog has to run. The record starts as a copy
// of before because the line writes only the elements it has and the rest must survive.
TEST_P(DataLineStores, TextAsRecord) {
  const StoreCase& c = GetParam();
  Harness h;
  LineDialog d(c.maxLen, c.base, c.byteFormat, c.wordFormat);
  d.line->setText(c.text);
  Bytes record = c.before;
  d.line->getData(record);
  EXPECT_EQ(hex(record), hex(c.after));
}

// Byte groups are read two characters at a time: "12.456" gives 12h, then ".4" is no number, so
// FFh is stored and reading stops. "-1+5ab" is -1, +5 and ab, stored as FFh, 05h, ABh. Words are
// read four at a time, and a bad group fills the rest of the line with FFFFh: "1234.567" stores
// 34h 12h and then 18 bytes of FFh. An empty sequence writes one element of ones and keeps what
// follows. A single number just stops at the first character it cannot use, so "1.2" is 1.
INSTANTIATE_TEST_SUITE_P(
    DataLine, DataLineStores,
    ::testing::Values(
        StoreCase{"word_from_AB", 4, 16, 0, 0, "AB", bytes({0xEE, 0xEE}), bytes({0xAB, 0x00})},
        StoreCase{"word_little_endian", 4, 16, 0, 0, "1234", bytes({0, 0}), bytes({0x34, 0x12})},
        StoreCase{"empty_word_is_zero", 4, 16, 0, 0, "", bytes({0xEE, 0xEE}), bytes({0, 0})},
        StoreCase{"empty_byte_is_zero", 2, 16, 0, 0, "", bytes({0xEE}), bytes({0})},
        StoreCase{"byte", 2, 16, 0, 0, "1f", bytes({0}), bytes({0x1F})},
        StoreCase{"one_digit", 1, 16, 0, 0, "F", bytes({0}), bytes({0x0F})},
        StoreCase{"octal", 1, 8, 0, 0, "7", bytes({0}), bytes({0x07})},
        StoreCase{"long_value", 8, 16, 0, 0, "12345678", bytes({0, 0, 0, 0}),
                  bytes({0x78, 0x56, 0x34, 0x12})},
        StoreCase{"decimal_word", 4, 10, 0, 0, "4096", bytes({0, 0}), bytes({0x00, 0x10})},
        StoreCase{"decimal_byte_line_stores_one_byte", 2, 10, 0, 0, "31", bytes({0xAA, 0xAA}),
                  bytes({0x1F, 0xAA})},
        StoreCase{"parse_stops_at_a_non_digit", 4, 16, 0, 0, "1.2", bytes({0, 0}),
                  bytes({0x01, 0x00})},
        StoreCase{"a_leading_non_digit_gives_0", 4, 10, 0, 0, "-1", bytes({0xEE, 0xEE}),
                  bytes({0, 0})},
        StoreCase{"decimal_stops_at_a_letter", 4, 10, 0, 0, "12a", bytes({0, 0}),
                  bytes({0x0C, 0x00})},
        StoreCase{"magic_address", 12, 16, 1, 0, "00a0c9123456", filled(6, 0xEE),
                  bytes({0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56})},
        StoreCase{"address_notation", 12, 16, 1, 0, "02-00-5e-10-00-99", filled(6, 0xEE),
                  bytes({0x02, 0x00, 0x5E, 0x10, 0x00, 0x99})},
        StoreCase{"address_notation_with_colons", 12, 16, 1, 0, "02:00:5E:10:00:99",
                  filled(6, 0xEE), bytes({0x02, 0x00, 0x5E, 0x10, 0x00, 0x99})},
        StoreCase{"address_notation_one_digit_fields", 12, 16, 1, 0, "2-0-5e", filled(6, 0xEE),
                  bytes({0x02, 0x00, 0x5E, 0xEE, 0xEE, 0xEE})},
        StoreCase{"fewer_bytes_keep_the_rest", 12, 16, 1, 0, "0102", filled(6, 0xEE),
                  bytes({0x01, 0x02, 0xEE, 0xEE, 0xEE, 0xEE})},
        StoreCase{"empty_byte_sequence_stores_ff_first", 40, 16, 1, 0, "", filled(20, 0x11),
                  concat(bytes({0xFF}), filled(19, 0x11))},
        StoreCase{"bad_byte_group_stores_ff_and_stops", 12, 16, 1, 0, "12.456", filled(6, 0xEE),
                  bytes({0x12, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE})},
        StoreCase{"group_with_a_sign", 12, 16, 1, 0, "-1+5ab", filled(6, 0xEE),
                  bytes({0xFF, 0x05, 0xAB, 0xEE, 0xEE, 0xEE})},
        StoreCase{"lone_sign_is_no_number", 12, 16, 1, 0, "12-.", filled(6, 0xEE),
                  bytes({0x12, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE})},
        StoreCase{"groups_start_every_two_characters", 12, 16, 1, 0, "1.23", filled(6, 0xEE),
                  bytes({0x01, 0x23, 0xEE, 0xEE, 0xEE, 0xEE})},
        StoreCase{"word_sequence", 40, 16, 0, 1, "12345678", filled(20, 0xEE),
                  concat(bytes({0x34, 0x12, 0x78, 0x56}), filled(16, 0xEE))},
        StoreCase{"empty_word_sequence_stores_ffff_first", 40, 16, 0, 1, "", filled(20, 0x11),
                  concat(bytes({0xFF, 0xFF}), filled(18, 0x11))},
        StoreCase{"bad_word_group_fills_the_line_with_ffff", 40, 16, 0, 1, "1234.567",
                  filled(20, 0x11), concat(bytes({0x34, 0x12}), filled(18, 0xFF))},
        StoreCase{"bad_first_word", 40, 16, 0, 1, "....", filled(20, 0x11), filled(20, 0xFF)},
        StoreCase{"word_with_a_sign", 40, 16, 0, 1, "-001", filled(20, 0x11),
                  concat(bytes({0xFF, 0xFF}), filled(18, 0x11))},
        StoreCase{"sequence_without_a_format_flag_is_bytes", 40, 16, 0, 0, "abc", filled(20, 0x11),
                  concat(bytes({0xAB, 0x0C}), filled(18, 0x11))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataControls, DataLineNeverWritesPastTheRecordGiven) {
  Harness h;
  // A record of four bytes inside a larger buffer: the bytes after it stay.
  struct Case {
    const char* name;
    std::size_t maxLen;
    std::uint16_t byteFormat;
    std::uint16_t wordFormat;
    std::string text;
    Bytes expected;
  };
  // Each text would fill more than the two bytes offered. The long 12345678h keeps its low half,
  // 78h 56h, because the record is little endian; the sequences keep the elements that fit; and
  // the FFFFh fill for a bad word has to stop at the end of the span too, not at the end of the
  // line.
  const std::vector<Case> cases = {
      {"long_value_in_two_bytes", 8, 0, 0, "12345678", bytes({0x78, 0x56})},
      {"bytes", 40, 1, 0, "0102030405060708", bytes({0x01, 0x02})},
      {"words", 40, 0, 1, "000100020003", bytes({0x01, 0x00})},
      {"ffff_fill", 40, 0, 1, "....", bytes({0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    LineDialog d(c.maxLen, 16, c.byteFormat, c.wordFormat);
    d.line->setText(c.text);
    Bytes buffer = filled(6, 0xEE);
    // Only the first two of the six bytes are passed, so the line sees a two-byte record though
    // its own dataSize is larger. The four EEh bytes behind them show any write that ignored the
    // size of the span.
    d.line->getData(std::span(buffer).first(2));
    EXPECT_EQ(hex(buffer), hex(concat(c.expected, filled(4, 0xEE)))) << c.name;
  }
}

// The zero padding makes the round trip work: 0800h, 0000h and 0005h show as three groups of four
// digits, which is how getData splits them again. Without the padding the groups would shift. Only
// six bytes are written, so the FFh bytes behind them remain.
TEST_F(DataControls, DataLineRoundTripsWhatItShows) {
  Harness h;
  LineDialog d(40, 16, 0, 1);
  const Bytes words = bytes({0x00, 0x08, 0x00, 0x00, 0x05, 0x00});
  d.line->SetDataLen(3);
  d.line->setData(words);
  EXPECT_EQ(d.line->text(), "080000000005");
  Bytes back = filled(20, 0xFF);
  d.line->getData(back);
  EXPECT_EQ(hex(back), hex(concat(words, filled(14, 0xFF))));
}

// ---------------------------------------------------------------------------
// The warnings about a last element entered only in part.

// The text of the message box centred on the desktop: rows 10-13 of the
// screen, columns 23-57, joined by blanks.
std::string boxText(const Snapshot& s) {
  // The 35 columns read lie inside the frame, so no border characters come along. Each row is
  // trimmed on both sides, because the message is centred, and joined to the next by one blank, so
  // the result does not depend on where the box wrapped the sentence.
  std::string out;
  for (int y = 10; y < 14; ++y) {
    std::string part = trimRight(columns(s.lines[std::size_t(y)], 23, 35));
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    // A row with no text is skipped before the separator is added; otherwise a blank row would
    // leave a doubled or trailing blank and the exact comparison would fail.
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// The rows have no base, since the test uses 16 throughout. after covers the whole record of the
// line, with EEh where nothing was stored.
struct WarningCase {
  const char* name;
  std::size_t maxLen;
  std::uint16_t byteFormat;
  std::uint16_t wordFormat;
  std::string text;
  std::string warning;
  Bytes after;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

class DataLineWarns : public DataControls, public ::testing::WithParamInterface<WarningCase> {};

// getData itself opens the message box and returns only when it is answered, so the snapshot and
// the Enter are queued before the call. The snapshot is taken while the box waits for a key.
// pending() at 0 then proves the box really opened: without a warning the Enter would still be in
// the queue.
TEST_P(DataLineWarns, AndStoresTheValueAnyway) {
  const WarningCase& c = GetParam();
  Harness h;
  LineDialog d(c.maxLen, 16, c.byteFormat, c.wordFormat);
  d.line->setText(c.text);
  h.screen.snapshot();
  h.screen.key(kbEnter);
  // The record is given the full size of the line, so that what is stored is limited by the text
  // and not by the buffer.
  Bytes record = filled(d.line->dataSize(), 0xEE);
  d.line->getData(record);
  EXPECT_EQ(h.screen.pending(), 0u) << "the box was answered";
  const Snapshot& s = h.screen.snapshots().at(0);
  EXPECT_NE(s.lines[8].find(" Warning "), std::string::npos) << s.lines[8];
  EXPECT_EQ(boxText(s), c.warning);
  EXPECT_NE(columns(s.lines[14], 20, 40).find("OK"), std::string::npos) << "an OK button";
  EXPECT_EQ(hex(record), hex(c.after));
}

// The full sentences are compared for equality, which works because boxText joins the wrapped rows
// again.
const std::string kHalfByte = "The last half-bytes entered in byte field will be extended";
const std::string kWordPart = "The last word part entered in word field will be extended";

// The incomplete element is extended with zeros on its left, as a number of its own. In a byte
// line "abc" is ab and c, stored ABh 0Ch. In a word line "12345" is 1234h and 0005h, stored 34h
// 12h 05h 00h, while "abc" is the single word 0ABCh, stored BCh 0Ah.
INSTANTIATE_TEST_SUITE_P(
    DataLine, DataLineWarns,
    ::testing::Values(WarningCase{"abc_gives_ab_0c", 12, 1, 0, "abc", kHalfByte,
                                  bytes({0xAB, 0x0C, 0xEE, 0xEE, 0xEE, 0xEE})},
                      WarningCase{"one_digit", 40, 1, 0, "7", kHalfByte,
                                  concat(bytes({0x07}), filled(19, 0xEE))},
                      WarningCase{"12345_gives_1234_0005", 40, 0, 1, "12345", kWordPart,
                                  concat(bytes({0x34, 0x12, 0x05, 0x00}), filled(16, 0xEE))},
                      WarningCase{"three_digits", 40, 0, 1, "abc", kWordPart,
                                  concat(bytes({0xBC, 0x0A}), filled(18, 0xEE))},
                      WarningCase{"six_digits", 40, 0, 1, "123456", kWordPart,
                                  concat(bytes({0x34, 0x12, 0x56, 0x00}), filled(16, 0xEE))}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The keys a line takes.

struct FilterCase {
  // typed is sent key by key through the screen and may hold a \b for the Backspace key; text is
  // what the line must contain afterwards.
  const char* name;
  std::uint16_t base;
  std::string typed;
  std::string text;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

class DataLineFilter : public DataControls, public ::testing::WithParamInterface<FilterCase> {};

// The whole script runs in one execView: the keys, a snapshot of the line and the Esc. A result of
// cmCancel shows that none of the rejected keys went on to the dialog and pressed its button. The
// line has room for 40 characters, so what is missing from the text was refused by the filter and
// not for lack of space.
TEST_P(DataLineFilter, SwallowsWhatIsNoDigitOfItsBase) {
  const FilterCase& c = GetParam();
  Harness h;
  LineDialog d(40, c.base);
  h.screen.type(c.typed);
  h.screen.snapshot();
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*d.dialog), cmCancel) << "no typed key ended the dialog";
  EXPECT_EQ(d.line->text(), c.text);
  EXPECT_EQ(trimRight(columns(h.screen.snapshots().at(0).lines[kLineRow], kLineTextColumn, 42)),
            c.text);
}

// The filter is looser than isBaseDigit: it lets signs and separators such as . - + , through,
// although they are digits of no base. Address notation like 02-00-5e needs them, and they are
// dealt with when the text is stored. In "12\b3" the Backspace removes the 2, which leaves "13".
INSTANTIATE_TEST_SUITE_P(
    DataLine, DataLineFilter,
    ::testing::Values(
        FilterCase{"octal_rejects_8_9_and_letters", 8, "0123456789abcXYZ", "01234567"},
        FilterCase{"decimal_rejects_letters", 10, "0123456789abcdefABCDEFxyz", "0123456789"},
        FilterCase{"hex_takes_both_cases_and_keeps_them", 16, "0123456789abcdefABCDEF",
                   "0123456789abcdefABCDEF"},
        FilterCase{"hex_rejects_g_to_z", 16, "1gGhHoOzZ2", "12"},
        FilterCase{"space_is_rejected_everywhere", 16, "1 2 ", "12"},
        FilterCase{"space_is_rejected_in_decimal", 10, " 3", "3"},
        FilterCase{"punctuation_passes", 16, "1.-+,2", "1.-+,2"},
        FilterCase{"backspace_still_edits", 16, "12\b3", "13"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog has two views that take the focus, so Tab moves to the button and Shift-Tab returns
// to the line. Enter is then pressed in the line, and cmOK shows that it passed through to the
// default button instead of being swallowed.
TEST_F(DataControls, DataLineLeavesTabEnterAndAltKeysToTheDialog) {
  Harness h;
  LineDialog d(4, 16);
  h.screen.type("a");
  h.screen.key(kbTab);  // to the button
  h.screen.key(kbShiftTab);
  h.screen.key(kbEnter);  // the default button
  EXPECT_EQ(h.app.execView(*d.dialog), cmOK);
  EXPECT_EQ(d.line->text(), "a");
  EXPECT_EQ(d.dialog->current(), d.line);
}

// ---------------------------------------------------------------------------
// Sizes, lengths and null lines.

// The record follows maxLen; the text holds one character more than the
// longest text the line takes (a byte line takes the address notation,
// 02-00-5e-10-00-99), so that a longer one is refused, never cut to one
// that would be taken.
TEST_F(DataControls, DataLineRecordWidthFollowsItsLength) {
  // size is the record in bytes, and room is how many characters the line holds when given more
  // than it can take.
  struct Case {
    std::size_t maxLen;
    std::uint16_t byteFormat, wordFormat;
    std::size_t size;
    std::size_t room;
  };
  // The record is half of maxLen, rounded up, so a single digit still takes one byte. Room is
  // maxLen + 1, except for byte lines, which also need their separators: 12 digits and 5 dashes
  // are 17 characters, plus one is 18; 40 digits and 19 dashes are 59, plus one is 60.
  for (const Case& c : {Case{1, 0, 0, 1, 2}, Case{2, 0, 0, 1, 3}, Case{4, 0, 0, 2, 5},
                        Case{8, 0, 0, 4, 9}, Case{12, 1, 0, 6, 18}, Case{40, 1, 0, 20, 60},
                        Case{40, 0, 1, 20, 41}, Case{12, 0, 0, 6, 13}}) {
    TDataLine line(editFlag, Rect(0, 0, 10, 1), c.maxLen, 16, c.byteFormat, c.wordFormat);
    EXPECT_EQ(line.dataSize(), c.size) << "maxLen " << c.maxLen;
    EXPECT_EQ(line.maxLen(), c.maxLen);
    // Seventy characters exceed the largest room in the table, 60, so each line is filled to its
    // limit. The one character too many is what makes Refusal() report the text instead of a
    // shortened value being accepted.
    line.setText(std::string(70, '1'));
    EXPECT_EQ(line.text().size(), c.room) << "maxLen " << c.maxLen;
    EXPECT_TRUE(line.Refusal().has_value()) << "maxLen " << c.maxLen;
  }
}

// Whether a line is null depends on its having text, not on the value of its data. With a count of
// 4 the zero record shows sixteen zeros and is not null; with a count of 0 the same record shows
// nothing and is.
TEST_F(DataControls, DataLineKeepsTheLengthItWasGivenAndKnowsWhenItIsEmpty) {
  TDataLine line(editFlag, Rect(0, 0, 44, 1), 40, 16, 0, 1);
  EXPECT_EQ(line.GetDataLen(), 0);
  EXPECT_TRUE(line.IsNull());
  line.SetDataLen(4);
  EXPECT_EQ(line.GetDataLen(), 4);
  line.setData(filled(20, 0x00));
  EXPECT_EQ(line.GetDataLen(), 4) << "setData does not change it";
  EXPECT_FALSE(line.IsNull());
  line.SetDataLen(0);
  line.setData(filled(20, 0x00));
  EXPECT_TRUE(line.IsNull());
}

TEST_F(DataControls, DataLineEmptySequencesAreNull) {
  Harness h;
  // The two pairs are a byte line and a word line. Both store one element of ones for an empty
  // text, so the second byte tells them apart: the byte line leaves it at 00h, and the word line
  // sets it to FFh as the upper half of FFFFh.
  for (auto [byteFormat, wordFormat] : {std::pair{1, 0}, std::pair{0, 1}}) {
    TDataLine line(editFlag, Rect(0, 0, 44, 1), 40, 16, std::uint16_t(byteFormat),
                   std::uint16_t(wordFormat));
    Bytes record = filled(20, 0x00);
    line.getData(record);
    EXPECT_TRUE(line.IsNull());
    EXPECT_EQ(std::to_integer<int>(record[0]), 0xFF);
    EXPECT_EQ(std::to_integer<int>(record[1]), wordFormat ? 0xFF : 0x00);
  }
}

// Each string is walked up to its terminating zero, so the zero character itself can't be listed
// in one and is checked separately at the end. Signs, blanks and the carriage return count as
// non-digits here, even though the lines let some punctuation through.
TEST_F(DataControls, IsBaseDigit) {
  struct Case {
    std::uint16_t base;
    const char* yes;
    const char* no;
  };
  for (const Case& c : {Case{8, "01234567", "89aAfF -+.gG"}, Case{10, "0123456789", "aAfF -+.gGzZ"},
                        Case{16, "0123456789abcdefABCDEF", "gGzZ -+.x\r"}}) {
    for (const char* p = c.yes; *p; ++p) EXPECT_TRUE(isBaseDigit(c.base, *p)) << c.base << *p;
    for (const char* p = c.no; *p; ++p) EXPECT_FALSE(isBaseDigit(c.base, *p)) << c.base << *p;
  }
  EXPECT_FALSE(isBaseDigit(16, '\0'));
}

// ---------------------------------------------------------------------------
// Read-only lines and their colours.

TEST_F(DataControls, DataLineReadOnlyWhileTheEditFlagIsClear) {
  // Cleared before the dialog is built, because the line is disabled as it is constructed. setData
  // still works on it: the flag keeps the user out, not the program.
  editFlag = false;
  Harness h;
  LineDialog d(4, 16);
  d.line->setData(bytes({0x34, 0x12}));
  EXPECT_TRUE(d.line->getState(sfDisabled));
  EXPECT_EQ(d.dialog->current(), d.ok) << "the line did not take the focus when inserted";
  d.line->select();
  EXPECT_EQ(d.dialog->current(), d.ok) << "nor when asked";
  // Typing, Tab to it, a click on it: nothing reaches the line.
  h.screen.type("56");
  // With the line disabled the button is the only view that can take the focus, so Tab comes back
  // to it. The digits typed before, between and after these keys would each show up in the text if
  // the line had gained the focus on the way.
  h.screen.keys({kbBack, kbDel, kbTab});
  h.screen.type("7");
  h.screen.click({20, kLineRow});
  h.screen.type("8");
  h.screen.snapshot();
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(*d.dialog), cmCancel);
  EXPECT_EQ(d.line->text(), "1234");
  EXPECT_EQ(d.dialog->current(), d.ok);
  // It reads like label text: black on grey, as the dialog's own text.
  const Snapshot& s = h.screen.snapshots().at(0);
  EXPECT_EQ(s.attrAt({kLineTextColumn, kLineRow}), 0x70);
  EXPECT_EQ(trimRight(columns(s.lines[kLineRow], kLineTextColumn, 10)), "1234");
}

TEST_F(DataControls, DataLineEditableColoursAreTheInputLines) {
  Harness h;
  LineDialog d(4, 16);
  d.line->setData(bytes({0x34, 0x12}));
  EXPECT_FALSE(d.line->getState(sfDisabled));
  h.app.deskTop()->insertView(*d.dialog);
  h.app.paint();
  // setData selected the text, so its first column has the colour of a selection. Ten columns
  // further on is past the four characters, where the line has its ordinary colour.
  EXPECT_EQ(h.screen.attrAt({kLineTextColumn, kLineRow}), 0x2F) << "selected text";
  EXPECT_EQ(h.screen.attrAt({kLineTextColumn + 10, kLineRow}), 0x1F) << "white on blue";
  h.app.deskTop()->remove(d.dialog.get());
}

// The first getPalette call after a reset picks the colours from the flag, and all lines share
// that choice until the next reset. The order of the checks is therefore part of the test: asking
// for a palette earlier would fix the choice under a different flag.
TEST_F(DataControls, DataLineColoursAreChosenOnceForTheRun) {
  const std::vector<std::uint8_t> editable{19, 19, 20, 21};
  const std::vector<std::uint8_t> readOnly{1, 7, 19, 20};
  auto palette = [](const TDataLine& line) {
    Palette p = line.getPalette();
    return std::vector<std::uint8_t>(p.begin(), p.end());
  };
  editFlag = false;
  TDataLine first(editFlag, Rect(0, 0, 6, 1), 4, 16);
  EXPECT_EQ(palette(first), readOnly);
  editFlag = true;
  TDataLine second(editFlag, Rect(0, 0, 6, 1), 4, 16);
  EXPECT_FALSE(second.getState(sfDisabled)) << "the disabled state follows the flag";
  EXPECT_EQ(palette(second), readOnly) << "the colours do not";
  // After the reset the second line asks first, with the flag set, and picks the editable colours.
  // The first line then gets them as well, although it was made read-only and the flag is clear
  // again.
  TDataLine::ResetPaletteChoice();
  EXPECT_EQ(palette(second), editable);
  editFlag = false;
  EXPECT_EQ(palette(first), editable);
}

// ---------------------------------------------------------------------------
// The one-field form.

TEST_F(DataControls, DataFormLayoutCentredOnTheDesktop) {
  Harness h;
  TDataForm form(editFlag, 2, 10, "Device Number", "Enter device number (decimal) for board.");
  // The form's button is inserted before the line, and the digits have to go to the line, so the
  // test puts the focus there itself before the script runs.
  form.GetDataLine()->select();
  h.screen.type("12");
  h.screen.snapshot();
  h.screen.key(kbEnter);
  EXPECT_EQ(h.app.execView(form), cmOK);
  // The 45 x 10 dialog on the 80 x 23 desktop: at (17,6) of the desktop,
  // screen rows 7-16, columns 17-61.
  EXPECT_EQ(form.getBounds(), Rect(17, 6, 62, 16));
  const std::vector<std::string> expected = {
      "╔══════════════ Device Number ══════════════╗",
      "║                                           ║",
      "║                                           ║",
      "║  Enter device number (decimal) for board. ║",
      "║   12                                      ║",
      "║                                           ║",
      "║     OK    ▄                               ║",
      "║   ▀▀▀▀▀▀▀▀▀                               ║",
      "║                                           ║",
      "╚═══════════════════════════════════════════╝",
  };
  const Snapshot& s = h.screen.snapshots().at(0);
  // The rows are collected and compared as one vector, so a difference prints the whole picture of
  // the form and not a single row.
  std::vector<std::string> shown;
  for (int y = 7; y < 17; ++y) shown.push_back(columns(s.lines[std::size_t(y)], 17, 45));
  EXPECT_EQ(shown, expected);
  // The form's corner is at screen column 17, row 7. The line starts 3 columns and 4 rows into it
  // with one blank before its text, so the first digit is at (21,11). The label starts 2 columns
  // and 3 rows in, so (19,10) is its leading blank.
  EXPECT_EQ(s.attrAt({21, 11}), 0x1F) << "the data line, focused";
  EXPECT_EQ(s.attrAt({19, 10}), 0x7F) << "its label lit: they are linked";
  Bytes record = filled(form.dataSize(), 0xEE);
  // The size is asserted because the next check reads record[0]. Two decimal digits make one byte,
  // and neither the button nor the label adds to the record.
  ASSERT_EQ(record.size(), 1u) << "the record is the data line's";
  form.getData(record);
  EXPECT_EQ(std::to_integer<int>(record[0]), 12);
  EXPECT_FALSE(form.IsNull());
}

TEST_F(DataControls, DataFormParts) {
  TDataForm form(editFlag, 4, 16, "Value", "Enter");
  // The count is asserted before the children are indexed, and each cast before it is used, so a
  // changed layout ends the test with a message instead of a crash. The order matters to the form
  // as well: it is the order in which its views are inserted.
  ASSERT_EQ(form.children().size(), 3u);
  auto* ok = dynamic_cast<Button*>(form.children()[0]);
  ASSERT_NE(ok, nullptr) << "the button first";
  EXPECT_EQ(ok->title(), "O~K~");
  EXPECT_EQ(ok->command(), cmOK);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(ok->getBounds(), Rect(3, 6, 13, 8));
  EXPECT_EQ(form.children()[1], form.GetDataLine());
  EXPECT_EQ(form.GetDataLine()->getBounds(), Rect(3, 4, 11, 5)) << "maxLen + 7 wide";
  EXPECT_EQ(form.GetDataLine()->maxLen(), 4u);
  EXPECT_EQ(form.GetDataLine()->dataSize(), 2u);
  auto* label = dynamic_cast<Label*>(form.children()[2]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getBounds(), Rect(2, 3, 43, 4));
  EXPECT_EQ(label->link(), form.GetDataLine());
  // Neither flag may be set, so the masked value must be 0. ofCentered combines the horizontal and
  // the vertical bit, so it is compared with the whole mask; a plain truth test would pass with
  // only one of them set.
  EXPECT_EQ(form.flags & (wfMove | wfClose), 0);
  EXPECT_EQ(form.options & ofCentered, ofCentered);
}

TEST_F(DataControls, DataFormEscCancelsAndTheFormCannotBeClosedOrMoved) {
  Harness h;
  TDataForm form(editFlag, 2, 16, "Phy Address", "Enter");
  form.GetDataLine()->select();
  // The click lands on the top border, two columns in from the corner at 17. The drag that follows
  // starts on the same border and would shift a movable form by 10 columns and 5 rows.
  h.screen.click({19, 7});           // where a close icon would be
  h.screen.drag({30, 7}, {40, 12});  // the title line
  h.screen.snapshot();
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(form), cmCancel);
  EXPECT_EQ(form.getBounds(), Rect(17, 6, 62, 16)) << "not moved";
  EXPECT_EQ(columns(h.screen.snapshots().at(0).lines[7], 17, 5), "╔════") << "no close icon";
  EXPECT_TRUE(form.IsNull());
}

TEST_F(DataControls, DataFormReadOnlyLineTakesNoKeys) {
  editFlag = false;
  Harness h;
  TDataForm form(editFlag, 2, 16, "Value", "Enter");
  // The value is set by the program and must still be there at the end. select() is refused by the
  // disabled line, so the digits typed next go elsewhere, and Enter presses the default button.
  form.setData(bytes({0x1F}));
  form.GetDataLine()->select();
  EXPECT_NE(form.current(), form.GetDataLine());
  h.screen.type("05");
  h.screen.key(kbEnter);
  EXPECT_EQ(h.app.execView(form), cmOK);
  EXPECT_EQ(form.GetDataLine()->text(), "1f");
}

// ---------------------------------------------------------------------------
// The list box whose record is a list.

struct Board {
  std::string name;
};

// A dialog at the desktop's top-left corner that records every
// cmListItemSelected broadcast: the focused item at the time and the
// information pointer. Its list's rows are screen rows 3-7, their text from
// column 3.
class ListDialog : public Dialog {
 public:
  // The scroll bar is inserted first because the list box is given a pointer to it. The button
  // comes last, so the list is selected explicitly afterwards; otherwise the arrow keys and Enter
  // of the tests need not reach it. items may be null for an empty list, and it stays owned by the
  // caller.
  explicit ListDialog(tv::CollectionBase* items) : Dialog(Rect(0, 0, 40, 12), "Media") {
    bar = insert(std::make_unique<ScrollBar>(Rect(31, 2, 32, 7)));
    list = insert(std::make_unique<TDataListBox>(Rect(2, 2, 31, 7), bar));
    insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "O~K~", cmOK, bfDefault));
    list->newList(items);
    list->select();
  }
  // The dialog handles the event first, and what is still a selection broadcast afterwards is
  // recorded and then cleared, which marks it as dealt with. Nothing here ends the dialog, so a
  // test can make several selections in one run.
  void handleEvent(Event& event) override {
    Dialog::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmListItemSelected) {
      chosen.push_back(list->focused());
      infos.push_back(event.message.infoPtr);
      clearEvent(event);
    }
  }
  // Borrowed pointers: the dialog owns both views.
  ScrollBar* bar;
  TDataListBox* list;
  // Filled in step, one entry in each per selection. The pointer tells how an item was chosen:
  // null for Enter, the list box itself for Space or a double click.
  std::vector<int> chosen;
  std::vector<View*> infos;
};

// The dialog sits at the desktop's corner, which is screen row 1, and the list is 2 rows down in
// it: 1 + 2 = 3. The text follows one blank column after the list's left edge at 2.
constexpr int kListRow = 3;
constexpr int kListTextColumn = 3;

// The items are held by pointer so that their addresses stay the same when the vector grows. Tests
// compare what a list returns with items[i].get() and add an item while a list is showing the
// vector.
std::vector<std::unique_ptr<Board>> boards(int n) {
  std::vector<std::unique_ptr<Board>> out;
  for (int i = 0; i < n; ++i)
    out.push_back(std::make_unique<Board>(Board{"board " + std::to_string(i)}));
  return out;
}

TEST_F(DataControls, DataListBoxEnterSelectsWithoutEndingTheDialog) {
  Harness h;
  auto items = boards(6);
  TVectorList shown(items, [](const Board& b) { return b.name; });
  ListDialog d(&shown);
  // The focus starts on item 0, so the two Downs reach items 1 and 2, and each Enter selects where
  // it stands. The dialog has a default button on purpose: if the list let Enter through, the run
  // would end with cmOK at the first one.
  h.screen.keys({kbDown, kbEnter, kbDown, kbEnter});
  h.screen.snapshot();
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(d), cmCancel) << "Enter did not press the default button";
  EXPECT_EQ(d.chosen, (std::vector<int>{1, 2}));
  EXPECT_EQ(d.infos, (std::vector<View*>{nullptr, nullptr})) << "a null information pointer";
  const Snapshot& s = h.screen.snapshots().at(0);
  EXPECT_EQ(trimRight(columns(s.lines[kListRow], kListTextColumn, 20)), "board 0");
  EXPECT_EQ(trimRight(columns(s.lines[kListRow + 2], kListTextColumn, 20)), "board 2");
  EXPECT_EQ(s.attrAt({kListTextColumn, kListRow + 2}), 0x2F) << "the focused item";
}

TEST_F(DataControls, DataListBoxSpaceAndDoubleClickSelectTheOrdinaryWay) {
  Harness h;
  auto items = boards(6);
  TVectorList shown(items, [](const Board& b) { return b.name; });
  ListDialog d(&shown);
  h.screen.keys({kbDown, kbSpace});
  // The list shows item 0 in its first row, so three rows below is item 3. Space has already
  // selected item 1, where the Down left the focus.
  h.screen.doubleClick({kListTextColumn, kListRow + 3});  // item 3
  h.screen.key(kbEsc);
  EXPECT_EQ(h.app.execView(d), cmCancel);
  EXPECT_EQ(d.chosen, (std::vector<int>{1, 3}));
  EXPECT_EQ(d.infos, (std::vector<View*>{d.list, d.list}));
}

TEST_F(DataControls, DataListBoxRecordIsTheListPointer) {
  Harness h;
  auto items = boards(3);
  TVectorList shown(items, [](const Board& b) { return b.name; });
  ListDialog d(nullptr);
  ASSERT_EQ(d.list->dataSize(), sizeof(tv::CollectionBase*));
  ASSERT_EQ(d.dataSize(), sizeof(tv::CollectionBase*)) << "the only data of the dialog";
  // The record is the pointer's own bytes. They are moved in and out with memcpy because a byte
  // buffer carries no promise of alignment or type for a pointer read directly.
  tv::CollectionBase* pointer = &shown;
  Bytes record(sizeof pointer);
  std::memcpy(record.data(), &pointer, sizeof pointer);
  d.setData(record);
  EXPECT_EQ(d.list->list(), &shown);
  EXPECT_EQ(d.list->range(), 3);
  h.app.deskTop()->insertView(d);
  EXPECT_EQ(trimRight(columns(h.row(kListRow + 1), kListTextColumn, 20)), "board 1");

  // Filled with EEh so that a getData that wrote nothing, or only part of the pointer, could not
  // pass the comparison below.
  Bytes back(sizeof pointer, std::byte{0xEE});
  d.getData(back);
  tv::CollectionBase* got = nullptr;
  std::memcpy(&got, back.data(), sizeof got);
  EXPECT_EQ(got, &shown);

  // A record too short to hold a pointer shows nothing and is cleared.
  d.list->setData(std::span(record).first(2));
  EXPECT_EQ(d.list->list(), nullptr);
  EXPECT_EQ(trimRight(columns(h.row(kListRow), kListTextColumn, 20)), "<empty>");
  Bytes shortRecord = filled(3, 0xEE);
  d.list->getData(shortRecord);
  EXPECT_EQ(hex(shortRecord), hex(filled(3, 0)));
  h.app.deskTop()->remove(&d);
}

// ---------------------------------------------------------------------------
// The editor's list types.

struct Counted {
  // Counts destructions in an int that belongs to the test. The counter has to be declared before
  // the list that owns the items, so that it still exists when the last of them is destroyed.
  explicit Counted(int& destroyed, std::string name = {})
      : destroyed(&destroyed), name(std::move(name)) {}
  ~Counted() { ++*destroyed; }
  int* destroyed;
  std::string name;
};

TEST_F(DataControls, DataCollectionStartsAtTwentyAndGrowsByFive) {
  int destroyed = 0;
  TDataCollection<Counted> list;
  EXPECT_EQ(list.limit(), 20u);
  EXPECT_EQ(list.delta(), 5u);
  // Twenty items fill the initial room, and the twenty-first makes it grow by one step of five, to
  // 25.
  for (int i = 0; i < 21; ++i) list.insert(std::make_unique<Counted>(destroyed));
  EXPECT_EQ(list.limit(), 25u);
  EXPECT_EQ(list.count(), 21u);
}

TEST_F(DataControls, DataCollectionOwningFreesItsItemsWholly) {
  int destroyed = 0;
  {
    TDataCollection<Counted> list;
    Counted* first = list.insert(std::make_unique<Counted>(destroyed));
    list.insert(std::make_unique<Counted>(destroyed));
    list.insert(std::make_unique<Counted>(destroyed));
    // free looks the item up by its address, atFree by its index. After the first item has gone
    // the others move down, so index 0 is now the one inserted second.
    list.free(first);
    EXPECT_EQ(destroyed, 1) << "the freed item's destructor ran";
    list.atFree(0);
    EXPECT_EQ(destroyed, 2);
  }
  EXPECT_EQ(destroyed, 3) << "the rest with the list";
}

TEST_F(DataControls, DataCollectionBorrowingLeavesItsItemsAlone) {
  int destroyed = 0;
  Counted a(destroyed), b(destroyed);
  {
    TDataCollection<Counted, tv::Ownership::borrowing> list;
    list.insert(&a);
    list.insert(&b);
    // For a borrowing list free only takes the entry out. The counter is read after the list has
    // gone but before a and b leave their own scope, where their destructors do run and would
    // raise it.
    list.free(&a);
    EXPECT_EQ(list.count(), 1u);
  }
  EXPECT_EQ(destroyed, 0);
}

TEST_F(DataControls, DataCollectionTextInAListBox) {
  Harness h;
  int destroyed = 0;
  // The function given here supplies the text of each row. A list of strings needs none, as the
  // second list shows, and an index equal to the count gives an empty text instead of an access
  // past the end.
  TDataCollection<Counted> list([](const Counted& c) { return "medium " + c.name; });
  list.insert(std::make_unique<Counted>(destroyed, "10BaseT"));
  list.insert(std::make_unique<Counted>(destroyed, "100BaseTx"));
  TDataCollection<std::string> names;
  names.insert(std::make_unique<std::string>("SROM #1"));
  EXPECT_EQ(names.itemText(0), "SROM #1") << "strings show themselves";
  EXPECT_EQ(list.itemText(2), "") << "past the end";
  ListDialog d(&list);
  h.app.deskTop()->insertView(d);
  EXPECT_EQ(trimRight(columns(h.row(kListRow), kListTextColumn, 20)), "medium 10BaseT");
  EXPECT_EQ(trimRight(columns(h.row(kListRow + 1), kListTextColumn, 20)), "medium 100BaseTx");
  h.app.deskTop()->remove(&d);
}

// The list keeps a reference to the vector and no copy, so the vector must outlive it, and items
// added or cleared later show at once. at() hands out the item itself, not the unique_ptr, and
// null past the end. indexOf reports a missing item by returning the count, so 3 means "not found"
// in a list of three.
TEST_F(DataControls, DataVectorListFollowsTheVectorItShows) {
  auto items = boards(2);
  TVectorList shown(items, [](const Board& b) { return b.name; });
  EXPECT_EQ(shown.count(), 2u);
  EXPECT_EQ(shown.at(1), items[1].get());
  EXPECT_EQ(shown.at(2), nullptr) << "past the end";
  EXPECT_EQ(shown.itemText(5), "");
  items.push_back(std::make_unique<Board>(Board{"added"}));
  EXPECT_EQ(shown.count(), 3u) << "read live, not copied";
  EXPECT_EQ(shown.itemText(2), "added");
  EXPECT_EQ(shown.indexOf(items[2].get()), 2u);
  EXPECT_EQ(shown.indexOf(nullptr), 3u) << "not there";
  items.clear();
  EXPECT_EQ(shown.count(), 0u);
}

// The same list type serves vectors of plain pointers and of values. A null pointer keeps its
// place and its index but is not passed to the text function, which takes a reference. For values
// at() returns the address of the element inside the vector, so it holds only until that vector
// reallocates.
TEST_F(DataControls, DataVectorListOverPointersAndValues) {
  Board a{"a"}, b{"b"};
  std::vector<const Board*> refs{&a, nullptr, &b};
  TVectorList byPointer(refs, [](const Board& x) { return x.name; });
  EXPECT_EQ(byPointer.at(0), &a);
  EXPECT_EQ(byPointer.itemText(1), "") << "a null entry shows nothing";
  EXPECT_EQ(byPointer.itemText(2), "b");
  const std::vector<Board> values{{"x"}, {"y"}};
  TVectorList byValue(values, [](const Board& x) { return x.name; });
  // The element type follows the constness of the vector: from a const vector only pointers to
  // const may come out. This is checked at compile time.
  static_assert(std::is_same_v<decltype(byValue.at(0)), const Board*>);
  EXPECT_EQ(byValue.at(1), &values[1]);
  EXPECT_EQ(byValue.itemText(0), "x");
  TVectorList noText(values);
  EXPECT_EQ(noText.itemText(0), "");
}

// ---------------------------------------------------------------------------
// The cursors through an image.

TEST_F(DataControls, DataMemcopyReaderCursorWalksTheImage) {
  // memcopy copies out of the cursor and returns what remains of it, so each result has to be
  // assigned back or the next field would read the same bytes again. Starting at 16, the fields of
  // 2, 2 and 4 bytes leave the cursor at 24.
  SromImage image{};
  const std::array<std::uint8_t, 8> header = {0x11, 0x10, 0x34, 0x12, 0x04, 0x01, 0x00, 0xF8};
  std::copy(header.begin(), header.end(), image.begin() + 16);
  std::array<std::uint8_t, 2> vendor{};
  std::array<std::uint8_t, 2> subsystem{};
  std::array<std::uint8_t, 4> rest{};
  std::span<const std::uint8_t> cursor = std::span(image).subspan(16);
  cursor = memcopy(vendor, cursor, 2);
  cursor = memcopy(subsystem, cursor, 2);
  cursor = memcopy(rest, cursor, 4);
  // The bytes are copied in image order, with no swap: 11h 10h stays as it is, and turning it into
  // the word 1011h is left to the caller.
  EXPECT_EQ(vendor, (std::array<std::uint8_t, 2>{0x11, 0x10})) << "little-endian order kept";
  EXPECT_EQ(subsystem, (std::array<std::uint8_t, 2>{0x34, 0x12}));
  EXPECT_EQ(rest, (std::array<std::uint8_t, 4>{0x04, 0x01, 0x00, 0xF8}));
  EXPECT_EQ(cursor.data(), image.data() + 24);
  EXPECT_EQ(cursor.size(), image.size() - 24);
}

// memcopyd is the counterpart for writing: the destination comes first here too, but it is the
// destination that is advanced and returned. From 18, two bytes and six bytes lead to 26.
TEST_F(DataControls, DataMemcopyWriterCursorBuildsTheImage) {
  SromImage image{};
  const std::array<std::uint8_t, 6> address = {0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56};
  const std::array<std::uint8_t, 2> version = {0x04, 0x01};
  std::span<std::uint8_t> cursor = std::span(image).subspan(18);
  cursor = memcopyd(cursor, version, 2);
  cursor = memcopyd(cursor, address, 6);
  EXPECT_EQ(cursor.data(), image.data() + 26);
  // The slice begins one byte before the first write and ends one byte after the last, so the
  // zeros at both ends show that neither neighbour was touched.
  const std::vector<std::uint8_t> written(image.begin() + 17, image.begin() + 27);
  EXPECT_EQ(written, (std::vector<std::uint8_t>{0x00, 0x04, 0x01, 0x00, 0xA0, 0xC9, 0x12, 0x34,
                                                0x56, 0x00}));
}

TEST_F(DataControls, DataMemcopyNeverRunsPastEitherBuffer) {
  SromImage image{};
  // The image is filled with AAh and the field with zeros, so a partial copy in either direction
  // would leave a visible trace.
  image.fill(0xAA);
  std::array<std::uint8_t, 4> field{};
  // The source ends first: the last three bytes of the image.
  EXPECT_THROW(memcopy(field, std::span(image).last(3), 4), std::out_of_range);
  EXPECT_EQ(field, (std::array<std::uint8_t, 4>{})) << "nothing copied";
  // The destination ends first.
  EXPECT_THROW(memcopy(std::span(field).first(2), image, 4), std::out_of_range);
  EXPECT_THROW(memcopyd(std::span(image).last(2), field, 4), std::out_of_range);
  EXPECT_EQ(image[510], 0xAA);
  EXPECT_THROW(memcopyd(image, std::span(field).first(3), 4), std::out_of_range);
  EXPECT_EQ(image[0], 0xAA);
  // Up to the very end is fine, and leaves an empty cursor.
  EXPECT_TRUE(memcopy(field, std::span(image).last(4), 4).empty());
  // A cursor with nothing left is a valid result; only the next copy of one or more bytes would
  // throw. A count of 0 copies nothing and gives back the cursor at its full size.
  EXPECT_TRUE(memcopyd(std::span(image).last(4), field, 4).empty());
  EXPECT_EQ(memcopy(field, image, 0).size(), image.size());
}

}  // namespace
