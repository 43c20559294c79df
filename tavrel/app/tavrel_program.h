#pragma once
// The whole Tavrel process: the application, the main window with all its parts, the end
// requests, and the event loop until the program ends.
#include <functional>

namespace tavrel {

class Principale;

// Runs Tavrel; the process's exit status. `started` (when given) runs once the main window and
// its parts exist, before the event loop: what a program built around Tavrel adds to it.
int RunTavrel(int argc, char* argv[], const std::function<void(Principale&)>& started = {});

} // namespace tavrel
