// Colours come from palettes. A view's palette maps its colour numbers
// (from 1) to entries of its owner's palette, and so on up to the
// application, whose palette holds the attributes themselves. A view with
// an empty palette passes its numbers on unchanged.
//
// The application palette: 1 the desktop; 2-7 menu bar, menu boxes and
// status line (normal, disabled, hot letter, selected, selected disabled,
// selected hot letter); 8-39 the 32 entries of a dialog. A dialog's entries:
//   1 frame passive (and the dialog's own text)  2 frame active  3 frame icon
//   4 scroll bar page  5 scroll bar controls  6 static text
//   7 label normal  8 label of the focused control  9 label hot letter
//   10 button normal  11 default button  12 focused button  13 disabled button
//   14 button hot letter  15 button shadow
//   16 cluster normal  17 cluster focused item  18 cluster hot letter
//   19 input line normal  20 input line selection  21 input line arrows
//   22 history arrow  23 history sides  24-25 history list scroll bar
//   26 list normal  27 list focused item  28 list selected item  29 list divider
//   30 information pane  31 cluster disabled  32 reserved
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tv {

using Palette = std::span<const std::uint8_t>;

inline constexpr std::uint8_t dialogPaletteBase = 8;  // dialog entry k is application entry 7 + k
inline constexpr std::size_t appPaletteSize = 39;

// Attribute tables of the application palette: classic colours, and one for
// terminals without colours (normal, bright and reverse video only).
extern const std::array<std::uint8_t, appPaletteSize> colourAppPalette;
extern const std::array<std::uint8_t, appPaletteSize> monochromeAppPalette;

// The attribute of a colour number that a palette cannot map.
inline constexpr std::uint8_t errorAttr = 0xCF;

}  // namespace tv
