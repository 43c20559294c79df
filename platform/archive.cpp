#include "platform/archive.h"

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

ArchivePtr NewReader() {
    ArchivePtr a(archive_read_new());
    if (!a) return a;
    archive_read_support_format_zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    return a;
}

std::string ArchiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? Utf8ToCp1252(text) : "unknown error";
}

// The entry's name: as UTF-8 for the disk and as a program text for reports. Names stored
// without a character set are taken as ANSI text.
bool EntryName(archive_entry* e, std::string& utf8, std::string& text) {
    if (const char* u = archive_entry_pathname_utf8(e)) {
        utf8 = u;
        text = Utf8ToCp1252(utf8);
        return true;
    }
    if (const char* raw = archive_entry_pathname(e)) {
        text = raw;
        utf8 = Cp1252ToUtf8(text);
        return true;
    }
    return false;
}

// The parts of an entry name that stays inside the target folder; false when the entry must
// be refused. "." parts and empty parts are dropped.
bool SafeParts(archive_entry* e, const std::string& utf8Name, std::vector<std::string>& parts) {
    parts.clear();
    if (archive_entry_hardlink(e) != nullptr) return false;
    const mode_t type = archive_entry_filetype(e);
    if (type != AE_IFREG && type != AE_IFDIR) return false;
    std::string name = utf8Name;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (name.empty() || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        parts.push_back(part);
    }
    return type == AE_IFDIR || !parts.empty();
}

// The name stored in the folder that equals `name` without regard to case (the exact one
// first); `name` itself when there is none.
std::string StoredName(int dirFd, const std::string& name) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return name;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return name;
    }
    rewinddir(dir);
    const std::string wanted = Utf8ToCp1252(name);
    std::string found;
    while (const dirent* d = readdir(dir)) {
        const std::string_view n(d->d_name);
        if (n == "." || n == "..") continue;
        if (EqualsNoCase(Utf8ToCp1252(n), wanted) && (found.empty() || std::string(n) < found)) found = n;
    }
    closedir(dir);
    return found.empty() ? name : found;
}

enum class Outcome { Done, Skipped, Refused, Failed };

struct Extractor {
    archive* a;
    const ExtractOptions& options;
    std::string error; // reason of the last Failed outcome

