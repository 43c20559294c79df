#pragma once
// The builder's place in the program: the writers that the build driver calls, and the build that
// start-up runs when the command line names a script.txt.
#include "tavrel/frame/startup_hooks.h"

namespace tavrel {

// Makes WriteScriptDat and WriteLanguageDat the writers of the build driver.
void InstallBuildWriters();

// Empties the build messages, runs the whole build (with its end wait, which "-NoWait" skips) and
// gives the number of errors and the text of the last one.
BuildOutcome RunBuildForCommandLine();

// The writers, and the start-up hooks of the command-line build (the build and the closing of
// its log window). Called once when the program starts.
void InstallBuilder();

} // namespace tavrel
