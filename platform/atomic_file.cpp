#include "platform/atomic_file.h"

#include "platform/paths.h"
#include "platform/save_steps.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

using detail::OpenFile;
using detail::Refused;
using detail::StepLink;
using detail::StepRename;
using detail::StepRenameNoReplace;
using detail::StepSync;
using detail::StepUnlink;
using detail::StepWriteAll;
using detail::SyncFolderOf;

// Reads the whole file at the native path `native`; failures name it `path`. With `held`, the read
// holds the file from writes into it (HoldFromWritesInPlace).
bool ReadNativeBytes(const std::string& native, std::string_view path, std::string& bytes, std::string* error,
                     bool held = false);

void SetError(std::string* error, std::string_view what, std::string_view path, int err) {
    if (!error) return;
    *error = std::string(what) + " '" + std::string(path) + "': " + std::strerror(err);
}

std::string FolderOf(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// Adds a further finding to `error`.
void AddNote(std::string* error, const std::string& note) {
    if (!error) return;
    if (!error->empty()) *error += "; ";
    *error += note;
}

// Removes a file these helpers made (a temporary file, a kept old content). One that cannot be
// removed is named in `error`, with what it holds, so that the user can find it and remove it.
bool RemoveMade(const std::string& native, std::string_view what, std::string* error) {
    if (StepUnlink(native) == 0 || errno == ENOENT) return true;
    const int err = errno;
    AddNote(error, std::string(what) + " could not be removed: '" + ProgramPath(native) + "' (" +
                       std::strerror(err) + ")");
    return false;
}

constexpr std::string_view kTemporaryFile = "the temporary file";

// The words of a save's refusal after a wait for another program that a change in place says in its
// own (see RefusalOfAChangeInPlace): what was stopped, when the file was held, and what to do then.
constexpr std::string_view kTheSaveWasStopped = ": the save was stopped while ";
constexpr std::string_view kAsItWas = ". The file is as it was.";
constexpr std::string_view kWhileThisSaveHeldIt = " while this save held it";
constexpr std::string_view kSaveAgainOnce = "; save again once ";
constexpr std::string_view kSaveAgainOverTheNewFile = "; save again to save over the new file.";

// A save that writes into a file itself marks it while the file holds part of its new content, and
// a read of a file that a save may write into marks it while it reads: no read sees a file half
// written (see HoldFromWritesInPlace in save_steps.h). A save that renames a new file over the old
// one never changes the old file, and makes no read wait.
// Whether a save may write into the file `st` itself rather than put a new file in place (see
// MustWriteInPlace): one with further names, one of another owner, and one that others may write,
// whose saves by another user write into it. Left out: a file of one name that only its owner, the
// reader, may write, which only the owner's saves, renaming, and the superuser's change.
bool MayBeWrittenInPlace(const struct stat& st) {
    static const uid_t reader = geteuid();
    return S_ISREG(st.st_mode) &&
           (st.st_nlink > 1 || st.st_uid != reader || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0);
}

// The open file `fd`, whose status is `st` (nullptr: looked up here), held from saves that write
// into it until it closes; -1 (it closed, errno kept) when such a save goes on past the wait or the
// user stopped the wait. `shown` names the file in the wait.
int HoldFromWritesInPlace(int fd, std::string_view shown, const struct stat* st = nullptr) {
    struct stat own {};
    if (fd >= 0 && !st && fstat(fd, &own) == 0) st = &own;
    if (fd >= 0 && st && MayBeWrittenInPlace(*st) && !detail::HoldFromWritesInPlace(fd, shown)) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The reason a read gives for a file that a save writes into past the wait.
std::string BeingWritten(std::string_view path, int err) {
    if (err == ECANCELED)
        return "Cannot read '" + std::string(path) +
               "': the read was stopped while another program was saving it. Nothing was read.";
    return "Cannot read '" + std::string(path) +
           "': another program is writing into it and has not finished. Read it again once its save has "
           "finished.";
}

// Whether the user may remove the name `native` of the file `st`: the folder is writable for
// the user, and in a shared folder (one with the sticky bit) the file or the folder is the
// user's. Else false with the reason in `err`.
bool CanRemove(const std::string& native, const struct stat& st, int& err) {
    const std::string folder = FolderOf(native);
    struct stat fst {};
    if (stat(folder.c_str(), &fst) != 0 ||
        faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        err = errno;
        return false;
    }
    const uid_t me = geteuid();
    if ((fst.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && fst.st_uid != me) {
        err = EPERM;
        return false;
    }
    return true;
}

// A temporary file beside a target, open and locked while its save runs, so that another save
// of the same file can tell it from one that a save cut short left.
struct TempFile {
    std::string path;
    detail::SaveLock lock;
};

// Removes what saves of `nativeTarget` that were cut short left of their new content: the
// temporary files beside it that no save holds.
void RemoveLeftTemps(const std::string& nativeTarget) {
    const std::string start = NameBeside(nativeTarget, kSaveInProgress, 6);
    const std::string prefix = start.substr(start.find_last_of('/') + 1);
    const std::string folder = FolderOf(nativeTarget);
    std::vector<std::string> left;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            // Only names these saves make: the prefix and six letters or digits.
            const std::string_view name(entry->d_name);
            if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
                std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
                left.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
    }
    for (const std::string& path : left) {
        const OpenFile file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (file.Get() >= 0 && fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
            flock(file.Get(), LOCK_EX | LOCK_NB) == 0)
            (void)StepUnlink(path);
    }
}

// Gives the new file `fd` the group of the file `nativeTarget` it replaces, where the user may set
// it, so that the others of a group keep writing a file they share. Where not, it keeps the user's.
void KeepGroup(int fd, const std::string& nativeTarget) {
    struct stat target {};
    struct stat made {};
    if (stat(nativeTarget.c_str(), &target) == 0 && S_ISREG(target.st_mode) && fstat(fd, &made) == 0 &&
        made.st_gid != target.st_gid)
        (void)fchown(fd, static_cast<uid_t>(-1), target.st_gid);
}

// Writes the parts into a new temporary file beside `nativeTarget`, with `mode` and, where given,
// `times`; an empty path on failure.
TempFile WriteTemp(const std::string& nativeTarget, std::initializer_list<std::string_view> parts,
                   mode_t mode, std::string* error, std::string_view shownPath, bool flush = true,
                   const struct timespec* times = nullptr) {
    RemoveLeftTemps(nativeTarget);
    TempFile temp;
    std::string name = NameBeside(nativeTarget, kSaveInProgress, 6) + "XXXXXX";
    const int fd = Refused(SaveStep::Create, name) ? -1 : mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "Cannot create a temporary file beside", shownPath, errno);
        return {};
    }
    temp.lock = detail::SaveLock(OpenFile(fd));
    (void)flock(fd, LOCK_EX); // a new file: nobody else holds it
    detail::MarkAsSave(fd);   // the file's lock once it is renamed into place
    bool written = true;
    for (const std::string_view bytes : parts) written = written && StepWriteAll(fd, bytes, -1, name);
    written = written && !Refused(SaveStep::SetMode, name);
    if (written) KeepGroup(fd, nativeTarget); // before the mode, which a change of group may clear
    written = written && fchmod(fd, mode) == 0;
    if (written && times && !Refused(SaveStep::SetTimes, name)) (void)futimens(fd, times);
    if (!written || (flush && StepSync(fd, name) != 0)) {
        SetError(error, "Cannot write", shownPath, errno);
        temp.lock.Close();
        RemoveMade(name, kTemporaryFile, error);
        return {};
    }
    temp.path = std::move(name);
    return temp;
}

