#pragma once
// Tavrel's start and end: the initialisation that the main window's first load runs (settings,
// level-editor folder, plug-ins, every table, the folder's data), the command-line build that a
// command line naming a script.txt asks for, and the saving at the end.
#include "tavrel/frame/frame_progress.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/startup_hooks.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// What start-up needs of the main window.
class StartupWindow {
  public:
    virtual ~StartupWindow() = default;
    virtual void ShowMainWindow() = 0;
    virtual void HideMainWindow() = 0;
    // Ends the program through the window's unload handler (once, however often it is asked).
    virtual void UnloadMainWindow() = 0;
    // May the program end as `end` says? False keeps it open, and `why` says why.
    virtual bool MayEndProgram(ProgramEnd end, std::string& why) = 0;
    virtual void SetKeepOnTop(bool onTop) = 0;
    // The Settings tab's tool paths, in the order Wad Merger, StrPix, Metasequoia, TrViewer,
    // patcher, WMV encoder; `paths` may hold only the first four.
    virtual void SetToolPathLabels(const std::vector<std::string>& paths) = 0;
    virtual void ApplyWindowFont() = 0;
    virtual void LeggeVersioni() = 0;
    virtual void StartBuildTimer() = 0;
    virtual void ShowStep(std::string_view text) = 0;
    virtual void SetStepFraction(double fraction) = 0;
    virtual void CloseSteps() = 0;
};

// How an initialisation ended.
enum class InitialiseResult {
    Completed, // the program runs (interactive, or a build waits for its timer)
    Ended,     // a fatal path unloaded the main window: the program ends
    // The start did not finish and the program runs on: a fatal path was refused by the end
    // check, or an error stopped a Reload. A Reload's tables and their views are then as they were
    // before it.
    Stopped,
};

// The text between the first two double quotes, exactly as written; without a closing quote
// the trimmed rest after the one quote; without quotes the whole text trimmed.
std::string TextBetweenQuotes(std::string_view text);

// "-NoMsgBox" anywhere on the command line: from the very start no message box, dialog or other
// modal window opens; their texts go to the log and to standard error.
void SettleMessageBoxSwitch();

// The command line asks for a build when it holds "script.txt" anywhere (any letter case).
bool IsBuildCommandLine(std::string_view commandLine);

// Sets the switches -Log, -NoWait, -NoMsgBox and -Concise that stand in the command line as
// whole blank-separated words (any letter case).
void ReadBuildSwitches(std::string_view commandLine, bool& log, bool& noWait, bool& noMsgBox, bool& concise);

// The level-editor folder of a build's script: the script's folder, or its parent when that
// folder is named "script". "" when the script's folder does not exist.
std::string BuildTrleFolder(std::string_view scriptPath);

// The entries of a plug-in's .ocb file: text lines grouped under "#START_TAG#=tag" lines.
std::vector<OcbEntry> ParseOcbText(std::string_view text);

// The whole initialisation, in its fixed order. Run again (a Reload), it keeps the tables that
// Tavrel works with until its own are complete, and puts them back when it stops short.
InitialiseResult InitialiseProgram(StartupWindow& window);

// The command-line build that Timer1 runs once after the initialisation; ends the program.
void RunCommandLineBuild(StartupWindow& window);

// The end of the program: notices and settings saved (the settings only once a level-editor
// folder is known).
void TerminateProgram();

} // namespace tavrel
