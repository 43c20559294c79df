#include "pennick/find_files.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// A path that the system reads as the program means it: plain ASCII with "/" only, and no
// drive letter.
bool IsNativeAsGiven(std::string_view path) {
    if (path.empty() || (path.size() >= 2 && path[1] == ':')) return false;
    for (const char c : path) {
        if (c == '\\' || static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

constexpr int kReadFlags = O_NONBLOCK | O_NOCTTY;

} // namespace

FileSearcher::~FileSearcher() = default;

bool FileSearcher::Fill(const std::string& path, struct stat& st, size_t& length) {
    // A path found by the scan is mostly the system's own already, and the files of one folder
    // come one after the other: each is read within its folder, as the scan read it, which
    // spares a look-up of the whole path for every file.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && IsNativeAsGiven(path)) {
        // The folder is looked at once for what saves cut short left in it.
        const std::string_view folder(path.data(), slash);
        if (!folder_.IsOpen() || folder != folderPath_) {
            folderPath_.assign(folder);
            folder_ = platform::FolderToRead(folderPath_);
        }
        // Only a name the folder does not hold as spelled is looked up again: a file that
        // cannot be opened is not opened twice.
        if (folder_.IsOpen()) {
            if (folder_.ReadWhole(path.c_str() + slash + 1, path, buffer_, length, st, kReadFlags))
                return true;
            if (errno != ENOENT) return false;
        }
    }
    const int fd = platform::OpenToRead(path, kReadFlags);
    if (fd < 0) return false;
    // Only a regular file is read: a pipe or a device is never waited on.
    const bool read = fstat(fd, &st) == 0 &&
                      (!S_ISREG(st.st_mode) || platform::ReadOpenFile(fd, st.st_size, buffer_, length));
    const int err = errno;
    close(fd);
    errno = err;
    return read;
}

size_t FileSearcher::Read(std::string_view path) {
    readProblem_.clear();
    struct stat st {};
    size_t length = 0;
    if (!Fill(CutAtNul(path), st, length)) {
        // A file gone since the folder was listed holds nothing; any other failure is told.
        if (errno != ENOENT && errno != ENOTDIR) readProblem_ = ReadProblemOf(errno);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        readProblem_ = S_ISDIR(st.st_mode) ? ReadProblemOf(EISDIR) : "not a regular file";
        return 0;
    }
    return length;
}

FileSearcher::FileSearcher(std::string_view findText, const FileSearchOptions& options)
    : findText_(findText), options_(options), words_(PreparedWords(findText, options.mode, options.unicode)) {
    if (!words_.front().empty()) {
        const unsigned char first = static_cast<unsigned char>(words_.front().front());
        for (int c = 0; c < 256; ++c)
            if (platform::FoldCase(static_cast<unsigned char>(c)) == first)
                firstLetterForms_.push_back(static_cast<char>(c));
    }
}

bool FileSearcher::SearchesFor(std::string_view findText, const FileSearchOptions& options) const {
    return findText == findText_ && options.mode == options_.mode &&
           options.namesOnly == options_.namesOnly && options.unicode == options_.unicode;
}

SearchHit FileSearcher::Search(std::string_view path, const SearchHooks& hooks) {
    size_t length = 0;
    readProblem_.clear();
    if (options_.namesOnly) {
        const std::string name = GetFileName(path);
        buffer_.assign(name);
        length = name.size();
    } else {
        length = Read(path);
        if (!readProblem_.empty()) return {};
    }
    // Folded in place, as SearchText folds its copy. A text that holds no form of the first
    // word's first letter has nothing to find, folded or not: it is searched as it is.
    bool mayHold = firstLetterForms_.empty();
    for (const char form : firstLetterForms_)
        mayHold = mayHold || std::memchr(buffer_.data(), form, length) != nullptr;
    if (mayHold) {
        const unsigned char* fold = platform::FoldCaseTable();
        unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer_.data());
        for (size_t i = 0; i < length; ++i) bytes[i] = fold[bytes[i]];
    }
    SearchZone zone;
    return SearchFolded(std::string_view(buffer_.data(), length), words_, static_cast<long>(findText_.size()),
                        options_.mode, 1, true, zone, hooks);
}

SearchHit SearchFile(std::string_view path, std::string_view findText, const FileSearchOptions& options,
                     const SearchHooks& hooks) {
    return FileSearcher(findText, options).Search(path, hooks);
}

} // namespace pennick
