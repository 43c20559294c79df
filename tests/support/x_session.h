#pragma once
// An X server of the test program's own (Xvfb, on a display number that it finds free) with a
// window manager on it (openbox), for tests of what only a real window manager shows: frames,
// title bars, placement. Both programs end with the session, and with this process however it
// ends (a crash, a kill), so no run leaves them behind. Their home and settings folders are a
// temporary folder of the session's, never the user's.
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct xcb_connection_t;

namespace testing_support {

class XSession {
  public:
    // Starts the server with one screen of width x height pixels (24 bits), then the window
    // manager (with `managerArguments` added to its own), and waits (boundedly) until the manager
    // handles the windows that programs show; sets DISPLAY for this process.
    XSession(int width, int height, const std::vector<std::string>& managerArguments = {});
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // "" when the server and the window manager run; else what went wrong, with their output.
    const std::string& Error() const { return error_; }

  private:
    bool StartServer(int width, int height);
    bool StartManager(const std::vector<std::string>& managerArguments);
    std::string Logs() const;

    TempDir dir_;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string error_;
};

// Where the X server has a top-level window: its client area in screen coordinates and the
// frame extents that the window manager states (all 0 while it has not framed the window).
struct ServerPlace {
    int x = 0, y = 0, width = 0, height = 0;
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;

    bool operator==(const ServerPlace&) const = default;
};

// A connection of the test's own to the session's X server (DISPLAY) that follows one top-level
// window: it reads where the server has it, and hears every change that the window manager or
// the window's program makes to it, from the frame put around it and its extents stated to each
// move and size, so a test waits for those changes rather than for a time.
class ServerWatch {
  public:
    explicit ServerWatch(unsigned long window);
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // "" while the connection works; else what went wrong.
    const std::string& Error() const { return error_; }

    // Where the server has the window now; false (see Error) when it cannot tell.
    bool Read(ServerPlace& place);

    // Readable when the server has sent something (for a socket notifier); TakeChanges first,
    // since what came with an answer is not on the descriptor any more.
    int Descriptor() const;
    // Takes what the server reported; true when anything changed.
    bool TakeChanges();
    // Waits until the server reports a change or `limit` passes; true on a change.
    bool WaitForChange(std::chrono::milliseconds limit);

  private:
    // Follows the window's ancestors too, up to the root: the frame it is in.
    void FollowFrame();

    xcb_connection_t* connection_ = nullptr;
    uint32_t window_ = 0;
    uint32_t root_ = 0;
    uint32_t extents_ = 0; // the atom _NET_FRAME_EXTENTS
    std::string error_;
};

} // namespace testing_support
