#include "platform/save_steps.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

std::mutex& StepMutex() {
    static std::mutex mutex;
    return mutex;
}

SaveStepHook& Hook() {
    static SaveStepHook hook;
    return hook;
}

} // namespace

std::string NameBeside(const std::string& native, std::string_view suffix, size_t more) {
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    const size_t room = NAME_MAX > suffix.size() + more ? NAME_MAX - suffix.size() - more : 1;
    if (name.size() > room) {
        name.resize(room);
        // Not in the middle of a character: the name stays readable.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80) != 0) name.pop_back();
    }
    return folder + name + std::string(suffix);
}

std::string KeptName(const std::string& native, int number) {
    if (number <= 1) return NameBeside(native, kKeptBeforeSave);
    const std::string count = "-" + std::to_string(number);
    return NameBeside(native, kKeptBeforeSave, count.size()) + count;
}

const char* SaveStepName(SaveStep step) {
    switch (step) {
    case SaveStep::Create:
        return "create";
    case SaveStep::Write:
        return "write";
    case SaveStep::Truncate:
        return "truncate";
    case SaveStep::SyncFile:
        return "sync file";
    case SaveStep::SyncFolder:
        return "sync folder";
    case SaveStep::Rename:
        return "rename";
    case SaveStep::Link:
        return "link";
    case SaveStep::Unlink:
        return "unlink";
    case SaveStep::SetMode:
        return "set mode";
    case SaveStep::SetTimes:
        return "set times";
    }
    return "?";
}

SaveStepHook SetSaveStepHook(SaveStepHook hook) {
    const std::lock_guard lock(StepMutex());
    return std::exchange(Hook(), std::move(hook));
}

namespace detail {

int BeforeSaveStep(SaveStep step, const std::string& path, const std::string& to) {
    SaveStepHook hook;
    {
        const std::lock_guard lock(StepMutex());
        if (!Hook()) return 0;
        hook = Hook();
    }
    return hook(step, path, to);
}

std::vector<std::string> KeptCopiesOf(const std::string& native) {
    std::vector<std::string> kept;
    struct stat file {};
    const bool exists = stat(native.c_str(), &file) == 0;
    // Saves take the first free name, so the names run on without a gap.
    for (int number = 1; number <= kMostKeptNames; ++number) {
        const std::string name = KeptName(native, number);
        struct stat st {};
        if (lstat(name.c_str(), &st) != 0) break;
        // A further name of the file itself (a save cut short before its rename) holds nothing
        // the file does not.
        if (!S_ISREG(st.st_mode) || (exists && st.st_dev == file.st_dev && st.st_ino == file.st_ino))
            continue;
        kept.push_back(name);
    }
    return kept;
}

void TellOfKeptCopies(const std::string& native) {
    static std::mutex toldMutex;
    static std::set<std::string> told;
    for (const std::string& kept : KeptCopiesOf(native)) {
        {
            const std::lock_guard lock(toldMutex);
            if (!told.insert(kept).second) continue;
        }
        Ui().Message("An earlier save of '" + ProgramPath(native) +
                         "' was cut short. The content the file had before that save is kept in '" +
                         ProgramPath(kept) + "'. Compare the two, and remove '" + ProgramPath(kept) +
                         "' once you no longer need it.",
                     MsgButtons::Ok, MsgIcon::Warning);
    }
}

// The steps that change the file system, each announced to the test hook first, which may
// make it fail.
bool Refused(SaveStep step, const std::string& path, const std::string& to) {
    const int err = detail::BeforeSaveStep(step, path, to);
    if (err != 0) errno = err;
    return err != 0;
}

int StepUnlink(const std::string& path) {
    return Refused(SaveStep::Unlink, path) ? -1 : unlink(path.c_str());
}

int StepRename(const std::string& from, const std::string& to) {
    return Refused(SaveStep::Rename, from, to) ? -1 : rename(from.c_str(), to.c_str());
}

int StepLink(const std::string& from, const std::string& to) {
    return Refused(SaveStep::Link, from, to) ? -1 : link(from.c_str(), to.c_str());
}

// A rename that never replaces a file standing at `to` (EEXIST then).
int StepRenameNoReplace(const std::string& from, const std::string& to) {
    if (Refused(SaveStep::Rename, from, to)) return -1;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without it: a link, or a look first.
    if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0 || errno == ENOENT ? 0 : -1;
    if (errno == EEXIST) return -1;
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

int StepSync(int fd, const std::string& path) {
    return Refused(SaveStep::SyncFile, path) ? -1 : fsync(fd);
}

// Flushes the entries of the folder of `native` to the disk. A file system that cannot flush a
// folder counts as done.
bool SyncFolderOf(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    if (Refused(SaveStep::SyncFolder, folder)) return false;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int err = errno;
    close(fd);
    errno = err;
    return synced;
}

// Writes all of `bytes` at `offset` (-1: where the file stands), one step per piece so that a
// test can stop the write half way.
bool StepWriteAll(int fd, std::string_view bytes, off_t offset, const std::string& path) {
    constexpr size_t kPiece = 64 * 1024;
    size_t done = 0;
    while (done < bytes.size()) {
        if (Refused(SaveStep::Write, path)) return false;
        const size_t size = std::min(kPiece, bytes.size() - done);
        const ssize_t n = offset < 0
                              ? write(fd, bytes.data() + done, size)
                              : pwrite(fd, bytes.data() + done, size, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace detail

} // namespace platform
