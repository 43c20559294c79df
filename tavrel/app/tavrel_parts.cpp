#include "tavrel/app/tavrel_parts.h"

#include "tavrel/app/font_tools.h"
#include "tavrel/app/sprite_tools.h"
#include "tavrel/app/wad_tools.h"

#include "shared/path_text.h"
#include "shared/widgets/controls.h"
#include "tavrel/app/cabinet_tool.h"
#include "tavrel/app/doctor_tools.h"
#include "tavrel/app/level_tools.h"
#include "tavrel/app/media_tools.h"
#include "tavrel/app/mesh_tools.h"
#include "tavrel/app/object_tools.h"
#include "tavrel/app/plugin_exchange.h"
#include "tavrel/app/plugin_tools.h"
#include "tavrel/app/remap_tools.h"
#include "tavrel/app/updates_tools.h"
#include "tavrel/app/video_tools.h"
#include "tavrel/builder/command_line_build.h"
#include "tavrel/editors/build_command.h"
#include "tavrel/editors/help_files.h"
#include "tavrel/editors/reference_tab.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/startup.h"
#include "tavrel/frame/startup_hooks.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/dialog_scegliversione.h"
#include "tavrel/plugins/plugin_declarations.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace tavrel {

namespace {

// The hooks live in the program state, which may outlive the window (tests): a hook whose tab is
// gone does nothing.
template <typename Tab, typename Action> auto WhileAlive(Tab* tab, Action action) {
    return [tab = QPointer<Tab>(tab), action](auto&&... args) {
        if (tab) action(*tab, std::forward<decltype(args)>(args)...);
    };
}

void InstallPluginHooks(StartupHooks& hooks, PluginsTab* plugins, ScriptTab* script) {
    hooks.ReadPluginDeclarations = [script = QPointer<ScriptTab>(script)](bool fromSavedScript) {
        if (fromSavedScript || !script)
            ReadPluginDeclarations(DeclarationSource::ScriptFile);
        else
            ReadPluginDeclarations(DeclarationSource::Editor, script->Model().Text());
    };
    hooks.GetPluginId = [](const std::string& name, int32_t fallback) { return GetPluginId(name, fallback); };
    InstallPluginTableHooks(hooks);
    // The tab selects the setting's plug-in itself and shows the default logo when there is none.
    hooks.FillPluginCombo = WhileAlive(plugins, [](PluginsTab& tab, const std::string&) { tab.Fill(); });
    hooks.ShowDefaultPluginLogo =
        WhileAlive(plugins, [](PluginsTab& tab, const std::string&) { tab.Fill(); });
}

void InstallEditorHooks(StartupHooks& hooks, const TavrelParts& parts) {
    hooks.LoadLanguageList = WhileAlive(parts.Strings, [](StringsTab& tab) { tab.LoadLanguageList(); });
    // The list's width is set once the folder's objects and sounds are read, which is when the
    // rows of the category shown are to be built again (also after a switch of folder).
    hooks.SetReferenceListExtent = WhileAlive(parts.Reference, [](ReferenceTab& tab, int pixels) {
        tab.SetListExtent(pixels);
        tab.Refresh();
    });
    InstallHelpFileHooks(hooks);
}

// The editor's files (with start-up's hooks to open script.txt, clear the markbooks and restart
// the undo ring) and the build commands. The window's build buttons move into the editor's
// command row, after Undo, Save and Reload.
ScriptCommands& InstallScriptCommands(Principale& window, const TavrelParts& parts) {
    ScriptTab& script = *parts.Script;
    ScriptCommands& commands = InstallScriptFileHooks(script);
    QPushButton* buttons[3] = {};
    int at = script.CommandRow->indexOf(script.Pul_Reload) + 1;
    int k = 0;
    for (const char* name : {"Pul_CompilaScript", "Pul_ShowLastScriptErrors", "Pul_ShowLogScript"}) {
        buttons[k] = qobject_cast<QPushButton*>(window.Control(name));
        if (buttons[k]) script.CommandRow->insertWidget(at++, buttons[k]);
        ++k;
    }
    commands.ConnectBuildButtons(buttons[0], buttons[1], buttons[2]);

    // A build reads every language file: the Strings tab shows its language again after it.
    StringsTab* strings = parts.Strings;
    commands.ShownLanguageIndex = [strings = QPointer<StringsTab>(strings)] {
        return strings ? strings->ShownLanguageIndex() : -1;
    };
    commands.SelectLanguage = WhileAlive(strings, [](StringsTab& tab, int32_t index) {
        SelectComboByItemData(tab.Combo_Language, index);
        tab.Combo_Language_Click();
    });
    // The languages are those of the script in the editor.
    strings->ScriptPath = [files = &commands.Files()] {
        return files->EditorFile.Path.empty() ? ScriptFiles::MainScriptPath() : files->EditorFile.Path;
    };
    parts.Settings->SaveEditorFile = [files = &commands.Files()] { return files->SaveAnyEditorFile(); };

    // Reload: the whole start again, then the captions. A start that stopped short put back
    // what Tavrel had before it, captions included.
    script.ReloadProgram = [&window] {
        if (InitialiseProgram(window) != InitialiseResult::Completed) return false;
        window.SetMainWindowTexts();
        return true;
    };
    return commands;
}

} // namespace

