// Sorvane's note of a conversion cut short, read by the next load of the project: any note text
// (the one a real run left, spliced, without the sum of the converted project as older versions
// wrote it, or any bytes), beside a project, a map and a map backup in any of the states that a
// run, the user or another program leaves them. The load puts the map back only where the files
// are exactly as a run left them between its two writes, and removes the note only there, where
// both files stand converted, or where the map was never written; anything else changes no
// file, keeps the note and says so. The project and the backups are never changed, and nothing
// but the kept converted map is ever added.
#include "fuzz/fuzz_support.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "sorvane/conversion.h"
#include "tests/sorvane/sorvane_fixtures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

struct StepView : sorvane::RunView {
    std::string_view stopAt; // the status text at which the project turns read-only
    std::string project;
    void ShowInfo(std::string_view text) override {
        if (!stopAt.empty() && text.starts_with(stopAt)) chmod(project.c_str(), 0444);
    }
    void ShowProgress(int) override {}
};

struct World {
    std::string maps, projects, project, map, mapBackup, projectBackup, note;
    std::string p0, p1, m0, m1, realNote;
};

std::string ReadOrEmpty(const std::string& path) {
    return FileExists(path) ? ReadWholeFile(path) : std::string();
}

// Name and content of every file in a folder, read as plain bytes: the harness's own look.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

bool Load(platform::FakeUi& ui, const World& w) {
    sorvane::SorvaneState state;
    ui.fileAnswers = {w.project};
    return sorvane::LoadProject(state);
}

