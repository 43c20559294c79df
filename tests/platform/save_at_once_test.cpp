// Two programs save one file at the same moment, by one name or by two, with their steps slowed
// as on a slow disk: the saves run one after the other, or one refuses and changes nothing.
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "platform/save_steps.h"
#include "tests/support/other_program_save.h"
#include "tests/support/save_rule.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace testing_support;

namespace {

// Several pieces each, so that a write in place takes several steps.
const std::string kOld = std::string(100 * 1024, 'o') + "old end";
std::string ContentOf(int program) {
    return std::string(200 * 1024, static_cast<char>('A' + program)) + " end of " + std::to_string(program);
}

struct Helper {
    const char* name;
    // Program `program` saves its content into `path`; the folder holds source<program>.txt with it.
    std::function<bool(const TempDir&, int program, const std::string& path, std::string*)> save;
};

const std::vector<Helper>& Helpers() {
    static const std::vector<Helper> helpers = {
        {"WriteFileAtomic", [](const TempDir&, int p, const std::string& path,
                               std::string* e) { return WriteFileAtomic(path, ContentOf(p), e); }},
        {"WriteFilesAtomic",
         [](const TempDir&, int p, const std::string& path, std::string* e) {
             const std::string bytes = ContentOf(p);
             return WriteFilesAtomic({{path, bytes}}, e);
         }},
        {"CopyFileAtomic",
         [](const TempDir& t, int p, const std::string& path, std::string* e) {
             return CopyFileAtomic(t / ("source" + std::to_string(p) + ".txt"), path, e);
         }},
        {"MoveFileAtomic",
         [](const TempDir& t, int p, const std::string& path, std::string* e) {
             return MoveFileAtomic(t / ("source" + std::to_string(p) + ".txt"), path, e);
         }},
    };
    return helpers;
}

// a.txt with the old content, and b.txt as its second name where `twoNames`.
void Prepare(const TempDir& t, bool twoNames) {
    t.Write("a.txt", kOld);
    for (int p = 0; p < 2; ++p) t.Write("source" + std::to_string(p) + ".txt", ContentOf(p));
    if (twoNames) {
        EXPECT_EQ(link((t / "a.txt").c_str(), (t / "b.txt").c_str()), 0);
    }
}

int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How far two saving programs have come, in memory both see.
struct Pacing {
    std::atomic<int> written[2] = {0, 0}; // the pieces each program began to write into the file itself
    std::atomic<int> firstLanded = 0;     // the first program's first piece is in the file
    std::atomic<int> secondDone = 0;      // the second program wrote all its pieces
};

// Waits until `flag` is set, or a while: the other program may be held by the lock.
void WaitUntil(const std::atomic<int>& flag) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (flag == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The names in the folder other than the files the test made.
std::vector<std::string> Others(const TempDir& t) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(t.Path())) {
        const std::string name = entry.path().filename().string();
        if (name != "a.txt" && name != "b.txt" && !name.starts_with("source")) names.push_back(name);
    }
    return names;
}

} // namespace

TEST(SaveAtOnce, TwoSavesOfOneFileRunOneAfterTheOther) {
    for (const Helper& helper : Helpers())
        for (const bool twoNames : {false, true}) {
            SCOPED_TRACE(std::string(helper.name) + (twoNames ? ", two names" : ", one name"));
            TempDir t;
            Prepare(t, twoNames);
            int start[2];
            ASSERT_EQ(pipe(start), 0);
            // Seen by both programs: how far each has come in writing into the file itself.
            auto* shared = static_cast<Pacing*>(
                mmap(nullptr, sizeof(Pacing), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
            ASSERT_NE(shared, MAP_FAILED);
            new (shared) Pacing{};
            pid_t children[2];
            for (int p = 0; p < 2; ++p) {
                children[p] = fork();
                if (children[p] == 0) {
                    close(start[1]);
                    char go = 0;
                    (void)read(start[0], &go, 1);
                    // Into the file itself, unordered, the pieces would land as the first program's
                    // first piece, then all of the second program's, then the rest of the first's:
                    // the file would begin with the second's bytes and end with the first's. Each
                    // program waits for the other's piece only so long: the lock makes one save wait
                    // for the other's end, which the pacing must not stop. Every other step takes a
                    // while, as on a slow disk.
                    SetSaveStepHook(
                        [&t, p, shared](SaveStep step, const std::string& path, const std::string&) {
                            const bool intoFile =
                                step == SaveStep::Write && (path == t / "a.txt" || path == t / "b.txt");
                            if (!intoFile) {
                                if (p == 1 && shared->written[1] > 0) shared->secondDone = 1;
                                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                                return 0;
                            }
                            const int piece = shared->written[p]++;
                            if (p == 0 && piece == 1) { // the first piece is in the file now
                                shared->firstLanded = 1;
                                WaitUntil(shared->secondDone);
                            }
                            if (p == 1 && piece == 0) WaitUntil(shared->firstLanded);
                            return 0;
                        });
                    FakeUi ui;
                    std::string error;
                    // The second program saves through the second name where there is one.
                    const bool saved =
                        helper.save(t, p, t / (p == 1 && twoNames ? "b.txt" : "a.txt"), &error);
                    // A notice of a cut save would be false: none was cut.
                    _exit(!ui.shown.empty() ? 3 : saved ? 1 : 2);
                }
            }
            close(start[0]);
            close(start[1]); // both begin
            // Meanwhile a reader never takes a live save's kept content for the leftover of a cut.
            bool keptSeen = false;
            int done = 0;
            int ended[2] = {-1, -1};
            while (done < 2) {
                keptSeen = keptSeen || !KeptBeforeSave(t / "a.txt").empty();
                for (int p = 0; p < 2; ++p) {
                    int status = 0;
                    if (ended[p] < 0 && waitpid(children[p], &status, WNOHANG) == children[p]) {
                        ended[p] = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
                        ++done;
                    }
                }
            }
            EXPECT_FALSE(keptSeen);
            munmap(shared, sizeof(Pacing));
            // Both saves landed, one after the other: the file holds one of them whole.
            EXPECT_EQ(ended[0], 1);
            EXPECT_EQ(ended[1], 1);
            const std::string now = ReadWhole(t / "a.txt");
            EXPECT_TRUE(now == ContentOf(0) || now == ContentOf(1)) << "a mix of " << now.size() << " bytes";
            if (twoNames) {
                EXPECT_TRUE(ReadWhole(t / "b.txt") == now);
            }
            EXPECT_EQ(Others(t), std::vector<std::string>{});
        }
}

namespace {

// Another program's save of a.txt, held in its middle (the write into the file, or the step that
// puts the new file in place) until released.
class HeldSave {
  public:
    HeldSave(const TempDir& t, const Helper& helper) {
        EXPECT_EQ(pipe(inside_), 0);
        EXPECT_EQ(pipe(release_), 0);
        child_ = fork();
        if (child_ == 0) {
            SetSaveStepHook([&](SaveStep step, const std::string& path, const std::string& to) {
                static bool held = false;
                const bool target = path == t / "a.txt" || to == t / "a.txt";
                if (!held && target && (step == SaveStep::Write || step == SaveStep::Rename)) {
                    held = true;
                    char c = 1;
                    (void)write(inside_[1], &c, 1);
                    (void)read(release_[0], &c, 1);
                }
                return 0;
            });
            std::string error;
            _exit(helper.save(t, 0, t / "a.txt", &error) ? 1 : 2);
        }
        char c = 0;
        EXPECT_EQ(read(inside_[0], &c, 1), 1);
    }
    void Release() {
        const char c = 1;
        (void)write(release_[1], &c, 1);
    }
    // Whether the held save landed.
    bool Landed() {
        Release();
        return child_ > 0 && WaitFor(std::exchange(child_, -1)) == 1;
    }
    ~HeldSave() {
        if (child_ > 0) Landed();
        for (int fd : {inside_[0], inside_[1], release_[0], release_[1]}) close(fd);
    }

  private:
    int inside_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
};

} // namespace

// A save that another program's save outlasts refuses, changes nothing, and says why; the other
// save ends as it would alone. Its live kept content is named by no read meanwhile.
TEST(SaveAtOnce, ASaveThatCannotWaitForTheOtherRefusesAndChangesNothing) {
    for (const Helper& helper : Helpers())
        for (const bool twoNames : {false, true}) {
            SCOPED_TRACE(std::string(helper.name) + (twoNames ? ", two names" : ", one name"));
            TempDir t;
            Prepare(t, twoNames);
            HeldSave other(t, helper);
            const auto limit = SetSaveWaitLimit(std::chrono::milliseconds(300));
            std::string error;
            {
                FakeUi ui;
                std::string bytes;
                EXPECT_TRUE(KeptBeforeSave(t / "a.txt").empty());
                // A save that puts a new file in place makes no read wait; one that writes into the
                // file makes it wait, and the read says why when the save outlasts the wait.
                const bool read = ReadFileBytes(t / "a.txt", bytes, &error);
                EXPECT_EQ(read, !twoNames) << error;
                if (read) {
                    EXPECT_TRUE(bytes == kOld);
                } else {
                    EXPECT_NE(error.find("writing into it"), std::string::npos) << error;
                }
                EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
                error.clear();
                EXPECT_FALSE(helper.save(t, 1, t / (twoNames ? "b.txt" : "a.txt"), &error));
            }
            SetSaveWaitLimit(limit);
            EXPECT_NE(error.find("another program is saving it"), std::string::npos) << error;
            EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
            EXPECT_TRUE(other.Landed());
            EXPECT_TRUE(ReadWhole(t / "a.txt") == ContentOf(0));
            if (twoNames) {
                EXPECT_TRUE(ReadWhole(t / "b.txt") == ContentOf(0));
            }
            EXPECT_EQ(Others(t), std::vector<std::string>{});
        }
}

// A reader finds a kept name, then a save that runs ends and takes it along before the reader looks
// closer: that name was the live save's, never the leftover of a cut one. A name that stays, held by
// no save, is one.
TEST(SaveAtOnce, AKeptNameThatWentWithItsSaveIsNoLeftover) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const std::string& kept)> meanwhile;
        bool live;
    };
    const std::vector<Case> cases = {
        {"removed by its save", [](const TempDir&, const std::string& kept) { unlink(kept.c_str()); }, true},
        {"removed, and another file put at its name",
         [](const TempDir& t, const std::string& kept) {
             unlink(kept.c_str());
             t.Write(std::filesystem::path(kept).filename().string(), "another");
         },
         true},
        {"left as it was", [](const TempDir&, const std::string&) {}, false},
    };
    for (const Case& c : cases) {
        TempDir t;
        t.Write("a.txt", "new");
        const std::string kept = KeptName(t / "a.txt", 1);
        t.Write(std::filesystem::path(kept).filename().string(), "old");
        struct stat seen {};
        ASSERT_EQ(lstat(kept.c_str(), &seen), 0);
        c.meanwhile(t, kept);
        EXPECT_EQ(detail::HeldBySave(kept, seen), c.live) << c.what;
    }
}

