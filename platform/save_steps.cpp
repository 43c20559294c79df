#include "platform/save_steps.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <tuple>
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

std::chrono::milliseconds SaveWaitLimit() {
    const std::lock_guard lock(StepMutex());
    return WaitLimit();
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

namespace {

// A wait shorter than this shows nothing.
constexpr std::chrono::milliseconds kQuietWait{500};

// Whether this is the thread that shows the windows.
bool OnWindowThread();

enum class Lock { Taken, NoLocks, Failed };

// Whether what a wait waited for came; where not, errno tells why: ECANCELED, the user stopped it;
// EWOULDBLOCK, it ran past its limit.
bool Came(WaitEnd end) {
    if (end == WaitEnd::Done) return true;
    errno = end == WaitEnd::Stopped ? ECANCELED : EWOULDBLOCK;
    return false;
}

// Waits until `done` says true, asking it every `step`: quietly for a moment from now; then, on the
// window thread, in the wait box that shows `text` (asked only then) and that the user may stop;
// elsewhere up to `limit` from `start`, when the whole wait began.
WaitEnd WaitInSight(const std::function<bool()>& done, std::chrono::steady_clock::time_point start,
                    std::chrono::milliseconds limit, const std::function<std::string()>& text,
                    std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
    const auto pollUntil = [&](std::chrono::steady_clock::time_point until) {
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(step);
        }
    };
    const auto until = start + limit;
    if (pollUntil(std::min(until, std::chrono::steady_clock::now() + kQuietWait))) return WaitEnd::Done;
    if (OnWindowThread()) {
        StoppableWait wait;
        wait.text = text();
        wait.unattended = std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()),
            std::chrono::milliseconds(0));
        return Ui().WaitUntil(wait, done);
    }
    return pollUntil(until) ? WaitEnd::Done : WaitEnd::TimedOut;
}

// The wait limit set now.
std::chrono::milliseconds WaitLimitNow() {
    const std::lock_guard lock(StepMutex());
    return WaitLimit();
}

// Takes the save lock of the open file `fd`, waiting for its holder as LockForSave says; the wait
// began at `start`. Failed with errno set when it ends without the lock.
Lock WaitForLock(int fd, const std::string& native, std::string_view shown,
                 std::chrono::steady_clock::time_point start, std::chrono::milliseconds limit,
                 LockHolder& holder) {
    bool noLocks = false;
    const auto taken = [&] {
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            noLocks = errno != EWOULDBLOCK; // a file system without locks
            return noLocks;
        }
        return true;
    };
    const auto text = [&] {
        holder = LockHolderOf(native);
        return "Waiting to save '" + (shown.empty() ? ProgramPath(native) : std::string(shown)) +
               "': " + holder.now + ".\n\nThe save goes on as soon as " + holder.release +
               ". Stop leaves the file as it is.";
    };
    const WaitEnd end = WaitInSight(taken, start, limit, text);
    if (!Came(end)) {
        const int err = errno;
        if (end == WaitEnd::TimedOut) holder = LockHolderOf(native);
        errno = err;
        return Lock::Failed;
    }
    if (noLocks) return Lock::NoLocks;
    MarkAsSave(fd);
    return Lock::Taken;
}

// A record lock of `type` on the one byte `mark`.
struct flock OneByte(short type, off_t mark) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = mark;
    lock.l_len = 1;
    return lock;
}

std::mutex& ListSourceMutex() {
    static std::mutex mutex;
    return mutex;
}
LockListSource& ListSource() {
    static LockListSource source;
    return source;
}

