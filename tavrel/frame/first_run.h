#pragma once
// The first start after an installation, which finishes the installation into the level-editor
// folder, and the upkeep of a level-editor folder's engine files, which tells the builds of the
// game executable apart by a few fixed places of the file.
#include "shared/formats/version_snapshots.h" // kEngineLibraryName
#include "tavrel/frame/frame_progress.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::string_view kJustInstalledName = "JUST_INSTALLED.txt";
inline constexpr std::string_view kEngineFolderName = "zarnak";
// In the program folder: the engine files last reported missing (the report is made once).
inline constexpr std::string_view kMissingEngineFilesName = "missing_engine_files.txt";

// Where the build identification lies in a game executable.
inline constexpr size_t kTomb4ReleaseOffset = 396;
inline constexpr size_t kTomb4FlepOffset = 665;
inline constexpr size_t kTomb4LibraryNameOffset = 683408;
inline constexpr size_t kTomb4SizeRelease1 = 794624;
inline constexpr size_t kTomb4SizeRelease2 = 798720;

// The build of a game executable from its bytes: code 1 to 4 for the known prepared builds
// (release 1 or 2, 32x32 or 64x64 icon), 5 for an unknown release, 0 when the executable is not
// prepared for the engine library. `text` describes release, icon, size and type. Places past
// the end of a short file read as absent.
int IdentifyTomb4Bytes(std::string_view bytes, std::string& text);
// The same for a file; a missing file reads as empty.
int IdentifyTomb4Exe(std::string_view path, std::string& text);

// Brings the engine files of a level-editor folder up to date from the program's engine folder,
// keeping a prepared release-2 executable, a newer objects.h and any engine library already
// there. An empty source, or a game executable that is not a known prepared build, is skipped
// (logged); missing sources are reported once per program folder and stop the copies.
void UpdateTrleEngineFiles(std::string_view folder);

// Copies every engine file over the current level-editor folder's (first run).
void AggiornaTrleDaZarnak(const StepFn& step = {});

// The first run after an installation (only while JUST_INSTALLED.txt is in the program folder).
void AnalisiPrimaEsecuzione(const StepFn& step = {});

// Keeps the system's registration of the program current. Windows keeps it in the registry;
// here there is none to keep, which the program log notes.
void CheckAppPathsEntry();

} // namespace tavrel
