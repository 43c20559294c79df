// The Script tab's file and build commands.
#include "tavrel/editors/build_command.h"

#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/build_driver.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/editors/syntax_tip.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_declarations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace tavrel {

namespace {

// The hint follows the caret once it rests for this long, so that typing and selecting never
// wait for it.
constexpr int kTipDelayMs = 60;

} // namespace

ScriptCommands::ScriptCommands(ScriptTab& tab) : QObject(&tab), tab_(tab), files_(tab.Model()) {
    setObjectName("ScriptCommands");
    tipTimer_ = new QTimer(this);
    // Each ScheduleSyntaxTip restarts this single-shot timer, so a run of caret moves ends in one
    // ShowSyntaxTip 60 ms after the last move.
    tipTimer_->setSingleShot(true);
    tipTimer_->setInterval(kTipDelayMs);
    connect(tipTimer_, &QTimer::timeout, this, &ScriptCommands::ShowSyntaxTip);

    // ScriptFiles reports its hints and captions through these callbacks: hints go to the tab's
    // info label, captions to the window title.
    files_.ShowHint = [this](const std::string& text) { tab_.Label_InfoToolTip->setText(UiQString(text)); };
    files_.SetCaption = [this](const std::string& caption) {
        tab_.window()->setWindowTitle(UiQString(caption));
    };

    // The editor model calls these hooks from its keys and caret moves; each lambda captures this.
    ScriptEditorHooks& hooks = tab.Model().Hooks;
    hooks.InsertFirstFreeId = [this] { files_.InsertFirstFreeId(); };
    hooks.OpenIncludeAtCaret = [this] { files_.OpenIncludeAtCaret(); };
    hooks.NewIncludeFile = [this] { files_.NewIncludeFile(); };
    hooks.BackToMainScript = [this] { files_.BackToMainScript(); };
    hooks.ShowSyntaxTip = [this] { ScheduleSyntaxTip(); };
    tab.SaveEditorFile = [this] { files_.SaveEditorFile(false); };

    // The default opens the path through the shell; anyone may assign another function, and Show
    // Log calls whatever is set.
    OpenDocument = [](const std::string& path) { return OpenWithShell(path, std::string_view(), false, ""); };
}

// The commands go with their tab (a child object), whose editor and its hooks are gone by now;
// only start-up's hooks outlive it.
ScriptCommands::~ScriptCommands() {
    // Every lambda that InstallStartupHooks put in these six hooks captures this, so they are
    // emptied here rather than left pointing at a destroyed object.
    if (installedIn_) {
        installedIn_->OpenScriptFile = nullptr;
        installedIn_->ClearMarkbooks = nullptr;
        installedIn_->PutBackMarkbooks = nullptr;
        installedIn_->ResetScriptUndo = nullptr;
        installedIn_->MayLoseScriptEdits = nullptr;
        installedIn_->IsScriptOverwriteRefusal = nullptr;
    }
}

void ScriptCommands::InstallStartupHooks(StartupHooks& hooks) {
    // The hooks are remembered so that the destructor empties exactly the ones it filled.
    installedIn_ = &hooks;
    hooks.OpenScriptFile = [this](const std::string& path) { files_.OpenEditorFile(path); };
    hooks.MayLoseScriptEdits = [this](ProgramEnd end, std::string& why) {
        return files_.AskSaveChanges(end, why);
    };
    hooks.IsScriptOverwriteRefusal = [this](const std::string& why) {
        return files_.IsOverwriteRefusal(why);
    };
    hooks.ClearMarkbooks = [this] {
        ScriptEditorModel& model = tab_.Model();
        // The text, red lines and selection are kept before the clear so that PutBackMarkbooks has
        // something to restore.
        clearedText_ = model.Text();
        clearedMarkbooks_ = model.RedLines();
        clearedSelStart_ = model.SelStart();
        clearedSelLength_ = model.SelLength();
        model.ClearMarkbooks(false);
    };
    // Only over the text they were taken from: a start that opened a file has its own colours.
    hooks.PutBackMarkbooks = [this] {
        ScriptEditorModel& model = tab_.Model();
        // Nothing is restored, the selection included, when the text changed or the line count
        // differs. Only lines that were red are set red again.
        if (model.Text() != clearedText_ || clearedMarkbooks_.size() != model.RedLines().size()) return;
        for (size_t line = 0; line < clearedMarkbooks_.size(); ++line)
            if (clearedMarkbooks_[line]) model.SetLineRed(static_cast<int32_t>(line), true);
        model.SetSelection(clearedSelStart_, clearedSelLength_);
    };
    hooks.ResetScriptUndo = [this] {
        // The undo ring is emptied and then one snapshot is taken, so the current text becomes the
        // first undo state.
        tab_.Model().ResetUndoRing();
        tab_.Model().TakeUndoSnapshot();
    };
}