// A whole small file of the system's; "" where it cannot be read.
std::string SystemText(const std::string& path) {
    const OpenFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    char buffer[8192];
    for (ssize_t n = 0; file.Get() >= 0 && (n = read(file.Get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// The device of the open file `fd` as the list of locks spells it ("fe:00"): that of the file
// system itself, which is not always the one its files show (a file system of several volumes
// gives each its own). "" where it cannot be told.
std::string ListedDeviceOf(int fd) {
    const auto spelt = [](unsigned major, unsigned minor) {
        char text[32];
        std::snprintf(text, sizeof text, "%02x:%02x", major, minor);
        return std::string(text);
    };
    const std::string info = SystemText("/proc/self/fdinfo/" + std::to_string(fd));
    if (const size_t at = info.find("mnt_id:"); at != std::string::npos) {
        const std::string mount = std::to_string(std::strtol(info.c_str() + at + 7, nullptr, 10));
        std::istringstream lines(SystemText("/proc/self/mountinfo"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string id, parent, device;
            unsigned major = 0, minor = 0;
            if ((fields >> id >> parent >> device) && id == mount &&
                std::sscanf(device.c_str(), "%u:%u", &major, &minor) == 2)
                return spelt(major, minor);
        }
    }
    // A mount the process does not see (one outside a changed root): the device the file shows,
    // which is the file system's own but on file systems of several volumes.
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    return spelt(major(st.st_dev), minor(st.st_dev));
}

// What the system tells of a lock on the one byte `mark` of the open file `fd` held by another open
// file: none, one of these programs', or another program's lock over it, which hides whether one
// of theirs is there too (the system names one lock only).
enum class MarkSeen { None, Own, Hidden };
MarkSeen SeeMark(int fd, off_t mark) {
    struct flock probe = OneByte(F_WRLCK, mark);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return MarkSeen::None;
    if (probe.l_pid == -1 && probe.l_start == mark && probe.l_len == 1) return MarkSeen::Own;
    return MarkSeen::Hidden;
}

// Whether another open file holds the lock of these programs on the one byte `mark` of the open
// file `fd`. Another program's lock over that byte may hide it from the system's answer, which
// names one lock only: the list of all then tells.
bool OwnMarkHeld(int fd, off_t mark) {
    const MarkSeen seen = SeeMark(fd, mark);
    return seen == MarkSeen::Own || (seen == MarkSeen::Hidden && ListedOwnMark(fd, mark));
}

// Takes a lock of the open file `fd` on the one byte `mark` without waiting: a read lock where the
// file is open for reading, so that it goes along with other programs' read locks. False where
// another's lock excludes it.
bool TakeMark(int fd, off_t mark) {
    const int opened = fcntl(fd, F_GETFL);
    struct flock lock = OneByte(opened >= 0 && (opened & O_ACCMODE) == O_WRONLY ? F_WRLCK : F_RDLCK, mark);
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno == EINTR) continue;
        // A file system that takes no such locks has no reads to keep apart either.
        return errno != EAGAIN && errno != EACCES;
    }
}

void DropMark(int fd, off_t mark) {
    struct flock lock = OneByte(F_UNLCK, mark);
    (void)fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether the sign `name` beside a file, a regular file `st`, is held by the save that made it.
bool SignHeld(const std::string& name) {
    const OpenFile file(open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) return false; // unknown: not taken for a save
    while (flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
        if (errno != EINTR) return errno == EWOULDBLOCK;
    (void)flock(file.Get(), LOCK_UN);
    return false;
}

// The user called `uid`, by name where the system knows one.
std::string UserCalled(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return FileNameToCp1252(found->pw_name);
    return "with number " + std::to_string(uid);
}

} // namespace

LockListSource SetLockListSource(LockListSource source) {
    const std::lock_guard lock(ListSourceMutex());
    return std::exchange(ListSource(), std::move(source));
}

bool ListShowsOwnMark(std::string_view list, std::string_view device, ino_t ino, off_t mark) {
    const std::string file = ":" + std::to_string(ino);
    const std::string at = std::to_string(mark);
    std::istringstream lines{std::string(list)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where, from, to;
        // A waiter's line holds "->" and is no lock held.
        if (!(fields >> number >> kind >> mode >> access >> pid >> where >> from >> to) || kind != "OFDLCK" ||
            from != at || to != at || !where.ends_with(file) || where.size() <= file.size())
            continue;
        if (device.empty() || std::string_view(where).substr(0, where.size() - file.size()) == device)
            return true;
    }
    return false;
}

bool ListedOwnMark(int fd, off_t mark) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    LockListSource source;
    {
        const std::lock_guard lock(ListSourceMutex());
        source = ListSource();
    }
    const std::string device = ListedDeviceOf(fd);
    // The list comes a page at a time, and a lock let go meanwhile shifts what follows past the
    // next page: a mark not found is looked for again.
    for (int look = 0; look < 3; ++look)
        if (ListShowsOwnMark(source ? source() : SystemText("/proc/locks"), device, st.st_ino, mark))
            return true;
    return false;
}

namespace {

std::mutex& HeldHereMutex() {
    static std::mutex mutex;
    return mutex;
}
std::multimap<std::pair<dev_t, ino_t>, std::thread::id>& HeldHereFiles() {
    static std::multimap<std::pair<dev_t, ino_t>, std::thread::id> files;
    return files;
}

} // namespace

bool NoteSaveLock(int fd, dev_t& dev, ino_t& ino) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    const std::lock_guard lock(HeldHereMutex());
    HeldHereFiles().emplace(std::make_pair(dev, ino), std::this_thread::get_id());
    return true;
}

void ForgetSaveLock(dev_t dev, ino_t ino) {
    const std::lock_guard lock(HeldHereMutex());
    auto& files = HeldHereFiles();
    // Moved to another thread's holder or not, one entry of the file goes.
    if (const auto found = files.find({dev, ino}); found != files.end()) files.erase(found);
}

HeldHere SaveLockHeldHere(const struct stat& st) {
    const std::lock_guard lock(HeldHereMutex());
    const auto holders = HeldHereFiles().equal_range({st.st_dev, st.st_ino});
    if (holders.first == holders.second) return HeldHere::No;
    for (auto it = holders.first; it != holders.second; ++it)
        if (it->second == std::this_thread::get_id()) return HeldHere::ThisThread;
    return HeldHere::OtherThread;
}

namespace {

// This program's writes into files, by file: each begins and ends with a step of its count. Most
// reads look at the two totals only.
std::mutex& WritesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::pair<dev_t, ino_t>, uint64_t>& WritesByFile() {
    static std::map<std::pair<dev_t, ino_t>, uint64_t> writes;
    return writes;
}

// Whether this program ever wrote into a file: until then no read looks further.
std::atomic<bool> anyWritesHere{false};

void CountWrite(dev_t dev, ino_t ino) {
    anyWritesHere.store(true, std::memory_order_release);
    const std::lock_guard lock(WritesMutex());
    ++WritesByFile()[{dev, ino}];
}

} // namespace

uint64_t WritesHere(const struct stat& st) {
    if (!anyWritesHere.load(std::memory_order_acquire)) return 0;
    const std::lock_guard lock(WritesMutex());
    const auto found = WritesByFile().find({st.st_dev, st.st_ino});
    return found == WritesByFile().end() ? 0 : found->second;
}

WriteIntoSign::WriteIntoSign(int fd, const std::string& given) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        counted_ = true;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        CountWrite(dev_, ino_);
    }
    std::string held = given;
    if (!held.starts_with('/')) {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) held = std::string(here) + "/" + held;
    }
    set_ = fsetxattr(fd, kWriteIntoSign, held.data(), held.size(), 0) == 0;
    // Too long a name for what the file system keeps beside a file: the held file's own name, which
    // a read finds beside the name it reads by.
    if (!set_ && errno != ENOTSUP && errno != EOPNOTSUPP) {
        const std::string name = held.substr(held.find_last_of('/') + 1);
        set_ = fsetxattr(fd, kWriteIntoSign, name.data(), name.size(), 0) == 0;
        // A file system that keeps signs but takes none now (full, or refused): no read would see
        // this write, so the save does not write into the file.
        if (!set_ && errno != ENOTSUP && errno != EOPNOTSUPP) failed_ = errno;
    }
}

