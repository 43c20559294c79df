// The Plugins tab's Install, Uninstall and Properties buttons.
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/temp_files.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/dialog_installplugin.h"
#include "tavrel/plugins/plugin_properties.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tavrel/plugins/plugins_tab.h"

#include <QComboBox>
#include <algorithm>

namespace tavrel {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

bool AskYesNo(const std::string& text) {
    return platform::Ui().Message(text, MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
}

// The restart that the user agreed to, once the program may end; when it may not, `done` (what
// the step did) and why Tavrel is still running, and what a restart would give.
void RestartAfter(const PluginsTab& tab, std::string_view done, std::string_view restartFor) {
    std::string why;
    if (!tab.RestartTavrel || tab.RestartTavrel(why)) return;
    platform::Ui().Message(std::string(done) + " Tavrel has not been restarted, because " + why +
                               "; restart it " + std::string(restartFor) + ".",
                           MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace

void PluginsTab::Pul_PuginAggiungiNuovo_Click() {
    std::string name;
    const bool installed =
        ShowInstallDialog ? ShowInstallDialog(name) : RunInstallPluginDialog(window(), name);
    if (!installed) {
        platform::Ui().Message(GetUiText(615), MsgButtons::Ok);
        return;
    }
    State().Settings.CurrentPluginName.Set(name);
    LoadPluginRecord(name);
    Fill(); // selects the installed plug-in, the current one now
    // A start lists the plug-ins by their button files: one installed without is told so.
    const bool listedAfterRestart = FileExists(JoinPath(platform::ProgramFolder(), name + ".btn"));
    if (!AskYesNo((listedAfterRestart ? std::string() : GetUiText(656) + "\r\n\r\n") + GetUiText(616)))
        return;
    RestartAfter(*this, "The plugin is installed.", "to use the plugin");
}

void PluginsTab::Pul_PluginRimuovi_Click() {
    const int32_t index = SelectedPluginIndex();
    const PluginRecord* record = State().Plugins.Table.At(index);
    if (!record) {
        // After a start no entry is selected: a click must not go unanswered.
        platform::Ui().Message(Combo_PluginNow->count() > 0
                                   ? "Choose the plugin to uninstall in the list of installed plugins first."
                                   : "No plugin is installed.",
                               MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const std::string name = record->Name;
    if (!AskYesNo(GetUiText(619, name))) return;

    // A plug-in whose level-editor folder is gone leaves every level-editor folder as it is.
    const bool trleFolderGone = !MissingInstallFolder(name).empty();
    std::vector<FileNotDeleted> filesLeft;
    std::vector<KeptOriginal> keptApart;
    if (!RemovePluginFiles(name, filesLeft, &keptApart)) return;
    RemovePluginRecord(index);
    State().Settings.CurrentPluginName.Set("");
    Fill();
    if (Combo_PluginNow->count() > 0) SelectPluginEntry(0);

    // The declarations are made remarks in the file as saved: an editor text that could not be
    // saved would otherwise be replaced by the file's, or bring them back with its next save. A
    // script that declares none of the plug-in is left as it is.
    const std::string scriptPath = JoinPath(JoinPath(PluginTrleFolder(), "script"), "script.txt");
    std::string scriptLeft;
    if (!trleFolderGone && FileExists(scriptPath)) {
        const bool saved = !SaveEditorFile || SaveEditorFile();
        // The rewrite looks again once it holds the file's lock, and makes the remarks in the file as
        // it stands then; the editor takes the file as written.
        std::string script;
        FileStamp written;
        // A script that cannot be read may declare it: it is named as left, as one not saved is.
        const FileRead read = ReadFileOrProblem(scriptPath);
        if (read.Failed()) {
            scriptLeft = scriptPath;
        } else if (DeclaresPlugin(read.Bytes, name)) {
            if (!saved || !CommentOutPluginDeclarations(name, script, written))
                scriptLeft = scriptPath;
            else if (!script.empty() && ScriptFileRewritten)
                ScriptFileRewritten(scriptPath, script, written);
        }
    }

    // Copies kept for the user, and what the user put in the plug-in folder, are no failure of this
    // uninstall.
    const bool failed = !scriptLeft.empty() ||
                        std::any_of(filesLeft.begin(), filesLeft.end(), [](const FileNotDeleted& file) {
                            return file.KeptCopies.empty() && !file.Users;
                        });
    const MsgIcon icon = failed ? MsgIcon::Error : filesLeft.empty() ? MsgIcon::Question : MsgIcon::Warning;
    if (platform::Ui().Message(DescribeUninstallEnd(name, filesLeft, scriptLeft, keptApart),
                               MsgButtons::YesNo, icon) != MsgResult::Yes)
        return;
    RestartAfter(*this, "The plugin has been removed.", "to complete the removal");
}

void PluginsTab::Pul_PluginInfo_Click() {
    const PluginRecord* record = State().Plugins.Table.At(SelectedPluginIndex());
    if (!record) return;
    WriteTempFileAndOpen("Properties_" + record->Name + ".txt", MakePluginProperties(*record));
}

} // namespace tavrel