// ---------------------------------------------------------------------------------------------
// Buttons

void ScriptCommands::AddBuildButtons() {
    QWidget* parent = tab_.Frame_ComandiScript;
    auto make = [parent](const char* name) {
        auto* button = new QPushButton(parent);
        button->setObjectName(name);
        return button;
    };
    auto* build = make("Pul_CompilaScript");
    auto* errors = make("Pul_ShowLastScriptErrors");
    auto* log = make("Pul_ShowLogScript");
    // After Undo, Save and Reload, before the row's stretch.
    int at = 3;
    // The buttons land at positions 3, 4 and 5 of the command row, in the order build, errors,
    // log.
    for (QPushButton* button : {build, errors, log}) tab_.CommandRow->insertWidget(at++, button);
    ConnectBuildButtons(build, errors, log);
    // SetTexts reads the member pointers, so it has to run after ConnectBuildButtons has stored
    // them.
    SetTexts();
}

void ScriptCommands::ConnectBuildButtons(QPushButton* build, QPushButton* showErrors, QPushButton* showLog) {
    Pul_CompilaScript = build;
    Pul_ShowLastScriptErrors = showErrors;
    Pul_ShowLogScript = showLog;
    // Any of the three pointers may be null; a null button is stored but not connected, and
    // SetTexts skips it.
    if (build) connect(build, &QPushButton::clicked, this, &ScriptCommands::Pul_CompilaScript_Click);
    if (showErrors)
        connect(showErrors, &QPushButton::clicked, this, &ScriptCommands::Pul_ShowLastScriptErrors_Click);
    if (showLog) connect(showLog, &QPushButton::clicked, this, &ScriptCommands::Pul_ShowLogScript_Click);
}

void ScriptCommands::SetTexts() {
    const std::pair<QPushButton*, int> captions[] = {
        {Pul_CompilaScript, 148}, {Pul_ShowLastScriptErrors, 150}, {Pul_ShowLogScript, 151}};
    for (const auto& [button, number] : captions)
        if (button) button->setText(UiQString(GetUiText(number)));
}

// ---------------------------------------------------------------------------------------------
// Syntax hint

void ScriptCommands::ScheduleSyntaxTip() {
    tipTimer_->start();
}

void ScriptCommands::ShowSyntaxTip() {
    // Stopping the timer lets a direct call cancel a run that is still pending.
    tipTimer_->stop();
    ScriptEditorModel& model = tab_.Model();
    // While the editor is hidden, the label and the tool tip keep what they showed before.
    if (!model.Visible) return;
    SyntaxTip tip;
    std::string error;
    if (!ComputeSyntaxTip(model.Text(), model.SelStart(), model.IncludeFileOpen, State().Syntax, tip,
                          error)) {
        // A caret move never raises a message box: the hint stays empty and the log says why.
        WriteProgramLog("Internal error in editing: " + error);
        tip = {};
        if (model.IncludeFileOpen) tip.Label = GetUiText(557);
    }
    // The label and the tool tip are both set even when the tip is empty, which clears what the
    // last caret position left there.
    tab_.Label_InfoToolTip->setText(UiQString(tip.Label));
    tab_.Text_Script->setToolTip(UiQString(tip.ToolTip));
}

// ---------------------------------------------------------------------------------------------
// Build

