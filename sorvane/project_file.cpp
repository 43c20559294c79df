/*
 * Reads and patches the tail infos table of a level-editor project, and finds the project's
 * texture map name. LocateTailTable reads the whole project, finds the marker and lets
 * ReadTailTable fill the table; each failure is shown in an error box. FindTextureMapName searches
 * only the file's last kMapNameWindow bytes for a name whose file exists. WriteTailTable refuses
 * read-only files, then lets WriteFileDecided read the project again under its lock. It patches
 * only when the table still stands where it was read, with the same record count.
 */
#include "sorvane/project_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"

#include <cstdio>

namespace sorvane {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Upper-case hex with no prefix: 255 gives "FF".
std::string Hex(size_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%zX", value);
    return buf;
}

void Log(std::string& logText, std::string_view text) {
    logText += text;
    logText += kCrLf;
}

void Critical(const std::string& text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

} // namespace

// A folder never counts, and a path that cannot be examined counts as not read-only.
bool IsReadOnlyFile(std::string_view path) {
    platform::DirEntry entry;
    return platform::StatPath(path, entry) && !entry.isFolder && entry.isReadOnly;
}

bool LocateTailTable(std::string_view projectPath, bool byteSearch, ProjectTailTable& table,
                     std::string& logText, RunView& view) {
    std::string project;
    std::string error;
    if (!platform::ReadFileBytes(projectPath, project, &error)) {
        Critical("Cann't read project file: " + std::string(projectPath) + std::string(kCrLf) +
                 "Error: " + error);
        return false;
    }
    size_t marker = 0;
    if (byteSearch) {
        view.ShowInfo("Looking for start of tail infos array... Wait please");
        marker = FindTailMarker(project, true);
    } else {
        marker = FindTailMarker(project, false);
        // Logged only in the plain search: one past the marker, or 0 when none was found.
        Log(logText, "Offset for '.tga': 0x" + Hex(marker == std::string::npos ? 0 : marker + 1));
        Log(logText, "Size file: 0x" + Hex(project.size()));
    }
    if (marker == std::string::npos) {
        Critical("Cann't locate tga filename in current project. Project is corrupted");
        return false;
    }
    // ReadTailTable fills the count, which is shown in the BadCount message.
    int count = 0;
    switch (ReadTailTable(project, marker, table, count)) {
    case TailTableResult::Ok:
        return true;
    case TailTableResult::BadCount:
        Critical("Abnormal number of tail infos (" + std::to_string(count) + " ) . Project is corrupted");
        return false;
    case TailTableResult::PastEnd:
        Critical("The tail infos table goes past the end of the project file. Project is corrupted");
        return false;
    }
    return false;
}

MapNameResult FindTextureMapName(std::string_view projectPath) {
    MapNameResult result;
    std::string project;
    // When the file cannot be read, `opened` stays false and the name keeps its default.
    if (!platform::ReadFileBytes(projectPath, project)) return result;
    result.opened = true;
    const std::string_view text(project);
    // A file shorter than the window is searched whole.
    const std::string_view tail =
        text.size() > kMapNameWindow ? text.substr(text.size() - kMapNameWindow) : text;
    result.name = FindMapNameInText(tail, [](const std::string& name) { return FileExists(name); });
    return result;
}

bool WriteTailTable(std::string_view projectPath, const ProjectTailTable& table, int version,
                    std::string& error) {
    if (IsReadOnlyFile(projectPath)) {
        error = "Permission denied: '" + std::string(projectPath) + "' is read-only";
        return false;
    }
    // The table is found in the project as it stands once the save holds its lock: a save of
    // another program that lands meanwhile is patched, never written back over.
    // Offsets found in one version of the project are never used on another: the table must stand
    // where it was read, after its marker, with as many records.
    const auto decide = [&](const platform::LockedFile& file, std::string& project, std::string* why) {
        if (!file.Read(project, why)) return false;
        ProjectTailTable there;
        int count = 0;
        // The offset must leave room for the 5-byte ".tga " marker before it, and the offset test
        // comes before substr.
        if (table.offset < 5 || table.offset > project.size() ||
            !platform::StartsWithNoCase(std::string_view(project).substr(table.offset - 5), ".tga ") ||
            ReadTailTable(project, table.offset - 5, there, count) != TailTableResult::Ok ||
            count != table.TailCount) {
            *why = "the tail infos table is no longer where it was read: the project has been changed since";
            return false;
        }
        return PatchTailTable(project, table, version, *why);
    };
    // Only a written file counts as success; every other result is false, with the reason in
    // `error`.
    return platform::WriteFileDecided(projectPath, decide, &error) == platform::SaveResult::Written;
}

} // namespace sorvane
