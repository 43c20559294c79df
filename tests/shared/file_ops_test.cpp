/*
 * Tests the shared file operations, which take paths written the Windows way (backslashes, any
 * letter case, wildcards, NUL-padded fields) and resolve them against the real folders before
 * reading, writing, copying, removing, listing or scanning. Each test builds its files in its own
 * TempDir, often calls with both a plain path and a backslash path in another case, and checks the
 * files on disk afterwards. Where an operation asks the user, a platform::FakeUi records each box
 * in `shown` and answers from the `messageAnswers` queued before the call. The helpers in the
 * anonymous namespace set and read file times and modes for these checks.
 */
#include "shared/file_ops.h"

#include "platform/fake_ui.h"
#include "tests/support/followed_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unreadable_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;
using platform::MsgResult;
using testing_support::TempDir;

namespace {

// Sets both the access and the modification time to `when`; AT_SYMLINK_NOFOLLOW makes a link get
// its own time rather than its target's.
void SetModified(const std::string& native, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, native.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << native;
}

// Builds a wall-clock time in the local zone; tm_isdst = -1 lets mktime choose daylight saving, so
// 14:07:09 comes back as 14:07:09 when the date is printed in local time.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Gives 0 when stat fails, so a missing file never matches a real time.
std::time_t ModifiedOf(const std::string& native) {
    struct stat st {};
    return stat(native.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Mode 0444 clears every write bit but leaves the file readable.
void MakeReadOnly(const std::string& native) {
    ASSERT_EQ(chmod(native.c_str(), 0444), 0);
}

} // namespace

TEST(FileOps, FileAndFolderTests) {
    TempDir t;
    t.Write("data/level.tr4", "x");
    t.Write("data/.hidden", "h");
    t.MakeFolder("data/sub");
    t.MakeFolder("empty/inner");
    ASSERT_EQ(symlink("level.tr4", (t / "data/link.lnk").c_str()), 0);
    // Every case below goes through this backslash spelling, so each lookup must turn separators
    // and match names case by case.
    const std::string w = t.Path() + "\\"; // the temporary folder written the Windows way

    struct Case {
        std::string path;
        bool file;
        bool folder;
    };
    // A trailing backslash asks for a file in the folder: "Data\\" holds level.tr4 and counts as
    // both, while "empty\\" holds only the folder inner and counts as a folder alone. Text after
    // the first NUL is dropped, so "\0data" names nothing.
    const Case cases[] = {
        {w + "DATA\\Level.TR4", true, false}, // names resolve without regard to case
        {t / "data/level.tr4", true, false},
        {w + "data\\.hidden", true, false},
        {w + "data\\link.lnk", true, false}, // a link named directly stands for its file
        {w + "data", false, true},
        {w + "Data\\", true, true},   // a folder that holds files
        {w + "empty\\", false, true}, // only a subfolder in it
        {w + "data\\*.TR4", true, false},
        {w + "data\\lev?l.tr4", true, false},
        {w + "data\\*.xyz", false, false},
        {w + "missing\\level.tr4", false, false},
        {w + "data\\level.tr4\0\0  "s, true, false}, // a NUL-padded field
        {"", false, false},
        {"\0 \0"s, false, false},
        {"\0data"s, false, false}, // the system sees nothing before the NUL
        {"   ", false, false},
    };
    // Both tests run on each path so a folder is never taken for a file by mistake, or the other
    // way round.
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(FolderExists(c.path), c.folder) << c.path;
    }
}

// Why a file cannot be read: a missing one is told apart from one that is there but cannot be
// reached or read, whose reason is the system's (failures that root meets too).
TEST(FileOps, FileReadProblemTellsMissingFromUnreadable) {
    TempDir t;
    t.Write("data/level.tr4", "x");
    t.Write("plain", "not a folder");
    t.MakeFolder("data/sub");
    // A link that names itself fails with ELOOP on every use, whether it is read directly or
    // passed through as a folder.
    ASSERT_EQ(symlink("loop", (t / "loop").c_str()), 0);
    const std::string w = t.Path() + "\\";
    const struct {
        std::string path;
        std::string problem;
        bool missing;
    } cases[] = {
        {w + "DATA\\Level.TR4", "", false},
        {w + "data\\gone.tr4", std::strerror(ENOENT), true},
        {w + "gone\\level.tr4", std::strerror(ENOENT), true},
        {"", std::strerror(ENOENT), true},
        {w + "plain\\level.tr4", std::strerror(ENOTDIR), false},
        {w + "loop", std::strerror(ELOOP), false},
        {w + "loop\\level.tr4", std::strerror(ELOOP), false},
        {w + "data\\sub", std::strerror(EISDIR), false},
    };
    for (const auto& c : cases) {
        // `missing` starts as the opposite of the expected value, so the check proves that
        // FileReadProblem writes it on every call.
        bool missing = !c.missing;
        EXPECT_EQ(FileReadProblem(c.path, missing), c.problem) << c.path;
        EXPECT_EQ(missing, c.missing) << c.path;
    }
}

TEST(FileOps, LookUpsSeeNamesAddedAndRemovedLater) {
    TempDir t;
    for (int k = 0; k < 50; ++k) t.Write("big/f" + std::to_string(k) + ".txt", "");
    // An old folder time lets the resolver keep the folder's listing between look-ups.
    SetModified(t / "big", std::time(nullptr) - 3600);
    const std::string w = t.Path() + "\\BIG\\";
    // This first look-up is the one that can fill the kept listing of the folder.
    EXPECT_TRUE(FileExists(w + "F7.TXT"));
    EXPECT_FALSE(FileExists(w + "NEW.TXT"));
    // Writing new.txt moves the folder time to now, which must make the next look-up see the new
    // name.
    t.Write("big/new.txt", "n");
    EXPECT_TRUE(FileExists(w + "NEW.TXT"));
    EXPECT_EQ(ReadWholeFile(w + "New.Txt"), "n");
    ASSERT_EQ(unlink((t / "big/f7.txt").c_str()), 0);
    // After the removal the folder time is set back again, to a value that still differs from any
    // time seen before, so the look-up must not answer from a listing that still holds f7.
    SetModified(t / "big", std::time(nullptr) - 1800);
    EXPECT_FALSE(FileExists(w + "F7.TXT"));
    EXPECT_TRUE(FileExists(w + "f8.TXT"));
}

TEST(FileOps, WholeFilesKeepEveryByte) {
    TempDir t;
    std::string all;
    // All 256 byte values, NUL and CR/LF included, must come back unchanged, so no text conversion
    // happens on either side.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    ASSERT_TRUE(WriteTextFile(t / "all.bin", all));
    EXPECT_EQ(t.Read("all.bin"), all);
    EXPECT_EQ(ReadWholeFile(t.Path() + "\\ALL.BIN"), all);

    // The second write truncates: three bytes remain, with no line end added.
    ASSERT_TRUE(WriteTextFile(t / "all.bin", "abc")); // replaces, adds no line end
    EXPECT_EQ(t.Read("all.bin"), "abc");

    // The missing folder is not made for the write, as the next check shows.
    EXPECT_FALSE(WriteTextFile(t / "nofolder/x.txt", "abc"));
    EXPECT_FALSE(t.Exists("nofolder"));
    EXPECT_FALSE(WriteTextFile("", "abc"));
    t.MakeFolder("dir");
    EXPECT_FALSE(WriteTextFile(t / "dir", "abc"));
    MakeReadOnly(t / "all.bin");
    // The read-only file keeps its old content after the refused write.
    EXPECT_FALSE(WriteTextFile(t / "all.bin", "xyz")); // a read-only file cannot be written
    EXPECT_EQ(t.Read("all.bin"), "abc");

    t.Write("empty.txt", "");
    EXPECT_EQ(ReadWholeFile(t / "empty.txt"), "");
    // ReadWholeFile gives empty text for a missing file and for a folder alike; ReadFileOrProblem
    // is the call that tells these apart.
    EXPECT_EQ(ReadWholeFile(t / "missing.txt"), "");
    EXPECT_EQ(ReadWholeFile(t / "dir"), "");
}

// A read that fails is told from a missing file and from an empty one, with the system's reason;
// ReadWholeFile keeps reading both as empty.
TEST(FileOps, ReadFileOrProblemTellsMissingFromUnreadable) {
    TempDir t;
    t.Write("text.txt", "abc");
    t.Write("empty.txt", "");
    t.MakeFolder("dir");
    // The table expects a read of this file to fail with EIO.
    ASSERT_TRUE(testing_support::MakeUnreadableFile(t / "device.txt"));
    // A FIFO gets a text of its own ("not a regular file") rather than a system reason.
    ASSERT_EQ(mkfifo((t / "pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(symlink("loop", (t / "loop").c_str()), 0);
    const struct {
        std::string name;
        std::string bytes;
        bool missing;
        std::string problem;
    } cases[] = {
        {"TEXT.txt", "abc", false, ""},
        {"empty.txt", "", false, ""},
        {"missing.txt", "", true, ""},
        {"gone/missing.txt", "", true, ""},
        {"dir", "", false, std::strerror(EISDIR)},
        {"device.txt", "", false, std::strerror(EIO)},
        {"pipe.txt", "", false, "not a regular file"},
        {"loop", "", false, std::strerror(ELOOP)},
        {"text.txt/x", "", true, ""},
    };
    // Each row also checks ReadWholeFile, which gives the same bytes and so is empty on every
    // failure.
    for (const auto& c : cases) {
        const FileRead read = ReadFileOrProblem(t / c.name);
        EXPECT_EQ(read.Bytes, c.bytes) << c.name;
        EXPECT_EQ(read.Missing, c.missing) << c.name;
        EXPECT_EQ(read.Problem, c.problem) << c.name;
        EXPECT_EQ(read.Failed(), !c.problem.empty()) << c.name;
        EXPECT_EQ(ReadWholeFile(t / c.name), c.bytes) << c.name;
    }
    EXPECT_TRUE(ReadFileOrProblem("").Missing);
    // Refusal puts the caller's name, not the real path, before the system reason.
    EXPECT_EQ(ReadFileOrProblem(t / "device.txt").Refusal("x.txt"),
              "ERROR: cann't read file: x.txt: " + std::string(std::strerror(EIO)));
}

TEST(FileOps, CopyFileOverwriteReplacesOnlyWithACompleteCopy) {
    TempDir t;
    const std::string source = t.Write("src/new.txt", "new content");
    const std::time_t when = LocalTime(2020, 6, 1, 12, 0, 0);
    // The source's time is set to a known value so the copy can be seen to carry it over.
    SetModified(source, when);
    const std::string target = t.Write("dst/old.txt", "old content");

    // Both paths are Windows-style and in other cases; the existing old.txt must be found and
    // replaced, not a second file made.
    EXPECT_TRUE(CopyFileOverwrite(t.Path() + "\\SRC\\New.txt", t.Path() + "\\dst\\OLD.TXT"));
    EXPECT_EQ(t.Read("dst/old.txt"), "new content");
    // The target takes the source's modification time, not the time of the copy.
    EXPECT_EQ(ModifiedOf(target), when);
    // A read-only target is refused, as a save refuses it.
    t.Write("dst/ro.txt", "protected");
    MakeReadOnly(t / "dst/ro.txt");
    EXPECT_FALSE(CopyFileOverwrite(source, t / "dst/ro.txt"));
    EXPECT_EQ(t.Read("dst/ro.txt"), "protected");

    // A copy that cannot be made leaves the old target as it was.
    t.Write("dst/keep.txt", "keep me");
    // A missing source and a folder as source both fail before the target is touched.
    EXPECT_FALSE(CopyFileOverwrite(t / "src/missing.txt", t / "dst/keep.txt"));
    EXPECT_FALSE(CopyFileOverwrite(t / "src", t / "dst/keep.txt"));
    EXPECT_EQ(t.Read("dst/keep.txt"), "keep me");
    // A file copied onto itself keeps its content.
    EXPECT_TRUE(CopyFileOverwrite(t / "dst/keep.txt", t.Path() + "/DST/KEEP.txt"));
    // A copy onto itself through another spelling must not empty the file before reading it.
    EXPECT_EQ(t.Read("dst/keep.txt"), "keep me");

    // An empty target and a target in a missing folder both fail.
    EXPECT_FALSE(CopyFileOverwrite(source, ""));
    EXPECT_FALSE(CopyFileOverwrite(source, t / "nofolder/x.txt"));

    // CopyFileToFolder keeps the source's file name, new.txt.
    EXPECT_TRUE(CopyFileToFolder(source, t / "dst"));
    EXPECT_EQ(t.Read("dst/new.txt"), "new content");
    t.MakeFolder("win");
    // The folder given as "\\WIN" resolves to the existing "win", where the copy lands.
    EXPECT_TRUE(CopyFileToFolder(source, t.Path() + "\\WIN"));
    EXPECT_EQ(t.Read("win/new.txt"), "new content");
}

TEST(FileOps, RemoveFile) {
    TempDir t;
    t.Write("rw.txt", "x");
    EXPECT_TRUE(RemoveFile(t.Path() + "\\RW.TXT"));
    EXPECT_FALSE(t.Exists("rw.txt"));
    // A read-only file goes too, and is never made writable on the way: its further name keeps
    // its content and its mode.
    const std::string file = t.Write("ro.txt", "x");
    // The hard link shares the file's mode, so if RemoveFile made ro.txt writable on the way,
    // other.txt would show it in the mode check below.
    ASSERT_EQ(link(file.c_str(), (t / "other.txt").c_str()), 0);
    MakeReadOnly(file);
    EXPECT_TRUE(RemoveFile(t.Path() + "\\RO.TXT"));
    EXPECT_FALSE(t.Exists("ro.txt"));
    EXPECT_EQ(t.Read("other.txt"), "x");
    struct stat st {};
    ASSERT_EQ(stat((t / "other.txt").c_str(), &st), 0);
    // 0444 here means the one file behind both names was never given write bits.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // A missing file counts as removed.
    EXPECT_TRUE(RemoveFile(t / "missing.txt"));
    t.MakeFolder("folder");
    // A folder is left in place and the call still gives true.
    EXPECT_TRUE(RemoveFile(t / "folder")); // not a file: nothing to do
    EXPECT_TRUE(t.Exists("folder"));
}

TEST(FileOps, AReadOnlyFileThatCannotBeDeletedStaysReadOnly) {
    // The delete makes a read-only file writable first; in a folder the user cannot write to the
    // delete fails, and the file must not stay writable.
    TempDir t;
    const std::string file = t.Write("locked/ro.txt", "x");
    const std::string folder = t / "locked";
    const auto removeAndSayWhy = [&file](std::string& why) {
        errno = 0;
        const bool removed = RemoveFile(file);
        why = removed ? "" : std::strerror(errno);
        return removed;
    };
    bool removed = true;
    std::string why;
    // Root passes permission checks, so a folder with mode 0555 would not stop it; a child process
    // running as the writer user meets the lock as a user would.
    if (geteuid() == 0) {
        // Root deletes anything: the user who meets the locked folder is another one.
        testing_support::OpenToWriter(t);
        testing_support::Own(file, testing_support::kWriter, 0444);
        testing_support::Own(folder, testing_support::kWriter, 0555);
        // The child gives back whether the removal worked and the system's reason when it did not.
        const testing_support::ChildResult result = testing_support::RunAsWriter(removeAndSayWhy);
        ASSERT_TRUE(result.ran) << "the child could not take the writer's id";
        removed = result.ok;
        why = result.error;
    } else {
        MakeReadOnly(file);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        removed = removeAndSayWhy(why);
    }
    // Write permission is given back first so that the stat and read below work and the temporary
    // folder can be removed.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_FALSE(removed);
    // Unlinking in a folder without write permission fails with EACCES, whose text this is.
    EXPECT_EQ(why, "Permission denied");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(t.Read("locked/ro.txt"), "x");
}

TEST(FileOps, DeleteFolderFilesAndRemoveFolder) {
    TempDir t;
    t.Write("d/Thumbs.db", "t");
    t.Write("d/a.txt", "a");
    t.Write("d/b.dat", "b");
    // Only the names matching the pattern go: b.dat is left.
    EXPECT_TRUE(DeleteFolderFiles(t / "d", "*.txt"));
    EXPECT_FALSE(t.Exists("d/a.txt"));
    EXPECT_TRUE(t.Exists("d/b.dat"));
    // Even "*" leaves Thumbs.db in place, as the check after shows.
    EXPECT_TRUE(DeleteFolderFiles(t / "d", "*"));
    EXPECT_FALSE(t.Exists("d/b.dat"));
    EXPECT_TRUE(t.Exists("d/Thumbs.db"));
    // RemoveFolder gives false while Thumbs.db is still in the folder.
    EXPECT_FALSE(RemoveFolder(t / "d")); // thumbs.db keeps it
    EXPECT_TRUE(t.Exists("d"));
    EXPECT_FALSE(DeleteFolderFiles(t / "missing", "*"));

    MakeReadOnly(t.Write("e/ro.txt", "r"));
    t.Write("e/.hidden", "h");
    // The read-only and the hidden file both go before the folder itself, reached through another
    // spelling.
    EXPECT_TRUE(RemoveFolder(t.Path() + "\\E"));
    EXPECT_FALSE(t.Exists("e"));
    // A missing folder counts as removed.
    EXPECT_TRUE(RemoveFolder(t / "e")); // a missing folder is done

    t.Write("f/sub/x.txt", "x");
    t.Write("f/y.txt", "y");
    // Files directly in the folder are still removed, y.txt among them, while the subfolder keeps
    // its file and the call gives false.
    EXPECT_FALSE(RemoveFolder(t / "f")); // subfolders are never removed
    EXPECT_TRUE(t.Exists("f/sub/x.txt"));
    EXPECT_FALSE(t.Exists("f/y.txt"));
}

TEST(FileOps, MakeFolder) {
    TempDir t;
    EXPECT_TRUE(MakeFolder(t / "new"));
    EXPECT_TRUE(t.Exists("new"));
    // The existing folder in another case counts as made, and no second folder "NEW" appears.
    EXPECT_TRUE(MakeFolder(t.Path() + "\\NEW")); // exists already, in another case
    EXPECT_FALSE(t.Exists("NEW"));
    // Only the last level is made: a missing parent "a" fails, and "a" is not made.
    EXPECT_FALSE(MakeFolder(t / "a/b")); // one level only
    EXPECT_FALSE(t.Exists("a"));
    t.Write("file", "x");
    // A file already holding the name makes it fail.
    EXPECT_FALSE(MakeFolder(t / "file"));
    EXPECT_FALSE(MakeFolder(""));
}

TEST(FileOps, ListsAreSortedAndSkipLinks) {
    TempDir t;
    t.Write("d/B.txt", "");
    t.Write("d/a.txt", "");
    t.Write("d/.hidden", "");
    t.Write("d/c.dat", "");
    t.MakeFolder("d/Sub");
    t.MakeFolder("d/.git");
    t.MakeFolder("d/another");
    ASSERT_EQ(symlink("a.txt", (t / "d/link.txt").c_str()), 0);
    ASSERT_EQ(symlink(".", (t / "d/linkdir").c_str()), 0);
    const std::string d = t / "d";

    long count = -1;
    // Files come sorted without regard to case (a before B), hidden files included, link.txt and
    // folders left out; count is set to the number returned.
    EXPECT_EQ(ListFiles(d, "*", count), (PathList{d + "/.hidden", d + "/a.txt", d + "/B.txt", d + "/c.dat"}));
    EXPECT_EQ(count, 4);
    // With a backslash folder, the results keep the caller's spelling "\\D" and join names with a
    // backslash.
    EXPECT_EQ(ListFiles(t.Path() + "\\D", "*.TXT", count),
              (PathList{t.Path() + "\\D\\a.txt", t.Path() + "\\D\\B.txt"}));
    EXPECT_EQ(count, 2);
    // No match and a missing folder both give an empty list and a count of 0.
    EXPECT_TRUE(ListFiles(d, "*.xyz", count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ListFiles(t / "missing", "*", count).empty());
    EXPECT_EQ(count, 0);

    // Subfolders come sorted without regard to case; the hidden .git and the link linkdir are left
    // out.
    EXPECT_EQ(ListSubfolders(d, count), (PathList{d + "/another", d + "/Sub"}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ListSubfoldersAlt(d, count), (PathList{d + "/another", d + "/Sub"}));
    EXPECT_TRUE(ListSubfolders(d + "/Sub", count).empty());
    EXPECT_EQ(count, 0);
}

TEST(FileOps, ScanFolderTreeVisitsInPreOrderWithoutFollowingLinks) {
    TempDir t;
    t.Write("tree/f2", "");
    t.Write("tree/f1", "");
    t.Write("tree/s/g1", "");
    t.Write("tree/s/t/h1", "");
    t.Write("tree/a_sub/x", "");
    t.Write("tree/.hf", "");
    t.Write("tree/.hid/hfile", "");
    ASSERT_EQ(symlink(t.Path().c_str(), (t / "tree/s/loop").c_str()), 0);
    const std::string root = t / "tree";

    platform::FakeUi ui;
    FolderScan scan;
    // Each folder lists its files sorted, then goes into its subfolders in sorted order. Hidden
    // .hf and .hid are skipped here, unlike ListFiles, and the link loop is never followed, so the
    // scan ends.
    EXPECT_TRUE(ScanFolderTree(root, scan));
    EXPECT_EQ(scan.ScannedFolders,
              (std::vector<std::string>{root, root + "/a_sub", root + "/s", root + "/s/t"}));
    EXPECT_EQ(scan.ScannedFolderCount, 4);
    EXPECT_EQ(scan.ScannedFiles, (std::vector<std::string>{root + "/f1", root + "/f2", root + "/a_sub/x",
                                                           root + "/s/g1", root + "/s/t/h1"}));
    EXPECT_EQ(scan.ScannedFileCount, 5);
    // The fake records one call for each of the 4 folders scanned.
    EXPECT_EQ(ui.doEventsCalls, 4);

    // A new scan starts where the caller sets the counts; the lists are cut back to them.
    scan.ScannedFileCount = 0;
    scan.ScannedFolderCount = 0;
    // The folder keeps its trailing slash as given, and the paths below it get no second slash.
    EXPECT_TRUE(ScanFolderTree(root + "/s/", scan));
    EXPECT_EQ(scan.ScannedFolders, (std::vector<std::string>{root + "/s/", root + "/s/t"}));
    EXPECT_EQ(scan.ScannedFiles, (std::vector<std::string>{root + "/s/g1", root + "/s/t/h1"}));
    EXPECT_EQ(scan.ScannedFileCount, 2);

    // Without a reset the lists grow.
    EXPECT_TRUE(ScanFolderTree(t.Path() + "\\TREE\\A_SUB", scan));
    EXPECT_EQ(scan.ScannedFileCount, 3);
    EXPECT_EQ(scan.ScannedFiles.back(), t.Path() + "\\TREE\\A_SUB\\x");

    // A folder that cannot be read gives no entries and the scan goes on.
    EXPECT_TRUE(ScanFolderTree(t / "missing", scan));
    EXPECT_EQ(scan.ScannedFolderCount, 4);
}

TEST(FileOps, CopiaTuttiAsksBeforeReplacing) {
    TempDir t;
    t.Write("src/a.txt", "new a");
    t.Write("src/b.txt", "new b");
    t.Write("src/c.txt", "new c");
    t.Write("src/d.dat", "new d");
    t.Write("src/.h.txt", "hidden");
    t.MakeFolder("src/sub.txt");
    t.Write("dst/B.TXT", "old b");
    const std::string src = t / "src";
    const std::string dst = t / "dst";

    platform::FakeUi ui;
    // A No for the one existing target, B.TXT, which matches b.txt without regard to case.
    ui.messageAnswers.push_back(MsgResult::No);
    // The pattern *.txt leaves out d.dat; the hidden .h.txt and the folder sub.txt are not copied
    // either.
    EXPECT_TRUE(CopiaTutti(src, dst, false, "*.txt"));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_NE(ui.shown[0].text.find("b.txt"), std::string::npos);
    EXPECT_EQ(t.Read("dst/B.TXT"), "old b"); // skipped
    EXPECT_EQ(t.Read("dst/a.txt"), "new a"); // and the copy went on
    EXPECT_EQ(t.Read("dst/c.txt"), "new c");
    EXPECT_FALSE(t.Exists("dst/d.dat"));
    EXPECT_FALSE(t.Exists("dst/.h.txt"));
    EXPECT_FALSE(t.Exists("dst/sub.txt"));

    ui.messageAnswers.push_back(MsgResult::Yes);
    // Only b.txt matches "b.*", so the Yes queued above answers its question and the old B.TXT is
    // replaced.
    EXPECT_TRUE(CopiaTutti(src, dst, false, "b.*"));
    EXPECT_EQ(t.Read("dst/B.TXT"), "new b");

    ui.shown.clear();
    t.Write("dst/B.TXT", "old b");
    // With overwrite set, existing targets are replaced without a question.
    EXPECT_TRUE(CopiaTutti(src, dst, true, "*"));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(t.Read("dst/B.TXT"), "new b");
    EXPECT_EQ(t.Read("dst/d.dat"), "new d");

    // A missing target or source folder makes the call fail.
    EXPECT_FALSE(CopiaTutti(src, t / "missing", true, "*"));
    EXPECT_FALSE(CopiaTutti(t / "missing", dst, true, "*"));

    // The first failed copy ends the run: here a folder stands where b.txt should go.
    t.MakeFolder("blocked/b.txt");
    // a.txt is copied before the blocked b.txt fails, and c.txt is never reached.
    EXPECT_FALSE(CopiaTutti(src, t / "blocked", true, "*.txt"));
    EXPECT_TRUE(t.Exists("blocked/a.txt"));
    EXPECT_FALSE(t.Exists("blocked/c.txt"));
}

TEST(FileOps, AskReplaceFileShowsBothFiles) {
    TempDir t;
    const std::string existing = t.Write("old/level.tr4", std::string(2048, 'o'));
    const std::string incoming = t.Write("new/level.tr4", std::string(10, 'n'));
    SetModified(existing, LocalTime(2021, 3, 5, 14, 7, 9));
    SetModified(incoming, LocalTime(1999, 12, 31, 23, 59, 58));
    // The sizes give both forms of the size line: 2048 bytes show as "2 Kb", while 10 bytes, less
    // than a kilobyte, show only "10".
    const std::string w = t.Path() + "\\";

    platform::FakeUi ui;
    ui.messageAnswers.push_back(MsgResult::No);
    // The No answer makes AskReplaceFile give false.
    EXPECT_FALSE(AskReplaceFile(w + "new\\level.tr4", w + "old\\level.tr4"));
    ASSERT_EQ(ui.shown.size(), 1u);
    // Dates are printed day/month/year in local time, matching the times built with LocalTime
    // above.
    const std::string expected = "Do you want replace file: \r\n\r\n"
                                 "level.tr4\r\n"
                                 "   Folder: " +
                                 w +
                                 "old\r\n"
                                 "   Size:   2 Kb  (2048 bytes)\r\n"
                                 "   Date:   05/03/2021 14:07:09\r\n"
                                 "\r\nwith file:\r\n\r\n"
                                 "level.tr4\r\n"
                                 "   Folder: " +
                                 w +
                                 "new\r\n"
                                 "   Size:   10  (10 bytes)\r\n"
                                 "   Date:   31/12/1999 23:59:58\r\n"
                                 "\r\n\r\nReplace it?";
    EXPECT_EQ(ui.shown[0].text, expected);
    EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::None);

    ui.messageAnswers.push_back(MsgResult::Yes);
    EXPECT_TRUE(AskReplaceFile(incoming, existing));
    // A missing target means nothing to replace: true with no box, so shown stays at 2.
    EXPECT_TRUE(AskReplaceFile(incoming, t / "old/missing.tr4")); // nothing to replace: no question
    EXPECT_EQ(ui.shown.size(), 2u);
}

TEST(FileOps, LongStringsAndWords) {
    platform::BinaryWriter out;
    PutLongString("", out);
    // An empty string still writes its four-byte length.
    EXPECT_EQ(out.Size(), 4u);
    PutLongString("Level \xC9", out);
    PutWord16(out, 65535);
    PutWord16(out, -1);
    PutWord16(out, 70000);
    // The length is four bytes, least significant first: 7 for "Level \xC9".
    EXPECT_EQ(out.Data().substr(4, 4), "\x07\0\0\0"s);
    // Offset 15 is 4 + 4 + 7. PutWord16 keeps the low 16 bits: 65535 and -1 both give FF FF, and
    // 70000 (0x11170) gives 0x1170, written 70 11.
    EXPECT_EQ(out.Data().substr(15), "\xFF\xFF\xFF\xFF\x70\x11"s);

    platform::BinaryReader in(out.Data());
    EXPECT_EQ(GetLongString(in), "");
    EXPECT_EQ(in.Position(), 4u);
    EXPECT_EQ(GetLongString(in), "Level \xC9");
    EXPECT_FALSE(in.Failed());

    const std::string negative = "\xFB\xFF\xFF\xFFrest"s; // -5: the empty text, nothing more read
    platform::BinaryReader neg(negative);
    // A negative length gives empty text and only its four bytes are read.
    EXPECT_EQ(GetLongString(neg), "");
    EXPECT_EQ(neg.Position(), 4u);

    const std::string truncated = "\x0A\0\0\0abc"s; // claims 10 bytes, holds 3
    platform::BinaryReader cut(truncated);
    EXPECT_EQ(GetLongString(cut), "");
    // A length larger than the bytes left gives empty text and marks the reader as failed.
    EXPECT_TRUE(cut.Failed());
    const std::string huge = "\xFF\xFF\xFF\x7F"s;
    platform::BinaryReader big(huge);
    EXPECT_EQ(GetLongString(big), "");
    EXPECT_TRUE(big.Failed());
}

TEST(FileOps, GetFreeNumberedName) {
    TempDir t;
    t.Write("logs/log1.txt", "");
    t.Write("logs/LOG2.TXT", "");
    // Names taken in any case count: LOG2.TXT takes 2, so the first free number is 3.
    EXPECT_EQ(GetFreeNumberedName(t / "logs", "log", ".txt"), t / "logs/log3.txt");
    t.MakeFolder("logs/log3.txt"); // a folder does not take the name
    // The result keeps the caller's backslash spelling of the folder.
    EXPECT_EQ(GetFreeNumberedName(t.Path() + "\\logs", "log", ".txt"), t.Path() + "\\logs\\log3.txt");
    // In a missing folder, numbering starts at 1, and an empty extension adds nothing.
    EXPECT_EQ(GetFreeNumberedName(t / "empty", "x", ""), t / "empty/x1");
}
