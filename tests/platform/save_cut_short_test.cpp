// Every save helper stopped at every step that changes the file system, as a kill would stop it,
// for a file with one name, with two, and of another owner; what is left is checked from the
// file system alone.
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "platform/save_steps.h"
#include "tests/support/save_rule.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace testing_support;

namespace {

constexpr uid_t kOtherOwner = 65533;

// Large enough that a write in place takes several steps, so that it can be stopped half way.
const std::string kOld = std::string(30 * 1024, 'o') + "old end";
const std::string kNew = std::string(80 * 1024, 'n') + "new end";

enum class Kind { OneName, TwoNames, OtherOwner };

struct Helper {
    const char* name;
    // Saves kNew into `a` (and, for files written together, "new c" into c.txt beside it).
    std::function<bool(const TempDir&, const std::string& a, std::string*)> save;
    bool flushed = true; // the content goes to the disk before it is put in place
    bool togetherWithC = false;
};

const std::vector<Helper>& Helpers() {
    static const std::vector<Helper> helpers = {
        {"WriteFileAtomic",
         [](const TempDir&, const std::string& a, std::string* e) { return WriteFileAtomic(a, kNew, e); }},
        {"WriteFilesAtomic",
         [](const TempDir& t, const std::string& a, std::string* e) {
             return WriteFilesAtomic({{a, kNew}, {t / "c.txt", "new c"}}, e);
         },
         true, true},
        {"WriteWorkFile",
         [](const TempDir&, const std::string& a, std::string* e) { return WriteWorkFile(a, kNew, e); },
         false},
        {"CopyFileAtomic", [](const TempDir& t, const std::string& a,
                              std::string* e) { return CopyFileAtomic(t / "source.txt", a, e); }},
        {"CopyFileKeepingMode", [](const TempDir& t, const std::string& a,
                                   std::string* e) { return CopyFileKeepingMode(t / "source.txt", a, e); }},
        {"MoveFileAtomic", [](const TempDir& t, const std::string& a,
                              std::string* e) { return MoveFileAtomic(t / "source.txt", a, e); }},
        {"ReplaceWithFinished", [](const TempDir& t, const std::string& a,
                                   std::string* e) { return ReplaceWithFinished(t / "source.txt", a, e); }},
    };
    return helpers;
}

// The folder before the save: a.txt with the old content (with b.txt as its second name, or
// given to another owner), c.txt and the source of a copy or move.
std::vector<SavedFile> Prepare(const TempDir& t, Kind kind, const Helper& helper) {
    const std::string a = t.Write("a.txt", kOld);
    chmod(a.c_str(), 0666);
    t.Write("source.txt", kNew);
    t.Write("c.txt", "old c");
    std::vector<SavedFile> files = {{{a}, kOld, kNew}};
    if (kind == Kind::TwoNames) {
        EXPECT_EQ(link(a.c_str(), (t / "b.txt").c_str()), 0);
        files[0].names.push_back(t / "b.txt");
    }
    if (kind == Kind::OtherOwner) {
        EXPECT_EQ(chown(a.c_str(), kOtherOwner, kOtherOwner), 0);
    }
    if (helper.togetherWithC) files.push_back({{t / "c.txt"}, "old c", "new c"});
    return files;
}

const char* KindName(Kind kind) {
    return kind == Kind::OneName ? "one name" : kind == Kind::TwoNames ? "two names" : "another owner";
}

std::vector<Kind> Kinds() {
    std::vector<Kind> kinds = {Kind::OneName, Kind::TwoNames};
    if (geteuid() == 0) kinds.push_back(Kind::OtherOwner); // only root gives a file away
    return kinds;
}

// Runs the save in a child process that ends itself, as a kill would end it, before its
// `stopAt`th step. 1: the save ended before that step with success, 2: with failure, 0: it was
// stopped.
int RunStoppedAt(const TempDir& t, const Helper& helper, int stopAt) {
    const pid_t child = fork();
    if (child == 0) {
        int steps = 0;
        SetSaveStepHook([&](SaveStep, const std::string&, const std::string&) {
            if (++steps == stopAt) _exit(0);
            return 0;
        });
        std::string error;
        _exit(helper.save(t, t / "a.txt", &error) ? 1 : 2);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(SaveCutShort, EverySaveStoppedAtAnyStepLeavesTheFileWholeOrItsOldContentKept) {
    for (const Helper& helper : Helpers())
        for (const Kind kind : Kinds()) {
            SCOPED_TRACE(std::string(helper.name) + ", " + KindName(kind));
            bool keptSeen = false;
            int stopAt = 1;
            for (;; ++stopAt) {
                SCOPED_TRACE("stopped before step " + std::to_string(stopAt));
                TempDir t;
                const std::vector<SavedFile> files = Prepare(t, kind, helper);
                const int ended = RunStoppedAt(t, helper, stopAt);
                ASSERT_TRUE(ended == 0 || ended == 1) << "the save failed or crashed: " << ended;
                const std::string fault = CheckLeftFiles(t.Path(), files, {"source.txt", "c.txt"});
                ASSERT_EQ(fault, "");
                if (ended == 1) {
                    // Done: the new content under every name, nothing beside it.
                    for (const SavedFile& file : files)
                        for (const std::string& name : file.names)
                            EXPECT_TRUE(ReadWhole(name) == file.newContent) << name;
                    EXPECT_TRUE(KeptBeforeSave(t / "a.txt").empty());
                    break;
                }
                keptSeen = keptSeen || !KeptBeforeSave(t / "a.txt").empty();
            }
            EXPECT_GT(stopAt, 3); // the hook saw the steps
            // Where the file is written in place, some stop leaves its old content kept.
            if (kind != Kind::OneName) {
                EXPECT_TRUE(keptSeen);
            }
        }
}

// The order of the steps keeps the rule through a power cut as well: nothing is overwritten or
// removed before what replaces it is on the disk.
TEST(SaveCutShort, NoContentIsDestroyedBeforeItsReplacementIsOnTheDisk) {
    for (const Helper& helper : Helpers())
        for (const Kind kind : Kinds()) {
            SCOPED_TRACE(std::string(helper.name) + ", " + KindName(kind));
            TempDir t;
            const std::vector<SavedFile> files = Prepare(t, kind, helper);
            std::vector<JournalStep> journal;
            SetSaveStepHook([&](SaveStep step, const std::string& path, const std::string& to) {
                journal.push_back({step, path, to});
                return 0;
            });
            std::string error;
            const bool saved = helper.save(t, t / "a.txt", &error);
            SetSaveStepHook({});
            ASSERT_TRUE(saved) << error;
            std::vector<std::string> names;
            for (const SavedFile& file : files) names.push_back(file.names.front());
            EXPECT_EQ(CheckStepOrder(journal, names, helper.flushed), "");
            EXPECT_EQ(CheckLeftFiles(t.Path(), files, {"source.txt", "c.txt"}), "");
        }
}

// Each step made to fail instead: the save says so and leaves the old content, or it succeeds;
// either way nothing but the file is left (a failed write in place is put back).
TEST(SaveCutShort, AStepThatFailsLeavesTheOldContentOrTheNew) {
    for (const Helper& helper : Helpers())
        for (const Kind kind : Kinds()) {
            SCOPED_TRACE(std::string(helper.name) + ", " + KindName(kind));
            for (int failAt = 1;; ++failAt) {
                SCOPED_TRACE("step " + std::to_string(failAt) + " fails");
                TempDir t;
                const std::vector<SavedFile> files = Prepare(t, kind, helper);
                int steps = 0;
                SetSaveStepHook([&](SaveStep, const std::string&, const std::string&) {
                    return ++steps == failAt ? EIO : 0;
                });
                std::string error;
                const bool saved = helper.save(t, t / "a.txt", &error);
                SetSaveStepHook({});
                for (const SavedFile& file : files)
                    for (const std::string& name : file.names) {
                        const std::string now = ReadWhole(name);
                        // A failure leaves every file as it was, but for a move whose source
                        // could not be deleted after the target was written, which says so.
                        const bool written = saved || error.find("' is written, but") != std::string::npos;
                        EXPECT_TRUE(now == (written ? file.newContent : file.oldContent))
                            << name << " holds " << now.size() << " bytes: " << error;
                    }
                if (!saved) {
                    EXPECT_FALSE(error.empty());
                }
                EXPECT_TRUE(KeptBeforeSave(t / "a.txt").empty() || !error.empty()) << "kept but not named";
                if (steps < failAt) break;
            }
        }
}

// The next read or save of a file whose save was cut short says so once, naming the kept file,
// which stays; the next save removes what the cut save left of its new content.
TEST(SaveCutShort, TheNextReadOrSaveNamesTheKeptOldContent) {
    const Helper& helper = Helpers().front();
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read" : "save");
        // Stopped half way through the write in place.
        std::unique_ptr<TempDir> cut;
        for (int stopAt = 1; !cut; ++stopAt) {
            auto t = std::make_unique<TempDir>();
            Prepare(*t, Kind::TwoNames, helper);
            ASSERT_EQ(RunStoppedAt(*t, helper, stopAt), 0) << "no stop in the middle of the write";
            if (ReadWhole(*t / "a.txt") != kOld) cut = std::move(t);
        }
        const TempDir& t = *cut;
        const std::vector<std::string> kept = KeptBeforeSave(t / "a.txt");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0], t / "a.txt.kept-before-save");
        FakeUi ui;
        std::string bytes, error;
        if (readFirst)
            ASSERT_TRUE(ReadFileBytes(t / "a.txt", bytes, &error)) << error;
        else
            ASSERT_TRUE(WriteFileAtomic(t / "a.txt", "newer", &error)) << error;
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_NE(ui.shown[0].text.find("'" + kept[0] + "'"), std::string::npos) << ui.shown[0].text;
        EXPECT_NE(ui.shown[0].text.find("cut short"), std::string::npos) << ui.shown[0].text;
        // Once: neither a further read nor a save says it again.
        ASSERT_TRUE(ReadFileBytes(t / "b.txt", bytes, &error)) << error;
        ASSERT_TRUE(WriteFileAtomic(t / "a.txt", "newest", &error)) << error;
        EXPECT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ReadWhole(t / "b.txt"), "newest");
        EXPECT_TRUE(ReadWhole(kept[0]) == kOld);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(t.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "a.txt.kept-before-save", "b.txt", "c.txt",
                                                   "source.txt"}));
    }
}
