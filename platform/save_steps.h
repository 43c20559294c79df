#pragma once
// The names a save gives the files it makes beside the file it saves, and the steps by which it
// changes the file system. Tests stop or fail a save at any of these steps through the hook.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

// A new content on its way, not yet in place: "<name>.save-in-progress-XXXXXX". One that no save
// holds any more is the leftover of a save cut short; the next save of the file removes it.
inline constexpr std::string_view kSaveInProgress = ".save-in-progress-";
// The old content of a file that a save writes into, kept until the new content is on the disk:
// "<name>.kept-before-save", then "-2", "-3" when earlier ones are still there. Only the user
// removes one that a save cut short left.
inline constexpr std::string_view kKeptBeforeSave = ".kept-before-save";

// The native path beside the file `native` whose name is the file's name followed by `suffix`.
// Where the whole would not fit the file system with `more` further bytes after it, the file's
// name is shortened and ends in a short sum of the whole name, so that two long names that
// start alike get names of their own.
std::string NameBeside(const std::string& native, std::string_view suffix, size_t more = 0);
// The `number`th name (from 1) that may keep the old content of `native`.
std::string KeptName(const std::string& native, int number);
inline constexpr int kMostKeptNames = 100;

enum class SaveStep {
    Create,
    Write,
    Truncate,
    SyncFile,
    SyncFolder,
    Rename,
    Link,
    Unlink,
    SetMode,
    SetTimes
};
const char* SaveStepName(SaveStep step);

// For tests: runs before every step of a save that changes the file system, with the file it
// changes (a rename or link: from `path` to `to`; a create: the pattern of the name). An errno
// value makes the step fail with it; 0 lets it run. An empty hook removes it. Returns the last.
using SaveStepHook = std::function<int(SaveStep step, const std::string& path, const std::string& to)>;
SaveStepHook SetSaveStepHook(SaveStepHook hook);

// Saves of one file, by any of its names, run one after the other: a save waits for another
// program's save of the file, then refuses and changes nothing. On the window thread a wait longer
// than a moment shows itself and lasts until the user stops it; elsewhere (a worker thread, a
// program without windows) it lasts this long at most. For tests: sets the limit; returns the last.
std::chrono::milliseconds SetSaveWaitLimit(std::chrono::milliseconds limit);
// The wait that limit allows now.
std::chrono::milliseconds SaveWaitLimit();

namespace detail {
// 0 when no hook is set, else what the hook says about the step.
int BeforeSaveStep(SaveStep step, const std::string& path, const std::string& to = {});
// The kept old contents of the file `native` that saves cut short left, and the notice of them.
// A box is shown from the window thread only (the program's first): found on another thread, the
// notice is held, and shown at the window thread's next notice of the same file or by
// ShowHeldNotices.
std::vector<std::string> KeptCopiesOf(const std::string& native);
void TellOfKeptCopies(const std::string& native);
// The same for a file of the open folder `folder` (a descriptor, O_PATH will do), whose whole path
// is the program path `path`: where the folder stands as it was listed, with no kept name nor
// link, a look at the folder itself does.
void TellOfKeptCopiesIn(int folder, std::string_view path);
// Whether the open folder `folder` stands as it was listed, with no kept name nor link: the reads of
// its files have nothing to tell, but held notices.
bool NothingToTellIn(int folder);
// Whether this thread, the window thread, has held notices to show at its next reads.
bool NoticesWaitHere();
// Whether a change of a file or folder after the moment `at` (CLOCK_REALTIME_COARSE) gives it another
// change time than `changed`: where its file system keeps times finer than a second, a change at
// least 100 ms later does (past the coarse clock of the system and the steps of such file systems);
// elsewhere one 3 s later. A change after a moment less than 50 ms before `at` never gives it a time
// settled at `at`.
bool SettledAt(const struct timespec& changed, const struct timespec& at);
// On the window thread, shows every held notice; elsewhere nothing.
void ShowHeldNotices();
// Makes this thread hold its notices as another thread does, until as many calls with false.
void HoldNotices(bool hold);

// The steps a save takes, each announced to the hook first, which may make it fail (-1 or false
// with errno set, as the system calls they stand for).
bool Refused(SaveStep step, const std::string& path, const std::string& to = {});
int StepUnlink(const std::string& path);
int StepRename(const std::string& from, const std::string& to);
int StepLink(const std::string& from, const std::string& to);
// A rename that never replaces a file standing at `to` (EEXIST then).
int StepRenameNoReplace(const std::string& from, const std::string& to);
int StepSync(int fd, const std::string& path);
// Flushes the entries of the folder of `native`; a file system that cannot counts as done.
bool SyncFolderOf(const std::string& native);
// Writes all of `bytes` at `offset` (-1: where the file stands), a step per piece.
bool StepWriteAll(int fd, std::string_view bytes, off_t offset, const std::string& path);

// An open file closed at the end of its holder.
class OpenFile {
  public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~OpenFile() { Close(); }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Close() {
        if (fd_ >= 0) close(std::exchange(fd_, -1));
    }

