#pragma once
// Every save of the suite goes through these: the bytes go to a temporary file beside the
// target ("<name>.save-in-progress-XXXXXX"), are flushed, and the temporary file is renamed over
// the target, whose folder is flushed then. A failed save leaves the previous file as it was and
// reports why. Paths are program path texts.
// A file with further names (hard links), and a file of another owner that the user may write,
// is written in place instead, so that every name of it gets the new content and it keeps its
// owner: its old content is first kept whole and flushed beside it ("<name>.kept-before-save"),
// and removed only once the new content is on the disk; should the write fail, it is written
// back. A save cut short at any moment thus leaves the old or the new content under the file's
// names, or the old content in the kept file, which the next read or save of the file names.
// Saves of one file, by any of its names, run one after the other: each holds a lock of the file,
// and works on the file that lock holds: where another program (one that takes no lock) puts a new
// file under the name meanwhile, the save does not land in it on what it found out about the old
// one (a save of one file takes the new file's lock and starts again; a save of several refuses).
// What refuses a save without that lock (a folder where the file should be, a read-only file, a
// folder that is missing or cannot take a new file) is said at once. A save that meets the lock
// waits: on the window thread, past half a second, in a box that names the file and what holds
// it, which the user may stop (the file is then as it was, and the message says the save was
// stopped); elsewhere up to a limit, then it refuses. Any lock is waited for, whoever holds it,
// but the words name a save only where one is known to hold it (see detail::LockHolderOf): a
// reader's shared lock, or a lock that no save of these programs took (another program's, or
// another user's, who needs only the right to read the file), is named as a lock.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace platform {

// A read-only target is refused and left as it is. Through a symbolic link the file the link
// names is replaced; the link stays.
bool WriteFileAtomic(std::string_view path, std::string_view bytes, std::string* error = nullptr);
// The file a save is about to replace, as the save finds it once it holds the file's lock: what
// decides whether and what to save is looked at there, so that no other program's save of the file
// lands between that look and the save.
class LockedFile {
  public:
    // Made by the save: `fd` is the file the lock holds (-1 where none is held), `native` its path
    // past links, `shown` its name in messages, `status` what stands under the name (nullptr: none).
    LockedFile(int fd, std::string native, std::string shown, const struct stat* status);
    // Whether a file stands under the name; its status then.
    bool Exists() const { return exists_; }
    const struct stat& Status() const { return status_; }
    // Its content, read from the file the lock holds; false with the reason when it cannot be read.
    bool Read(std::string& bytes, std::string* error = nullptr) const;

  private:
    int fd_;
    std::string native_;
    std::string shown_;
    bool exists_;
    struct stat status_ {};
};
// Decides a save once its lock is held: sets the bytes to write and returns true, or returns false
// to leave the file as it is (with the reason in `error` where there is one).
using SaveDecision = std::function<bool(const LockedFile& file, std::string& bytes, std::string* error)>;
enum class SaveResult { Written, Declined, Failed };
// A save as WriteFileAtomic whose content `decide` gives once the save holds the file's lock, on the
// file that lock holds. Declined: `decide` said no, and nothing changed. Where another program puts
// a new file under the name while the save holds the old one, the save takes the new file's lock
// and decides again. `written`, where given, receives the status of the file as the save left it,
// taken before its lock is let go, so that no later change passes for the save's own.
SaveResult WriteFileDecided(std::string_view path, const SaveDecision& decide, std::string* error = nullptr,
                            struct stat* written = nullptr);

// The refusal of a save over a read-only file (its owner took the write right away, or the
// user has none), as the saves here give it; "" when no read-only file stands at `path`.
std::string ReadOnlyRefusal(std::string_view path);
// What ends the refusal of a save for a reason that no wait removes (the folder takes no new file,
// after the system's reason; the file is read-only): why a save needs the folder, and the advice, for
// a user who saves a document, who may choose another name.
inline constexpr std::string_view kSaveInAnotherFolder =
    ", and a save makes its new content there first. Save it under another name, in a folder where you "
    "may make files.";
inline constexpr std::string_view kSaveReadOnlyFileOtherwise =
    "Make the file writable (or ask its owner to), or save under another name.";
// A refusal of these helpers as a change whose file has no other name to take gives it (the copy of
// an installation, a rename of slot names), which the user takes again as a whole: where it ends with
// a save's reason and advice, it ends with the advice about the place alone. After a wait for another
// program it says that the wait was stopped, not a save, and ends with `again`, what the user does
// again in the change's words ("install the plugin again"), once what held the file has let go of it;
// with no such words, with no advice. Any other refusal as it is.
std::string RefusalOfAChangeInPlace(std::string_view refusal, std::string_view again = {});
// The same for a file made of several parts, written one after the other: large parts need not
// be copied into one buffer first.
bool WriteFileAtomic(std::string_view path, std::initializer_list<std::string_view> parts,
                     std::string* error = nullptr);

