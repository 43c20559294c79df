#pragma once
// What start-up and the folder loader call in the parts of Tavrel that are built apart from the
// frame: the plug-in table, the script editor, the Strings and Reference tabs, the help files
// and the sound list, the Settings tab's language list and the builder. Each part sets its
// callback once when the program starts; a callback that is not set is a step with nothing to
// do, and start-up says so in the program log.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// One entry of a help file, with the user's override text already applied.
struct HelpEntry {
    std::string Tag;
    std::string Text;
};

// What a command-line build leaves for its report.
struct BuildOutcome {
    int32_t ErrorCount = 0;
    std::string LastErrorText;
    bool Completed = false;     // the build ran to its end (its files were written)
    bool InternalError = false; // an internal error stopped it
};

// How the program is to end: it closes, or Kelbrin starts it again.
enum class ProgramEnd { Close, Restart };

struct StartupHooks {
    // ---- plug-ins ----
    std::function<void()> RegisterPluginMessage;
    // Open and close the channel that plug-in programs send their message to.
    std::function<void()> InstallPluginHook;
    std::function<void()> RemovePluginHook;
    // true: read the level-editor folder's saved script.txt; false: the script editor's text.
    std::function<void(bool fromSavedScript)> ReadPluginDeclarations;
    std::function<int32_t(const std::string& pluginName, int32_t fallbackId)> GetPluginId;
    // Adds the plug-in of the program folder's "<bareName>.btn" to the plug-in table.
    std::function<void(const std::string& bareName)> LoadPluginRecord;
    std::function<void()> ClearPluginTable;
    std::function<std::vector<std::string>()> PluginNames;
    // Fills the Plugins tab's plug-in list and selects the named plug-in.
    std::function<void(const std::string& currentPluginName)> FillPluginCombo;
    // Shows the default logo when no plug-in is installed.
    std::function<void(const std::string& logoPath)> ShowDefaultPluginLogo;

    // ---- script editor, Strings and Reference tabs ----
    std::function<void()> ClearMarkbooks;   // without asking
    std::function<void()> PutBackMarkbooks; // those of the last clear, when the start stopped short
    std::function<void()> ResetScriptUndo;  // empty undo ring and its first snapshot
    std::function<void(const std::string& path)> OpenScriptFile;
    // The program is to end as `end` says: the editor's changed file is saved or given up as the
    // user answers; false keeps the program open, and `why` says why (Cancel, or a save that
    // failed).
    std::function<bool(ProgramEnd end, std::string& why)> MayLoseScriptEdits;
    // True when that `why` is the user's No at the question about another program's change to
    // the file: the close box, which says no why of its own, says this one.
    std::function<bool(const std::string& why)> IsScriptOverwriteRefusal;
    std::function<void()> LoadLanguageList; // also selects the first language
    std::function<void(int pixels)> SetReferenceListExtent;
    std::function<void()> FillTrleFolderCombo; // the Settings tab's list of level-editor folders
    std::function<void()> ShowTrleFolderList;  // the same list, without switching to its folder
    std::function<void()> FillUiLanguageCombo; // the Settings tab's UI language list

    // ---- help files and sounds ----
    // The entries of a help file of the program folder (with the user's override); false when
    // the file is missing (the callee reports it).
    std::function<bool(const std::string& helpFileName, std::vector<HelpEntry>& entries)> ReadHelpEntries;
    std::function<void(const std::string& soundsTxtPath)> ReadSoundsTxt;

    // ---- builder ----
    // Empties the build messages, runs the whole build (waiting at its end unless "-NoWait") and
    // reports the errors it found.
    std::function<BuildOutcome()> RunBuild;
    std::function<void()> CloseBuildWindow;
};

} // namespace tavrel
