#pragma once
// The end of the program asked for from outside (SIGTERM, SIGINT: the user's session ends, or
// Ctrl+C). Ending is the user's close, never a "Yes": from then on every message box gives the
// answer of its close box (CloseAnswer, ui_services.h), every dialog is cancelled, and nothing
// is started any more: no program, no game, no document, no restart of the program itself.
#include <string>
#include <string_view>

namespace platform {

// Called once the end was asked for; it lasts to the end of the process.
void MarkEndRequested();
bool EndRequested();

// The one gate of every start: true (with `error` = `what` and the reason) once the end was
// asked for. `what` names the start, as "Cannot start 'x'".
bool StartRefusedForTheEnd(std::string_view what, std::string& error);

} // namespace platform