// Files that must change together: each is written to a temporary file beside it, and only
// when every one is written are they put in place. A target that cannot be written (a folder,
// a read-only file, a folder that is missing or full) leaves every target as it was; so does a
// rename that fails after others were done: the files replaced get their old content back and
// the files made new are removed again. Until then each replaced file's old content is kept
// beside it under a name the user can remove, and it goes in every outcome; where it cannot be
// removed, or a file cannot be put back, `error` names the file that keeps the old content (on
// success too, where the new files stand but a kept old content is left).
// Entries that name one file (by one spelling, a hard link or a symbolic link) are one write of
// it, by the first of their names; given different contents, they are refused before any change,
// and `error` names them.
struct FileWrite {
    std::string_view path;
    std::string_view bytes;
};
bool WriteFilesAtomic(std::span<const FileWrite> files, std::string* error = nullptr);
inline bool WriteFilesAtomic(std::initializer_list<FileWrite> files, std::string* error = nullptr) {
    return WriteFilesAtomic(std::span<const FileWrite>(files.begin(), files.size()), error);
}
// Decides a save of several files once it holds the lock of every one: `files` are the files as the
// save finds them then, one for each path given and in their order (names of one file give one file
// each). It sets `bytes` to the new content of each, in that order, or leaves an entry empty to
// leave that file as it is, and returns true; false leaves every file as it is (with the reason in
// `error` where there is one).
using FilesDecision = std::function<bool(std::span<const LockedFile> files,
                                         std::vector<std::optional<std::string>>& bytes, std::string* error)>;
// A save as WriteFilesAtomic whose contents `decide` gives once the save holds the lock of each
// file, on the files those locks hold, so that no other program's save of one lands between what
// it looks at and the save. Declined: `decide` said no, and nothing changed. Names of one file that
// are given different contents (or one a content and one none) are refused before any change.
SaveResult WriteFilesDecided(std::span<const std::string> paths, const FilesDecision& decide,
                             std::string* error = nullptr);

// A work file of the program's own, read back at once and worth nothing after a crash: replaced
// in one step like a save, but not flushed to the disk first.
bool WriteWorkFile(std::string_view path, std::string_view bytes, std::string* error = nullptr);

// Copies a file through a temporary file beside the target; the copy keeps the source's
// modification time. The old target is replaced only when the copy is complete; a read-only
// target is refused and left as it is. Through a symbolic link the file the link names is
// replaced; the link stays.
bool CopyFileAtomic(std::string_view source, std::string_view target, std::string* error = nullptr);
// The same, but a file that stands at the target keeps its mode, as it does through a save. A new
// file takes the source's mode.
bool CopyFileKeepingMode(std::string_view source, std::string_view target, std::string* error = nullptr);
// As CopyFileAtomic, or with `keepTargetMode` as CopyFileKeepingMode, but only the target's own
// name gets the copy: a file of the user's with further names (hard links) is replaced by a new
// file under this name, and its other names keep what they hold.
bool CopyFileToNameOnly(std::string_view source, std::string_view target, bool keepTargetMode,
                        std::string* error = nullptr);

// What a copy checks once it holds the lock of its target, on the file that lock holds (see
// LockedFile): true lets the copy go on; false leaves the target as it is, with the reason in
// `error` where there is one.
using CopyCheck = std::function<bool(const LockedFile& target, std::string* error)>;
// As CopyFileAtomic, or with `keepTargetMode` as CopyFileKeepingMode, once `check` lets it; with
// `ownNameOnly` as CopyFileToNameOnly. Declined: the check said no, and nothing changed.
SaveResult CopyFileChecked(std::string_view source, std::string_view target, bool keepTargetMode,
                           const CopyCheck& check, std::string* error = nullptr, bool ownNameOnly = false);

// Moves a file over the target in one step: a rename where both lie on one file system, else
// CopyFileAtomic and the source deleted. The old target is replaced only by the complete file;
// a read-only target is refused and left as it is.
// Through a symbolic link the file the link names is replaced; the link stays.
// A source that cannot be deleted is refused before the target changes; should its delete fail
// all the same, the result is false and `error` says that the target is written.
// A source and target that are one file (a link of it, a further name) leave the file as it is
// under the target's name; only a name of the source's own goes.
bool MoveFileAtomic(std::string_view source, std::string_view target, std::string* error = nullptr);

// The file that `path` names, past every symbolic link (a dangling one too: the file it would
// name), spelt as the system spells it; `path` itself when the links cannot be followed.
std::string PathBehindLinks(std::string_view path);

// For a file that another program writes and that is to replace `path` once it is complete: a
// new, unused name beside the file `path` names (links followed), ending in `extension`, with no
// file made there yet. "" with `error` set when the folder cannot take one.
std::string TemporaryNameBeside(std::string_view path, std::string_view extension,
                                std::string* error = nullptr);
// Puts such a finished file in place of `path` in one step, as a save would: it takes the mode of
// the file it replaces, a read-only target is refused and left as it is, and a link stays. On
// failure the finished file stays where it is, for the caller to remove.
bool ReplaceWithFinished(std::string_view finished, std::string_view path, std::string* error = nullptr);

