#include "tavrel/builder/build_driver.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/script_parser.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/trle_folders.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

namespace {

struct RememberedLanguage {
    std::string Source;
    int32_t StringCount = 0;
};

// Copies a built file into the level-editor folder as a save would write it: a file there keeps
// its content until the copy replaces it, under every name of it, and keeps its mode; a read-only
// one is refused. "" on success, else the reason.
std::string CopyBuiltFile(const std::string& source, const std::string& target) {
    std::string error;
    if (platform::CopyFileKeepingMode(source, target, &error)) return {};
    return error.empty() ? "the copy failed" : error;
}

// The main language of the build: the one chosen, else the one of the command line.
std::string MainLanguageName(const BuildContext& context) {
    return context.SelectedMainLanguage.empty() ? State().CommandLine : context.SelectedMainLanguage;
}

// Steps 3 to 13 of a build; false when the build ends before its copies (the end wait follows
// only some of these ends, told by `wait`).
void RunBuild(const std::string& trle, bool& wait) {
    const CompilerLogBurst manyLines;
    BuildContext& context = BuildState();
    const std::string scriptFolder = JoinPath(trle, "script");
    wait = false;

    // Old built files go only from a real level-editor folder: a wrong folder loses nothing.
    const bool levelEditorFolder = IsTrleFolder(trle);
    AddCompileLogLine("Remove old .dat files from folder: " + scriptFolder);
    if (levelEditorFolder) DeleteFolderFiles(scriptFolder, "*.dat");
    const std::string scriptPath = JoinPath(scriptFolder, "SCRIPT.TXT");
    AddCompileLogLine("Remove old language.dat file from base trle folder: " + trle);
    if (levelEditorFolder) {
        // Only the built file of a language of the script goes (the script is not parsed yet, so
        // its File= lines are read as the Strings tab reads them): a file of a plug-in or of the
        // user that happens to end in ".dat" stays, even beside a text file of the same name.
        std::vector<std::string> languages, refused;
        ListLanguagePaths(scriptPath, languages, refused);
        const auto isLanguage = [&languages](const std::string& file) {
            return std::any_of(languages.begin(), languages.end(), [&file](const std::string& language) {
                return platform::EqualsNoCase(GetBareFileName(language), GetBareFileName(file));
            });
        };
        // The main language's file is replaced by its copy at the end, not deleted before: until
        // then it keeps its content, and the copy reaches every name of it and keeps its mode.
        const std::string mainBare = PlainFileName(MainLanguageName(context));
        long count = 0;
        for (const std::string& file : ListFiles(trle, "*.dat", count)) {
            if (platform::EqualsNoCase(GetFileName(file), "script.dat") || !isLanguage(file) ||
                platform::EqualsNoCase(GetBareFileName(file), mainBare))
                continue;
            AddCompileLogLine("      Remove: " + GetFileName(file));
            // A file the user made read-only is refused, as a save refuses it. What stays is named
            // among the build's messages (with no script line to go to), not only in its log.
            std::string why;
            if (!platform::ReadOnlyRefusal(file).empty())
                why = "the file is read-only";
            else if (!RemoveFile(file))
                why = std::strerror(errno);
            if (why.empty()) continue;
            AddCompileLogLine("      Cannot remove: " + GetFileName(file) + " (" + why + ")");
            const std::string keptSource = std::exchange(context.CurrentSourceFile, std::string());
            AddBuildMessage(-1, false,
                            "WARNING: the old language file " + file + " stays as it was (" + why + ")", "");
            context.CurrentSourceFile = keptSource;
        }
    }

    if (!ParseScriptTxt(scriptPath)) return;
    if (!context.WriteScriptDat) {
        AddBuildMessage(-1, true,
                        "ERROR: script.dat cann't be written: this program has no script.dat writer", "");
        return;
    }
    if (!context.WriteScriptDat(ReplaceExtension(scriptPath, ".DAT"))) return;

    AddCompileLogLine("SAVE LANGUAGES.DAT ...");
    const std::vector<ExtraString> firstExtras = context.CurrentLanguage.ExtraStrings;

    wait = true;
    std::string mainName = MainLanguageName(context);
    if (context.SelectedMainLanguage.empty()) {
        WriteProgramLog("Performing standalone: using the main language of command line: " + mainName);
        const std::string mainSource = JoinPath(scriptFolder, PlainFileName(mainName) + ".txt");
        if (!FileExists(mainSource)) {
            WriteProgramLog("ERROR: missing source language file: " + mainSource);
            AddBuildMessage(-1, false, GetUiText(249), "");
            return;
        }
    }
    const std::string mainTarget = JoinPath(trle, PlainFileName(mainName) + ".dat");

    std::vector<RememberedLanguage> built;
    for (const std::string& name : context.Script.LanguageFiles) {
        const std::string source = JoinPath(scriptFolder, LanguageFileName(name));
        const std::string target = ReplaceExtension(source, ".DAT");
        AddCompileLogLine("\tSaving: " + target);
        if (!FileExists(source)) {
            AddBuildMessage(0, false, GetUiText(250, GetFileName(source)), name);
            continue;
        }
        if (!ReadLanguageTxt(source)) continue;
        const std::string bare = GetBareFileName(source);
        if (platform::EqualsNoCase(bare, GetBareFileName(mainName)) &&
            !platform::EqualsNoCase(bare, "english")) {
            for (const ExtraString& extra : firstExtras) {
                bool present = false;
                for (const ExtraString& own : context.CurrentLanguage.ExtraStrings)
                    present = present || own.Id == extra.Id;
                if (!present) {
                    AddBuildMessage(-1, true,
                                    GetUiText(251, GetFileName(source), std::to_string(extra.Id), extra.Text),
                                    "");
                    return;
                }
            }
        }
        if (!context.WriteLanguageDat) {
            AddBuildMessage(-1, true,
                            "ERROR: " + GetFileName(target) +
                                " cann't be written: this program has no language .dat writer",
                            "");
            return;
        }
        if (context.WriteLanguageDat(target)) built.push_back({source, context.CurrentLanguage.StringCount});
    }
    for (size_t i = 1; i < built.size(); ++i) {
        if (built[i].StringCount == built[0].StringCount) continue;
        AddBuildMessage(-1, false,
                        GetUiText(252, GetFileName(built[0].Source), std::to_string(built[0].StringCount),
                                  GetFileName(built[i].Source), std::to_string(built[i].StringCount)),
                        "");
    }

    const std::string scriptDatTarget = JoinPath(trle, "script.dat");
    if (const std::string why = CopyBuiltFile(JoinPath(scriptFolder, "script.dat"), scriptDatTarget);
        why.empty())
        AddCompileLogLine("Created: " + scriptDatTarget);
    else
        AddBuildMessage(-1, true, GetUiText(253) + trle + " (" + why + ")", "");
    if (const std::string why = CopyBuiltFile(JoinPath(scriptFolder, GetFileName(mainTarget)), mainTarget);
        why.empty())
        AddCompileLogLine("Created: " + mainTarget);
    else
        AddBuildMessage(-1, true, GetUiText(254, GetFileName(mainTarget)) + trle + " (" + why + ")", "");

    AddCompileLogLine("******** " + GetUiText(255) + " ********");
    WriteProgramLog("Completed compilation");
    context.BuildCompleted = true;
}

} // namespace

