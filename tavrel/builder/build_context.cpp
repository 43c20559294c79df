#include "tavrel/builder/build_context.h"

#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

namespace {
BuildContext* g_context = nullptr;
} // namespace

BuildContext& BuildState() {
    if (g_context == nullptr) {
        static BuildContext programContext;
        g_context = &programContext;
    }
    return *g_context;
}

BuildContextScope::BuildContextScope() : own_(new BuildContext), previous_(&BuildState()) {
    g_context = own_;
}

BuildContextScope::~BuildContextScope() {
    g_context = previous_;
    delete own_;
}

void AddBuildMessage(int32_t line, bool isError, std::string_view text, std::string_view lineText) {
    BuildContext& context = BuildState();
    context.BuildMessageList.push_back(
        {line, isError, std::string(text), std::string(lineText), context.CurrentSourceFile});
    AddCompileLogLine(text);
    // Nobody reads the build window of a run without message boxes; its errors reach whoever
    // started it through the failure message at the end, its warnings only here.
    if (!isError && State().Options.NoMsgBox) EchoUnattended(text);
    // A warning or an error is in the file at once, whatever becomes of the build after it.
    FlushCompilerLog();
}

void AddCompileLogLine(std::string_view text, bool replaceLast) {
    BuildContext& context = BuildState();
    context.BuildLogText.append(text);
    context.BuildLogText.append("\r\n");
    if (State().Options.LogToFile) AppendCompilerLog(text);
    if (context.LogView != nullptr) context.LogView->AddLogLine(text, replaceLast);
}

void TraceLine(std::string_view) {}

} // namespace tavrel