namespace {

// Reads the whole file as each of the reads does; false when it cannot.
struct Reading {
    const char* name;
    std::function<bool(const std::string& path, std::string& bytes)> read;
};

bool ReadAll(int fd, std::string& bytes) {
    if (fd < 0) return false;
    bytes.clear();
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

const std::vector<Reading>& Readings() {
    static const std::vector<Reading> readings = {
        {"ReadFileBytes",
         [](const std::string& path, std::string& bytes) { return ReadFileBytes(path, bytes); }},
        {"ReadFileStart",
         [](const std::string& path, std::string& bytes) {
             uint64_t length = 0;
             return ReadFileStart(path, 1 << 20, bytes, length);
         }},
        {"OpenToRead",
         [](const std::string& path, std::string& bytes) { return ReadAll(OpenToRead(path), bytes); }},
        {"OpenToReadIn",
         [](const std::string& path, std::string& bytes) {
             const std::filesystem::path file(path);
             const int folder = open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
             const bool read = ReadAll(OpenToReadIn(folder, file.filename().string(), path), bytes);
             close(folder);
             return read;
         }},
        {"StreamToRead",
         [](const std::string& path, std::string& bytes) {
             ReadStream in = StreamToRead(path);
             if (!in) return false;
             bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
             return !in.bad();
         }},
    };
    return readings;
}

// A record lock that another program takes of a whole file for its own reasons, as an office suite
// does on the documents it has open.
struct RecordLock {
    const char* name;
    std::function<bool(int fd)> take;
    int flockHow = 0; // and an flock of the file (LOCK_SH, LOCK_EX), where not 0
};

const std::vector<RecordLock>& RecordLocks() {
    const auto whole = [](short type, int command) {
        return [type, command](int fd) {
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            return fcntl(fd, command, &lock) == 0;
        };
    };
    static const std::vector<RecordLock> locks = {
        {"a write lock of the whole file", whole(F_WRLCK, F_SETLK)},
        {"a read lock of the whole file", whole(F_RDLCK, F_SETLK)},
        {"lockf", [](int fd) { return lockf(fd, F_TLOCK, 0) == 0; }},
        {"a write lock of its open file", whole(F_WRLCK, F_OFD_SETLK)},
    };
    return locks;
}

// The same, and other programs' locks of every kind together: a record lock and an flock, or an
// flock alone.
const std::vector<RecordLock>& OthersLocks() {
    static const std::vector<RecordLock> locks = [] {
        std::vector<RecordLock> all = RecordLocks();
        const auto whole = [](short type) {
            return [type](int fd) {
                struct flock lock {};
                lock.l_type = type;
                lock.l_whence = SEEK_SET;
                return fcntl(fd, F_SETLK, &lock) == 0;
            };
        };
        all.push_back({"a write lock of the whole file and an exclusive flock", whole(F_WRLCK), LOCK_EX});
        all.push_back({"a read lock of the whole file and an exclusive flock", whole(F_RDLCK), LOCK_EX});
        all.push_back({"a write lock of the whole file and a shared flock", whole(F_WRLCK), LOCK_SH});
        all.push_back({"an exclusive flock", [](int) { return true; }, LOCK_EX});
        return all;
    }();
    return locks;
}

// Another program that holds `lock` of the file `path` until it ends.
std::unique_ptr<HeldLock> HoldRecordLock(const std::string& path, const RecordLock& lock) {
    return std::make_unique<HeldLock>([path, &lock](std::function<void()>&) {
        const int fd = open(path.c_str(), O_RDWR);
        return fd >= 0 && lock.take(fd) && (lock.flockHow == 0 || flock(fd, lock.flockHow) == 0);
    });
}

// Saves ContentOf(0) into a.txt, which has b.txt as its second name, in a child that stops in the
// middle of its write into the file (one piece written) and tells through `inside`; it goes on
// once `release` gives a byte or closes.
pid_t SaveStoppedHalfWay(const TempDir& t, int inside, int release) {
    const pid_t child = fork();
    if (child == 0) {
        SetSaveStepHook([&t, inside, release, writes = std::make_shared<int>(0)](
                            SaveStep step, const std::string& path, const std::string&) {
            if (step == SaveStep::Write && path == t / "a.txt" && ++*writes == 2) {
                char c = 1;
                (void)write(inside, &c, 1);
                (void)read(release, &c, 1);
            }
            return 0;
        });
        _exit(WriteFileAtomic(t / "a.txt", ContentOf(0)) ? 1 : 2);
    }
    return child;
}

} // namespace

// Another program reads a file by its second name while a save writes into it: every read waits
// for the save and gets its content whole, or says that the file is being written into, never a
// mix. A read that began first holds the save off until it ends. So also while a third program
// holds a record lock of the file for its own reasons.
TEST(SaveAtOnce, AReadNeverSeesAFileThatASaveWritesInto) {
    for (int other = -1; other < static_cast<int>(RecordLocks().size()); ++other) {
        SCOPED_TRACE(other < 0 ? "no other lock" : RecordLocks()[other].name);
        for (const Reading& reading : Readings()) {
            SCOPED_TRACE(reading.name);
            TempDir t;
            Prepare(t, true);
            const auto third = other < 0 ? nullptr : HoldRecordLock(t / "a.txt", RecordLocks()[other]);
            const std::string second = t / "b.txt";
            for (const bool outlasts : {false, true}) {
                int inside[2], release[2];
                ASSERT_EQ(pipe(inside), 0);
                ASSERT_EQ(pipe(release), 0);
                const std::string before = ReadWhole(second);
                const pid_t child = SaveStoppedHalfWay(t, inside[1], release[0]);
                char c = 0;
                ASSERT_EQ(read(inside[0], &c, 1), 1);
                std::string bytes;
                if (outlasts) {
                    const auto limit = SetSaveWaitLimit(std::chrono::milliseconds(100));
                    EXPECT_FALSE(reading.read(second, bytes));
                    SetSaveWaitLimit(limit);
                    if (std::string("ReadFileBytes") == reading.name) {
                        std::string error;
                        SetSaveWaitLimit(std::chrono::milliseconds(0));
                        EXPECT_FALSE(ReadFileBytes(second, bytes, &error));
                        SetSaveWaitLimit(limit);
                        EXPECT_NE(error.find("another program is writing into it"), std::string::npos)
                            << error;
                    }
                    (void)write(release[1], &c, 1);
                } else {
                    // The save goes on a moment later, while the read waits.
                    std::thread later([&] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        (void)write(release[1], &c, 1);
                    });
                    const bool read = reading.read(second, bytes);
                    later.join();
                    EXPECT_TRUE(read);
                    EXPECT_TRUE(bytes == ContentOf(0))
                        << "a read of " << bytes.size() << " bytes, "
                        << (bytes == before ? "the old content" : "not the new one");
                }
                EXPECT_EQ(WaitFor(child), 1);
                EXPECT_TRUE(ReadWhole(second) == ContentOf(0));
                for (int fd : {inside[0], inside[1], release[0], release[1]}) close(fd);
                t.Write("a.txt", kOld); // in place: b.txt stays its second name
            }
        }
        // A read that holds the file open makes a save into it wait; past the wait the save refuses
        // and changes nothing.
        TempDir t;
        Prepare(t, true);
        const auto third = other < 0 ? nullptr : HoldRecordLock(t / "a.txt", RecordLocks()[other]);
        const int held = OpenToRead(t / "b.txt");
        ASSERT_GE(held, 0);
        const pid_t refused = fork();
        if (refused == 0) {
            SetSaveWaitLimit(std::chrono::milliseconds(100));
            std::string error;
            const bool saved = WriteFileAtomic(t / "a.txt", ContentOf(0), &error);
            // Its reason names a reader: one of these programs, or, under another program's lock
            // that excludes every other, a shared lock as a reader takes it.
            _exit(saved ? 1 : error.find("read") != std::string::npos ? 2 : 3);
        }
        EXPECT_EQ(WaitFor(refused), 2);
        EXPECT_TRUE(ReadWhole(t / "b.txt") == kOld);
        EXPECT_EQ(Others(t), std::vector<std::string>{});
        close(held);
        EXPECT_TRUE(WriteFileAtomic(t / "a.txt", ContentOf(1)));
        EXPECT_TRUE(ReadWhole(t / "b.txt") == ContentOf(1));
    }
}

