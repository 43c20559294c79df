/*
 * Starts Tavrel, or runs it again on a Reload. InitialiseProgram runs the numbered steps of
 * InitialiseSteps on the shared State(): it reads the settings file or builds a new record seeded
 * from the installer's settings, settles the command-line build options, picks a level-editor
 * folder and its temp folders, and loads constants, plug-ins, translations and command tables. It
 * then loads the folder's data and either shows the window or starts the build timer. On a Reload
 * the tables are copied into a StartRun first, and every stop that leaves Tavrel open puts them
 * back along with the views filled from them. Optional parts are reached through State().Hooks; an
 * unset hook is logged and skipped.
 */
#include "tavrel/frame/startup.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/formats/installer_settings.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/frame_message.h"
#include "tavrel/frame/notices.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/trle_folders.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <stdexcept>

namespace tavrel {

namespace {

// The text a first start shows when it has no folder; NoTrleFolderText gives a Reload its own
// wording instead.
constexpr std::string_view kNoTrleFolder =
    "Tavrel cann't work without a TRLE folder\r\nFirst you have to install a "
    "valid TRLE folder and then launch newly Tavrel program, please";

std::string ProgramFile(std::string_view name) {
    return JoinPath(platform::ProgramFolder(), name);
}

// A path that cannot be read counts as time 0.
std::time_t ModifiedTime(std::string_view path) {
    platform::DirEntry entry;
    return platform::StatPath(path, entry) ? entry.modified : 0;
}

// Needs the separator before "script", letter case ignored: "D:\TRLE\Script" matches,
// "D:\TRLE\MyScript" and "D:\TRLE\Scripts" do not.
bool EndsWithScriptFolder(std::string_view folder) {
    return folder.size() >= 7 && (platform::EqualsNoCase(folder.substr(folder.size() - 7), "\\script") ||
                                  platform::EqualsNoCase(folder.substr(folder.size() - 7), "/script"));
}

// An unset hook is not an error: the start logs it and goes on without that part.
void CallHook(const std::function<void()>& hook, std::string_view what) {
    if (hook)
        hook();
    else
        WriteProgramLog("Nothing to do for: " + std::string(what));
}

// What a start builds anew. A Reload keeps what Tavrel had until its own start is complete:
// when that start stops without ending Tavrel, all of it is put back, so that every step works
// as it did before the Reload and none works from half-built tables.
struct StartTables {
    ProgramSettings Settings;
    CommandLineOptions Options;
    ConstantsTables Constants; // the UI texts too
    NewCommandTable NewCommands;
    UiLanguageState UiLanguages;
    NoticeTable Notices;
    // Both folders derive from the current level-editor folder; SettleTempFolders sets them.
    std::string TrleTempFolder;
    std::string TrleLogFolder;
    std::string LoadedTrleFolder;
    ObjectsEnumTable ObjectsEnums;
    CommandSyntaxTables Syntax;
    PluginTable PluginRecords;
    PluginDeclarations Declarations;
    HelpTables HelpFiles;
    SoundTable Sounds;
};

// Copies every table out of State() before the steps clear or rebuild any of them.
StartTables KeepStartTables() {
    const TavrelState& state = State();
    return {state.Settings,
            state.Options,
            state.Constants,
            state.NewCommands,
            state.UiLanguages,
            state.Notices,
            state.TrleTempFolder,
            state.TrleLogFolder,
            state.LoadedTrleFolder,
            state.ObjectsEnums,
            state.Syntax,
            state.Plugins.Table,
            state.Plugins.Declarations,
            state.HelpFiles,
            state.Sounds};
}

// The tables, and every view that the start fills from them.
void PutBackStartTables(StartupWindow& window, StartTables& kept) {
    // Moves the copies back, leaving `kept` moved-from; StartRun::PutBack then drops it.
    TavrelState& state = State();
    state.Settings = std::move(kept.Settings);
    state.Options = std::move(kept.Options);
    state.Constants = std::move(kept.Constants);
    state.NewCommands = std::move(kept.NewCommands);
    state.UiLanguages = std::move(kept.UiLanguages);
    state.Notices = std::move(kept.Notices);
    state.TrleTempFolder = std::move(kept.TrleTempFolder);
    state.TrleLogFolder = std::move(kept.TrleLogFolder);
    state.LoadedTrleFolder = std::move(kept.LoadedTrleFolder);
    state.ObjectsEnums = std::move(kept.ObjectsEnums);
    state.Syntax = std::move(kept.Syntax);
    state.Plugins.Table = std::move(kept.PluginRecords);
    state.Plugins.Declarations = std::move(kept.Declarations);
    state.HelpFiles = std::move(kept.HelpFiles);
    state.Sounds = std::move(kept.Sounds);

    // Refills each view that the start had filled, from the restored tables. The folder list goes
    // through ShowTrleFolderList, which shows the kept slot without switching to it, because that
    // folder may be gone.
    const ProgramSettings& settings = state.Settings;
    window.SetToolPathLabels({settings.WadMergerPath.Value(), settings.StrPixPath.Value(),
                              settings.MetaSequoiaPath.Value(), settings.TrViewerPath.Value(),
                              settings.PatcherPath.Value(), settings.WmvEncoderPath.Value()});
    window.ApplyWindowFont();
    CallHook(state.Hooks.FillUiLanguageCombo, "UI language list");
    if (state.Hooks.FillPluginCombo) state.Hooks.FillPluginCombo(settings.CurrentPluginName.Value());
    CallHook(state.Hooks.ShowTrleFolderList, "level-editor folder list");
    if (state.Hooks.SetReferenceListExtent) state.Hooks.SetReferenceListExtent(1024);
    // The markbooks were cleared in the start's first steps; this hook puts them back.
    CallHook(state.Hooks.PutBackMarkbooks, "markbooks");
}

// One run of the start: its window, and on a Reload the tables that Tavrel had before it.
struct StartRun {
    StartupWindow& window;
    std::optional<StartTables> before;