bool WaitForWritesHere(const struct stat& st, std::string_view shown) {
    const auto text = [shown] {
        return "Waiting to read '" + std::string(shown) +
               "': this program is saving it by writing into it.\n\nThe file is read as soon as that save "
               "has finished. Stop reads nothing.";
    };
    return Came(WaitInSight([&st] { return WritesHere(st) % 2 == 0; }, std::chrono::steady_clock::now(),
                            WaitLimitNow(), text, std::chrono::milliseconds(2)));
}

void WriteIntoSign::End() {
    if (std::exchange(set_, false)) (void)fremovexattr(fd_, kWriteIntoSign);
    if (std::exchange(counted_, false)) CountWrite(dev_, ino_);
}

void MarkAsSave(int fd) {
    // A file system without such locks, or a program's lock over the whole file: no mark then,
    // and the save is told by its signs beside the file only.
    (void)TakeMark(fd, kSaveMark);
}

namespace {

// The native path of the open file `fd`, as the system has it; "" where it has none.
std::string NativeOf(int fd) {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size() || path[0] != '/') return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

// Whether a save of these programs writes into the open file `fd` now: its sign on the file names
// a file beside it that the save holds. A sign whose save is gone (cut short) makes nothing wait.
// Where the file system keeps no signs, the save's write mark tells.
bool SaveWritesInto(int fd) {
    char value[PATH_MAX + 1];
    const ssize_t n = fgetxattr(fd, kWriteIntoSign, value, sizeof value - 1);
    if (n < 0) return (errno == ENOTSUP || errno == EOPNOTSUPP) && SeeMark(fd, kWriteMark) == MarkSeen::Own;
    std::string held(value, static_cast<size_t>(n));
    if (held.find('/') == std::string::npos) {
        // Only its name: beside the name the file is read by.
        const std::string native = NativeOf(fd);
        if (native.empty()) return false;
        held = native.substr(0, native.find_last_of('/') + 1) + held;
    }
    // Only a file a save makes beside a file is looked at, and only as a lock: no sign written by
    // another hand opens anything else.
    const std::string_view name = std::string_view(held).substr(held.find_last_of('/') + 1);
    struct stat st {};
    if (held[0] != '/' ||
        (name.find(kSaveInProgress) == std::string_view::npos &&
         name.find(kKeptBeforeSave) == std::string_view::npos) ||
        lstat(held.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return SignHeld(held);
}

// Takes the save lock of the open file `fd` shared without waiting; true where it holds it now, or
// where the file system takes no such locks.
bool TakeShared(int fd) {
    while (flock(fd, LOCK_SH | LOCK_NB) != 0)
        if (errno != EINTR) return errno != EWOULDBLOCK;
    return true;
}

// A save of these programs that holds the file `st` (the open file `fd`), as far as its signs tell:
// who saves, and whether that save writes into the file itself (one of further names, or of another
// owner than the one who saves).
struct SaveSeen {
    std::string who;
    bool writesInto = true;
};
std::optional<SaveSeen> SaveSeenOf(const std::string& native, const struct stat& st, int fd);

} // namespace

bool HoldFromWritesInPlace(int fd, std::string_view shown) {
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::milliseconds limit = WaitLimitNow();
    const auto waiting = [&](std::string who, std::string_view what) {
        return [shown, who = std::move(who), what] {
            return "Waiting to read '" + std::string(shown) + "': " + who + " is saving it" +
                   std::string(what) +
                   ".\n\nThe file is read as soon as that save has finished. Stop reads nothing.";
        };
    };
    // The read helpers open for reading: the read mark is a read lock, which goes along with other
    // programs' read locks.
    struct flock readMark = OneByte(F_RDLCK, kReadMark);
    for (;;) {
        // The read marks itself first, then looks for a save's sign, while a save that writes into
        // the file signs first, then looks for reads: one of the two always sees the other.
        bool marked = false;
        for (;;) {
            if (fcntl(fd, F_OFD_SETLK, &readMark) == 0) {
                marked = true;
                break;
            }
            if (errno == EINTR) continue;
            // A file system that takes no such locks has no reads to keep apart either.
            marked = errno != EAGAIN && errno != EACCES;
            break;
        }
        // Another program's lock that excludes the mark: the save lock shared keeps this program's
        // saves off instead, where it can be taken without a wait.
        const bool shared = !marked && TakeShared(fd);
        if (!SaveWritesInto(fd)) {
            if (marked || shared) return true;
            // Neither: a save holds the file's lock (or another program an flock of it). A save of
            // these programs that may write into the file is waited for until it lets go; another
            // program's lock never is.
            struct stat st {};
            if (fstat(fd, &st) != 0) return true;
            // This program's own save (on any thread) is never waited for: what stands is read, and
            // a whole read compares this program's writes into the file before and after it.
            if (SaveLockHeldHere(st) != HeldHere::No) return true;
            std::optional<SaveSeen> saver;
            if (const std::string native = NativeOf(fd); !native.empty()) saver = SaveSeenOf(native, st, fd);
            if (!saver || !saver->writesInto) return true;
            const auto gone = [fd, &st] {
                if (TakeShared(fd)) {
                    (void)flock(fd, LOCK_UN);
                    return true;
                }
                if (SaveWritesInto(fd) || SaveLockHeldHere(st) != HeldHere::No) return true;
                const std::string native = NativeOf(fd);
                return native.empty() || !SaveSeenOf(native, st, fd);
            };
            if (!Came(WaitInSight(gone, start, limit, waiting(saver->who, ""), std::chrono::milliseconds(2))))
                return false;
            continue;
        }
        // A save writes into the file now: the read lets it finish first, holding nothing meanwhile.
        if (marked) DropMark(fd, kReadMark);
        if (shared) (void)flock(fd, LOCK_UN);
        struct stat st {};
        const bool here = fstat(fd, &st) == 0 && SaveLockHeldHere(st) != HeldHere::No;
        if (!Came(WaitInSight([fd] { return !SaveWritesInto(fd); }, start, limit,
                              waiting(here ? "this program" : "another program", " by writing into it"),
                              std::chrono::milliseconds(2))))
            return false;
    }
}

bool HoldFromReads(int fd, const std::string& native, std::string_view shown) {
    // Not taken, another program holds a lock of the whole file that excludes every other: the reads
    // of these programs take the lock of saves meanwhile, which this save holds.
    (void)TakeMark(fd, kWriteMark);
    if (!OwnMarkHeld(fd, kReadMark)) return true;
    const auto text = [&] {
        return "Waiting to save '" + (shown.empty() ? ProgramPath(native) : std::string(shown)) +
               "': another program is reading it.\n\nThe save goes on as soon as it has read it. Stop leaves "
               "the "
               "file as it is.";
    };
    return Came(WaitInSight([fd] { return !OwnMarkHeld(fd, kReadMark); }, std::chrono::steady_clock::now(),
                            WaitLimitNow(), text, std::chrono::milliseconds(2)));
}

bool LockForSave(const std::string& native, SaveLock& held, std::string_view shown, LockHolder* holder) {
    const std::chrono::milliseconds limit = WaitLimitNow();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        OpenFile file(open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (file.Get() < 0 && errno == EACCES)
            file = OpenFile(open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat locked {};
        // No file, or none a lock can hold: the save's own steps meet it.
        if (file.Get() < 0 || fstat(file.Get(), &locked) != 0 || !S_ISREG(locked.st_mode)) return true;
        LockHolder seen;
        const Lock lock = WaitForLock(file.Get(), native, shown, start, limit, seen);
        if (lock == Lock::Failed) {
            const int err = errno;
            if (holder) *holder = std::move(seen);
            errno = err;
            return false;
        }
        if (lock == Lock::NoLocks) return true;
        // The save waited for may have put a new file under the name: lock that one then.
        struct stat now {};
        if (stat(native.c_str(), &now) != 0) return true;
        if (now.st_dev == locked.st_dev && now.st_ino == locked.st_ino) {
            held = SaveLock(std::move(file));
            // No save of these programs writes into the file while this one holds it: a sign that
            // stands is one a save cut short left, and goes before this save makes any file beside it.
            if (fgetxattr(held.Get(), kWriteIntoSign, nullptr, 0) >= 0)
                (void)fremovexattr(held.Get(), kWriteIntoSign);
            return true;
        }
    }
}

LockHolder LockHolderOf(const std::string& native) {
    const LockHolder lock = {"another program holds a lock on it", "another program held a lock on it",
                             "that program has let go of it"};
    OpenFile file(open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0 && errno == EACCES)
        file = OpenFile(open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0) return lock;
    // A lock that others may share: readers hold it so, a save never does.
    if (flock(file.Get(), LOCK_SH | LOCK_NB) == 0) {
        // Or none at all any more: it was let go just now.
        const bool free = flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
        (void)flock(file.Get(), LOCK_UN);
        if (free) return lock;
        return {"another program holds a shared lock on it, as one that reads it does",
                "another program held a shared lock on it, as one that reads it does",
                "that program has let go of it"};
    }
    if (const std::optional<SaveSeen> save = SaveSeenOf(native, st, file.Get()))
        return {save->who + " is saving it", save->who + " was saving it", "that save has finished"};
    return lock;
}

namespace {

std::optional<SaveSeen> SaveSeenOf(const std::string& native, const struct stat& st, int fd) {
    // The signs a save leaves beside the file: its new content, and the old content it keeps.
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const auto nameOf = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
    const std::string temp = nameOf(NameBeside(native, kSaveInProgress, 6));
    const std::string kept = nameOf(KeptName(native, 1));
    const auto all = [](std::string_view rest, bool digitsOnly) {
        return std::all_of(rest.begin(), rest.end(), [digitsOnly](char c) {
            return digitsOnly ? std::isdigit(static_cast<unsigned char>(c)) != 0
                              : std::isalnum(static_cast<unsigned char>(c)) != 0;
        });
    };
    std::vector<std::string> signs;
    if (DIR* entries = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(entries)) {
            const std::string_view name(entry->d_name);
            if ((name.size() == temp.size() + 6 && name.starts_with(temp) &&
                 all(name.substr(temp.size()), false)) ||
                name == kept ||
                (name.size() > kept.size() + 1 && name.starts_with(kept) && name[kept.size()] == '-' &&
                 all(name.substr(kept.size() + 1), true)))
                signs.push_back(folder + "/" + entry->d_name);
        }
        closedir(entries);
    }
    // A further name of the file itself among them is one a save keeps its old content by (a save
    // that puts a new file in place links it there): no name of the user's that the save writes into
    // the file for.
    nlink_t names = st.st_nlink;
    for (const std::string& sign : signs)
        if (struct stat seen{}; lstat(sign.c_str(), &seen) == 0 && seen.st_dev == st.st_dev &&
                                seen.st_ino == st.st_ino && names > 1)
            --names;
    for (const std::string& sign : signs) {
        struct stat seen {};
        // A further name of the file itself is held with the file's lock, whoever holds that.
        if (lstat(sign.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode) ||
            (seen.st_dev == st.st_dev && seen.st_ino == st.st_ino) || !SignHeld(sign))
            continue;
        return SaveSeen{seen.st_uid == geteuid() ? "another program"
                                                 : "a program of the user " + UserCalled(seen.st_uid),
                        names > 1 || st.st_uid != seen.st_uid};
    }
    if (OwnMarkHeld(fd, kSaveMark)) return SaveSeen{"another program", true};
    return std::nullopt;
}

} // namespace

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

bool SettledAt(const struct timespec& changed, const struct timespec& at) {
    const long long since = (static_cast<long long>(at.tv_sec) - changed.tv_sec) * 1000000000LL +
                            (static_cast<long long>(at.tv_nsec) - changed.tv_nsec);
    return since > (changed.tv_nsec != 0 ? 100000000LL : 3000000000LL);
}

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The thread that shows the windows: the first one, which runs the programs' static set-up.
const std::thread::id kWindowThread = std::this_thread::get_id();
// Above 0 while this thread holds its notices as a worker's.
thread_local int holding = 0;

bool OnWindowThread() {
    return std::this_thread::get_id() == kWindowThread;
}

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

// How many notices are held: a read on the window thread with nothing to tell of its own looks for
// a held one only where there is one.
std::atomic<size_t> heldCount{0};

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
        heldCount = held.size();
    }
    for (const std::string& text : texts) ShowNotice(text);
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
    return UserCalled(file.st_uid);
}

