#include "shared/file_ops.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// Facts of a path as its callers see it: a symbolic link given by name stands for its target.
bool StatFollow(std::string_view path, struct stat& st) {
    const std::string native = platform::NativePath(path);
    return !native.empty() && stat(native.c_str(), &st) == 0;
}

// The entries that a search lists as files: no folders, and no symbolic links, which a listing
// never follows.
bool IsListedFile(const platform::DirEntry& e) {
    return !e.isFolder && !e.isSymlink;
}

bool IsListedFolder(const platform::DirEntry& e) {
    return e.isFolder && !e.isHidden && !e.isSymlink;
}

PathList ListMatching(std::string_view folder, std::string_view pattern, bool wantFolders, bool includeHidden,
                      long& count) {
    PathList list;
    std::vector<platform::DirEntry> entries;
    // Names and kinds are all a search looks at: the directory read gives them, one look-up per
    // entry would cost more than the read.
    if (platform::ListFolderKinds(folder, entries)) {
        for (const auto& e : entries) {
            if (e.isHidden && !includeHidden) continue;
            const bool wanted = wantFolders ? IsListedFolder(e) : IsListedFile(e);
            if (wanted && platform::MatchPattern(e.name, pattern)) list.push_back(JoinPath(folder, e.name));
        }
    }
    count = static_cast<long>(list.size());
    return list;
}

// The four lines that describe one file in the replace question.
std::string DescribeFile(std::string_view path) {
    struct stat st {};
    const bool known = StatFollow(path, st);
    const auto size = known ? static_cast<long long>(st.st_size) : 0LL;
    std::string text = GetFileName(path) + "\r\n";
    text += "   Folder: " + GetFileFolder(path) + "\r\n";
    text += "   Size:   " + SizeToText(static_cast<double>(size), false) + "  (" + std::to_string(size) +
            " bytes)\r\n";
    text += "   Date:   " + (known ? FormatFileDate(st.st_mtime) : std::string()) + "\r\n";
    return text;
}

} // namespace

std::string FormatFileDate(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return {};
    char buf[32];
    const size_t n = std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &local);
    return std::string(buf, n);
}

// ---- Tests ----

bool FileExists(std::string_view path) {
    if (TrimNulls(path).empty()) return false;
    // The system sees the path up to its first NUL, as a C string.
    const std::string searched = CutAtNul(path);
    if (searched.empty()) return false;
    const std::string name = GetFileName(searched);
    // A path that ends in a separator asks whether its folder holds any file.
    const bool wholeFolder = searched.back() == '\\' || searched.back() == '/';
    if (wholeFolder || HasWildcard(name)) {
        const std::string folder = searched.substr(0, searched.size() - name.size());
        const std::string_view pattern = wholeFolder ? std::string_view("*") : std::string_view(name);
        std::vector<platform::DirEntry> entries;
        if (!platform::ListFolder(folder, entries)) return false;
        for (const auto& e : entries) {
            if (IsListedFile(e) && platform::MatchPattern(e.name, pattern)) return true;
        }
        return false;
    }
    struct stat st {};
    return StatFollow(searched, st) && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view path) {
    if (TrimBlanks(path).empty()) return false;
    const std::string searched = CutAtNul(path);
    if (HasWildcard(GetFileName(searched))) return false;
    struct stat st {};
    return StatFollow(searched, st) && S_ISDIR(st.st_mode);
}

std::string ReadProblemOf(int err) {
    if (err == EWOULDBLOCK || err == EAGAIN)
        return "a save of another program was writing into it and had not finished when the wait for it "
               "ended";
    if (err == ECANCELED)
        return "the wait for a save of another program that was writing into it was stopped";
    return std::strerror(err != 0 ? err : EIO);
}