  private:
    int fd_ = -1;
};

// The program's list of the files whose save lock it holds: the file open as `fd` is noted, with
// this thread, and its identity set (false where it cannot be told); a noted one goes.
bool NoteSaveLock(int fd, dev_t& dev, ino_t& ino);
void ForgetSaveLock(dev_t dev, ino_t ino);
// The lock of the saves of a file (a lock of the open file itself), held until it closes. The
// program knows which files it holds so: a read of one of them, on any thread, never waits for the
// program's own save.
class SaveLock {
  public:
    SaveLock() = default;
    // Takes over the open file `file`, whose lock this thread holds.
    explicit SaveLock(OpenFile file) : file_(std::move(file)) {
        known_ = NoteSaveLock(file_.Get(), dev_, ino_);
    }
    SaveLock(SaveLock&& other) noexcept
        : file_(std::move(other.file_)), dev_(other.dev_), ino_(other.ino_),
          known_(std::exchange(other.known_, false)) {}
    SaveLock& operator=(SaveLock&& other) noexcept {
        if (this != &other) {
            Close();
            file_ = std::move(other.file_);
            dev_ = other.dev_;
            ino_ = other.ino_;
            known_ = std::exchange(other.known_, false);
        }
        return *this;
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    ~SaveLock() { Close(); }
    int Get() const { return file_.Get(); }
    void Close() {
        if (std::exchange(known_, false)) ForgetSaveLock(dev_, ino_);
        const OpenFile closing(std::move(file_));
    }

  private:
    OpenFile file_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool known_ = false;
};
// Who in this program holds the save lock of the file `st`.
enum class HeldHere { No, ThisThread, OtherThread };
HeldHere SaveLockHeldHere(const struct stat& st);

// Takes the lock of the saves of the file `native` (links followed): a lock of the open file
// itself, so that every name of it leads to one lock, held in `held` until it closes. Where no file
// stands yet, true with nothing held: a new file is put in place in one step.
// Another holder of the lock is waited for: quietly for a moment; then, on the window thread, in a
// wait the user sees (naming the file as `shown` and what holds it) and may stop, false with errno
// ECANCELED then; elsewhere up to the wait limit, false with errno EWOULDBLOCK after it. Where it
// fails, `holder` tells what held the lock as the wait saw it.
struct LockHolder;
bool LockForSave(const std::string& native, SaveLock& held, std::string_view shown = {},
                 LockHolder* holder = nullptr);
// Marks the open file `fd`, whose save lock this process holds, as held by a save of these
// programs: a lock of its own (open-file-description) on one byte far past any content, which
// goes with the file's lock.
inline constexpr off_t kSaveMark = off_t{1} << 60;
void MarkAsSave(int fd);
// A read of a file that a save may write into holds the read mark (a record lock of its own, one
// byte past the save's mark) while the file is open, so that a save that writes into the file
// waits for it. Where another program's lock keeps it from taking that mark, it holds the file's
// save lock shared instead, where it can.
inline constexpr off_t kReadMark = kSaveMark + 2;
// A save that writes into a file itself says so on the file: an extended attribute that names the
// file the save holds locked beside it (its new content, or the old content it puts back). No lock
// of another program can hide or hold it, and every name of the file shows it. Where the file
// system keeps no such attributes, the save holds the write mark instead, a record lock of its own.
inline constexpr const char* kWriteIntoSign = "user.save-writes-into";
inline constexpr off_t kWriteMark = kSaveMark + 4;
// Holds the open file `fd`, shown to the user as `shown`, from writes into it by saves of these
// programs until it closes, waiting while one writes into it (as LockForSave waits) and for
// nothing else: another program's lock never makes it wait. False, with errno ECANCELED (stopped
// by the user) or EWOULDBLOCK (past the wait limit), when the wait ends without it.
bool HoldFromWritesInPlace(int fd, std::string_view shown);
// How far this program's own saves have come in writing into the file `st`: odd while one writes
// into it. A whole read that another thread's save of this program may meet (another program's
// lock kept it from marking its read) compares it before and after.
uint64_t WritesHere(const struct stat& st);
// Waits, as a read waits for a save, until no save of this program writes into the file `st` (shown
// as `shown`). False, errno ECANCELED or EWOULDBLOCK, when the wait ends first.
bool WaitForWritesHere(const struct stat& st, std::string_view shown);
// A save's sign on the open file `fd` that it writes into now, naming `held`, the file beside it
// that the save holds locked while it runs; gone with it.
class WriteIntoSign {
  public:
    WriteIntoSign(int fd, const std::string& held);
    ~WriteIntoSign() { End(); }
    // Takes the sign away: the new content is whole on the disk.
    void End();
    // The reason the file system gave for taking no sign where it keeps signs (0: none); the save
    // must not write into the file then.
    int Failed() const { return failed_; }
    WriteIntoSign(const WriteIntoSign&) = delete;
    WriteIntoSign& operator=(const WriteIntoSign&) = delete;

