/*
 * Builds the text the version chooser lists for each snapshot folder, and finds which snapshot
 * matches the installed engine library. MakeSnapshotLines sorts an index list by
 * CompareVersionFolders, then formats each folder through MakeSnapshotLineText, which reads file
 * versions and the library's modification date. Each line keeps its position in the caller's list,
 * so a picked line maps back to its folder. InstalledSnapshotFolder and ReadSnapshotHistory are
 * separate lookups on the same folder layout.
 */
#include "tavrel/plugins/version_choice.h"

#include "platform/paths.h"
#include "shared/file_ops.h"
#include "shared/formats/version_snapshots.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tavrel {

namespace {

std::string FileDate(std::string_view path) {
    platform::DirEntry facts;
    std::tm local{};
    // A failed stat or local-time conversion gives the same placeholder as a missing library.
    if (!platform::StatPath(path, facts) || !localtime_r(&facts.modified, &local)) return "??:??:????";
    char text[48];
    // Day, month, year from the struct tm fields. For example, tm_mday 14, tm_mon 2 and tm_year
    // 112 give "14:03:2012".
    std::snprintf(text, sizeof text, "%02d:%02d:%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

} // namespace

std::string MakeSnapshotLineText(std::string_view folder) {
    const std::string library = JoinPath(folder, kEngineLibraryName);
    std::string libraryVersion = "?.?.?.?";
    std::string date = "??:??:????";
    if (FileExists(library)) {
        libraryVersion = GetNormalizedFileVersion(library);
        std::replace(libraryVersion.begin(), libraryVersion.end(), ',', '.');
        date = FileDate(library);
    }
    std::string programVersion = "?.?.?";
    const std::string oldProgram = JoinPath(folder, "Velquin.exe");
    const std::string program = JoinPath(folder, kTavrelProgramName);
    // When both program files exist, Velquin.exe is the one read. When neither exists, the text
    // stays "?.?.?".
    if (FileExists(oldProgram))
        programVersion = GetNormalizedFileVersion(oldProgram);
    else if (FileExists(program))
        programVersion = GetNormalizedFileVersion(program);
    return FixedWidthText(libraryVersion, 12, ' ') + " " + FixedWidthText(programVersion, 12, ' ') + " " +
           date;
}

std::vector<SnapshotLine> MakeSnapshotLines(const std::vector<std::string>& folders) {
    // Indices are sorted instead of the folders, so each line's FolderIndex still points into the
    // unsorted input. stable_sort keeps folders that compare equal in input order.
    std::vector<int> order(folders.size());
    for (size_t k = 0; k < folders.size(); ++k) order[k] = static_cast<int>(k);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareVersionFolders(folders[static_cast<size_t>(a)], folders[static_cast<size_t>(b)]) < 0;
    });
    std::vector<SnapshotLine> lines;
    for (int k : order) lines.push_back({MakeSnapshotLineText(folders[static_cast<size_t>(k)]), k});
    return lines;
}

std::string InstalledSnapshotFolder(std::string_view trleFolder) {
    const std::string folder = TrimBlanks(trleFolder);
    if (folder.empty()) return {};
    const std::string library = JoinPath(folder, kEngineLibraryName);
    if (!FileExists(library)) return {};
    const std::string name = GetVersionFolderName(library);
    // A version folder name of one character or none counts as no version.
    if (name.size() <= 1) return {};
    return JoinPath(VersionsFolderPath(), name);
}

std::string ReadSnapshotHistory(std::string_view folder) {
    const std::string list = JoinPath(folder, kVersionListFileName);
    if (!FileExists(list))
        return "INTERNAL ERROR: cann't find UpdateZarnak.txt in folder: " + std::string(folder);
    return ExtractHistoryText(ReadWholeFile(list));
}

} // namespace tavrel
