/*
 * Keeps the recent-files list and the small document rules apart from the window. The list moves
 * between memory and pnk.bin through ParseRecentFiles and FormatRecentFiles, while AddRecentFile
 * and MergeRecentFiles change it in memory. SaveRecentFiles takes the file's lock and merges what
 * is already saved there before it writes. Slot text is compared only through Entry, which cuts at
 * the first NUL and trims, so padding never takes part in a comparison.
 */
#include "pennick/document.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/line_ends.h"
#include "shared/path_text.h"

#include <algorithm>
#include <vector>

namespace pennick {

namespace {

constexpr std::string_view kRecentFileName = "pnk.bin";

// A slot as the list reads it: up to its first NUL (never-written slots), trimmed.
std::string TrimSlot(std::string_view slot) {
    return TrimBlanks(CutAtNul(slot));
}

} // namespace

std::string OpenedFileWarning(std::string_view path, std::string_view bytes) {
    const bool nul = bytes.find('\0') != std::string_view::npos;
    const std::string mixedEnds = MixedLineEndsText(bytes);
    const bool mixed = !mixedEnds.empty();
    if (!nul && !mixed) return {};
    // With NUL bytes and mixed ends, the text is the path, the NUL sentence, " It has ...", then
    // the CR LF rule. A plain file gives "", so nothing is shown.
    std::string text = "The file: \"" + std::string(path) + "\"";
    if (nul) text += " holds NUL bytes: it is not a plain text file.";
    if (mixed) text += (nul ? " It has " : " has ") + mixedEnds + ".";
    text += "\r\nSaved without changes, it stays as it is; once edited, it is saved ";
    if (nul)
        text += mixed ? "as the editor shows it, with CR LF at every line end." : "as the editor shows it.";
    else
        text += "with CR LF at every line end.";
    return text;
}

std::string RecentFileList::Entry(int i) const {
    if (i < 0 || i >= kSlots) return {};
    return TrimSlot(paths[static_cast<size_t>(i)]);
}

bool AddRecentFile(RecentFileList& list, std::string_view path) {
    if (list.count > 0 && platform::EqualsNoCase(list.Entry(0), path)) return false;
    std::vector<std::string> kept{std::string(path)};
    // Raw slots are copied and the loop stops at 10, so slot 10 never joins. With count 10 and a
    // new path, 11 are kept and then cut back to 10, dropping the oldest.
    for (int i = 0; i < list.count && i < RecentFileList::kMaxEntries; ++i) {
        if (!platform::EqualsNoCase(list.Entry(i), path)) kept.push_back(list.paths[static_cast<size_t>(i)]);
    }
    if (kept.size() > static_cast<size_t>(RecentFileList::kMaxEntries))
        kept.resize(RecentFileList::kMaxEntries);
    list.count = static_cast<int32_t>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) list.paths[i] = std::move(kept[i]);
    return true;
}

void MergeRecentFiles(RecentFileList& list, const RecentFileList& other) {
    // Only the first four entries of `other` are looked at. Each missing one is put first in turn,
    // so with other = A,B the list ends up B, A, then the old entries.
    const int taken = std::min<int>(other.count, 4);
    for (int i = 0; i < taken; ++i) {
        const std::string path = other.Entry(i);
        bool known = false;
        for (int k = 0; k < list.count && !known; ++k) known = platform::EqualsNoCase(list.Entry(k), path);
        if (!known) AddRecentFile(list, path);
    }
}

RecentFileList ParseRecentFiles(std::string_view bytes) {
    RecentFileList list;
    platform::BinaryReader reader(bytes);
    int32_t count = 0;
    // An unreadable or out-of-range count discards the whole file before any slot is read.
    if (!reader.I32(count) || count < 0 || count > RecentFileList::kMaxEntries) return list;
    int complete = 0;
    for (size_t i = 0; i < static_cast<size_t>(RecentFileList::kSlots); ++i) {
        if (!reader.Fixed(RecentFileList::kSlotLength, list.paths[i])) break;
        ++complete;
    }
    // The count is cut to the slots fully read: count 7 with only 3 whole slots gives 3 entries.
    list.count = std::min(count, std::min(complete, static_cast<int>(RecentFileList::kMaxEntries)));
    return list;
}

std::string FormatRecentFiles(const RecentFileList& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.count && i < RecentFileList::kMaxEntries; ++i) {
        std::string path = list.Entry(i);
        if (path.size() <= RecentFileList::kSlotLength) entries.push_back(std::move(path));
    }
    platform::BinaryWriter writer;
    // The count written is the number of entries kept, which is smaller than list.count when long
    // paths were dropped.
    writer.I32(static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < static_cast<size_t>(RecentFileList::kSlots); ++i) {
        std::string_view slot;
        if (i < entries.size()) {
            slot = entries[i];
        } else if (i == RecentFileList::kMaxEntries) {
            slot = list.paths[i];
        }
        writer.Fixed(slot, RecentFileList::kSlotLength, ' ');
    }
    return std::string(writer.Data());
}

RecentFileList LoadRecentFiles(std::string_view folder) {
    std::string bytes;
    if (!platform::ReadFileBytes(JoinPath(folder, kRecentFileName), bytes)) return {};
    return ParseRecentFiles(bytes);
}

bool SaveRecentFiles(std::string_view folder, RecentFileList& list) {
    // The list on disk is read once the save holds its lock: another instance that saves its own
    // meanwhile keeps its newest entries.
    return platform::WriteFileDecided(
               JoinPath(folder, kRecentFileName),
               [&list](const platform::LockedFile& file, std::string& bytes, std::string*) {
                   // This runs while the lock is held. A file that exists but cannot be read
                   // counts as empty, and the merge also changes the caller's list, which is
                   // captured by reference.
                   std::string saved;
                   if (file.Exists() && file.Read(saved)) MergeRecentFiles(list, ParseRecentFiles(saved));
                   bytes = FormatRecentFiles(list);
                   return true;
               }) == platform::SaveResult::Written;
}

std::string PathFromCommandLine(std::string_view commandLine) {
    if (commandLine.empty() || commandLine.front() != '"') return std::string(commandLine);
    // 1-based as the text is read: the closing quote searched from the second character; none
    // counts as the length, so the last character is lost.
    const size_t closing = commandLine.find('"', 1);
    const size_t end = closing == std::string_view::npos ? commandLine.size() : closing + 1;
    // A lone quote gives end 1, so the path is empty. For "\"a b\" x" the closing quote is at 4,
    // end is 5, and the path is a b.
    if (end < 2) return {};
    return std::string(commandLine.substr(1, end - 2));
}

std::string DocumentCaption(std::string_view documentPath) {
    return GetFileName(documentPath) + " - " + std::string(documentPath);
}

bool NeedsFileName(std::string_view documentPath) {
    // Any occurrence counts, so every file in a folder whose name holds "untitled" asks for a new
    // name.
    return platform::FindNoCase(documentPath, "Untitled") != std::string_view::npos;
}

std::string UntitledPath(std::string_view programFolder) {
    return JoinPath(programFolder, "Untitled.txt");
}

} // namespace pennick