// The files of one project made by real runs of the conversion, once per process: the note a run
// leaves when the project cannot be written after the map was, and what a whole run writes.
const World& MadeWorld(platform::FakeUi& ui) {
    static const World world = [&ui] {
        World w;
        const std::string root = fuzz_support::MakeProcessFolder("fuzz_sorvane_note");
        setenv("WINEPREFIX", JoinPath(root, "wine").c_str(), 1);
        const std::string drive = JoinPath(root, "cdrive");
        w.maps = JoinPath(drive, "TRLE/maps");
        w.projects = JoinPath(drive, "TRLE/projects");
        for (const std::string& dir :
             {JoinPath(root, "wine/dosdevices"), w.maps, w.projects, JoinPath(root, "program")})
            std::filesystem::create_directories(dir);
        std::filesystem::create_directory_symlink(drive, JoinPath(root, "wine/dosdevices/c:"));
        platform::SetProgramFolderOverride(JoinPath(root, "program"));
        w.project = JoinPath(w.projects, "level.prj");
        w.map = JoinPath(w.maps, "level.tga");
        w.note = w.project + ".unfinished_conversion.txt";
        w.m0 = sorvane_test::Tga24(sorvane_test::Gradient(128, 64));
        sorvane_test::ProjectShape shape;
        shape.mapName = "C:\\TRLE\\maps\\level.tga";
        shape.records = {sorvane_test::Tail(0, 0, 31, 31), sorvane_test::Tail(64, 0, 63, 63)};
        w.p0 = sorvane_test::ProjectBytes(shape);

        const auto run = [&](std::string_view stopAt) {
            fuzz_support::WriteOrTrap(w.project, w.p0);
            fuzz_support::WriteOrTrap(w.map, w.m0);
            sorvane::SorvaneState state;
            ui.fileAnswers = {w.project};
            if (!sorvane::LoadProject(state)) __builtin_trap();
            StepView view;
            view.stopAt = stopAt;
            view.project = w.project;
            sorvane::ConversionRequest request;
            request.sourceAlignment = 64;
            request.targetAlignment = 128;
            const bool converted = sorvane::ConvertProject(state, request, view);
            chmod(w.project.c_str(), 0644);
            if (converted != stopAt.empty()) __builtin_trap();
        };
        run("Saving tga map");
        w.realNote = ReadOrEmpty(w.note);
        w.m1 = ReadWholeFile(w.map);
        if (w.realNote.empty() || ReadWholeFile(w.project) != w.p0 || w.m1 == w.m0) __builtin_trap();
        for (const auto& entry : std::filesystem::directory_iterator(w.maps)) std::filesystem::remove(entry);
        for (const auto& entry : std::filesystem::directory_iterator(w.projects))
            std::filesystem::remove(entry);
        run("");
        w.p1 = ReadWholeFile(w.project);
        w.mapBackup = JoinPath(w.maps, "Backup_level.tga");
        w.projectBackup = JoinPath(w.projects, "Backup_level.prj");
        if (w.p1 == w.p0 || ReadWholeFile(w.map) != w.m1 || FileExists(w.note) ||
            ReadOrEmpty(w.mapBackup) != w.m0 || ReadOrEmpty(w.projectBackup) != w.p0)
            __builtin_trap();
        return w;
    }();
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::FakeUi ui;
    const World& w = MadeWorld(ui);
    if (size < 4) return 0;
    enum { ProjectAsBefore, ProjectConverted, ProjectEdited };
    enum { MapAsBefore, MapConverted, MapEdited, MapMissing };
    const int projectState = data[0] % 3;
    const int mapState = data[1] % 4;
    const bool backupHoldsTheMap = data[2] % 2 == 0;
    const int noteKind = data[3] % 3;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);

    // The note: the run's own, or the one an older version wrote (without the sum of the
    // converted project), with a splice; or any bytes.
    std::string note = w.realNote;
    if (noteKind == 1) {
        const size_t line = note.find("Converted project sum=");
        if (line == std::string::npos) __builtin_trap();
        note.erase(line, note.find('\n', line) + 1 - line);
    }
    if (noteKind == 2) {
        note.assign(rest);
    } else if (rest.size() >= 3) {
        const size_t at = (uint8_t(rest[0]) | size_t(uint8_t(rest[1])) << 8) % (note.size() + 1);
        note.replace(at, std::min<size_t>(uint8_t(rest[2]) % 80, note.size() - at), rest.substr(3));
    }

    std::string project = projectState == ProjectConverted ? w.p1 : w.p0;
    if (projectState == ProjectEdited) project[2] = char(project[2] ^ 0x55);
    std::string map = mapState == MapAsBefore ? w.m0 : w.m1;
    if (mapState == MapEdited) map.back() = char(map.back() ^ 0x55);
    const std::string mapBackup = backupHoldsTheMap ? w.m0 : std::string("not the map");

    for (const auto& entry : std::filesystem::directory_iterator(w.maps)) std::filesystem::remove(entry);
    fuzz_support::WriteOrTrap(w.project, project);
    fuzz_support::WriteOrTrap(w.projectBackup, w.p0);
    fuzz_support::WriteOrTrap(w.note, note);
    fuzz_support::WriteOrTrap(w.mapBackup, mapBackup);
    if (mapState != MapMissing) fuzz_support::WriteOrTrap(w.map, map);
    const auto mapsBefore = Files(w.maps);
    const auto projectsBefore = Files(w.projects);

    ui.shown.clear();
    Load(ui, w);

    const auto mapsAfter = Files(w.maps);
    auto projectsAfter = Files(w.projects);
    // The project and its backup never change; nothing is added beside them.
    const bool noteKept = projectsAfter.count(GetFileName(w.note)) == 1;
    if (!noteKept) projectsAfter[GetFileName(w.note)] = note;
    if (projectsAfter != projectsBefore) std::abort();
    // Beside the map, at most the map changes and one copy of what it held is added.
    std::map<std::string, std::string> added;
    for (const auto& [name, bytes] : mapsAfter)
        if (mapsBefore.count(name) == 0) added[name] = bytes;
    for (const auto& [name, bytes] : mapsBefore)
        if (mapsAfter.count(name) == 0 || (name != GetFileName(w.map) && mapsAfter.at(name) != bytes))
            std::abort();
    const bool mapChanged = mapState != MapMissing && mapsAfter.at(GetFileName(w.map)) != map;
    const auto said = [&](std::string_view text) {
        for (const auto& shown : ui.shown)
            if (shown.text.find(text) != std::string::npos) return true;
        return false;
    };

    if (mapChanged || !added.empty()) {
        // A put-back: only where the run left the files between its two writes, from a backup
        // that holds the map as it was, keeping what the run wrote, and said.
        if (projectState != ProjectAsBefore || mapState != MapConverted || !backupHoldsTheMap) std::abort();
        if (!mapChanged || mapsAfter.at(GetFileName(w.map)) != w.m0 || added.size() != 1 ||
            added.begin()->second != w.m1 || noteKept || !said(added.begin()->first))
            std::abort();
    } else if (!noteKept) {
        // Settled without a change: both files stand converted, or the map was never written.
        if (projectState != ProjectConverted && !(projectState == ProjectAsBefore && mapState == MapAsBefore))
            std::abort();
    } else if (!said(w.note)) {
        std::abort(); // a note that is kept is named, with why
    }
    return 0;
}
