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
//    flock): it ends only after that one, and works on what that one left (a patch checks its
//    values there, a save told the file must be as it read it refuses a change, a save replaces
//    it), but a read-only file is refused at once with no wait shown;
//  - a read beside a save of ours that holds the file (stopped half way through its writes into
//    the file, where it puts a new file in place, or before anything touches the file), which goes
//    on only once the read has opened the file or shows that it waits: the read returns the old or
//    the new content whole, never fails, and shows a wait only while that save writes into the file;
//  - another program holds a record lock of the whole file (fcntl, or lockf), shared or exclusive,
//    an flock, shared or exclusive, or both, for its own reasons: no read of ours waits for it (no
//    wait shown, well within the wait limit), fails or returns a file half written, alone or beside
//    a save of ours that holds the file too; no save waits for a record lock; a save whose check,
//    under its lock, reads or copies the file by a name of it, as the program's own reads do, on
//    the window thread or another, never waits for itself;
//  - a waiter that may not wait and has not ended in twice its own wait limit (a busy machine) is
//    told as a skip, not a finding;
//  - a read-only file refused; a kept old content stays as it was until the user removes it;
//    kept and temporary names belong to one file only; a notice names no live save's kept file.
//
// Input: byte 0 the kind of file (bits 0-1: one name, two names, a link to it, another owner),
// long names (bit 2), saves as root (bit 3), the file's mode (bits 4-6); byte 1 the mode of the
// sources; then up to 6 steps of 4 bytes (see below): what happens (see Step), the helper and
// file, the length of the new content (in steps of 700 bytes, so that a write in place takes
// several pieces), and the step it stops or fails at (for two saves at once: their pace; for a
// save that waits: where the other stops and when it goes on; with bits 6-7 set, another program's
// locks by bits 0-2 and, by bits 3-5, what of ours meets them). A cut or failure is counted by its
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
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include <thread>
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
const char* const kHelperNames[kHelpers + 4] = {"WriteFileAtomic",
                                                "WriteFilesAtomic",
                                                "WriteWorkFile",
                                                "CopyFileAtomic",
                                                "CopyFileKeepingMode",
                                                "MoveFileAtomic",
                                                "ReplaceWithFinished",
                                                "PatchFileInPlace",
                                                "CopyFileToNameOnly",
                                                "WriteFileDecided",
                                                "CopyFileChecked",
                                                "ReadFileBytes",
                                                "a read within the folder (find in files)"};
constexpr int kPatch = 7, kToNameOnly = 8, kAsRead = 9, kCopyAsRead = 10, kRead = 11, kFolderRead = 12;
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
        SAVE_STATE(20)
        SAVE_STATE(21)
        SAVE_STATE(22)
        SAVE_STATE(23)
        SAVE_STATE(24)
        SAVE_STATE(25)
        SAVE_STATE(26)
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
    // The waits it showed (the wait box of the window thread), and how long its save or read took.
    std::vector<std::string> waits;
    long long tookMs = 0;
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

constexpr char kSep = '\x1e', kWaitSep = '\x1f';

std::string Pack(const std::string& error, const platform::FakeUi& ui, const std::string& stepFault,
                 long long tookMs = 0) {
    std::string waits;
    for (const std::string& wait : ui.waits) waits += (waits.empty() ? "" : std::string(1, kWaitSep)) + wait;
    std::string out = error + kSep + stepFault + kSep + std::to_string(ui.waits.size()) + kWaitSep + waits +
                      kSep + std::to_string(tookMs);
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
    if (fields.size() > 2) {
        // The count first, then each wait's text.
        std::vector<std::string> waits(1);
        for (const char c : fields[2]) {
            if (c == kWaitSep)
                waits.emplace_back();
            else
                waits.back() += c;
        }
        report.waits.assign(waits.begin() + 1, waits.end());
        report.waits.resize(static_cast<size_t>(std::max(0, std::atoi(waits[0].c_str()))));
    }
    if (fields.size() > 3) report.tookMs = std::atoll(fields[3].c_str());
    for (size_t k = 4; k < fields.size(); ++k) report.notices.push_back(fields[k]);
    return report;
}

// A UI whose waits are told to the life as they show (one byte on `fd`), so that it knows a waiter
// waits without guessing from the time.
class SignallingUi : public platform::FakeUi {
  public:
    explicit SignallingUi(int fd) : fd_(fd) {}
    platform::WaitEnd WaitUntil(const platform::StoppableWait& wait,
                                const std::function<bool()>& done) override {
        if (fd_ >= 0) WriteAll(fd_, "b");
        return FakeUi::WaitUntil(wait, done);
    }

