// The byte map: the SROM image that the current data would produce, four
// bytes to a row in hexadecimal, 64 bytes to a page. A 1K image has two
// pages (bytes 0-63 and 64-127); a 4K image has a third, the Magic Packet
// block at 480-511. The tuples area of a 4K image (128-479), which a
// rebuilt image leaves empty, is not shown. PgDn and PgUp turn the pages as
// Next and Prev do; Ctrl-PgUp or Home shows the first page, Ctrl-PgDn or End
// the last.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "editor_app.h"
#include "editor_state.h"
#include "tv/dialog.h"

namespace tessera {

class TByteMap : public tv::Dialog {
 public:
  // Shows `contents` (which must outlive the dialog), a 4K image when
  // `bigSrom`.
  TByteMap(const SromImage& contents, bool bigSrom);

  // Fills the rows of the page shown and notes whether it is the last one.
  void UpDateLines();
  void draw(tv::Canvas& canvas) override;
  void handleEvent(tv::Event& event) override;

  std::uint16_t page() const { return page_; }

 private:
  // The number of rows of the page shown and the image byte of its first row.
  int Rows() const;
  int FirstByte() const;
  // Next and Prev: one page on, unless the last page is shown; one back,
  // unless the first is.
  void NextPage();
  void PrevPage();

  const SromImage& contents_;
  bool bigSrom_;
  std::uint16_t page_ = 0;
  std::uint16_t lastPage_ = 0;
  std::array<std::string, 16> lines_;
};

// Byte map: rebuilds the image from the current data into SROMContents (left
// as it was when the rebuild fails) and shows it.
void ByteMap(EditorApp& app, EditorState& state);

}  // namespace tessera