std::string FileReadProblem(std::string_view path, bool& missing) {
    missing = false;
    const std::string native = platform::NativePath(CutAtNul(path));
    struct stat st {};
    if (TrimNulls(path).empty() || native.empty() || stat(native.c_str(), &st) != 0) {
        const int err = native.empty() ? ENOENT : errno;
        missing = err == ENOENT;
        return ReadProblemOf(err);
    }
    if (S_ISDIR(st.st_mode)) return ReadProblemOf(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = platform::OpenToRead(CutAtNul(path));
    if (fd < 0) return ReadProblemOf(errno);
    close(fd);
    return {};
}

// ---- Whole files ----

std::string ReadWholeFile(std::string_view path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

void ReadWholeFile(std::string_view path, std::string& bytes) {
    if (!FileExists(path) || !platform::ReadFileBytes(CutAtNul(path), bytes)) bytes.clear();
}

FileRead ReadFileOrProblem(std::string_view path) {
    FileRead read;
    const std::string given = CutAtNul(path);
    const std::string native = platform::NativePath(given);
    // A look first: a pipe or a device is never opened, and a file that cannot be read is looked
    // at without another open (one that a save holds would be waited for twice).
    struct stat st {};
    if (TrimNulls(path).empty() || native.empty() || stat(native.c_str(), &st) != 0) {
        // A file in the way of a folder leaves no room for the file either.
        const int err = native.empty() ? ENOENT : errno;
        read.Missing = err == ENOENT || err == ENOTDIR;
        if (!read.Missing) read.Problem = ReadProblemOf(err);
        return read;
    }
    if (!S_ISREG(st.st_mode)) {
        read.Problem = S_ISDIR(st.st_mode) ? ReadProblemOf(EISDIR) : "not a regular file";
        return read;
    }
    std::string error;
    if (platform::ReadFileBytes(given, read.Bytes, &error)) return read;
    read.Bytes.clear();
    // Gone since the look: missing. Else the reason the read gave, without its own naming of the file.
    read.Missing = stat(native.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (read.Missing) return read;
    const std::string quoted = "'" + given + "': ";
    const size_t named = error.find(quoted);
    read.Problem = named != std::string::npos ? error.substr(named + quoted.size())
                   : !error.empty()           ? error
                                              : std::string(std::strerror(EIO));
    return read;
}

std::string FileRead::Refusal(std::string_view path) const {
    return "ERROR: cann't read file: " + std::string(path) + ": " + Problem;
}

bool WriteTextFile(std::string_view path, std::string_view text) {
    if (TrimNulls(path).empty()) return false;
    return platform::WriteFileAtomic(CutAtNul(path), text);
}

// ---- Copies and deletes ----

bool CopyFileOverwrite(std::string_view source, std::string_view target) {
    if (TrimNulls(target).empty() || TrimNulls(source).empty()) return false;
    // The copy goes to a temporary file that replaces the target only once complete: the old
    // target is never deleted first, so a failed copy (or a copy of a file onto itself) loses
    // nothing. A read-only target is refused, as a save refuses it.
    return platform::CopyFileAtomic(CutAtNul(source), CutAtNul(target));
}

bool CopyFileToFolder(std::string_view file, std::string_view folder) {
    return CopyFileOverwrite(file, JoinPath(folder, GetFileName(file)));
}

bool RemoveFile(std::string_view path) {
    if (!FileExists(path)) return true;
    // The file's mode is never changed on the way: it is the mode of every name of the file, and a
    // name that stays (a further name, or the file when the delete fails) would keep the change.
    // Removing a name needs no write right on the file itself.
    return unlink(platform::NativePath(CutAtNul(path)).c_str()) == 0;
}

bool DeleteFolderFiles(std::string_view folder, std::string_view pattern) {
    if (!FolderExists(folder)) return false;
    long count = 0;
    const PathList files = ListFiles(folder, pattern, count);
    for (const auto& file : files) {
        if (platform::EqualsNoCase(GetFileName(file), "thumbs.db")) continue;
        if (!RemoveFile(file)) return false;
    }
    return true;
}

bool CopiaTutti(std::string_view sourceFolder, std::string_view targetFolder, bool overwriteSilently,
                std::string_view pattern) {
    if (!FolderExists(sourceFolder) || !FolderExists(targetFolder)) return false;
    // The whole list is taken before anything is copied, so copying into the source folder
    // itself does not feed the loop.
    long count = 0;
    const PathList files = ListMatching(sourceFolder, pattern, false, false, count);
    for (const auto& source : files) {
        const std::string target = JoinPath(targetFolder, GetFileName(source));
        if (!overwriteSilently && FileExists(target) && !AskReplaceFile(source, target)) continue;
        if (!CopyFileOverwrite(source, target)) return false;
    }
    return true;
}

bool AskReplaceFile(std::string_view newFile, std::string_view existingFile) {
    if (!FileExists(existingFile)) return true;
    std::string text = "Do you want replace file: \r\n\r\n";
    text += DescribeFile(existingFile);
    text += "\r\nwith file:\r\n\r\n";
    text += DescribeFile(newFile);
    text += "\r\n\r\nReplace it?";
    return platform::AgreesToLoseWork(text);
}

// ---- Folders ----

bool MakeFolder(std::string_view path) {
    if (FolderExists(path)) return true;
    const std::string native = platform::NativePath(CutAtNul(path));
    return !native.empty() && mkdir(native.c_str(), 0777) == 0;
}

bool RemoveFolder(std::string_view folder) {
    if (!FolderExists(folder)) return true;
    if (!DeleteFolderFiles(folder, "*")) return false;
    const std::string native = platform::NativePath(CutAtNul(folder));
    struct stat st {};
    if (stat(native.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        chmod(native.c_str(), (st.st_mode & 07777) | S_IWUSR); // a failure shows in the removal
    }
    if (rmdir(native.c_str()) != 0 && FolderExists(folder)) return false;
    return true;
}

// ---- Lists ----

PathList ListFiles(std::string_view folder, std::string_view pattern, long& count) {
    return ListMatching(folder, pattern.empty() ? "*" : pattern, false, true, count);
}

PathList ListSubfolders(std::string_view folder, long& count) {
    return ListMatching(folder, "*", true, false, count);
}

PathList ListSubfoldersAlt(std::string_view folder, long& count) {
    return ListSubfolders(folder, count);
}

bool ScanFolderTree(std::string_view folder, FolderScan& scan) {
    platform::Ui().DoEvents();
    scan.ScannedFolders.resize(static_cast<size_t>(std::max(scan.ScannedFolderCount, 0L)));
    scan.ScannedFolders.emplace_back(folder);
    scan.ScannedFolderCount = static_cast<long>(scan.ScannedFolders.size());

    std::vector<std::string> subfolders;
    {
        std::vector<platform::DirEntry> entries;
        platform::ListFolderKinds(folder, entries); // a folder that cannot be read has no entries
        for (const auto& e : entries) {
            if (e.isHidden || e.isSymlink) continue; // links are never entered nor listed
            if (e.isFolder) {
                subfolders.push_back(JoinPath(folder, e.name));
            } else {
                AddScannedFile(JoinPath(folder, e.name), scan);
            }
        }
    }
    for (const auto& sub : subfolders) {
        if (!ScanFolderTree(sub, scan)) return false;
    }
    return true;
}

bool AddScannedFile(std::string_view path, FolderScan& scan) {
    // The caller starts a scan by setting the count to 0: the list is cut back to the count.
    scan.ScannedFiles.resize(static_cast<size_t>(std::max(scan.ScannedFileCount, 0L)));
    scan.ScannedFiles.emplace_back(path);
    scan.ScannedFileCount = static_cast<long>(scan.ScannedFiles.size());
    return true;
}

// ---- Binary files and names ----

void PutLongString(std::string_view text, platform::BinaryWriter& file) {
    file.LongString(text);
}

std::string GetLongString(platform::BinaryReader& file) {
    std::string text;
    if (!file.LongString(text)) return {};
    return text;
}

void PutWord16(platform::BinaryWriter& file, int32_t value) {
    file.U16(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

std::string GetFreeNumberedName(std::string_view folder, std::string_view prefix, std::string_view suffix) {
    for (long n = 1;; ++n) {
        std::string path = JoinPath(folder, std::string(prefix) + std::to_string(n) + std::string(suffix));
        if (!FileExists(path)) return path;
    }
}