// What a look at a folder found of the kept names in it.
struct FolderLook {
    // False where it could not be listed: every number of a file is looked for then.
    bool listed = false;
    // A name put in it since would have given it a new time.
    bool settled = false;
    // An entry is, or may be, a symbolic link.
    bool links = false;
    // The names of kept copies in it.
    std::vector<std::string> kept;
};

struct Listing {
    struct timespec changed; // the folder's time when it was listed
    FolderLook look;
};

std::mutex& ListingsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::pair<dev_t, ino_t>, Listing>& Listings() {
    static std::map<std::pair<dev_t, ino_t>, Listing> listings;
    return listings;
}

// The look at the folder `st`, listed through its descriptor `fd` (-1: by its path `folder`). A
// listing serves every later look while the folder keeps its time: a search through many files
// lists each folder once, and a read looks at no kept name of its file where none is listed. A
// listing made before the folder's time was settled serves only until it is, and the reads it
// serves meanwhile look at the names a save would take next.
FolderLook LookAt(const struct stat& st, int fd, const std::string& folder) {
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    struct timespec now {};
    {
        const std::lock_guard lock(ListingsMutex());
        const auto found = Listings().find(key);
        if (found != Listings().end() && SameTime(found->second.changed, st.st_mtim) &&
            (found->second.look.settled ||
             (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !SettledAt(st.st_mtim, now))))
            return found->second.look;
    }
    FolderLook look;
    const int listed = fd >= 0 ? openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) close(listed);
        return look;
    }
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) now = st.st_mtim;
    while (const dirent* entry = readdir(entries)) {
        if (std::string_view(entry->d_name).find(kKeptBeforeSave) != std::string_view::npos)
            look.kept.emplace_back(entry->d_name);
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) look.links = true;
    }
    struct stat after {};
    // Changed while it was listed: the listing serves this look only, as one not settled.
    const bool still = fstat(dirfd(entries), &after) == 0 && after.st_dev == st.st_dev &&
                       after.st_ino == st.st_ino && SameTime(after.st_mtim, st.st_mtim);
    closedir(entries);
    look.listed = true;
    look.settled = still && SettledAt(st.st_mtim, now);
    if (still) {
        const std::lock_guard lock(ListingsMutex());
        if (Listings().size() >= 4096) Listings().clear();
        Listings()[key] = {st.st_mtim, look};
    }
    return look;
}