bool ScriptCommands::CheckPluginDeclarations() {
    TavrelState& state = State();
    const std::vector<PluginDeclaration>& declarations = state.Plugins.Declarations.Entries;
    std::vector<PluginConstants>& installed = state.Constants.PluginConstantsTable;
    // Each declaration's id goes to the first installed plug-in with the same name, ignoring case;
    // the break leaves any later entry of that name without it.
    for (const PluginDeclaration& declaration : declarations) {
        for (PluginConstants& plugin : installed) {
            if (platform::EqualsNoCase(plugin.Name, declaration.Name)) {
                plugin.PluginId = declaration.Id;
                break;
            }
        }
    }
    // The first installed plug-in that no declaration names is reported with UI text 634, and the
    // build stops. The ids copied above stay set.
    for (const PluginConstants& plugin : installed) {
        const bool declared = std::ranges::any_of(declarations, [&](const PluginDeclaration& declaration) {
            return platform::EqualsNoCase(declaration.Name, plugin.Name);
        });
        if (!declared) {
            platform::Ui().Message(GetUiText(634, plugin.Name));
            return false;
        }
    }
    return true;
}

void ScriptCommands::Pul_CompilaScript_Click() {
    CompilaScript();
}

void ScriptCommands::CompilaScript() {
    if (building_) return; // a click while the build yields to the window
    building_ = true;
    // The guard's destructor clears building_ on every return path, so an early return cannot
    // block later builds.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{building_};

    RemoveFile(JoinPath(platform::ProgramFolder(), "minilog.txt"));
    // The Strings tab's language is taken now and selected again at the end, because the build
    // reads the languages anew. It is -1 when there is no hook, and then nothing is restored.
    const int32_t language = ShownLanguageIndex ? ShownLanguageIndex() : -1;
    ScriptEditorModel& model = tab_.Model();
    const int32_t caret = model.SelStart();
    // putBack uses this path to return to the file that was being edited, for example an include
    // file.
    const std::string rememberedPath = files_.EditorFile.Path;

    // The build reads script.txt from disk: every file of the editor must be saved, and a failed
    // save stops the build rather than building the stale file. A save the user refused leaves
    // no box behind it, so the info line says why nothing was built.
    const auto sayWhyNotBuilt = [&] {
        if (files_.LastSave() == EditorSave::Refused)
            model.SetInfoText("The build did not start: " + files_.RefusalReason() + ".");
    };
    std::vector<std::string> readAgain; // the files taken as another program left them
    // With an include file open, the main script is opened first; a failure there ends the build
    // and explains any refusal.
    if (files_.IncludeFileOpen()) {
        if (!files_.OpenEditorFile(ScriptFiles::MainScriptPath())) {
            sayWhyNotBuilt();
            return;
        }
        if (files_.LastSave() == EditorSave::ReadAgain) readAgain.push_back(GetFileName(rememberedPath));
    }
    // With no path the build ends here without putBack, so the caret is not restored.
    if (TrimBlanks(files_.EditorFile.Path).empty()) {
        platform::Ui().Message("No script.txt loaded to build");
        return;
    }
    const auto putBack = [&] {
        // The remembered file is reopened only when it differs, ignoring case. The caret then
        // comes back as an empty selection.
        if (!platform::EqualsNoCase(files_.EditorFile.Path, rememberedPath))
            files_.OpenEditorFile(rememberedPath);
        model.SetSelection(caret, 0);
    };
    if (!files_.SaveEditorFile(true)) {
        sayWhyNotBuilt();
        putBack();
        return;
    }
    if (files_.LastSave() == EditorSave::ReadAgain) readAgain.push_back(GetFileName(files_.EditorFile.Path));
    ReadPluginDeclarations(DeclarationSource::ScriptFile);
    if (!CheckPluginDeclarations()) {
        putBack();
        return;
    }

    BuildContext& context = BuildState();
    // The list is emptied and the cursor reset so that Show Errors starts from this build's first
    // message.
    context.BuildMessageList.clear();
    context.MessageCursor = 0;
    CompilaTutto(false);
    CloseBuildWindow();

    int32_t errors = 0;
    int32_t warnings = 0;
    // Each message counts as an error or a warning by its IsError flag; for example, 2 errors and
    // 1 warning give counts of 2 and 1.
    for (const BuildMessage& message : context.BuildMessageList) (message.IsError ? errors : warnings)++;

    // The edited file is restored before the results, so that Show Errors then jumps from that
    // file.
    putBack();
    if (!context.BuildMessageList.empty()) {
        // A box appears only when there are errors; warnings alone just move to the first message.
        if (errors > 0)
            platform::Ui().Message(GetUiText(233, std::to_string(errors), std::to_string(warnings)));
        Pul_ShowLastScriptErrors_Click();
    } else {
        // An empty list means a clean build, shown as UI text 232 with a beep.
        model.SetInfoText(GetUiText(232));
        platform::Ui().Beep();
    }
    // The files read again before the build are named with its result.
    if (!readAgain.empty()) model.SetInfoText(ReadAgainNote(readAgain) + ". " + model.InfoText());
    if (SelectLanguage && language >= 0) SelectLanguage(language);
}