TavrelParts InstallTavrelParts(Principale& window) {
    TavrelParts parts;
    parts.Script = new ScriptTab;
    parts.Strings = new StringsTab;
    parts.Reference = new ReferenceTab;
    // The frame keeps the design name; its content goes by the tab's.
    parts.Reference->setObjectName("ReferenceTab");
    parts.Plugins = new PluginsTab;

    window.HostTabContent("SCRIPT_TAG", parts.Script,
                          WhileAlive(parts.Script, [](ScriptTab& tab) { tab.SetTexts(); }));
    window.HostTabContent("STRINGS_TAG", parts.Strings,
                          WhileAlive(parts.Strings, [](StringsTab& tab) { tab.SetTexts(); }));
    window.HostTabContent("REFERENCE_TAG", parts.Reference,
                          WhileAlive(parts.Reference, [](ReferenceTab& tab) { tab.SetTexts(); }));
    // The plug-in controls take their captions from the window's own text table.
    window.HostTabContent("PLUGIN_TAG", parts.Plugins);
    // The window's resize rules give every change of height to the list of strings: the edit
    // box below it keeps its height.
    if (auto* layout = qobject_cast<QBoxLayout*>(parts.Strings->layout()))
        layout->setStretchFactor(parts.Strings->Text_EditString, 0);

    // The Tools tab's text conversion works on the Strings tab's language files.
    if (auto* convert = qobject_cast<QPushButton*>(window.Control("Pul_ConvertiText")))
        QObject::connect(convert, &QPushButton::clicked, parts.Strings,
                         [strings = parts.Strings] { strings->ConvertTextsToNewFormat(); });

    // The Settings tab fills its folder and language lists through start-up's hooks.
    parts.Settings = SettingsTab::Attach(window);
    parts.Settings->ChooseVersion = [window = &window](std::string& folder) {
        return ChooseVersionFolder(window, folder);
    };
    parts.Launch = LaunchButtons::Attach(window, *parts.Settings);
    parts.WadTools = &InstallWadTools(window);
    InstallMeshTools(window);
    InstallRemapTools(window);
    InstallSpriteTools(window);
    InstallFontTools(window);
    InstallCabinetTool(window);
    InstallObjectTools(window);
    InstallLevelTools(window);
    InstallMediaTools(window);
    InstallVideoTools(window);
    InstallUpdatesTools(window);
    InstallDoctorTools(window);

    StartupHooks& hooks = State().Hooks;
    InstallPluginHooks(hooks, parts.Plugins, parts.Script);
    InstallEditorHooks(hooks, parts);
    parts.Commands = &InstallScriptCommands(window, parts);
    InstallPluginTools(window, *parts.Plugins, *parts.Commands);
    InstallPluginExchange(window, parts);
    InstallBuilder();
    return parts;
}

} // namespace tavrel