namespace {

// Sets the limit of an unattended wait for a test's time.
class WaitLimit {
  public:
    explicit WaitLimit(std::chrono::milliseconds limit) : previous_(SetSaveWaitLimit(limit)) {}
    ~WaitLimit() { SetSaveWaitLimit(previous_); }

  private:
    std::chrono::milliseconds previous_;
};

// Every read helper reads a.txt whole, by each of its names, on this thread and on a worker, with
// the old content.
void ExpectReadsAtOnce(const TempDir& t, bool twoNames) {
    for (const Reading& reading : Readings())
        for (const std::string& name : {std::string("a.txt"), std::string(twoNames ? "b.txt" : "a.txt")}) {
            std::string bytes;
            EXPECT_TRUE(reading.read(t / name, bytes)) << reading.name;
            EXPECT_TRUE(bytes == kOld) << reading.name;
            std::thread([&] {
                EXPECT_TRUE(reading.read(t / name, bytes)) << reading.name << " on a worker";
                EXPECT_TRUE(bytes == kOld) << reading.name << " on a worker";
            }).join();
        }
}

} // namespace

// A record lock that another program holds on a file for its own reasons makes no read of it wait
// or fail, nor a save of it, into the file or by a new file put in place: a group-writable file
// (as under umask 002), one with a second name, one of another user's. Nothing is shown. No read
// waits either where that program holds an flock of the file too, or only an flock.
TEST(SaveAtOnce, AnotherProgramsRecordLockMakesNoReadOrSaveWait) {
    for (const RecordLock& lock : OthersLocks())
        for (const bool twoNames : {false, true}) {
            SCOPED_TRACE(std::string(lock.name) + (twoNames ? ", two names" : ", group-writable"));
            TempDir t;
            Prepare(t, twoNames);
            ASSERT_EQ(chmod((t / "a.txt").c_str(), 0664), 0);
            const auto other = HoldRecordLock(t / "a.txt", lock);
            const WaitLimit limit(std::chrono::milliseconds(1500));
            FakeUi ui;
            ExpectReadsAtOnce(t, twoNames);
            EXPECT_TRUE(ui.waits.empty()) << ui.waits[0];
            // Another program's flock makes a save wait (a save never writes over a file another
            // program holds so): a record lock alone here.
            if (lock.flockHow != 0) continue;
            std::string error;
            EXPECT_TRUE(WriteFileAtomic(t / (twoNames ? "b.txt" : "a.txt"), ContentOf(1), &error)) << error;
            EXPECT_TRUE(ReadWhole(t / "a.txt") == ContentOf(1));
            EXPECT_TRUE(ui.waits.empty()) << ui.waits[0];
            EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
            EXPECT_EQ(Others(t), std::vector<std::string>{});
        }
}

