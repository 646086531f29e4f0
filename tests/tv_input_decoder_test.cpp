// The input decoder: what each terminal sends for each key, as the events
// it gives, whole or split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tv/input_decoder.h"

namespace {

using namespace tv;

std::string describe(const Event& e) {
  const std::string at =
      " " + std::to_string(e.mouse.where.x) + "," + std::to_string(e.mouse.where.y);
  switch (e.what) {
    case evKeyDown:
      return keyName(e.keyDown.keyCode);
    case evMouseDown:
      return "Press" + at;
    case evMouseUp:
      return "Release" + at;
    case evMouseMove:
      return "Drag" + at;
    case evMouseWheel:
      return std::string(e.mouse.wheel == mwUp ? "WheelUp" : "WheelDown") + at;
    default:
      return "?";
  }
}

// Feeds the bytes as one read, then lets the Esc delay pass.
std::vector<std::string> decode(const std::vector<std::string>& reads, bool expire = true) {
  InputDecoder d;
  std::vector<Event> events;
  for (const std::string& r : reads) d.feed(r, events);
  if (expire) d.expire(events);
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(describe(e));
  return out;
}

struct Case {
  const char* bytes;
  std::vector<std::string> events;
};

// Each variant of each key, from xterm (normal and application cursor
// mode), VT220, rxvt, the Linux console, screen and tmux.
const std::vector<Case> keyCases = {
    // Arrows.
    {"\x1b[A", {"Up"}},
    {"\x1b[B", {"Down"}},
    {"\x1b[C", {"Right"}},
    {"\x1b[D", {"Left"}},
    {"\x1bOA", {"Up"}},
    {"\x1bOB", {"Down"}},
    {"\x1bOC", {"Right"}},
    {"\x1bOD", {"Left"}},
    // Home and End.
    {"\x1b[H", {"Home"}},
    {"\x1b[F", {"End"}},
    {"\x1bOH", {"Home"}},
    {"\x1bOF", {"End"}},
    {"\x1b[1~", {"Home"}},
    {"\x1b[4~", {"End"}},
    {"\x1b[7~", {"Home"}},
    {"\x1b[8~", {"End"}},
    // Insert, Delete, PgUp, PgDn.
    {"\x1b[2~", {"Ins"}},
    {"\x1b[3~", {"Del"}},
    {"\x1b[5~", {"PgUp"}},
    {"\x1b[6~", {"PgDn"}},
    // F1-F12: xterm, VT220/rxvt, the Linux console.
    {"\x1bOP", {"F1"}},
    {"\x1bOQ", {"F2"}},
    {"\x1bOR", {"F3"}},
    {"\x1bOS", {"F4"}},
    {"\x1b[11~", {"F1"}},
    {"\x1b[12~", {"F2"}},
    {"\x1b[13~", {"F3"}},
    {"\x1b[14~", {"F4"}},
    {"\x1b[15~", {"F5"}},
    {"\x1b[[A", {"F1"}},
    {"\x1b[[B", {"F2"}},
    {"\x1b[[C", {"F3"}},
    {"\x1b[[D", {"F4"}},
    {"\x1b[[E", {"F5"}},
    {"\x1b[17~", {"F6"}},
    {"\x1b[18~", {"F7"}},
    {"\x1b[19~", {"F8"}},
    {"\x1b[20~", {"F9"}},
    {"\x1b[21~", {"F10"}},
    {"\x1b[23~", {"F11"}},
    {"\x1b[24~", {"F12"}},
    // xterm's modifier parameter.
    {"\x1b[1;5D", {"Ctrl-Left"}},
    {"\x1b[1;5C", {"Ctrl-Right"}},
    {"\x1b[1;5A", {"Ctrl-Up"}},
    {"\x1b[1;5B", {"Ctrl-Down"}},
    {"\x1b[1;2D", {"Shift-Left"}},
    {"\x1b[1;3D", {"Alt-Left"}},
    {"\x1b[1;4C", {"Alt-Shift-Right"}},
    {"\x1b[1;6C", {"Ctrl-Shift-Right"}},
    {"\x1b[1;7C", {"Ctrl-Alt-Right"}},
    {"\x1b[1;9C", {"Alt-Right"}},
    {"\x1b[1;5H", {"Ctrl-Home"}},
    {"\x1b[1;5F", {"Ctrl-End"}},
    {"\x1b[1;2H", {"Shift-Home"}},
    {"\x1b[3;5~", {"Ctrl-Del"}},
    {"\x1b[3;2~", {"Shift-Del"}},
    {"\x1b[2;2~", {"Shift-Ins"}},
    {"\x1b[2;5~", {"Ctrl-Ins"}},
    {"\x1b[5;5~", {"Ctrl-PgUp"}},
    {"\x1b[6;5~", {"Ctrl-PgDn"}},
    {"\x1b[1;2P", {"Shift-F1"}},
    {"\x1b[1;5S", {"Ctrl-F4"}},
    {"\x1b[15;2~", {"Shift-F5"}},
    {"\x1b[21;5~", {"Ctrl-F10"}},
    {"\x1b[24;3~", {"Alt-F12"}},
    {"\x1bO5D", {"Ctrl-Left"}},
    {"\x1bO1;5D", {"Ctrl-Left"}},
    {"\x1bO2P", {"Shift-F1"}},
    {"\x1b[5D", {"Ctrl-Left"}},
    {"\x1b[Z", {"Shift-Tab"}},
    // rxvt: $ Shift, ^ Ctrl, @ Ctrl-Shift; lower-case arrows; Esc Esc Alt.
    {"\x1b[7$", {"Shift-Home"}},
    {"\x1b[8$", {"Shift-End"}},
    {"\x1b[7^", {"Ctrl-Home"}},
    {"\x1b[8^", {"Ctrl-End"}},
    {"\x1b[3$", {"Shift-Del"}},
    {"\x1b[3^", {"Ctrl-Del"}},
    {"\x1b[2@", {"Ctrl-Shift-Ins"}},
    {"\x1b[11^", {"Ctrl-F1"}},
    {"\x1b[25~", {"Shift-F3"}},
    {"\x1b[34~", {"Shift-F10"}},
    {"\x1bOd", {"Ctrl-Left"}},
    {"\x1bOc", {"Ctrl-Right"}},
    {"\x1bOa", {"Ctrl-Up"}},
    {"\x1bOb", {"Ctrl-Down"}},
    {"\x1b[d", {"Shift-Left"}},
    {"\x1b[c", {"Shift-Right"}},
    {"\x1b\x1b[D", {"Alt-Left"}},
    {"\x1b\x1bOD", {"Alt-Left"}},
    {"\x1b\x1b[3~", {"Alt-Del"}},
    // The application keypad.
    {"\x1bOM", {"Enter"}},
    {"\x1bOp\x1bOy\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn", {"0", "9", "+", "-", "*", "/", "."}},
    // The 8-bit forms of CSI and SS3.
    {"\x9b\x41", {"Up"}},
    {"\x8fP", {"F1"}},
    // Plain keys.
    {"a", {"a"}},
    {"Z~ ", {"Z", "~", "Space"}},
    {"\r", {"Enter"}},
    {"\n", {"Enter"}},
    {"\t", {"Tab"}},
    {"\x7f", {"Backspace"}},
    {"\x08", {"Backspace"}},
    // Esc alone, Alt with a letter or digit.
    {"\x1b", {"Esc"}},
    {"\x1bx", {"Alt-X"}},
    {"\x1bX", {"Alt-X"}},
    {"\x1b\x35", {"Alt-5"}},
    {"\x1bO", {"Alt-O"}},
    {"\x1bP", {"Alt-P"}},  // Alt-Shift-P, or Alt-P with Caps Lock
    {"\x1b[", {}},
    {"\x1b\x1b", {"Esc", "Esc"}},
    {"\x1b\x1bx", {"Esc", "Alt-X"}},
    // Control characters are Ctrl keys, not signals or flow control.
    {"\x01\x02\x1f", {"Ctrl-A", "Ctrl-B", "Ctrl-_"}},
    {"\x03\x1c\x1a\x13\x11", {"Ctrl-C", "Ctrl-\\", "Ctrl-Z", "Ctrl-S", "Ctrl-Q"}},
    // Keys without a code give nothing: characters outside ASCII, Alt with
    // punctuation.
    {"\xc3\xa9\x61\xe2\x94\x80\x62", {"a", "b"}},
    {"\x1b.", {}},
};

TEST(TvInputDecoder, EachVariantOfEachKey) {
  for (const Case& c : keyCases)
    EXPECT_EQ(decode({c.bytes}), c.events) << testing::PrintToString(std::string(c.bytes));
}

TEST(TvInputDecoder, SequencesSplitAcrossReadsGiveTheSameKeys) {
  for (const Case& c : keyCases) {
    const std::string bytes = c.bytes;
    // Every split into two reads, and one byte per read.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut)
      EXPECT_EQ(decode({bytes.substr(0, cut), bytes.substr(cut)}), c.events)
          << testing::PrintToString(bytes) << " cut at " << cut;
    std::vector<std::string> single;
    for (char b : bytes) single.push_back(std::string(1, b));
    EXPECT_EQ(decode(single), c.events) << testing::PrintToString(bytes) << " byte by byte";
  }
}

TEST(TvInputDecoder, UnknownSequencesAreDroppedWhole) {
  const std::vector<Case> unknown = {
      {"\x1b[99~", {}},
      {"\x1b[1;5;7;9X", {}},
      {"\x1b[200~", {}},
      {"\x1b[?1;2c", {}},  // a device attributes report
      {"\x1b[>0;95;0c", {}},
      {"\x1b[12;40R", {}},  // a cursor position report
      {"\x1b[I", {}},       // focus in and out
      {"\x1b[O", {}},
      {"\x1b[E", {}},  // the keypad's centre key
      {"\x1bOE", {}},
      {"\x1bO2z", {}},
      {"\x1b[[Z", {}},
      {"\x1b[27;5;13~", {}},
      {"\x1b[1 q", {}},
      {"\x1b[13;2u", {}},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22~", {}},
  };
  for (const Case& c : unknown) {
    EXPECT_EQ(decode({c.bytes}), c.events) << testing::PrintToString(std::string(c.bytes));
    // What follows is read as usual.
    EXPECT_EQ(decode({std::string(c.bytes) + "q\x1b[D"}), (std::vector<std::string>{"q", "Left"}))
        << testing::PrintToString(std::string(c.bytes));
  }
}

// What terminals send in answer to queries: OSC, DCS, APC and PM strings,
// ended by BEL or ST, in their 7-bit and 8-bit forms.
const std::vector<std::string> terminalStrings = {
    "\x1b]0;title\x07",                  // a title report, ended by BEL
    "\x1b]0;title\x1b\\",                // ended by ST
    "\x1b]11;rgb:0000/0000/0000\x1b\\",  // a colour report
    "\x1b]0;caf\xc3\xa9 \xc5\x9c\x07",   // UTF-8 text (0x9C inside a character)
    "\x1b]\x07",                         // empty
    "\x1bP1$r0m\x1b\\",                  // a DCS status report
    "\x1bP>|xterm(370)\x1b\\",           // the terminal's name and version
    "\x1b_Gi=1;OK\x1b\\",                // an APC graphics reply
    "\x1b^note\x1b\\",                   // PM
    "\x9d"
    "0;title\x07",  // the 8-bit OSC
    "\x90"
    "data\x9c",          // the 8-bit DCS with the 8-bit ST
    "\x9f\x01\x02\x9c",  // APC with control characters
    "\x9eX\x1b\\",       // PM
};

TEST(TvInputDecoder, TerminalStringsAreDroppedWhole) {
  for (const std::string& string : terminalStrings) {
    const std::string bytes = "a" + string + "b";
    const std::vector<std::string> typed = {"a", "b"};
    EXPECT_EQ(decode({bytes}), typed) << testing::PrintToString(string);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut)
      EXPECT_EQ(decode({bytes.substr(0, cut), bytes.substr(cut)}), typed)
          << testing::PrintToString(string) << " cut at " << cut;
    std::vector<std::string> single;
    for (char b : bytes) single.push_back(std::string(1, b));
    EXPECT_EQ(decode(single), typed) << testing::PrintToString(string) << " byte by byte";
  }
}

