#pragma once
// The switches of Tavrel's command line, read once at start-up and consulted by the log,
// progress and build code.
#include <string>

namespace tavrel {

struct CommandLineOptions {
    bool BuildMode = false; // the command line asked for a build of a script.txt
    bool LogToFile = false; // "-Log": the build outcome goes to LastCompilerLog.txt
    bool NoWait = false;    // "-NoWait"
    bool NoMsgBox = false;  // "-NoMsgBox": nothing may block; messages go to the log instead
    bool Concise = false;   // "-Concise"
    // The level-editor folder in use before a command-line build switched to the script's
    // folder; put back before the settings are written.
    std::string SavedTrleFolder;
};

} // namespace tavrel
