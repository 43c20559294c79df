/*
 * Reads and edits the version file list, whose lines name files by a folder tag (<TRLE>, <TAVREL>
 * or <WAD_MERGER>) followed by a relative path, and which may hold a history block between
 * kHistoryStart and kHistoryEnd. ParseVersionFileList walks the lines, skips the history block,
 * and turns each tagged line into an entry through ParseVersionFileLine. AddVersionFileLine uses
 * the same parser inside a locked save, so a line already listed is not added again.
 * ExpandVersionFileEntry joins an entry to the folder its tag names. The comparison helpers order
 * version texts and version folders part by part.
 */
#include "shared/formats/version_snapshots.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"

#include <algorithm>
#include <array>

namespace tavrel {

namespace {

// ParseVersionFileLine tries the tags in this order and takes the first one that starts the line.
constexpr std::array<VersionPathTag, 3> kTags = {VersionPathTag::Trle, VersionPathTag::Tavrel,
                                                 VersionPathTag::WadMerger};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// A name that Windows could store as it is written: no reserved character, no control
// character, not "." or "..", and no trailing point or blank (Windows drops them, so ".. "
// would climb out of the folder there).
bool IsPlainPathPart(std::string_view part) {
    // An empty part is refused, so a doubled separator or a separator at the end of the path
    // refuses the whole line.
    if (part.empty() || part == "." || part == "..") return false;
    if (part.back() == '.' || part.back() == ' ') return false;
    for (unsigned char c : part) {
        // Bytes of 0x80 and above pass, because the test is done on unsigned values.
        if (c < 0x20 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

// Lines without their line ends (CR LF or LF).
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    // A final LF adds no empty line: "a\r\nb\n" gives {"a", "b"}. Empty lines in the middle are
    // kept.
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        from = next;
    }
    return lines;
}

// Every occurrence of `marker` (any letter case) with its angle brackets made square.
void NeutraliseMarker(std::string& text, std::string_view marker) {
    // Only the first and last character are replaced, so the marker is assumed to be wrapped in
    // brackets. Each replaced place no longer matches, and the search resumes past it.
    size_t at = platform::FindNoCase(text, marker);
    while (at != std::string::npos) {
        text[at] = '[';
        text[at + marker.size() - 1] = ']';
        at = platform::FindNoCase(text, marker, at + marker.size());
    }
}

bool IsNumberPart(std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Both '.' and '_' separate parts: "1.5_0" gives {"1","5","0"}. An empty text still gives one
// empty part, which IsOlderThanRelease15 relies on for parts[0].
std::vector<std::string_view> SplitVersionParts(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (true) {
        const size_t cut = text.find_first_of("._", from);
        parts.push_back(
            text.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from));
        if (cut == std::string_view::npos) break;
        from = cut + 1;
    }
    return parts;
}

// Two runs of digits by their value, however long they are.
int CompareNumberParts(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    // After leading zeros are dropped, the longer run is the larger: "010" against "9" becomes
    // "10" against "9", which gives 1. Runs of equal length compare lexically, and for digits that
    // is their order by value.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// "v1_5_0_9" -> "1_5_0_9"; other names stay as they are.
std::string_view VersionOfFolderName(std::string_view name) {
    // The 'v' is only dropped when a digit follows, so a name such as "version2" stays whole.
    if (name.size() > 1 && (name[0] == 'v' || name[0] == 'V') && name[1] >= '0' && name[1] <= '9')
        name.remove_prefix(1);
    return name;
}

std::string LastPathPart(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    return GetFileName(path);
}

} // namespace

std::string_view VersionTagText(VersionPathTag tag) {
    switch (tag) {
    case VersionPathTag::Trle:
        return "<TRLE>";
    case VersionPathTag::Tavrel:
        return "<TAVREL>";
    case VersionPathTag::WadMerger:
        return "<WAD_MERGER>";
    }
    return {};
}

// `refused` tells a tagged line with an unusable path, which the listing reports, apart from an
// untagged line, which is simply ignored. Tags match in any letter case.
bool ParseVersionFileLine(std::string_view line, VersionFileEntry& entry, bool& refused) {
    refused = false;
    const auto tag = std::find_if(kTags.begin(), kTags.end(), [&](VersionPathTag t) {
        return platform::StartsWithNoCase(line, VersionTagText(t));
    });
    if (tag == kTags.end()) return false;

    std::string_view rest = line.substr(VersionTagText(*tag).size());
    // Trailing blanks are no part of a Windows name.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    // "<TRLE>Name" would name a file beside the folder, not in it.
    if (rest.empty() || !IsSeparator(rest.front())) {
        refused = true;
        return false;
    }
    rest.remove_prefix(1);

    std::string relative;
    std::string lastPart;
    size_t from = 0;
    // The path is split at either separator and rebuilt with backslashes:
    // "<TRLE>/graphics/wads/x.wad" gives RelativePath "graphics\wads\x.wad" and FileName "x.wad".
    // Because "." and ".." are refused as parts, the path cannot climb out of the folder.
    while (true) {
        size_t cut = from;
        while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
        const std::string_view part = rest.substr(from, cut - from);
        if (!IsPlainPathPart(part)) {
            refused = true;
            return false;
        }
        if (!relative.empty()) relative += '\\';
        relative += part;
        lastPart = part;
        if (cut >= rest.size()) break;
        from = cut + 1;
    }
    // `entry` is filled only here, so a refused or untagged line leaves it untouched. Line keeps
    // the whole original text, tag included.
    entry.Tag = *tag;
    entry.Line = std::string(line);
    entry.RelativePath = std::move(relative);
    entry.FileName = std::move(lastPart);
    return true;
}

VersionFileListing ParseVersionFileList(std::string_view text) {
    VersionFileListing listing;
    bool inHistory = false;
    for (std::string_view line : SplitLines(text)) {
        // The line holding the start marker is itself skipped. The block stays open unless the end
        // marker follows on that same line.
        if (!inHistory) {
            const size_t start = platform::FindNoCase(line, kHistoryStart);
            if (start != std::string_view::npos) {
                inHistory = platform::FindNoCase(line, kHistoryEnd, start) == std::string_view::npos;
                continue;
            }
            VersionFileEntry entry;
            bool refused = false;
            if (ParseVersionFileLine(line, entry, refused))
                listing.Files.push_back(std::move(entry));
            else if (refused)
                listing.RefusedLines.emplace_back(line);
        } else if (platform::FindNoCase(line, kHistoryEnd) != std::string_view::npos) {
            inHistory = false;
        }
    }
    // HistoryOpen is true when the text ends inside a block, which AddVersionFileLine must close
    // before appending.
    listing.HistoryOpen = inHistory;
    return listing;
}

bool ReadVersionFileList(std::string_view folder, VersionFileListing& listing, std::string* error) {
    // The listing is reset first, so a missing or unreadable file leaves it empty.
    listing = {};
    const std::string path = JoinPath(folder, kVersionListFileName);
    if (!FileExists(path)) {
        if (error) *error = "missing file: " + path;
        return false;
    }
    std::string text;
    if (!platform::ReadFileBytes(path, text, error)) return false;
    listing = ParseVersionFileList(text);
    return true;
}

bool IsSameVersionFile(const VersionFileEntry& a, const VersionFileEntry& b) {
    // Only the tag and the path are compared, the path in any letter case, so "<trle>\A" and
    // "<TRLE>/a" name the same file.
    return a.Tag == b.Tag && platform::EqualsNoCase(a.RelativePath, b.RelativePath);
}

// Returns true when the line was written or was already listed; `added` is true only when it was
// written. An untagged or refused line is an error.
bool AddVersionFileLine(std::string_view folder, std::string_view line, bool& added, std::string* error) {
    added = false;
    VersionFileEntry entry;
    bool refused = false;
    if (!ParseVersionFileLine(line, entry, refused)) {
        if (error) *error = "not a file entry: " + std::string(line);
        return false;
    }
    // The list is read once the save holds its lock: a line another program adds meanwhile stays.
    const std::string path = JoinPath(folder, kVersionListFileName);
    bool listed = false;
    const platform::SaveResult result = platform::WriteFileDecided(
        path,
        [&](const platform::LockedFile& file, std::string& text, std::string* why) {
            // Starting from empty text means a missing file yields just the new line.
            text.clear();
            if (file.Exists() && !file.Read(text, why)) return false;
            const VersionFileListing listing = ParseVersionFileList(text);
            listed = std::any_of(
                listing.Files.begin(), listing.Files.end(),
                [&entry](const VersionFileEntry& known) { return IsSameVersionFile(known, entry); });
            // Returning false declines the save, so an entry already listed leaves the file
            // unwritten.
            if (listed) return false;
            // A last line without a line end would otherwise be joined to the new entry.
            if (!text.empty() && text.back() != '\n') text += "\r\n";
            // A block left open would swallow the new line.
            if (listing.HistoryOpen) text += std::string(kHistoryEnd) + "\r\n";
            text += line;
            text += "\r\n";
            return true;
        },
        error);
    // On a declined save, the answer is whether the entry was found already listed.
    if (result == platform::SaveResult::Declined) return listed;
    added = result == platform::SaveResult::Written;
    return added;
}

std::string ExpandVersionFileEntry(const VersionFileEntry& entry, std::string_view trleFolder,
                                   std::string_view tavrelFolder, std::string_view wadMergerFolder) {
    std::string_view folder;
    switch (entry.Tag) {
    case VersionPathTag::Trle:
        folder = trleFolder;
        break;
    case VersionPathTag::Tavrel:
        folder = tavrelFolder;
        break;
    case VersionPathTag::WadMerger:
        folder = wadMergerFolder;
        break;
    }
    // A blank or empty folder for the tag gives "", so callers can tell that the folder is not
    // known.
    const std::string base = TrimBlanks(folder);
    if (base.empty()) return {};
    std::string relative = entry.RelativePath;
    // Forward slashes are used only when the base has '/' and no '\': "/home/u/trle" with
    // "graphics\a.wad" gives "graphics/a.wad".
    const bool linuxStyle = base.find('/') != std::string::npos && base.find('\\') == std::string::npos;
    if (linuxStyle) std::replace(relative.begin(), relative.end(), '\\', '/');
    return JoinPath(base, relative);
}

std::string MakeHistoryBlock(std::string_view body) {
    std::string text(body);
    // Markers inside the body are made square, so the body can neither end the block early nor
    // open another one.
    NeutraliseMarker(text, kHistoryStart);
    NeutraliseMarker(text, kHistoryEnd);
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    return std::string(kHistoryStart) + "\r\n" + text + std::string(kHistoryEnd) + "\r\n";
}

std::string ExtractHistoryText(std::string_view text) {
    const size_t start = platform::FindNoCase(text, kHistoryStart);
    if (start == std::string_view::npos) return {};
    // The history is the text from the first start marker to the first end marker after it;
    // without both markers, the result is "".
    const size_t end = platform::FindNoCase(text, kHistoryEnd, start);
    if (end == std::string_view::npos) return {};
    std::string history(text.substr(start, end - start));
    // Any start marker in that span is cut out. The trim and the removal of one line end
    // afterwards drop what the marker's own line leaves behind.
    for (size_t at = platform::FindNoCase(history, kHistoryStart); at != std::string::npos;
         at = platform::FindNoCase(history, kHistoryStart, at)) {
        history.erase(at, kHistoryStart.size());
    }
    history = TrimBlanks(history);
    if (history.starts_with("\r\n"))
        history.erase(0, 2);
    else if (history.starts_with('\n'))
        history.erase(0, 1);
    return history;
}

// Parts are compared pair by pair. Numbers compare by value, a number part sorts before a text
// part, and text parts compare as text. For example, "1.10" against "1.9" gives 1, and "1.5" sorts
// before "1.5a".
int CompareVersionTexts(std::string_view a, std::string_view b) {
    const auto pa = SplitVersionParts(a);
    const auto pb = SplitVersionParts(b);
    for (size_t k = 0; k < pa.size() && k < pb.size(); ++k) {
        const bool na = IsNumberPart(pa[k]);
        const bool nb = IsNumberPart(pb[k]);
        int c = 0;
        if (na && nb)
            c = CompareNumberParts(pa[k], pb[k]);
        else if (na != nb)
            c = na ? -1 : 1;
        else
            c = platform::CompareText(pa[k], pb[k]);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // With equal leading parts, fewer parts come first ("1.5" before "1.5.1"). The whole-text
    // comparison then separates texts that are equal by value, such as "1.05" and "1.5".
    if (pa.size() != pb.size()) return pa.size() < pb.size() ? -1 : 1;
    const int c = platform::CompareText(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareVersionFolders(std::string_view a, std::string_view b) {
    const std::string na = LastPathPart(a);
    const std::string nb = LastPathPart(b);
    // Only the last folder names are compared as versions, without their 'v'. The whole paths
    // break ties, so two different paths never compare equal.
    const int c = CompareVersionTexts(VersionOfFolderName(na), VersionOfFolderName(nb));
    if (c != 0) return c;
    const int t = platform::CompareText(a, b);
    return t < 0 ? -1 : (t > 0 ? 1 : 0);
}

void SortVersionFolders(std::vector<std::string>& folders) {
    // A stable sort keeps the input order of entries that compare equal.
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return CompareVersionFolders(a, b) < 0;
    });
}

bool IsOlderThanRelease15(std::string_view normalisedVersion) {
    // Only the first two parts count: "1.4.9" becomes "1.4" and is older, while "1_5_0_9" becomes
    // "1.5" and is not. A single part such as "2" is taken as "2.0", and an empty text counts as
    // older.
    if (normalisedVersion.empty()) return true;
    const auto parts = SplitVersionParts(normalisedVersion);
    const std::string majorMinor =
        std::string(parts[0]) + "." + std::string(parts.size() > 1 ? parts[1] : "0");
    return CompareVersionTexts(majorMinor, "1.5") < 0;
}

std::string VersionsFolderPath() {
    return JoinPath(platform::ProgramFolder(), kVersionsFolderName);
}

} // namespace tavrel
