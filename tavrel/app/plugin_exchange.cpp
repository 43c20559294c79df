/*
 * Fills the program state's plug-in link with callbacks that read and change the script editor,
 * the Strings tab, the main window's tabs and the build command, and sets start-up's hooks for the
 * plug-in message. Each callback holds a QPointer to its part, so once that part is deleted it
 * returns an empty string or does nothing. Only CurrentLanguagePath needs no guard, as it reads
 * the build state.
 */
#include "tavrel/app/plugin_exchange.h"

#include "platform/qt/qt_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/editors/build_command.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_message.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <algorithm>

namespace tavrel {

namespace {

// After the language file was rewritten: the lists read again, then the places the user had.
void ReloadLanguageLists(StringsTab& strings) {
    // The selection is read before LoadLanguageList, which fills the lists again and would lose
    // it.
    const int language = strings.Combo_Language->currentIndex();
    const int section = strings.Combo_SezioneStringhe->currentIndex();
    const int row = strings.List_Stringhe->currentRow();
    strings.LoadLanguageList();
    if (language >= 0) SelectListIndex(strings.Combo_Language, language);
    if (section >= 0) SelectListIndex(strings.Combo_SezioneStringhe, section);
    // The row is checked against the new count, since the rewritten file may hold fewer strings: a
    // saved row of 2 in a list that now has 2 rows is not selected.
    if (row >= 0 && row < strings.List_Stringhe->count()) strings.List_Stringhe->setCurrentRow(row);
}

} // namespace

void InstallPluginExchange(Principale& window, const TavrelParts& parts) {
    PluginWindowLink& link = State().Plugins.Window;
    const QPointer<ScriptTab> script(parts.Script);
    const QPointer<StringsTab> strings(parts.Strings);
    const QPointer<Principale> main(&window);
    const QPointer<ScriptCommands> commands(parts.Commands);

    link.ScriptText = [script] { return script ? script->Model().Text() : std::string(); };
    // When the editor is gone, start and length are left untouched, so callers keep the values
    // they passed in.
    link.ScriptSelection = [script](int32_t& start, int32_t& length) {
        if (!script) return;
        start = script->Model().SelStart();
        length = script->Model().SelLength();
    };
    link.SetScript = [script](const std::string& text, int32_t start, int32_t length) {
        if (!script) return;
        ScriptEditorModel& model = script->Model();
        model.SetText(text); // one step of the undo ring
        // Both values are clamped to the new text: with 10 characters, start 12 becomes 10 and
        // length 5 becomes 0; start 4 with length 20 gives length 6.
        const int32_t size = static_cast<int32_t>(model.Text().size());
        start = std::clamp(start, 0, size);
        model.SetSelection(start, std::clamp(length, 0, size - start));
    };
    link.LanguageName = [strings] {
        return strings ? platform::FromQString(strings->Combo_Language->currentText()) : std::string();
    };
    link.ReloadLanguageLists = [strings] {
        if (strings) ReloadLanguageLists(*strings);
    };
    link.CurrentTabTag = [main] { return main ? main->CurrentTabTag() : std::string(); };
    link.SelectTab = [main](const std::string& tag) {
        if (main) main->SelectTab(tag);
    };
    link.Build = [commands] {
        if (commands) commands->CompilaScript();
    };
    link.CurrentLanguagePath = [] { return BuildState().CurrentLanguage.FilePath; };

    // These hooks only forward to the plug-in message functions; start-up decides when they run.
    StartupHooks& hooks = State().Hooks;
    hooks.RegisterPluginMessage = [] { RegisterPluginMessage(); };
    hooks.InstallPluginHook = [] { InstallPluginHook(); };
    hooks.RemovePluginHook = [] { RemovePluginHook(); };
}

} // namespace tavrel
