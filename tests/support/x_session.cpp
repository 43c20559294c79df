#include "tests/support/x_session.h"

#include "tests/support/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Generous bounds: the machine may be busy building.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kStopLimit = std::chrono::seconds(10);

// The environment of this process with `overrides` ("NAME=value") in place of its own values.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& o : overrides) replaced = replaced || o.starts_with(name);
        if (!replaced) result.push_back(text);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& t : texts) result.push_back(t.data());
    result.push_back(nullptr);
    return result;
}

// Starts the program with its output into `log`; it gets SIGTERM when this process ends, however
// that happens. `keep` is a descriptor left open in it (-1: none). -1 when it cannot start.
pid_t StartChild(std::vector<std::string> arguments, std::vector<std::string> environment,
                 const std::string& log, int keep) {
    // Everything the child needs is made before the fork.
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127); // the parent ended before the line above
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (keep >= 0) ::fcntl(keep, F_SETFD, 0);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    return child;
}

// True once the program has ended (and is reaped).
bool Ended(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto limit = Clock::now() + kStopLimit;
    bool ended = Ended(pid);
    while (!ended && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended = Ended(pid);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

XSession::XSession(int width, int height) {
    if (StartServer(width, height)) StartManager();
}

XSession::~XSession() {
    Stop(manager_);
    Stop(server_);
}

bool XSession::StartServer(int width, int height) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error_ = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    // The server writes the display number that it took, once it accepts connections.
    server_ = StartChild({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                          std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                         EnvironmentWith({}), dir_ / "server.log", pipe[1]);
    ::close(pipe[1]);
    std::string number;
    const auto limit = Clock::now() + kStartLimit;
    bool done = false;
    while (server_ > 0 && !done && Clock::now() < limit) {
        pollfd wait{pipe[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        char c = 0;
        if (::read(pipe[0], &c, 1) != 1) break; // the server ended
        if (c == '\n')
            done = !number.empty();
        else
            number += c;
    }
    ::close(pipe[0]);
    if (!done) {
        error_ = "the X server (Xvfb) did not start:\n" + Logs();
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

bool XSession::StartManager() {
    const std::string home = dir_.MakeFolder("home");
    manager_ = StartChild(
        {"openbox", "--sm-disable"},
        EnvironmentWith({"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                         "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share"}),
        dir_ / "manager.log", -1);
    // A running manager names its check window on the root window.
    const auto limit = Clock::now() + kStartLimit;
    while (manager_ > 0 && Clock::now() < limit) {
        if (Ended(manager_)) {
            manager_ = -1;
            break;
        }
        int code = 0;
        const std::string answer = RunToEnd("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, code);
        if (code == 0 && answer.find("window id") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "the window manager (openbox) did not start:\n" + Logs();
    return false;
}

std::string XSession::Logs() const {
    return "Xvfb: " + ReadFile(dir_ / "server.log") + "\nopenbox: " + ReadFile(dir_ / "manager.log");
}

bool ReadServerPlace(unsigned long window, ServerPlace& place, std::string& error) {
    const std::string id = std::to_string(window);
    int code = 0;
    const std::string info = RunToEnd("xwininfo", {"-id", id}, code);
    place = ServerPlace();
    int found = 0;
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [format, value] : {std::pair{" Absolute upper-left X: %d", &place.x},
                                            {" Absolute upper-left Y: %d", &place.y},
                                            {" Width: %d", &place.width},
                                            {" Height: %d", &place.height}})
            found += std::sscanf(line.c_str(), format, value) == 1 ? 1 : 0;
    }
    if (code != 0 || found != 4) {
        error = "xwininfo: " + info;
        return false;
    }
    const std::string extents = RunToEnd("xprop", {"-id", id, "-notype", "_NET_FRAME_EXTENTS"}, code);
    if (code != 0) {
        error = "xprop: " + extents;
        return false;
    }
    // "_NET_FRAME_EXTENTS = left, right, top, bottom", or "not found." before the frame.
    if (extents.find('=') != std::string::npos &&
        std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS = %d, %d, %d, %d", &place.frameLeft,
                    &place.frameRight, &place.frameTop, &place.frameBottom) != 4) {
        error = "xprop: " + extents;
        return false;
    }
    return true;
}

} // namespace testing_support
