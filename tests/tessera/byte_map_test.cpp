// The byte map on the headless screen: the image rebuilt from the editor
// state, 64 bytes to a page, the pages of a 1K and a 4K image, the limits of
// Prev and Next, and no map when the rebuild fails.
#include "byte_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "crc.h"
#include "device_list.h"
#include "editor_state.h"
#include "rom_app.h"
#include "support/editor_screen.h"
#include "support/script_model_ui.h"
#include "switch.h"
#include "tv/headless_screen.h"

using namespace tessera;

namespace {

// The dialog is centred on the desktop (rows 1-23): its row r is screen row
// r + 1, so byte row i (dialog row i + 1) is screen row i + 2.
constexpr int kFirstRow = 2;

// The text of `width` columns from (x, y) of a snapshot; characters other
// than ASCII read as "?".
std::string At(const tv::Snapshot& s, int x, int y, int width) {
  std::string text;
  for (int i = 0; i < width; ++i) {
    const tv::Cell* cell = s.grid.at(x + i, y);
    text += cell && cell->ch < 0x80 ? static_cast<char>(cell->ch) : '?';
  }
  return text;
}
// The label and the bytes of byte row i.
std::string Label(const tv::Snapshot& s, int i) {
  std::string text = At(s, 1, kFirstRow + i, 14);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
std::string Bytes(const tv::Snapshot& s, int i) {
  return At(s, 15, kFirstRow + i, 11);
}
bool Shows(const tv::Snapshot& s, const std::string& text) {
  return std::any_of(s.lines.begin(), s.lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class ByteMapView : public ::testing::Test {
 protected:
  void SetUp() override {
    devices_.push_back(MakeDevice(0x0009, 0));
    NewEditor();
  }
  void TearDown() override {
    app_.reset();
    screen_.reset();
    InitROMInfo(state.CurrInfo);
    devices_.clear();
  }
  // Decodes `image` into the editor state as a read of a board does.
  void Decode(SromImage image) {
    state.CurrInfo.devices = &devices_;
    ASSERT_EQ(GetROMForm(state.flags, image, state.CurrInfo), 1) << ui_.Text();
    state.SROMContents = image;
    ui_.Clear();
  }
  // Opens the byte map, snapshots it, then presses each key and snapshots
  // again; Esc closes it.
  void Run(const std::string& keys) {
    std::vector<tv::KeyCode> codes;
    for (char k : keys) codes.push_back(static_cast<tv::KeyCode>(k));
    Run(codes);
  }
  void Run(const std::vector<tv::KeyCode>& keys) {
    screen_->post(tv::Event::command(cmByteMap));
    screen_->snapshot();
    for (tv::KeyCode k : keys) {
      screen_->key(k);
      screen_->snapshot();
    }
    screen_->key(tv::kbEsc);
    screen_->post(tv::Event::command(tv::cmQuit));
    app_->run();
  }
  // A fresh screen and application (which makes the empty template list
  // the current one).
  void NewEditor() {
    app_.reset();
    screen_ = std::make_unique<tv::HeadlessScreen>();
    app_ = std::make_unique<ROMApp>(*screen_, state);
  }
  const std::vector<tv::Snapshot>& Shots() const { return screen_->snapshots(); }

  ScriptModelUi ui_;
  DeviceList devices_;
  // The editor's state, at its start values (read-only data, no engineering
  // mode, a 1K image without optional parts).
  EditorState state;
  std::unique_ptr<tv::HeadlessScreen> screen_;
  std::unique_ptr<ROMApp> app_;
};

TEST_F(ByteMapView, DialogAndFirstPage) {
  Decode(Qs6700Image());
  Run("");
  ASSERT_EQ(Shots().size(), 1u);
  const tv::Snapshot& s = Shots()[0];
  EXPECT_NE(s.lines[1].find(" ROM Contents "), std::string::npos) << s.lines[1];
  EXPECT_NE(At(s, 60, 3, 10).find("Prev"), std::string::npos) << s.lines[3];
  EXPECT_NE(At(s, 60, 6, 10).find("Next"), std::string::npos) << s.lines[6];
  EXPECT_NE(At(s, 60, 9, 10).find("OK"), std::string::npos) << s.lines[9];
  EXPECT_EQ(At(s, 1, 2, 25), "BYTES 0-3     11 10 00 67") << s.lines[2];
  EXPECT_EQ(Label(s, 4), "BYTES 16-19");
  EXPECT_EQ(Bytes(s, 4), "60 00 04 01");
  EXPECT_EQ(Label(s, 15), "BYTES 60-63");
  EXPECT_EQ(ui_.Text(), "");
}

TEST_F(ByteMapView, PagesOfA1KImage) {
  Decode(Qs6700Image());
  Run("nnpp");
  const auto& shots = Shots();
  ASSERT_EQ(shots.size(), 5u);
  const char* first[] = {"BYTES 0-3", "BYTES 64-67", "BYTES 64-67", "BYTES 0-3", "BYTES 0-3"};
  for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(Label(shots[i], 0), first[i]) << i;
  // The last row of page 1 holds the ROM CRC.
  EXPECT_EQ(Label(shots[1], 15), "BYTES 124-127");
  const SromImage image = Qs6700Image();
  char crc[12];
  std::snprintf(crc, sizeof crc, "00 00 %02x %02x", image[126], image[127]);
  EXPECT_EQ(Bytes(shots[1], 15), crc);
}

// The paging keys: PgDn and PgUp as Next and Prev, with the same limits;
// Ctrl-PgDn or End the last page, Ctrl-PgUp or Home the first.
TEST_F(ByteMapView, PagingKeys) {
  struct Case {
    const char* name;
    bool big;
    std::vector<tv::KeyCode> keys;
    std::vector<const char*> first;  // the first row's label before and after each key
  };
  const Case cases[] = {
      {"pgdn_pgup_1k",
       false,
       {tv::kbPgDn, tv::kbPgDn, tv::kbPgUp, tv::kbPgUp},
       {"BYTES 0-3", "BYTES 64-67", "BYTES 64-67", "BYTES 0-3", "BYTES 0-3"}},
      {"pgdn_4k",
       true,
       {tv::kbPgDn, tv::kbPgDn, tv::kbPgDn, tv::kbPgUp},
       {"BYTES 0-3", "BYTES 64-67", "BYTES 480-483", "BYTES 480-483", "BYTES 64-67"}},
      {"last_first_4k",
       true,
       {tv::kbCtrlPgDn, tv::kbCtrlPgUp, tv::kbEnd, tv::kbHome},
       {"BYTES 0-3", "BYTES 480-483", "BYTES 0-3", "BYTES 480-483", "BYTES 0-3"}},
      {"last_first_1k", false, {tv::kbEnd, tv::kbHome}, {"BYTES 0-3", "BYTES 64-67", "BYTES 0-3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewEditor();
    SromImage image = Qs6700Image();
    if (c.big) {
      PutWord(image, 492, 0x00A0);
      image[510] = CRC8(std::span(image).subspan(480, 32), 16);
    }
    state.flags.BigSROM = c.big ? 1 : 0;
    Decode(image);
    ui_.answers = {false};  // a 4K image stays 4K
    Run(c.keys);
    const auto& shots = Shots();
    ASSERT_EQ(shots.size(), c.first.size());
    for (std::size_t i = 0; i < shots.size(); ++i)
      EXPECT_EQ(Label(shots[i], 0), c.first[i]) << "after key " << i;
  }
}

// A 4K image with a Magic Packet block: rebuilding asks whether the data is
// to shrink to 1K; the map shows the size that results.
TEST_F(ByteMapView, PagesOfA4KImageAndTheShrinkQuestion) {
  SromImage image = Qs6700Image();
  const std::uint8_t wake[] = {0x02, 0x00, 0x5e, 0x0f, 0x00, 0x01};
  std::copy(std::begin(wake), std::end(wake), image.begin() + 486);
  PutWord(image, 492, 0x00A0);
  image[510] = CRC8(std::span(image).subspan(480, 32), 16);
  state.flags.BigSROM = 1;
  Decode(image);
  ASSERT_EQ(state.flags.EnableMagicMode, 1);

  ui_.answers = {false};  // keep 4K
  Run("nnn");
  EXPECT_EQ(ui_.Text(), "prompt: SROM size is 4K, but data fits into 1K.\nShrink SROM?\n -> no\n");
  const auto& shots = Shots();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(Label(shots[1], 0), "BYTES 64-67");
  const tv::Snapshot& block = shots[2];
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Label(block, i),
              "BYTES " + std::to_string(480 + 4 * i) + "-" + std::to_string(483 + 4 * i));
  EXPECT_EQ(Bytes(block, 1), "00 00 02 00");
  EXPECT_EQ(Bytes(block, 3), "a0 00 00 00");
  char last[12];
  std::snprintf(last, sizeof last, "00 00 %02x 00", state.SROMContents[510]);
  EXPECT_EQ(Bytes(block, 7), last);
  EXPECT_EQ(At(block, 1, kFirstRow + 8, 26), std::string(26, ' ')) << "eight rows only";
  EXPECT_EQ(Label(shots[3], 0), "BYTES 480-483") << "Next on the last page does nothing";
}

TEST_F(ByteMapView, ShrunkTo1KTheBlockMovesTo96) {
  SromImage image = Qs6700Image();
  PutWord(image, 492, 0x00A0);
  image[510] = CRC8(std::span(image).subspan(480, 32), 16);
  state.flags.BigSROM = 1;
  Decode(image);
  ui_.answers = {true};
  Run("nn");
  EXPECT_EQ(state.flags.BigSROM, 0);
  const auto& shots = Shots();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(Label(shots[2], 0), "BYTES 64-67");
  EXPECT_EQ(Label(shots[2], 8), "BYTES 96-99");
  EXPECT_EQ(Bytes(shots[2], 11), "a0 00 00 00");
}

// The map shows the image rebuilt from the editor state, not the bytes read.
TEST_F(ByteMapView, FirstRowFollowsTheEditorState) {
  Decode(Qs6700Image());
  state.CurrInfo.subVendorId = 0x1234;
  state.CurrInfo.subSystemId = 0x6701;
  Run("");
  EXPECT_EQ(Bytes(Shots().at(0), 0), "34 12 01 67");
  EXPECT_EQ(GetWord(state.SROMContents, 0), 0x1234);
}

TEST_F(ByteMapView, NoMapWhenTheRebuildFails) {
  struct Case {
    const char* name;
    std::function<void(DeviceList&)> arrange;
    const char* log;
  };
  const Case cases[] = {
      {"no_controllers", [](DeviceList& d) { d.clear(); }, "error: No adapters defined\n"},
      {"no_media", [](DeviceList& d) { d[0]->ClearInfo(); },
       "error: Illegal template: no media defined for device #0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewEditor();
    devices_.clear();
    devices_.push_back(MakeDevice(0x0009, 0));
    Decode(Qs6700Image());
    c.arrange(devices_);
    state.SROMContents.fill(0x5A);
    screen_->post(tv::Event::command(cmByteMap));
    screen_->snapshot();
    screen_->post(tv::Event::command(tv::cmQuit));
    app_->run();
    EXPECT_EQ(ui_.Text(), c.log);
    ui_.Clear();
    ASSERT_EQ(Shots().size(), 1u);
    EXPECT_FALSE(Shows(Shots()[0], "ROM Contents"));
    EXPECT_TRUE(std::all_of(state.SROMContents.begin(), state.SROMContents.end(),
                            [](std::uint8_t b) { return b == 0x5A; }))
        << "the image of the data is left as it was";
  }
}

}  // namespace
