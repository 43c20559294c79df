#include "platform/atomic_file.h"
#include "platform/save_steps.h"
#include "tests/support/followed_child.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace testing_support;

TEST(AtomicFile, WritesAndReplacesWholeFiles) {
    TempDir t;
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(t / "a.bin", std::string("\0\1\2", 3), &error)) << error;
    EXPECT_EQ(t.Read("a.bin"), std::string("\0\1\2", 3));
    ASSERT_TRUE(WriteFileAtomic(t / "A.BIN", "new", &error)) << error; // same file, other case
    EXPECT_EQ(t.Read("a.bin"), "new");
    std::string back;
    ASSERT_TRUE(ReadFileBytes(t / "a.bin", back));
    EXPECT_EQ(back, "new");
    // Parts are written one after the other; empty parts add nothing.
    ASSERT_TRUE(WriteFileAtomic(t / "a.bin", {"head|", "", std::string(70000, 'p'), "|tail"}, &error))
        << error;
    EXPECT_EQ(t.Read("a.bin"), "head|" + std::string(70000, 'p') + "|tail");
    // A work file is replaced the same way, without the flush.
    ASSERT_TRUE(WriteWorkFile(t / "a.bin", "shown", &error)) << error;
    EXPECT_EQ(t.Read("a.bin"), "shown");
    EXPECT_FALSE(WriteWorkFile(t / "missing/a.bin", "x", &error));
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndSaysWhy) {
    if (geteuid() == 0) {
        // root writes into read-only folders; use a target that is a folder instead.
        TempDir t;
        t.MakeFolder("target");
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(t / "target", "x", &error));
        EXPECT_NE(error.find("folder"), std::string::npos);
        return;
    }
    TempDir t;
    t.Write("ro/keep.txt", "old");
    chmod((t / "ro").c_str(), 0555);
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(t / "ro/keep.txt", "new", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(t.Read("ro/keep.txt"), "old");
    chmod((t / "ro").c_str(), 0755);
}

TEST(AtomicFile, MissingFolderFailsWithoutCreatingAnything) {
    TempDir t;
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(t / "no/such/file.txt", "x", &error));
    EXPECT_FALSE(t.Exists("no"));
    EXPECT_FALSE(ReadFileBytes(t / "missing.txt", error, &error));
}

