/*
 * Collects the doctor's findings into info, error and warning texts, and ORs each finding's flags
 * into one mask. RunDoctorAnalysis builds a DoctorRun from inputs that CurrentDoctorInputs can
 * read from the shared state. It then runs the check stages in a fixed order and assembles the
 * report, adding suggestions chosen by the flag mask. When a stage throws DoctorFailure or runs
 * out of memory, the run returns the info gathered so far together with the status of the stage
 * that failed.
 */
#include "tavrel/plugins/doctor_report.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "shared/ole_date.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/doctor_stages.h"
#include "tavrel/plugins/plugin_declarations.h"

#include <ctime>
#include <new>

namespace tavrel {

namespace {

// Every line ends in CR LF, including the banners and the section ends.
constexpr std::string_view kLineEnd = "\r\n";

std::string Banner(size_t before, std::string_view title, size_t after) {
    return std::string(before, '=') + std::string(title) + std::string(after, '=') + std::string(kLineEnd);
}

void AddLine(std::string& text, std::string_view line) {
    text += line;
    text += kLineEnd;
}

} // namespace

void DoctorReport::Info(std::string_view line) {
    AddLine(InfoText, line);
}

// Flags accumulate with OR, so one finding never clears another.
void DoctorReport::Error(std::string_view line, uint32_t flags) {
    AddLine(ErrorText, line);
    FindingFlags |= flags;
}

void DoctorReport::Warning(std::string_view line, uint32_t flags) {
    AddLine(WarningText, line);
    FindingFlags |= flags;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

size_t WindowsPathLength(std::string_view path) {
    return platform::WindowsPath(path).size();
}

void DoctorRun::SetStatus(std::string_view status) {
    Status = status;
    // The status is kept even without a view, so an exception break can still name the stage.
    if (View.SetStatus) View.SetStatus(Status);
}

void DoctorRun::Progress(double total, double part) const {
    if (View.SetProgress) View.SetProgress(total, part);
}

// Reaches the caller only with the file's bytes. A failed read throws DoctorFailure, which
// RunDoctorAnalysis turns into the exception-break text.
std::string DoctorRun::ReadOrFail(std::string_view path) const {
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes)) throw DoctorFailure{};
    return bytes;
}

DoctorInputs CurrentDoctorInputs() {
    const TavrelState& state = State();
    DoctorInputs inputs;
    inputs.TrleFolder = TrimBlanks(state.Settings.CurrentTrleFolder.Value());
    inputs.ProgramFolder = platform::ProgramFolder();
    inputs.WadMergerPath = TrimBlanks(state.Settings.WadMergerPath.Value());
    inputs.ProgramVersion = state.InstalledProgramVersion;
    // Uses the frame's hook when one is set, and otherwise reads the declarations from the script
    // file.
    inputs.ReadDeclarations = [] {
        if (State().Hooks.ReadPluginDeclarations)
            State().Hooks.ReadPluginDeclarations(false);
        else
            ReadPluginDeclarations(DeclarationSource::ScriptFile);
    };
    inputs.DateTime = OleDateText(ToOleDate(std::time(nullptr)));
    // The programs are told they run on Windows 10; the report also names the real system.
    inputs.SystemName = GetWindowsName();
    const std::string system = platform::SystemName();
    if (!system.empty()) inputs.SystemName += " (" + system + ")";
    inputs.QueryVolume = [](std::string_view path, platform::PathVolume& volume) {
        return platform::QueryPathVolume(path, volume);
    };
    return inputs;
}

