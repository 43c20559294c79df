#pragma once
// Tavrel restarts itself through Kelbrin: the settings are written, Kelbrin is started with
// "#RESTART#" and the main window's close timer ends Tavrel; Kelbrin starts it again once it
// has gone. The Settings tab (language change) and the Plugins tab (after an installation or a
// removal) use it.
#include <string>

class QTimer;

namespace tavrel {

class Principale;

// Kelbrin, the version restorer, in the program folder.
std::string KelbrinPath();

// The message shown when Kelbrin is not in the program folder.
void ReportMissingKelbrin();

// Writes the settings file, starts Kelbrin with "#RESTART#" in the program folder and starts
// `closeTimer`. Without Kelbrin, or when it cannot be started, the failure is shown and Tavrel
// stays open (nothing would start it again): False then.
bool RestartThroughKelbrin(QTimer& closeTimer);

// A restart that nothing before it could call off (after a plug-in installation or removal): the
// main window asks what its close box asks, then Tavrel restarts through Kelbrin. False when
// Tavrel stays open, with `why` for the step's own message.
bool RestartTavrel(Principale& window, std::string& why);

} // namespace tavrel
