#pragma once
// A program folder and a level-editor folder built by the tests, with a fresh program state.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/formats/program_settings.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/trle_folders.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace frame_testing {

// A game executable of the given size with the release word, the library name and the patch
// mark at their places.
inline std::string Executable(size_t size, uint16_t release, bool prepared, bool flep = false) {
    std::string bytes(size, '\0');
    if (size >= tavrel::kTomb4ReleaseOffset + 2) {
        bytes[tavrel::kTomb4ReleaseOffset] = static_cast<char>(release & 0xff);
        bytes[tavrel::kTomb4ReleaseOffset + 1] = static_cast<char>(release >> 8);
    }
    if (flep && size >= tavrel::kTomb4FlepOffset + 4) bytes.replace(tavrel::kTomb4FlepOffset, 4, "FLEP");
    if (prepared && size >= tavrel::kTomb4LibraryNameOffset + 11)
        bytes.replace(tavrel::kTomb4LibraryNameOffset, 11, "morvesk.DLL");
    return bytes;
}

class FrameWorld {
  public:
    FrameWorld() {
        program = dir.MakeFolder("program");
        platform::SetProgramFolderOverride(program);
        trle = dir.MakeFolder("trle");
        // The installer's settings are looked for in the wine prefix: one of the test's own.
        const char* prefix = getenv("WINEPREFIX");
        if (prefix) savedPrefix = prefix;
        hadPrefix = prefix != nullptr;
        setenv("WINEPREFIX", dir.MakeFolder("wine").c_str(), 1);
        // A Tavrel that starts opens the plug-in channel: one of the test's own.
        const char* channel = getenv("TAVREL_CHANNEL");
        if (channel) savedChannel = channel;
        hadChannel = channel != nullptr;
        setenv("TAVREL_CHANNEL", ("test-" + std::to_string(getpid())).c_str(), 1);
    }
    ~FrameWorld() {
        platform::SetProgramFolderOverride("");
        if (hadPrefix)
            setenv("WINEPREFIX", savedPrefix.c_str(), 1);
        else
            unsetenv("WINEPREFIX");
        if (hadChannel)
            setenv("TAVREL_CHANNEL", savedChannel.c_str(), 1);
        else
            unsetenv("TAVREL_CHANNEL");
    }
    FrameWorld(const FrameWorld&) = delete;
    FrameWorld& operator=(const FrameWorld&) = delete;

    // A level-editor folder with what loading it needs: tomb4.exe, data, objects.h, the sound
    // list and a script with its language file.
    void MakeTrleFolder(const std::string& relative = "trle") const {
        dir.Write(relative + "/tomb4.exe", "");
        dir.MakeFolder(relative + "/data");
        dir.Write(relative + "/objects.h", "enum object_types { LARA, BAT, NUMBER_OBJECTS };\r\n");
        dir.Write(relative + "/sound/LevelSFX Creator/sounds.txt", "LARA_FEET: step1 VOL:80\r\n");
        dir.Write(relative + "/script/script.txt", "[Options]\r\nDiagnostic= ENABLED\r\n");
        dir.Write(relative + "/script/english.txt", "[Strings]\r\nHello\r\n");
    }
    // The same with every standard subfolder, so that switching to it asks nothing; its path.
    std::string MakeFullTrleFolder(const std::string& relative) const {
        MakeTrleFolder(relative);
        for (std::string_view sub : tavrel::kTrleSubfolders) {
            std::string path = relative;
            for (char c : sub) path += c == '\\' ? '/' : c;
            dir.MakeFolder(path);
        }
        return dir / relative;
    }
    // The program's engine files (a prepared release-2 game executable, small stand-ins of the
    // others and an Objects.h).
    void MakeEngineFolder() const {
        for (const char* name : {"Brindlow.exe", "qvlt.exe", "Morvesk.dll", "QV_Constants.txt"})
            dir.Write(std::string("program/zarnak/") + name, std::string("engine ") + name);
        dir.Write("program/zarnak/tomb4.exe", Executable(tavrel::kTomb4SizeRelease2, 8408, true));
        dir.Write("program/zarnak/Objects.h", "enum object_types { LARA, BAT, NUMBER_OBJECTS };\r\n");
    }
    // What a started Tavrel loads without a question: the level-editor folder "trle", the
    // engine files and settings that make that folder current.
    void MakeCurrentProject() const {
        MakeTrleFolder();
        MakeEngineFolder();
        WriteSettings({trle});
    }
    // A settings file that lists the folders and makes the first current.
    void WriteSettings(const std::vector<std::string>& folders) const {
        tavrel::ProgramSettings settings;
        tavrel::SetNewRecordDefaults(settings, tavrel::NowAsOleDate());
        settings.TrleFolderCount = static_cast<int32_t>(folders.size());
        for (size_t i = 0; i < folders.size(); ++i) settings.TrleFolders[i].Set(folders[i]);
        if (!folders.empty()) settings.CurrentTrleFolder.Set(folders[0]);
        dir.Write("program/tavrel_settings.bin", tavrel::EncodeProgramSettings(settings));
    }
    tavrel::ProgramSettings ReadSettings() const {
        tavrel::ProgramSettings settings;
        tavrel::DecodeProgramSettings(dir.Read("program/tavrel_settings.bin"), settings, 0);
        return settings;
    }
    std::string Log() const { return dir.Exists("program/log.txt") ? dir.Read("program/log.txt") : ""; }

    std::string savedPrefix;
    bool hadPrefix = false;
    std::string savedChannel;
    bool hadChannel = false;
    testing_support::TempDir dir;
    std::string program;
    std::string trle;
    tavrel::StateScope scope;
    platform::FakeUi ui;
};

} // namespace frame_testing
