// Message boxes: a dialog with a title by kind ("Warning", "Error",
// "Information", "Confirm"), the text, and a row of buttons, run modally
// on the desktop. messageBox(text, flags) centres a 40 x 9 box on the
// desktop; messageBox(bounds, text, flags) uses the given rectangle (in
// desktop coordinates). The result is the command of the button pressed:
// cmYes, cmNo, cmOK or cmCancel (also for Esc). The first button is the
// default one and has the focus. Without an application the result is
// cmCancel.
#pragma once

#include <cstdint>
#include <string_view>

#include "tv/commands.h"
#include "tv/geometry.h"

namespace tv {

// Kinds.
inline constexpr std::uint16_t mfWarning = 0x0000;
inline constexpr std::uint16_t mfError = 0x0001;
inline constexpr std::uint16_t mfInformation = 0x0002;
inline constexpr std::uint16_t mfConfirmation = 0x0003;
// Buttons, shown in this order: Yes, No, OK, Cancel.
inline constexpr std::uint16_t mfYesButton = 0x0100;
inline constexpr std::uint16_t mfNoButton = 0x0200;
inline constexpr std::uint16_t mfOKButton = 0x0400;
inline constexpr std::uint16_t mfCancelButton = 0x0800;
inline constexpr std::uint16_t mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton;
inline constexpr std::uint16_t mfOKCancel = mfOKButton | mfCancelButton;

// The bounds of a box of the standard size centred on the desktop.
Rect messageBoxBounds();
Command messageBox(std::string_view text, std::uint16_t flags);
Command messageBox(const Rect& bounds, std::string_view text, std::uint16_t flags);

}  // namespace tv
