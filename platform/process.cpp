/*
 * Starts programs with posix_spawn and hands each one back as a Process that owns its pipe ends
 * and collects its end. StartProcess first turns the request into an argument vector through
 * ResolveCommand, which finds the program on the PATH or as a path and puts wine in front of
 * Windows programs. It then wires the standard streams to pipes, files or /dev/null. Once a
 * Process is reaped, its id is never used again for a signal or a pidfd. The file also holds a
 * process-wide exit watcher slot and the Windows command-line splitting and quoting rules.
 */
#include "platform/process.h"

#include "platform/end_request.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

bool HasSeparator(std::string_view path) {
    return path.find_first_of("/\\") != std::string_view::npos;
}

std::string AbsoluteNative(std::string native) {
    // An absolute path or "" stays as it is; a relative one gets the current folder in front. This
    // way it still names the same file after the child changes into the working folder before
    // exec. If the current folder cannot be read, the path stays relative.
    if (native.empty() || native[0] == '/') return native;
    std::vector<char> cwd(PATH_MAX);
    if (!getcwd(cwd.data(), cwd.size())) return native;
    std::string base(cwd.data());
    if (base.empty() || base.back() != '/') base += '/';
    return base + native;
}

// The form wine understands for a native path: its Z: drive is the root of the file system.
std::string WindowsFormOf(const std::string& absoluteNative) {
    std::string out = "Z:";
    for (const char c : absoluteNative) out += c == '/' ? '\\' : c;
    return out;
}