// A save that meets another program's save shows that it waits, and for what; the user may stop
// it, and the file is then as it was. Let run, it saves once the other save has finished.
TEST(SaveAtOnce, AWaitForAnotherSaveShowsItselfAndCanBeStopped) {
    for (const Helper& helper : Helpers())
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(std::string(helper.name) + (stop ? ", stopped" : ", let run"));
            TempDir t;
            Prepare(t, false);
            HeldSave other(t, helper);
            FakeUi ui;
            ui.waitAnswers.push_back(stop ? FakeUi::WaitAnswer::Stop : FakeUi::WaitAnswer::LetRun);
            // The other save finishes while the wait is shown.
            std::thread finish;
            if (!stop)
                finish = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    other.Release();
                });
            std::string error;
            const bool saved = helper.save(t, 1, t / "a.txt", &error);
            if (finish.joinable()) finish.join();
            ASSERT_EQ(ui.waits.size(), 1u);
            EXPECT_EQ(ui.waits[0], "Waiting to save '" + t / "a.txt" +
                                       "': another program is saving it.\n\nThe save goes on as soon as that "
                                       "save has finished. Stop leaves the file as it is.");
            EXPECT_TRUE(other.Landed());
            if (stop) {
                EXPECT_FALSE(saved);
                EXPECT_EQ(error, "Cannot write '" + t / "a.txt" +
                                     "': the save was stopped while another program was saving it. The file "
                                     "is as it was.");
                EXPECT_TRUE(ReadWhole(t / "a.txt") == ContentOf(0));
            } else {
                EXPECT_TRUE(saved) << error;
                EXPECT_TRUE(ReadWhole(t / "a.txt") == ContentOf(1));
            }
            EXPECT_EQ(Others(t), std::vector<std::string>{});
            EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
        }
}

// A lock is named for what is known of it, never as a save that may not be one: a reader's shared
// lock, a lock of another program (or user) whose purpose nothing tells, and a save only where
// its signs show one, with its user where that is another. On a worker thread the save waits
// without a window, up to its limit.
TEST(SaveAtOnce, ALockIsNamedForWhatIsKnownOfIt) {
    struct Case {
        const char* what;
        int how;
        bool worker;
        std::string holder; // after the file's name
        std::string release;
        std::optional<uid_t> signOwner;
    };
    const std::string shared = "another program holds a shared lock on it, as one that reads it does";
    const std::string lock = "another program holds a lock on it";
    std::vector<Case> cases = {
        {"a shared lock", LOCK_SH, false, shared, "that program has let go of it", {}},
        {"a lock", LOCK_EX, false, lock, "that program has let go of it", {}},
        {"a lock, met on a worker thread", LOCK_EX, true, lock, "that program has let go of it", {}},
    };
    // Only the system's administrator can give a file to another user.
    const struct passwd* other = getpwnam("nobody");
    if (geteuid() == 0 && other != nullptr)
        cases.push_back({"a save of another user", LOCK_EX, false,
                         std::string("a program of the user ") + other->pw_name + " is saving it",
                         "that save has finished", other->pw_uid});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        t.Write("a.txt", kOld);
        const HeldLock held(t / "a.txt", c.how, c.signOwner);
        const WaitLimit limit(std::chrono::milliseconds(800));
        FakeUi ui;
        std::string error;
        bool saved = true;
        if (c.worker)
            std::thread([&] { saved = WriteFileAtomic(t / "a.txt", "new", &error); }).join();
        else
            saved = WriteFileAtomic(t / "a.txt", "new", &error);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, "Cannot write '" + t / "a.txt" + "': " + c.holder +
                             ". The file is left as it is; save again once " + c.release + ".");
        if (c.worker) {
            EXPECT_TRUE(ui.waits.empty());
        } else {
            ASSERT_EQ(ui.waits.size(), 1u);
            EXPECT_EQ(ui.waits[0], "Waiting to save '" + t / "a.txt" + "': " + c.holder +
                                       ".\n\nThe save goes on as soon as " + c.release +
                                       ". Stop leaves the file as it is.");
        }
        EXPECT_TRUE(ReadWhole(t / "a.txt") == kOld);
        EXPECT_EQ(Others(t).size(), c.signOwner ? 1u : 0u);
    }
}

// What refuses a save without its lock (a read-only file, a folder, no folder) is said at once,
// also while another program holds the lock of the file (or of another file of the same save):
// no wait is shown, and the reason is the real one.
TEST(SaveAtOnce, AReasonThatNeedsNoLockComesBeforeAnyWait) {
    TempDir t;
    const std::string readOnly = t.Write("ro.txt", "old");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string held = t.Write("held.txt", "held");
    const std::string source = t.Write("source.txt", "new");
    t.MakeFolder("folder");
    const std::string refusal = "Cannot write '" + readOnly + "': the file is read-only";
    struct Case {
        std::string what;
        std::function<bool(std::string&)> save;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"WriteFileAtomic", [&](std::string& e) { return WriteFileAtomic(readOnly, "new", &e); }, refusal},
        {"WriteWorkFile", [&](std::string& e) { return WriteWorkFile(readOnly, "new", &e); }, refusal},
        {"CopyFileAtomic", [&](std::string& e) { return CopyFileAtomic(source, readOnly, &e); }, refusal},
        {"CopyFileToNameOnly", [&](std::string& e) { return CopyFileToNameOnly(source, readOnly, true, &e); },
         refusal},
        {"MoveFileAtomic", [&](std::string& e) { return MoveFileAtomic(source, readOnly, &e); }, refusal},
        {"ReplaceWithFinished", [&](std::string& e) { return ReplaceWithFinished(source, readOnly, &e); },
         refusal},
        {"WriteFilesAtomic, a read-only file after a held one",
         [&](std::string& e) {
             return WriteFilesAtomic({{held, "new"}, {readOnly, "new"}}, &e);
         },
         refusal},
        {"WriteFilesAtomic, a folder after a held one",
         [&](std::string& e) {
             return WriteFilesAtomic({{held, "new"}, {t / "folder", "new"}}, &e);
         },
         "'" + t / "folder" + "' is a folder"},
        {"WriteFilesAtomic, no folder after a held one",
         [&](std::string& e) {
             return WriteFilesAtomic({{held, "new"}, {t / "none/a.txt", "new"}}, &e);
         },
         "Cannot write '" + t / "none/a.txt" + "': its folder does not exist"},
    };
    // Both held by another program: a save that waited first would wait long, and then name the lock.
    const HeldLock heldReadOnly(readOnly, LOCK_EX);
    const HeldLock heldOther(held, LOCK_EX);
    const WaitLimit limit(std::chrono::seconds(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUi ui;
        ui.waitIsFault = true;
        std::string error;
        EXPECT_FALSE(c.save(error));
        EXPECT_TRUE(error.starts_with(c.reason)) << error;
        EXPECT_EQ(t.Read("ro.txt"), "old");
        EXPECT_EQ(t.Read("held.txt"), "held");
        EXPECT_EQ(t.Read("source.txt"), "new");
    }
}

