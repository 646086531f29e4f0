// What the editor's tests read off the headless screen, and a board image
// they share.
#pragma once

#include <algorithm>
#include <iterator>
#include <span>
#include <string>

#include "crc.h"
#include "tv/headless_screen.h"
#include "utildefs.h"

using srom::PutWord;
using srom::ROMCRC;
using srom::SromImage;

// The text inside the boxes of the screen (the rows between double-line
// sides), its lines joined and its blanks collapsed, so that a message
// broken over several lines reads as one.
inline std::string BoxText(const tv::Snapshot& shot) {
  static const std::string side = "\u2551";
  std::string joined;
  for (const std::string& line : shot.lines) {
    const std::size_t left = line.find(side);
    const std::size_t right = line.rfind(side);
    if (left == std::string::npos || right == left) continue;
    joined += " " + line.substr(left + side.size(), right - left - side.size());
  }
  std::string text;
  for (char c : joined) {
    if (c == ' ' || c == '\n') {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else {
      text += c;
    }
  }
  return text;
}

// True when a box shows `message` (its line ends read as blanks).
inline bool BoxShows(const tv::Snapshot& shot, std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  return BoxText(shot).find(message) != std::string::npos;
}

// The QS6700 board's SROM: subsystem 1011h/6700h, format 4, one controller,
// address 02-00-5e-0f-00-01, a leaf with TP and AUI, the ROM CRC at 126.
inline SromImage Qs6700Image() {
  SromImage image{};
  const std::uint8_t head[] = {0x11, 0x10, 0x00, 0x67, 0,    0,    0,    0,    0,    0,    0,
                               0,    0,    0,    0,    0,    0x60, 0x00, 0x04, 0x01, 0x02, 0x00,
                               0x5e, 0x0f, 0x00, 0x01, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x08, 0x1f,
                               0x02, 0x00, 0x08, 0x9e, 0x40, 0x02, 0x09, 0x10, 0x80};
  std::copy(std::begin(head), std::end(head), image.begin());
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
  return image;
}
