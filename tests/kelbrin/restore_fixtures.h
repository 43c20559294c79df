#pragma once
// A synthesized installation for Kelbrin's tests: a program folder (Kelbrin's and Tavrel's) with
// tavrel_settings.bin and a Versions folder, a level-editor folder with tomb4.exe and the engine
// library, a Wad Merger folder, and a wine prefix whose Program Files folder takes the installer
// settings. Each snapshot holds the three files of its version: the engine library (a Windows
// library whose FileVersion is the version), tavrel and TR4Objects.dat.
#include "platform/pe_version.h"
#include "platform/program_folder.h"
#include "shared/formats/program_settings.h"
#include "shared/system_queries.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace kelbrin_testing {

// A Windows library whose FileVersion is `version` ("1.5.0.47").
inline std::string VersionedLibrary(std::string_view version) {
    const auto block = platform::MakeVersionBlock<1024>(version);
    return testing_support::MinimalPe(
        std::string_view(reinterpret_cast<const char*>(block.data()), platform::VersionBlockSize(version)));
}

// "1.5.0.47" -> "v1_5_0_47".
inline std::string FolderName(std::string_view version) {
    std::string name = "v" + std::string(version);
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

class RestoreWorld {
  public:
    RestoreWorld() {
        dir.MakeFolder("wine/drive_c/Program Files");
        dir.Write("trle/tomb4.exe", "game");
        dir.Write("wm/WadMerger.exe", "wad merger");
        dir.Write("program/tavrel", "tavrel installed");
        platform::SetProgramFolderOverride(program);
        WriteMainSettings(trle, wadMerger + "/WadMerger.exe");
    }
    ~RestoreWorld() { platform::SetProgramFolderOverride(""); }
    RestoreWorld(const RestoreWorld&) = delete;
    RestoreWorld& operator=(const RestoreWorld&) = delete;

    void WriteMainSettings(const std::string& trleFolder, const std::string& wadMergerPath) {
        tavrel::ProgramSettings settings;
        settings.CurrentTrleFolder.Set(trleFolder);
        settings.WadMergerPath.Set(wadMergerPath);
        dir.Write("program/tavrel_settings.bin", tavrel::EncodeProgramSettings(settings));
    }

    // Puts the files of `version` in place, as an installation of it would.
    void Install(std::string_view version) {
        dir.Write("trle/Morvesk.dll", VersionedLibrary(version));
        dir.Write("program/tavrel", "tavrel " + std::string(version));
        dir.Write("wm/TR4Objects.dat", "objects " + std::string(version));
    }

    // A snapshot folder of `version` with its three files and their list; `extraLines` are added
    // to the list. Returns the folder.
    std::string AddSnapshot(std::string_view version, std::string_view extraLines = {}) {
        const std::string name = "program/Versions/" + FolderName(version);
        dir.Write(name + "/Morvesk.dll", VersionedLibrary(version));
        dir.Write(name + "/tavrel", "tavrel " + std::string(version));
        dir.Write(name + "/TR4Objects.dat", "objects " + std::string(version));
        dir.Write(name + "/UpdateZarnak.txt", "<HISTORY>\r\nVersion " + std::string(version) +
                                                  "\r\n</HISTORY>\r\n"
                                                  "<TRLE>\\Morvesk.dll\r\n"
                                                  "<TAVREL>\\tavrel\r\n"
                                                  "<WAD_MERGER>\\TR4Objects.dat\r\n" +
                                                  std::string(extraLines));
        return dir / name;
    }

    // The version whose files are in place ("?" where a file does not match the library).
    std::string InstalledVersion() const {
        const std::string version = GetNormalizedFileVersion(trle + "/Morvesk.dll");
        const bool consistent = dir.Read("program/tavrel") == "tavrel " + version &&
                                dir.Read("wm/TR4Objects.dat") == "objects " + version;
        return consistent ? version : "?";
    }

    testing_support::TempDir dir;
    std::string program = dir.MakeFolder("program");
    std::string trle = dir.MakeFolder("trle");
    std::string wadMerger = dir.MakeFolder("wm");
    std::string wine = dir.MakeFolder("wine");
    testing_support::ScopedEnv winePrefix{"WINEPREFIX", wine.c_str()};
};

} // namespace kelbrin_testing