void CompilaTutto(bool waitForEsc) {
    BuildContext& context = BuildState();
    try {
        context.BuildLogText.clear();
        // A large project logs megabytes: room made at once spares the copies of a growing text
        // (pages of the room that are never written cost nothing).
        context.BuildLogText.reserve(8 << 20);
        context.BuildCompleted = context.BuildInternalError = false;
        if (State().Options.LogToFile) AppendCompilerLog("**** START COMPILING ****");
        OpenBuildWindow();
        bool wait = false;
        RunBuild(TrimBlanks(State().Settings.CurrentTrleFolder.Value()), wait);
        if (!wait || !waitForEsc || State().Options.NoWait) return;
        // Nothing could end the wait without a window to press Esc in.
        if (context.LogView == nullptr) return;
        WriteProgramLog("Wait the escape key");
        context.EscPressed = false;
        AddCompileLogLine("PRESS [ESC] KEY TO CLOSE THE WINDOW ...");
        // Sleeps until the window has something to do: the wait may last for hours.
        while (!context.EscPressed && context.LogView != nullptr) platform::Ui().WaitForEvents();
    } catch (const std::exception& failure) {
        WriteProgramLog(std::string("Error in  CompilaTutto(): ") + failure.what());
        ShowLoggedMessage(std::string("Internal error: ") + failure.what(), platform::MsgButtons::Ok,
                          platform::MsgIcon::Error);
        context.EscPressed = true;
        context.BuildInternalError = true;
    }
}

} // namespace tavrel