    // Opens (and with `create` makes) the subfolder `name` of `parent`. A symbolic link or a
    // file in the way refuses the entry.
    Outcome OpenFolder(int parent, const std::string& name, Fd& out) {
        const std::string stored = StoredName(parent, name);
        struct stat st {};
        if (fstatat(parent, stored.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return Outcome::Refused;
            if (!S_ISDIR(st.st_mode)) {
                error = "a file named '" + Utf8ToCp1252(stored) + "' is in the way of a folder";
                return Outcome::Failed;
            }
        } else if (mkdirat(parent, stored.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create the folder '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno);
            return Outcome::Failed;
        }
        out = Fd(openat(parent, stored.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (out.Get() < 0) {
            if (errno == ELOOP || errno == ENOTDIR) return Outcome::Refused;
            error = "cannot open the folder '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno);
            return Outcome::Failed;
        }
        return Outcome::Done;
    }

    // Walks (and makes) the folders `parts[0 .. count - 1]` below `target`.
    Outcome OpenFolders(int target, const std::vector<std::string>& parts, size_t count, Fd& out) {
        out = Fd(fcntl(target, F_DUPFD_CLOEXEC, 0));
        if (out.Get() < 0) {
            error = std::string("cannot open the target folder: ") + std::strerror(errno);
            return Outcome::Failed;
        }
        for (size_t i = 0; i < count; ++i) {
            Fd next;
            const Outcome o = OpenFolder(out.Get(), parts[i], next);
            if (o != Outcome::Done) return o;
            out = std::move(next);
        }
        return Outcome::Done;
    }

    // Writes the entry's data beside its final name, then renames it over: a failed entry
    // never leaves a half-written file in place of an old one.
    Outcome WriteFile(int folder, const std::string& name, archive_entry* e) {
        const std::string stored = StoredName(folder, name);
        struct stat st {};
        if (fstatat(folder, stored.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return Outcome::Refused;
            if (S_ISDIR(st.st_mode)) {
                error = "a folder named '" + Utf8ToCp1252(stored) + "' is in the way";
                return Outcome::Failed;
            }
            if (!options.overwrite) return Outcome::Skipped;
        }
        std::string temp;
        Fd fd;
        for (int attempt = 0; attempt < 100 && fd.Get() < 0; ++attempt) {
            temp = "." + stored + ".part" + std::to_string(getpid()) + "_" + std::to_string(attempt);
            fd = Fd(openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.Get() < 0 && errno != EEXIST) break;
        }
        if (fd.Get() < 0) {
            error = "cannot create '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno);
            return Outcome::Failed;
        }
        auto fail = [&](const std::string& why) {
            fd.Reset();
            unlinkat(folder, temp.c_str(), 0);
            error = why;
            return Outcome::Failed;
        };
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(a, &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            // A warning here is damaged data (a bad checksum, a short entry): the file is not good.
            if (r != ARCHIVE_OK) return fail("cannot read the data of the entry: " + ArchiveError(a));
            const char* bytes = static_cast<const char*>(block);
            while (size > 0) {
                const ssize_t n = pwrite(fd.Get(), bytes, size, static_cast<off_t>(offset));
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return fail("cannot write '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno));
                }
                bytes += n;
                size -= static_cast<size_t>(n);
                offset += n;
            }
        }
        const mode_t perm = (archive_entry_perm(e) & S_IXUSR) ? 0755 : 0644;
        if (fchmod(fd.Get(), perm) != 0)
            return fail("cannot set the permissions of '" + Utf8ToCp1252(stored) + "'");
        if (archive_entry_mtime_is_set(e)) {
            timespec times[2];
            times[0].tv_sec = archive_entry_mtime(e);
            times[0].tv_nsec = archive_entry_mtime_nsec(e);
            times[1] = times[0];
            futimens(fd.Get(), times);
        }
        if (close(fd.Release()) != 0) {
            const int err = errno;
            unlinkat(folder, temp.c_str(), 0);
            error = "cannot write '" + Utf8ToCp1252(stored) + "': " + std::strerror(err);
            return Outcome::Failed;
        }
        if (renameat(folder, temp.c_str(), folder, stored.c_str()) != 0) {
            const int err = errno;
            unlinkat(folder, temp.c_str(), 0);
            error = "cannot write '" + Utf8ToCp1252(stored) + "': " + std::strerror(err);
            return Outcome::Failed;
        }
        return Outcome::Done;
    }

    Outcome Extract(int target, archive_entry* e, const std::vector<std::string>& parts) {
        const bool isFolder = archive_entry_filetype(e) == AE_IFDIR;
        if (isFolder) {
            if (!options.keepFolders || parts.empty()) return Outcome::Skipped;
            Fd folder;
            return OpenFolders(target, parts, parts.size(), folder);
        }
        Fd folder;
        const Outcome o = OpenFolders(target, parts, options.keepFolders ? parts.size() - 1 : 0, folder);
        if (o != Outcome::Done) return o;
        return WriteFile(folder.Get(), parts.back(), e);
    }
};

bool ListEntries(archive* a, std::vector<ArchiveEntry>& entries, std::string& error) {
    archive_entry* e = nullptr;
    std::string utf8;
    std::vector<std::string> parts;
    for (;;) {
        const int r = archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) return true;
        if (r < ARCHIVE_WARN) {
            error = ArchiveError(a);
            return false;
        }
        ArchiveEntry entry;
        if (!EntryName(e, utf8, entry.name)) {
            entry.refused = true;
        } else {
            entry.refused = !SafeParts(e, utf8, parts);
        }
        entry.isFolder = archive_entry_filetype(e) == AE_IFDIR;
        entry.size = archive_entry_size_is_set(e) && archive_entry_size(e) > 0
                         ? static_cast<uint64_t>(archive_entry_size(e))
                         : 0;
        entries.push_back(std::move(entry));
    }
}

} // namespace

bool ExtractArchive(std::string_view archivePath, std::string_view targetFolder,
                    const ExtractOptions& options, ExtractReport& report) {
    report = ExtractReport{};
    const Fd target(open(NativePath(targetFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.Get() < 0) {
        report.error = "Cannot open the folder '" + std::string(targetFolder) + "': " + std::strerror(errno);
        return false;
    }
    ArchivePtr a = NewReader();
    if (!a) {
        report.error = "Cannot read archives: out of memory";
        return false;
    }
    const std::string native = NativePath(archivePath);
    if (archive_read_open_filename(a.get(), native.c_str(), 64 * 1024) != ARCHIVE_OK) {
        report.error = "Cannot read the archive '" + std::string(archivePath) + "': " + ArchiveError(a.get());
        return false;
    }
    Extractor extractor{a.get(), options, {}};
    archive_entry* e = nullptr;
    std::string utf8;
    std::string text;
    std::vector<std::string> parts;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            if (report.error.empty()) {
                report.error =
                    "Cannot read the archive '" + std::string(archivePath) + "': " + ArchiveError(a.get());
            }
            return false;
        }
        if (!EntryName(e, utf8, text) || !SafeParts(e, utf8, parts)) {
            report.refused.push_back(text);
            continue;
        }
        switch (extractor.Extract(target.Get(), e, parts)) {
        case Outcome::Done:
            report.extracted.push_back(text);
            break;
        case Outcome::Skipped:
            report.skipped.push_back(text);
            break;
        case Outcome::Refused:
            report.refused.push_back(text);
            break;
        case Outcome::Failed:
            if (report.error.empty()) {
                report.error = "Cannot extract '" + text + "' from '" + std::string(archivePath) +
                               "': " + extractor.error;
            }
            break;
        }
    }
    if (!report.refused.empty() && report.error.empty()) {
        report.error = "Entries of '" + std::string(archivePath) + "' that would land outside '" +
                       std::string(targetFolder) + "' were refused";
    }
    return report.error.empty();
}

bool ListArchive(std::string_view archivePath, std::vector<ArchiveEntry>& entries, std::string& error) {
    entries.clear();
    error.clear();
    ArchivePtr a = NewReader();
    if (!a) {
        error = "out of memory";
        return false;
    }
    const std::string native = NativePath(archivePath);
    if (archive_read_open_filename(a.get(), native.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = "Cannot read the archive '" + std::string(archivePath) + "': " + ArchiveError(a.get());
        return false;
    }
    return ListEntries(a.get(), entries, error);
}

bool ListArchiveBytes(std::string_view bytes, std::vector<ArchiveEntry>& entries, std::string& error) {
    entries.clear();
    error.clear();
    ArchivePtr a = NewReader();
    if (!a) {
        error = "out of memory";
        return false;
    }
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        error = ArchiveError(a.get());
        return false;
    }
    return ListEntries(a.get(), entries, error);
}

} // namespace platform