TEST(AtomicFile, CopyKeepsContentAndModificationTime) {
    TempDir t;
    const std::string src = t.Write("src.dat", "payload");
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
    t.Write("dst.dat", "old target");
    std::string error;
    ASSERT_TRUE(CopyFileAtomic(src, t / "dst.dat", &error)) << error;
    EXPECT_EQ(t.Read("dst.dat"), "payload");
    struct stat st {};
    ASSERT_EQ(stat((t / "dst.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_FALSE(CopyFileAtomic(t / "missing", t / "dst.dat", &error));
    EXPECT_EQ(t.Read("dst.dat"), "payload");
}

// A copy or a move over a file that the user made read-only is refused with its reason, as a
// save is, whether the file has one name or two; a copy keeping the mode gives a new file the
// source's mode, and a file that stands its own.
TEST(AtomicFile, ACopyOrMoveOverAReadOnlyFileIsRefusedWithItsReason) {
    TempDir t;
    const std::string src = t.Write("src.dat", "new bytes");
    ASSERT_EQ(chmod(src.c_str(), 0640), 0);
    const std::vector<std::pair<std::string, std::function<bool(const std::string&, std::string&)>>> copies =
        {
            {"CopyFileAtomic",
             [&](const std::string& to, std::string& e) { return CopyFileAtomic(src, to, &e); }},
            {"CopyFileKeepingMode",
             [&](const std::string& to, std::string& e) { return CopyFileKeepingMode(src, to, &e); }},
            {"MoveFileAtomic",
             [&](const std::string& to, std::string& e) { return MoveFileAtomic(src, to, &e); }},
        };
    for (const auto& [what, copy] : copies)
        for (const bool twoNames : {false, true}) {
            SCOPED_TRACE(what + (twoNames ? ", two names" : ", one name"));
            const std::string target = t.Write("ro.dat", "old");
            if (twoNames) {
                ASSERT_EQ(link(target.c_str(), (t / "other.dat").c_str()), 0);
            }
            ASSERT_EQ(chmod(target.c_str(), 0444), 0);
            std::string error;
            EXPECT_FALSE(copy(target, error));
            EXPECT_EQ(error, "Cannot write '" + target +
                                 "': the file is read-only. Make the file writable (or ask its owner to), or "
                                 "save under another name.");
            EXPECT_EQ(t.Read("ro.dat"), "old");
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0444u);
            EXPECT_EQ(t.Read("src.dat"), "new bytes");
            ASSERT_EQ(chmod(target.c_str(), 0644), 0);
            std::remove(target.c_str());
            std::remove((t / "other.dat").c_str());
        }
    const std::string kept = t.Write("kept.dat", "old");
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(CopyFileKeepingMode(src, kept, &error)) << error;
    ASSERT_TRUE(CopyFileKeepingMode(src, t / "fresh.dat", &error)) << error;
    for (const auto& [name, mode] : {std::pair{"kept.dat", 0600u}, std::pair{"fresh.dat", 0640u}}) {
        EXPECT_EQ(t.Read(name), "new bytes") << name;
        struct stat st {};
        ASSERT_EQ(stat((t / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
}

namespace {

// The names in a folder, without "." and "..".
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AtomicFile, AReadOnlyTargetIsRefusedAndLeftAsItWas) {
    TempDir t;
    const std::string file = t.Write("docs/keep.txt", "old");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(file, "new", &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(t.Read("docs/keep.txt"), "old");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(Names(t / "docs"), std::vector<std::string>{"keep.txt"}); // no temporary file left

    // Writable again, it is replaced and keeps its mode.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomic(file, "new", &error)) << error;
    EXPECT_EQ(t.Read("docs/keep.txt"), "new");
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFile, SavingThroughALinkReplacesTheFileItNames) {
    TempDir t;
    t.Write("real/doc.txt", "old");
    t.MakeFolder("links");
    ASSERT_EQ(symlink("../real/doc.txt", (t / "links/doc.txt").c_str()), 0);         // relative
    ASSERT_EQ(symlink((t / "links/doc.txt").c_str(), (t / "chain.txt").c_str()), 0); // a link to a link
    ASSERT_EQ(symlink("real/later.txt", (t / "dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop.txt", (t / "loop.txt").c_str()), 0);

    // A save, a copy and a move onto the link each replace the file it names; the links stay.
    t.Write("source.txt", "copied");
    std::string error;
    const std::vector<std::pair<std::string, std::function<bool()>>> writes = {
        {"new", [&] { return WriteFileAtomic(t / "chain.txt", "new", &error); }},
        {"copied", [&] { return CopyFileAtomic(t / "source.txt", t / "chain.txt", &error); }},
        {"moved", [&] { return MoveFileAtomic(t.Write("moved.txt", "moved"), t / "chain.txt", &error); }},
    };
    for (const auto& [content, write] : writes) {
        SCOPED_TRACE(content);
        ASSERT_TRUE(write()) << error;
        EXPECT_EQ(t.Read("real/doc.txt"), content);
        for (const char* link : {"links/doc.txt", "chain.txt"}) {
            struct stat st {};
            ASSERT_EQ(lstat((t / link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
        }
        EXPECT_EQ(Names(t / "real"), std::vector<std::string>{"doc.txt"});
    }

    // A link to a file not made yet makes that file.
    ASSERT_TRUE(WriteFileAtomic(t / "dangling.txt", "fresh", &error)) << error;
    EXPECT_EQ(t.Read("real/later.txt"), "fresh");

    EXPECT_FALSE(WriteFileAtomic(t / "loop.txt", "x", &error));
    EXPECT_FALSE(error.empty());
}

// A file another program writes under a name beside the target replaces it as a save would: it
// takes the old file's mode, through a link the file it names, and a read-only file not at all.
TEST(AtomicFile, AFileFinishedByAnotherProgramReplacesTheTargetAsASaveWould) {
    TempDir t;
    const std::string real = t.Write("real/movie.wmv", "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink(real.c_str(), (t / "movie.wmv").c_str()), 0);
    std::string error;
    const auto finish = [&](const std::string& beside) {
        const std::string name = TemporaryNameBeside(beside, ".wmv", &error);
        EXPECT_TRUE(name.ends_with(".wmv")) << error;
        EXPECT_FALSE(std::filesystem::exists(name)); // the program writing it makes it
        EXPECT_EQ(name.rfind(t / "real/", 0), 0u);   // beside the file the link names
        const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0600);
        EXPECT_EQ(write(fd, "new", 3), 3);
        close(fd);
        return name;
    };
    const std::string made = finish(t / "movie.wmv");
    ASSERT_TRUE(ReplaceWithFinished(made, t / "movie.wmv", &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(t.Read("real/movie.wmv"), "new");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(lstat((t / "movie.wmv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    ASSERT_EQ(chmod(real.c_str(), 0444), 0);
    const std::string refused = finish(real);
    EXPECT_FALSE(ReplaceWithFinished(refused, real, &error));
    EXPECT_EQ(error, "Cannot write '" + real +
                         "': the file is read-only. Make the file writable (or ask its owner to), or save "
                         "under another name.");
    EXPECT_EQ(t.Read("real/movie.wmv"), "new");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(std::filesystem::exists(refused)); // the caller's to remove

    EXPECT_TRUE(TemporaryNameBeside(t / "none/movie.wmv", ".wmv", &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(AtomicFile, AFailureThroughALinkNamesThePlaceBehindIt) {
    // Each link leads to a place that refuses the write whoever writes; the reason names that
    // place, not the link, whose own folder could be written.
    TempDir t;
    t.Write("plain.txt", "a file where a folder should be");
    t.MakeFolder("real/folder");
    ASSERT_EQ(chmod(t.Write("real/ro.txt", "old").c_str(), 0444), 0);
    t.MakeFolder("links");
    const std::string source = t.Write("source.txt", "copied");
    struct Case {
        std::string link;   // in links/
        std::string target; // what it names, from there
        std::string place;  // the place behind the link, in the test's folder
        std::string reason; // a save's reason, after the place
    };
    const std::vector<Case> cases = {
        {"nowhere.txt", "../plain.txt/a.txt", "plain.txt/a.txt", "': Not a directory"},
        {"ro.txt", "../real/ro.txt", "real/ro.txt", "': the file is read-only"},
        {"folder", "../real/folder", "real/folder", "' is a folder"},
    };
    for (const Case& c : cases)
        ASSERT_EQ(symlink(c.target.c_str(), (t / ("links/" + c.link)).c_str()), 0) << c.link;
    for (const Case& c : cases) {
        const std::string link = t / ("links/" + c.link);
        const std::string place = "'" + t / c.place;
        std::vector<std::pair<std::string, std::function<bool(std::string&)>>> writes = {
            {"a save", [&](std::string& e) { return WriteFileAtomic(link, "new", &e); }},
            {"files written together",
             [&](std::string& e) {
                 return WriteFilesAtomic({{t / "other.txt", "x"}, {link, "new"}}, &e);
             }},
        };
        writes.push_back({"a copy", [&](std::string& e) { return CopyFileAtomic(source, link, &e); }});
        for (const auto& [what, write] : writes) {
            SCOPED_TRACE(what + " through links/" + c.link);
            std::string error;
            EXPECT_FALSE(write(error));
            EXPECT_NE(error.find(place + "'"), std::string::npos) << error;
            EXPECT_EQ(error.find("links/"), std::string::npos) << error;
            if (what != "a copy" || c.link == "ro.txt") {
                EXPECT_NE(error.find(place + c.reason), std::string::npos) << error;
            }
        }
    }
    EXPECT_EQ(t.Read("real/ro.txt"), "old");
    EXPECT_FALSE(t.Exists("other.txt"));
}

TEST(AtomicFile, AFailureSpellsThePlaceAsTheSystemDoes) {
    // Without a link the reason names the file too as the system spells it: its separators and
    // the names as they are stored, not as the caller wrote them.
    TempDir t;
    t.Write("plain.txt", "a file where a folder should be");
    t.MakeFolder("Real/Sub");
    const std::string source = t.Write("source.txt", "copied");
    struct Case {
        std::string given;
        std::string place;
    };
    const std::vector<Case> cases = {
        {t.Path() + "\\plain.txt\\a.txt", t / "plain.txt/a.txt"},
        {t / "REAL\\sub", t / "Real/Sub"},
    };
    for (const Case& c : cases) {
        const std::vector<std::pair<std::string, std::function<bool(std::string&)>>> writes = {
            {"a save", [&](std::string& e) { return WriteFileAtomic(c.given, "new", &e); }},
            {"files written together",
             [&](std::string& e) {
                 return WriteFilesAtomic({{t / "other.txt", "x"}, {c.given, "new"}}, &e);
             }},
            {"a copy", [&](std::string& e) { return CopyFileAtomic(source, c.given, &e); }},
        };
        for (const auto& [what, write] : writes) {
            SCOPED_TRACE(what + " to " + c.given);
            std::string error;
            EXPECT_FALSE(write(error));
            EXPECT_NE(error.find("'" + c.place + "'"), std::string::npos) << error;
        }
    }
    EXPECT_FALSE(t.Exists("other.txt"));
}

TEST(AtomicFile, MoveReplacesTheTargetWholeOrLeavesIt) {
    TempDir t;
    const std::string source = t.Write("work/out.wav", "new bytes");
    t.Write("Target.WAV", "old");
    std::string error;
    ASSERT_TRUE(MoveFileAtomic(source, t / "target.wav", &error)) << error;
    EXPECT_EQ(t.Read("Target.WAV"), "new bytes"); // the existing name, found without regard to case
    EXPECT_FALSE(t.Exists("work/out.wav"));
    EXPECT_FALSE(MoveFileAtomic(t / "work/none.wav", t / "target.wav", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(t.Read("Target.WAV"), "new bytes");
}

TEST(AtomicFile, FilesWrittenTogetherChangeAllOrNone) {
    TempDir t;
    t.Write("a.txt", "old a");
    t.Write("b.txt", "old b");
    t.MakeFolder("c.txt");
    std::string error;
    // The third target is a folder: neither of the others changes, no temporary file stays.
    const std::string a = t / "a.txt", b = t / "b.txt", c = t / "c.txt";
    EXPECT_FALSE(WriteFilesAtomic({{a, "new a"}, {b, "new b"}, {c, "new c"}}, &error));
    EXPECT_NE(error.find("c.txt"), std::string::npos) << error;
    EXPECT_EQ(t.Read("a.txt"), "old a");
    EXPECT_EQ(t.Read("b.txt"), "old b");
    const std::string under = t / "a.txt/x";
    EXPECT_FALSE(WriteFilesAtomic({{b, "new b"}, {under, "x"}}, &error));
    EXPECT_EQ(t.Read("b.txt"), "old b");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.Path()), {}), 3);

    ASSERT_TRUE(WriteFilesAtomic({{a, "new a"}, {b, "new b"}}, &error)) << error;
    EXPECT_EQ(t.Read("a.txt"), "new a");
    EXPECT_EQ(t.Read("b.txt"), "new b");
}

TEST(AtomicFile, ALaterRenameThatFailsPutsTheReplacedFilesBack) {
    TempDir t;
    t.Write("a.txt", "old a");
    // The last target's name is too long for the file system: its temporary file is written
    // beside it, and only its rename fails, after the first two files are in place.
    const std::string a = t / "a.txt", fresh = t / "new.txt", tooLong = t / std::string(300, 'n');
    std::string error;
    EXPECT_FALSE(WriteFilesAtomic({{a, "new a"}, {fresh, "new"}, {tooLong, "x"}}, &error));
    EXPECT_NE(error.find("Cannot replace"), std::string::npos) << error;
    EXPECT_EQ(t.Read("a.txt"), "old a");
    EXPECT_FALSE(t.Exists("new.txt"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(t.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"a.txt"});
    // With every rename possible, the kept old contents go too.
    ASSERT_TRUE(WriteFilesAtomic({{a, "new a"}, {fresh, "new"}}, &error)) << error;
    EXPECT_EQ(t.Read("a.txt"), "new a");
    EXPECT_EQ(t.Read("new.txt"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.Path()), {}), 2);
}

TEST(AtomicFile, AFileWrittenTwiceThroughALinkIsPutBackWithNothingLeft) {
    // Two targets that are one file (one of them a link to the other) are one write of it; when a
    // later file fails, it gets its old content back and nothing is left beside it.
    TempDir t;
    const std::string a = t.Write("docs/a.txt", "old a");
    ASSERT_EQ(symlink("a.txt", (t / "docs/link.txt").c_str()), 0);
    const std::string tooLong = t / ("docs/" + std::string(300, 'n'));
    std::string error;
    EXPECT_FALSE(WriteFilesAtomic({{a, "new"}, {t / "docs/link.txt", "new"}, {tooLong, "x"}}, &error));
    EXPECT_EQ(t.Read("docs/a.txt"), "old a");
    EXPECT_EQ(Names(t / "docs"), (std::vector<std::string>{"a.txt", "link.txt"})) << error;
}

namespace {

// One file under two names, as a save may be given it: the folder "docs" of `t` holds the file
// by `first` and `second`, and "other.txt" beside it.
struct TwoNames {
    std::string what;
    std::function<void(const TempDir& t)> make;
    std::string first;
    std::string second;
    std::vector<std::string> names; // what "docs" holds after a save of the file
    std::string link = {};          // the symbolic link among them, which stays one
};

std::vector<TwoNames> TwoNamesOfOneFile() {
    const auto linkAt = [](const TempDir& t, const char* to, const char* at) {
        ASSERT_EQ(symlink(to, (t / at).c_str()), 0) << at;
    };
    return {
        {"one name twice",
         [](const TempDir& t) { t.Write("docs/a.txt", "old"); },
         "docs/a.txt",
         "docs/a.txt",
         {"a.txt", "other.txt"}},
        {"two spellings of one name",
         [](const TempDir& t) {
             t.Write("docs/a.txt", "old");
             t.MakeFolder("docs/sub");
         },
         "docs/a.txt",
         "docs/sub/../a.txt",
         {"a.txt", "other.txt", "sub"}},
        {"a hard link",
         [](const TempDir& t) {
             t.Write("docs/a.txt", "old");
             ASSERT_EQ(link((t / "docs/a.txt").c_str(), (t / "docs/b.txt").c_str()), 0);
         },
         "docs/a.txt",
         "docs/b.txt",
         {"a.txt", "b.txt", "other.txt"}},
        {"a symbolic link",
         [linkAt](const TempDir& t) {
             t.Write("docs/a.txt", "old");
             linkAt(t, "a.txt", "docs/b.txt");
         },
         "docs/b.txt",
         "docs/a.txt",
         {"a.txt", "b.txt", "other.txt"},
         "docs/b.txt"},
        {"a link of a folder on the way",
         [linkAt](const TempDir& t) {
             t.Write("docs/a.txt", "old");
             linkAt(t, ".", "docs/here");
         },
         "docs/here/a.txt",
         "docs/a.txt",
         {"a.txt", "here", "other.txt"},
         "docs/here"},
        {"a new file and a link that leads to it",
         [linkAt](const TempDir& t) {
             t.MakeFolder("docs");
             linkAt(t, "a.txt", "docs/b.txt");
         },
         "docs/a.txt",
         "docs/b.txt",
         {"a.txt", "b.txt", "other.txt"},
         "docs/b.txt"},
    };
}

// Sets the wait for a lock short for one test, so that a save that waits for itself fails soon.
class ShortWait {
  public:
    ShortWait() : previous_(SetSaveWaitLimit(std::chrono::milliseconds(200))) {}
    ~ShortWait() { SetSaveWaitLimit(previous_); }

  private:
    std::chrono::milliseconds previous_;
};

} // namespace

TEST(AtomicFile, OneFileGivenUnderSeveralNamesIsWrittenOnceWithoutWaitingForItself) {
    const ShortWait wait;
    for (const TwoNames& c : TwoNamesOfOneFile()) {
        SCOPED_TRACE(c.what);
        TempDir t;
        c.make(t);
        t.Write("docs/other.txt", "old other");
        std::string error;
        ASSERT_TRUE(WriteFilesAtomic(
            {{t / c.first, "new"}, {t / "docs/other.txt", "new other"}, {t / c.second, "new"}}, &error))
            << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(t.Read(c.first), "new");
        EXPECT_EQ(t.Read(c.second), "new");
        EXPECT_EQ(t.Read("docs/other.txt"), "new other");
        // Links stay links, and nothing is left beside the files.
        EXPECT_EQ(Names(t / "docs"), c.names);
        if (!c.link.empty()) {
            EXPECT_TRUE(std::filesystem::is_symlink(t / c.link));
        }
    }
}

TEST(AtomicFile, OneFileGivenTwoContentsIsRefusedBeforeAnyChangeNamingItsNames) {
    const ShortWait wait;
    for (const TwoNames& c : TwoNamesOfOneFile()) {
        SCOPED_TRACE(c.what);
        TempDir t;
        c.make(t);
        t.Write("docs/other.txt", "old other");
        const bool existed = t.Exists(c.first);
        std::string error;
        EXPECT_FALSE(WriteFilesAtomic(
            {{t / "docs/other.txt", "new other"}, {t / c.first, "one"}, {t / c.second, "two"}}, &error));
        // Each name once: a path given twice is named once.
        EXPECT_NE(
            error.find(c.first == c.second
                           ? "'" + (t / c.first) + "': the save gives it two different contents"
                           : "'" + (t / c.first) + "' and '" + (t / c.second) + "': they name one file"),
            std::string::npos)
            << error;
        EXPECT_EQ(t.Read("docs/other.txt"), "old other");
        if (existed) {
            EXPECT_EQ(t.Read(c.first), "old");
        }
        EXPECT_EQ(t.Exists("docs/a.txt"), existed);
        std::vector<std::string> names = c.names;
        if (!existed) std::erase(names, "a.txt");
        EXPECT_EQ(Names(t / "docs"), names);
    }
}

TEST(AtomicFile, AMoveBetweenTwoNamesOfOneFileKeepsTheFile) {
    struct Case {
        std::string what;
        std::function<void(const TempDir& t)> make;
        std::string from;
        std::string to;
        std::vector<std::string> names; // what "docs" holds after the move
    };
    const auto file = [](const TempDir& t) { t.Write("docs/a.txt", "old"); };
    const auto linked = [](const TempDir& t) {
        t.Write("docs/a.txt", "old");
        ASSERT_EQ(symlink("a.txt", (t / "docs/b.txt").c_str()), 0);
    };
    const auto hardLinked = [](const TempDir& t) {
        t.Write("docs/a.txt", "old");
        ASSERT_EQ(link((t / "docs/a.txt").c_str(), (t / "docs/b.txt").c_str()), 0);
    };
    const auto folderLinked = [](const TempDir& t) {
        t.Write("docs/a.txt", "old");
        ASSERT_EQ(symlink(".", (t / "docs/here").c_str()), 0);
    };
    const std::vector<Case> cases = {
        {"onto itself", file, "docs/a.txt", "docs/a.txt", {"a.txt"}},
        {"a link onto the file it leads to", linked, "docs/b.txt", "docs/a.txt", {"a.txt"}},
        {"the file onto a link that leads to it", linked, "docs/a.txt", "docs/b.txt", {"a.txt", "b.txt"}},
        {"a further name onto the file", hardLinked, "docs/b.txt", "docs/a.txt", {"a.txt"}},
        {"through a link of its folder", folderLinked, "docs/here/a.txt", "docs/a.txt", {"a.txt", "here"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        c.make(t);
        std::string error;
        EXPECT_TRUE(MoveFileAtomic(t / c.from, t / c.to, &error)) << error;
        EXPECT_EQ(t.Read(c.to), "old");
        EXPECT_EQ(Names(t / "docs"), c.names);
    }
}

// Another user's files in a shared folder. These need root: the test gives the file to an id no
// account has, and runs the call in a child process that has taken the id of "nobody", so that
// the kernel, not root's rights, decides.
namespace {

constexpr uid_t kOtherOwner = 65533; // the owner of the file in the shared folder

} // namespace

TEST(AtomicFile, ASaveInASharedFolderLeavesNothingTheUserCannotRemove) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user and to run as a third";
    // Another user's file that anyone may write, in a shared folder: a rename could not replace
    // it (and elsewhere would give it to the user). Each kind of save writes it in place, so it
    // keeps its owner and mode, and leaves nothing beside it, try after try.
    const struct {
        const char* what;
        std::function<bool(const std::string& mine, const std::string& theirs, std::string& error)> call;
        const char* content; // theirs.txt after the save
    } cases[] = {
        {"the file alone",
         [](auto&, auto& theirs, auto& e) {
             return WriteFilesAtomic({{theirs, "their new"}}, &e);
         },
         "their new"},
        {"after one of the user's own",
         [](auto& mine, auto& theirs, auto& e) {
             return WriteFilesAtomic({{mine, "my new"}, {theirs, "their new"}}, &e);
         },
         "their new"},
        {"a single save",
         [](auto&, auto& theirs, auto& e) { return WriteFileAtomic(theirs, "their new", &e); }, "their new"},
        {"a copy", [](auto& mine, auto& theirs, auto& e) { return CopyFileAtomic(mine, theirs, &e); },
         "my old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        OpenToWriter(t);
        const std::string shared = t.MakeFolder("shared");
        Own(shared, 0, 01777); // anyone may add files, only a file's owner removes it
        const std::string theirs = t.Write("shared/theirs.txt", "their old");
        const std::string mine = t.Write("shared/mine.txt", "my old");
        Own(theirs, kOtherOwner, 0666);
        Own(mine, kWriter, 0644);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ChildResult result = RunAsWriter([&](std::string& e) { return c.call(mine, theirs, e); });
            ASSERT_TRUE(result.ran) << "the child could not take the writer's id";
            EXPECT_TRUE(result.ok) << result.error;
            EXPECT_EQ(Names(shared), (std::vector<std::string>{"mine.txt", "theirs.txt"}));
            EXPECT_EQ(t.Read("shared/theirs.txt"), c.content);
            struct stat st {};
            ASSERT_EQ(stat(theirs.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kOtherOwner);
            EXPECT_EQ(st.st_mode & 07777, 0666u);
        }
    }
}

TEST(AtomicFile, AMoveAcrossFileSystemsThatCannotDeleteItsSourceIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user and to run as a third";
    TempDir t;
    OpenToWriter(t);
    // A second file system: the memory one, when it is there and not the temporary folder's.
    std::string other = "/dev/shm/suite_test_XXXXXX";
    struct stat shm {
    }, tmp{};
    if (stat("/dev/shm", &shm) != 0 || stat(t.Path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        !mkdtemp(other.data()))
        GTEST_SKIP() << "no second file system to move across (/dev/shm)";
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removeOther{other};
    Own(other, kWriter, 0755);
    const std::string shared = t.MakeFolder("shared");
    Own(shared, 0, 01777);
    const std::string theirs = t.Write("shared/theirs.wav", "their bytes");
    Own(theirs, kOtherOwner, 0666); // readable and writable, but not the writer's to delete

    const std::string target = other + "/moved.wav";
    const ChildResult result =
        RunAsWriter([&](std::string& e) { return MoveFileAtomic(theirs, target, &e); });
    ASSERT_TRUE(result.ran) << "the child could not take the writer's id";
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("theirs.wav"), std::string::npos) << result.error;
    EXPECT_EQ(t.Read("shared/theirs.wav"), "their bytes");
    EXPECT_EQ(Names(other), std::vector<std::string>{}); // no copy that looks like a finished move
}

TEST(AtomicFile, OldContentThatCannotBeRemovedOrPutBackIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take the folder from its user in the middle of a save";
    // The folder is made read-only for its user in the middle of the save: when the second
    // file is about to be put in place, or when the old contents are about to be removed after
    // both are in place.
    const struct {
        const char* when;
        bool afterRenames; // the folder is closed as the second rename begins, or as the first
                           // removal after it begins
        bool ok;
    } cases[] = {
        {"the second file cannot be put in place", false, false},
        {"both are in place", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        TempDir t;
        OpenToWriter(t);
        const std::string docs = t.MakeFolder("docs");
        const std::string a = t.Write("docs/a.txt", "old a");
        const std::string b = t.Write("docs/b.txt", "old b");
        for (const std::string& path : {docs, a, b}) Own(path, kWriter, 0755);
        int renames = 0;
        bool closed = false;
        const auto onCall = [&](uint64_t nr) {
            if (IsRename(nr)) ++renames;
            const bool now = renames == 2 && (c.afterRenames ? IsUnlink(nr) : IsRename(nr));
            if (now && !closed) closed = chmod(docs.c_str(), 0555) == 0;
        };
        const ChildResult result = RunAsWriter(
            [&](std::string& e) {
                return WriteFilesAtomic({{a, "new a"}, {b, "new b"}}, &e);
            },
            onCall);
        if (!result.followed)
            GTEST_SKIP() << "this machine does not let the test follow its child's system calls";
        ASSERT_TRUE(result.ran) << "the child could not take the writer's id";
        ASSERT_TRUE(closed);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(t.Read("docs/a.txt"), "new a"); // in place, or could not be put back
        // Every file the save left in the folder is named, and the old content of a is among them.
        bool oldAKept = false;
        for (const std::string& name : Names(docs)) {
            if (name == "a.txt" || name == "b.txt") continue;
            EXPECT_NE(result.error.find(name), std::string::npos)
                << name << " is not named in: " << result.error;
            oldAKept = oldAKept || t.Read("docs/" + name) == "old a";
        }
        EXPECT_TRUE(oldAKept) << "the old content of a.txt is not kept";
        ASSERT_EQ(chmod(docs.c_str(), 0755), 0);
    }
}

// A file with a second name (a hard link): every save reaches both names, keeps the file's mode,
// and leaves nothing beside it; a save that fails after it began gives both names the old content.
TEST(AtomicFile, EveryNameOfAHardLinkedFileGetsTheSave) {
    using Save = std::function<bool(const TempDir&, const std::string&, std::string*)>;
    const auto source = [](const TempDir& t) {
        const std::string path = t.Write("source.txt", "new");
        chmod(path.c_str(), 0640);
        return path;
    };
    const struct {
        const char* name;
        Save save;
        std::vector<std::string> left; // the names in the folder after the save
    } saves[] = {
        {"write",
         [](const TempDir&, const std::string& a, std::string* e) { return WriteFileAtomic(a, "new", e); },
         {"a.txt", "b.txt"}},
        {"work file",
         [](const TempDir&, const std::string& a, std::string* e) { return WriteWorkFile(a, "new", e); },
         {"a.txt", "b.txt"}},
        {"files together",
         [](const TempDir& t, const std::string& a, std::string* e) {
             return WriteFilesAtomic({{a, "new"}, {t / "other.txt", "other"}}, e);
         },
         {"a.txt", "b.txt", "other.txt"}},
        {"copy",
         [source](const TempDir& t, const std::string& a, std::string* e) {
             return CopyFileAtomic(source(t), a, e);
         },
         {"a.txt", "b.txt", "source.txt"}},
        {"copy keeping the mode",
         [source](const TempDir& t, const std::string& a, std::string* e) {
             return CopyFileKeepingMode(source(t), a, e);
         },
         {"a.txt", "b.txt", "source.txt"}},
        {"move",
         [source](const TempDir& t, const std::string& a, std::string* e) {
             return MoveFileAtomic(source(t), a, e);
         },
         {"a.txt", "b.txt"}},
        {"finished by another program",
         [source](const TempDir& t, const std::string& a, std::string* e) {
             return ReplaceWithFinished(source(t), a, e);
         },
         {"a.txt", "b.txt"}},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.name);
        TempDir t;
        const std::string a = t.Write("a.txt", "the old content, longer than the new");
        chmod(a.c_str(), 0640);
        ASSERT_EQ(link(a.c_str(), (t / "b.txt").c_str()), 0);
        std::string error;
        ASSERT_TRUE(c.save(t, a, &error)) << error;
        EXPECT_EQ(t.Read("a.txt"), "new");
        EXPECT_EQ(t.Read("b.txt"), "new");
        struct stat sa {
        }, sb{};
        ASSERT_EQ(stat(a.c_str(), &sa), 0);
        ASSERT_EQ(stat((t / "b.txt").c_str(), &sb), 0);
        EXPECT_EQ(sa.st_ino, sb.st_ino);
        EXPECT_EQ(sa.st_mode & 07777, 0640u);
        EXPECT_EQ(Names(t.Path()), c.left);
    }
    // A later file of the same change that cannot be put in place: both names keep the old content.
    TempDir t;
    const std::string a = t.Write("a.txt", "old");
    ASSERT_EQ(link(a.c_str(), (t / "b.txt").c_str()), 0);
    std::string error;
    EXPECT_FALSE(WriteFilesAtomic({{a, "a longer new content"}, {t / std::string(300, 'n'), "x"}}, &error));
    EXPECT_EQ(t.Read("a.txt"), "old");
    EXPECT_EQ(t.Read("b.txt"), "old");
    EXPECT_EQ(Names(t.Path()), (std::vector<std::string>{"a.txt", "b.txt"})) << error;
}

namespace {

// Writes `text` into an existing file as it is (the files of /proc take no temporary file).
bool WriteFileBytesTo(const char* file, const std::string& text) {
    const int fd = open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

} // namespace

// A hard-linked file whose write in place runs out of room: both names get the old content back,
// the save says why, and nothing is left beside the file. The disk is a small file system of the
// test's own, in a child process with a mount table of its own; where the system lets no test
// mount one, the test is skipped.
TEST(AtomicFile, AHardLinkedFileThatRunsOutOfRoomGetsItsOldContentBack) {
    TempDir t;
    const std::string disk = t.MakeFolder("disk");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A user without root's rights mounts it in a user namespace of its own, as itself.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        const auto writeTo = [](const char* file, const std::string& text) {
            return WriteFileBytesTo(file, text);
        };
        if (unshare(CLONE_NEWNS) != 0 &&
            (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeTo("/proc/self/setgroups", "deny") ||
             !writeTo("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
             !writeTo("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")))
            _exit(77);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        // Room for the old content, the new one beside it and the old one kept, but not for the
        // new content in the file itself as well.
        const std::string old(8 * 1024, 'o');
        const std::string a = disk + "/a.txt";
        const std::string b = disk + "/b.txt";
        if (!WriteFileAtomic(a, old) || link(a.c_str(), b.c_str()) != 0) _exit(78);
        const std::string fresh(40 * 1024, 'n');
        int faults = 0;
        // A save alone, and one of files written together.
        for (const bool together : {false, true}) {
            std::string error;
            if (together ? WriteFilesAtomic({{a, fresh}}, &error) : WriteFileAtomic(a, fresh, &error))
                faults |= 1;
            if (error.find(std::strerror(ENOSPC)) == std::string::npos) faults |= 2;
            std::string readA, readB;
            if (!ReadFileBytes(a, readA) || !ReadFileBytes(b, readB) || readA != old || readB != old)
                faults |= 4;
            if (Names(disk) != std::vector<std::string>{"a.txt", "b.txt"}) faults |= 8;
        }
        _exit(faults);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: no reason, 4: a name lost its content, "
                                         "8: files left beside it";
}

// A hard-linked file that cannot be opened for writing (a program runs from it) is refused as it
// is: the save names the reason, and says nothing of a put-back of a file it never changed.
TEST(AtomicFile, AHardLinkedFileThatCannotBeOpenedIsLeftAsItWasAndNotCalledPutBack) {
    TempDir t;
    const std::string a = t / "a.txt";
    std::string program;
    ASSERT_TRUE(ReadFileBytes("/bin/sleep", program));
    ASSERT_TRUE(WriteFileAtomic(a, program));
    ASSERT_EQ(chmod(a.c_str(), 0755), 0);
    ASSERT_EQ(link(a.c_str(), (t / "b.txt").c_str()), 0);
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        execl(a.c_str(), "a.txt", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Until the program runs from the file.
    for (int k = 0; k < 200; ++k) {
        const int fd = open(a.c_str(), O_WRONLY);
        if (fd < 0) break;
        close(fd);
        usleep(10000);
    }
    std::string error;
    const bool saved = WriteFileAtomic(a, "new", &error);
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find(std::strerror(ETXTBSY)), std::string::npos) << error;
    EXPECT_EQ(error.find("put back"), std::string::npos) << error;
    EXPECT_TRUE(t.Read("a.txt") == program);
    EXPECT_TRUE(t.Read("b.txt") == program);
    EXPECT_EQ(Names(t.Path()), (std::vector<std::string>{"a.txt", "b.txt"})) << error;
}

// A file written in place (it has a second name) takes the mode and times the save gives it: a
// copy the source's (the target's mode where it keeps the mode), a save its own new time. A write
// in place that fails gets the old content back with the old mode and times.
TEST(AtomicFile, AWriteInPlaceGivesTheFileTheModeAndTimesOfTheSave) {
    constexpr time_t kSourceTime = 1000000000, kOldTime = 500000000;
    const struct {
        const char* what;
        std::function<bool(const std::string& source, const std::string& a, std::string* e)> save;
        mode_t mode;
        bool sourceTime; // else a time of the save
    } cases[] = {
        {"copy", [](auto& source, auto& a, auto e) { return CopyFileAtomic(source, a, e); }, 0600, true},
        {"copy keeping the mode",
         [](auto& source, auto& a, auto e) { return CopyFileKeepingMode(source, a, e); }, 0640, true},
        {"move", [](auto& source, auto& a, auto e) { return MoveFileAtomic(source, a, e); }, 0600, true},
        {"save", [](auto&, auto& a, auto e) { return WriteFileAtomic(a, "new", e); }, 0640, false},
    };
    const auto setTime = [](const std::string& path, time_t when) {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    for (const bool failing : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (failing ? ", failing" : ""));
            TempDir t;
            const std::string source = t.Write("source.txt", "new");
            ASSERT_EQ(chmod(source.c_str(), 0600), 0);
            setTime(source, kSourceTime);
            const std::string a = t.Write("a.txt", "old");
            ASSERT_EQ(chmod(a.c_str(), 0640), 0);
            ASSERT_EQ(link(a.c_str(), (t / "b.txt").c_str()), 0);
            setTime(a, kOldTime);
            // The flush of the file's new content fails, after its mode and times are set.
            SetSaveStepHook([&](SaveStep step, const std::string& path, const std::string&) {
                return failing && step == SaveStep::SyncFile && path == a ? EIO : 0;
            });
            std::string error;
            const bool saved = c.save(source, a, &error);
            SetSaveStepHook({});
            ASSERT_EQ(saved, !failing) << error;
            struct stat st {};
            ASSERT_EQ(stat((t / "b.txt").c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u);
            EXPECT_EQ(t.Read("b.txt"), failing ? "old" : "new");
            EXPECT_EQ(st.st_mode & 07777, failing ? 0640u : c.mode);
            const time_t wanted = failing ? kOldTime : c.sourceTime ? kSourceTime : 0;
            if (wanted != 0) {
                EXPECT_EQ(st.st_mtim.tv_sec, wanted);
            } else {
                EXPECT_GT(st.st_mtim.tv_sec, kSourceTime);
            }
        }
}

// A save by a new file put in place, a copy over the file and a move over it keep the file's group
// where the user may set it (a group of theirs; any, for the superuser), so that the others of a
// shared group go on writing it; its mode and bytes come as always.
TEST(AtomicFile, AFileReplacedKeepsItsGroupWhereTheUserMaySetIt) {
    gid_t group = 0;
    if (geteuid() == 0) {
        group = 4242;
    } else {
        std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
        groups.resize(
            static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
        const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != getegid(); });
        if (other == groups.end()) GTEST_SKIP() << "the user belongs to no second group";
        group = *other;
    }
    const struct {
        const char* what;
        std::function<bool(const std::string& source, const std::string& a, std::string* e)> save;
    } cases[] = {
        {"save", [](auto&, auto& a, auto e) { return WriteFileAtomic(a, "new", e); }},
        {"copy keeping the mode",
         [](auto& source, auto& a, auto e) { return CopyFileKeepingMode(source, a, e); }},
        {"move", [](auto& source, auto& a, auto e) { return ReplaceWithFinished(source, a, e); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const std::string source = t.Write("source.txt", "new");
        const std::string a = t.Write("a.txt", "old");
        ASSERT_EQ(chown(a.c_str(), static_cast<uid_t>(-1), group), 0);
        ASSERT_EQ(chmod(a.c_str(), 0664), 0);
        std::string error;
        ASSERT_TRUE(c.save(source, a, &error)) << error;
        struct stat st {};
        ASSERT_EQ(stat(a.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(t.Read("a.txt"), "new");
    }
}

// A save of a file the user may write, in a folder where the user may make no file, is refused
// before anything changes, and the message says what the user can do.
TEST(AtomicFile, ASaveInAFolderThatTakesNoNewFileSaysToSaveUnderAnotherName) {
    TempDir t;
    const std::string folder = t.MakeFolder("theirs");
    const std::string file = t.Write("theirs/doc.txt", "old");
    std::string error;
    bool saved = true;
    if (geteuid() == 0) {
        OpenToWriter(t);
        Own(folder, 0, 0755);
        Own(file, kWriter, 0644);
        const ChildResult result =
            RunAsWriter([&](std::string& e) { return WriteFileAtomic(file, "new", &e); });
        ASSERT_TRUE(result.ran) << "the child could not take the writer's id";
        saved = result.ok;
        error = result.error;
    } else {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        saved = WriteFileAtomic(file, "new", &error);
        chmod(folder.c_str(), 0755);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error,
              "Cannot write '" + file +
                  "': no file can be made in its folder (Permission denied), and a save makes its new "
                  "content there first. Save it under another name, in a folder where you may make files.");
    EXPECT_EQ(t.Read("theirs/doc.txt"), "old");
}

// The read helpers never write: a flag that would write, truncate or make a file is refused, and
// the file stays as it was.
TEST(AtomicFile, TheReadHelpersRefuseFlagsThatWrite) {
    TempDir t;
    const std::string file = t.Write("a.txt", "content");
    FolderToRead folder(t.Path());
    const int in = open(t.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const int flags : {O_RDWR, O_WRONLY, O_TRUNC, O_APPEND, O_CREAT, O_RDWR | O_TRUNC}) {
        SCOPED_TRACE(flags);
        for (const int fd : {OpenToRead(file, flags), OpenToReadIn(in, "a.txt", file, flags)}) {
            EXPECT_EQ(fd, -1);
            if (fd >= 0) close(fd);
        }
        std::string buffer;
        size_t length = 0;
        struct stat st {};
        EXPECT_FALSE(folder.ReadWhole("a.txt", file, buffer, length, st, flags));
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(t.Read("a.txt"), "content");
    }
    close(in);
    const int fd = OpenToRead(file, O_NONBLOCK | O_NOFOLLOW);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
}
