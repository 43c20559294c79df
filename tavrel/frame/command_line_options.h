#pragma once
// The switches of Tavrel's command line, read once at start-up and consulted by the log,
// progress and build code.
#include <string>

namespace tavrel {

// Tavrel's exit status: what a command-line build (or an unattended start) came to.
enum ExitStatus : int {
    kExitDone = 0,                  // the build completed without errors (or a normal end)
    kExitBuildFailed = 1,           // the build reported errors or stopped before its end
    kExitNoLevelEditorFolder = 2,   // no usable level-editor folder, or the script to build is missing
    kExitStartRefused = 3,          // a build without settings (Tavrel never started normally)
    kExitInternalError = 4,         // an internal error stopped the start or the build
};

struct CommandLineOptions {
    bool BuildMode = false; // the command line asked for a build of a script.txt
    bool LogToFile = false; // "-Log": the build outcome goes to LastCompilerLog.txt
    bool NoWait = false;    // "-NoWait"
    bool NoMsgBox = false;  // "-NoMsgBox": nothing may block; messages go to the log instead
    bool Concise = false;   // "-Concise"
    // The level-editor folder in use before a command-line build switched to the script's
    // folder; put back before the settings are written.
    std::string SavedTrleFolder;
    int ExitCode = kExitDone; // the process's exit status (ExitStatus)
};

} // namespace tavrel
