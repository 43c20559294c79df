// A short life of a few files under the save helpers (every one of them: the saves, the copies,
// the move, the patch of values in place, the copy to one name only): saves run to their end, cut
// short before a chosen step as a kill would cut them, failing at a step (once, or from there on
// like a full disk), under a limit of the file size, in a read-only folder, two at once from two
// processes with their steps slowed, one that lands while another waits for it, a save after a cut
// one, a save of several files that names one file twice, and the user removing a kept old
// content. The file has one name, two, a symbolic link to it, or another owner, and its name may
// be long (with a neighbour whose name starts alike). Saves cut short or run two at once run in
// child processes; the rest runs here, as an ordinary user when the fuzzer runs as root (unless
// the life says otherwise). After each step the folder must keep the rule, and the next read of
// each file must name each kept old content beside it that nothing named yet (a new program,
// after the user removed one, each that is left):
//  - done: the new content under every name (one file still; a copy to one name parts that name
//    from the others, which keep what they held), the mode and times the helper promises, the
//    owner kept, the source of a move gone, nothing left of the save, and each content and name on
//    the disk when the save returns; a save that nothing else holds up never waits;
//  - cut short: the old or the new content whole under every name, or the old content whole in a
//    kept file named after the file; the new content of a move never lost;
//  - failed: the old content, or the old content whole in a kept file that the failure names (a
//    move whose source cannot go after its target is written says so); where one step only
//    failed, the old content and nothing left; one file given twice with two contents is
//    refused, naming its names, before anything changes;
//  - two at once: the content of one that said it was done, never a mix, nothing left;
//  - one waits for another that holds the file (a save stopped at a step, or another program's
//    lock): it ends only after that one, and works on what that one left (a patch checks its
//    values there, a save told the file must be as it read it refuses a change, a save replaces
//    it), but a read-only file is refused at once; a read beside it returns the old or the new
//    content whole, or a reason;
//  - another program holds a record lock of the whole file for its own reasons: no save nor read
//    waits for it, and each does what it does alone;
//  - a read-only file refused; a kept old content stays as it was until the user removes it;
//    kept and temporary names belong to one file only; a notice names no live save's kept file.
//
// Input: byte 0 the kind of file (bits 0-1: one name, two names, a link to it, another owner),
// long names (bit 2), saves as root (bit 3), the file's mode (bits 4-6); byte 1 the mode of the
// sources; then up to 6 steps of 4 bytes (see below): what happens (see Step), the helper and
// file, the length of the new content (in steps of 700 bytes, so that a write in place takes
// several pieces), and the step it stops or fails at (for two saves at once: their pace; for a
// save that waits: where the other stops and when it goes on). A cut or failure is counted by its
// top two bits on every step (0), on the file's own steps (2), or from the step that first changes
// the file (1 and 3), where a save that keeps the old content has kept it, so that a life of two
// cuts and the user removing the first kept copy, or a write in place that fails after it began,
// is short and likely.
#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "platform/in_place_patch.h"
#include "platform/paths.h"
#include "platform/save_steps.h"
#include "tests/support/save_rule.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void Fail(const std::string& what) {
    // The report is written as the one who runs the fuzzer.
    if (getuid() == 0 && geteuid() != 0) {
        (void)seteuid(0);
        (void)setegid(0);
    }
    std::fprintf(stderr, "save cut short: %s\n", what.c_str());
    // Long runs that go on past a fault (-fork with -ignore_crashes) keep no log of it: this does.
    if (const char* log = std::getenv("SAVE_CUT_SHORT_FAULTS"))
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%lld save cut short: %s\n", static_cast<long long>(std::time(nullptr)),
                         what.c_str());
            std::fclose(file);
        }
    __builtin_trap();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot prepare " + path);
}

std::string NameOf(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return name.size() > 40 ? name.substr(0, 8) + "..." + name.substr(name.size() - 30) : name;
}

// The helpers a step of its own picks; the saves told that the file must be as they read it (a save
// whose content is decided, and a copy checked, under the lock) and a read only meet another save.
constexpr int kHelpers = 9;
const char* const kHelperNames[kHelpers + 3] = {
    "WriteFileAtomic",     "WriteFilesAtomic", "WriteWorkFile",       "CopyFileAtomic",
    "CopyFileKeepingMode", "MoveFileAtomic",   "ReplaceWithFinished", "PatchFileInPlace",
    "CopyFileToNameOnly",  "WriteFileDecided", "CopyFileChecked",     "ReadFileBytes"};
constexpr int kPatch = 7, kToNameOnly = 8, kAsRead = 9, kCopyAsRead = 10, kRead = 11;
constexpr mode_t kFileModes[8] = {0644, 0600, 0664, 0666, 0640, 0444, 0444, 0600};
constexpr mode_t kSourceModes[4] = {0644, 0600, 0755, 0664};
constexpr uid_t kOrdinaryUser = 65534;
constexpr uid_t kOtherOwner = 65533;

// The saves that matter run in child processes, whose paths the fuzzer does not see: a state
// the life reaches is shown to it here instead, as a path of its own, so that it keeps the
// inputs that reach, say, a second kept copy, and builds on them.
[[gnu::noinline]] void Reached(int state) {
    static volatile int seen[32];
    switch (state) {
#define SAVE_STATE(n)                                                                                        \
    case n:                                                                                                  \
        seen[n] = seen[n] + 1;                                                                               \
        break;
        SAVE_STATE(0)
        SAVE_STATE(1)
        SAVE_STATE(2)
        SAVE_STATE(3)
        SAVE_STATE(4)
        SAVE_STATE(5)
        SAVE_STATE(6)
        SAVE_STATE(7)
        SAVE_STATE(8)
        SAVE_STATE(9)
        SAVE_STATE(10)
        SAVE_STATE(11)
        SAVE_STATE(12)
        SAVE_STATE(13)
        SAVE_STATE(14)
        SAVE_STATE(15)
        SAVE_STATE(16)
        SAVE_STATE(17)
        SAVE_STATE(18)
        SAVE_STATE(19)
#undef SAVE_STATE
    default:
        break;
    }
}

bool IsMove(int helper) {
    return helper == 5 || helper == 6;
}
bool TakesSource(int helper) {
    return (helper >= 3 && helper <= 6) || helper == kToNameOnly || helper == kCopyAsRead;
}
// Whether the helper saves only over the content it was told the file holds.
bool AsRead(int helper) {
    return helper == kAsRead || helper == kCopyAsRead;
}

// A patch of the values of a file as it was read (`read`): its length and four bytes (fewer in a
// shorter file) checked, four others written, by `salt`.
platform::InPlacePatch MakePatch(const std::string& read, uint8_t salt, int step) {
    platform::InPlacePatch patch;
    patch.expectedLength = read.size();
    const size_t length = std::min<size_t>(4, read.size());
    if (length == 0) return patch;
    const size_t room = read.size() - length + 1;
    const size_t at = (salt * 131u) % room;
    patch.expected.push_back({at, read.substr(at, length)});
    std::string bytes(length, '#');
    bytes[0] = static_cast<char>('0' + step);
    patch.writes.push_back({(salt * 37u + 500u + static_cast<size_t>(step)) % room, bytes});
    return patch;
}

// What the patch makes of `content`, or false where its checks refuse it.
bool Patched(const platform::InPlacePatch& patch, std::string content, std::string& out) {
    if (content.size() != patch.expectedLength) return false;
    for (const platform::PatchBytes& check : patch.expected)
        if (content.compare(check.offset, check.bytes.size(), check.bytes) != 0) return false;
    for (const platform::PatchBytes& write : patch.writes)
        content.replace(write.offset, write.bytes.size(), write.bytes);
    out = std::move(content);
    return true;
}

// Where a life is, for faults that the scripted windows find (a wait where none may be).
std::string* whereNow = nullptr;
void UiFault(const std::string& fault) {
    Fail((whereNow ? *whereNow : std::string()) + fault);
}

// One file of the life: its names (native paths of the file itself), the name saves and reads
// use (a link to it, or its first name), what every name holds, and the old contents that saves
// cut short kept beside it.
struct Doc {
    std::vector<std::string> names;
    std::string via;
    std::string link; // the link that names it, if any
    std::string content;
    mode_t mode = 0644;
    uid_t owner = 0;
    std::map<std::string, std::string> kept;
    // Kept names that a save cut short left as further names of the file itself: the next read
    // names them or removes them.
    std::set<std::string> keptNamesOfItself;
};

