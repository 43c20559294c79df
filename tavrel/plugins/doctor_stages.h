#pragma once
// The stages of one doctor analysis, shared by the files that build them.
#include "tavrel/plugins/doctor_report.h"

#include <string>
#include <string_view>

namespace tavrel {

// Ends the analysis: the report names the stage in progress.
struct DoctorFailure {};

class DoctorRun {
  public:
    DoctorRun(const DoctorInputs& inputs, const DoctorView& view) : In(inputs), View(view) {}

    const DoctorInputs& In;
    const DoctorView& View;
    DoctorReport Report;
    std::string Status;          // the status line shown
    bool FoldersOverlap = false; // one of the two folders lies in the other
    std::string Project;         // the project analysed ("" when none)
    std::string ProjectBytes;    // its bytes, once read
    bool ProjectRead = false;

    void SetStatus(std::string_view status);
    void Progress(double total, double part) const;
    // The whole file; ends the analysis when it is there but cannot be read.
    std::string ReadOrFail(std::string_view path) const;
};

// A value between double quotes.
std::string Quoted(std::string_view text);
// The length of a path as the Windows programs see it.
size_t WindowsPathLength(std::string_view path);

void AddInstallationLines(DoctorRun& run);  // the information lines
void CheckGameAndWadMerger(DoctorRun& run); // the game executable and Wad Merger
void CheckWasPaths(DoctorRun& run);         // the object .was paths
void CheckFolderOverlap(DoctorRun& run);    // program folder and level-editor folder
void ChooseAndCheckProject(DoctorRun& run); // the project and its tail infos, wad, map
void CheckProjectQVHeader(DoctorRun& run);  // the project's QV header
void CheckCriticalFiles(DoctorRun& run);    // the files both folders need
void CheckScriptDatHeader(DoctorRun& run);  // script.dat's QV header
void CheckPlugins(DoctorRun& run);          // plug-in table and installation

} // namespace tavrel
