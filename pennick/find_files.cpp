#include "pennick/find_files.h"

#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

namespace pennick {

bool IsValidCustomExtension(std::string_view extension) {
    return !extension.empty() && extension.front() == '.';
}

std::string ExtensionPattern(std::string_view extension) {
    if (extension.empty()) return "*.*";
    std::string pattern;
    for (const char c : extension) {
        if (c == '.') pattern += '*';
        pattern += c;
    }
    return pattern;
}

std::vector<std::string> CollectCandidateFiles(std::string_view folder, std::string_view extension,
                                               bool subfolders) {
    std::vector<std::string> candidates;
    if (subfolders) {
        FolderScan scan;
        ScanFolderTree(folder, scan);
        for (long i = 0; i < scan.ScannedFileCount; ++i) {
            const std::string& path = scan.ScannedFiles[static_cast<size_t>(i)];
            if (extension.empty() || platform::EqualsNoCase(GetExtension(path), extension)) {
                candidates.push_back(path);
            }
        }
        return candidates;
    }
    long count = 0;
    candidates = ListFiles(folder, ExtensionPattern(extension), count);
    candidates.resize(static_cast<size_t>(count));
    return candidates;
}

std::string ListedPath(std::string_view path, std::string_view folder) {
    if (!folder.empty() && platform::StartsWithNoCase(path, folder))
        return std::string(path.substr(folder.size()));
    return std::string(path);
}

SearchHit SearchFile(std::string_view path, std::string_view findText, const FileSearchOptions& options,
                     const SearchHooks& hooks) {
    const std::string text = options.namesOnly ? GetFileName(path) : ReadWholeFile(path);
    SearchZone zone;
    return SearchText(text, findText, options.mode, 1, true, options.unicode, zone, hooks);
}

} // namespace pennick
