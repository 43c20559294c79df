/*
 * Connects the builder to start-up. It installs the script and language writers into the build
 * context and sets hooks for a command-line build and for closing its log window. The build hook
 * clears the messages, runs the full build, then counts its error messages.
 */
#include "tavrel/builder/command_line_build.h"

#include "tavrel/builder/build_context.h"
#include "tavrel/builder/build_driver.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/builder/language_dat_writer.h"
#include "tavrel/builder/script_dat_writer.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

void InstallBuildWriters() {
    BuildContext& context = BuildState();
    context.WriteScriptDat = [](const std::string& path) { return WriteScriptDat(path); };
    context.WriteLanguageDat = [](const std::string& path) { return WriteLanguageDat(path); };
}

BuildOutcome RunBuildForCommandLine() {
    BuildContext& context = BuildState();
    // Emptied first, so the count below covers only this build's messages.
    context.BuildMessageList.clear();
    context.MessageCursor = 0;
    CompilaTutto(true);
    BuildOutcome outcome;
    outcome.Completed = context.BuildCompleted;
    outcome.InternalError = context.BuildInternalError;
    // Warnings are skipped. With three errors, ErrorCount ends at 3 and LastErrorText holds the
    // third one's text.
    for (const BuildMessage& message : context.BuildMessageList) {
        if (!message.IsError) continue;
        ++outcome.ErrorCount;
        outcome.LastErrorText = message.Text;
    }
    // A build never stops in silence: an end without any error still names its reason.
    if (!outcome.Completed && outcome.ErrorCount == 0) {
        outcome.ErrorCount = 1;
        outcome.LastErrorText = "ERROR: the build stopped before its end (see the log)";
        // Also logged as a build message, so the log names the reason too.
        AddBuildMessage(-1, true, outcome.LastErrorText, "");
    }
    return outcome;
}

void InstallBuilder() {
    InstallBuildWriters();
    StartupHooks& hooks = State().Hooks;
    hooks.RunBuild = [] { return RunBuildForCommandLine(); };
    hooks.CloseBuildWindow = [] { CloseBuildWindow(); };
}

} // namespace tavrel