bool IsExecutableFile(const std::string& native) {
    struct stat st {};
    return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

// The argv (native bytes) that runs `request`, wine included when needed.
bool ResolveCommand(const StartRequest& request, std::vector<std::string>& argv, std::string& error) {
    const std::string& program = request.program;
    std::string exe;
    if (program.empty()) {
        error = "Cannot start a program without a name";
        return false;
    }
    if (!HasSeparator(program)) {
        exe = FindOnPath(program);
        if (exe.empty()) {
            error = "Cannot start '" + program + "': there is no program of that name on the PATH";
            return false;
        }
    } else {
        exe = AbsoluteNative(NativePath(program));
        struct stat st {};
        if (stat(exe.c_str(), &st) != 0) {
            error = "Cannot start '" + program + "': the file does not exist";
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            error = "Cannot start '" + program + "': it is a folder";
            return false;
        }
    }

    argv.clear();
    // The test looks at the name as given, so "tool.EXE" also runs through wine. A .bat or .cmd
    // file is handed to wine's cmd /c in its Windows form; other Windows programs are given to
    // wine by their native path.
    if (IsWindowsProgram(program)) {
        const std::string wine = FindOnPath("wine");
        if (wine.empty()) {
            error = "Cannot start the Windows program '" + program + "': wine is not installed";
            return false;
        }
        argv.push_back(wine);
        if (EndsWithNoCase(program, ".bat") || EndsWithNoCase(program, ".cmd")) {
            argv.push_back("cmd");
            argv.push_back("/c");
            argv.push_back(WindowsFormOf(exe));
        } else {
            argv.push_back(exe);
        }
    } else {
        argv.push_back(exe);
    }
    for (const std::string& arg : request.arguments) argv.push_back(Cp1252ToUtf8(arg));
    return true;
}

// Moves a descriptor above the standard three, close-on-exec.
int AboveStandard(int fd) {
    // Keeping pipe ends off 0 to 2 stops the copies onto the standard descriptors in the child
    // from overwriting another end. For example, an input read end at descriptor 1 would be
    // replaced by the output copy onto 1 before being copied to 0. If the move fails, -1 is
    // returned and the original is already closed.
    if (fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

void ClosePipe(int fds[2]) {
    for (int k = 0; k < 2; ++k) {
        if (fds[k] >= 0) close(fds[k]);
        fds[k] = -1;
    }
}

// A close-on-exec pipe with both ends above the standard three.
bool MakePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fds[0] = AboveStandard(fds[0]);
    fds[1] = AboveStandard(fds[1]);
    if (fds[0] >= 0 && fds[1] >= 0) return true;
    // errno is kept across the closes so StartProcess can report why the pipe failed.
    const int failure = errno;
    ClosePipe(fds);
    errno = failure;
    return false;
}

class Process final : public ChildProcess {
  public:
    Process(pid_t pid, int outputFd, int inputFd, bool ownGroup)
        : pid_(pid), outputFd_(outputFd), inputFd_(inputFd), ownGroup_(ownGroup) {}
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    ~Process() override {
        if (outputFd_ >= 0) close(outputFd_);
        if (exitFd_ >= 0) close(exitFd_);
        CloseInput();
        // The descriptors are closed first, so a child writing output then gets EPIPE and one
        // reading input sees end of file. A child that has already ended is reaped here.
        if (Reap(WNOHANG)) return;
        // Still running: it goes on, and a waiter collects its end so it never stays a zombie.
        const pid_t pid = pid_;
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }

    long Id() const override { return static_cast<long>(pid_); }

    bool Running() override { return !Reap(WNOHANG); }

    int Wait() override {
        Reap(0);
        return exitCode_;
    }

    bool WaitFor(int timeoutMs) override {
        using Clock = std::chrono::steady_clock;
        // A negative timeout counts as 0, giving a single check. Otherwise the status is polled
        // every 5 ms, with the last sleep shortened to end at the deadline.
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            if (Reap(WNOHANG)) return true;
            const auto now = Clock::now();
            if (now >= end) return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(5)));
        }
    }

    std::optional<int> ExitCode() override {
        if (!Reap(WNOHANG)) return std::nullopt;
        return exitCode_;
    }

    std::optional<int> EndSignal() override {
        if (!Reap(WNOHANG)) return std::nullopt;
        return endSignal_;
    }

    // Returns the count of bytes read, 0 once every writer has closed its end, or -1 on an error
    // or when output is not captured; an interrupted read is retried.
    long ReadOutput(char* buffer, size_t size) override {
        if (outputFd_ < 0) return -1;
        for (;;) {
            const ssize_t n = read(outputFd_, buffer, size);
            if (n < 0 && errno == EINTR) continue;
            return static_cast<long>(n);
        }
    }

    int OutputDescriptor() override { return outputFd_; }

    bool WriteInput(std::string_view data) override {
        if (inputFd_ < 0) return false;
        // A program that no longer reads must not end this one with SIGPIPE: the signal is
        // held back during the write, and taken away again when the write raised it.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending beforehand is left pending. Only one that this write raised
        // (failure EPIPE) is taken with a zero wait, so restoring the old mask below never
        // delivers it.
        const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        int failure = 0;
        // write may take only part of the data, so the loop goes on with the rest. Any error but
        // EINTR stops the loop and makes the result false.
        while (!data.empty()) {
            const ssize_t n = write(inputFd_, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failure = errno;
                break;
            }
            data.remove_prefix(static_cast<size_t>(n));
        }
        if (failure == EPIPE && !wasPending) {
            const timespec now{};
            while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return failure == 0;
    }

    void CloseInput() override {
        if (inputFd_ >= 0) close(inputFd_);
        inputFd_ = -1;
    }

    void Terminate(int exitCode) override {
        if (reaped_) return; // the id may belong to someone else by now
        killCode_ = exitCode;
        // With its own group the whole group is killed, so the program's children go too. Without
        // one, or when the group kill fails, only the program is killed. killCode_ makes the later
        // exit code exitCode instead of 128 + 9 = 137.
        if (!ownGroup_ || kill(-pid_, SIGKILL) != 0) kill(pid_, SIGKILL);
    }

    int ExitDescriptor() override {
        // Opened while the program is not reaped yet, so the id is still its own.
        if (exitFd_ < 0 && !reaped_) exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        return exitFd_ < 0 ? -1 : exitFd_;
    }

  private:
    // True once the program has ended and its status is collected.
    bool Reap(int options) {
        // Once reaped, the stored result is reused; waitpid is not called again, as the id may
        // belong to another process by then.
        if (reaped_) return true;
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid_, &status, options);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return false;
        reaped_ = true;
        if (r < 0) {
            exitCode_ = -1; // collected elsewhere: its code is lost
        } else if (WIFEXITED(status)) {
            exitCode_ = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            const int sig = WTERMSIG(status);
            // After Terminate(3), a SIGKILL end gives exit code 3 and no end signal. A SIGTERM
            // from elsewhere gives 128 + 15 = 143 and end signal 15.
            exitCode_ = (killCode_ && sig == SIGKILL) ? *killCode_ : 128 + sig;
            if (!(killCode_ && sig == SIGKILL)) endSignal_ = sig;
        } else {
            exitCode_ = -1;
        }
        return true;
    }

    pid_t pid_;
    int outputFd_;
    int inputFd_;
    bool ownGroup_;
    int exitFd_ = -1; // a pidfd once asked for
    bool reaped_ = false;
    int exitCode_ = 0;
    std::optional<int> killCode_;
    std::optional<int> endSignal_;
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    // Both objects are made in the constructor and destroyed in the destructor, so every early
    // return of StartProcess frees them.
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

bool IsWindowsProgram(std::string_view path) {
    for (const char* ext : {".exe", ".com", ".bat", ".cmd"}) {
        if (EndsWithNoCase(path, ext)) return true;
    }
    return false;
}

namespace {
ExitWatcher*& WatcherSlot() {
    static ExitWatcher* watcher = nullptr;
    return watcher;
}
} // namespace

ExitWatcher* CurrentExitWatcher() {
    return WatcherSlot();
}

// Hands back the previous watcher so a caller can put it back; nothing here locks the single
// process-wide slot.
ExitWatcher* SetExitWatcher(ExitWatcher* watcher) {
    ExitWatcher* previous = WatcherSlot();
    WatcherSlot() = watcher;
    return previous;
}

