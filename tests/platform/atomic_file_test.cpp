#include "platform/atomic_file.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;
using testing_support::TempDir;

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

    std::string error;
    ASSERT_TRUE(WriteFileAtomic(t / "chain.txt", "new", &error)) << error;
    EXPECT_EQ(t.Read("real/doc.txt"), "new");
    for (const char* link : {"links/doc.txt", "chain.txt"}) {
        struct stat st {};
        ASSERT_EQ(lstat((t / link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(Names(t / "real"), std::vector<std::string>{"doc.txt"});

    // A link to a file not made yet makes that file.
    ASSERT_TRUE(WriteFileAtomic(t / "dangling.txt", "fresh", &error)) << error;
    EXPECT_EQ(t.Read("real/later.txt"), "fresh");

    EXPECT_FALSE(WriteFileAtomic(t / "loop.txt", "x", &error));
    EXPECT_FALSE(error.empty());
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