FolderLook LookAtFolderOf(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return {};
    return LookAt(st, -1, folder);
}

// The names that may keep an old content of the file `native`, by number: those of them the look
// at its folder found, and, where a name may have come since unseen, those a save takes next (the
// first free number, and on while they stand). Every number where the folder was not listed.
std::vector<std::string> KeptNamesToLookAt(const std::string& native, const FolderLook& look) {
    std::vector<std::string> names;
    if (!look.listed) {
        for (int number = 1; number <= kMostKeptNames; ++number) names.push_back(KeptName(native, number));
        return names;
    }
    std::vector<int> numbers;
    if (!look.kept.empty()) {
        const auto nameOf = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
        const std::string first = nameOf(KeptName(native, 1));
        for (const std::string& name : look.kept) {
            if (name == first) {
                numbers.push_back(1);
                continue;
            }
            // "-2" to "-100" at the end
            const size_t dash = name.find_last_of('-');
            if (dash == std::string::npos || name.size() - dash < 2 || name.size() - dash > 4 ||
                name[dash + 1] == '0' ||
                !std::all_of(name.begin() + static_cast<long>(dash) + 1, name.end(),
                             [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const int number = std::stoi(name.substr(dash + 1));
            if (number >= 2 && number <= kMostKeptNames && name == nameOf(KeptName(native, number)))
                numbers.push_back(number);
        }
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    }
    if (!look.settled) {
        const size_t found = numbers.size();
        for (int number = 1; number <= kMostKeptNames; ++number) {
            if (std::binary_search(numbers.begin(), numbers.begin() + static_cast<long>(found), number))
                continue;
            struct stat st {};
            if (lstat(KeptName(native, number).c_str(), &st) != 0) break;
            numbers.push_back(number);
        }
        std::sort(numbers.begin(), numbers.end());
    }
    for (const int number : numbers) names.push_back(KeptName(native, number));
    return names;
}

// Removes those of the kept names `names` that are further names of the file `native` itself: a save
// cut short between keeping its old content under a name and putting the new file in place leaves
// one, which holds nothing the file does not. A save that runs holds the file, and its names stay.
void DropNamesOfTheFileItself(const std::string& native, const std::vector<std::string>& names) {
    const OpenFile file(open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return;
    // Held while the names go, so that no save begins meanwhile.
    if (flock(file.Get(), LOCK_SH | LOCK_NB) != 0) return;
    for (const std::string& name : names) {
        struct stat kept {};
        if (lstat(name.c_str(), &kept) == 0 && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino)
            (void)StepUnlink(name);
    }
}

struct KeptCopy {
    std::string name;
    struct stat st;
};

// Those of the names `names` that keep an old content of the file `native` that a save cut short
// left: a further name of the file itself holds nothing the file does not, and the kept content of
// a save that runs now is no leftover.
std::vector<KeptCopy> KeptCopiesAmong(const std::string& native, const std::vector<std::string>& names) {
    std::vector<KeptCopy> kept;
    if (names.empty()) return kept;
    struct stat file {};
    const bool exists = stat(native.c_str(), &file) == 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            (exists && st.st_dev == file.st_dev && st.st_ino == file.st_ino) || HeldBySave(name, st))
            continue;
        kept.push_back({name, st});
    }
    return kept;
}

// Tells of the kept copies of the file `native`, whose folder was looked at as `look`.
void TellOf(const std::string& native, const FolderLook& look) {
    // A kept copy is told of once in the life of the program: the same file under the same name,
    // unchanged. A new one at a name told of before is told of again.
    using Told = std::tuple<std::string, dev_t, ino_t, time_t, long>;
    static std::mutex toldMutex;
    static std::set<Told> told;
    const bool windowThread = std::this_thread::get_id() == kWindowThread && holding == 0;
    // What a worker found about this file first, as if the read had been made here.
    if (windowThread && heldCount.load() > 0)
        ShowHeld([&](const HeldNotice& notice) { return notice.file == native; });
    if (look.listed && look.settled && look.kept.empty()) return;
    const std::vector<std::string> names = KeptNamesToLookAt(native, look);
    if (names.empty()) return;
    DropNamesOfTheFileItself(native, names);
    for (const KeptCopy& kept : KeptCopiesAmong(native, names)) {
        {
            const std::lock_guard lock(toldMutex);
            if (!told.insert({kept.name, kept.st.st_dev, kept.st.st_ino, kept.st.st_ctim.tv_sec,
                              kept.st.st_ctim.tv_nsec})
                     .second)
                continue;
        }
        const std::string file = ProgramPath(native);
        const std::string copy = ProgramPath(kept.name);
        const std::string owner = WhoMayRemove(kept.name);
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
            heldCount = Held().size();
        }
    }
}

} // namespace

