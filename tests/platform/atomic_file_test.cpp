#include "platform/atomic_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
