#pragma once
// Sorvane's work without its window: loading a project and its texture map, converting both to
// another texture alignment, repairing a wrongly set v50 project, and the log of the last run.
#include "shared/formats/tail_table.h"
#include "shared/numbers.h"
#include "sorvane/formats/bitmap.h"
#include "sorvane/run_view.h"

#include <array>
#include <string>
#include <string_view>

namespace sorvane {

// The alignments the user can choose (side of a texture tile in pixels).
constexpr std::array<int, 2> kAlignments = {64, 128};

// Everything Sorvane keeps between the user's actions.
struct SorvaneState {
    std::string LogText;          // the last run's log, CR LF after each entry
    ProjectTailTable tailTable;   // the table of the last run
    CBitmap pictureSrc;           // the loaded map at its pixel size
    CBitmap pictureTarget;        // the map built by the last conversion
    std::string projectPath;      // the loaded project ("" when none)
    std::string mapPath;          // the map that was loaded and shown ("" when none)
    bool mapPickedByHand = false; // the project names a map that is not here
    bool filesChanged = false;    // a run wrote the files since they were loaded
};

int CountTextures(int width, int height, int alignment);

struct TargetSize {
    int width = 0;
    int height = 0;
};
// The target map: a page 256 pixels wide (1,024 for 256-pixel tiles) with as many rows of tiles
// as the textures need.
TargetSize ComputeTargetSize(int textureCount, int alignment);

// 49, 50 or 51 for 64, 128 or 256; 0 for any other alignment.
int VersionForAlignment(int alignment);

void AppendLogLine(SorvaneState& state, std::string_view text);
// Status line and log.
void ShowStatus(SorvaneState& state, RunView& view, std::string_view text);

// The facts shown under the source and the target alignment.
std::string SourceMapInfo(const SorvaneState& state, int sourceAlignment);
std::string TargetMapInfo(const SorvaneState& state, int sourceAlignment, int targetAlignment);

// The "Project File" action: asks for a project, finds its map (asking for it when the project
// names a missing one) and loads it. False when no map was loaded.
bool LoadProject(SorvaneState& state);

struct ConversionRequest {
    int sourceAlignment = 64;
    int targetAlignment = 128;
    bool byteSearch = false; // the extended character set box
    bool repair = false;     // rewrite the tail infos only, leave the map alone
};

// Converts (or repairs) the loaded project and map. True when the run completed and its
// closing message was shown; every failure is shown to the user.
bool ConvertProject(SorvaneState& state, const ConversionRequest& request, RunView& view);

// Asks whether to run the repair; true unless the user cancels.
bool ConfirmRepair();

// Writes the log into Sorvane_log.txt in the program folder and opens it with the shell ("No log
// yet" when there is none). Returns the file's path, "" when nothing was written.
std::string ShowLog(const SorvaneState& state);

// Shortest decimal text of a single-precision number ("2", "0.5", "16.5").
std::string SingleText(float value);
// Halves go to the even neighbour: the suite's one rounding rule.
using ::RoundHalfEven;

} // namespace sorvane