std::vector<std::string> KeptCopiesOf(const std::string& native) {
    std::vector<std::string> names;
    for (KeptCopy& kept : KeptCopiesAmong(native, KeptNamesToLookAt(native, LookAtFolderOf(native))))
        names.push_back(std::move(kept.name));
    return names;
}

void TellOfKeptCopies(const std::string& native) {
    TellOf(native, LookAtFolderOf(native));
}

bool NothingToTellIn(int folder) {
    struct stat st {};
    if (fstat(folder, &st) != 0) return false;
    const FolderLook look = LookAt(st, folder, {});
    return look.listed && look.settled && look.kept.empty() && !look.links;
}

bool NoticesWaitHere() {
    return heldCount.load() > 0 && std::this_thread::get_id() == kWindowThread && holding == 0;
}

void TellOfKeptCopiesIn(int folder, std::string_view path) {
    // A folder with nothing to tell of: nothing to look up by the whole path.
    if (!NoticesWaitHere() && NothingToTellIn(folder)) return;
    TellOfCutShortSave(path);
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
// test can stop the write half way. The first piece is half a piece at most, so that a step
// refused after it leaves a file of any size partly written, as a full disk does.
bool StepWriteAll(int fd, std::string_view bytes, off_t offset, const std::string& path) {
    constexpr size_t kPiece = 64 * 1024;
    size_t done = 0;
    while (done < bytes.size()) {
        if (Refused(SaveStep::Write, path)) return false;
        const size_t whole = std::min(kPiece, bytes.size() - done);
        const size_t size = done == 0 && whole > 1 ? whole / 2 : whole;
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