// Another program (one that takes no lock) puts a new file under the name while a save holds the
// file it locked: the save never lands in that new file on what it found out about the old one. A
// save of one file takes the new file's lock and saves it as it saves any file: through every name
// of it, and a read-only one is refused. A save of several files refuses, and changes nothing.
TEST(SaveAtOnce, ANameGivenAnotherFileWhileTheSaveHoldsTheOldGetsNothingUnchecked) {
    struct Swap {
        const char* what;
        bool before;   // a.txt stood before the save
        bool readOnly; // the new file is read-only; else it has b.txt as its second name
    };
    const Swap swaps[] = {
        {"a new file with a second name", true, false},
        {"a new file with a second name, where none stood", false, false},
        {"a read-only new file", true, true},
    };
    const std::string theirs = "theirs";
    for (const Helper& helper : Helpers())
        for (const Swap& swap : swaps) {
            SCOPED_TRACE(std::string(helper.name) + ", " + swap.what);
            const bool relocks =
                helper.name == std::string("WriteFileAtomic") || helper.name == std::string("CopyFileAtomic");
            TempDir t;
            Prepare(t, false);
            if (!swap.before) {
                ASSERT_EQ(unlink((t / "a.txt").c_str()), 0);
            }
            int swapNow[2], swapped[2];
            ASSERT_EQ(pipe(swapNow), 0);
            ASSERT_EQ(pipe(swapped), 0);
            const pid_t other = fork();
            if (other == 0) {
                char c = 0;
                if (read(swapNow[0], &c, 1) != 1) _exit(1);
                const std::string made = t / "source-made.txt";
                std::FILE* out = std::fopen(made.c_str(), "wb");
                const bool ok = out && std::fputs(theirs.c_str(), out) >= 0 && std::fclose(out) == 0 &&
                                (swap.readOnly ? chmod(made.c_str(), 0444) == 0
                                               : link(made.c_str(), (t / "b.txt").c_str()) == 0) &&
                                rename(made.c_str(), (t / "a.txt").c_str()) == 0;
                c = ok ? 1 : 0;
                (void)write(swapped[1], &c, 1);
                _exit(0);
            }
            // At the save's first step: its lock is held, and what it found out is decided.
            bool asked = false;
            SetSaveStepHook([&](SaveStep, const std::string&, const std::string&) {
                if (!asked) {
                    asked = true;
                    char c = 1;
                    EXPECT_EQ(write(swapNow[1], &c, 1), 1);
                    EXPECT_EQ(read(swapped[0], &c, 1), 1);
                    EXPECT_EQ(c, 1) << "the other program could not put its file in place";
                }
                return 0;
            });
            std::string error;
            const bool saved = helper.save(t, 0, t / "a.txt", &error);
            SetSaveStepHook({});
            EXPECT_EQ(WaitFor(other), 0);
            EXPECT_TRUE(asked);
            if (relocks && !swap.readOnly) {
                EXPECT_TRUE(saved) << error;
                EXPECT_TRUE(ReadWhole(t / "a.txt") == ContentOf(0));
                EXPECT_TRUE(ReadWhole(t / "b.txt") == ContentOf(0)) << "its second name keeps the old";
            } else {
                EXPECT_FALSE(saved);
                EXPECT_TRUE(ReadWhole(t / "a.txt") == theirs);
                if (relocks) {
                    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
                } else {
                    EXPECT_NE(error.find("put a new file under its name"), std::string::npos) << error;
                }
            }
            std::vector<std::string> left = Others(t);
            EXPECT_EQ(left, std::vector<std::string>{});
            for (int fd : {swapNow[0], swapNow[1], swapped[0], swapped[1]}) close(fd);
        }
}

