// The editor's command numbers.
#pragma once

#include "tv/commands.h"
#include "tv/view.h"

namespace tessera {

// Handlers tell commands apart by number alone and these values follow no single sequence, so a
// new one must be checked against the whole list and against cmCommand (1016) in the command
// fields dialog.
inline constexpr tv::Command cmSaveData = 255;
inline constexpr tv::Command cmSaveSROM = 254;
inline constexpr tv::Command cmWrite = 253;
inline constexpr tv::Command cmReadDevice = 252;
inline constexpr tv::Command cmByteMap = 248;
inline constexpr tv::Command cmLoad = 1008;
inline constexpr tv::Command cmCreateTemplate = 1013;
inline constexpr tv::Command cmChoose = 1004;

// Help contexts of the menus.
inline constexpr tv::HelpCtx hcFileMenu = 1000;
// Help contexts are a separate number space from commands, so equal values do not clash: 1003 is
// both hcLoad and cmPrevPage, and 1004 is both hcQuit and cmChoose.
inline constexpr tv::HelpCtx hcSaveData = 1001;
inline constexpr tv::HelpCtx hcSaveSROM = 1002;
inline constexpr tv::HelpCtx hcLoad = 1003;
inline constexpr tv::HelpCtx hcQuit = 1004;
inline constexpr tv::HelpCtx hcSromMenu = 1005;
inline constexpr tv::HelpCtx hcReadDevice = 1006;
inline constexpr tv::HelpCtx hcCreateTemplate = 1007;
inline constexpr tv::HelpCtx hcByteMap = 1008;
inline constexpr tv::HelpCtx hcWrite = 1009;

// The pages of the byte map.
inline constexpr tv::Command cmNextPage = 1002;
inline constexpr tv::Command cmPrevPage = 1003;

// The header and template windows.
inline constexpr tv::Command cmIDBlock = 249;
inline constexpr tv::Command cmMagicBlock = 250;
inline constexpr tv::Command cmAddDevice = 1009;
inline constexpr tv::Command cmDeleteDevice = 1010;

}  // namespace tessera
