#include "platform/save_steps.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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

std::chrono::milliseconds& WaitLimit() {
    // Long enough for a large file on a slow disk.
    static std::chrono::milliseconds limit{20000};
    return limit;
}

// A short sum of a whole name (FNV-1a), in hexadecimal digits.
std::string NameSum(std::string_view name) {
    uint64_t sum = 14695981039346656037ull;
    for (const char c : name) {
        sum ^= static_cast<unsigned char>(c);
        sum *= 1099511628211ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(sum));
    return digits;
}

} // namespace

std::string NameBeside(const std::string& native, std::string_view suffix, size_t more) {
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    const size_t room = NAME_MAX > suffix.size() + more ? NAME_MAX - suffix.size() - more : 1;
    if (name.size() > room) {
        const std::string sum = "~" + NameSum(name);
        name.resize(room > sum.size() ? room - sum.size() : 0);
        // Not in the middle of a character: the name stays readable.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80) != 0) name.pop_back();
        name += sum;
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

std::chrono::milliseconds SetSaveWaitLimit(std::chrono::milliseconds limit) {
    const std::lock_guard lock(StepMutex());
    return std::exchange(WaitLimit(), limit);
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

bool LockForSave(const std::string& native, OpenFile& held) {
    std::chrono::milliseconds limit;
    {
        const std::lock_guard lock(StepMutex());
        limit = WaitLimit();
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        OpenFile file(open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (file.Get() < 0 && errno == EACCES)
            file = OpenFile(open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat locked {};
        // No file, or none a lock can hold: the save's own steps meet it.
        if (file.Get() < 0 || fstat(file.Get(), &locked) != 0 || !S_ISREG(locked.st_mode)) return true;
        while (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return true; // a file system without locks
            if (std::chrono::steady_clock::now() >= until) {
                errno = EWOULDBLOCK;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The save waited for may have put a new file under the name: lock that one then.
        struct stat now {};
        if (stat(native.c_str(), &now) != 0) return true;
        if (now.st_dev == locked.st_dev && now.st_ino == locked.st_ino) {
            held = std::move(file);
            return true;
        }
    }
}

bool HeldBySave(const std::string& native, const struct stat& seen) {
    const auto goneSince = [&] {
        struct stat now {};
        // The change time too: a file put at the name since may reuse the number of the one removed.
        return lstat(native.c_str(), &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino ||
               now.st_ctim.tv_sec != seen.st_ctim.tv_sec || now.st_ctim.tv_nsec != seen.st_ctim.tv_nsec;
    };
    const OpenFile file(open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A save that finished between the look at the folder and this open took its kept name along.
    if (file.Get() < 0) return errno == ENOENT || goneSince();
    while (flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
        if (errno != EINTR) return errno == EWOULDBLOCK;
    // A save removes its kept name before it lets go of the lock: a name that went while the lock
    // was waited for was a live save's.
    return goneSince();
}

namespace {

// Removes the kept names that are further names of the file itself: a save cut short between
// keeping its old content under a name and putting the new file in place leaves one, which holds
// nothing the file does not. A save that runs holds the file, and its names stay.
void DropNamesOfTheFileItself(const std::string& native) {
    const OpenFile file(open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return;
    // Held while the names go, so that no save begins meanwhile.
    if (flock(file.Get(), LOCK_SH | LOCK_NB) != 0) return;
    for (int number = 1; number <= kMostKeptNames; ++number) {
        const std::string name = KeptName(native, number);
        struct stat kept {};
        if (lstat(name.c_str(), &kept) == 0 && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino)
            (void)StepUnlink(name);
    }
}

// Who may remove the kept file `kept`, where the reader may not: in a shared folder (one with the
// sticky bit) only its owner, who saved, and the folder's owner. "" where the reader may.
std::string WhoMayRemove(const std::string& kept) {
    const size_t slash = kept.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : kept.substr(0, slash);
    struct stat file {};
    struct stat shared {};
    const uid_t me = geteuid();
    if (me == 0 || lstat(kept.c_str(), &file) != 0 || stat(folder.c_str(), &shared) != 0 ||
        (shared.st_mode & S_ISVTX) == 0 || file.st_uid == me || shared.st_uid == me)
        return {};
    const auto nameOf = [](uid_t uid) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        std::string buffer(16384, '\0');
        if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            return FileNameToCp1252(found->pw_name);
        return "the user with number " + std::to_string(uid);
    };
    return nameOf(file.st_uid);
}

} // namespace

std::vector<std::string> KeptCopiesOf(const std::string& native) {
    std::vector<std::string> kept;
    struct stat file {};
    const bool exists = stat(native.c_str(), &file) == 0;
    // Every number: the user may have removed an earlier one.
    for (int number = 1; number <= kMostKeptNames; ++number) {
        const std::string name = KeptName(native, number);
        struct stat st {};
        if (lstat(name.c_str(), &st) != 0) continue;
        // A further name of the file itself holds nothing the file does not; the kept content of
        // a save that runs now is no leftover.
        if (!S_ISREG(st.st_mode) || (exists && st.st_dev == file.st_dev && st.st_ino == file.st_ino) ||
            HeldBySave(name, st))
            continue;
        kept.push_back(name);
    }
    return kept;
}

namespace {

// The thread that shows the windows: the first one, which runs the programs' static set-up.
const std::thread::id kWindowThread = std::this_thread::get_id();
// Above 0 while this thread holds its notices as a worker's.
thread_local int holding = 0;

struct HeldNotice {
    std::string file; // native
    std::string text;
};

// The notices that reads on other threads found: a box is shown from the window thread only.
std::mutex& HeldMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<HeldNotice>& Held() {
    static std::vector<HeldNotice> held;
    return held;
}

// Whether the folder of the file `native` may hold a kept name: false only where a listing of it
// found none since it last changed. A folder is listed once it has stood unchanged for a while, so
// that a change after the listing gives it another time even on file systems whose times are
// coarse; a search through many files then looks at each folder once, not at every kept name of
// every file.
bool FolderMayKeep(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    struct stat before {};
    struct timespec now {};
    if (stat(folder.c_str(), &before) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        now.tv_sec - before.st_mtim.tv_sec < 3)
        return true;
    struct Listing {
        dev_t device;
        ino_t inode;
        struct timespec changed;
        bool keeps;
    };
    static std::mutex mutex;
    static std::map<std::string, Listing> listings;
    const auto same = [](const struct stat& st, dev_t device, ino_t inode, const struct timespec& changed) {
        return st.st_dev == device && st.st_ino == inode && st.st_mtim.tv_sec == changed.tv_sec &&
               st.st_mtim.tv_nsec == changed.tv_nsec;
    };
    {
        const std::lock_guard lock(mutex);
        const auto found = listings.find(folder);
        if (found != listings.end() &&
            same(before, found->second.device, found->second.inode, found->second.changed))
            return found->second.keeps;
    }
    DIR* entries = opendir(folder.c_str());
    if (!entries) return true;
    bool keeps = false;
    while (const dirent* entry = readdir(entries))
        if (std::string_view(entry->d_name).find(kKeptBeforeSave) != std::string_view::npos) {
            keeps = true;
            break;
        }
    closedir(entries);
    struct stat after {};
    // Changed while it was listed: the listing tells nothing.
    if (stat(folder.c_str(), &after) != 0 || !same(after, before.st_dev, before.st_ino, before.st_mtim))
        return true;
    const std::lock_guard lock(mutex);
    if (listings.size() >= 4096) listings.clear();
    listings[folder] = {before.st_dev, before.st_ino, before.st_mtim, keeps};
    return keeps;
}

void ShowNotice(const std::string& text) {
    Ui().Message(text, MsgButtons::Ok, MsgIcon::Warning);
}

// Shows, on the window thread, the held notices for which `which` holds, in the order found.
template <typename Which> void ShowHeld(Which which) {
    std::vector<std::string> texts;
    {
        const std::lock_guard lock(HeldMutex());
        std::vector<HeldNotice>& held = Held();
        for (auto it = held.begin(); it != held.end();) {
            if (which(*it)) {
                texts.push_back(std::move(it->text));
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::string& text : texts) ShowNotice(text);
}

} // namespace

void TellOfKeptCopies(const std::string& native) {
    static std::mutex toldMutex;
    static std::set<std::string> told;
    const bool windowThread = std::this_thread::get_id() == kWindowThread && holding == 0;
    // What a worker found about this file first, as if the read had been made here.
    if (windowThread) ShowHeld([&](const HeldNotice& notice) { return notice.file == native; });
    if (!FolderMayKeep(native)) return;
    DropNamesOfTheFileItself(native);
    for (const std::string& kept : KeptCopiesOf(native)) {
        {
            const std::lock_guard lock(toldMutex);
            if (!told.insert(kept).second) continue;
        }
        const std::string file = ProgramPath(native);
        const std::string copy = ProgramPath(kept);
        const std::string owner = WhoMayRemove(kept);
        std::string text =
            "An earlier save of '" + file +
            "' was cut short: the file may now hold part of the "
            "new content and part of the old. The content the file had before that save is "
            "kept whole in '" +
            copy + "'. Compare the two, and " +
            (owner.empty() ? "remove '" + copy + "'"
                           : "ask the user " + owner + ", who saved it and owns it, to remove it") +
            " once you no longer need it." +
            (owner.empty() ? "" : " Only that user or the owner of the folder can remove it.");
        if (windowThread) {
            ShowNotice(text);
        } else {
            const std::lock_guard lock(HeldMutex());
            Held().push_back({native, std::move(text)});
        }
    }
}

void HoldNotices(bool hold) {
    holding += hold ? 1 : -1;
}

void ShowHeldNotices() {
    if (std::this_thread::get_id() != kWindowThread || holding > 0) return;
    ShowHeld([](const HeldNotice&) { return true; });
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
