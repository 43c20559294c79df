// Every save helper stopped at every step that changes the file system, as a kill would stop it,
// for a file with one name, with two, and of another owner; what is left is checked from the
// file system alone.
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "platform/save_steps.h"
#include "tests/support/save_rule.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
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

namespace {

// Makes `name` (with "other name" as its second name) hold the old content, and cuts a save of the new
// content into it half way through its write in place; false when no stop lands there.
bool CutHalfWay(const TempDir& t, const std::string& name) {
    for (int stopAt = 1; stopAt < 100; ++stopAt) {
        const std::string path = t.Write(name, kOld);
        const std::string second = t / "other name";
        unlink(second.c_str());
        if (link(path.c_str(), second.c_str()) != 0) return false;
        const pid_t child = fork();
        if (child == 0) {
            int steps = 0;
            SetSaveStepHook([&](SaveStep, const std::string&, const std::string&) {
                if (++steps == stopAt) _exit(0);
                return 0;
            });
            _exit(WriteFileAtomic(path, kNew) ? 1 : 2);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        if (ReadWhole(path) != kOld) return true;
        for (const auto& entry : std::filesystem::directory_iterator(t.Path()))
            if (const std::string left = entry.path().filename().string();
                left != name && left.starts_with(name.substr(0, 200)))
                std::filesystem::remove(entry.path());
    }
    return false;
}

std::vector<std::string> NamesIn(const TempDir& t) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(t.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Two files whose long names start alike: each keeps its own kept and in-progress names, so a cut
// save of the one is never named at a read of the other, nor cleared by a save of the other.
TEST(SaveCutShort, AKeptOrInProgressNameBelongsToOneFileOnly) {
    const std::string first = std::string(238, 'x') + std::string(12, 'A');
    const std::string second = std::string(238, 'x') + std::string(12, 'B');
    TempDir t;
    for (int number = 1; number <= 3; ++number) {
        EXPECT_NE(KeptName(t / first, number), KeptName(t / second, number));
        EXPECT_LE(KeptName(t / first, number).size() - t.Path().size() - 1, size_t{NAME_MAX});
    }
    EXPECT_NE(NameBeside(t / first, kSaveInProgress, 6), NameBeside(t / second, kSaveInProgress, 6));
    ASSERT_TRUE(CutHalfWay(t, first));
    t.Write(second, "second");
    const std::vector<std::string> left = NamesIn(t);
    FakeUi ui;
    std::string bytes, error;
    ASSERT_TRUE(ReadFileBytes(t / second, bytes, &error)) << error;
    ASSERT_TRUE(WriteFileAtomic(t / second, "second, saved", &error)) << error;
    EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
    EXPECT_EQ(NamesIn(t), left); // the first's kept and in-progress files stay
    ASSERT_TRUE(ReadFileBytes(t / first, bytes, &error)) << error;
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("'" + KeptName(t / first, 1) + "'"), std::string::npos);
}

// The user removed the first kept copy: the others are named all the same.
TEST(SaveCutShort, EveryKeptCopyIsNamed) {
    TempDir t;
    const std::string a = t.Write("a.txt", "now");
    for (const int number : {2, 4}) {
        std::ofstream(KeptName(a, number)) << "before " << number;
    }
    EXPECT_EQ(KeptBeforeSave(a), (std::vector<std::string>{KeptName(a, 2), KeptName(a, 4)}));
    FakeUi ui;
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(a, bytes));
    EXPECT_EQ(ui.shown.size(), 2u);
}

// A kept copy is named once; a new one at the same name (a later save cut short, after the user
// removed the first) is named again.
TEST(SaveCutShort, ANewKeptCopyAtANameNamedBeforeIsNamedAgain) {
    TempDir t;
    const std::string a = t.Write("a.txt", "now");
    const std::string kept = KeptName(a, 1);
    std::ofstream(kept) << "before the first cut";
    FakeUi ui;
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(a, bytes));
    ASSERT_TRUE(ReadFileBytes(a, bytes));
    EXPECT_EQ(ui.shown.size(), 1u);
    // Made while the first still stands, so that it is another file.
    std::ofstream(t / "newer") << "before the second cut";
    ASSERT_EQ(rename((t / "newer").c_str(), kept.c_str()), 0);
    ASSERT_TRUE(ReadFileBytes(a, bytes));
    ASSERT_TRUE(ReadFileBytes(a, bytes));
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_NE(ui.shown[1].text.find("'" + kept + "'"), std::string::npos) << ui.shown[1].text;
}

