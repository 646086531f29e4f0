#include "byte_map.h"

#include "srom_layout.h"
#include "strfmt.h"
#include "tv/button.h"
#include "tv/keys.h"

namespace tessera {

namespace {

constexpr int kBytesPerRow = 4;
constexpr int kBytesPerPage = 64;
constexpr int kRowsPerPage = kBytesPerPage / kBytesPerRow;
// The page of a 4K image that shows the Magic Packet block.
constexpr std::uint16_t kMagicPage = 2;
constexpr int kMagicBlock = static_cast<int>(kBigMagicBlock);
constexpr int kMagicRows = 8;
// Where the paging ends: the end of a 1K image, or of a 4K one.
constexpr int kSmallImageEnd = static_cast<int>(kSmallSromBytes);
constexpr int kBigImageEnd = static_cast<int>(kBigSromBytes);
// Columns of a row: its byte numbers, then its bytes.
constexpr int kLabelColumn = 1;
constexpr int kBytesColumn = 15;

}  // namespace

TByteMap::TByteMap(const SromImage& contents, bool bigSrom)
    : tv::Dialog(tv::Rect(0, 0, 80, 22), "ROM Contents"), contents_(contents), bigSrom_(bigSrom) {
  options |= tv::ofCentered;
  insert(std::make_unique<tv::Button>(tv::Rect(60, 2, 70, 4), "~P~rev", cmPrevPage));
  insert(std::make_unique<tv::Button>(tv::Rect(60, 5, 70, 7), "~N~ext", cmNextPage));
  insert(std::make_unique<tv::Button>(tv::Rect(60, 8, 70, 10), "O~K~", tv::cmOK, tv::bfDefault));
}

int TByteMap::FirstByte() const {
  if (bigSrom_ && page_ == kMagicPage) return kMagicBlock;
  return page_ * kBytesPerPage;
}

int TByteMap::Rows() const {
  if (bigSrom_ && page_ == kMagicPage) return kMagicRows;
  return FirstByte() < kSmallImageEnd ? kRowsPerPage : 0;
}

void TByteMap::UpDateLines() {
  const int first = FirstByte();
  const int rows = Rows();
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    const int at = first + kBytesPerRow * i;
    // Every row lies inside the 512-byte image: at most byte 511.
    lines_[static_cast<std::size_t>(i)] =
        i < rows ? StrPrintf("%02x %02x %02x %02x", contents_.at(static_cast<std::size_t>(at)),
                             contents_.at(static_cast<std::size_t>(at + 1)),
                             contents_.at(static_cast<std::size_t>(at + 2)),
                             contents_.at(static_cast<std::size_t>(at + 3)))
                 : std::string();
  }
  const int end = bigSrom_ ? kBigImageEnd : kSmallImageEnd;
  lastPage_ = first + kBytesPerPage >= end ? 1 : 0;
}

void TByteMap::draw(tv::Canvas& canvas) {
  tv::Dialog::draw(canvas);
  UpDateLines();
  const tv::Attr colour = mapColor(1);
  const int first = FirstByte();
  for (int i = 0; i < Rows(); ++i) {
    const int at = first + kBytesPerRow * i;
    canvas.writeStr(kLabelColumn, i + 1, StrPrintf("BYTES %d-%d", at, at + kBytesPerRow - 1),
                    colour);
    canvas.writeStr(kBytesColumn, i + 1, lines_[static_cast<std::size_t>(i)], colour);
  }
}

void TByteMap::NextPage() {
  UpDateLines();  // the last-page flag of the page shown, drawn or not
  if (lastPage_) return;
  ++page_;
  drawView();
}

void TByteMap::PrevPage() {
  if (page_ == 0) return;
  --page_;
  lastPage_ = 0;
  drawView();
}

void TByteMap::handleEvent(tv::Event& event) {
  tv::Dialog::handleEvent(event);
  if (event.what == tv::evKeyDown) {
    // The paging keys turn the pages as the buttons do; Ctrl-PgUp and
    // Ctrl-PgDn (and Home and End) go to the first and the last page.
    switch (event.keyDown.keyCode) {
      case tv::kbPgDn:
        NextPage();
        break;
      case tv::kbPgUp:
        PrevPage();
        break;
      case tv::kbCtrlPgDn:
      case tv::kbEnd:
        for (UpDateLines(); !lastPage_; UpDateLines()) ++page_;
        drawView();
        break;
      case tv::kbCtrlPgUp:
      case tv::kbHome:
        page_ = 0;
        lastPage_ = 0;
        drawView();
        break;
      default:
        return;
    }
    clearEvent(event);
    return;
  }
  if (event.what != tv::evCommand) return;
  switch (event.message.command) {
    case cmNextPage:
      NextPage();
      clearEvent(event);
      break;
    case cmPrevPage:
      PrevPage();
      clearEvent(event);
      break;
    default:
      break;
  }
}

void ByteMap(EditorApp& app, EditorState& state) {
  // Rebuilt into a buffer of its own first: a rebuild that fails leaves the
  // image of the data (whose bytes 4 and 14 the dialogs keep state in) as
  // it was.
  SromImage rebuilt{};
  if (!WriteROMForm(state.flags, state.CurrInfo, rebuilt)) return;
  state.SROMContents = rebuilt;
  std::unique_ptr<TByteMap> map =
      app.makeView<TByteMap>(state.SROMContents, state.flags.BigSROM != 0);
  if (!map) return;
  app.execView(*map);
}

}  // namespace tessera
