// The Plugins tab's Install, Uninstall and Properties buttons.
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

namespace tavrel {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

bool AskYesNo(const std::string& text) {
    return platform::Ui().Message(text, MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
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
    if (!AskYesNo(GetUiText(616))) return;
    if (SaveEditorFile) SaveEditorFile(true);
    if (RestartTavrel) RestartTavrel();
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
    if (!RemovePluginFiles(name, filesLeft)) return;
    RemovePluginRecord(index);
    State().Settings.CurrentPluginName.Set("");
    Fill();
    if (Combo_PluginNow->count() > 0) SelectPluginEntry(0);

    if (SaveEditorFile) SaveEditorFile(true);
    std::string script;
    if (!trleFolderGone && CommentOutPluginDeclarations(name, script) && ScriptFileRewritten)
        ScriptFileRewritten(
            JoinPath(JoinPath(TrimBlanks(State().Settings.CurrentTrleFolder.Value()), "script"),
                     "script.txt"),
            script);

    const MsgIcon icon = filesLeft.empty() ? MsgIcon::Question : MsgIcon::Error;
    if (platform::Ui().Message(DescribeUninstallEnd(name, filesLeft), MsgButtons::YesNo, icon) !=
        MsgResult::Yes)
        return;
    if (RestartTavrel) RestartTavrel();
}

void PluginsTab::Pul_PluginInfo_Click() {
    const PluginRecord* record = State().Plugins.Table.At(SelectedPluginIndex());
    if (!record) return;
    WriteTempFileAndOpen("Properties_" + record->Name + ".txt", MakePluginProperties(*record));
}

} // namespace tavrel