  private:
    int fd_;
    bool set_ = false;
    int failed_ = 0;
    bool counted_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};
// Waits, for the open file `fd` (`native`, shown as `shown`) whose save lock this process holds and
// whose write sign stands, while reads of these programs hold it (as LockForSave waits). False,
// errno as above, when the wait ends first.
bool HoldFromReads(int fd, const std::string& native, std::string_view shown);
// What holds the lock of the saves of the file `native`, as far as it can be known, in words for
// the user: what it does now ("another program is saving it"), what it did ("... was saving
// it"), and what a save waits for ("that save has finished").
// A save of the five programs marks the file it holds (MarkAsSave), and leaves signs beside it
// while it runs, each locked by it: its new content ("<name>.save-in-progress-XXXXXX") or the
// old content it keeps. Only where the mark or such a sign is held is the holder called a save;
// its user is named, where it is another user, only as the owner of a held sign. A shared lock
// is a reader's (a save takes the whole lock). Any other lock is only a lock: whoever took it
// (another program, another user, who needs only the right to read the file) is not guessed.
// Every lock is waited for all the same: saves must not mix, and nothing tells for certain that
// a lock is not a save's.
struct LockHolder {
    std::string now;
    std::string then;
    std::string release;
};
LockHolder LockHolderOf(const std::string& native);
// The system's list of record locks, as the save that cannot see past another program's lock reads
// it ("1: OFDLCK ADVISORY READ -1 fe:00:1234 <start> <end>" a line): it comes a page at a time, so
// that a lock let go meanwhile can shift a line past a page. For tests: sets where it is read from
// (an empty source: the system's); returns the last.
using LockListSource = std::function<std::string()>;
LockListSource SetLockListSource(LockListSource source);
// For tests: sets what runs in a read of a whole file (FolderToRead::ReadWhole) between its first
// read and its look at the file's status; returns the last (empty: nothing).
using AfterFirstRead = std::function<void()>;
AfterFirstRead SetAfterFirstRead(AfterFirstRead hook);
// Whether the list `list` shows a lock of these programs (of an open file, on the one byte `mark`)
// of the file `ino` on the device `device` ("fe:00", as the list spells it; "" where unknown: any).
bool ListShowsOwnMark(std::string_view list, std::string_view device, ino_t ino, off_t mark);
// Whether the list of locks shows such a lock on the open file `fd`, looked at up to three times.
bool ListedOwnMark(int fd, off_t mark);
// Whether the kept name `native`, found as `seen`, is a live save's: held by a save that runs
// now, or gone with a save that ended since it was found.
bool HeldBySave(const std::string& native, const struct stat& seen);

} // namespace detail

} // namespace platform
