// Feeds arbitrary text to the reader of a snapshot's file list (UpdateZarnak.txt). Every entry it
// takes names a plain path below its tag's folder; an entry's line reads back as the same entry;
// adding a line keeps the list's text and makes the entry known, and adding a known one changes
// nothing. A history block made from the text holds no entries, and version names order
// consistently.
#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "shared/file_ops.h"
#include "shared/formats/version_snapshots.h"
#include "shared/path_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kBase = "/fuzz/trle";

const std::string& SharedFolder() {
    static const std::string folder = fuzz_support::MakeProcessFolder("fuzz_versions");
    return folder;
}

void CheckEntry(const tavrel::VersionFileEntry& entry) {
    if (entry.RelativePath.empty() || entry.FileName.empty() ||
        entry.FileName.find_first_of("\\/") != std::string::npos ||
        !entry.RelativePath.ends_with(entry.FileName))
        __builtin_trap();
    const std::string path = tavrel::ExpandVersionFileEntry(entry, kBase, kBase, kBase);
    if (!path.starts_with(std::string(kBase) + "/")) __builtin_trap();
    // No part may climb out of the folder.
    std::string_view rest = std::string_view(path).substr(kBase.size() + 1);
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, cut);
        if (part.empty() || part == "." || part == "..") __builtin_trap();
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    tavrel::VersionFileEntry again;
    bool refused = false;
    if (!tavrel::ParseVersionFileLine(entry.Line, again, refused) || !tavrel::IsSameVersionFile(again, entry) ||
        again.FileName != entry.FileName)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tavrel::VersionFileListing listing = tavrel::ParseVersionFileList(text);
    for (const tavrel::VersionFileEntry& entry : listing.Files) CheckEntry(entry);

    const tavrel::VersionFileListing history = tavrel::ParseVersionFileList(tavrel::MakeHistoryBlock(text));
    if (!history.Files.empty() || !history.RefusedLines.empty() || history.HistoryOpen) __builtin_trap();
    (void)tavrel::ExtractHistoryText(text);

    const std::string& folder = SharedFolder();
    const std::string path = JoinPath(folder, tavrel::kVersionListFileName);
    fuzz_support::WriteOrTrap(path, text);
    bool added = false;
    if (!listing.Files.empty()) {
        if (!tavrel::AddVersionFileLine(folder, listing.Files.front().Line, added) || added) __builtin_trap();
    }
    const std::string line = "<TRLE>\\fuzz\\added_by_fuzz.dll";
    if (!tavrel::AddVersionFileLine(folder, line, added)) __builtin_trap();
    std::string after;
    if (!platform::ReadFileBytes(path, after)) __builtin_trap();
    if (added && after.compare(0, text.size(), text) != 0) __builtin_trap();
    tavrel::VersionFileEntry wanted;
    bool refused = false;
    if (!tavrel::ParseVersionFileLine(line, wanted, refused)) __builtin_trap();
    bool found = false;
    for (const tavrel::VersionFileEntry& entry : tavrel::ParseVersionFileList(after).Files)
        found = found || tavrel::IsSameVersionFile(entry, wanted);
    if (!found) __builtin_trap();

    // Version names: the first line against the second, both ways.
    const size_t cut = text.find('\n');
    const std::string_view a = text.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1, 64);
    const int ab = tavrel::CompareVersionTexts(a, b);
    const int ba = tavrel::CompareVersionTexts(b, a);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) __builtin_trap();
    return 0;
}
