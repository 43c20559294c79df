#pragma once
// The build driver: turns the level script of the current level-editor folder into the files
// the game reads, logging its progress and recording every error and warning. It runs the same
// with or without the build log window.
namespace tavrel {

// Runs a whole build. With waitForEsc (and without "-NoWait") the log window stays until Esc is
// pressed or the window is closed. The outcome is the content of BuildMessageList.
void CompilaTutto(bool waitForEsc);

} // namespace tavrel