// Reads of a file that a save writes into, by a symbolic link to it and by its one name where it
// is another user's: each waits for the save and gets its content whole, never a mix.
TEST(SaveAtOnce, AReadByALinkOrOfAnotherUsersFileWaitsForTheSaveInto) {
    for (const bool byLink : {true, false})
        for (const Reading& reading : Readings()) {
            SCOPED_TRACE(std::string(reading.name) + (byLink ? ", by a link" : ", another user's file"));
            // Only root can give the file to another user.
            if (!byLink && geteuid() != 0) continue;
            TempDir t;
            Prepare(t, byLink);
            std::string name = t / "a.txt";
            if (byLink) {
                name = t / "link.txt";
                ASSERT_EQ(symlink("a.txt", name.c_str()), 0);
            } else {
                ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
            }
            int inside[2], release[2];
            ASSERT_EQ(pipe(inside), 0);
            ASSERT_EQ(pipe(release), 0);
            const pid_t child = SaveStoppedHalfWay(t, inside[1], release[0]);
            char c = 0;
            ASSERT_EQ(read(inside[0], &c, 1), 1);
            std::thread later([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                (void)write(release[1], &c, 1);
            });
            std::string bytes;
            const bool read = reading.read(name, bytes);
            later.join();
            EXPECT_TRUE(read);
            EXPECT_TRUE(bytes == ContentOf(0)) << "a read of " << bytes.size() << " bytes";
            EXPECT_EQ(WaitFor(child), 1);
            struct stat st {};
            ASSERT_EQ(stat((t / "a.txt").c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, byLink ? geteuid() : 65534u) << "written into";
        }
}

// A save of several looks at its files once it holds the lock of every one: another program's save
// of one that lands while it waits is what it reads, and is never written over unseen. Names of one
// file give that file under each name and are written once; a file given no content stays as it is;
// names of one file given different contents, or a decision against the save, change nothing.
TEST(SaveAtOnce, ASaveOfSeveralDecidesOnTheFilesItsLocksHold) {
    const auto Sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    TempDir t;
    const std::vector<std::string> paths = {t / "a.txt", t / "b.txt", t / "a2.txt", t / "c.txt"};
    const auto prepare = [&] {
        for (const std::string& path : paths) std::filesystem::remove(path);
        t.Write("a.txt", "a");
        t.Write("b.txt", "b");
        t.Write("c.txt", "c");
        EXPECT_EQ(link(paths[0].c_str(), paths[2].c_str()), 0);
    };
    // Each file's content as read, with `mine` added, but for c.txt, which stays.
    const auto adding = [](std::vector<std::string>& seen, std::string mine, std::string alsoMine) {
        return [&seen, mine, alsoMine](std::span<const LockedFile> files,
                                       std::vector<std::optional<std::string>>& bytes, std::string*) {
            for (size_t k = 0; k < files.size(); ++k) {
                std::string text;
                EXPECT_TRUE(files[k].Read(text));
                seen.push_back(text);
                if (k != 3) bytes[k] = text + (k == 2 ? alsoMine : mine);
            }
            return true;
        };
    };
    {
        SCOPED_TRACE("another program's save lands while the save waits");
        prepare();
        struct stat before {};
        ASSERT_EQ(stat(paths[3].c_str(), &before), 0);
        std::vector<std::string> seen;
        OtherProgramSave other(paths[1], "theirs");
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        std::string error;
        EXPECT_EQ(WriteFilesDecided(paths, adding(seen, "+mine", "+mine"), &error), SaveResult::Written)
            << error;
        ASSERT_TRUE(other.Landed());
        EXPECT_EQ(seen, (std::vector<std::string>{"a", "theirs", "a", "c"}));
        EXPECT_EQ(t.Read("a.txt"), "a+mine");
        EXPECT_EQ(t.Read("a2.txt"), "a+mine");
        EXPECT_EQ(t.Read("b.txt"), "theirs+mine");
        struct stat after {};
        ASSERT_EQ(stat(paths[3].c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "c.txt was written";
        EXPECT_EQ(Sorted(Others(t)), (std::vector<std::string>{"a2.txt", "c.txt"}));
    }
    {
        SCOPED_TRACE("two names of one file given two contents");
        prepare();
        std::vector<std::string> seen;
        std::string error;
        EXPECT_EQ(WriteFilesDecided(paths, adding(seen, "+one", "+two"), &error), SaveResult::Failed);
        EXPECT_NE(error.find("'" + paths[0] + "' and '" + paths[2] + "': they name one file"),
                  std::string::npos)
            << error;
        for (const auto& [name, content] : {std::pair{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}})
            EXPECT_EQ(t.Read(name), content);
        EXPECT_EQ(Sorted(Others(t)), (std::vector<std::string>{"a2.txt", "c.txt"}));
    }
    {
        SCOPED_TRACE("a decision against the save");
        prepare();
        std::string error;
        EXPECT_EQ(WriteFilesDecided(
                      paths,
                      [](std::span<const LockedFile>, std::vector<std::optional<std::string>>& bytes,
                         std::string* why) {
                          bytes[1] = "never";
                          *why = "no";
                          return false;
                      },
                      &error),
                  SaveResult::Declined);
        EXPECT_EQ(error, "no");
        EXPECT_EQ(t.Read("b.txt"), "b");
        EXPECT_EQ(Sorted(Others(t)), (std::vector<std::string>{"a2.txt", "c.txt"}));
    }
}

// A finished file put in place takes the mode of the file it replaces as that file stands once the
// lock is held: another program that puts a private file there while the put waits keeps it private.
TEST(SaveAtOnce, AFinishedFileTakesTheModeOfTheFileItsLockHolds) {
    TempDir t;
    const std::string target = t.Write("movie.wmv", "old");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    const std::string theirs = t.Write("theirs.wmv", "theirs");
    ASSERT_EQ(chmod(theirs.c_str(), 0600), 0);
    std::string error;
    const std::string finished = TemporaryNameBeside(target, ".wmv", &error);
    ASSERT_FALSE(finished.empty()) << error;
    const int fd = open(finished.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "new", 3), 3);
    close(fd);
    ASSERT_EQ(chmod(finished.c_str(), 0644), 0);

    OtherProgramSave other([&] { return MoveFileAtomic(theirs, target); });
    ASSERT_TRUE(other.Holds());
    other.GoOnAfter(std::chrono::milliseconds(200));
    EXPECT_TRUE(ReplaceWithFinished(finished, target, &error)) << error;
    ASSERT_TRUE(other.Landed());
    EXPECT_EQ(t.Read("movie.wmv"), "new");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A check that runs under a save's lock reads the file that save holds, by any of its names and on
// any thread, also while another program holds its locks of it: the program never waits for
// itself, and what the check read and copied is the file as it stands.
TEST(SaveAtOnce, AProgramNeverWaitsForItsOwnSave) {
    for (const RecordLock& set : OthersLocks())
        for (const bool twoNames : {false, true})
            for (const int where : {0, 1, 2}) {
                // The save on the window thread or on a worker; its check reads on another thread.
                const bool worker = where == 1;
                SCOPED_TRACE(std::string(set.name) + (twoNames ? ", two names" : ", group-writable") +
                             (where == 1   ? ", on a worker thread"
                              : where == 2 ? ", read on another thread"
                                           : ""));
                // Another program's flock of the file makes the save wait: a record lock alone here.
                if (set.flockHow != 0) continue;
                TempDir t;
                Prepare(t, twoNames);
                ASSERT_EQ(chmod((t / "a.txt").c_str(), 0664), 0);
                const auto other = HoldRecordLock(t / "a.txt", set);
                const WaitLimit limit(std::chrono::milliseconds(300));
                FakeUi ui;
                std::string read, error;
                bool copied = false;
                SaveResult result = SaveResult::Failed;
                const auto save = [&] {
                    result = CopyFileChecked(
                        t / "source0.txt", t / "a.txt", true,
                        [&](const LockedFile&, std::string* why) {
                            const auto check = [&] {
                                copied = ReadFileBytes(t / (twoNames ? "b.txt" : "a.txt"), read, why) &&
                                         CopyFileAtomic(t / "a.txt", t / "backup.txt", why);
                            };
                            if (where == 2)
                                std::thread(check).join();
                            else
                                check();
                            return copied;
                        },
                        &error);
                };
                // On a worker thread too, where a wait would last to its limit.
                if (worker)
                    std::thread(save).join();
                else
                    save();
                EXPECT_EQ(result, SaveResult::Written) << error;
                EXPECT_TRUE(copied) << error;
                EXPECT_TRUE(read == kOld);
                EXPECT_TRUE(ReadWhole(t / "backup.txt") == kOld);
                EXPECT_TRUE(ReadWhole(t / "a.txt") == ContentOf(0));
                EXPECT_TRUE(ui.waits.empty()) << ui.waits[0];
            }
}

// Another thread of the program that writes into a file is waited for, under another program's
// lock too: the read gets the new content whole.
TEST(SaveAtOnce, AReadWaitsForAnotherThreadsWriteIntoTheFile) {
    for (int other = -1; other < static_cast<int>(RecordLocks().size()); ++other) {
        SCOPED_TRACE(other < 0 ? "no other lock" : RecordLocks()[other].name);
        TempDir t;
        Prepare(t, true);
        const auto third = other < 0 ? nullptr : HoldRecordLock(t / "a.txt", RecordLocks()[other]);
        std::atomic<int> inside = 0;
        std::atomic<int> release = 0;
        SetSaveStepHook([&, writes = std::make_shared<int>(0)](SaveStep step, const std::string& path,
                                                               const std::string&) {
            if (step == SaveStep::Write && path == t / "a.txt" && ++*writes == 2) {
                inside = 1;
                while (release == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0;
        });
        bool saved = false;
        std::thread saving([&] { saved = WriteFileAtomic(t / "a.txt", ContentOf(0)); });
        while (inside == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release = 1;
        });
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(t / "b.txt", bytes));
        later.join();
        saving.join();
        SetSaveStepHook({});
        EXPECT_TRUE(saved);
        EXPECT_TRUE(bytes == ContentOf(0)) << "a read of " << bytes.size() << " bytes";
    }
}

// The lock of another program over the mark of a save of these programs is no save: its words
// name a lock.
TEST(SaveAtOnce, AnotherProgramsLockOverTheSaveMarkIsNamedAsALock) {
    for (const RecordLock& set : OthersLocks()) {
        SCOPED_TRACE(set.name);
        TempDir t;
        t.Write("a.txt", kOld);
        const auto other = HoldRecordLock(t / "a.txt", set);
        const detail::LockHolder holder = detail::LockHolderOf(t / "a.txt");
        EXPECT_EQ(holder.now, set.flockHow == LOCK_SH
                                  ? "another program holds a shared lock on it, as one that reads it does"
                                  : "another program holds a lock on it");
    }
}

// The list of locks is read again where a mark is not in it, as it comes a page at a time; a mark of
// another file of the same number on another device is no mark of this one.
TEST(SaveAtOnce, TheListOfLocksIsLookedAtAgainAndByDevice) {
    TempDir t;
    t.Write("a.txt", kOld);
    const int held = open((t / "a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = detail::kReadMark;
    mark.l_len = 1;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &mark), 0);
    const int fd = open((t / "a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_TRUE(detail::ListedOwnMark(fd, detail::kReadMark));
    EXPECT_FALSE(detail::ListedOwnMark(fd, detail::kWriteMark));
    // The line of the mark, as the system lists it.
    std::string line;
    {
        std::ifstream lines("/proc/locks");
        const std::string end = ":" + std::to_string(st.st_ino) + " " + std::to_string(detail::kReadMark);
        for (std::string each; std::getline(lines, each);)
            if (each.find(end) != std::string::npos && each.find("OFDLCK") != std::string::npos) line = each;
    }
    ASSERT_FALSE(line.empty());
    for (const int missed : {0, 1, 2, 3}) {
        SCOPED_TRACE(std::to_string(missed) + " looks without it");
        int looks = 0;
        const auto previous =
            detail::SetLockListSource([&] { return looks++ < missed ? std::string() : line; });
        EXPECT_EQ(detail::ListedOwnMark(fd, detail::kReadMark), missed < 3);
        detail::SetLockListSource(previous);
    }
    // Another device's file of the same number.
    std::string other = line;
    const size_t at = other.find(":" + std::to_string(st.st_ino) + " ");
    const size_t device = other.rfind(' ', at) + 1;
    other.replace(device, at - device, "ff:ff");
    const auto previous = detail::SetLockListSource([&] { return other; });
    EXPECT_FALSE(detail::ListedOwnMark(fd, detail::kReadMark));
    detail::SetLockListSource(previous);
    close(fd);
    close(held);
}

// A file of one name that others may write (a file a group shares, as under umask 002) is written
// into by another user's save: its owner's read waits for that save and gets the new content whole.
// A file of one name whose folder stood unchanged an hour and which itself changed over 100 ms ago.
void Settle(const TempDir& t, const std::string& file) {
    const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, t.Path().c_str(), hourAgo, 0), 0);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    for (struct timespec now{};
         clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !detail::SettledAt(st.st_ctim, now);)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Reads the file `name` of the folder `folder` as find in files does; "" where it cannot.
std::string ReadWithin(FolderToRead& folder, const std::string& path) {
    std::string buffer;
    size_t length = 0;
    struct stat st {};
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!folder.ReadWhole(name.c_str(), path, buffer, length, st)) return {};
    return buffer.substr(0, length);
}

// Another user saves into the user's file that others may write (written in place: another owner's),
// and stops half way through; the user's read gets the new content whole once that save is done: a
// read of the whole file; find in files' read within the folder, looked at once the save has stood
// stopped so long that the file's change is settled (the files a save keeps beside it hold the read),
// and looked at before the save began, with the file and the folder settled (the file's recent
// change holds the read).
TEST(SaveAtOnce, AReadOfAFileOthersMayWriteWaitsForTheirSaveIntoIt) {
    const struct passwd* other = getpwnam("nobody");
    if (geteuid() != 0 || other == nullptr) GTEST_SKIP() << "only the administrator can save as another user";
    const uid_t uid = other->pw_uid;
    const gid_t gid = other->pw_gid;
    enum class Reader { Whole, FolderLookedAtAfter, FolderLookedAtBefore };
    for (const Reader reader : {Reader::Whole, Reader::FolderLookedAtAfter, Reader::FolderLookedAtBefore}) {
        SCOPED_TRACE(reader == Reader::Whole                 ? "the whole file"
                     : reader == Reader::FolderLookedAtAfter ? "within its folder, looked at after"
                                                             : "within its folder, looked at before");
        TempDir t;
        ASSERT_EQ(chmod(t.Path().c_str(), 0777), 0);
        t.Write("a.txt", kOld);
        ASSERT_EQ(chmod((t / "a.txt").c_str(), 0666), 0);
        std::optional<FolderToRead> folder;
        if (reader == Reader::FolderLookedAtBefore) {
            Settle(t, t / "a.txt");
            folder.emplace(t.Path());
        }
        int inside[2], release[2];
        ASSERT_EQ(pipe(inside), 0);
        ASSERT_EQ(pipe(release), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(gid) != 0 || setuid(uid) != 0) _exit(3);
            SetSaveStepHook([&t, &inside, &release, writes = std::make_shared<int>(0)](
                                SaveStep step, const std::string& path, const std::string&) {
                if (step == SaveStep::Write && path == t / "a.txt" && ++*writes == 2) {
                    char c = 1;
                    (void)write(inside[1], &c, 1);
                    (void)read(release[0], &c, 1);
                }
                return 0;
            });
            _exit(WriteFileAtomic(t / "a.txt", ContentOf(0)) ? 1 : 2);
        }
        char c = 0;
        ASSERT_EQ(read(inside[0], &c, 1), 1) << "the other user's save did not write into the file";
        if (reader == Reader::FolderLookedAtAfter) {
            Settle(t, t / "a.txt");
            folder.emplace(t.Path());
        }
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            (void)write(release[1], &c, 1);
        });
        std::string bytes;
        if (reader == Reader::Whole)
            EXPECT_TRUE(ReadFileBytes(t / "a.txt", bytes));
        else
            bytes = ReadWithin(*folder, t / "a.txt");
        later.join();
        EXPECT_EQ(WaitFor(child), 1);
        EXPECT_TRUE(bytes == ContentOf(0)) << "a read of " << bytes.size() << " bytes, "
                                           << (bytes == kOld ? "the old content" : "not the new one");
        struct stat st {};
        ASSERT_EQ(stat((t / "a.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u); // written into, not replaced
        for (int fd : {inside[0], inside[1], release[0], release[1]}) close(fd);
    }
}

// Find in files reads a file that a save may write into, within a folder that holds no file of a
// save, without holding it; where the file changes while it is read, it is read again: the read
// gives what the file holds after that change, a small file and one longer than the first read.
TEST(SaveAtOnce, AFileChangedWhileFindInFilesReadsItIsReadAgain) {
    for (const size_t length : {size_t{40}, size_t{300 * 1024}}) {
        SCOPED_TRACE(length);
        TempDir t;
        const std::string file = t.Write("page.txt", std::string(length, 'o'));
        ASSERT_EQ(chmod(file.c_str(), 0664), 0);
        Settle(t, file);
        FolderToRead folder(t.Path());
        bool changed = false;
        detail::SetAfterFirstRead([&] {
            if (std::exchange(changed, true)) return;
            const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(pwrite(fd, "new", 3, 0), 3);
            close(fd);
        });
        const std::string read = ReadWithin(folder, file);
        detail::SetAfterFirstRead({});
        EXPECT_TRUE(changed);
        EXPECT_EQ(read.size(), length);
        EXPECT_EQ(read.substr(0, 4), "newo");
    }
}

namespace {

// The user attributes of the file `path`, by name, with their values.
std::map<std::string, std::string> AttributesOf(const std::string& path) {
    std::map<std::string, std::string> attributes;
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return attributes;
    std::string names(static_cast<size_t>(size), '\0');
    names.resize(
        static_cast<size_t>(std::max<ssize_t>(listxattr(path.c_str(), names.data(), names.size()), 0)));
    for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        if (!name.starts_with("user.")) continue;
        std::string value(
            static_cast<size_t>(std::max<ssize_t>(getxattr(path.c_str(), name.c_str(), nullptr, 0), 0)),
            '\0');
        value.resize(static_cast<size_t>(
            std::max<ssize_t>(getxattr(path.c_str(), name.c_str(), value.data(), value.size()), 0)));
        attributes[name] = value;
    }
    return attributes;
}

// Fills the room the file system keeps for the attributes of the file `path` with attributes of
// its own, ever smaller, until it takes no further one of a byte: "" then. Where the file system
// keeps no user attributes, or keeps more than this fills (its limit, if any, is not the file's),
// the fillers go again and the reason is given.
std::string FillAttributes(const std::string& path) {
    constexpr size_t kMostFilled = size_t{1} << 20;
    size_t filled = 0;
    int number = 0;
    for (size_t size = 4096; size > 0;) {
        const std::string value(size, 'f');
        const std::string name = "user.filler-" + std::to_string(number);
        if (setxattr(path.c_str(), name.c_str(), value.data(), value.size(), XATTR_CREATE) == 0) {
            ++number;
            filled += size;
            if (filled <= kMostFilled) continue;
        } else if (errno == ENOSPC || errno == E2BIG) {
            size /= 2;
            continue;
        }
        const int err = errno;
        for (int each = 0; each < number; ++each)
            (void)removexattr(path.c_str(), ("user.filler-" + std::to_string(each)).c_str());
        std::ostringstream why;
        struct statfs fs {};
        why << "the file system of '" << path.substr(0, path.find_last_of('/')) << "' (type 0x" << std::hex
            << (statfs(path.c_str(), &fs) == 0 ? static_cast<unsigned long>(fs.f_type) : 0UL) << std::dec
            << ") ";
        if (filled > kMostFilled)
            why << "takes more than " << kMostFilled
                << " bytes of attributes on one file: the test cannot fill the file's room for them";
        else
            why << (number == 0 ? "keeps no user attributes" : "refused a further attribute") << " ("
                << std::strerror(err) << ")";
        return why.str();
    }
    return {};
}

} // namespace

// A save that writes into a file itself, whose sign the file system refuses (the file's room for
// attributes is full), does not write into it: the file, its attributes and its folder stay as they
// were. Once there is room, the same save writes into the file.
TEST(SaveAtOnce, ASaveWhoseSignCannotBeSetLeavesTheFileAsItWas) {
    const struct passwd* other = getpwnam("nobody");
    for (const Helper& helper : Helpers())
        for (const bool twoNames : {true, false}) {
            // One name: a file of another user, which the administrator's save writes into.
            if (!twoNames && (geteuid() != 0 || other == nullptr)) continue;
            SCOPED_TRACE(std::string(helper.name) + (twoNames ? ", two names" : ", another user's file"));
            TempDir t;
            Prepare(t, twoNames);
            const std::string file = t / "a.txt";
            if (!twoNames) {
                ASSERT_EQ(chown(file.c_str(), other->pw_uid, other->pw_gid), 0);
            }
            struct stat before {};
            ASSERT_EQ(stat(file.c_str(), &before), 0);
            if (const std::string why = FillAttributes(file); !why.empty()) GTEST_SKIP() << why;
            const std::map<std::string, std::string> filled = AttributesOf(file);
            ASSERT_FALSE(filled.empty());

            const std::string saved = t / (twoNames ? "b.txt" : "a.txt");
            const auto refusal = [&saved](int err) {
                return "Cannot write '" + saved +
                       "': the sign that a save writes into it, which keeps other programs from reading it "
                       "half written, could not be set (" +
                       std::strerror(err) + "). The file is as it was.";
            };
            FakeUi ui;
            std::string error;
            EXPECT_FALSE(helper.save(t, 0, saved, &error));
            EXPECT_TRUE(error == refusal(ENOSPC) || error == refusal(E2BIG)) << error;
            EXPECT_TRUE(ReadWhole(file) == kOld) << "the file holds " << ReadWhole(file).size() << " bytes";
            if (twoNames) {
                EXPECT_TRUE(ReadWhole(t / "b.txt") == kOld);
            }
            EXPECT_TRUE(AttributesOf(file) == filled) << "the attributes changed"; // no sign among them
            EXPECT_EQ(Others(t), std::vector<std::string>{});
            EXPECT_TRUE(t.Read("source0.txt") == ContentOf(0)); // a move that did not happen keeps its source
            EXPECT_TRUE(ui.shown.empty());

            // Room made: the same save writes into the file, and takes its sign away again.
            for (const auto& [name, value] : filled) {
                ASSERT_EQ(removexattr(file.c_str(), name.c_str()), 0) << name;
            }
            error.clear();
            EXPECT_TRUE(helper.save(t, 0, saved, &error)) << error;
            EXPECT_TRUE(ReadWhole(file) == ContentOf(0));
            if (twoNames) {
                EXPECT_TRUE(ReadWhole(t / "b.txt") == ContentOf(0));
            }
            EXPECT_TRUE(AttributesOf(file).empty()) << AttributesOf(file).begin()->first;
            EXPECT_EQ(Others(t), std::vector<std::string>{});
            struct stat after {};
            ASSERT_EQ(stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino); // written into, not replaced
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_TRUE(ui.shown.empty());
        }
}