    // Runs at most once: resetting `before` makes any later call do nothing and makes Outcome
    // report a first start.
    void PutBack() {
        if (!before) return;
        PutBackStartTables(window, *before);
        before.reset();
    }
    // What a start that stopped short leaves, for the box that says so.
    std::string Outcome() const {
        // Depends on `before`, so read it before PutBack clears that.
        return before ? "The Reload did not finish: Tavrel stays open as it was before it."
                      : "The start did not finish.";
    }
};

// Why a start without a level-editor folder ends Tavrel, and what happens next. A Reload ends
// Tavrel only once the open work may go: the box says so instead of telling to start Tavrel anew,
// which the Reload's own refusal would contradict.
std::string NoTrleFolderText(const StartRun& run) {
    if (!run.before) return std::string(kNoTrleFolder);
    return "Tavrel cann't work without a TRLE folder\r\nTavrel closes now, once it has asked about the "
           "work that is not saved: where you keep that work, Tavrel stays open as it was before the Reload.";
}

// What the user can do once the start stopped short of a fatal path.
constexpr std::string_view kOnceFolderIsBack = "Reload once the TRLE folder is back";
// The remedies are shown only on a Reload, after the user has refused to let Tavrel end.
constexpr std::string_view kOnceFolderLoads = "Reload once the TRLE folder can be loaded";
constexpr std::string_view kOnceMended = "Reload once the error is mended";

// The fatal paths: the window is shown so that the message has an owner (not in a command-line
// build, which never shows it), the message says why Tavrel must end (`message` "" says nothing
// more than the log did), and then the end asks what every other end asks: a Reload runs this
// start while tool windows and the script may hold unsaved work. When that is kept, Tavrel stays
// open as it was before the start, and says so and what to do; otherwise it is unloaded and
// the exit status tells why.
InitialiseResult EndProgram(StartRun& run, std::string_view message, int exitCode,
                            std::string_view remedy = kOnceMended) {
    // Every fatal step comes here. Tavrel ends only when MayEndProgram allows it; otherwise it
    // stays open and the tables are put back.
    StartupWindow& window = run.window;
    window.CloseSteps();
    if (!State().Options.BuildMode) window.ShowMainWindow();
    if (!message.empty()) ShowLoggedMessage(message, platform::MsgButtons::Ok, platform::MsgIcon::Error);
    std::string why;
    // When the end is refused, `why` holds the reason quoted in the box below.
    if (!window.MayEndProgram(ProgramEnd::Close, why)) {
        // Both values are read before PutBack, which resets `before`. On a first start PutBack
        // does nothing and the box just says to close Tavrel.
        const bool reload = run.before.has_value();
        const std::string outcome = run.Outcome();
        run.PutBack();
        ShowLoggedMessage(
            "Tavrel has not been closed, because " + why + ".\r\n" + outcome + "\r\nSave that work, then " +
                (reload ? std::string(remedy) + ", or close Tavrel." : std::string("close Tavrel.")),
            platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        // Stopped: Tavrel stays open, and the exit code is left untouched.
        return InitialiseResult::Stopped;
    }
    // The exit code is set only once the end is allowed, so it tells why Tavrel ended.
    State().Options.ExitCode = exitCode;
    window.UnloadMainWindow();
    return InitialiseResult::Ended;
}

// Shown when a command-line build finds no settings file.
constexpr std::string_view kNeverStarted =
    "You have to perform Tavrel in normal way at least once, before using the compiling on "
    "command line feature";

// Clamps the slot into 0..kMaxTrleFolders-1 before indexing: -1 reads slot 0, and an index past
// the last slot reads the last one.
void SetCurrentFolderFromIndex() {
    ProgramSettings& settings = State().Settings;
    const auto index = static_cast<size_t>(std::clamp(settings.CurrentTrleIndex, 0, kMaxTrleFolders - 1));
    settings.CurrentTrleFolder = settings.TrleFolders[index];
}

// False when a command-line build without settings cannot turn into an interactive start
// (nobody is there to answer it).
bool ReadSettings(StartupWindow& window) {
    // Two cases. With an existing settings file it reads the file; without one it builds a new
    // record seeded from the installer's settings.
    TavrelState& state = State();
    ProgramSettings& settings = state.Settings;
    const std::string path = SettingsFilePath();
    if (FileExists(path)) {
        std::string error;
        // A read error is only logged: the start goes on with whatever the record holds.
        ReadProgramSettings(settings, path, &error);
        if (!error.empty()) WriteProgramLog(error);
        window.CloseSteps();
        window.SetToolPathLabels({settings.WadMergerPath.Value(), settings.StrPixPath.Value(),
                                  settings.MetaSequoiaPath.Value(), settings.TrViewerPath.Value(),
                                  settings.PatcherPath.Value(), settings.WmvEncoderPath.Value()});
        return true;
    }
    // No settings file: a fresh record whose defaults are stamped with the current date.
    settings = ProgramSettings{};
    SetNewRecordDefaults(settings, NowAsOleDate());
    window.SetToolPathLabels({settings.WadMergerPath.Value(), settings.StrPixPath.Value(),
                              settings.MetaSequoiaPath.Value(), settings.TrViewerPath.Value()});
    // A build with -NoMsgBox cannot ask anything, so it is refused (kExitStartRefused). Otherwise
    // the box is shown and the run carries on as an interactive start, because BuildMode is
    // cleared just below.
    if (state.Options.BuildMode) {
        if (state.Options.NoMsgBox) return false;
        ShowFrameMessage(kNeverStarted, platform::MsgIcon::Error);
    }
    state.Options.BuildMode = false;

    const std::string installerPath = InstallerSettingsPath();
    WriteProgramLog("NomeGlobSettings=[" + installerPath + "]");
    InstallerSettings installer;
    // Without installer settings the start keeps the default record.
    if (!ReadInstallerSettings(installerPath, installer)) return true;
    WriteProgramLog("GlobSettings exists");
    const std::string trle = TrimNulls(installer.TrleFolder);
    WriteProgramLog("Trle of GlobSettings=[" + trle + "]");
    // Taken only when the folder is non-empty, exists and is accepted by Set. It then becomes the
    // single listed folder, in slot 0.
    if (!trle.empty() && FolderExists(trle) && settings.TrleFolders[0].Set(trle)) {
        settings.TrleFolderCount = 1;
        settings.CurrentTrleIndex = 0;
        settings.CurrentTrleFolder.Set(trle);
    }
    // The WadMerger path is the installer's folder joined with the file name of its exe. It is
    // stored only when the exe name is set and that file exists.
    const std::string wadMerger =
        JoinPath(TrimNulls(installer.WadMergerFolder), GetFileName(TrimNulls(installer.WadMergerExe)));
    if (!TrimNulls(installer.WadMergerExe).empty() && FileExists(wadMerger))
        settings.WadMergerPath.Set(wadMerger);
    return true;
}

// Declared ahead because LoadFolderData needs it before its definition.
void SettleTempFolders();

// Step 5; "" when the run goes on, else why a command-line build cannot run. -NoMsgBox was
// settled before the start, so it stays as the command line says.
std::string SettleCommandLine() {
    TavrelState& state = State();
    CommandLineOptions& options = state.Options;
    // These switches are cleared on every start; only a build reads them again below.
    options.LogToFile = options.NoWait = options.Concise = false;
    DeleteCompilerLog();
    if (!options.BuildMode) return {};
    // The script path is the first quoted piece of the command line.
    const std::string script = TextBetweenQuotes(state.CommandLine);
    // Remembered so that RunCommandLineBuild can store the user's folder back once the build is
    // done.
    options.SavedTrleFolder = state.Settings.CurrentTrleFolder.Value();
    state.Settings.CurrentTrleFolder.Set(options.SavedTrleFolder);
    bool noMsgBox = false;
    // -NoMsgBox goes into a local and is discarded, because SettleMessageBoxSwitch already settled
    // it.
    ReadBuildSwitches(state.CommandLine, options.LogToFile, options.NoWait, noMsgBox, options.Concise);
    // A build works only on the folder of the script it names: never on the remembered project.
    const std::string folder = BuildTrleFolder(script);
    if (folder.empty() || !FileExists(script)) return "ERROR: cann't find the script to build: " + script;
    // The build works on this folder; RunCommandLineBuild later stores SavedTrleFolder back in its
    // place.
    StoreSettingsText(state.Settings.CurrentTrleFolder, folder);
    return {};
}

// Step 27. A folder that cannot be loaded ends a command-line build; an interactive start says
// what is missing or cannot be read and lets the user choose another folder (a cancel ends the program), so
// that a broken folder never locks the user out.
InitialiseResult LoadFolderData(StartRun& run) {
    TavrelState& state = State();
    // Repeats until the folder's data loads. Each failure names the folder and, when
    // TrleFolderFileProblem finds one, the file at fault.
    while (!LoadTrleFolderData()) {
        const std::string folder = state.Settings.CurrentTrleFolder.Value();
        const std::string problem = TrleFolderFileProblem(folder);
        const std::string reason = "The TRLE folder \"" + folder + "\" cann't be loaded" +
                                   (problem.empty() ? std::string(".") : ": " + problem);
        // A build or -NoMsgBox has no one to ask, so the first failure ends the program.
        if (state.Options.BuildMode || state.Options.NoMsgBox)
            return EndProgram(run, "ERROR: " + reason, kExitNoLevelEditorFolder, kOnceFolderLoads);
        ShowFrameMessage(reason + "\r\nPlease select now the TRLE folder you mean use",
                         platform::MsgIcon::Error);
        // A cancelled choice ends the program.
        if (!AddTrleFolder())
            return EndProgram(run, NoTrleFolderText(run), kExitNoLevelEditorFolder, kOnceFolderLoads);
        // The chosen slot becomes current, and its temp folders exist before the next attempt.
        SetCurrentFolderFromIndex();
        SettleTempFolders();
        WriteProgramLog("User chose the folder: " + state.Settings.CurrentTrleFolder.Value());
    }
    return InitialiseResult::Completed;
}

// Steps 7 to 9: a level-editor folder to work on. False when there is none.
bool SettleTrleFolder() {
    TavrelState& state = State();
    ProgramSettings& settings = state.Settings;
    settings.CurrentTrleFolder.Set(settings.CurrentTrleFolder.Value());
    bool asked = false;
    // A folder is asked for only when the remembered one is missing; `asked` then skips the
    // question below.
    if (!FolderExists(settings.CurrentTrleFolder.Value())) {
        ShowFrameMessage(
            "Cann't find a valid TRLE standard folder in current settings  for Tavrel.\r\nPlease "
            "select now the TRLE folder you mean use");
        if (AddTrleFolder()) {
            SetCurrentFolderFromIndex();
            asked = true;
        }
    }
    const std::string folder = settings.CurrentTrleFolder.Value();
    // Still no usable folder, even after asking: the caller ends the program.
    if (folder.empty() || !FolderExists(folder)) return false;
    // Only when the program folder holds the kJustInstalledName file and no folder was just
    // chosen. Default No keeps the folder that was found.
    if (FileExists(ProgramFile(kJustInstalledName)) && !asked) {
        const auto answer = AskFrameQuestion(
            "It has been located following TRLE folder: \r\n\"" + folder +
                "\"\r\nDo you want change it?\r\n\r\nIf you choose [Yes] you'll be prompted to select "
                "another "
                "folder.\r\nif you choose [No] above folder will be used by Tavrel and other Zarnak tools",
            platform::MsgButtons::YesNo, platform::MsgIcon::Question, platform::MsgResult::No);
        if (answer == platform::MsgResult::Yes) {
            // Cancelling the new choice ends the start, even though a valid folder was found.
            if (!AddTrleFolder()) return false;
            SetCurrentFolderFromIndex();
            WriteProgramLog("User chose the folder: " + settings.CurrentTrleFolder.Value());
        }
    }
    return true;
}

// "C:\TRLE" gives "C:\TRLE\Temp_Files" and "C:\TRLE\TEMP_LOGs", each made when missing. A build
// uses the folder itself for both.
void SettleTempFolders() {
    TavrelState& state = State();
    const std::string folder = state.Settings.CurrentTrleFolder.Value();
    if (state.Options.BuildMode) {
        // A command-line build leaves no folders behind in the project.
        state.TrleTempFolder = state.TrleLogFolder = folder;
        return;
    }
    state.TrleTempFolder = JoinPath(folder, "Temp_Files");
    state.TrleLogFolder = JoinPath(folder, "TEMP_LOGs");
    if (!FolderExists(state.TrleTempFolder)) MakeFolder(state.TrleTempFolder);
    if (!FolderExists(state.TrleLogFolder)) MakeFolder(state.TrleLogFolder);
}

// Copies when the target is missing or the program folder's copy is newer; a missing source does
// nothing.
void CopyButtonsHelp() {
    const std::string source = ProgramFile("help_ButtonsWindow.txt");
    if (!FileExists(source)) return;
    const std::string target = JoinPath(State().Settings.CurrentTrleFolder.Value(), "help_ButtonsWindow.txt");
    if (!FileExists(target) || ModifiedTime(source) > ModifiedTime(target)) CopyFileOverwrite(source, target);
}

// The step text appears only when some plugin*.btn file exists. Both hooks are needed; the table
// is cleared, then each file is loaded by its bare name.
void LoadPluginButtons(StartupWindow& window) {
    const StartupHooks& hooks = State().Hooks;
    long count = 0;
    const PathList files = ListFiles(platform::ProgramFolder(), "plugin*.btn", count);
    if (count > 0) window.ShowStep("Loading plugins in progress...");
    if (!hooks.ClearPluginTable || !hooks.LoadPluginRecord) {
        WriteProgramLog("Nothing to do for: plug-in table");
        return;
    }
    hooks.ClearPluginTable();
    for (const std::string& file : files) hooks.LoadPluginRecord(GetBareFileName(file));
}

void LoadPluginScripts(StartupWindow& window) {
    const std::vector<std::string> files = ListPluginScriptFiles();
    // Only with two or more plug-in scripts. The copy is made only into a folder created just now,
    // so an existing copy is never overwritten.
    if (files.size() >= 2) {
        // Each plug-in keeps a copy of its constants file in a folder of its own.
        for (const std::string& file : files) {
            const std::string folder = ProgramFile(GetBareFileName(file));
            if (!FolderExists(folder) && MakeFolder(folder))
                CopyFileOverwrite(file, JoinPath(folder, GetFileName(file)));
        }
    }
    const auto& getId = State().Hooks.GetPluginId;
    // Without the id hook every plug-in gets the fallback id that LoadPluginConstantsFiles passes.
    if (!getId && !files.empty()) WriteProgramLog("No plug-in declarations: plug-ins numbered in date order");
    LoadPluginConstantsFiles([&getId](const std::string& name,
                                      int32_t fallback) { return getId ? getId(name, fallback) : fallback; },
                             [&window](std::string_view text) { window.ShowStep(text); },
                             [&window](double fraction) { window.SetStepFraction(fraction); });
}

void LoadPluginOcbFiles(StartupWindow& window) {
    window.ShowStep("Loading Plugin.ocb files in progress");
    long count = 0;
    const PathList files = ListFiles(platform::ProgramFolder(), "plugin*.ocb", count);
    auto& plugins = State().Constants.PluginConstantsTable;
    for (size_t i = 0; i < files.size(); ++i) {
        // The fraction counts files done: the 2nd of 4 files gives 0.5.
        window.SetStepFraction(static_cast<double>(i + 1) / static_cast<double>(files.size()));
        const std::string name = GetBareFileName(files[i]);
        PluginConstants* record = nullptr;
        // The match ignores letter case, and the last match wins.
        for (PluginConstants& plugin : plugins)
            if (platform::EqualsNoCase(plugin.Name, name)) record = &plugin;
        // A .ocb file without a matching plug-in is reported and skipped; the rest still load.
        if (!record) {
            ShowLoggedMessage("ERROR: missing " + name + ".script file", platform::MsgButtons::Ok,
                              platform::MsgIcon::Error);
            continue;
        }
        // Entries are appended; step 1-3 cleared the plug-in table, so a Reload adds no
        // duplicates.
        for (OcbEntry& entry : ParseOcbText(ReadWholeFile(files[i])))
            record->OcbEntries.push_back(std::move(entry));
    }
}

InitialiseResult InitialiseSteps(StartRun& run) {
    StartupWindow& window = run.window;
    TavrelState& state = State();
    // 1-3
    RemoveFile(ProgramFile(kProgramLogName));
    WriteProgramLog("'=============== INIZIALIZZA VALORI E VETTORI GLOBALI ====================");
    // On a Reload the previous contents survive in the StartRun copy.
    state.Constants.MnemonicConstantTable.clear();
    state.Constants.BuiltInConstants.ConstantLines.clear();
    state.Constants.PluginConstantsTable.clear();
    // The UI texts stay until the built-in constants replace them: a Reload may still ask the
    // open windows' questions before that.
    LoadNotices(ProgramFile(kNoticesFileName));
    WriteProgramLog("'=========== CARICARE PREFERENZE ==========================");
    CallHook(state.Hooks.ClearMarkbooks, "markbooks");
    // The window stays hidden during the steps; step 30 or EndProgram shows it.
    window.HideMainWindow();

    if (!ReadSettings(window)) return EndProgram(run, kNeverStarted, kExitStartRefused); // 4

    WriteProgramLog("'=========== SE COMPILA DA LINEA COMANDI =======================");
    if (const std::string refused = SettleCommandLine(); !refused.empty()) // 5
        return EndProgram(run, refused, kExitNoLevelEditorFolder);

    WriteProgramLog("'=========== INIZIALIZZA PER ENCODER WMV =====================");
    FillEncoderListDefaults(state.Settings); // 6

    WriteProgramLog("' =================== IMPOSTAZIONE CARTELLA TRLE ==============================");
    if (!SettleTrleFolder()) // 7-9
        return EndProgram(run, NoTrleFolderText(run), kExitNoLevelEditorFolder, kOnceFolderIsBack);

    WriteProgramLog("' ================== IMPOSTAZIONE CARTELLE TEMP TRLE ===============================");
    SettleTempFolders(); // 10

    WriteProgramLog("'============ INIZIALIZZA PLUGINS =====================");
    CallHook(state.Hooks.RegisterPluginMessage, "plug-in message");
    if (state.Hooks.ReadPluginDeclarations)
        state.Hooks.ReadPluginDeclarations(true);
    else
        WriteProgramLog("Nothing to do for: plug-in declarations");

    WriteProgramLog("'=========== DECOMPRIME FILE .RAR ===========================");
    AnalisiPrimaEsecuzione([&window](std::string_view text) { window.ShowStep(text); }); // 12

    WriteProgramLog("'=========== SPOSTA help_ButtonsWindow.txt =================");
    CopyButtonsHelp(); // 13

    window.ShowStep("Initialising global arrays in progress...");
    WriteProgramLog("'============ Initialise global arrays ===========================");
    // From here on a later InitialiseProgram counts as a Reload.
    state.InitialisationDone = true; // 14; the name tables are built into the program
    // Lets the window paint the step text.
    platform::Ui().DoEvents();

    ResetUiLanguages(); // 15

    window.ShowStep("Loading built-in Velquin_Constants file in progress..."); // 16
    // The message is empty because the log line already says why.
    if (!CaricaCostanti(state.Constants.BuiltInConstants, kConstantsFromBuiltIn)) {
        WriteProgramLog("ERROR trying to load costants file");
        return EndProgram(run, {}, kExitInternalError);
    }

    LoadPluginButtons(window);  // 17
    LoadPluginScripts(window);  // 18
    LoadPluginOcbFiles(window); // 19

    // Shared by steps 20 to 26.
    const StepFn step = [&window](std::string_view text) { window.ShowStep(text); };
    const ProgressFn progress = [&window](double fraction) { window.SetStepFraction(fraction); };
    LoadTranslationFile(step); // 20
    SettleTranslationLanguage(state.Settings.CurrentTrleFolder.Value());
    // The list and the font follow the language just settled.
    CallHook(state.Hooks.FillUiLanguageCombo, "UI language list");
    window.ApplyWindowFont();

    if (state.Hooks.FillPluginCombo) // 21
        state.Hooks.FillPluginCombo(state.Settings.CurrentPluginName.Value());
    else
        WriteProgramLog("Nothing to do for: plug-in list");

    CheckAppPathsEntry(); // 22

    std::string fatal;
    // `fatal` is filled by the step that failed.
    if (!BuildConstantTables(fatal, step, progress)) return EndProgram(run, fatal, kExitInternalError); // 23

    window.ShowStep("Set extra language texts"); // 24
    ApplyTranslatedTexts(progress);

    window.ShowStep("Building script command database..."); // 25: the name tables are constants

    window.ShowStep("Parsing new script commands in progress..."); // 26
    if (!BuildNewCommandTable(state.Constants.BuiltInConstants.NewCommandLines, state.NewCommands, fatal,
                              progress))
        return EndProgram(run, fatal, kExitInternalError);

    window.CloseSteps(); // 27
    // Stopped or Ended comes from EndProgram and ends the steps here.
    if (const InitialiseResult loaded = LoadFolderData(run); loaded != InitialiseResult::Completed)
        return loaded;

    // Installed only for an interactive start whose command line is not "-D", and only while no
    // hook is held, so a Reload never installs a second one.
    if (!state.Options.BuildMode && !platform::EqualsNoCase(TrimBlanks(state.CommandLine), "-D") &&
        state.Plugins.PluginHookHandle == 0) // 28
        CallHook(state.Hooks.InstallPluginHook, "plug-in message hook");

    window.LeggeVersioni(); // 29

    if (!state.Options.BuildMode) { // 30
        window.ShowMainWindow();
        if (state.Settings.OptionFlags & kOptionAlwaysOnTop) window.SetKeepOnTop(true);
        // Days since the last update check, logged truncated: 3.7 days logs 3.
        const double days = NowAsOleDate() - state.Settings.LastUpdateCheck;
        WriteProgramLog("Day from last update check: " +
                        std::to_string(static_cast<long long>(std::trunc(days))));
    } else {
        // A build does not show the window; the timer starts it.
        window.StartBuildTimer(); // 31
    }
    return InitialiseResult::Completed;
}

} // namespace

// `tavrel "C:\a\script.txt" -Log` gives `C:\a\script.txt`, untrimmed, at the closing quote.
// Without a closing quote it returns the trimmed text after the opening one; without any quote,
// the whole trimmed text.
std::string TextBetweenQuotes(std::string_view text) {
    std::string collected;
    bool quoteSeen = false;
    for (const char c : text) {
        if (c == '"') {
            if (quoteSeen) return collected;
            collected.clear();
            quoteSeen = true;
        } else {
            collected += c;
        }
    }
    return TrimBlanks(collected);
}

// Reads only -NoMsgBox; the other switches go into locals and are dropped.
void SettleMessageBoxSwitch() {
    TavrelState& state = State();
    bool log = false, noWait = false, concise = false;
    state.Options.NoMsgBox = false;
    ReadBuildSwitches(state.CommandLine, log, noWait, state.Options.NoMsgBox, concise);
    if (state.Options.NoMsgBox) SuppressAllMessageBoxes();
}

// Any occurrence of "script.txt", letter case ignored, makes the command line a build.
bool IsBuildCommandLine(std::string_view commandLine) {
    return platform::FindNoCase(commandLine, "script.txt") != std::string_view::npos;
}

// Splits at each single space and compares whole pieces, letter case ignored. Flags are only ever
// set, never cleared, so the caller resets them. Doubled or trailing spaces give empty pieces that
// match nothing.
void ReadBuildSwitches(std::string_view commandLine, bool& log, bool& noWait, bool& noMsgBox, bool& concise) {
    size_t start = 0;
    while (start <= commandLine.size()) {
        const size_t blank = commandLine.find(' ', start);
        const std::string_view piece = commandLine.substr(
            start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        if (platform::EqualsNoCase(piece, "-Log")) log = true;
        if (platform::EqualsNoCase(piece, "-NoWait")) noWait = true;
        if (platform::EqualsNoCase(piece, "-NoMsgBox")) noMsgBox = true;
        if (platform::EqualsNoCase(piece, "-Concise")) concise = true;
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
}

// "C:\TRLE\Script\script.txt" gives "C:\TRLE"; a script outside a Script folder gives its own
// folder. An empty or missing folder gives "".
std::string BuildTrleFolder(std::string_view scriptPath) {
    std::string folder = GetFileFolder(scriptPath);
    if (folder.empty() || !FolderExists(folder)) return {};
    if (EndsWithScriptFolder(folder)) folder = GetFileFolder(folder);
    return folder;
}

// A start line has exactly one '=' and "#START_TAG#" before it, letter case ignored; the tag is
// the text after it. Each following line joins that entry's text with CRLF until the next start
// line. Lines before the first start line are ignored.
std::vector<OcbEntry> ParseOcbText(std::string_view text) {
    std::vector<OcbEntry> entries;
    OcbEntry current;
    bool inEntry = false;
    const auto flush = [&] {
        // Entries with an empty tag are dropped.
        if (inEntry && !current.Tag.empty()) entries.push_back(current);
    };
    size_t start = 0;
    // A final "\n" adds no empty line, because `start` then equals the size.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        const size_t equals = line.find('=');
        const bool startLine = equals != std::string_view::npos &&
                               line.find('=', equals + 1) == std::string_view::npos &&
                               platform::EqualsNoCase(line.substr(0, equals), "#START_TAG#");
        if (startLine) {
            flush();
            current = OcbEntry{std::string(line.substr(equals + 1)), {}};
            inEntry = true;
        } else if (inEntry) {
            current.Text += std::string(line) + "\r\n";
        }
    }
    flush();
    return entries;
}

InitialiseResult InitialiseProgram(StartupWindow& window) {
    StartRun run{window, std::nullopt};
    // A Reload: the start that runs once more replaces tables that Tavrel works with.
    if (State().InitialisationDone) run.before = KeepStartTables();
    try {
        return InitialiseSteps(run);
    } catch (const std::exception& error) {
        const std::string message = std::string("ERROR in Tavrel Initialise: ") + error.what();
        // A build cannot go on with half a start: it ends with its reason.
        if (State().Options.BuildMode) return EndProgram(run, message, kExitInternalError);
        window.CloseSteps();
        // A Reload goes on with what Tavrel had; the first start with what it built so far.
        const bool reload = run.before.has_value();
        const std::string outcome = run.Outcome();
        run.PutBack();
        ShowLoggedMessage(reload ? message + "\r\n" + outcome : message, platform::MsgButtons::Ok,
                          platform::MsgIcon::Error);
        window.ShowMainWindow();
        // A first start returns Completed, so the window opens on whatever the steps built; a
        // Reload returns Stopped.
        return reload ? InitialiseResult::Stopped : InitialiseResult::Completed;
    }
}

void RunCommandLineBuild(StartupWindow& window) {
    TavrelState& state = State();
    window.CloseSteps();
    BuildOutcome outcome;
    // Without a build hook the run counts as an internal error.
    if (state.Hooks.RunBuild) {
        outcome = state.Hooks.RunBuild();
    } else {
        outcome.InternalError = true;
        ShowLoggedMessage("ERROR: this program has no script builder", platform::MsgButtons::Ok,
                          platform::MsgIcon::Error);
    }
    if (outcome.ErrorCount > 0)
        ShowLoggedMessage("Failed the compiling, there are " + std::to_string(outcome.ErrorCount) +
                              " errors\r\nLast error: \r\n\r\n" + outcome.LastErrorText,
                          platform::MsgButtons::Ok, platform::MsgIcon::Error);
    // The internal error takes precedence, then an unfinished build or one with errors, then
    // success.
    if (outcome.InternalError)
        state.Options.ExitCode = kExitInternalError;
    else if (!outcome.Completed || outcome.ErrorCount > 0)
        state.Options.ExitCode = kExitBuildFailed;
    else
        state.Options.ExitCode = kExitDone;
    // Puts back the folder the user had before the build, so the saved settings keep it.
    if (state.Options.BuildMode)
        StoreSettingsText(state.Settings.CurrentTrleFolder, state.Options.SavedTrleFolder);
    state.Options.LogToFile = false;
    if (state.Hooks.CloseBuildWindow) state.Hooks.CloseBuildWindow();
    window.UnloadMainWindow();
}

// Saves the notices, removes the plug-in hook if one is held, then writes the settings file.
void TerminateProgram() {
    TavrelState& state = State();
    SaveNotices(ProgramFile(kNoticesFileName));
    WriteProgramLog("Terminate program");
    if (state.Plugins.PluginHookHandle != 0) {
        CallHook(state.Hooks.RemovePluginHook, "plug-in message hook");
        state.Plugins.PluginHookHandle = 0;
    }
    // With no folder listed the settings file is left as it was.
    if (state.Settings.TrleFolderCount == 0) return;
    WriteProgramLog("Save the preferences");
    std::string error;
    // A failed write is shown to the user; the program ends anyway.
    if (!WriteProgramSettings(state.Settings, SettingsFilePath(), nullptr, &error))
        ShowLoggedMessage(error, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

} // namespace tavrel