void ScriptCommands::Pul_ShowLastScriptErrors_Click() {
    BuildContext& context = BuildState();
    if (context.BuildMessageList.empty()) {
        platform::Ui().Message(GetUiText(234));
        return;
    }
    const int32_t count = static_cast<int32_t>(context.BuildMessageList.size());
    // A cursor out of range starts over at 0. After a message is shown, the cursor moves on and
    // wraps: with 3 messages, cursor 2 shows "[3/3]" and sets the cursor back to 0.
    if (context.MessageCursor < 0 || context.MessageCursor >= count) context.MessageCursor = 0;
    const int32_t index = context.MessageCursor;
    // A copy: opening a file may add messages (a missing file) to the list.
    const BuildMessage message = context.BuildMessageList[static_cast<size_t>(index)];
    context.MessageCursor = index + 1 >= count ? 0 : index + 1;

    const std::string fileName = GetFileName(message.SourceFile);
    // Messages from script.txt get no prefix; messages from any other file are prefixed "<name> ".
    const std::string prefix =
        platform::EqualsNoCase(fileName, "script.txt") ? std::string() : "<" + fileName + "> ";
    const std::string info =
        "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " + prefix + message.Text;

    bool onFile = platform::EqualsNoCase(message.SourceFile, files_.EditorFile.Path);
    // The current file is saved before the message's file is opened. If the save fails, the info
    // line still shows the message but the caret does not move.
    if (!onFile && !message.SourceFile.empty() && files_.SaveEditorFile(true)) {
        files_.EditorFile.ReturnLine = 0;
        onFile = files_.OpenEditorFile(message.SourceFile);
    }
    ScriptEditorModel& model = tab_.Model();
    model.SetInfoText(info);
    // The line is looked for only in the file it belongs to.
    if (onFile) model.GoToLineOrText(message.Line, message.LineText);
}

void ScriptCommands::Pul_ShowLogScript_Click() {
    TavrelState& state = State();
    std::string folder = state.TrleLogFolder;
    // A blank log folder setting falls back to TEMP_LOGs under the current TRLE folder, and the
    // folder is created when it is missing.
    if (TrimBlanks(folder).empty())
        folder = JoinPath(TrimBlanks(state.Settings.CurrentTrleFolder.Value()), "TEMP_LOGs");
    if (!FolderExists(folder)) MakeFolder(folder);
    const std::string path = JoinPath(folder, "script_log.txt");
    // Each click writes the last build's log text to the file again before the file is opened.
    if (!WriteTextFile(path, BuildState().BuildLogText)) {
        platform::Ui().Message("Internal error: cannot write the file " + path, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    // The shell itself says why the log could not be opened.
    if (OpenDocument) OpenDocument(path);
}

ScriptCommands& InstallScriptFileHooks(ScriptTab& tab) {
    // The constructor makes the tab the Qt parent, so the tab deletes the object and the caller
    // gets only a reference.
    auto* commands = new ScriptCommands(tab);
    commands->InstallStartupHooks(State().Hooks);
    return *commands;
}

} // namespace tavrel