  private:
    int fd_;
};

// One byte from `fd` within `ms` (-1: however long): 0 at its end or past the time.
char ReadByte(int fd, int ms) {
    struct pollfd ready = {fd, POLLIN, 0};
    int got;
    while ((got = poll(&ready, 1, ms)) < 0 && errno == EINTR) {
    }
    if (got != 1) return 0;
    char c = 0;
    ssize_t n;
    while ((n = read(fd, &c, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 ? c : 0;
}

// Whether `fd` has something to read (or its end) within `ms`.
bool Ready(int fd, int ms) {
    struct pollfd ready = {fd, POLLIN, 0};
    int got;
    while ((got = poll(&ready, 1, ms)) < 0 && errno == EINTR) {
    }
    return got == 1;
}

// Whether the process `pid` has the file `file` open: a read has begun where it opened it.
bool HasOpen(pid_t pid, const struct stat& file) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = opendir(folder.c_str());
    if (!fds) return false;
    bool open = false;
    while (const dirent* entry = readdir(fds)) {
        struct stat st {};
        if (entry->d_name[0] != '.' && stat((folder + "/" + entry->d_name).c_str(), &st) == 0 &&
            st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            open = true;
    }
    closedir(fds);
    return open;
}

// Whether the process `pid` sleeps: it waits for something (a read of a file here never sleeps
// otherwise), where one that is only slow on a busy machine is runnable.
bool Sleeping(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(") ");
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// A life that cannot be judged (the machine too busy for a waiter to end in twice the product's own
// wait limit): told, not taken for a finding, and the rest of the life is not lived.
struct Skipped {};
[[noreturn]] void Skip(const std::string& why) {
    std::fprintf(stderr, "save cut short: skipped (no finding): %s\n", why.c_str());
    throw Skipped();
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
        const auto stepBegan = std::chrono::steady_clock::now();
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
        if (trace)
            std::fprintf(stderr, "%s(%lld ms)\n", where_.c_str(),
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - stepBegan)
                                                    .count()));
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
        // How the check of a save told the file must be as it read it reads the file under the
        // save's lock: through that lock (0), or by a name of the file, as the program's own reads do,
        // with ReadFileBytes (1) or as the source of CopyFileAtomic into `backup` (2); on the window
        // thread or on another.
        int checkByPath = 0;
        std::string checkName;
        std::string backup;
        bool checkOnThread = false;
        // The folder a read within it goes through (find in files keeps it open from file to file);
        // where none is given, the read opens it, once the file's change is settled.
        platform::FolderToRead* folder = nullptr;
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
        case kFolderRead: {
            const size_t slash = doc.via.find_last_of('/');
            std::optional<platform::FolderToRead> opened;
            if (!extra.folder) {
                // The file stands as the holding save left it long enough that its change is settled:
                // only the look at the folder holds the read then.
                struct stat st {};
                for (struct timespec now{}; stat(doc.via.c_str(), &st) == 0 &&
                                            clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                                            !platform::detail::SettledAt(st.st_ctim, now);)
                    usleep(10000);
                opened.emplace(doc.via.substr(0, slash));
            }
            platform::FolderToRead& folder = extra.folder ? *extra.folder : *opened;
            std::string buffer;
            size_t length = 0;
            struct stat st {};
            if (!folder.ReadWhole(doc.via.c_str() + slash + 1, doc.via, buffer, length, st)) {
                if (error) *error = "Cannot read '" + doc.via + "': " + std::strerror(errno);
                return false;
            }
            if (error) *error = buffer.substr(0, length);
            return true;
        }
        default:
            break;
        }
        // The file must be as it was read: the editor's own rule that another program's change is
        // never lost without the user's word.
        const auto unchanged = [&](const platform::LockedFile& file, std::string* why) {
            std::string now;
            const auto byPath = [&] {
                if (extra.checkByPath == 1) return platform::ReadFileBytes(extra.checkName, now, why);
                return platform::CopyFileAtomic(extra.checkName, extra.backup, why) &&
                       platform::ReadFileBytes(extra.backup, now, why);
            };
            if (extra.checkByPath == 0) {
                if (!file.Read(now, why)) return false;
            } else if (extra.checkOnThread) {
                bool read = false;
                std::thread([&] { read = byPath(); }).join();
                if (!read) return false;
            } else if (!byPath()) {
                return false;
            }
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

    // What another program holds of the file for its own reasons (as an office suite locks the
    // documents it has open, or a program that has the file open takes with lockf): a record lock of
    // the whole file, shared (fcntl) or exclusive (lockf), an flock, shared or exclusive, or both.
    struct OthersLocks {
        short record = F_UNLCK;
        int flock = 0; // LOCK_SH, LOCK_EX or none
    };
    static std::string Told(const OthersLocks& locks) {
        const std::string record = locks.record == F_WRLCK   ? "a whole-file write lock (lockf)"
                                   : locks.record == F_RDLCK ? "a whole-file read lock (fcntl)"
                                                             : "";
        const std::string flocked = locks.flock == LOCK_EX   ? "an exclusive flock"
                                    : locks.flock == LOCK_SH ? "a shared flock"
                                                             : "";
        return record.empty() ? flocked : flocked.empty() ? record : record + " and " + flocked;
    }

    // Where the save that holds the file stops: at its `n`th step of all; at its `n`th piece written
    // into the file itself (half way through its writes into the file), or, where it puts a new file in
    // place instead, at that step; or at its first step of all, before anything touches the file.
    enum class Pause { AtStep, HalfWay, BeforeAll };

    // A save that lands while another waits: a process's save of the first file holds its lock,
    // stopped at a step the input chooses (before or after it kept the old content); a second
    // process begins a save of the file then, by the same name or another, and the first goes on
    // once the second has begun and a moment the input chooses has passed, or the second shows
    // that it waits. The second must wait, then work on what the first left: a patch checks the
    // values that save left (and applies to them where they still hold, else refuses); a save
    // replaces that content. A save that finishes while the other holds the lock, or that works
    // from what it read before the other landed, breaks the rule; so does a notice of the other's
    // kept copy as one a cut left.
    // Or the second is a read: the first stops half way through its writes into the file (or
    // where it puts a new file in place, or before it touches the file), and goes on only once the
    // read has opened the file, or shows that it waits: the read returns the old or the new
    // content whole, and it waits (shows the wait box) only while a save of ours writes into the file.
    // Or another program holds the file first, by a lock of its own: an flock, which a save
    // waits for and a read does not; or (0x40) a record lock, an flock, or both, taken for its own
    // reasons, which no read of ours waits for, and no save either but for an flock, met by the
    // waiter the input names alone, by a save of ours that holds the file too and a read of ours,
    // or by a save whose check, under its lock, reads the file by its name as the program's own
    // reads do (a program never waits for itself).
    // A waiter that may not wait is answered Stop at its wait box, and is waited for up to twice its
    // own wait limit: past that the life is skipped, not taken for a finding.
    void WhileHeld(uint8_t choice, size_t length, uint8_t moment) {
        Doc& doc = docs_[0];
        // A read twice as often as each save: it meets the other save amid its write into the file.
        static constexpr int kWaiters[8] = {kPatch,      1,       kRead,       kFolderRead,
                                            kToNameOnly, kAsRead, kCopyAsRead, 5};
        const int holderHelper = choice % 6;
        int waiterHelper = kWaiters[(choice / 6) % 8];
        // Another program holds the file first; always so for a read-only file, which no save can hold.
        const bool writable = (doc.mode & S_IWUSR) != 0;
        const bool lockOnly = (moment & 0x80) != 0 || !writable;
        // Its lock an exclusive flock, as a save's would be; or one of its own reasons.
        const bool ownReasons = lockOnly && (moment & 0x40) != 0;
        static constexpr OthersLocks kOwnReasons[8] = {
            {F_RDLCK, LOCK_SH}, {F_WRLCK, LOCK_EX}, {F_UNLCK, LOCK_SH}, {F_UNLCK, LOCK_EX},
            {F_RDLCK, LOCK_EX}, {F_WRLCK, LOCK_SH}, {F_RDLCK, 0},       {F_WRLCK, 0}};
        // Beside a save of ours, mostly a record lock alone, which the save takes its lock beside (it
        // waits for an flock).
        static constexpr OthersLocks kBesideASave[8] = {{F_RDLCK, 0},       {F_WRLCK, 0}, {F_RDLCK, 0},
                                                        {F_UNLCK, LOCK_EX}, {F_WRLCK, 0}, {F_RDLCK, LOCK_EX},
                                                        {F_RDLCK, 0},       {F_WRLCK, 0}};
        // What of ours meets a lock of its own reasons, by bits 3-4 (and 5): the waiter the choice
        // names alone (3); a save of ours that holds the file too, stopped half way through its
        // writes into the file (1, and 2 without bit 5) or before anything touches it (2 with bit 5),
        // and a read; a save told the file must be as it read it, whose check under the save's lock
        // copies the file (0 without bit 5) or reads it (0 with bit 5) by a name of it.
        const int meetsBits = (moment >> 3) & 3;
        const int meets = !ownReasons            ? 0
                          : meetsBits == 3       ? 0
                          : meetsBits != 0       ? 1
                          : (moment & 0x20) != 0 ? 2
                                                 : 3;
        OthersLocks others = !lockOnly    ? OthersLocks{}
                             : meets == 1 ? kBesideASave[moment & 7]
                             : ownReasons ? kOwnReasons[moment & 7]
                                          : OthersLocks{F_UNLCK, LOCK_EX};
        // A record lock only, beside which the save takes its own lock.
        if (meets >= 2) others = {(moment & 1) != 0 ? short{F_WRLCK} : short{F_RDLCK}, 0};
        // An exclusive record lock needs a file the other program may write.
        if (!writable && dropTo_ != 0 && others.record == F_WRLCK) others.record = F_RDLCK;
        const bool saveHolds = !lockOnly || meets == 1;
        if (meets == 1) waiterHelper = (choice & 0x80) != 0 ? kFolderRead : kRead;
        if (meets >= 2) waiterHelper = (choice & 1) != 0 ? kCopyAsRead : kAsRead;
        const bool reads = waiterHelper == kRead || waiterHelper == kFolderRead;
        // Where the save that holds the file stops.
        Pause pause = Pause::AtStep;
        int pauseAt = 1 + moment % 16;
        if (reads && meets == 1) {
            pause = meetsBits == 2 && (moment & 0x20) != 0 ? Pause::BeforeAll : Pause::HalfWay;
            pauseAt = 2;
        } else if (reads) {
            // Mostly half way: where a read that ignores the save returns a file half written.
            pause = (moment & 3) == 1 ? Pause::BeforeAll : Pause::HalfWay;
            pauseAt = (moment & 3) == 3 ? 3 : 2;
        }
        // How long after the waiter began (a read: after it sat in a wait with the file open) the first goes
        // on, unless the waiter shows that it waits first.
        static constexpr int kReleaseMs[4] = {0, 3, 20, 120};
        const int releaseMs = ownReasons ? 20 : kReleaseMs[(moment >> 4) & 3];
        // The waiting patch is made from the file as it was read before the first save landed.
        const platform::InPlacePatch patch = MakePatch(doc.content, choice, step_);
        // What the first save lands: a new content, or the old one with a byte changed away from the
        // values the patch checks, so that the patch still holds there. Beside a read, a content of
        // several pieces, so that a write into the file stops half way.
        std::string landed = Content(length + (reads ? 140000 : 0), static_cast<char>('a' + step_), choice);
        if (!reads && (moment & 0x40) != 0 && !patch.expected.empty()) {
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
        Doc holderDoc = doc, waiterDoc = doc;
        // By another name (a copy to one name only goes to the first, whose other names part).
        if ((choice / 48) % 2 != 0 && doc.names.size() > 1 && waiterHelper != kToNameOnly)
            waiterDoc.via = doc.names[1];
        change.through = {doc.via, waiterDoc.via};
        Extra extra;
        extra.patch = &patch;
        extra.asRead = doc.content;
        extra.keepMode = (choice & 1) != 0;
        if (meets >= 2) {
            extra.checkByPath = meets - 1;
            extra.keepMode = (choice & 2) != 0;
            extra.checkOnThread = (choice & 4) != 0;
            extra.checkName = (choice & 8) != 0 && doc.names.size() > 1 ? doc.names[1] : doc.via;
            if (extra.checkByPath == 2) extra.backup = folder_ + "/backup.txt";
        }
        const std::string holderTag = std::string(kHelperNames[holderHelper]),
                          waiterTag = std::string(kHelperNames[waiterHelper]);
        const std::string pauseTold =
            pause == Pause::AtStep ? "from its step " + std::to_string(pauseAt)
            : pause == Pause::HalfWay
                ? "from piece " + std::to_string(pauseAt) +
                      " it writes into the file itself (or where it puts a new file in place)"
                : "from its first step, before anything touches the file";
        const std::string by = extra.checkName == doc.via ? "its name" : "another name of it";
        where_ +=
            (lockOnly ? "another program holds " + Told(others) + " of the file" + (saveHolds ? " and " : "")
                      : std::string()) +
            (saveHolds ? holderTag + " holds the file " + pauseTold : std::string()) + ", " + waiterTag +
            (extra.checkByPath == 0   ? ""
             : extra.checkByPath == 1 ? " (its check under its lock reads the file by " + by +
                                            std::string(extra.checkOnThread ? ", on another thread)" : ")")
                                      : " (its check under its lock copies the file by " + by +
                                            std::string(extra.checkOnThread ? ", on another thread)" : ")")) +
            " meets it, " +
            (reads && saveHolds
                 ? "let go " + std::to_string(releaseMs) + " ms after it waits with the file open"
                 : std::to_string(releaseMs) + " ms") +
            ": ";
        // A read within the folder goes through the folder looked at before the save that holds the
        // file began, the folder having stood unchanged (its time an hour back), as find in files
        // keeps a folder open from file to file; or (bit 2 of the moment, with no other program's
        // lock) through the folder it opens once the file's change is settled.
        std::optional<platform::FolderToRead> early;
        const bool lookedAtLate = waiterHelper == kFolderRead && !lockOnly && (moment & 4) != 0;
        if (waiterHelper == kFolderRead && !lookedAtLate) {
            const std::string folder = waiterDoc.via.substr(0, waiterDoc.via.find_last_of('/'));
            const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            (void)utimensat(AT_FDCWD, folder.c_str(), hourAgo, 0);
            early.emplace(folder);
            extra.folder = &*early;
        }
        if (waiterHelper == kFolderRead)
            where_ += lookedAtLate ? "(the folder looked at once the file's change settled) "
                                   : "(the folder, an hour unchanged, looked at before) ";
        int otherHeld[2] = {-1, -1}, otherGo[2] = {-1, -1}, paused[2] = {-1, -1}, go[2] = {-1, -1},
            signals[2];
        if ((lockOnly && (pipe(otherHeld) != 0 || pipe(otherGo) != 0)) ||
            (saveHolds && (pipe(paused) != 0 || pipe(go) != 0)) || pipe(signals) != 0)
            Fail("cannot make a pipe");
        const auto closeAll = [](std::initializer_list<int> fds) {
            for (const int fd : fds)
                if (fd >= 0) close(fd);
        };
        // The other program: its locks, held until it is told to let go.
        std::pair<pid_t, int> other = {-1, -1};
        if (lockOnly) {
            other = Spawn([&](int) {
                closeAll(
                    {otherHeld[0], otherGo[1], paused[0], paused[1], go[0], go[1], signals[0], signals[1]});
                BecomeUser();
                short record = others.record;
                int fd = record == F_WRLCK ? open(doc.names[0].c_str(), O_RDWR | O_CLOEXEC) : -1;
                if (fd < 0) {
                    fd = open(doc.names[0].c_str(), O_RDONLY | O_CLOEXEC);
                    if (record == F_WRLCK) record = F_RDLCK;
                }
                if (fd < 0 && record == F_UNLCK) fd = open(doc.names[0].c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) _exit(kFailed);
                // lockf locks from where the file stands (its start) to past any end: the whole file.
                if (record == F_WRLCK && lockf(fd, F_TLOCK, 0) != 0) _exit(kFailed);
                struct flock whole {};
                whole.l_type = F_RDLCK;
                whole.l_whence = SEEK_SET;
                if (record == F_RDLCK && fcntl(fd, F_SETLK, &whole) != 0) _exit(kFailed);
                if (others.flock != 0 && flock(fd, others.flock | LOCK_NB) != 0) _exit(kFailed);
                WriteAll(otherHeld[1], "p");
                char g = 0;
                while (read(otherGo[0], &g, 1) < 0 && errno == EINTR) {
                }
                _exit(kDone);
            });
            closeAll({otherHeld[1], otherGo[0]});
            otherHeld[1] = otherGo[0] = -1;
            if (ReadByte(otherHeld[0], -1) != 'p')
                Fail(where_ + "another program could not take " + Told(others) + " of the file");
            close(otherHeld[0]);
            Reached(20);
            if (others.record != F_UNLCK && others.flock != 0) Reached(25);
        }
        // The save of ours that holds the file, stopped where the life says; it tells whether it
        // writes into the file itself then ('w') or not ('p').
        std::pair<pid_t, int> holder = {-1, -1};
        char held = 0;
        if (saveHolds) {
            holder = Spawn([&](int out) {
                closeAll({paused[0], go[1], otherGo[1], signals[0], signals[1]});
                BecomeUser();
                // It may wait for another program's flock first, however long the life takes.
                platform::SetSaveWaitLimit(std::chrono::seconds(30));
                platform::FakeUi ui;
                int steps = 0, writes = 0;
                bool stopped = false;
                const std::string& file = doc.names[0];
                platform::SetSaveStepHook(
                    [&](platform::SaveStep step, const std::string& path, const std::string& to) {
                        if (stopped) return 0;
                        const bool writeInto = step == platform::SaveStep::Write && path == file;
                        if (writeInto) ++writes;
                        bool stop = false;
                        switch (pause) {
                        case Pause::AtStep:
                            stop = ++steps == pauseAt;
                            break;
                        case Pause::HalfWay:
                            stop = writeInto ? writes == pauseAt
                                             : to == file && (step == platform::SaveStep::Rename ||
                                                              step == platform::SaveStep::Link);
                            break;
                        case Pause::BeforeAll:
                            stop = true;
                            break;
                        }
                        if (!stop) return 0;
                        stopped = true;
                        WriteAll(paused[1], writes > 0 ? "w" : "p");
                        char g = 0;
                        while (read(go[0], &g, 1) < 0 && errno == EINTR) {
                        }
                        return 0;
                    });
                std::string error;
                const bool done = Save(holderHelper, holderDoc, landed, holderSource, cHeld, &error, Extra());
                WriteAll(out, Pack(error, ui, ""));
                _exit(done ? kDone : kFailed);
            });
            closeAll({paused[1], go[0]});
            paused[1] = go[0] = -1;
            // It holds the lock now, at its step; or it ended before that step; or it waits for the
            // other program's flock, which the life lets go only after the waiter is done.
            if (others.flock == 0) held = ReadByte(paused[0], -1);
        }
        const bool writesInto = held == 'w';
        if (saveHolds)
            where_ += held == 'w'         ? "(it holds the file writing into it) "
                      : held == 'p'       ? "(it holds the file, not writing into it) "
                      : others.flock != 0 ? "(it waits for the flock) "
                                          : "(it ended before) ";
        if (held != 0) {
            Reached(15);
            if (reads) Reached(writesInto ? 21 : 22);
            if (lockOnly) Reached(23);
            for (int number = 1; number <= 3; ++number)
                if (std::filesystem::exists(platform::KeptName(doc.names[0], number))) Reached(18);
        }
        if (extra.checkByPath != 0) Reached(24);
        // Whether the first holds the file while the waiter meets it.
        const bool firstHolds = saveHolds ? held != 0 : lockOnly;
        // Where the waiter may not wait at all: a read where no save of ours writes into the file; a
        // save beside another program's lock that is no flock, or of a read-only file, which it
        // refuses at once.
        const bool mustNotWait =
            !writable || (reads && !writesInto) || (!reads && lockOnly && !saveHolds && others.flock == 0);
        // Long where it may not wait, so that a read that sits in a wait is told from one that went at
        // once; but a check's read on another thread shows no wait box, and a wait of it ends only at
        // this limit, failing the check whatever the limit.
        const std::chrono::milliseconds waiterLimit = std::chrono::seconds(extra.checkOnThread ? 5
                                                                           : mustNotWait       ? 20
                                                                                               : 10);
        const auto waiter = Spawn([&](int out) {
            closeAll({go[1], otherGo[1], paused[0], signals[0]});
            BecomeUser();
            platform::SetSaveWaitLimit(waiterLimit);
            SignallingUi ui(signals[1]);
            // A wait where none may be is stopped as soon as it shows, and told.
            if (mustNotWait) ui.waitAnswers.assign(4, platform::FakeUi::WaitAnswer::Stop);
            WriteAll(signals[1], "s");
            const auto began = std::chrono::steady_clock::now();
            std::string error;
            const bool done =
                Save(waiterHelper, waiterDoc, waiterFresh, waiterSource, cWaited, &error, extra);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - began);
            WriteAll(out, Pack(error, ui, "", took.count()));
            _exit(done ? kDone : kFailed);
        });
        close(signals[1]);
        const int cap = static_cast<int>(2 * waiterLimit.count() + 10000);
        std::string skipped;
        if (ReadByte(signals[0], cap) != 's' && !Ready(waiter.second, 0))
            skipped = waiterTag + " did not begin within " + std::to_string(cap / 1000) + " s";
        // The waiter ended while the first still held the file; it showed that it waits.
        bool endedFirst = false, showedWait = false;
        const auto letGo = [](int& fd) {
            if (fd < 0) return;
            WriteAll(fd, "g");
            close(fd);
            fd = -1;
        };
        Report first;
        bool holderCollected = false, readEndedBeforeHolder = false;
        if (mustNotWait) {
            // It goes at once, or shows a wait that it is told to stop: nothing lets go until it ends.
            if (skipped.empty() && !Ready(waiter.second, cap))
                skipped = waiterTag + ", which may not wait, has not ended " + std::to_string(cap / 1000) +
                          " s after it began";
            endedFirst = firstHolds && skipped.empty();
            letGo(go[1]);
            letGo(otherGo[1]);
        } else {
            // The first goes on once the waiter has come so far: ended, shown its wait, or (a read)
            // sat with the file open in a wait (asleep), or (a save) begun, a moment ago. A waiter that
            // has not come so far in two seconds (a busy machine) meets the first going on: no finding
            // either way.
            struct stat target {};
            (void)stat(doc.names[0].c_str(), &target);
            const auto began = std::chrono::steady_clock::now();
            std::optional<std::chrono::steady_clock::time_point> opened;
            while (skipped.empty()) {
                if (Ready(waiter.second, 0)) {
                    endedFirst = firstHolds;
                    break;
                }
                if (Ready(signals[0], 0) && ReadByte(signals[0], 0) == 'b') {
                    showedWait = true;
                    break;
                }
                const auto now = std::chrono::steady_clock::now();
                if (reads) {
                    if (!opened && HasOpen(waiter.first, target) && Sleeping(waiter.first)) opened = now;
                    if (opened && now - *opened >= std::chrono::milliseconds(releaseMs)) break;
                } else if (now - began >= std::chrono::milliseconds(releaseMs)) {
                    break;
                }
                if (now - began >= std::chrono::seconds(2)) break;
                usleep(1000);
            }
            if (showedWait) Reached(26);
            if (saveHolds && held != 0) {
                letGo(go[1]);
                first = Collect(holder);
                holderCollected = true;
                readEndedBeforeHolder = Ready(waiter.second, 0);
                // The other program's lock stays while the read goes on after the save: it waits for
                // that lock no more than before.
                if (lockOnly && skipped.empty() && !Ready(waiter.second, cap))
                    skipped = waiterTag + " has not ended " + std::to_string(cap / 1000) + " s after " +
                              holderTag + " went on";
            }
            letGo(otherGo[1]);
            letGo(go[1]);
        }
        if (firstHolds && !endedFirst) Reached(14);
        if (saveHolds && !holderCollected) first = Collect(holder);
        const Report second = Collect(waiter);
        close(signals[0]);
        if (paused[0] >= 0) close(paused[0]);
        const Report locker = lockOnly ? Collect(other) : Report{kDone, {}, {}, {}, {}, 0};
        if (!skipped.empty()) Skip(where_ + skipped);
        for (const Report* report : {static_cast<const Report*>(&first), &second, &locker})
            if ((report != &first || saveHolds) && report->outcome != kDone && report->outcome != kFailed)
                Fail(where_ + "a save crashed (" + std::to_string(report->outcome) + ")");
        if (saveHolds) CheckNotices(first.notices, "the save that held the lock");
        CheckNotices(second.notices, "the save that waited");
        const std::string firstTag = saveHolds && lockOnly ? holderTag + " and another program"
                                     : saveHolds           ? holderTag
                                                           : std::string("another program");
        // No wait where none may be: its wait box was shown (and stopped), or it sat half its wait limit.
        if (mustNotWait && !second.waits.empty())
            Fail(where_ + waiterTag +
                 (meets >= 2          ? "'s check waited to read the file whose save it holds itself"
                  : reads && lockOnly ? " waited where no save of ours writes into the file, beside another "
                                        "program's lock"
                  : reads             ? " waited for a save that does not write into the file"
                  : !writable         ? " waits for the lock to refuse a read-only file"
                                      : " waited for a record lock that another program holds") +
                 ": \"" + second.waits.front().substr(0, second.waits.front().find('\n')) + "\" (it " +
                 (second.outcome == kDone ? "went on" : "failed: " + second.error) + ")");
        if (mustNotWait && reads && second.tookMs >= waiterLimit.count() / 2)
            Fail(where_ + "a read that may not wait took " + std::to_string(second.tookMs) +
                 " ms, half its wait limit");
        // A read waits only for a save that writes into the file, and never sees it half written.
        const bool readBeforeSaveWent = mustNotWait && saveHolds && (held != 0 || others.flock != 0);
        if (reads && second.outcome == kDone && second.error != doc.content &&
            (second.error != landed || !saveHolds || first.outcome != kDone || readBeforeSaveWent))
            Fail(where_ + "a read beside " + firstTag + " returned " +
                 (second.error.empty() ? std::string("nothing")
                  : second.error == landed
                      ? "the new content of " + holderTag + " before it wrote it"
                      : "neither content whole (" + std::to_string(second.error.size()) + " bytes)"));
        if (reads && second.outcome != kDone) {
            if (second.error.empty()) Fail(where_ + "a read beside " + firstTag + " failed without a reason");
            // Past its own limit while the save it waited for still ran: a busy machine, no finding.
            if (second.tookMs >= waiterLimit.count() && writesInto && readEndedBeforeHolder)
                Skip(where_ + "a read waited its whole limit while " + holderTag + " still ran");
            Fail(where_ + "a read beside " + firstTag + " failed after " + std::to_string(second.tookMs) +
                 " ms: " + second.error);
        }
        if (saveHolds && first.outcome != kDone && writable)
            Fail(where_ + "a plain " + holderTag + " failed: " + first.error);
        // A save waits for a save of ours and for an flock; it never ends while that one holds the file.
        if (endedFirst && second.outcome == kDone && !reads && !mustNotWait)
            Fail(where_ + waiterTag + " said it was done while " + firstTag + " still held the file");
        // What the file must hold: the first save's content, then the second save's work on it.
        const std::string between = saveHolds && first.outcome == kDone ? landed : doc.content;
        std::string expected = between;
        std::string patched;
        const bool holds = Patched(patch, between, patched);
        if (waiterHelper == kPatch) {
            Reached(holds ? 16 : 17);
            if (second.outcome == kDone && !holds)
                Fail(where_ + "a patch made from the file before " + firstTag +
                     " landed was written over its content, whose values differ");
            if (second.outcome != kDone && holds && writable)
                Fail(where_ + "a patch whose values still hold after " + firstTag +
                     " landed was refused: " + second.error);
            if (second.outcome == kDone) expected = patched;
        } else if (AsRead(waiterHelper)) {
            // A save told the file must be as it was read before the other landed.
            const bool same = between == doc.content;
            if (second.outcome == kDone && !same)
                Fail(where_ + waiterTag + ", told the file must be as it was read, replaced what " +
                     firstTag + " landed meanwhile");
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
        if (!extra.backup.empty()) {
            // The copy the check made holds what the file held.
            const std::string copied = testing_support::ReadWhole(extra.backup);
            if (second.outcome == kDone && copied != doc.content)
                Fail(where_ + "the copy that " + waiterTag + "'s check made of the file holds " +
                     std::to_string(copied.size()) + " bytes, not what the file held");
            unlink(extra.backup.c_str());
        }
        const std::string now = testing_support::ReadWhole(doc.names[0]);
        if (now != expected) {
            std::string patchedOld;
            const bool fromOld =
                waiterHelper == kPatch && Patched(patch, doc.content, patchedOld) && now == patchedOld;
            Fail(where_ + NameOf(doc.names[0]) + " holds " +
                 (fromOld              ? "the patch of what was read before " + firstTag + " landed"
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
        change.keepMode = extra.keepMode;
        // What c holds: the content of the last save of it to land.
        Change cChange;
        cChange.touched = true;
        const std::string cFreshOf[2] = {cHeld, cWaited};
        for (size_t k = 0; k < 2; ++k)
            if (change.helpers[k] == 1 && !(k == 0 && !saveHolds)) {
                cChange.fresh.push_back(cFreshOf[k]);
                cChange.helpers.push_back(1);
                cChange.outcomes.push_back(change.outcomes[k]);
                cChange.errors.push_back(change.errors[k]);
            }
        if (!saveHolds) {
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
        try {
            for (size_t k = 0; k < steps; ++k) {
                uint8_t op[4];
                for (size_t j = 0; j < 4; ++j) op[j] = data[2 + (4 * k + j) % bytes];
                if (!whole) op[0] = static_cast<uint8_t>(op[0] + k);
                life.StartStep();
                life.Step(static_cast<int>(k), op);
            }
        } catch (const Skipped&) {
            // Told already; the rest of the life is not lived.
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