std::string FindOnPath(std::string_view name) {
    // "" or a name holding a separator gives "", since such a text is a path, not a name to search
    // for.
    if (name.empty() || HasSeparator(name)) return {};
    const std::string native = Cp1252ToUtf8(name);
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Using <= lets the part after a final ':' be looked at too. An empty part, as in
    // "/usr/bin::/bin", is skipped like a relative one.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue; // a relative entry would depend on the current folder
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + native;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

std::unique_ptr<ChildProcess> StartProcess(const StartRequest& request, std::string& error) {
    error.clear();
    if (StartRefusedForTheEnd("Cannot start '" + request.program + "'", error)) return nullptr;
    std::vector<std::string> argv;
    if (!ResolveCommand(request, argv, error)) return nullptr;

    std::string folder;
    if (!request.workingFolder.empty()) {
        folder = NativePath(request.workingFolder);
        struct stat st {};
        // The working folder is checked here, so a missing one gives a clear message instead of a
        // failed spawn.
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "Cannot start '" + request.program + "': the working folder '" + request.workingFolder +
                    "' does not exist";
            return nullptr;
        }
    }

    SpawnSetup setup;
    int pipeFds[2] = {-1, -1};
    if (request.captureOutput) {
        if (!MakePipe(pipeFds)) {
            error = std::string(kOutputPipeError) + ": " + std::strerror(errno);
            return nullptr;
        }
        // The write end goes to stdout, and also to stderr when errors are captured, so both
        // arrive mixed in one pipe.
        posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[1], STDOUT_FILENO);
        if (request.captureErrors)
            posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[1], STDERR_FILENO);
    }
    int inputFds[2] = {-1, -1};
    if (request.inputPipe) {
        if (!MakePipe(inputFds)) {
            error = std::string(kInputPipeError) + ": " + std::strerror(errno);
            ClosePipe(pipeFds);
            return nullptr;
        }
        posix_spawn_file_actions_adddup2(&setup.actions, inputFds[0], STDIN_FILENO);
    }
    std::string outputNative;
    std::string errorNative;
    // An output or error file replaces any pipe set up above, because its open action comes later
    // in the list and takes the descriptor last.
    if (!request.outputFile.empty()) {
        outputNative = NativePath(request.outputFile);
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, outputNative.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!request.errorFile.empty()) {
        errorNative = NativePath(request.errorFile);
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, errorNative.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // Started programs never read this program's terminal: in their own process group they
    // would be stopped by the first read.
    if (!request.inputPipe)
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    // Every descriptor from 3 up is closed in the child, so it inherits only its standard streams.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    sigset_t mask;
    sigemptyset(&mask);
    sigset_t defaults;
    // The child starts with no blocked signal and with every signal back at its default action.
    // SIGKILL and SIGSTOP are left out of the set because their action cannot be changed.
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&setup.attributes, &mask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (request.ownProcessGroup) {
        // Process group 0 makes the child the leader of a new group named by its own id, which
        // Terminate later kills as a whole.
        posix_spawnattr_setpgroup(&setup.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn takes args[0] as a path and does no PATH search, so ResolveCommand hands over a
    // path found on the PATH or made absolute.
    const int rc = posix_spawn(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
    // The child holds its own copies of its ends.
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    if (inputFds[0] >= 0) close(inputFds[0]);
    if (rc != 0) {
        if (pipeFds[0] >= 0) close(pipeFds[0]);
        if (inputFds[1] >= 0) close(inputFds[1]);
        error = "Cannot start '" + request.program + "': " + Utf8ToCp1252(std::strerror(rc));
        return nullptr;
    }
    return std::make_unique<Process>(pid, pipeFds[0], inputFds[1], request.ownProcessGroup);
}

// The line a "b c" "" gives a, b c and an empty argument, because a quote starts an argument even
// with nothing in it. "x""y" gives x"y, since a doubled quote inside quotes is one literal quote.
std::vector<std::string> SplitWindowsArguments(std::string_view line) {
    std::vector<std::string> out;
    std::string current;
    bool inArgument = false;
    bool inQuotes = false;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (!inQuotes && (c == ' ' || c == '\t')) {
            if (inArgument) out.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            // A run of backslashes is taken as a whole; when no quote follows it, every backslash
            // is kept, as in C:\dir\.
            size_t k = i;
            while (k < n && line[k] == '\\') ++k;
            const size_t count = k - i;
            if (k < n && line[k] == '"') {
                // 2n backslashes and a quote: n backslashes, the quote groups;
                // 2n + 1 backslashes and a quote: n backslashes and a literal quote.
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    i = k + 1;
                } else {
                    i = k;
                }
            } else {
                current.append(count, '\\');
                i = k;
            }
            continue;
        }
        if (c == '"') {
            if (inQuotes && i + 1 < n && line[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument) out.push_back(std::move(current));
    return out;
}

std::string JoinWindowsArguments(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& arg : arguments) {
        if (!out.empty()) out += ' ';
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
            out += arg;
            continue;
        }
        out += '"';
        size_t backslashes = 0;
        for (const char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') {
                out.append(backslashes * 2 + 1, '\\');
            } else {
                out.append(backslashes, '\\');
            }
            backslashes = 0;
            out += c;
        }
        out.append(backslashes * 2, '\\');
        out += '"';
    }
    return out;
}

} // namespace platform