// A string whose end never comes takes the keyboard only until a pause,
// CAN or SUB, another sequence, or its length limit; an introducer alone
// was typed.
TEST(TvInputDecoder, AnUnterminatedStringEnds) {
  const std::string longest(InputDecoder::maxStringBytes, 'x');
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      // No byte within the sequence delay: the string is dropped.
      {{"\x1b]0;tit"}, {}},
      // CAN and SUB cancel it; what follows is typed.
      {{"\x1b]0;ab\x18"
        "cd"},
       {"c", "d"}},
      {{"\x1bPab\x1a", "cd"}, {"c", "d"}},
      // An Esc that does not begin ST ends it and begins the next key.
      {{"\x1b]0;ab\x1b[Dcd"}, {"Left", "c", "d"}},
      {{"\x1b_ab\x1b", "xcd"}, {"Alt-X", "c", "d"}},
      {{"\x1b^ab\x1b"}, {"Esc"}},  // the Esc alone was typed
      // At most maxStringBytes bytes; the next ones are keys again.
      {{"\x1b]" + longest + "yz"}, {"y", "z"}},
      {{"\x1b]" + longest.substr(1) + "\x07yz"}, {"y", "z"}},
      // An introducer that nothing follows: Alt-P, or Alt with punctuation.
      {{"\x1bP"}, {"Alt-P"}},
      {{"\x1b]"}, {}},
      {{"\x1b_"}, {}},
  };
  for (const auto& [reads, keys] : cases) {
    EXPECT_EQ(decode(reads), keys) << testing::PrintToString(reads);
    // After the delay the keyboard is the user's again.
    InputDecoder d;
    std::vector<Event> events;
    for (const std::string& r : reads) d.feed(r, events);
    d.expire(events);
    events.clear();
    d.feed("q", events);
    ASSERT_EQ(events.size(), 1u) << testing::PrintToString(reads);
    EXPECT_EQ(events[0].keyDown.keyCode, KeyCode('q'));
  }
  // Inside a string the decoder waits for its end as for a sequence's.
  InputDecoder d;
  std::vector<Event> events;
  d.feed("\x1b]", events);
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::escape);
  d.feed("0", events);
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::sequence);
  d.feed("\x1b", events);
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::sequence);
  d.feed("\\", events);
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::none);
  EXPECT_TRUE(events.empty());
}