// The file a save really replaces: a symbolic link is followed (also one that points at a file
// not made yet), so the save changes the file the link names and the link stays. A relative
// link is taken from the link's own folder. False for a loop of links.
bool FollowLinks(std::string& native, std::string* error, std::string_view shownPath) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(native.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            SetError(error, "Cannot follow the link", shownPath, n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        target.resize(static_cast<size_t>(n));
        native = target.starts_with('/') ? target : FolderOf(native) + "/" + target;
    }
    SetError(error, "Cannot follow the link", shownPath, ELOOP);
    return false;
}

// A native path as the system spells it: a link's own "..", and links on the way to its folder,
// resolved as far as the folders exist.
std::string SystemSpelling(const std::string& native) {
    const std::filesystem::path file(native);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(file.parent_path(), ec);
    return ProgramPath(ec ? native : (folder / file.filename()).string());
}

// The name a failure gives the file that `path` names, as the system spells it: past a link, the
// file the link leads to, the place that refused.
std::string ShownTarget(const std::string& givenNative, const std::string& real) {
    return real == givenNative ? ProgramPath(real) : SystemSpelling(real);
}

mode_t TargetMode(const std::string& nativeTarget, mode_t fallback) {
    struct stat st {};
    if (stat(nativeTarget.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return fallback & ~mask;
}

// Whether a save must write into the file itself rather than rename a new file over it: a file
// with further names (hard links) shares its content with them, and a rename would leave those
// names the old content; a file of another owner would become the user's. A kept name of the
// file itself (a save cut short before its rename) is no name of the user's.
bool MustWriteInPlace(const std::string& native) {
    struct stat st {};
    if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != geteuid()) return true;
    nlink_t names = st.st_nlink;
    for (int number = 1; names > 1 && number <= kMostKeptNames; ++number) {
        struct stat kept {};
        if (lstat(KeptName(native, number).c_str(), &kept) != 0) continue;
        if (kept.st_dev == st.st_dev && kept.st_ino == st.st_ino) --names;
    }
    return names > 1;
}

// Writes the content of the file `from` into the file `native` itself, so that every name of it
// has the new content, and gives it the mode and times of `from` where the user may set them.
// The content is on the disk when this returns true. False with `error` set when the content
// cannot be written; `touched` then tells whether the file may hold part of it (false: the file
// was not opened for writing and is as it was).
// With `lockedAs`, only that file is written: where the name holds another one by now, false with
// `moved` set, and nothing changed.
bool OverwriteInPlace(const std::string& from, const std::string& native, std::string* error,
                      std::string_view shownPath, bool* touched = nullptr,
                      const struct stat* lockedAs = nullptr, bool* moved = nullptr) {
    if (touched) *touched = false;
    std::string bytes;
    if (!ReadNativeBytes(from, ProgramPath(from), bytes, error)) return false;
    struct stat source {};
    if (stat(from.c_str(), &source) != 0) {
        SetError(error, "Cannot read", ProgramPath(from), errno);
        return false;
    }
    // Open for reading too where it may be, so that its mark goes along with another program's read lock.
    OpenFile file(open(native.c_str(), O_RDWR | O_CLOEXEC));
    if (file.Get() < 0 && errno == EACCES) file = OpenFile(open(native.c_str(), O_WRONLY | O_CLOEXEC));
    const int fd = file.Get();
    if (fd < 0) {
        SetError(error, "Cannot write", shownPath, errno);
        return false;
    }
    if (struct stat opened{}; lockedAs && (fstat(fd, &opened) != 0 || opened.st_dev != lockedAs->st_dev ||
                                           opened.st_ino != lockedAs->st_ino)) {
        if (moved) *moved = true;
        if (error)
            *error = "Cannot write '" + std::string(shownPath) + "': another file stands under its name now";
        return false;
    }
    // A read that runs now ends first; reads wait while the file holds part of the new content,
    // told by the sign, which names the file this save holds locked beside it.
    detail::WriteIntoSign sign(fd, from);
    if (sign.Failed() != 0) {
        if (error)
            *error = "Cannot write '" + std::string(shownPath) +
                     "': the sign that a save writes into it, which keeps other programs from reading it "
                     "half written, could not be set (" +
                     std::strerror(sign.Failed()) + "). The file is as it was.";
        return false;
    }
    if (!detail::HoldFromReads(fd, native, shownPath)) {
        if (error)
            *error = "Cannot write '" + std::string(shownPath) +
                     (errno == ECANCELED
                          ? "'" + std::string(kTheSaveWasStopped) + "another program was reading it" +
                                std::string(kAsItWas)
                          : "': a program reading it has not let go of it. The file is left as it is" +
                                std::string(kSaveAgainOnce) + "it has finished reading.");
        return false;
    }
    if (touched) *touched = true;
    // The old length stays taken until the new content is written, so that a full disk leaves
    // room to write the old content back.
    if (!StepWriteAll(fd, bytes, 0, native) || Refused(SaveStep::Truncate, native) ||
        ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        SetError(error, "Cannot write", shownPath, errno);
        return false;
    }
    struct stat there {};
    if (fstat(fd, &there) == 0 && (there.st_mode & 07777) != (source.st_mode & 07777) &&
        !Refused(SaveStep::SetMode, native))
        (void)fchmod(fd, source.st_mode & 07777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (!Refused(SaveStep::SetTimes, native)) (void)futimens(fd, times);
    if (StepSync(fd, native) != 0) {
        SetError(error, "Cannot write", shownPath, errno);
        return false;
    }
    sign.End();
    if (close(file.Release()) != 0) {
        SetError(error, "Cannot write", shownPath, errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomic(std::string_view path, std::string_view bytes, std::string* error) {
    return WriteFileAtomic(path, {bytes}, error);
}

LockedFile::LockedFile(int fd, std::string native, std::string shown, const struct stat* status)
    : fd_(fd), native_(std::move(native)), shown_(std::move(shown)), exists_(status != nullptr) {
    if (status) status_ = *status;
}

bool LockedFile::Read(std::string& bytes, std::string* error) const {
    bytes.clear();
    if (!exists_) {
        SetError(error, "Cannot open", shown_, ENOENT);
        return false;
    }
    // The lock's own descriptor; one open for writing only gives way to the name, where it holds
    // the file still.
    OpenFile own;
    int fd = fd_;
    if (const int opened = fd < 0 ? -1 : fcntl(fd, F_GETFL); opened < 0 || (opened & O_ACCMODE) == O_WRONLY) {
        own = OpenFile(open(native_.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (own.Get() < 0 || fstat(own.Get(), &st) != 0) {
            SetError(error, "Cannot read", shown_, errno);
            return false;
        }
        if (st.st_dev != status_.st_dev || st.st_ino != status_.st_ino) {
            if (error) *error = "Cannot read '" + shown_ + "': another file stands under its name now";
            return false;
        }
        fd = own.Get();
    }
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(error, "Cannot read", shown_, errno);
            bytes.clear();
            return false;
        }
        if (n == 0) return true;
        bytes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

namespace {

// A file on its way to its place: the temporary file with the new bytes (and its lock), the
// file it replaces, whether that file is written in place instead of being renamed over, and,
// when the old content must stay until the file is in place, the name that keeps it.
struct PendingWrite {
    std::string tmp;
    detail::SaveLock lock;
    std::string native;
    std::string shown; // the name failures give the file
    bool inPlace = false;
    std::string kept;
    // Held to the end: the file's own lock, and the kept copy's, so that no other save of the
    // file runs meanwhile and no reader takes the kept copy for the leftover of a cut.
    detail::SaveLock fileLock;
    detail::SaveLock keptLock;
    // What stood under the name when the lock was taken: the file the lock holds (`lockedAs`), no
    // file, or something no lock holds, which is not looked at again.
    enum class Held { Nothing, File, Unchecked } held = Held::Unchecked;
    struct stat lockedAs {};
    // Set when the name was found to hold another file than the one locked; nothing changed then.
    bool moved = false;
};

// What the name of `write` holds now, as its lock was taken (see PendingWrite::held).
void NoteLocked(PendingWrite& write) {
    struct stat st {};
    if (write.fileLock.Get() >= 0 && fstat(write.fileLock.Get(), &st) == 0) {
        write.held = PendingWrite::Held::File;
        write.lockedAs = st;
    } else if (lstat(write.native.c_str(), &st) != 0) {
        write.held = errno == ENOENT ? PendingWrite::Held::Nothing : PendingWrite::Held::Unchecked;
    } else if (S_ISREG(st.st_mode)) {
        write.held = PendingWrite::Held::File; // a file system without locks
        write.lockedAs = st;
    }
}

// Whether the name of `write` still holds what its lock was taken on. A name that another program
// points at a new file (or a new file made where there was none) meanwhile gets nothing unchecked:
// false then, `moved` set and `error` saying so.
bool StillLocked(PendingWrite& write, std::string* error) {
    struct stat now {};
    bool same = true;
    if (write.held == PendingWrite::Held::Nothing)
        same = lstat(write.native.c_str(), &now) != 0 && errno == ENOENT;
    else if (write.held == PendingWrite::Held::File)
        same = lstat(write.native.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
               now.st_dev == write.lockedAs.st_dev && now.st_ino == write.lockedAs.st_ino;
    if (same) return true;
    write.moved = true;
    if (error)
        *error = "Cannot write '" + write.shown + "': another program put a new file under its name" +
                 std::string(kWhileThisSaveHeldIt) + ". The file is left as it is" +
                 std::string(kSaveAgainOverTheNewFile);
    return false;
}

// Takes the lock of the saves of the file `write` replaces (see LockForSave); false with `error`
// set when another program holds it past the wait, or the user stopped the wait. The message
// says what held the lock as far as it is known (see LockHolderOf).
bool LockTarget(PendingWrite& write, std::string* error) {
    detail::LockHolder holder;
    if (detail::LockForSave(write.native, write.fileLock, write.shown, &holder)) {
        NoteLocked(write);
        return true;
    }
    if (!error) return false;
    if (errno == ECANCELED)
        *error = "Cannot write '" + write.shown + "'" + std::string(kTheSaveWasStopped) + holder.then +
                 std::string(kAsItWas);
    else
        *error = "Cannot write '" + write.shown + "': " + holder.now + ". The file is left as it is" +
                 std::string(kSaveAgainOnce) + holder.release + ".";
    return false;
}

std::string ReadOnlyReason(const std::string& native, std::string_view shown);

// The reasons to refuse a save of the file `native` (links followed) that need no lock, given
// at once, before any wait for another program: a folder stands there, the file is read-only,
// or its folder is missing or may not be written into (every save makes a file there). True with
// `error` set then.
bool RefusedAtOnce(const std::string& native, const std::string& shown, std::string* error) {
    std::string why;
    struct stat st {};
    const std::string folder = FolderOf(native);
    if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = "'" + shown + "' is a folder";
    } else if (std::string refusal = ReadOnlyReason(native, shown); !refusal.empty()) {
        why = std::move(refusal);
    } else if (struct stat fst{}; stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) {
        const int err = fst.st_mode == 0 ? errno : ENOTDIR; // no status: stat failed
        SetError(&why, "Cannot write", shown, err);
        if (err == ENOENT) why = "Cannot write '" + shown + "': its folder does not exist";
    } else if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        why = "Cannot write '" + shown + "': no file can be made in its folder (" + std::strerror(errno) +
              ")" + std::string(kSaveInAnotherFolder);
    }
    if (why.empty()) return false;
    if (error) *error = std::move(why);
    return true;
}

// Checks the target of `path` and takes its lock. Sets the write's file to replace and the name
// failures give it; false on failure.
bool LockToReplace(std::string_view path, std::string* error, PendingWrite& write) {
    std::string& native = write.native;
    native = NativePath(path);
    write.shown = std::string(path);
    if (native.empty()) {
        if (error) *error = "No file name given";
        return false;
    }
    const std::string given = native;
    if (!FollowLinks(native, error, path)) return false;
    write.shown = ShownTarget(given, native);
    detail::TellOfKeptCopies(native);
    if (RefusedAtOnce(native, write.shown, error) || !LockTarget(write, error)) return false;
    struct stat st {};
    if (stat(native.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (error) *error = "'" + write.shown + "' is a folder";
            return false;
        }
        // A read-only file cannot be written: the rename would replace it all the same.
        if (std::string refusal = ReadOnlyRefusal(write.shown); !refusal.empty()) {
            if (error) *error = std::move(refusal);
            return false;
        }
    }
    return true;
}

// The file a locked write is to replace, as it stands under its lock.
LockedFile LockedOf(const PendingWrite& write) {
    struct stat st {};
    const bool there = stat(write.native.c_str(), &st) == 0;
    return LockedFile(write.fileLock.Get(), write.native, write.shown, there ? &st : nullptr);
}

// Writes the parts into a temporary file beside the locked target; false on failure.
bool WriteNew(PendingWrite& write, std::initializer_list<std::string_view> parts, std::string* error,
              bool flush) {
    write.inPlace = MustWriteInPlace(write.native);
    TempFile temp = WriteTemp(write.native, parts, TargetMode(write.native, 0666), error, write.shown, flush);
    write.tmp = std::move(temp.path);
    write.lock = std::move(temp.lock);
    return !write.tmp.empty();
}

// Checks the target and writes the parts into a temporary file beside it. Sets the write's
// temporary file, the file it is to replace and the name failures give it; false on failure.
// With `decide`, the parts are what it gives once the lock is held; `declined` tells that it said no.
bool PrepareReplace(std::string_view path, std::initializer_list<std::string_view> parts, std::string* error,
                    bool flush, PendingWrite& write, const SaveDecision* decide = nullptr,
                    bool* declined = nullptr) {
    if (!LockToReplace(path, error, write)) return false;
    if (!decide) return WriteNew(write, parts, error, flush);
    std::string decided;
    if (!(*decide)(LockedOf(write), decided, error)) {
        if (declined) *declined = true;
        return false;
    }
    return WriteNew(write, {decided}, error, flush);
}

// Keeps the target's present content under a name beside it that says whose old content it is
// and that the user can remove: a further name of the file where it is to be renamed over (the
// user's name then takes a new file), else a copy of the user's own with the same mode and
// times, on the disk with its name before this returns, since the file itself is to be written
// into. False with `error` set when the old content cannot be kept; an empty `kept` and true
// when there is no old file.
bool KeepOldContent(PendingWrite& write, std::string* error) {
    struct stat st {};
    if (stat(write.native.c_str(), &st) != 0) return true;
    int err = 0;
    if (!write.inPlace && CanRemove(write.native, st, err)) {
        for (int number = 1; number <= kMostKeptNames; ++number) {
            const std::string name = KeptName(write.native, number);
            if (StepLink(write.native, name) == 0) {
                write.kept = name;
                return true;
            }
            if (errno != EEXIST) break;
        }
    }
    std::string old;
    if (!ReadNativeBytes(write.native, write.shown, old, error)) return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    TempFile copy = WriteTemp(write.native, {old}, st.st_mode & 07777, error, write.shown, true, times);
    if (copy.path.empty()) return false;
    // Earlier kept contents stay: the copy takes the first free name.
    int renamed = -1;
    std::string name;
    for (int number = 1; number <= kMostKeptNames && renamed != 0; ++number) {
        name = KeptName(write.native, number);
        renamed = StepRenameNoReplace(copy.path, name);
        if (renamed != 0 && errno != EEXIST) break;
    }
    if (renamed != 0) {
        SetError(error, "Cannot keep the old content of", write.shown, errno);
        RemoveMade(copy.path, kTemporaryFile, error);
        return false;
    }
    write.kept = name;
    write.keptLock = std::move(copy.lock);
    if (!SyncFolderOf(name)) {
        SetError(error, "Cannot keep the old content of", write.shown, errno);
        RemoveMade(name, "the old content of '" + write.shown + "'", error);
        write.kept.clear();
        return false;
    }
    return true;
}

std::string KeptOf(std::string_view shownPath) {
    return "the old content of '" + std::string(shownPath) + "', kept for the put-back,";
}

// Puts the new content in place: the temporary file is renamed over the target, or written into
// it and removed. False with `error` set when it fails; `touched` then tells whether the target
// may have changed (only a write in place that began).
bool Place(PendingWrite& write, std::string* error, bool& touched) {
    touched = false;
    if (!write.inPlace) {
        if (!StillLocked(write, error)) return false;
        // Where no file stood, none is replaced that another program made meanwhile.
        const bool none = write.held == PendingWrite::Held::Nothing;
        if ((none ? detail::StepRenameNoReplace(write.tmp, write.native)
                  : StepRename(write.tmp, write.native)) != 0) {
            if (none && errno == EEXIST) {
                (void)StillLocked(write, error); // another program made the file meanwhile
                return false;
            }
            SetError(error, "Cannot replace", write.shown, errno);
            return false;
        }
        // The lock of the new file stays held: it is the file's lock now.
        (void)SyncFolderOf(write.native);
        return true;
    }
    const struct stat* locked = write.held == PendingWrite::Held::File ? &write.lockedAs : nullptr;
    if (!OverwriteInPlace(write.tmp, write.native, error, write.shown, &touched, locked, &write.moved)) {
        if (write.moved) (void)StillLocked(write, error); // its words
        return false;
    }
    RemoveMade(write.tmp, kTemporaryFile, error);
    write.lock.Close();
    return true;
}

// Gives a replaced file its old content back, or removes again a file that was new. When that
// fails, `error` says so and where the old content is kept.
void PutBack(const PendingWrite& placed, std::string* error) {
    if (placed.kept.empty()) {
        if (StepUnlink(placed.native) == 0 || errno == ENOENT) return;
        const int err = errno;
        AddNote(error,
                "'" + placed.shown + "' was new and could not be removed again (" + std::strerror(err) + ")");
        return;
    }
    std::string why;
    const struct stat* locked = placed.held == PendingWrite::Held::File ? &placed.lockedAs : nullptr;
    if (placed.inPlace ? OverwriteInPlace(placed.kept, placed.native, &why, placed.shown, nullptr, locked)
                       : StepRename(placed.kept, placed.native) == 0) {
        (void)SyncFolderOf(placed.native);
        // A rename between two names of one file leaves both: the kept name goes all the same.
        RemoveMade(placed.kept, KeptOf(placed.shown), error);
        return;
    }
    if (why.empty()) why = std::strerror(errno);
    AddNote(error, "'" + placed.shown + "' could not be put back (" + why +
                       "): its old content is kept in '" + ProgramPath(placed.kept) + "'");
}

// Removes the kept old content of a file whose new content stands, and flushes its folder; one
// that cannot be removed is named in `left`.
void DropKept(const PendingWrite& placed, std::string* left) {
    if (placed.kept.empty()) return;
    RemoveMade(placed.kept, KeptOf(placed.shown), left);
    (void)SyncFolderOf(placed.kept);
}

// Puts a prepared file in place. A file written in place has its old content kept beside it
// until then, and written back should the write fail.
bool PlaceOne(PendingWrite& write, std::string* error) {
    if (!StillLocked(write, error) || (write.inPlace && !KeepOldContent(write, error))) {
        RemoveMade(write.tmp, kTemporaryFile, error);
        return false;
    }
    if (bool touched = false; !Place(write, error, touched)) {
        RemoveMade(write.tmp, kTemporaryFile, error);
        // A file that was never opened for writing is as it was: its kept content only goes.
        if (touched)
            PutBack(write, error);
        else if (!write.kept.empty())
            RemoveMade(write.kept, KeptOf(write.shown), error);
        return false;
    }
    // The new content stands; a kept old content that cannot be removed is only named.
    std::string left;
    DropKept(write, &left);
    if (!left.empty() && error) *error = left;
    return true;
}

// The status of the file a save put in place, as it stands while the save holds it.
void StatusWritten(const PendingWrite& write, struct stat& written) {
    written = {};
    const int fd = !write.inPlace && write.lock.Get() >= 0 ? write.lock.Get() : write.fileLock.Get();
    if (fd < 0 || fstat(fd, &written) != 0) (void)stat(write.native.c_str(), &written);
}

// How often a save takes the lock of a new file that another program put under the name meanwhile.
constexpr int kMostRelocks = 3;

SaveResult ReplaceFile(std::string_view path, std::initializer_list<std::string_view> parts,
                       std::string* error, bool flush, const SaveDecision* decide = nullptr,
                       struct stat* written = nullptr) {
    for (int relocks = 0;; ++relocks) {
        PendingWrite write;
        bool declined = false;
        if (!PrepareReplace(path, parts, error, flush, write, decide, &declined))
            return declined ? SaveResult::Declined : SaveResult::Failed;
        if (PlaceOne(write, error)) {
            if (written) StatusWritten(write, *written);
            return SaveResult::Written;
        }
        // The new file under the name is locked and decided on afresh.
        if (!write.moved || relocks + 1 >= kMostRelocks) return SaveResult::Failed;
        if (error) error->clear();
    }
}

} // namespace

namespace {

std::string ReadOnlyReason(const std::string& native, std::string_view shown) {
    struct stat st {};
    if (native.empty() || stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    if ((st.st_mode & S_IWUSR) != 0 && access(native.c_str(), W_OK) == 0) return {};
    return "Cannot write '" + std::string(shown) + "': the file is read-only. " +
           std::string(kSaveReadOnlyFileOtherwise);
}

} // namespace

std::string ReadOnlyRefusal(std::string_view path) {
    return ReadOnlyReason(NativePath(path), path);
}

std::string RefusalOfAChangeInPlace(std::string_view refusal, std::string_view again) {
    const std::pair<std::string_view, std::string_view> advice[] = {
        {kSaveInAnotherFolder, ". Make it a folder where you may make files (or ask its owner to)."},
        {kSaveReadOnlyFileOtherwise, "Make the file writable (or ask its owner to)."},
    };
    for (const auto& [forASave, forThePlace] : advice)
        if (refusal.ends_with(forASave))
            return std::string(refusal.substr(0, refusal.size() - forASave.size())) +
                   std::string(forThePlace);
    std::string text(refusal);
    const auto replace = [&text](size_t at, size_t length, std::string_view by) {
        if (at != std::string::npos) text.replace(at, length, by);
    };
    // After a wait for another program: the user stopped the wait, not a save, and the file is left
    // as it is (a change may have changed it before); the change is taken again in its own words
    // once what held the file is gone, and without them nothing is advised.
    if (const size_t at = text.find(kTheSaveWasStopped); at != std::string::npos) {
        text.replace(at, kTheSaveWasStopped.size(), ": the wait was stopped while ");
        replace(text.find(kAsItWas, at), kAsItWas.size(), ". The file is left as it is.");
    }
    if (const size_t at = text.find(kSaveAgainOverTheNewFile); at != std::string::npos) {
        text.replace(at, kSaveAgainOverTheNewFile.size(),
                     again.empty() ? "." : "; " + std::string(again) + ".");
        replace(text.find(kWhileThisSaveHeldIt), kWhileThisSaveHeldIt.size(), " meanwhile");
    } else if (const size_t once = text.find(kSaveAgainOnce); once != std::string::npos) {
        // Up to the end of its sentence: what must end first names no file.
        if (again.empty())
            replace(once, text.find('.', once) - once, "");
        else
            text.replace(once, kSaveAgainOnce.size(), "; " + std::string(again) + " once ");
    }
    return text;
}

bool WriteFileAtomic(std::string_view path, std::initializer_list<std::string_view> parts,
                     std::string* error) {
    return ReplaceFile(path, parts, error, true) == SaveResult::Written;
}

SaveResult WriteFileDecided(std::string_view path, const SaveDecision& decide, std::string* error,
                            struct stat* written) {
    return ReplaceFile(path, {}, error, true, &decide, written);
}

namespace {

// Which file a save of `path` writes, whatever name it is given: the file itself (IdentityOf, past
// its links) where it stands; else the place where it is to stand (its folder as the system finds
// it, and its name).
struct SavedFile {
    FileIdentity file;
    std::string place;
    bool operator==(const SavedFile&) const = default;
};

SavedFile SavedFileOf(std::string_view path) {
    SavedFile saved{IdentityOf(path), {}};
    if (!saved.file.Empty()) return saved;
    std::string real = NativePath(path);
    if (real.empty() || !FollowLinks(real, nullptr, path)) {
        saved.place = std::string(path);
        return saved;
    }
    const std::filesystem::path file(real);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(file.parent_path(), ec);
    saved.place = ec ? real : (folder / file.filename()).string();
    return saved;
}

// For each of `paths`, the index of the first of them that names its file (by one spelling, a hard
// link or a symbolic link): a save of several writes each file once, by the first of its names, so
// that it never waits for its own lock of the file.
std::vector<size_t> FirstNameOfEachFile(const std::vector<std::string_view>& paths) {
    std::vector<SavedFile> identities;
    for (const std::string_view path : paths) identities.push_back(SavedFileOf(path));
    std::vector<size_t> first(paths.size());
    for (size_t k = 0; k < paths.size(); ++k)
        first[k] = static_cast<size_t>(std::find(identities.begin(),
                                                 identities.begin() + static_cast<std::ptrdiff_t>(k),
                                                 identities[k]) -
                                       identities.begin());
    return first;
}

// Whether the names of each file are given one content (or each none). One file given different
// contents is the caller's fault: refused before anything changes, naming the names that are one file.
bool OneContentEach(const std::vector<std::string_view>& paths, const std::vector<size_t>& first,
                    const std::vector<std::optional<std::string_view>>& bytes, std::string* error) {
    for (size_t k = 0; k < paths.size(); ++k) {
        if (bytes[first[k]] == bytes[k]) continue;
        if (error) {
            // Each name once: one path may be given twice.
            std::vector<std::string> same;
            for (size_t n = 0; n < paths.size(); ++n)
                if (const std::string name = "'" + std::string(paths[n]) + "'";
                    first[n] == first[k] && std::find(same.begin(), same.end(), name) == same.end())
                    same.push_back(name);
            std::string names;
            for (size_t n = 0; n < same.size(); ++n)
                names += (n == 0 ? "" : n + 1 == same.size() ? " and " : ", ") + same[n];
            *error = same.size() == 1 ? "Cannot write " + names +
                                            ": the save gives it two different contents. No file is changed."
                                      : "Cannot write " + names +
                                            ": they name one file, and the save gives it different contents. "
                                            "No file is changed.";
        }
        return false;
    }
    return true;
}

// Writes the files of `paths`, each once, with `given` (one content for each) or what `decide` gives
// once every file's lock is held.
SaveResult ReplaceFiles(const std::vector<std::string_view>& paths,
                        const std::vector<std::optional<std::string_view>>& given,
                        const FilesDecision* decide, std::string* error) {
    const std::vector<size_t> first = FirstNameOfEachFile(paths);
    if (!decide && !OneContentEach(paths, first, given, error)) return SaveResult::Failed;
    std::vector<size_t> files; // the entries that each file is written by
    for (size_t k = 0; k < paths.size(); ++k)
        if (first[k] == k) files.push_back(k);
    // What refuses any of them comes before a wait for another program's save of one.
    for (const size_t k : files) {
        std::string real = NativePath(paths[k]);
        const std::string native = real;
        if (!real.empty() && FollowLinks(real, nullptr, paths[k]) &&
            RefusedAtOnce(real, ShownTarget(native, real), error))
            return SaveResult::Failed;
    }
    std::vector<PendingWrite> locked(files.size());
    for (size_t n = 0; n < files.size(); ++n)
        if (!LockToReplace(paths[files[n]], error, locked[n])) return SaveResult::Failed;
    std::vector<std::optional<std::string>> decided;
    std::vector<std::optional<std::string_view>> bytes = given;
    if (decide) {
        std::vector<LockedFile> found;
        for (size_t k = 0; k < paths.size(); ++k) {
            const size_t n =
                static_cast<size_t>(std::find(files.begin(), files.end(), first[k]) - files.begin());
            found.push_back(LockedOf(locked[n]));
        }
        decided.resize(paths.size());
        if (!(*decide)(found, decided, error)) return SaveResult::Declined;
        if (decided.size() != paths.size()) {
            if (error) *error = "The save gave no content for each of its files. No file is changed.";
            return SaveResult::Failed;
        }
        bytes.assign(decided.begin(), decided.end());
        if (!OneContentEach(paths, first, bytes, error)) return SaveResult::Failed;
    }
    std::vector<PendingWrite> ready;
    // Files not put in place are as they were: their temporary files and kept contents go.
    const auto dropUnplaced = [&](size_t from) {
        for (size_t k = from; k < ready.size(); ++k) {
            RemoveMade(ready[k].tmp, kTemporaryFile, error);
            if (!ready[k].kept.empty()) RemoveMade(ready[k].kept, KeptOf(ready[k].shown), error);
        }
    };
    for (size_t n = 0; n < files.size(); ++n) {
        // A file given no content is left as it is, its lock let go.
        if (!bytes[files[n]]) continue;
        if (!WriteNew(locked[n], {*bytes[files[n]]}, error, true)) {
            dropUnplaced(0);
            return SaveResult::Failed;
        }
        ready.push_back(std::move(locked[n]));
        if (!KeepOldContent(ready.back(), error)) {
            dropUnplaced(0);
            return SaveResult::Failed;
        }
    }
    locked.clear();
    for (size_t k = 0; k < ready.size(); ++k) {
        bool touched = false;
        if (Place(ready[k], error, touched)) continue;
        // A file written in place may hold part of its new content: it gets its old one back.
        if (touched) {
            PutBack(ready[k], error);
            ready[k].kept.clear(); // gone with the put-back, or named where it failed
        }
        dropUnplaced(k);
        // The files already replaced get their old content back; those that were new go again.
        for (size_t done = k; done-- > 0;) PutBack(ready[done], error);
        return SaveResult::Failed;
    }
    // Every file is in place: the change stands even when a kept old content cannot be removed,
    // and `error` names what is left.
    std::string left;
    for (const PendingWrite& placed : ready) DropKept(placed, &left);
    if (!left.empty() && error) *error = left;
    return SaveResult::Written;
}

} // namespace

bool WriteFilesAtomic(std::span<const FileWrite> entries, std::string* error) {
    std::vector<std::string_view> paths;
    std::vector<std::optional<std::string_view>> bytes;
    for (const FileWrite& entry : entries) {
        paths.push_back(entry.path);
        bytes.emplace_back(entry.bytes);
    }
    return ReplaceFiles(paths, bytes, nullptr, error) == SaveResult::Written;
}

SaveResult WriteFilesDecided(std::span<const std::string> paths, const FilesDecision& decide,
                             std::string* error) {
    const std::vector<std::string_view> names(paths.begin(), paths.end());
    return ReplaceFiles(names, {}, &decide, error);
}

bool WriteWorkFile(std::string_view path, std::string_view bytes, std::string* error) {
    return ReplaceFile(path, {bytes}, error, false) == SaveResult::Written;
}

namespace {

// Opens a file that is no folder for reading and tells its status; -1, with the error set, when
// it cannot. With `held`, it is held from writes into it until it closes.
int OpenForReading(const std::string& native, std::string_view path, struct stat& st, std::string* error,
                   bool held) {
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "Cannot open", path, errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        SetError(error, "Cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : errno);
        close(fd);
        return -1;
    }
    if (held && (fd = HoldFromWritesInPlace(fd, path, &st)) < 0) {
        if (error) *error = BeingWritten(path, errno);
        return -1;
    }
    return fd;
}

} // namespace

std::string PathBehindLinks(std::string_view path) {
    std::string real = NativePath(path);
    if (real.empty() || !FollowLinks(real, nullptr, path)) return std::string(path);
    return SystemSpelling(real);
}

std::string TemporaryNameBeside(std::string_view path, std::string_view extension, std::string* error) {
    std::string real = NativePath(path);
    if (real.empty()) {
        if (error) *error = "No file name given";
        return {};
    }
    if (!FollowLinks(real, error, path)) return {};
    std::string name =
        NameBeside(real, kSaveInProgress, 6 + extension.size()) + "XXXXXX" + std::string(extension);
    const int fd =
        Refused(SaveStep::Create, name) ? -1 : mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        SetError(error, "Cannot create a temporary file beside", path, errno);
        return {};
    }
    // The name is kept by its owner: the writer makes the file afresh.
    close(fd);
    (void)StepUnlink(name);
    return ProgramPath(name);
}

namespace {
SaveResult MoveReplacing(std::string_view source, std::string_view target, bool keepTargetMode,
                         std::string* error);
} // namespace

bool ReplaceWithFinished(std::string_view finished, std::string_view path, std::string* error) {
    if (std::string refusal = ReadOnlyRefusal(path); !refusal.empty()) {
        if (error) *error = std::move(refusal);
        return false;
    }
    // The mode is the one the file has once the move holds its lock: another program's save that
    // lands meanwhile may have given it another.
    return MoveReplacing(finished, path, true, error) == SaveResult::Written;
}

namespace {

// The file that the native path `native` names, past its links; "" when it names none.
std::string FileBehindLinks(std::string native, std::string_view path) {
    if (!native.empty() && !FollowLinks(native, nullptr, path)) return {};
    return native;
}

} // namespace

std::vector<std::string> KeptBeforeSave(std::string_view path) {
    const std::string native = FileBehindLinks(NativePath(path), path);
    std::vector<std::string> kept;
    if (!native.empty())
        for (const std::string& name : detail::KeptCopiesOf(native)) kept.push_back(ProgramPath(name));
    return kept;
}

void TellOfCutShortSave(std::string_view path) {
    if (const std::string native = FileBehindLinks(NativePath(path), path); !native.empty())
        detail::TellOfKeptCopies(native);
}

void TellHeldNotices() {
    detail::ShowHeldNotices();
}

NoticesHeld::NoticesHeld() {
    detail::HoldNotices(true);
}

NoticesHeld::~NoticesHeld() {
    detail::HoldNotices(false);
}

namespace {

// Whether a read may add `flags` to O_RDONLY: none that writes, truncates or makes a file. Else
// false with errno EINVAL, so that the read helpers never change a file.
bool ReadOnlyFlags(int flags) {
    constexpr int kAllowed = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC | O_LARGEFILE;
    if ((flags & ~kAllowed) == 0) return true;
    errno = EINVAL;
    return false;
}

} // namespace

int OpenToRead(std::string_view path, int flags) {
    if (!ReadOnlyFlags(flags)) return -1;
    const std::string native = NativePath(path);
    if (native.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (const std::string real = FileBehindLinks(native, path); !real.empty()) detail::TellOfKeptCopies(real);
    return HoldFromWritesInPlace(open(native.c_str(), O_RDONLY | O_CLOEXEC | flags), path);
}

int OpenToReadIn(int folder, std::string_view name, std::string_view path, int flags) {
    if (!ReadOnlyFlags(flags)) return -1;
    const std::string own(name);
    detail::TellOfKeptCopiesIn(folder, path);
    return HoldFromWritesInPlace(openat(folder, own.c_str(), O_RDONLY | O_CLOEXEC | flags), path);
}

namespace {

// Whether the file system of the open file or folder `fd` is one of this machine's own, whose change
// times and folders show every change at once: a network file system may show what it held a while
// ago.
bool KeepsChangeTimes(int fd) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // f2fs
    case 0xCA451A4EUL: // bcachefs
    case 0x2FC12FC1UL: // zfs
        return true;
    default:
        return false;
    }
}

std::mutex& AfterFirstReadMutex() {
    static std::mutex mutex;
    return mutex;
}
detail::AfterFirstRead& AfterFirstReadHook() {
    static detail::AfterFirstRead hook;
    return hook;
}
std::atomic<bool> afterFirstReadSet{false};

// How long a look at a folder serves the reads of its files without being held (see SettledAt).
constexpr long long kLookServesNs = 50'000'000;
// What a read of a file takes at first, before its status is looked at.
constexpr size_t kFirstRead = 64 * 1024;

} // namespace

FolderToRead::FolderToRead(const std::string& native)
    : fd_(open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    keepsTimes_ = KeepsChangeTimes(fd_);
    if (clock_gettime(CLOCK_REALTIME_COARSE, &lookedAt_) != 0) keepsTimes_ = false;
    quiet_ = detail::NothingToTellIn(fd_);
}

FolderToRead::FolderToRead(FolderToRead&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), quiet_(other.quiet_), keepsTimes_(other.keepsTimes_),
      lookedAt_(other.lookedAt_) {}

FolderToRead& FolderToRead::operator=(FolderToRead&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        quiet_ = other.quiet_;
        keepsTimes_ = other.keepsTimes_;
        lookedAt_ = other.lookedAt_;
    }
    return *this;
}

FolderToRead::~FolderToRead() {
    if (fd_ >= 0) close(fd_);
}

namespace detail {
AfterFirstRead SetAfterFirstRead(AfterFirstRead hook) {
    const std::lock_guard lock(AfterFirstReadMutex());
    afterFirstReadSet = static_cast<bool>(hook);
    return std::exchange(AfterFirstReadHook(), std::move(hook));
}
} // namespace detail

void FolderToRead::LookAgainBefore(const struct timespec& now) {
    const long long since = (static_cast<long long>(now.tv_sec) - lookedAt_.tv_sec) * 1000000000LL +
                            (static_cast<long long>(now.tv_nsec) - lookedAt_.tv_nsec);
    if (since >= 0 && since < kLookServesNs) return;
    lookedAt_ = now;
    quiet_ = detail::NothingToTellIn(fd_);
}

bool FolderToRead::ReadWhole(const char* name, std::string_view path, std::string& buffer, size_t& length,
                             struct stat& st, int flags) {
    length = 0;
    if (!ReadOnlyFlags(flags)) return false;
    // A save that writes into a file keeps its old content in a file beside it first, and takes that
    // away only once the new content stands whole. Where the folder held no such file at a look a
    // moment before `now`, a file whose change time is settled at `now` after it was read held no
    // part of a save's content when the read began (that save's writes came after the look) and was
    // not changed while it was read.
    struct timespec now {};
    bool unheld = keepsTimes_ && clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0;
    if (unheld) LookAgainBefore(now);
    if (!quiet_ || detail::NoticesWaitHere()) TellOfCutShortSave(path);
    unheld = unheld && quiet_;
    for (;;) {
        // A link leads out of the folder looked at: the file it leads to is read held.
        int fd = openat(fd_, name, O_RDONLY | O_CLOEXEC | flags | (unheld ? O_NOFOLLOW : 0));
        if (fd < 0 && errno == ELOOP && unheld && (flags & O_NOFOLLOW) == 0) {
            unheld = false;
            continue;
        }
        if (fd < 0) return false;
        // Where it may go unheld, the file's first part is read before its status is looked at, which
        // then tells whether it changed meanwhile; pread takes nothing from a pipe or a device that
        // streams. Elsewhere the status comes first, and only a file that may be read is read.
        ssize_t first = -1;
        int firstError = 0;
        if (unheld) {
            if (buffer.size() < kFirstRead) buffer.resize(kFirstRead);
            while ((first = pread(fd, buffer.data(), buffer.size(), 0)) < 0 && errno == EINTR) {
            }
            firstError = errno;
            if (afterFirstReadSet.load(std::memory_order_relaxed)) {
                const std::lock_guard lock(AfterFirstReadMutex());
                if (AfterFirstReadHook()) AfterFirstReadHook()();
            }
        }
        if (fstat(fd, &st) != 0) {
            const int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        // Only a regular file is read: what anything else gave is not kept.
        if (!S_ISREG(st.st_mode)) {
            close(fd);
            return true;
        }
        bool read = false;
        const bool mayBeWritten = MayBeWrittenInPlace(st);
        // A file of further names may be written by a save beside another of its names.
        const bool checked = unheld && mayBeWritten && st.st_nlink == 1;
        if (!unheld || (mayBeWritten && !checked)) {
            if (mayBeWritten && (fd = HoldFromWritesInPlace(fd, path, &st)) < 0) return false;
            read = ReadOpenFile(fd, st.st_size, buffer, length);
        } else if (first >= 0) {
            read = true;
            length = static_cast<size_t>(first);
            // More than the first read took: the rest, and the status after it.
            if (length == buffer.size()) {
                read = ReadOpenFile(fd, st.st_size, buffer, length);
                if (checked && fstat(fd, &st) != 0) read = false;
            }
        } else {
            errno = firstError;
        }
        const int err = errno;
        close(fd);
        if (!checked || (read && detail::SettledAt(st.st_ctim, now))) {
            errno = err;
            if (!read) length = 0;
            return read;
        }
        // Changed a moment ago, or while it was read: read again, held.
        length = 0;
        unheld = false;
    }
}

bool ReadOpenFile(int fd, off_t size, std::string& buffer, size_t& length) {
    // One byte more than the file holds, so that a short read shows the end.
    if (buffer.size() < static_cast<size_t>(std::max<off_t>(size, 0)) + 1)
        buffer.resize(static_cast<size_t>(std::max<off_t>(size, 0)) + 1);
    for (;;) {
        const size_t wanted = buffer.size() - length;
        const ssize_t n = pread(fd, buffer.data() + length, wanted, static_cast<off_t>(length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            length = 0;
            return false;
        }
        length += static_cast<size_t>(n);
        // A regular file gives less than asked only at its end.
        if (static_cast<size_t>(n) < wanted) return true;
        buffer.resize(buffer.size() * 2); // it grew since it was measured
    }
}

ReadStream::ReadStream() : std::istream(nullptr) {}

ReadStream::ReadStream(int fd, std::ios::openmode mode) : std::istream(nullptr) {
    if (fd < 0) return; // no buffer: the stream has failed
    buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, (mode & ~std::ios::ate) | std::ios::in);
    rdbuf(buffer_.get());
    if ((mode & std::ios::ate) != 0) seekg(0, std::ios::end);
}

ReadStream::ReadStream(ReadStream&& other) noexcept
    : std::istream(std::move(other)), buffer_(std::move(other.buffer_)) {
    set_rdbuf(buffer_.get());
    other.set_rdbuf(nullptr);
}

ReadStream& ReadStream::operator=(ReadStream&& other) noexcept {
    if (this != &other) {
        std::istream::operator=(std::move(other));
        buffer_ = std::move(other.buffer_);
        set_rdbuf(buffer_.get());
        other.set_rdbuf(nullptr);
    }
    return *this;
}

ReadStream::~ReadStream() = default;

ReadStream StreamToRead(std::string_view path, std::ios::openmode mode) {
    return ReadStream(OpenToRead(path), mode);
}

bool ReadFileBytes(std::string_view path, std::string& bytes, std::string* error) {
    const std::string native = NativePath(path);
    if (const std::string real = FileBehindLinks(native, path); !real.empty()) detail::TellOfKeptCopies(real);
    return ReadNativeBytes(native, path, bytes, error, true);
}

namespace {

// Reads whole what the open file `fd` (status `st`) holds and closes it; `held`: as ReadNativeBytes.
// Where another thread of this program wrote into the file meanwhile (another program's lock kept
// the read from marking itself), it reads again once that write has ended.
bool ReadOpenBytes(int fd, const struct stat& st, std::string_view path, std::string& bytes,
                   std::string* error);

template <typename ReadOnce>
bool ReadWholeOf(const std::string& native, std::string_view path, std::string* error, bool held,
                 const ReadOnce& readOnce) {
    for (;;) {
        struct stat st {};
        const int fd = OpenForReading(native, path, st, error, held);
        if (fd < 0) return false;
        const uint64_t before = held ? detail::WritesHere(st) : 0;
        if (before % 2 != 0) {
            close(fd); // that thread writes into it now
        } else {
            const bool read = readOnce(fd, st);
            if (!held || detail::WritesHere(st) == before) return read;
        }
        if (!detail::WaitForWritesHere(st, path)) {
            if (error) *error = BeingWritten(path, errno);
            return false;
        }
    }
}

bool ReadNativeBytes(const std::string& native, std::string_view path, std::string& bytes, std::string* error,
                     bool held) {
    return ReadWholeOf(native, path, error, held, [&](int fd, const struct stat& st) {
        return ReadOpenBytes(fd, st, path, bytes, error);
    });
}

// Reads the whole open file `fd`, whose status is `st`, and closes it.
bool ReadOpenBytes(int fd, const struct stat& st, std::string_view path, std::string& bytes,
                   std::string* error) {
    bytes.clear();
    // Read straight into the string, one byte more than the file's size so that a short read
    // shows the end; a file that grows meanwhile is read on in larger steps.
    // The room is not filled with zeros first: read() fills it, and only what it filled is kept.
    size_t room = static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 1;
    size_t length = 0;
    int readError = 0;
    for (;;) {
        bytes.resize_and_overwrite(room, [&](char* data, size_t) {
            while (length < room) {
                const ssize_t n = read(fd, data + length, room - length);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) readError = errno;
                if (n <= 0) break;
                length += static_cast<size_t>(n);
            }
            return length;
        });
        if (readError != 0 || length < room) break;
        room *= 2;
    }
    close(fd);
    if (readError != 0) {
        SetError(error, "Cannot read", path, readError);
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace

bool ReadFileStart(std::string_view path, size_t count, std::string& bytes, uint64_t& fileLength,
                   std::string* error) {
    bytes.clear();
    fileLength = 0;
    const std::string native = NativePath(path);
    if (const std::string real = FileBehindLinks(native, path); !real.empty()) detail::TellOfKeptCopies(real);
    return ReadWholeOf(native, path, error, true, [&](int fd, const struct stat& st) {
        fileLength = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
        bytes.resize(count);
        size_t length = 0;
        int readError = 0;
        while (length < count) {
            const ssize_t n = read(fd, bytes.data() + length, count - length);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError = errno;
            if (n <= 0) break;
            length += static_cast<size_t>(n);
        }
        close(fd);
        bytes.resize(length);
        if (readError != 0) {
            SetError(error, "Cannot read", path, readError);
            bytes.clear();
            return false;
        }
        return true;
    });
}

namespace {

// A copy through a temporary file beside the target; the copy takes the source's time, and its
// mode, or the mode of the file it replaces when `keepTargetMode` is set and there is one. With
// `ownNameOnly` a target of the user's with further names is replaced under this name alone.
// With `check`, the copy goes on only where it lets it, once the target's lock is held.
SaveResult CopyReplacing(std::string_view source, std::string_view target, bool keepTargetMode,
                         std::string* error, bool ownNameOnly = false, const CopyCheck* check = nullptr) {
    constexpr SaveResult kFailed = SaveResult::Failed;
    std::string bytes;
    if (!ReadFileBytes(source, bytes, error)) return kFailed;
    const std::string nativeSource = NativePath(source);
    const std::string nativeTarget = NativePath(target);
    if (nativeTarget.empty()) {
        if (error) *error = "No target file name given";
        return kFailed;
    }
    struct stat src {};
    if (stat(nativeSource.c_str(), &src) != 0) {
        SetError(error, "Cannot read", source, errno);
        return kFailed;
    }
    // Like a save, the copy replaces the file that a symbolic link names; the link stays.
    std::string real = nativeTarget;
    if (!FollowLinks(real, error, target)) return kFailed;
    detail::TellOfKeptCopies(real);
    for (int relocks = 0;; ++relocks) {
        PendingWrite write;
        write.native = real;
        write.shown = ShownTarget(nativeTarget, real);
        // A copy over a read-only file is refused as a save is, whatever its number of names.
        if (RefusedAtOnce(real, write.shown, error) || !LockTarget(write, error)) return kFailed;
        struct stat there {};
        if (check) {
            const bool stands = stat(real.c_str(), &there) == 0;
            if (!(*check)(LockedFile(write.fileLock.Get(), real, write.shown, stands ? &there : nullptr),
                          error))
                return SaveResult::Declined;
        }
        const bool others = stat(real.c_str(), &there) == 0 && there.st_uid != geteuid();
        write.inPlace = MustWriteInPlace(real) && (!ownNameOnly || others);
        const mode_t mode =
            (keepTargetMode && stat(real.c_str(), &there) == 0 ? there.st_mode : src.st_mode) & 07777;
        const struct timespec times[2] = {src.st_atim, src.st_mtim};
        TempFile temp = WriteTemp(real, {bytes}, mode, error, write.shown, true, times);
        write.tmp = std::move(temp.path);
        write.lock = std::move(temp.lock);
        if (write.tmp.empty()) return kFailed;
        if (PlaceOne(write, error)) return SaveResult::Written;
        // A new file another program put under the name is locked and copied over afresh.
        if (!write.moved || relocks + 1 >= kMostRelocks) return kFailed;
        if (error) error->clear();
    }
}

} // namespace

bool CopyFileAtomic(std::string_view source, std::string_view target, std::string* error) {
    return CopyReplacing(source, target, false, error) == SaveResult::Written;
}

bool CopyFileKeepingMode(std::string_view source, std::string_view target, std::string* error) {
    return CopyReplacing(source, target, true, error) == SaveResult::Written;
}

SaveResult CopyFileChecked(std::string_view source, std::string_view target, bool keepTargetMode,
                           const CopyCheck& check, std::string* error, bool ownNameOnly) {
    return CopyReplacing(source, target, keepTargetMode, error, ownNameOnly, &check);
}

bool CopyFileToNameOnly(std::string_view source, std::string_view target, bool keepTargetMode,
                        std::string* error) {
    return CopyReplacing(source, target, keepTargetMode, error, true) == SaveResult::Written;
}

namespace {

// Moves `source` over `target` as MoveFileAtomic says. With `keepTargetMode`, the file moved takes
// the mode of the file it replaces, as it stands once the move holds its lock.
SaveResult MoveReplacing(std::string_view source, std::string_view target, bool keepTargetMode,
                         std::string* error) {
    const std::string nativeSource = NativePath(source);
    const std::string nativeTarget = NativePath(target);
    if (nativeTarget.empty()) {
        if (error) *error = "No target file name given";
        return SaveResult::Failed;
    }
    // Like a save, the move replaces the file that a symbolic link names; the link stays.
    std::string real = nativeTarget;
    if (!FollowLinks(real, error, target)) return SaveResult::Failed;
    // A move between two names of one file leaves the file as it is, under the target's name: only
    // a name of the source's own (a link, a further name of the file) goes.
    if (const FileIdentity file = IdentityOf(source); !file.Empty() && file == IdentityOf(target)) {
        if (SystemSpelling(nativeSource) == SystemSpelling(real)) return SaveResult::Written;
        if (StepUnlink(nativeSource) != 0) {
            SetError(error, "Cannot move", source, errno);
            return SaveResult::Failed;
        }
        (void)SyncFolderOf(nativeSource);
        return SaveResult::Written;
    }
    detail::TellOfKeptCopies(real);
    if (RefusedAtOnce(real, ShownTarget(nativeTarget, real), error)) return SaveResult::Failed;
    // A source that could not be deleted is refused before the target changes, so that a move
    // does not end as a copy.
    struct stat st {};
    int why = 0;
    if (lstat(nativeSource.c_str(), &st) == 0 && !CanRemove(nativeSource, st, why)) {
        SetError(error, "Cannot move", source, why);
        if (error) *error += " (it cannot be deleted from its folder)";
        return SaveResult::Failed;
    }
    // A target with further names, or of another owner, gets the content written into it, as a
    // save does: a rename would leave those names the old content, or give the file to the user.
    PendingWrite locked;
    locked.native = real;
    locked.shown = ShownTarget(nativeTarget, real);
    if (!LockTarget(locked, error)) return SaveResult::Failed;
    if (keepTargetMode && !Refused(SaveStep::SetMode, nativeSource))
        if (const OpenFile moved(open(nativeSource.c_str(), O_RDONLY | O_CLOEXEC)); moved.Get() >= 0)
            KeepGroup(moved.Get(), real);
    if (struct stat there{}; keepTargetMode && stat(real.c_str(), &there) == 0 &&
                             (Refused(SaveStep::SetMode, nativeSource) ||
                              chmod(nativeSource.c_str(), there.st_mode & 07777) != 0)) {
        SetError(error, "Cannot write", target, errno);
        return SaveResult::Failed;
    }
    if (!MustWriteInPlace(real)) {
        // The content goes to the disk before its name replaces the old file.
        if (const OpenFile moved(open(nativeSource.c_str(), O_RDONLY | O_CLOEXEC));
            moved.Get() >= 0 && StepSync(moved.Get(), nativeSource) != 0 && errno != EINVAL) {
            SetError(error, "Cannot write", ShownTarget(nativeTarget, real), errno);
            return SaveResult::Failed;
        }
        if (!StillLocked(locked, error)) return SaveResult::Failed;
        if ((locked.held == PendingWrite::Held::Nothing ? detail::StepRenameNoReplace(nativeSource, real)
                                                        : StepRename(nativeSource, real)) == 0) {
            // What earlier saves cut short left of their new content goes, as at every save.
            RemoveLeftTemps(real);
            (void)SyncFolderOf(real);
            return SaveResult::Written;
        }
        if (const int err = errno; err != EXDEV) {
            if (err == EEXIST && !StillLocked(locked, error)) return SaveResult::Failed;
            SetError(error, "Cannot replace", ShownTarget(nativeTarget, real), err);
            return SaveResult::Failed;
        }
    }
    locked.fileLock.Close(); // the copy takes it again
    // Across file systems, and into a file with further names, the move is a copy and a delete.
    if (CopyReplacing(source, target, keepTargetMode, error) != SaveResult::Written)
        return SaveResult::Failed;
    if (StepUnlink(nativeSource) != 0) {
        const int err = errno;
        // What the copy noted (a kept copy it left) stays in the message.
        const std::string noted = error ? *error : std::string();
        SetError(error, "'" + std::string(target) + "' is written, but cannot delete", source, err);
        if (!noted.empty()) AddNote(error, noted);
        return SaveResult::Failed;
    }
    return SaveResult::Written;
}

} // namespace

bool MoveFileAtomic(std::string_view source, std::string_view target, std::string* error) {
    return MoveReplacing(source, target, false, error) == SaveResult::Written;
}

} // namespace platform