std::string DoctorSuggestions(const DoctorReport& report, std::string_view programFolder,
                              std::string_view wadMergerPath) {
    // Suggestions 594 and 595 get this folder as their first text.
    const std::string zarnak = JoinPath(programFolder, "Zarnak");
    struct Suggestion {
        uint32_t Mask;
        int32_t Text;
        std::string First;
    };
    // A row's suggestion is added when any flag in its mask is set. The rows' order is the order
    // of the output lines.
    const Suggestion table[] = {
        {0x238, 306, ""},
        {doctor_flag::kOldWadMerger, 631, JoinPath(programFolder, "Tools")},
        {doctor_flag::kProgramFileMissing, 307, ""},
        {doctor_flag::kProjectWithoutHeader, 308, ""},
        {doctor_flag::kObjectsDatMissing | doctor_flag::kObjectsDatOld, 309, ""},
        {doctor_flag::kTrleFileMissing | doctor_flag::kGameWithoutEngine, 310, ""},
        {doctor_flag::kOldAnimatedTextures, 311, ""},
        {doctor_flag::kBadTailCopy | doctor_flag::kAbnormalTailSize, 312, ""},
        {0xC00, 313, ""},
        {doctor_flag::kScriptDatWithoutHeader, 551, ""},
        {doctor_flag::kGameOldRelease, 594, zarnak},
        {doctor_flag::kGameModified, 595, zarnak},
        {doctor_flag::kPluginDllMissing, 632, report.DllProblemNames},
        {doctor_flag::kPluginNotRegistered, 633, report.TriggerProblemNames},
    };
    std::string lines;
    for (const Suggestion& s : table) {
        if ((report.FindingFlags & s.Mask) == 0) continue;
        // 631 names the Wad Merger folder as its second text.
        const std::string second = s.Text == 631 ? GetFileFolder(TrimBlanks(wadMergerPath)) : std::string();
        AddLine(lines, GetUiText(s.Text, s.First, second));
    }
    return lines;
}

std::string AssembleDoctorReport(const DoctorReport& report, std::string_view suggestions) {
    std::string text = report.InfoText;
    text += kLineEnd;
    // Each banner is 98 characters wide. For example, 41 + 17 (" DETECTED ERRORS ") + 40 makes 98,
    // the same width as the plug-in table.
    text += Banner(41, " DETECTED ERRORS ", 40);
    // A section of lines ends with an empty line; the "none" lines do not.
    const auto section = [&text](const std::string& lines, std::string_view none) {
        text += lines.empty() ? std::string(none) : lines;
        text += kLineEnd;
    };
    section(report.ErrorText, "NO ERROR");
    text += Banner(44, " WARNINGS ", 44);
    section(report.WarningText, "NO WARNING");
    if (!suggestions.empty()) {
        text += Banner(42, " SUGGESTIONS ", 43);
        text += suggestions;
        text += kLineEnd;
    }
    return text;
}

std::string RunDoctorAnalysis(const DoctorInputs& inputs, const DoctorView& view) {
    DoctorRun run(inputs, view);
    // Gives the info lines gathered so far, plus the status of the stage that was running when the
    // exception was thrown.
    const auto broken = [&run] {
        return run.Report.InfoText + std::string(kLineEnd) +
               "EXCEPTION BREAK during operation: " + Quoted(run.Status) + std::string(kLineEnd);
    };
    try {
        // Order matters here: ChooseAndCheckProject sets run.Project and the project bytes that
        // CheckProjectQVHeader reads.
        if (inputs.ReadDeclarations) inputs.ReadDeclarations();
        AddInstallationLines(run);
        CheckGameAndWadMerger(run);
        CheckWasPaths(run);
        CheckFolderOverlap(run);
        ChooseAndCheckProject(run);
        CheckProjectQVHeader(run);
        CheckCriticalFiles(run);
        CheckScriptDatHeader(run);
        CheckPlugins(run);
    } catch (const DoctorFailure&) {
        return broken();
    } catch (const std::bad_alloc&) {
        return broken();
    }
    // Suggestions are built from the final flags, after every stage has run.
    return AssembleDoctorReport(run.Report,
                                DoctorSuggestions(run.Report, inputs.ProgramFolder, inputs.WadMergerPath));
}

} // namespace tavrel