// Files saved together, cut after the old content got its kept name (a further name of the file)
// and before the new file took its place: the file holds its old content, and the kept name goes
// at the first read, so that no later read announces a cut of a save that came after.
TEST(SaveCutShort, ACutBeforeTheNewFileTookItsPlaceLeavesNoKeptName) {
    TempDir t;
    const std::string a = t.Write("a.txt", kOld);
    const pid_t child = fork();
    if (child == 0) {
        SetSaveStepHook([&](SaveStep step, const std::string&, const std::string& to) {
            if (step == SaveStep::Rename && to == a) _exit(0);
            return 0;
        });
        _exit(WriteFilesAtomic({{a, kNew}, {t / "c.txt", "new c"}}) ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(t.Exists("a.txt.kept-before-save")) << "no stop between the two steps";
    FakeUi ui;
    std::string bytes, error;
    ASSERT_TRUE(ReadFileBytes(a, bytes, &error)) << error;
    EXPECT_TRUE(bytes == kOld);
    EXPECT_FALSE(t.Exists("a.txt.kept-before-save"));
    ASSERT_TRUE(WriteFileAtomic(a, "newer", &error)) << error;
    ASSERT_TRUE(ReadFileBytes(a, bytes, &error)) << error;
    EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
    EXPECT_TRUE(KeptBeforeSave(a).empty());
}

// The notice says what the file itself may hold now, and names a file whose name is no UTF-8 as
// it is (a Windows-1252 name here).
TEST(SaveCutShort, TheNoticeSaysTheFileMayBePartNewAndNamesItAsItIs) {
    TempDir t;
    const std::string name = "caf\xE9 #4.txt";
    ASSERT_TRUE(CutHalfWay(t, name));
    FakeUi ui;
    std::string bytes, error;
    ASSERT_TRUE(ReadFileBytes(ProgramPath(t / name), bytes, &error)) << error;
    ASSERT_EQ(ui.shown.size(), 1u);
    const std::string& text = ui.shown[0].text;
    EXPECT_NE(text.find("'" + ProgramPath(t.Path()) + "/caf\xE9 #4.txt'"), std::string::npos) << text;
    EXPECT_NE(text.find("/caf\xE9 #4.txt.kept-before-save'"), std::string::npos) << text;
    EXPECT_NE(text.find("part of the new content and part of the old"), std::string::npos) << text;
}

// In a shared folder the kept copy belongs to the user who saved: the owner of the file, who
// reads it next, is told who may remove it.
TEST(SaveCutShort, InASharedFolderTheNoticeSaysWhoMayRemoveTheKeptCopy) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
    constexpr uid_t kSaver = 65534; // nobody
    TempDir t;
    chmod(t.Path().c_str(), 0755);
    const std::string shared = t.MakeFolder("shared");
    chmod(shared.c_str(), 01777);
    const std::string a = t.Write("shared/a.txt", "part new");
    const std::string kept = t.Write("shared/a.txt.kept-before-save", "old");
    ASSERT_EQ(chown(a.c_str(), kOtherOwner, kOtherOwner), 0);
    ASSERT_EQ(chown(kept.c_str(), kSaver, kSaver), 0);
    chmod(kept.c_str(), 0644);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kOtherOwner) != 0 || setuid(kOtherOwner) != 0) _exit(2);
        FakeUi ui;
        std::string bytes;
        if (!ReadFileBytes(a, bytes) || ui.shown.size() != 1) _exit(3);
        (void)!write(out[1], ui.shown[0].text.data(), ui.shown[0].text.size());
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(text.find("ask the user nobody, who saved it and owns it, to remove it"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(", and remove '"), std::string::npos) << text;
}

// What a save cut short left of its new content beside the file is gone after the next save of
// it, whichever helper saves: a move renames the file in place and writes no temporary file itself.
TEST(SaveCutShort, TheNextSaveRemovesWhatACutSaveLeftOfItsNewContent) {
    const std::vector<std::pair<const char*, std::function<bool(const TempDir&, std::string*)>>> saves = {
        {"WriteFileAtomic",
         [](const TempDir& t, std::string* e) { return WriteFileAtomic(t / "a.txt", "new", e); }},
        {"CopyFileAtomic",
         [](const TempDir& t, std::string* e) { return CopyFileAtomic(t / "source.txt", t / "a.txt", e); }},
        {"MoveFileAtomic",
         [](const TempDir& t, std::string* e) { return MoveFileAtomic(t / "source.txt", t / "a.txt", e); }},
    };
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        TempDir t;
        t.Write("a.txt", "old");
        t.Write("source.txt", "new");
        const std::string left = NameBeside(t / "a.txt", kSaveInProgress, 6) + "Ab12Cd";
        t.Write(std::filesystem::path(left).filename().string(), "part of an earlier new content");
        std::string error;
        ASSERT_TRUE(save(t, &error)) << error;
        EXPECT_EQ(t.Read("a.txt"), "new");
        EXPECT_FALSE(std::filesystem::exists(left));
    }
}