TEST(TvInputDecoder, EscWaitsForTheDelayAndAltLetterDoesNot) {
  InputDecoder d;
  std::vector<Event> events;
  d.feed("\x1b", events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::escape);
  d.expire(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].keyDown.keyCode, kbEsc);
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::none);

  events.clear();
  d.feed("\x1b", events);
  d.feed("f", events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].keyDown.keyCode, altKey('F'));
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::none);

  // Inside a sequence the decoder waits for the rest.
  events.clear();
  d.feed("\x1b[1;", events);
  EXPECT_EQ(d.waiting(), InputDecoder::Wait::sequence);
  d.feed("5", events);
  EXPECT_TRUE(events.empty());
  d.feed("D", events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].keyDown.keyCode, kbCtrlLeft);

  // A sequence whose rest never comes is dropped, not typed.
  events.clear();
  d.feed("\x1b[1;", events);
  d.expire(events);
  d.feed("x", events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].keyDown.keyCode, KeyCode('x'));
}

TEST(TvInputDecoder, SeveralKeysInOneRead) {
  EXPECT_EQ(decode({"\x1b[4~\x1b[1~\x1b[3~"}), (std::vector<std::string>{"End", "Home", "Del"}));
  EXPECT_EQ(decode({"ab\x1bOPcd"}), (std::vector<std::string>{"a", "b", "F1", "c", "d"}));
}

