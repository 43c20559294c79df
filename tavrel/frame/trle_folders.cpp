/*
 * Checks and remembers level-editor folders in the program settings, offers to create a folder's
 * missing standard subfolders, builds the script editor's syntax-line lists, and loads a folder's
 * data. LoadTrleFolderData reads State().Settings for the current folder and fills State().Syntax,
 * objects.h and the sound and script views in a fixed order. The parts built apart from the frame
 * are reached through State().Hooks, and a hook that is not set is only logged.
 * TrleFolderFileProblem checks the same two files in the same order as the load.
 */
#include "tavrel/frame/trle_folders.h"

#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/frame_message.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/tavrel_state.h"

#include <algorithm>

namespace tavrel {

namespace {

std::string FirstLine(std::string_view text) {
    // When there is no CRLF, find gives npos and substr keeps the whole text: "A\r\nB" gives "A",
    // and "A" gives "A".
    const size_t end = text.find("\r\n");
    return std::string(text.substr(0, end));
}

// Appends the syntax lines of a help file of the program folder.
void AddHelpSyntax(const std::string& helpFileName, std::vector<SyntaxEntry>& list) {
    const auto& read = State().Hooks.ReadHelpEntries;
    if (!read) {
        WriteProgramLog("No help-file reader: syntax lines of " + helpFileName + " skipped");
        return;
    }
    std::vector<HelpEntry> entries;
    // False means the help file is missing and the reader reported it, so the list keeps what it
    // had.
    if (!read(helpFileName, entries)) return;
    for (const HelpEntry& entry : entries)
        list.push_back({TrimBlanks(entry.Tag), FirstLine(TrimBlanks(entry.Text)), {}});
}

// The files of a level-editor folder that loading it needs.
std::string SoundsTxtPath(std::string_view folder) {
    return JoinPath(JoinPath(JoinPath(folder, "sound"), "LevelSFX Creator"), "sounds.txt");
}
std::string ScriptTxtPath(std::string_view folder) {
    return JoinPath(JoinPath(folder, "script"), "script.txt");
}

// Calls an optional hook, or notes in the log that the step has nothing to do yet.
template <typename Hook, typename... Args>
void CallHook(const Hook& hook, std::string_view what, Args&&... args) {
    // An empty std::function throws when called, so an unset step is logged instead.
    if (hook)
        hook(std::forward<Args>(args)...);
    else
        WriteProgramLog("Nothing to do for: " + std::string(what));
}

} // namespace

bool IsTrleFolder(std::string_view folder) {
    WriteProgramLog("Check for trle folder ---------");
    bool valid = false;
    std::string verdict;
    // tomb4.exe is checked first; the data subfolder is looked at only when the exe exists.
    if (!FileExists(JoinPath(folder, "tomb4.exe"))) {
        verdict = "Missing tomb4.exe program. It's not a valid trle folder";
    } else if (FolderExists(JoinPath(folder, "data"))) {
        verdict = "It looks a valid trle folder";
        valid = true;
    } else {
        verdict = "Missing subfolder 'data'. It's not a valid trle folder";
    }
    WriteProgramLog("\t" + verdict);
    return valid;
}

bool AddTrleFolder() {
    const std::string chosen = ChooseFolder("Select TRLE folder");
    if (chosen.empty()) return false;
    if (!IsTrleFolder(chosen)) {
        ShowFrameMessage("ERROR: folder you selected is not a standard TRLE folder");
        return false;
    }
    ProgramSettings& settings = State().Settings;
    // Storing the current folder comes first, so a text that cannot be stored leaves the list and
    // index as they were.
    if (!StoreSettingsText(settings.CurrentTrleFolder, chosen)) return false;
    const int32_t count = std::clamp(settings.TrleFolderCount, 0, kMaxTrleFolders);
    for (int32_t i = 0; i < count; ++i) {
        // The comparison ignores case, so a folder already listed only moves the current index and
        // takes no new slot.
        if (platform::EqualsNoCase(settings.TrleFolders[static_cast<size_t>(i)].Value(), chosen)) {
            ShowFrameMessage("Current trle folder was already present in settings");
            settings.CurrentTrleIndex = i;
            return true;
        }
    }
    // With 3 folders listed, the new one goes to slot 3 and the count becomes 4; a full list
    // overwrites slot 0 and keeps its count.
    const int32_t slot = count < kMaxTrleFolders ? count : 0;
    settings.TrleFolders[static_cast<size_t>(slot)].Set(chosen); // fits: CurrentTrleFolder took it
    settings.CurrentTrleIndex = slot;
    if (count < kMaxTrleFolders) settings.TrleFolderCount = count + 1;
    return true;
}

void CheckTrleSubfolders(std::string_view newFolder, std::string& previousFolder) {
    const ProgramSettings& settings = State().Settings;
    // A previous folder that is gone is replaced by the first listed folder that exists and is not
    // the new one; when there is none, the result is empty and nothing is copied.
    if (!FolderExists(previousFolder)) {
        std::string replacement;
        const int32_t count = std::clamp(settings.TrleFolderCount, 0, kMaxTrleFolders);
        for (int32_t i = 0; i < count; ++i) {
            const std::string slot = settings.TrleFolders[static_cast<size_t>(i)].Value();
            if (!platform::EqualsNoCase(slot, newFolder) && FolderExists(slot)) {
                replacement = slot;
                break;
            }
        }
        previousFolder = replacement;
    }
    for (std::string_view sub : kTrleSubfolders) {
        // Each subfolder text begins with a backslash, so plain concatenation gives "C:\trle" +
        // "\script" = "C:\trle\script".
        const std::string target = std::string(newFolder) + std::string(sub);
        if (FolderExists(target)) continue;
        const auto answer = AskFrameQuestion(GetUiText(599, newFolder, sub), platform::MsgButtons::YesNo,
                                             platform::MsgIcon::Question, platform::MsgResult::No);
        // No is the default answer, and any answer but Yes leaves that subfolder missing.
        if (answer != platform::MsgResult::Yes) continue;
        if (!MakeFolder(target)) {
            ShowFrameMessage("ERROR: cann't create folder: " + target);
            continue;
        }
        const std::string source = previousFolder.empty() ? std::string() : previousFolder + std::string(sub);
        // The new subfolder is filled only when the matching subfolder of the previous folder
        // exists.
        if (!source.empty() && FolderExists(source)) CopiaTutti(source, target, true, "*");
    }
}

std::vector<SyntaxEntry> ConstantSyntaxEntries() {
    std::vector<SyntaxEntry> entries;
    for (const MnemonicConstant& constant : State().Constants.MnemonicConstantTable) {
        if (constant.Description.empty()) continue;
        if (!platform::StartsWithNoCase(constant.Name, "CUST_") &&
            !platform::StartsWithNoCase(constant.Name, "ADD_") &&
            !platform::StartsWithNoCase(constant.Name, "PARAM_"))
            continue;
        const size_t at = platform::FindNoCase(constant.Description, "Syntax:");
        if (at == std::string::npos) continue;
        // The line runs from "Syntax:" to the next CRLF, or to the end: "Adds\r\nSyntax:
        // F(a)\r\nx" gives "Syntax: F(a)".
        const size_t end = constant.Description.find("\r\n", at);
        entries.push_back(
            {{}, constant.Description.substr(at, end == std::string::npos ? end : end - at), constant.Name});
    }
    return entries;
}

bool LoadTrleFolderData() {
    TavrelState& state = State();
    const std::string folder = state.Settings.CurrentTrleFolder.Value();
    // The engine files are brought up to date before anything of the folder is read.
    UpdateTrleEngineFiles(folder);

    // The new-command list starts from the constants' lines and gets the help file's lines
    // appended; the old-command list is emptied first.
    state.Syntax.NewCommandSyntaxList = ConstantSyntaxEntries();
    AddHelpSyntax("help_new_script_command.txt", state.Syntax.NewCommandSyntaxList);
    state.Syntax.OldCommandSyntaxList.clear();
    AddHelpSyntax("help_old_script_command.txt", state.Syntax.OldCommandSyntaxList);

    // This is set before the file checks, so a load that fails still names this folder.
    state.LoadedTrleFolder = folder;
    ReadObjectsH(JoinPath(folder, "objects.h"));

    const std::string sounds = SoundsTxtPath(folder);
    bool missing = false;
    // A non-empty problem means failure, and missing tells a file not found apart from one that
    // could not be read.
    if (const std::string problem = FileReadProblem(sounds, missing); !problem.empty()) {
        ShowFrameMessage(missing ? "ERROR: cann't find file: " + sounds
                                 : "ERROR: cann't read file: " + sounds + ": " + problem);
        return false;
    }
    // These hooks run only after the sound list passed its check; a failure returns before the
    // folder list or the editors change.
    CallHook(state.Hooks.ReadSoundsTxt, "sound list", sounds);
    CallHook(state.Hooks.FillTrleFolderCombo, "level-editor folder list");
    CallHook(state.Hooks.SetReferenceListExtent, "reference list width", 1024);
    const std::string script = ScriptTxtPath(folder);
    if (const std::string problem = FileReadProblem(script, missing); !problem.empty()) {
        ShowFrameMessage(missing ? "Can't find script.txt file in: " + script
                                 : "ERROR: cann't read file: " + script + ": " + problem);
        return false;
    }
    // The script opens only after both files passed their checks, and the language list comes
    // last.
    CallHook(state.Hooks.OpenScriptFile, "script editor", script);
    CallHook(state.Hooks.LoadLanguageList, "language list");
    return true;
}

std::string TrleFolderFileProblem(std::string_view folder) {
    // Sounds come before the script, as in LoadTrleFolderData, and the first problem found is the
    // one returned.
    for (const std::string& file : {SoundsTxtPath(folder), ScriptTxtPath(folder)}) {
        bool missing = false;
        if (const std::string problem = FileReadProblem(file, missing); !problem.empty())
            return missing ? "missing file " + file : "cann't read file " + file + ": " + problem;
    }
    return {};
}

} // namespace tavrel
