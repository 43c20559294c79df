#include "tests/support/x_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Generous bounds, as for a window to come to rest (settled_place.cpp): on a busy machine openbox
// may take more than a minute to start.
constexpr auto kStartLimit = std::chrono::seconds(120);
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

XSession::XSession(int width, int height, const std::vector<std::string>& managerArguments) {
    if (StartServer(width, height)) StartManager(managerArguments);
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
    // The server writes the display number that it took, once it accepts connections. It must not
    // reset when its last client leaves: a reset while the window manager is still setting up its
    // connection (the queries below come and go meanwhile) would close that connection.
    server_ = StartChild({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                          std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                          "-noreset"},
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

bool XSession::StartManager(const std::vector<std::string>& managerArguments) {
    const std::string home = dir_.MakeFolder("home");
    // openbox takes the screen (and names its check window on the root) before it reads its
    // settings and theme; a window that asks to be shown meanwhile is held in openbox's own queue
    // and stays unframed until some other event reaches openbox, which in a test may be never. It
    // runs its start command only once it handles events: that command's word, through a FIFO,
    // makes the session ready.
    const std::string ready = dir_ / "manager_ready";
    if (::mkfifo(ready.c_str(), 0600) != 0) {
        error_ = "no FIFO for the window manager's word: " + std::string(std::strerror(errno));
        return false;
    }
    // Open before the manager starts, so that the word never waits for a reader.
    const int word = ::open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (word < 0) {
        error_ = "the FIFO for the window manager's word does not open: " + std::string(std::strerror(errno));
        return false;
    }
    std::vector<std::string> arguments = {"openbox", "--sm-disable", "--startup",
                                          "sh -c 'echo started > \"$SUITE_MANAGER_READY\"'"};
    arguments.insert(arguments.end(), managerArguments.begin(), managerArguments.end());
    manager_ = StartChild(
        arguments,
        EnvironmentWith({"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                         "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share",
                         "SUITE_MANAGER_READY=" + ready}),
        dir_ / "manager.log", -1);
    bool started = false;
    const auto limit = Clock::now() + kStartLimit;
    while (manager_ > 0 && !started && Clock::now() < limit) {
        if (Ended(manager_)) {
            manager_ = -1;
            break;
        }
        pollfd wait{word, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        char c = 0;
        started = ::read(word, &c, 1) == 1;
        // The command ended without its word: openbox could not start it.
        if (!started) break;
    }
    ::close(word);
    if (!started) error_ = "the window manager (openbox) did not start:\n" + Logs();
    return started;
}

std::string XSession::Logs() const {
    return "Xvfb: " + ReadFile(dir_ / "server.log") + "\nopenbox: " + ReadFile(dir_ / "manager.log");
}

ServerWatch::ServerWatch(unsigned long window) : window_(static_cast<uint32_t>(window)) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
        error_ = "cannot connect to the X server of DISPLAY";
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen != nullptr ? screen->root : 0;
    constexpr std::string_view kExtents = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(kExtents.size()), kExtents.data()),
        nullptr);
    extents_ = atom != nullptr ? atom->atom : 0;
    std::free(atom);
    if (root_ == 0 || extents_ == 0) {
        error_ = "the X server gave no root window or no atom _NET_FRAME_EXTENTS";
        return;
    }
    // Before the first read, so that no change after it goes unheard.
    FollowFrame();
}

ServerWatch::~ServerWatch() {
    xcb_disconnect(connection_);
}

void ServerWatch::FollowFrame() {
    // The window's own moves and sizes, its reparenting into a frame, its exposure and its
    // properties (the frame extents); for each ancestor below the root, its moves and sizes.
    uint32_t mask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &mask);
    mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (uint32_t window = window_;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        const uint32_t parent = tree != nullptr ? tree->parent : 0;
        std::free(tree);
        if (parent == 0 || parent == root_) break;
        xcb_change_window_attributes(connection_, parent, XCB_CW_EVENT_MASK, &mask);
        window = parent;
    }
    xcb_flush(connection_);
}

bool ServerWatch::Read(ServerPlace& place) {
    place = ServerPlace();
    if (!error_.empty()) return false;
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection_, window_);
    const xcb_get_property_cookie_t extentsAsked =
        xcb_get_property(connection_, 0, window_, extents_, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, geometryAsked, nullptr);
    xcb_get_property_reply_t* extents = xcb_get_property_reply(connection_, extentsAsked, nullptr);
    xcb_translate_coordinates_reply_t* corner = nullptr;
    if (geometry != nullptr) {
        // The client area's top left corner on the screen, as xwininfo gives it.
        const auto border = static_cast<int16_t>(-geometry->border_width);
        corner = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window_, root_, border, border), nullptr);
    }
    bool ok = geometry != nullptr && corner != nullptr && extents != nullptr;
    if (ok) {
        place.x = corner->dst_x;
        place.y = corner->dst_y;
        place.width = geometry->width;
        place.height = geometry->height;
        // No property: not framed yet.
        if (extents->type == XCB_ATOM_CARDINAL && extents->format == 32 &&
            xcb_get_property_value_length(extents) == 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(extents));
            place.frameLeft = static_cast<int>(v[0]);
            place.frameRight = static_cast<int>(v[1]);
            place.frameTop = static_cast<int>(v[2]);
            place.frameBottom = static_cast<int>(v[3]);
        } else if (extents->type != XCB_ATOM_NONE) {
            error_ = "_NET_FRAME_EXTENTS of window " + std::to_string(window_) + " is not four numbers";
            ok = false;
        }
    } else {
        error_ = xcb_connection_has_error(connection_) != 0
                     ? "the connection to the X server broke"
                     : "the X server has no window " + std::to_string(window_);
    }
    std::free(geometry);
    std::free(corner);
    std::free(extents);
    return ok;
}

int ServerWatch::Descriptor() const {
    return xcb_get_file_descriptor(connection_);
}

bool ServerWatch::TakeChanges() {
    bool changed = false;
    bool reparented = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        changed = true;
        reparented = reparented || (event->response_type & 0x7f) == XCB_REPARENT_NOTIFY;
        std::free(event);
    }
    if (reparented) FollowFrame();
    if (error_.empty() && xcb_connection_has_error(connection_) != 0)
        error_ = "the connection to the X server broke";
    return changed;
}

bool ServerWatch::WaitForChange(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    for (;;) {
        if (TakeChanges()) return true;
        if (!error_.empty()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{Descriptor(), POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    }
}

} // namespace testing_support
