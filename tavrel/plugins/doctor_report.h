#pragma once
// The doctor: one analysis of the installation (program folder, level-editor folder, game
// executable, Wad Merger, critical files, script.dat), of the newest level-editor project and of
// the plug-ins, written as one plain-text report: information lines and the plug-in table, then
// the detected errors, the warnings and the suggestions that the findings select.
//
// Plain C++: the window gives the status line and the progress bar as callbacks. Missing files
// are findings; a file that is there but cannot be read, or data the analysis cannot go on
// with, ends the analysis with a report that names the stage in progress.
#include "platform/system_info.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// FindingFlags: one bit per kind of finding.
namespace doctor_flag {
inline constexpr uint32_t kProgramFileMissing = 0x1;
inline constexpr uint32_t kTrleFileMissing = 0x2;
inline constexpr uint32_t kOldAnimatedTextures = 0x4;
inline constexpr uint32_t kLongWadPath = 0x20;
inline constexpr uint32_t kGameWithoutEngine = 0x40;
inline constexpr uint32_t kObjectsDatMissing = 0x80;
inline constexpr uint32_t kObjectsDatOld = 0x100;
inline constexpr uint32_t kLongWasPath = 0x200;
inline constexpr uint32_t kBadWadPath = 0x400;
inline constexpr uint32_t kScriptDatWithoutHeader = 0x1000;
inline constexpr uint32_t kBadTailCopy = 0x2000;
inline constexpr uint32_t kAbnormalTailSize = 0x4000;
inline constexpr uint32_t kProjectWithoutHeader = 0x8000;
inline constexpr uint32_t kGameModified = 0x10000;
inline constexpr uint32_t kGameOldRelease = 0x20000;
inline constexpr uint32_t kOldWadMerger = 0x40000;
inline constexpr uint32_t kPluginDllMissing = 0x80000;
inline constexpr uint32_t kPluginNotRegistered = 0x100000;
} // namespace doctor_flag

// The state of one analysis. Every line ends with CR LF.
struct DoctorReport {
    std::string InfoText;
    std::string ErrorText;
    std::string WarningText;
    uint32_t FindingFlags = 0;
    std::string DllProblemNames;     // joined by ", "
    std::string TriggerProblemNames; // joined by ", "

    void Info(std::string_view line);
    void Error(std::string_view line, uint32_t flags = 0);
    void Warning(std::string_view line, uint32_t flags = 0);
};

// What an analysis examines, and the facts of the running system that tests fix.
struct DoctorInputs {
    std::string TrleFolder;     // the current level-editor folder, trimmed
    std::string ProgramFolder;  // the program folder
    std::string WadMergerPath;  // the Wad Merger program, trimmed ("" when not set)
    std::string ChosenProject;  // the project caption of the window: a path, or a hint in "[...]"
    std::string ProgramVersion; // the program's version as the main window shows it
    // Reads the plug-in declarations of the script open in the editor.
    std::function<void()> ReadDeclarations;
    std::string DateTime;   // now, as dates are shown
    std::string SystemName; // the Windows the programs are told, and the real system
    std::function<bool(std::string_view path, platform::PathVolume& volume)> QueryVolume;
};

// The inputs of the running program: its settings and state, the clock and the system.
DoctorInputs CurrentDoctorInputs();

// Where an analysis shows how far it is; either may be empty.
struct DoctorView {
    std::function<void(std::string_view status)> SetStatus;
    std::function<void(double total, double part)> SetProgress;
};

// Runs every stage and returns the report.
std::string RunDoctorAnalysis(const DoctorInputs& inputs, const DoctorView& view = {});

// The suggestion lines that the findings select, each once, in the table's order.
std::string DoctorSuggestions(const DoctorReport& report, std::string_view programFolder,
                              std::string_view wadMergerPath);
// The report: the head, the errors, the warnings and, when there are any, the suggestions.
std::string AssembleDoctorReport(const DoctorReport& report, std::string_view suggestions);

// The game executable's byte sum: over its first 683,496 bytes (missing ones count as 0), odd
// bytes added and even ones subtracted. True when it is one of the known sums.
int32_t Tomb4ExeSum(std::string_view bytes);
bool CheckTomb4ExeSum(std::string_view path, int32_t& sum);
// The known sums: one signed decimal a line of tomb4_sums.txt in the program folder.
inline constexpr std::string_view kTomb4SumsFileName = "tomb4_sums.txt";
std::vector<int32_t> KnownTomb4Sums(std::string_view programFolder);

// The report's file on the desktop.
inline constexpr std::string_view kDoctorResponseName = "Doctor_Response.txt";

} // namespace tavrel