// The files in which saves of `path` (links followed) that were cut short kept its old content.
std::vector<std::string> KeptBeforeSave(std::string_view path);
// Tells the user of each of them, once in the life of the program, that an earlier save was cut
// short and where the old content lies. The reads and saves here do so themselves. The boxes come
// on the thread that shows the windows only: a read on another thread holds its notice, which
// comes at that thread's next notice of the same file, or at TellHeldNotices.
void TellOfCutShortSave(std::string_view path);
// Shows the notices that reads on other threads held, when called on the thread that shows the
// windows (else nothing): a caller whose workers read calls it once it takes their results.
void TellHeldNotices();
// While one lives, reads on this thread hold their notices as those on another thread do: a reader
// that reads ahead of its turn shows each notice in the file's turn.
class NoticesHeld {
  public:
    NoticesHeld();
    ~NoticesHeld();
    NoticesHeld(const NoticesHeld&) = delete;
    NoticesHeld& operator=(const NoticesHeld&) = delete;
};

// Every read of a user's file goes through these or the reads below, which name kept copies first.
// A read never sees a file that a save writes into (a file with further names, another owner's, one
// that others may write): it waits for that save as long as a save waits for another, and a save
// that would write into a file being read waits for the read; an open file is held so until it
// closes, so close it once it is read. A save that puts a new file in place makes no read wait.
// Opens a file for reading: a descriptor (closed on exec), or -1 with errno set (EWOULDBLOCK: a
// save wrote into it past the wait; ECANCELED: the user stopped that wait). `flags` are added to
// O_RDONLY: only those that neither write nor make a file (O_NONBLOCK, O_NOCTTY, O_NOFOLLOW,
// O_NOATIME); any other fails with EINVAL.
int OpenToRead(std::string_view path, int flags = 0);
// The same for the file named `name` (as the system spells it) in the open folder `folder`; `path`
// is its whole path.
int OpenToReadIn(int folder, std::string_view name, std::string_view path, int flags = 0);
// A folder open for reading its files one after the other: it is looked at when opened (and again
// when that look is older than a moment), and where that look finds no kept copy nor link in it and
// no recent change, the reads of its files have nothing more to look up.
class FolderToRead {
  public:
    FolderToRead() = default;
    // The folder at the native path `native`.
    explicit FolderToRead(const std::string& native);
    FolderToRead(FolderToRead&& other) noexcept;
    FolderToRead& operator=(FolderToRead&& other) noexcept;
    FolderToRead(const FolderToRead&) = delete;
    FolderToRead& operator=(const FolderToRead&) = delete;
    ~FolderToRead();

    bool IsOpen() const { return fd_ >= 0; }
    // Reads the whole file named `name` (as the system spells it) in this folder into the front of
    // `buffer` (ReadOpenFile); `st` receives its status. A file that is not regular is opened but not
    // read: true, with `length` 0. False with errno set where it cannot be opened or read (as
    // OpenToReadIn: EWOULDBLOCK, ECANCELED after a wait for a save; EINVAL for `flags` that write).
    // The read never sees a file half written by a save, as OpenToReadIn's: where the folder was looked at
    // a moment ago and held no file of a save, a file of one name that has stood unchanged a while is
    // read without holding it, and read again, held, should it have changed meanwhile (a save that
    // writes into a file makes its files beside it first).
    bool ReadWhole(const char* name, std::string_view path, std::string& buffer, size_t& length,
                   struct stat& st, int flags = 0);

  private:
    // Looks at the folder again where the last look is older than a moment before `now`.
    void LookAgainBefore(const struct timespec& now);

    int fd_ = -1;
    bool quiet_ = false;          // the look found nothing to tell of
    bool keepsTimes_ = false;     // its file system shows every change at once (KeepsChangeTimes)
    struct timespec lookedAt_ {}; // CLOCK_REALTIME_COARSE before the look
};
// Reads the open regular file `fd`, whose size is `size`, from its byte `length` to its end into
// `buffer` from that place, which grows as needed and never shrinks; `length` receives the number of
// bytes read in all. False with errno set (and `length` 0) where a read fails.
bool ReadOpenFile(int fd, off_t size, std::string& buffer, size_t& length);
// The same as a stream, which holds the file until it is destroyed; it has failed when the file
// cannot be opened.
class ReadStream : public std::istream {
  public:
    ReadStream();
    // Takes over the open descriptor `fd`; -1 makes a failed stream.
    ReadStream(int fd, std::ios::openmode mode);
    ReadStream(ReadStream&& other) noexcept;
    ReadStream& operator=(ReadStream&& other) noexcept;
    ~ReadStream() override;

  private:
    std::unique_ptr<std::streambuf> buffer_;
};
ReadStream StreamToRead(std::string_view path, std::ios::openmode mode = std::ios::binary);

// Reads a whole file; false (with a reason) when it cannot be read.
bool ReadFileBytes(std::string_view path, std::string& bytes, std::string* error = nullptr);

// Reads at most the first `count` bytes of a file and gives its whole length, so that a reader
// can look at a header before it takes on the rest; false (with a reason) when it cannot.
bool ReadFileStart(std::string_view path, size_t count, std::string& bytes, uint64_t& fileLength,
                   std::string* error = nullptr);

} // namespace platform