// What happened to one file in a step.
struct Change {
    bool touched = false;
    std::vector<std::string> fresh;  // the new contents that may land
    std::vector<int> helpers;        // the helper of each
    std::vector<int> outcomes;       // of each: 0 cut, 1 done, 2 failed
    std::vector<std::string> errors; // what each save said
    std::vector<std::string> sources;
    std::vector<struct timespec> sourceTimes;
    // Saves that must refuse before any change (one file given twice with two contents).
    bool mustRefuse = false;
    std::vector<std::string> oneFile; // the names it was given, which its refusal names
    bool keepMode = false;            // a copy to one name keeps the target's mode
    // What further names hold that a copy to one name only parts from the file (else the content
    // before the step).
    std::optional<std::string> partedNamesHold;
    // The name each save was given, where it is not the file's first (past a link).
    std::vector<std::string> through;
};

constexpr int kCut = 10, kDone = 11, kFailed = 12;

// A child's report: the save's outcome (exit code) and what it said, the notices it showed, and
// a fault it found in the order of its steps.
struct Report {
    int outcome = -1;
    std::string error;
    std::vector<std::string> notices;
    std::string stepFault;
};

std::string ReadAll(int fd) {
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

int WaitFor(pid_t child) {
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, 0) == child) break;
        if (errno != EINTR) Fail("cannot wait for the save");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

constexpr char kSep = '\x1e';

std::string Pack(const std::string& error, const platform::FakeUi& ui, const std::string& stepFault) {
    std::string out = error + kSep + stepFault;
    for (const std::string& notice : ui.Messages()) out += kSep + notice;
    return out;
}

