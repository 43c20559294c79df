#pragma once
// Message boxes of the frame's start-up work (constants files, command database, translation).
// A command-line build with "-NoMsgBox" must never wait for a click: there the text goes to the
// program log (and, with "-Log", to the build log) and a question takes the answer given.
#include "platform/ui_services.h"

#include <string_view>

namespace tavrel {

// True when no message box may be shown.
bool MessageBoxesSuppressed();

// A message with an OK button.
void ShowFrameMessage(std::string_view text, platform::MsgIcon icon = platform::MsgIcon::None);

// A question; `whenSuppressed` is the answer while no box may be shown, `defaultButton` (1, 2 or 3)
// the box's default.
platform::MsgResult AskFrameQuestion(std::string_view text, platform::MsgButtons buttons,
                                     platform::MsgIcon icon, platform::MsgResult whenSuppressed,
                                     int defaultButton = 1);

// For the rest of a "-NoMsgBox" run, every message box of every part of the program goes to the
// program log (and, with "-Log", to the build log) with its default answer, and every dialog is
// cancelled, so no part can wait for a click that nobody can give.
void SuppressAllMessageBoxes();

} // namespace tavrel
