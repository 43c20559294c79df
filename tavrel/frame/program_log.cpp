#include "tavrel/frame/program_log.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"

#include <fstream>
#include <iostream>

namespace tavrel {

namespace {

constexpr std::string_view kApplicationTitle = "Tavrel";

// Opens, appends one line and closes.
bool AppendLine(const std::string& path, std::string_view prefix, std::string_view text) {
    std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::app);
    if (!out) return false;
    out << prefix << text << "\r\n";
    out.close();
    return !out.fail();
}

} // namespace

std::string ProgramLogPath() {
    return JoinPath(platform::ProgramFolder(), kProgramLogName);
}

std::string CompilerLogPath() {
    const std::string folder = State().Settings.CurrentTrleFolder.Value();
    // Without a folder the name alone would land in the root of the drive.
    if (folder.empty()) return {};
    return JoinPath(folder, kCompilerLogName);
}

bool WriteProgramLog(std::string_view text) {
    const bool written = AppendLine(ProgramLogPath(), "              ", text);
    if (State().Options.LogToFile) AppendCompilerLog(text);
    return written;
}

bool AppendCompilerLog(std::string_view text) {
    if (!State().Options.LogToFile) return true;
    const std::string path = CompilerLogPath();
    if (path.empty()) return false;
    return AppendLine(path, {}, text);
}

void DeleteCompilerLog() {
    const std::string path = CompilerLogPath();
    if (path.empty() || RemoveFile(path)) return;
    ShowLoggedMessage("Failed to delete previous log file", platform::MsgButtons::Ok);
    RemoveFile(path);
}

void ShowLoggedMessage(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon) {
    if (State().Options.NoMsgBox) {
        ReportUnattended(text);
        return;
    }
    if (State().Options.LogToFile) AppendCompilerLog(text);
    platform::Ui().Message(text, buttons, icon, kApplicationTitle);
}

void ReportUnattended(std::string_view text) {
    AppendCompilerLog(text); // with "-Log" only
    // Straight into log.txt: WriteProgramLog would repeat the text in the compiler log.
    AppendLine(ProgramLogPath(), "              ", text);
    std::string plain;
    for (const char c : text)
        if (c != '\r') plain += c;
    std::cerr << "tavrel: " << plain << '\n' << std::flush;
}

} // namespace tavrel