Report Unpack(int outcome, const std::string& packed) {
    Report report;
    report.outcome = outcome;
    std::vector<std::string> fields(1);
    for (const char c : packed) {
        if (c == kSep)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    report.error = fields[0];
    if (fields.size() > 1) report.stepFault = fields[1];
    for (size_t k = 2; k < fields.size(); ++k) report.notices.push_back(fields[k]);
    return report;
}

// A child process that reports through a pipe; `body` never returns.
template <typename Body> std::pair<pid_t, int> Spawn(Body body) {
    int channel[2];
    if (pipe(channel) != 0) Fail("cannot make a pipe");
    const pid_t child = fork();
    if (child < 0) Fail("cannot fork");
    if (child == 0) {
        close(channel[0]);
        body(channel[1]);
        _exit(99);
    }
    close(channel[1]);
    return {child, channel[0]};
}

Report Collect(std::pair<pid_t, int> spawned) {
    const std::string packed = ReadAll(spawned.second);
    close(spawned.second);
    return Unpack(WaitFor(spawned.first), packed);
}

class Life {
  public:
    Life(const std::string& folder, const uint8_t* data, size_t size) : folder_(folder) {
        whereNow = &where_;
        const int kind = data[0] & 3;
        kind_ = kind == 3 && geteuid() != 0 ? 1 : kind;
        const bool longNames = (data[0] & 4) != 0;
        dropTo_ = geteuid() == 0 && (data[0] & 8) == 0 ? kOrdinaryUser : geteuid();
        mode_t mode = kFileModes[(data[0] >> 4) & 7];
        // Another owner's file that the user may read, and write unless it is read-only.
        if (kind_ == 3) mode = (mode & S_IWUSR) != 0 ? 0666 : 0444;
        sourceMode_ = kSourceModes[data[1] & 3];
        // Long names share all but their last bytes, so that names cut to fit would meet.
        const std::string stem = longNames ? std::string(244, 'x') + "-" : "";
        std::error_code ec;
        std::filesystem::create_directory(folder_, ec);
        Own(folder_);
        Doc a;
        const std::string real = folder_ + "/" + stem + (kind_ == 2 ? "r.txt" : "a.txt");
        a.names = {real};
        a.via = real;
        a.content = std::string(900, 'o') + "old a";
        a.mode = mode;
        Write(real, a.content);
        if (kind_ == 1) {
            a.names.push_back(folder_ + "/" + stem + "b.txt");
            if (link(real.c_str(), a.names[1].c_str()) != 0) Fail("cannot link");
        }
        if (kind_ == 2) {
            a.link = folder_ + "/" + stem + "a.txt";
            a.via = a.link;
            if (symlink((stem + "r.txt").c_str(), a.link.c_str()) != 0) Fail("cannot make the link");
        }
        Doc n;
        n.names = {folder_ + "/" + stem + "n.txt"};
        n.via = n.names[0];
        n.content = "old neighbour";
        Write(n.via, n.content);
        Doc c;
        c.names = {folder_ + "/c.txt"};
        c.via = c.names[0];
        c.content = "old c";
        Write(c.via, c.content);
        docs_ = {a, n, c};
        for (Doc& doc : docs_) {
            chmod(doc.names[0].c_str(), &doc == &docs_[0] ? mode : 0644);
            doc.mode = &doc == &docs_[0] ? mode : 0644;
            Own(doc.names[0]);
            // An old time, so that a file that keeps it is told from one written now.
            const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            utimensat(AT_FDCWD, doc.names[0].c_str(), times, 0);
            doc.owner = kind_ == 3 && &doc == &docs_[0] ? kOtherOwner : dropTo_;
        }
        if (kind_ == 3 && chown(real.c_str(), kOtherOwner, kOtherOwner) != 0)
            Fail("cannot give the file away");
        if (kind_ == 2) (void)lchown(a.link.c_str(), dropTo_, dropTo_);
        (void)size;
    }
    ~Life() { whereNow = nullptr; }
    Life(const Life&) = delete;
    Life& operator=(const Life&) = delete;

    void Step(int index, const uint8_t* op) {
        step_ = index;
        // Cuts come five times as often, removals three times and a save that lands while another
        // waits twice: they find the most. A short input takes the next kind at each step (see
        // below): from 8 and from 11 on, two cuts and the removal of a kept copy follow one
        // another; from 13 on, a removal and two saves that wait.
        static constexpr int kWhatOf[16] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 1, 6, 1, 1, 6, 8, 8};
        const int what = kWhatOf[op[0] % 16];
        const int helper = op[1] % kHelpers;
        // The neighbour one time in four: its saves keep no old content (one name, renamed over).
        const int docIndex = (op[1] & 0xC0) == 0xC0 && helper != 1 ? 1 : 0;
        const size_t length = size_t{op[2]} * 700 + 1 + static_cast<size_t>(index);
        const int at = 1 + op[3] % 40;
        const int counted = op[3] >> 6 == 2 ? 1 + op[3] % 8 : op[3] >> 6 != 0 ? 1 + op[3] % 3 : at;
        where_ = "step " + std::to_string(index + 1) + " (" + Describe(what, helper, docIndex, counted) +
                 (what < 1 || what > 3 ? ""
                  : op[3] >> 6 == 2    ? ", counted on the file itself"
                  : op[3] >> 6 != 0    ? ", counted from the first change of the file"
                                       : "") +
                 "): ";
        // What earlier saves cut short left of their new content: a save through another name of the
        // file does not remove it.
        tempsBefore_.clear();
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().filename().string().find(platform::kSaveInProgress) != std::string::npos)
                tempsBefore_.insert(entry.path().string());
        if (what == 6) {
            // The file that keeps the most, the one the byte names first: a removal where nothing
            // is kept lives nothing, and one of several kept copies leaves a gap in their numbers.
            int keeping = op[1] % 3;
            for (int k = 1; k < 3; ++k) {
                const int other = (op[1] + k) % 3;
                if (docs_[static_cast<size_t>(other)].kept.size() >
                    docs_[static_cast<size_t>(keeping)].kept.size())
                    keeping = other;
            }
            RemoveKept(keeping, op[3]);
        } else if (what == 5) {
            TwoAtOnce(helper % 7, (op[1] / kHelpers) % 7, length, op[3]);
        } else if (what == 8) {
            WhileHeld(op[1], length, op[3]);
        } else {
            OneSave(what, helper, docIndex, length, at, op[1], op[3]);
        }
        CheckReads();
        // What each step of a life did, for one who names a seed.
        static const bool trace = std::getenv("SAVE_CUT_SHORT_TRACE") != nullptr;
        if (trace) std::fprintf(stderr, "%s\n", where_.c_str());
    }

  private:
    std::string Describe(int what, int helper, int doc, int at) const {
        static const char* const kWhat[9] = {"run to its end",
                                             "cut short before step",
                                             "fails once at step",
                                             "fails from step",
                                             "under a size limit",
                                             "two saves at once",
                                             "the user removes a kept copy",
                                             "in a read-only folder",
                                             "a save lands while another waits"};
        std::string text = kWhat[what];
        if (what >= 1 && what <= 3) text += " " + std::to_string(at);
        if (what != 5 && what != 6 && what != 8)
            text += ", " + std::string(kHelperNames[helper]) + (doc ? " of n" : "");
        return text + ", kind " + std::to_string(kind_) + (dropTo_ != geteuid() ? ", as a user" : "");
    }

    void Own(const std::string& path) const {
        if (dropTo_ != geteuid()) (void)lchown(path.c_str(), dropTo_, dropTo_);
    }

    // Runs as the ordinary user for its lifetime, and back.
    class AsUser {
      public:
        explicit AsUser(const Life& life) : active_(life.dropTo_ != geteuid()) {
            if (active_ && (setegid(life.dropTo_) != 0 || seteuid(life.dropTo_) != 0))
                Fail("cannot become the user");
        }
        ~AsUser() {
            if (active_ && (seteuid(0) != 0 || setegid(0) != 0)) Fail("cannot become root again");
        }
        AsUser(const AsUser&) = delete;
        AsUser& operator=(const AsUser&) = delete;

      private:
        bool active_;
    };

    void BecomeUser() const {
        if (dropTo_ == geteuid()) return;
        if (setgroups(0, nullptr) != 0 || setgid(dropTo_) != 0 || setuid(dropTo_) != 0) _exit(98);
    }

    // A fresh source of a copy or move with `bytes`, its own mode and an old time of its own.
    struct timespec MakeSource(const std::string& path, const std::string& bytes) {
        Write(path, bytes);
        chmod(path.c_str(), sourceMode_);
        Own(path);
        const struct timespec when = {1100000000 + step_ * 1000, 123456789};
        const struct timespec times[2] = {when, when};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return when;
    }

    static std::string Content(size_t length, char fill, int salt) {
        std::string bytes(length, fill);
        for (size_t k = 0; k < length; k += 997) bytes[k] = static_cast<char>('0' + (salt + k / 997) % 10);
        return bytes;
    }

    // What a save needs beyond its content: the patch, the files of a save of several (where one
    // file is given twice), whether a copy to one name keeps the target's mode.
    struct Extra {
        const platform::InPlacePatch* patch = nullptr;
        std::string asRead; // what the file must hold for a save told so
        std::vector<std::pair<std::string, std::string>> files;
        bool keepMode = false;
    };

    bool Save(int helper, const Doc& doc, const std::string& fresh, const std::string& source,
              const std::string& cFresh, std::string* error, const Extra& extra) const {
        switch (helper) {
        case 0:
            return platform::WriteFileAtomic(doc.via, fresh, error);
        case 1:
            if (!extra.files.empty()) {
                std::vector<platform::FileWrite> files;
                for (const auto& [path, bytes] : extra.files) files.push_back({path, bytes});
                return platform::WriteFilesAtomic(std::span<const platform::FileWrite>(files), error);
            }
            return platform::WriteFilesAtomic({{doc.via, fresh}, {docs_[2].via, cFresh}}, error);
        case 2:
            return platform::WriteWorkFile(doc.via, fresh, error);
        case 3:
            return platform::CopyFileAtomic(source, doc.via, error);
        case 4:
            return platform::CopyFileKeepingMode(source, doc.via, error);
        case 5:
            return platform::MoveFileAtomic(source, doc.via, error);
        case 6:
            return platform::ReplaceWithFinished(source, doc.via, error);
        case kPatch:
            return platform::PatchFileInPlace(doc.via, *extra.patch, error);
        case kToNameOnly:
            return platform::CopyFileToNameOnly(source, doc.via, extra.keepMode, error);
        case kRead: {
            // A read beside the saves: what it read comes back in place of a reason.
            std::string bytes;
            if (!platform::ReadFileBytes(doc.via, bytes, error)) return false;
            if (error) *error = std::move(bytes);
            return true;
        }
        default:
            break;
        }
        // The file must be as it was read: the editor's own rule that another program's change is
        // never lost without the user's word.
        const auto unchanged = [&](const platform::LockedFile& file, std::string* why) {
            std::string now;
            if (!file.Read(now, why)) return false;
            if (now == extra.asRead) return true;
            if (why) *why = "changed by another program since it was read";
            return false;
        };
        if (helper == kAsRead)
            return platform::WriteFileDecided(
                       doc.via,
                       [&](const platform::LockedFile& file, std::string& bytes, std::string* why) {
                           if (!unchanged(file, why)) return false;
                           bytes = fresh;
                           return true;
                       },
                       error) == platform::SaveResult::Written;
        return platform::CopyFileChecked(source, doc.via, extra.keepMode, unchanged, error) ==
               platform::SaveResult::Written;
    }

    // Which step of a save a cut or a failure comes at: the `at`th; the (`rawAt` % 8 + 1)th step on
    // the file itself, where a write in place keeps its old content beside it; or one of the three
    // steps after the first change of the file (the rename over it, the first piece written into
    // it), where the old content, if kept, is kept already and a failure must put it back.
    class StepCounter {
      public:
        StepCounter(int at, uint8_t rawAt, const std::string& target)
            : target_(target), onTheFile_(rawAt >> 6 == 2), afterChange_(rawAt >> 6 == 1 || rawAt >> 6 == 3),
              at_(onTheFile_     ? 1 + rawAt % 8
                  : afterChange_ ? 1 + rawAt % 3
                                 : at) {}
        // Whether the step about to run is the chosen one.
        bool Reached(platform::SaveStep step, const std::string& path, const std::string& to) {
            if (onTheFile_ && path != target_ && to != target_) return false;
            if (afterChange_ && !changed_) {
                changed_ = to == target_ || (path == target_ && step == platform::SaveStep::Write);
                return false;
            }
            return ++steps_ == at_;
        }

      private:
        std::string target_;
        bool onTheFile_, afterChange_;
        int at_;
        int steps_ = 0;
        bool changed_ = false;
    };

    // One save, in a child: run to its end (0, 7 in a read-only folder), cut short (1), failing
    // once (2) or from a step on (3), or under a limit of the file size (4).
    void OneSave(int what, int helper, int docIndex, size_t length, int at, uint8_t salt, uint8_t rawAt) {
        Doc& doc = docs_[static_cast<size_t>(docIndex)];
        std::string fresh = Content(length, static_cast<char>('A' + step_), salt);
        const std::string cFresh = "new c " + std::to_string(step_);
        const std::string source = folder_ + "/s.txt";
        Extra extra;
        // A patch of the values the file holds now.
        const platform::InPlacePatch patch = MakePatch(doc.content, salt, step_);
        if (helper == kPatch) {
            extra.patch = &patch;
            (void)Patched(patch, doc.content, fresh);
        }
        extra.keepMode = (salt / kHelpers) % 2 != 0;
        // A save of several files that names the file twice: by the same path, by its other name
        // (a hard link, the link or the file behind it, or the folder through a link), with the same
        // content, or with two contents, which must be refused before anything changes.
        const int twice = helper == 1 ? (salt >> 4) % 4 : 0;
        const bool withC = helper == 1 && twice != 1 && twice != 2;
        const std::string view = folder_ + "-twice";
        if (twice != 0) {
            const int by = salt >> 6;
            std::string other = doc.via;
            const bool otherName = doc.names.size() > 1 || !doc.link.empty();
            if (by == 2 || (by != 0 && !otherName)) {
                if (symlink(folder_.c_str(), view.c_str()) != 0) Fail("cannot make a link to the folder");
                other = view + doc.via.substr(folder_.size());
            } else if (by != 0) {
                other = doc.names.size() > 1 ? doc.names[1] : doc.names[0];
            }
            extra.files = {{doc.via, fresh}};
            if (twice == 3) extra.files.push_back({docs_[2].via, cFresh});
            extra.files.push_back({other, twice == 2 ? fresh + "x" : fresh});
            where_ += std::string("one file given twice") + (by == 0 ? " by one path" : " by two names") +
                      (twice == 2 ? " with two contents: " : ": ");
        }
        struct timespec sourceTime {};
        if (TakesSource(helper)) sourceTime = MakeSource(source, fresh);
        std::vector<std::string> saved = doc.names;
        if (withC) saved.push_back(docs_[2].names[0]);
        if (what == 7) chmod(folder_.c_str(), 0555);
        const int errs[4] = {EIO, ENOSPC, EACCES, EDQUOT};
        const int err = errs[salt % 4];
        Report report;
        if (what == 1) {
            // Cut short: a child that ends as a kill would end it.
            report = Collect(Spawn([&](int out) {
                BecomeUser();
                platform::FakeUi ui;
                StepCounter counter(at, rawAt, doc.names[0]);
                platform::SetSaveStepHook(
                    [&](platform::SaveStep step, const std::string& path, const std::string& to) {
                        if (counter.Reached(step, path, to)) {
                            WriteAll(out, Pack("", ui, ""));
                            _exit(kCut);
                        }
                        return 0;
                    });
                // Nothing else runs: a save that waits, waits for itself.
                ui.waitIsFault = true;
                std::string error;
                const bool done = Save(helper, doc, fresh, source, cFresh, &error, extra);
                WriteAll(out, Pack(error, ui, ""));
                _exit(done ? kDone : kFailed);
            }));
        } else {
            // The rest runs here, where the fuzzer sees which paths of the helpers it takes.
            const AsUser user(*this);
            platform::FakeUi ui;
            std::vector<testing_support::JournalStep> journal;
            StepCounter counter(at, rawAt, doc.names[0]);
            bool failing = false;
            struct rlimit before {};
            getrlimit(RLIMIT_FSIZE, &before);
            if (what == 4) {
                std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limited = before;
                limited.rlim_cur = static_cast<rlim_t>(at) * 3000;
                setrlimit(RLIMIT_FSIZE, &limited);
            }
            platform::SetSaveStepHook(
                [&](platform::SaveStep step, const std::string& path, const std::string& to) {
                    const bool reached = counter.Reached(step, path, to);
                    if ((what == 2 && reached) || (what == 3 && (failing || reached))) {
                        failing = true;
                        return err;
                    }
                    journal.push_back({step, path, to});
                    return 0;
                });
            // Nothing else runs: a save that waits, waits for itself.
            ui.waitIsFault = true;
            const bool done = Save(helper, doc, fresh, source, cFresh, &report.error, extra);
            platform::SetSaveStepHook({});
            setrlimit(RLIMIT_FSIZE, &before);
            report.outcome = done ? kDone : kFailed;
            report.notices = ui.Messages();
            if (done && (what == 0 || what == 7))
                report.stepFault = testing_support::CheckStepOrder(journal, saved, helper != 2);
            // A file given twice is written once: one new file renamed over it, or one write into it.
            if (done && twice != 0 && report.stepFault.empty()) {
                int writes = 0;
                for (const testing_support::JournalStep& step : journal) {
                    const std::string& path = step.step == platform::SaveStep::Rename ? step.to : step.path;
                    const std::string seen =
                        path.starts_with(view + "/") ? folder_ + path.substr(view.size()) : path;
                    if ((step.step == platform::SaveStep::Rename ||
                         step.step == platform::SaveStep::Truncate) &&
                        std::find(doc.names.begin(), doc.names.end(), seen) != doc.names.end())
                        ++writes;
                }
                if (writes > 1)
                    report.stepFault =
                        "the file given twice was written " + std::to_string(writes) + " times";
            }
        }
        if (what == 7) chmod(folder_.c_str(), 0755);
        if (twice != 0) unlink(view.c_str());
        if (report.outcome != kCut && report.outcome != kDone && report.outcome != kFailed)
            Fail(where_ + "the save crashed (" + std::to_string(report.outcome) + ")");
        if (!report.stepFault.empty()) Fail(where_ + report.stepFault);
        CheckNotices(report.notices, "the save");
        std::map<size_t, Change> changes;
        Change& change = changes[static_cast<size_t>(docIndex)];
        change.touched = true;
        change.fresh = {fresh};
        change.helpers = {helper};
        change.outcomes = {report.outcome == kCut ? 0 : report.outcome == kDone ? 1 : 2};
        change.errors = {report.error};
        if (TakesSource(helper)) {
            change.sources = {source};
            change.sourceTimes = {sourceTime};
        }
        change.mustRefuse = twice == 2;
        if (twice == 2) change.oneFile = {extra.files.front().first, extra.files.back().first};
        change.keepMode = extra.keepMode;
        if (twice != 0) Reached(twice == 2 ? 13 : 12);
        if (withC) changes[2] = {true, {cFresh}, {1}, change.outcomes, change.errors, {}, {}};
        // Only faults injected into the steps may make a save fail: a plain save of a writable file
        // in a writable folder succeeds.
        if (what == 0 && report.outcome == kFailed && (doc.mode & S_IWUSR) != 0 && kind_ != 3 && twice != 2)
            Fail(where_ + "a plain save failed: " + report.error);
        CheckFolder(changes, what == 0 || what == 4 || what == 7, what == 2);
        if (TakesSource(helper)) unlink(source.c_str());
    }

    // Two processes save the first file at once, through two of its names where it has them, with
    // their steps slowed, started together or one a little after the other.
    void TwoAtOnce(int helperA, int helperB, size_t length, uint8_t pace) {
        Doc& doc = docs_[0];
        int go[2];
        if (pipe(go) != 0) Fail("cannot make a pipe");
        std::vector<std::pair<pid_t, int>> running;
        Change change;
        change.touched = true;
        Change cChange;
        cChange.touched = true;
        const int helpers[2] = {helperA, helperB};
        for (int k = 0; k < 2; ++k) {
            const int helper = helpers[k];
            const std::string fresh =
                Content(length + static_cast<size_t>(k) * 700, static_cast<char>('a' + k), k);
            const std::string cFresh = "c of save " + std::to_string(k);
            const std::string source = folder_ + (k == 0 ? "/s.txt" : "/t.txt");
            if (TakesSource(helper)) {
                change.sourceTimes.push_back(MakeSource(source, fresh));
                change.sources.push_back(source);
            } else {
                change.sourceTimes.push_back({});
                change.sources.emplace_back();
            }
            change.fresh.push_back(fresh);
            change.helpers.push_back(helper);
            if (helper == 1) {
                cChange.fresh.push_back(cFresh);
                cChange.helpers.push_back(1);
            }
            Doc through = doc;
            if (k == 1 && doc.names.size() > 1) through.via = doc.names[1];
            change.through.push_back(through.via);
            // Each at its own pace; the second may start a little later, so that it meets the
            // first one's save at any of its steps.
            const useconds_t slow = 200 + 400u * ((k == 0 ? pace : pace >> 3) & 7);
            constexpr useconds_t kLater[4] = {0, 3000, 10000, 25000};
            const useconds_t later = k == 0 ? 0 : kLater[pace >> 6];
            running.push_back(Spawn([&, helper, fresh, cFresh, source, through, slow, later](int out) {
                close(go[1]);
                BecomeUser();
                platform::FakeUi ui;
                (void)ReadAll(go[0]);
                usleep(later);
                platform::SetSaveStepHook([&](platform::SaveStep, const std::string&, const std::string&) {
                    usleep(slow);
                    return 0;
                });
                std::string error;
                const bool done = Save(helper, through, fresh, source, cFresh, &error, Extra());
                WriteAll(out, Pack(error, ui, ""));
                _exit(done ? kDone : kFailed);
            }));
        }
        close(go[0]);
        close(go[1]);
        for (auto& spawned : running) {
            const Report report = Collect(spawned);
            if (report.outcome != kDone && report.outcome != kFailed)
                Fail(where_ + "a save crashed (" + std::to_string(report.outcome) + ")");
            CheckNotices(report.notices, "a save beside another");
            change.outcomes.push_back(report.outcome == kDone ? 1 : 2);
            change.errors.push_back(report.error);
            if (change.helpers[change.outcomes.size() - 1] == 1) {
                cChange.outcomes.push_back(change.outcomes.back());
                cChange.errors.push_back(report.error);
            }
        }
        std::map<size_t, Change> changes = {{0, change}};
        if (!cChange.helpers.empty()) changes[2] = cChange;
        CheckFolder(changes, true);
        unlink((folder_ + "/s.txt").c_str());
        unlink((folder_ + "/t.txt").c_str());
    }

    // A save that lands while another waits: a process's save of the first file holds its lock,
    // stopped at a step the input chooses (before or after it kept the old content); a second
    // process begins a save of the file then, by the same name or another, and the first goes on
    // after a moment the input chooses. The second must wait, then work on what the first left: a
    // patch checks the values that save left (and applies to them where they still hold, else
    // refuses); a save replaces that content. A save that finishes while the other holds the lock,
    // or that works from what it read before the other landed, breaks the rule; so does a notice
    // of the other's kept copy as one a cut left.
    void WhileHeld(uint8_t choice, size_t length, uint8_t moment) {
        Doc& doc = docs_[0];
        static constexpr int kWaiters[8] = {kPatch, 1, kRead, 1, kToNameOnly, kAsRead, kCopyAsRead, 5};
        const int holderHelper = choice % 6;
        const int waiterHelper = kWaiters[(choice / 6) % 8];
        // Or another program that only locks the file, as a save would, and changes nothing; always
        // so for a read-only file, which no save can hold.
        const bool writable = (doc.mode & S_IWUSR) != 0;
        const bool lockOnly = (moment & 0x80) != 0 || !writable;
        // Its lock a record lock of the whole file, taken for its own reasons (as an office suite
        // locks the documents it has open), a write lock where it may write the file, else a read
        // lock: no save or read of these programs waits for it, and each works as if it were not there.
        const bool recordLock = lockOnly && (moment & 0x40) != 0;
        // A read meets the other save where it writes into the file: that one stops at one of its
        // first steps on the file itself, amid a content of several pieces.
        const bool reads = waiterHelper == kRead;
        const int pauseAt = reads ? 1 + moment % 4 : 1 + moment % 16;
        static constexpr useconds_t kRelease[4] = {0, 3000, 20000, 120000};
        // A lock nobody waits for is let go only after the other has surely ended, unless it waited.
        const useconds_t releaseAfter = recordLock ? 5000000 : kRelease[(moment >> 4) & 3];
        // The waiting patch is made from the file as it was read before the first save landed.
        const platform::InPlacePatch patch = MakePatch(doc.content, choice, step_);
        // What the first save lands: a new content, or the old one with a byte changed away from the
        // values the patch checks, so that the patch still holds there.
        std::string landed = Content(length + (reads ? 140000 : 0), static_cast<char>('a' + step_), choice);
        if ((moment & 0x40) != 0 && !patch.expected.empty()) {
            const size_t end = patch.expected[0].offset + patch.expected[0].bytes.size();
            const size_t at = end < doc.content.size()       ? end
                              : patch.expected[0].offset > 0 ? 0
                                                             : doc.content.size();
            if (at < doc.content.size()) {
                landed = doc.content;
                landed[at] = landed[at] == '%' ? '&' : '%';
            }
        }
        const std::string waiterFresh = Content(length + 700, static_cast<char>('N' + step_), choice + 1);
        const std::string cHeld = "c of the held save " + std::to_string(step_);
        const std::string cWaited = "c of the waiting save " + std::to_string(step_);
        const std::string holderSource = folder_ + "/s.txt", waiterSource = folder_ + "/t.txt";
        Change change;
        change.touched = true;
        change.helpers = {holderHelper, waiterHelper};
        change.sources = {TakesSource(holderHelper) ? holderSource : "",
                          TakesSource(waiterHelper) ? waiterSource : ""};
        change.sourceTimes = {TakesSource(holderHelper) ? MakeSource(holderSource, landed) : timespec{},
                              TakesSource(waiterHelper) ? MakeSource(waiterSource, waiterFresh) : timespec{}};
        where_ += (recordLock ? std::string("another program holds a record lock of the file")
                   : lockOnly ? std::string("another program locks the file")
                              : std::string(kHelperNames[holderHelper]) + " holds the file from its step " +
                                    std::to_string(pauseAt) + (reads ? " on the file itself" : "")) +
                  ", " + kHelperNames[waiterHelper] + " waits, " + std::to_string(releaseAfter / 1000) +
                  " ms: ";
        Doc holderDoc = doc, waiterDoc = doc;
        // By another name (a copy to one name only goes to the first, whose other names part).
        if ((choice / 48) % 2 != 0 && doc.names.size() > 1 && waiterHelper != kToNameOnly)
            waiterDoc.via = doc.names[1];
        change.through = {doc.via, waiterDoc.via};
        int paused[2], go[2];
        if (pipe(paused) != 0 || pipe(go) != 0) Fail("cannot make a pipe");
        const auto holder = Spawn([&](int out) {
            close(paused[0]);
            close(go[1]);
            BecomeUser();
            if (recordLock) {
                int fd = (moment & 1) != 0 ? open(doc.names[0].c_str(), O_RDWR | O_CLOEXEC) : -1;
                struct flock whole {};
                whole.l_type = fd >= 0 ? F_WRLCK : F_RDLCK;
                whole.l_whence = SEEK_SET;
                if (fd < 0) fd = open(doc.names[0].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0) _exit(kFailed);
                WriteAll(paused[1], "p");
                char g = 0;
                while (read(go[0], &g, 1) < 0 && errno == EINTR) {
                }
                _exit(kDone);
            }
            if (lockOnly) {
                int fd = open(doc.names[0].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) fd = open(doc.names[0].c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(kFailed);
                WriteAll(paused[1], "p");
                char g = 0;
                while (read(go[0], &g, 1) < 0 && errno == EINTR) {
                }
                _exit(kDone);
            }
            platform::FakeUi ui;
            int steps = 0;
            platform::SetSaveStepHook(
                [&](platform::SaveStep, const std::string& path, const std::string& to) {
                    if (reads && path != doc.names[0] && to != doc.names[0]) return 0;
                    if (++steps == pauseAt) {
                        WriteAll(paused[1], "p");
                        char g = 0;
                        while (read(go[0], &g, 1) < 0 && errno == EINTR) {
                        }
                    }
                    return 0;
                });
            std::string error;
            const bool done = Save(holderHelper, holderDoc, landed, holderSource, cHeld, &error, Extra());
            WriteAll(out, Pack(error, ui, ""));
            _exit(done ? kDone : kFailed);
        });
        close(paused[1]);
        close(go[0]);
        // The first save holds the lock now, at its step; or it ended before that step.
        char signal = 0;
        ssize_t got;
        while ((got = read(paused[0], &signal, 1)) < 0 && errno == EINTR) {
        }
        const bool held = got == 1;
        close(paused[0]);
        if (held) {
            Reached(15);
            for (int number = 1; number <= 3; ++number)
                if (std::filesystem::exists(platform::KeptName(doc.names[0], number))) Reached(18);
        }
        const auto waiter = Spawn([&](int out) {
            close(go[1]);
            BecomeUser();
            platform::SetSaveWaitLimit(std::chrono::seconds(10));
            platform::FakeUi ui;
            Extra extra;
            extra.patch = &patch;
            extra.asRead = doc.content;
            extra.keepMode = (choice & 1) != 0;
            std::string error;
            const bool done =
                Save(waiterHelper, waiterDoc, waiterFresh, waiterSource, cWaited, &error, extra);
            WriteAll(out, Pack(error, ui, ""));
            _exit(done ? kDone : kFailed);
        });
        struct pollfd ended = {waiter.second, POLLIN, 0};
        // What refuses a save of a read-only file needs no lock: it comes without waiting for the
        // other program to let go.
        if (held && !writable && poll(&ended, 1, 5000) != 1)
            Fail(where_ + kHelperNames[waiterHelper] + " waits for the lock to refuse a read-only file");
        if (recordLock)
            while (poll(&ended, 1, static_cast<int>(releaseAfter / 1000)) < 0 && errno == EINTR) {
            }
        else
            usleep(releaseAfter);
        // Whether the waiting save has ended while the first still holds the lock.
        const bool endedEarly = held && poll(&ended, 1, 0) == 1;
        if (held && !endedEarly) Reached(14);
        if (held && recordLock) Reached(20);
        if (held && recordLock && !endedEarly)
            Fail(where_ + kHelperNames[waiterHelper] +
                 " waited for a record lock that another program holds");
        WriteAll(go[1], "g");
        close(go[1]);
        const Report first = Collect(holder);
        const Report second = Collect(waiter);
        for (const Report* report : {&first, &second})
            if (report->outcome != kDone && report->outcome != kFailed)
                Fail(where_ + "a save crashed (" + std::to_string(report->outcome) + ")");
        CheckNotices(first.notices, "the save that held the lock");
        CheckNotices(second.notices, "the save that waited");
        const std::string holderTag = lockOnly ? "another program" : kHelperNames[holderHelper],
                          waiterTag = kHelperNames[waiterHelper];
        // A read waits only for a save that writes into the file, and never sees it half written.
        if (endedEarly && second.outcome == kDone && !reads && !recordLock)
            Fail(where_ + waiterTag + " said it was done while " + holderTag + " still held the file");
        if (reads && second.outcome == kDone && second.error != doc.content &&
            (second.error != landed || lockOnly || first.outcome != kDone))
            Fail(where_ + "a read beside " + holderTag + " returned " +
                 (second.error.empty()
                      ? std::string("nothing")
                      : "neither content whole (" + std::to_string(second.error.size()) + " bytes)"));
        if (reads && second.outcome != kDone && second.error.empty())
            Fail(where_ + "a read beside " + holderTag + " failed without a reason");
        if (reads && recordLock && second.outcome != kDone)
            Fail(where_ + "a read beside " + holderTag + " failed: " + second.error);
        if (first.outcome != kDone && writable)
            Fail(where_ + "a plain " + holderTag + " failed: " + first.error);
        // What the file must hold: the first save's content, then the second save's work on it.
        const std::string between = first.outcome == kDone && !lockOnly ? landed : doc.content;
        std::string expected = between;
        std::string patched;
        const bool holds = Patched(patch, between, patched);
        if (waiterHelper == kPatch) {
            Reached(holds ? 16 : 17);
            if (second.outcome == kDone && !holds)
                Fail(where_ + "a patch made from the file before " + holderTag +
                     " landed was written over its content, whose values differ");
            if (second.outcome != kDone && holds && writable)
                Fail(where_ + "a patch whose values still hold after " + holderTag +
                     " landed was refused: " + second.error);
            if (second.outcome == kDone) expected = patched;
        } else if (AsRead(waiterHelper)) {
            // A save told the file must be as it was read before the other landed.
            const bool same = between == doc.content;
            if (second.outcome == kDone && !same)
                Fail(where_ + waiterTag + ", told the file must be as it was read, replaced what " +
                     holderTag + " landed meanwhile");
            if (second.outcome != kDone && same && writable)
                Fail(where_ + waiterTag + " refused a file that is as it was read: " + second.error);
            if (second.outcome == kDone) expected = waiterFresh;
        } else if (reads) {
            // Checked above; the file holds what the other left.
        } else if (second.outcome == kDone) {
            expected = waiterFresh;
        } else if (writable) {
            Fail(where_ + "a plain " + waiterTag + " that waited failed: " + second.error);
        }
        const std::string now = testing_support::ReadWhole(doc.names[0]);
        if (now != expected) {
            std::string patchedOld;
            const bool fromOld =
                waiterHelper == kPatch && Patched(patch, doc.content, patchedOld) && now == patchedOld;
            Fail(where_ + NameOf(doc.names[0]) + " holds " +
                 (fromOld              ? "the patch of what was read before " + holderTag + " landed"
                  : now == landed      ? "the content of " + holderTag + ", which landed first"
                  : now == doc.content ? "the old content"
                  : now == waiterFresh
                      ? "the content of " + waiterTag
                      : "neither save's content (" + std::to_string(now.size()) + " bytes)") +
                 " where " + waiterTag +
                 (second.outcome == kDone ? " said it was done" : " failed: " + second.error));
        }
        change.fresh = {landed, waiterHelper == kPatch ? patched : waiterFresh};
        change.outcomes = {first.outcome == kDone ? 1 : 2, second.outcome == kDone ? 1 : 2};
        change.errors = {first.error, second.error};
        change.partedNamesHold = between;
        change.keepMode = (choice & 1) != 0;
        // What c holds: the content of the last save of it to land.
        Change cChange;
        cChange.touched = true;
        const std::string cFreshOf[2] = {cHeld, cWaited};
        for (size_t k = 0; k < 2; ++k)
            if (change.helpers[k] == 1 && !(k == 0 && lockOnly)) {
                cChange.fresh.push_back(cFreshOf[k]);
                cChange.helpers.push_back(1);
                cChange.outcomes.push_back(change.outcomes[k]);
                cChange.errors.push_back(change.errors[k]);
            }
        if (lockOnly) {
            // The lock alone changed nothing: only the save that waited did.
            change.helpers.erase(change.helpers.begin());
            change.sources.erase(change.sources.begin());
            change.sourceTimes.erase(change.sourceTimes.begin());
            change.fresh.erase(change.fresh.begin());
            change.outcomes.erase(change.outcomes.begin());
            change.errors.erase(change.errors.begin());
            change.through.erase(change.through.begin());
        }
        if (reads) {
            // The read changed nothing either.
            change.helpers.pop_back();
            change.sources.pop_back();
            change.sourceTimes.pop_back();
            change.fresh.pop_back();
            change.outcomes.pop_back();
            change.errors.pop_back();
            change.through.pop_back();
        }
        std::map<size_t, Change> changes;
        if (!change.helpers.empty()) changes[0] = change;
        if (!cChange.helpers.empty()) {
            const std::string cNow = testing_support::ReadWhole(docs_[2].names[0]);
            const std::string cWant = cChange.outcomes.back() == 1    ? cChange.fresh.back()
                                      : cChange.outcomes.front() == 1 ? cChange.fresh.front()
                                                                      : docs_[2].content;
            if (cNow != cWant)
                Fail(where_ + "c.txt holds " +
                     (cNow == docs_[2].content ? "its old content" : "another save's content") +
                     " where the last save to land said it was done");
            changes[2] = cChange;
        }
        CheckFolder(changes, true);
        unlink(holderSource.c_str());
        unlink(waiterSource.c_str());
    }

    void RemoveKept(int docIndex, uint8_t which) {
        Doc& doc = docs_[static_cast<size_t>(docIndex)];
        if (doc.kept.empty()) return;
        auto it = doc.kept.begin();
        // Mostly the first, as the first notice names it.
        if (which % 4 == 0) std::advance(it, which / 4 % doc.kept.size());
        unlink(it->first.c_str());
        // A new kept copy at this name is another file: the next read names it again.
        told_.erase(it->first);
        doc.kept.erase(it);
        CheckFolder({}, false);
        // The user starts the program again: its first read names every kept copy left. A program
        // tells of each kept file once, so a new one is stood in for by a path through a link to
        // the folder, which this program has not read through yet.
        static unsigned views = 0;
        const std::string view = folder_ + "-view" + std::to_string(++views);
        const auto seen = [&](const std::string& path) { return view + path.substr(folder_.size()); };
        if (symlink(folder_.c_str(), view.c_str()) != 0) Fail("cannot make a link to the folder");
        platform::FakeUi ui;
        {
            const AsUser user(*this);
            std::string bytes;
            (void)platform::ReadFileBytes(seen(doc.via), bytes);
        }
        unlink(view.c_str());
        for (const auto& [kept, content] : doc.kept) {
            const std::string quoted = "'" + platform::ProgramPath(seen(kept)) + "'";
            if (!ui.ShowedMessageContaining(quoted))
                Fail(where_ + "a new program's read of " + NameOf(doc.via) + " does not name the kept '" +
                     NameOf(kept) + "'");
        }
        if (ui.shown.size() != doc.kept.size())
            Fail(where_ + "a new program's read of " + NameOf(doc.via) + " tells of " +
                 std::to_string(ui.shown.size()) + " kept copies where " + std::to_string(doc.kept.size()) +
                 " are kept");
    }

    // The notices a save showed name only kept old contents that were there before it began: a
    // live save's kept file is no cut one.
    void CheckNotices(const std::vector<std::string>& notices, const std::string& who) const {
        for (const std::string& notice : notices) {
            bool known = false;
            for (const Doc& doc : docs_)
                for (const auto& [kept, content] : doc.kept)
                    known =
                        known || notice.find("'" + platform::ProgramPath(kept) + "'") != std::string::npos;
            if (!known) Fail(where_ + who + " told of a kept file that no save cut short left: " + notice);
        }
    }

    // A read of each file names each of its kept old contents that nothing named before in this
    // program, and nothing else. The neighbours first, so that a kept name that two files share
    // is told at the wrong one.
    void CheckReads() {
        const AsUser user(*this);
        for (size_t d = docs_.size(); d-- > 0;) {
            const Doc& doc = docs_[d];
            platform::FakeUi ui;
            std::string bytes;
            if (!platform::ReadFileBytes(doc.via, bytes)) Fail(where_ + "cannot read " + NameOf(doc.via));
            size_t expected = 0;
            const auto names = [&](const std::string& kept) {
                const std::string quoted = "'" + platform::ProgramPath(kept) + "'";
                return std::any_of(ui.shown.begin(), ui.shown.end(), [&](const auto& shown) {
                    return shown.text.find(quoted) != std::string::npos;
                });
            };
            // A kept name of the file itself goes, or is named and kept from then on.
            for (const std::string& kept : doc.keptNamesOfItself) {
                if (!std::filesystem::exists(kept)) continue;
                if (!names(kept))
                    Fail(where_ + "a read of " + NameOf(doc.via) + " leaves '" + NameOf(kept) +
                         "', a further name of the file itself, unnamed");
                docs_[d].kept[kept] = testing_support::ReadWhole(kept);
            }
            for (const auto& [kept, content] : doc.kept) {
                if (told_.contains(kept)) continue;
                ++expected;
                const std::string quoted = "'" + platform::ProgramPath(kept) + "'";
                if (std::none_of(ui.shown.begin(), ui.shown.end(), [&](const auto& shown) {
                        return shown.text.find(quoted) != std::string::npos;
                    }))
                    Fail(where_ + "a read of " + NameOf(doc.via) + " does not name its kept '" +
                         NameOf(kept) + "'");
                told_.insert(kept);
            }
            if (ui.shown.size() != expected)
                Fail(where_ + "a read of " + NameOf(doc.via) + " tells of " +
                     std::to_string(ui.shown.size()) + " kept copies where " + std::to_string(expected) +
                     " are new: " + (ui.shown.empty() ? std::string() : ui.shown.front().text));
        }
    }

    // The file `entry` of the folder belongs to: a kept old content or a temporary file of one
    // of the files, by the names the saves give them.
    void Attribute(const std::string& entry, std::map<size_t, std::set<std::string>>& kept,
                   std::map<size_t, std::set<std::string>>& temps) const {
        std::set<size_t> keptBy, tempBy;
        for (size_t d = 0; d < docs_.size(); ++d)
            for (const std::string& name : docs_[d].names) {
                for (int number = 1; number <= platform::kMostKeptNames; ++number)
                    if (entry == platform::KeptName(name, number)) keptBy.insert(d);
                if (entry.starts_with(platform::NameBeside(name, platform::kSaveInProgress, 6)))
                    tempBy.insert(d);
            }
        if (keptBy.size() + tempBy.size() > 1)
            Fail(where_ + "'" + NameOf(entry) + "' is a name of more than one file's save");
        if (!keptBy.empty())
            kept[*keptBy.begin()].insert(entry);
        else if (!tempBy.empty())
            temps[*tempBy.begin()].insert(entry);
        else
            Fail(where_ + "'" + NameOf(entry) + "' names no file it belongs to");
    }

    static bool Named(const std::string& error, const std::string& path) {
        return error.find(platform::ProgramPath(path)) != std::string::npos;
    }

    // What the folder holds after a step, against what each file held before it and what the
    // saves of the step said. `plain`: no step of the saves was made to fail.
    // `once`: one step only was made to fail, so that the save can undo all it did.
    void CheckFolder(const std::map<size_t, Change>& changes, bool plain, bool once = false) {
        std::set<std::string> known = {folder_ + "/s.txt", folder_ + "/t.txt"};
        for (const Doc& doc : docs_) {
            known.insert(doc.names.begin(), doc.names.end());
            if (!doc.link.empty()) known.insert(doc.link);
        }
        std::map<size_t, std::set<std::string>> kept, temps;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string path = entry.path().string();
            if (!known.contains(path)) Attribute(path, kept, temps);
        }
        for (size_t d = 0; d < docs_.size(); ++d) {
            Doc& doc = docs_[d];
            const std::string name = NameOf(doc.names[0]);
            const auto found = changes.find(d);
            const Change* change = found == changes.end() ? nullptr : &found->second;
            // The link stays a link to the file.
            if (!doc.link.empty()) {
                struct stat ls {};
                if (lstat(doc.link.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode))
                    Fail(where_ + "the link to " + name + " is no link any more");
            }
            // Every name, one file still; but a copy to one name only gives that name a file of its
            // own, and the other names keep what they held.
            struct stat first {};
            if (stat(doc.names[0].c_str(), &first) != 0 || !S_ISREG(first.st_mode))
                Fail(where_ + name + " is gone");
            if (change && doc.names.size() > 1 &&
                std::find(change->helpers.begin(), change->helpers.end(), kToNameOnly) !=
                    change->helpers.end())
                for (size_t k = doc.names.size(); k-- > 1;) {
                    struct stat st {};
                    if (stat(doc.names[k].c_str(), &st) != 0 || st.st_ino == first.st_ino) continue;
                    const std::string held = change->partedNamesHold.value_or(doc.content);
                    if (testing_support::ReadWhole(doc.names[k]) != held)
                        Fail(where_ + "a copy to " + name + " alone changed its other name " +
                             NameOf(doc.names[k]));
                    Doc parted;
                    parted.names = {doc.names[k]};
                    parted.via = doc.names[k];
                    parted.content = held;
                    parted.mode = st.st_mode & 07777;
                    parted.owner = st.st_uid;
                    doc.names.erase(doc.names.begin() + static_cast<long>(k));
                    partedNow_.push_back(std::move(parted));
                    Reached(19);
                }
            for (const std::string& other : doc.names) {
                struct stat st {};
                if (stat(other.c_str(), &st) != 0 || st.st_ino != first.st_ino)
                    Fail(where_ + NameOf(other) + " is no longer a name of " + name);
            }
            const std::string now = testing_support::ReadWhole(doc.names[0]);
            const mode_t mode = first.st_mode & 07777;
            if (first.st_uid != doc.owner) Fail(where_ + name + " changed its owner");
            // Kept old contents stay until the user removes them; new ones hold the old content.
            for (const auto& [path, content] : doc.kept) {
                if (!kept[d].contains(path)) Fail(where_ + "the kept '" + NameOf(path) + "' is gone");
                if (testing_support::ReadWhole(path) != content)
                    Fail(where_ + "the kept '" + NameOf(path) + "' changed");
            }
            std::vector<std::string> added;
            doc.keptNamesOfItself.clear();
            for (const std::string& path : kept[d])
                if (!doc.kept.contains(path)) {
                    if (!change)
                        Fail(where_ + "'" + NameOf(path) + "' appeared beside a file no save touched");
                    struct stat st {};
                    if (stat(path.c_str(), &st) == 0 && st.st_dev == first.st_dev &&
                        st.st_ino == first.st_ino) {
                        doc.keptNamesOfItself.insert(path);
                        continue;
                    }
                    if (testing_support::ReadWhole(path) != doc.content)
                        Fail(where_ + "'" + NameOf(path) + "' holds no whole old content of " + name);
                    added.push_back(path);
                }
            if (!change) {
                if (now != doc.content) Fail(where_ + name + " changed though no save touched it");
                continue;
            }
            const bool readOnly = (doc.mode & S_IWUSR) == 0;
            // The temporary files a save of this step left: its own, or one an earlier save cut short
            // left under the name a save of this step was given, which it should have removed.
            std::vector<std::string> leftTemps;
            for (const std::string& temp : temps[d]) {
                bool own = !tempsBefore_.contains(temp);
                for (size_t k = 0; k < change->outcomes.size() && !own; ++k) {
                    std::string given = k < change->through.size() ? change->through[k] : doc.via;
                    if (given == doc.link) given = doc.names[0];
                    own = temp.starts_with(platform::NameBeside(given, platform::kSaveInProgress, 6));
                }
                if (own) leftTemps.push_back(temp);
            }
            std::set<std::string> allowed;
            bool anyDone = false;
            for (size_t k = 0; k < change->outcomes.size(); ++k) {
                const int outcome = change->outcomes[k];
                const int helper = change->helpers[k];
                const std::string& fresh = change->fresh[k];
                const std::string& error = change->errors[k];
                const std::string tag = std::string(kHelperNames[helper]) + " ";
                const bool hasSource = k < change->sources.size() && !change->sources[k].empty();
                const std::string source = hasSource ? change->sources[k] : std::string();
                const bool sourceThere = hasSource && testing_support::ReadWhole(source) == fresh &&
                                         std::filesystem::exists(source);
                if (readOnly && outcome == 1 && d != 2) Fail(where_ + tag + "replaced the read-only " + name);
                if (change->mustRefuse && outcome != 2)
                    Fail(where_ + tag + "did not refuse a file given twice with two contents");
                if (outcome == 1) {
                    anyDone = true;
                    allowed.insert(fresh);
                    if (change->outcomes.size() > 1) continue;
                    // Done: the new content, mode and times, nothing left of the save.
                    if (now != fresh)
                        Fail(where_ + tag + "said it was done, but " + name + " holds " +
                             (now == doc.content ? "the old content" : "neither content") +
                             (doc.names.size() > 1 ? " (one of its names)" : ""));
                    // Where a step failed, a temporary file may stay for the next save to remove.
                    if (plain && !leftTemps.empty())
                        Fail(where_ + tag + "left '" + NameOf(leftTemps.front()) + "' (it said: " + error +
                             ")");
                    for (const std::string& path : added)
                        if (plain || !Named(error, path))
                            Fail(where_ + tag + "was done but left '" + NameOf(path) + "' unnamed");
                    // The mode and times of a file of another owner are the owner's to set.
                    // A step made to fail may leave them: they are set where they can be.
                    if (d != 2 && plain && (doc.owner == dropTo_ || dropTo_ == 0)) {
                        const mode_t want =
                            helper == 3 || helper == 5 ||
                                    ((helper == kToNameOnly || helper == kCopyAsRead) && !change->keepMode)
                                ? sourceMode_
                                : doc.mode;
                        if (mode != want)
                            Fail(where_ + tag + "left " + name + " with mode " + std::to_string(mode) +
                                 ", not " + std::to_string(want));
                        if (hasSource) {
                            if (first.st_mtim.tv_sec != change->sourceTimes[k].tv_sec ||
                                first.st_mtim.tv_nsec != change->sourceTimes[k].tv_nsec)
                                Fail(where_ + tag + "did not keep the time of the source");
                        } else if (first.st_mtim.tv_sec < startOfStep_ - 1) {
                            Fail(where_ + tag + "left " + name + " with a time before the save");
                        }
                    }
                    if (IsMove(helper) && std::filesystem::exists(source))
                        Fail(where_ + tag + "was done but left its source");
                    if ((helper == 3 || helper == 4) && !sourceThere)
                        Fail(where_ + tag + "changed its source");
                } else if (outcome == 0) {
                    allowed.insert(fresh);
                    allowed.insert(doc.content);
                    if (IsMove(helper) && !sourceThere && now != fresh)
                        Fail(where_ + tag + "cut short lost the new content: the source is gone");
                } else {
                    // Failed: the old content, or the old content whole in a kept file that the
                    // failure names; a save that must refuse changes nothing at all.
                    allowed.insert(doc.content);
                    if (error.empty()) Fail(where_ + tag + "failed without a reason");
                    for (const std::string& given : change->oneFile)
                        if (!Named(error, given))
                            Fail(where_ + tag +
                                 "refused a file given twice with two contents without naming '" +
                                 NameOf(given) + "' (it said: " + error + ")");
                    // A refusal before any change leaves what earlier saves cut short left, as it
                    // found it: only a temporary file new in this step is a change.
                    const auto newTemp =
                        std::find_if(leftTemps.begin(), leftTemps.end(), [this](const std::string& temp) {
                            return !tempsBefore_.contains(temp);
                        });
                    if (change->mustRefuse &&
                        (now != doc.content || !added.empty() || newTemp != leftTemps.end()))
                        Fail(where_ + tag + "refused a file given twice with two contents, but changed " +
                             name +
                             (now != doc.content
                                  ? ""
                                  : " (it left '" + NameOf(added.empty() ? *newTemp : added[0]) + "')"));
                    // A move whose source cannot be deleted after its target is written says so, and
                    // the source still holds the new content.
                    const bool movedButKept = IsMove(helper) && now == fresh && sourceThere &&
                                              (Named(error, doc.via) || Named(error, doc.names[0]));
                    if (movedButKept) allowed.insert(fresh);
                    if (once && !movedButKept && (now != doc.content || !added.empty()))
                        Fail(where_ + tag + "failed at one step but did not undo what it did: " + name +
                             (now != doc.content ? " changed" : " keeps '" + NameOf(added[0]) + "'") +
                             " (it said: " + error + ")");
                    if (change->outcomes.size() == 1 && now != doc.content && added.empty() && !movedButKept)
                        Fail(where_ + tag + "failed and left " + name + " holding " +
                             (now == fresh ? "the new content"
                                           : "neither content (" + std::to_string(now.size()) + " bytes)") +
                             ", with no kept file holding the old content (it said: " + error + ")");
                    for (const std::string& path : added)
                        if (!Named(error, path))
                            Fail(where_ + tag + "failed and left '" + NameOf(path) +
                                 "' unnamed (it said: " + error + ")");
                    if (hasSource && !sourceThere && now != fresh)
                        Fail(where_ + tag + "failed and lost the new content of its source");
                }
            }
            if (change->outcomes.size() > 1) {
                // Two saves at once: one after the other, never a mix, nothing left of either.
                if (!anyDone) allowed = {doc.content};
                for (const std::string& path : added) Fail(where_ + "two saves left '" + NameOf(path) + "'");
                const bool said = std::any_of(change->errors.begin(), change->errors.end(),
                                              [](const std::string& error) { return !error.empty(); });
                if (!leftTemps.empty() && !said)
                    Fail(where_ + "two saves left '" + NameOf(leftTemps.front()) + "'");
                if (!allowed.contains(now)) {
                    std::string said;
                    for (size_t k = 0; k < change->outcomes.size(); ++k)
                        said += std::string("; ") + kHelperNames[change->helpers[k]] +
                                (change->outcomes[k] == 1 ? " said done" : " failed: " + change->errors[k]);
                    Fail(where_ + "two saves at once left " + name + " holding " +
                         (now == doc.content ? "the old content"
                                             : "a mix (" + std::to_string(now.size()) + " bytes)") +
                         said);
                }
            } else if (!allowed.contains(now) && added.empty()) {
                Fail(where_ + name + " holds neither content whole (" + std::to_string(now.size()) +
                     " bytes) and no kept file holds the old one");
            }
            for (const std::string& path : added) doc.kept[path] = testing_support::ReadWhole(path);
            // How many kept copies the file has, whether it holds neither content, and how each
            // save ended.
            Reached(static_cast<int>(std::min<size_t>(doc.kept.size(), 3)));
            if (now != doc.content && !allowed.contains(now)) Reached(4);
            if (!doc.keptNamesOfItself.empty()) Reached(5);
            for (size_t k = 0; k < change->outcomes.size(); ++k)
                Reached(6 + change->outcomes[k] + 3 * static_cast<int>(change->outcomes.size() - 1));
            doc.content = now;
            doc.mode = mode;
        }
        for (Doc& parted : partedNow_) docs_.push_back(std::move(parted));
        partedNow_.clear();
    }

  public:
    void StartStep() { startOfStep_ = std::time(nullptr); }

  private:
    std::string folder_;
    int kind_ = 0;
    uid_t dropTo_ = 0;
    mode_t sourceMode_ = 0644;
    std::vector<Doc> docs_;
    std::vector<Doc> partedNow_;        // names a copy to one name parted from their file in this step
    std::set<std::string> tempsBefore_; // temporary files that stood when the step began
    std::set<std::string> told_;        // kept files a read or save of this program named
    int step_ = 0;
    std::string where_;
    time_t startOfStep_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const std::string base = [] {
        // No save waits longer than this here: a save that waits for itself is found in moments.
        platform::SetSaveWaitLimit(std::chrono::seconds(3));
        platform::FakeUi::SetFaultHandler(UiFault);
        // A save that ended before its step is told to go on all the same.
        std::signal(SIGPIPE, SIG_IGN);
        std::string made = fuzz_support::MakeProcessFolder("save_cut_short");
        chmod(made.c_str(), 0711); // an ordinary user's saves reach their folder
        return made;
    }();
    // A new folder for each life: a program tells of a kept file once in its life.
    static unsigned lives = 0;
    const std::string folder = base + "/f" + std::to_string(++lives);
    {
        Life life(folder, data, size);
        // Whole steps of 4 bytes are taken as they stand; any other length is read round and
        // round, two steps more than bytes, each step taking the next kind of what happens, so
        // that the short inputs a run begins with (a byte or two for many minutes) make lives of
        // several kinds of step: two cuts of one file and the removal of a kept copy among them.
        const size_t bytes = size - 2;
        const bool whole = bytes % 4 == 0;
        const size_t steps = std::min<size_t>(6, whole ? bytes / 4 : bytes + 2);
        for (size_t k = 0; k < steps; ++k) {
            uint8_t op[4];
            for (size_t j = 0; j < 4; ++j) op[j] = data[2 + (4 * k + j) % bytes];
            if (!whole) op[0] = static_cast<uint8_t>(op[0] + k);
            life.StartStep();
            life.Step(static_cast<int>(k), op);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
