/*
 * Moves the main window's state to and from a plug-in program through the SwapData held in the
 * program state. FillSwapRecord takes the language name, script selection, current tab, script
 * text and current language file from the window's PluginWindowLink callbacks, clears the three
 * request flags and saves the swap file. The plug-in then edits that file. RicaricaSwapFile loads
 * it back into the same SwapData and carries out each request the plug-in set: script text,
 * language file, tab and build. A callback that is not set is never called: it is either skipped
 * or reported as a failure.
 */
#include "tavrel/plugins/swap_exchange.h"

#include "platform/atomic_file.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/swap_file.h"

#include <vector>

namespace tavrel {

std::string FillSwapRecord(const std::string& path, int32_t pluginIndex, uint32_t mainWindow) {
    PluginState& plugins = State().Plugins;
    const PluginWindowLink& window = plugins.Window;
    SwapData& swap = plugins.Swap;
    SwapRecord& record = swap.Record;
    record.LanguageName = window.LanguageName ? window.LanguageName() : "";
    // The selection starts at 0 and 0, so a window with no ScriptSelection callback hands the
    // plug-in no selection.
    record.ScriptSelStart = 0;
    record.ScriptSelLength = 0;
    if (window.ScriptSelection) window.ScriptSelection(record.ScriptSelStart, record.ScriptSelLength);
    // The request flags go out cleared, so RicaricaSwapFile acts only on the ones the plug-in sets
    // in its answer.
    record.UpdateScript = record.UpdateLanguage = record.BuildRequest = false;
    record.PluginIndex = pluginIndex;
    const std::string tag = window.CurrentTabTag ? window.CurrentTabTag() : "";
    // Tab numbers count from 1, so index 0 of TabTagList never matches. RicaricaSwapFile likewise
    // takes back only numbers above 0.
    for (size_t number = 1; number < TabTagList.size(); ++number)
        if (platform::EqualsNoCase(TabTagList[number], tag)) record.TabNumber = static_cast<int32_t>(number);
    // Our windows have no handles that a plug-in program could use; only the relay's window
    // takes its message.
    record.Windows.fill(0);
    record.Windows[0] = mainWindow;
    swap.ScriptText = window.ScriptText ? window.ScriptText() : "";
    const std::string language = window.CurrentLanguagePath ? window.CurrentLanguagePath() : "";
    // The plug-in may hand the text back to be written over the language file: a file that
    // cannot be read is no empty text.
    FileRead read = language.empty() ? FileRead() : ReadFileOrProblem(language);
    // An unreadable language file returns here, before SaveSwapFile, so no swap file is written
    // for it.
    if (read.Failed()) return read.Refusal(language);
    swap.LanguageText = std::move(read.Bytes);
    SaveSwapFile(path, swap);
    return {};
}

std::string RicaricaSwapFile(int32_t pluginIndex) {
    PluginState& plugins = State().Plugins;
    const PluginRecord* plugin = plugins.Table.At(pluginIndex);
    if (!plugin) {
        const std::string reason = "no plug-in with index " + std::to_string(pluginIndex);
        WriteProgramLog("Plug-in message: " + reason);
        return "error " + reason;
    }
    const std::string path = JoinPath(plugin->Folder, "swap.bin");
    if (!FileExists(path)) return "none";
    // The answer loads into the same SwapData that FillSwapRecord filled. A text of length 0 or
    // less keeps what is already there, so an UpdateScript with no script text sets the snapshot's
    // text again.
    SwapData& swap = plugins.Swap;
    if (!LoadSwapFile(path, swap)) {
        WriteProgramLog("Plug-in message: cannot load " + path);
        return "error cannot load " + path;
    }

    // Each step goes on whatever became of the one before; what failed is told to the sender.
    std::vector<std::string> failures;
    const PluginWindowLink& window = plugins.Window;
    const SwapRecord& record = swap.Record;
    if (record.UpdateScript) {
        if (window.SetScript)
            window.SetScript(swap.ScriptText, record.ScriptSelStart, record.ScriptSelLength);
        else
            failures.push_back("no script editor");
    }
    if (record.UpdateLanguage) {
        // The name comes from a fixed 60-byte field, so trailing nulls are trimmed before blanks.
        // Only a plain name is joined to the script folder, as NAME.txt.
        const std::string name = TrimBlanks(TrimNulls(record.LanguageName));
        const std::string folder = JoinPath(TrimBlanks(State().Settings.CurrentTrleFolder.Value()), "script");
        std::string error;
        if (!IsPlainFileName(name))
            failures.push_back("language name \"" + name + "\" is not a plain file name");
        else if (!platform::WriteFileAtomic(JoinPath(folder, name + ".txt"), swap.LanguageText, &error))
            failures.push_back("cannot write language file " + name + ".txt: " + error);
        else if (window.ReloadLanguageLists)
            window.ReloadLanguageLists();
    }
    // A tab number outside the list is passed over without a failure. The tab is selected only
    // when it is not already the current one.
    if (record.TabNumber > 0 && static_cast<size_t>(record.TabNumber) < TabTagList.size()) {
        const std::string tag(TabTagList[static_cast<size_t>(record.TabNumber)]);
        if (window.CurrentTabTag && window.SelectTab && !platform::EqualsNoCase(window.CurrentTabTag(), tag))
            window.SelectTab(tag);
    }
    if (record.BuildRequest) {
        if (window.Build)
            window.Build();
        else
            failures.push_back("no build in this program");
    }

    // With two failures the answer is "error no script editor; no build in this program". The log
    // gets the same text without the leading "error ", which is the six characters that substr(6)
    // drops.
    if (failures.empty()) return "done";
    std::string answer = "error";
    for (size_t k = 0; k < failures.size(); ++k) answer += (k ? "; " : " ") + failures[k];
    WriteProgramLog("Plug-in message: " + answer.substr(6));
    return answer;
}

} // namespace tavrel
