#include "tests/support/followed_child.h"

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Sends the call's result to the parent and ends the child (no exit handlers: the child shares
// the test's state).
[[noreturn]] void Report(int fd, bool ok, const std::string& error) {
    const std::string text = std::string(1, ok ? '1' : '0') + error;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) _exit(2);
        done += static_cast<size_t>(n);
    }
    _exit(0);
}

// Reads what the child sent and waits for its end.
ChildResult Collect(pid_t pid, int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildResult result;
    result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty();
    if (result.ran) {
        result.ok = text[0] == '1';
        result.error = text.substr(1);
    }
    return result;
}

// Follows the system calls of a child stopped at its start until it ends: `onCall(nr)` runs
// as each of them begins. False when the machine does not let the test follow its child (the
// child is then killed).
bool Follow(pid_t pid, const std::function<void(uint64_t)>& onCall) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(pid, SIGKILL);
        return false;
    }
    int signal = 0;
    while (ptrace(PTRACE_SYSCALL, pid, nullptr, signal) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFSTOPPED(status)) {
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // the child's own signals go on to it
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            kill(pid, SIGKILL);
            return false;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) onCall(info.entry.nr);
    }
    return true;
}

} // namespace

bool BecomeWriter() {
    return setgroups(0, nullptr) == 0 && setgid(kWriter) == 0 && setuid(kWriter) == 0;
}

ChildResult RunAsWriter(const std::function<bool(std::string&)>& call,
                        const std::function<void(uint64_t)>& onCall) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (onCall) {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(4);
            raise(SIGSTOP); // the test takes over here
        }
        if (!BecomeWriter()) _exit(3);
        std::string error;
        const bool ok = call(error);
        Report(fds[1], ok, error);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    const bool followed = !onCall || Follow(pid, onCall);
    ChildResult result = Collect(pid, fds[0]);
    result.followed = followed;
    return result;
}

bool IsRename(uint64_t nr) {
#ifdef SYS_rename
    if (nr == SYS_rename) return true;
#endif
    return nr == SYS_renameat || nr == SYS_renameat2;
}

bool IsUnlink(uint64_t nr) {
#ifdef SYS_unlink
    if (nr == SYS_unlink) return true;
#endif
    return nr == SYS_unlinkat;
}

void Own(const std::string& path, uid_t owner, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void OpenToWriter(const TempDir& t) {
    ASSERT_EQ(chmod(t.Path().c_str(), 0755), 0);
}

} // namespace testing_support