TEST(TvInputDecoder, MouseReports) {
  const std::vector<Case> mouse = {
      // SGR: button;x;y, 1-based; M press or motion, m release.
      {"\x1b[<0;10;5M", {"Press 9,4"}},
      {"\x1b[<0;10;5m", {"Release 9,4"}},
      {"\x1b[<32;11;5M", {"Drag 10,4"}},
      {"\x1b[<64;3;7M", {"WheelUp 2,6"}},
      {"\x1b[<65;3;7M", {"WheelDown 2,6"}},
      {"\x1b[<0;200;60M", {"Press 199,59"}},
      {"\x1b[<2;10;5M", {}},  // the right button
      {"\x1b[<2;10;5m", {}},
      {"\x1b[<1;10;5M", {}},              // the middle button
      {"\x1b[<35;10;5M", {}},             // motion without a button
      {"\x1b[<16;10;5M", {"Press 9,4"}},  // with Ctrl
      // X10: Esc [ M, then 32 + button, 33 + x, 33 + y.
      {"\x1b[M *%", {"Press 9,4"}},
      {"\x1b[M#*%", {"Release 9,4"}},
      {"\x1b[M@+%", {"Drag 10,4"}},
      {"\x1b[M`#'", {"WheelUp 2,6"}},
      {"\x1b[Ma#'", {"WheelDown 2,6"}},
      {"\x1b[M\"*%", {}},
  };
  for (const Case& c : mouse) {
    const std::string bytes = c.bytes;
    EXPECT_EQ(decode({bytes}), c.events) << testing::PrintToString(bytes);
    std::vector<std::string> single;
    for (char b : bytes) single.push_back(std::string(1, b));
    EXPECT_EQ(decode(single), c.events) << testing::PrintToString(bytes) << " byte by byte";
  }
}

TEST(TvInputDecoder, KeyNames) {
  EXPECT_EQ(keyName(kbCtrlLeft), "Ctrl-Left");
  EXPECT_EQ(keyName(kbAltX), "Alt-X");
  EXPECT_EQ(keyName(kbF10), "F10");
  EXPECT_EQ(keyName(KeyCode(kbShiftMask | kbF5)), "Shift-F5");
  EXPECT_EQ(keyName(KeyCode('x')), "x");
  EXPECT_EQ(keyName(kbEsc), "Esc");
  EXPECT_EQ(keyName(ctrlKey('c')), "Ctrl-C");
  EXPECT_EQ(keyName(ctrlKey('\\')), "Ctrl-\\");
}

}  // namespace
