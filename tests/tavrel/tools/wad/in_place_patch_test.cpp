// The in-place patch helper: checks before any write, writes only inside the file, and saves as
// every save does.
#include "platform/atomic_file.h"
#include "platform/in_place_patch.h"
#include "platform/save_steps.h"
#include "tests/support/other_program_save.h"
#include "tests/support/save_rule.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::InPlacePatch;

TEST(InPlacePatch, WritesOnlyWhenLengthAndExpectedValuesStillHold) {
    testing_support::TempDir dir;
    const std::string original = std::string("\x81\0\0\0", 4) + std::string(12, 'a');
    const std::string path = dir.Write("game.wad", original);

    InPlacePatch patch;
    patch.expectedLength = 16;
    patch.Expect32(0, 129);
    patch.Write32(8, 0x01020304);
    std::string error;
    ASSERT_TRUE(platform::PatchFileInPlace(path, patch, &error)) << error;
    std::string expected = original;
    expected.replace(8, 4, "\x04\x03\x02\x01");
    EXPECT_EQ(dir.Read("game.wad"), expected);

    struct Case {
        const char* what;
        InPlacePatch patch;
    };
    std::vector<Case> refused;
    {
        InPlacePatch p = patch;
        p.expectedLength = 17;
        refused.push_back({"length changed", p});
    }
    {
        InPlacePatch p = patch;
        p.Expect32(0, 130);
        refused.push_back({"version word changed", p});
    }
    {
        InPlacePatch p = patch;
        p.Expect32(14, 0);
        refused.push_back({"expected value past the end", p});
    }
    {
        InPlacePatch p = patch;
        p.Write32(13, 7);
        refused.push_back({"write past the end", p});
    }
    for (Case& c : refused) {
        c.patch.writes.insert(c.patch.writes.begin(), {4, std::string("ZZZZ")});
        EXPECT_FALSE(platform::PatchFileInPlace(path, c.patch, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(dir.Read("game.wad"), expected) << c.what; // nothing written
    }
    EXPECT_FALSE(platform::PatchFileInPlace(dir / "missing.wad", patch, &error));
    EXPECT_NE(error.find("missing.wad"), std::string::npos);
}

namespace {

// A wad large enough that its save takes several steps, and a patch of two values in it.
const std::string kWad = std::string("\x81\0\0\0", 4) + std::string(40 * 1024, 'w');

InPlacePatch TwoValues() {
    InPlacePatch patch;
    patch.expectedLength = kWad.size();
    patch.Expect32(0, 129);
    patch.Write32(8, 0x01020304);
    patch.Write32(30 * 1024, 0x05060708);
    return patch;
}

std::string Patched() {
    std::string bytes = kWad;
    bytes.replace(8, 4, "\x04\x03\x02\x01");
    bytes.replace(30 * 1024, 4, "\x08\x07\x06\x05");
    return bytes;
}

// Runs the patch in a child that ends, as a kill would end it, before the `stopAt`th step that
// changes the file system. 1: it finished with success, 2: with failure, 0: it was stopped.
int PatchStoppedAt(const std::string& path, int stopAt) {
    const pid_t child = fork();
    if (child == 0) {
        int steps = 0;
        platform::SetSaveStepHook([&](platform::SaveStep, const std::string&, const std::string&) {
            if (++steps == stopAt) _exit(0);
            return 0;
        });
        _exit(platform::PatchFileInPlace(path, TwoValues()) ? 1 : 2);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

// A patch keeps the rule of every save: stopped at any step, the wad holds its old or its new
// content whole under every name, or its old content is whole in a kept file that the next read
// names; done, every name has the change and the wad keeps its mode.
TEST(InPlacePatch, StoppedAtAnyStepLeavesTheWadWholeOrItsOldContentKept) {
    for (const bool twoNames : {false, true}) {
        SCOPED_TRACE(twoNames ? "two names" : "one name");
        bool keptSeen = false;
        int stopAt = 1;
        for (;; ++stopAt) {
            SCOPED_TRACE("stopped before step " + std::to_string(stopAt));
            testing_support::TempDir dir;
            const std::string wad = dir.Write("game.wad", kWad);
            ASSERT_EQ(chmod(wad.c_str(), 0640), 0);
            testing_support::SavedFile file{{wad}, kWad, Patched()};
            if (twoNames) {
                ASSERT_EQ(link(wad.c_str(), (dir / "copy.wad").c_str()), 0);
                file.names.push_back(dir / "copy.wad");
            }
            const int ended = PatchStoppedAt(wad, stopAt);
            ASSERT_TRUE(ended == 0 || ended == 1) << "the patch failed or crashed: " << ended;
            ASSERT_EQ(testing_support::CheckLeftFiles(dir.Path(), {file}, {}), "");
            if (ended == 1) {
                for (const std::string& name : file.names) {
                    EXPECT_TRUE(testing_support::ReadWhole(name) == Patched()) << name;
                    struct stat st {};
                    ASSERT_EQ(stat(name.c_str(), &st), 0);
                    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
                }
                EXPECT_TRUE(platform::KeptBeforeSave(wad).empty());
                break;
            }
            keptSeen = keptSeen || !platform::KeptBeforeSave(wad).empty();
        }
        EXPECT_GT(stopAt, 3) << "the patch goes through the steps of a save";
        if (twoNames) {
            EXPECT_TRUE(keptSeen) << "written into the file, it keeps the old content first";
        }
    }
}

TEST(InPlacePatch, AReadOnlyWadIsRefusedWithItsReason) {
    testing_support::TempDir dir;
    const std::string wad = dir.Write("game.wad", kWad);
    ASSERT_EQ(link(wad.c_str(), (dir / "copy.wad").c_str()), 0);
    ASSERT_EQ(chmod(wad.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(platform::PatchFileInPlace(wad, TwoValues(), &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_TRUE(dir.Read("game.wad") == kWad);
    struct stat st {};
    ASSERT_EQ(stat(wad.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// Another program saves the wad while a patch begins: the patch waits for that save, then reads
// and checks the wad as that save left it. A change the patch does not expect to see is kept and
// patched; one in the values it expects makes it refuse. That save is never undone without a word,
// by any name of the wad.
TEST(InPlacePatch, AnotherProgramsSaveThatLandsWhileThePatchWaitsIsCheckedNotUndone) {
    struct Case {
        const char* what;
        size_t at; // where the other program's save changes the wad
        bool patched;
    };
    const Case cases[] = {
        {"a change elsewhere", 20 * 1024, true},
        {"a change of an expected value", 0, false},
    };
    for (const char* naming : {"one name", "two names", "a link"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(naming) + ", " + c.what);
            testing_support::TempDir dir;
            const std::string wad = dir.Write("game.wad", kWad);
            std::string name = wad;
            if (naming == std::string("two names")) {
                name = dir / "copy.wad";
                ASSERT_EQ(link(wad.c_str(), name.c_str()), 0);
            } else if (naming == std::string("a link")) {
                name = dir / "link.wad";
                ASSERT_EQ(symlink("game.wad", name.c_str()), 0);
            }
            std::string theirs = kWad;
            theirs[c.at] = '\x82';
            testing_support::OtherProgramSave other(wad, theirs);
            ASSERT_TRUE(other.Holds());
            other.GoOnAfter(std::chrono::milliseconds(200));
            std::string error;
            const bool patched = platform::PatchFileInPlace(name, TwoValues(), &error);
            ASSERT_TRUE(other.Landed());
            EXPECT_EQ(patched, c.patched) << error;
            std::string expected = theirs;
            if (c.patched) {
                expected.replace(8, 4, "\x04\x03\x02\x01");
                expected.replace(30 * 1024, 4, "\x08\x07\x06\x05");
            } else {
                EXPECT_NE(error.find("has changed since it was read"), std::string::npos) << error;
            }
            EXPECT_TRUE(testing_support::ReadWhole(name) == expected);
            EXPECT_TRUE(testing_support::ReadWhole(wad) == expected);
        }
}
