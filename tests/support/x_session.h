#pragma once
// An X server of the test program's own (Xvfb, on a display number that it finds free) with a
// window manager on it (openbox), for tests of what only a real window manager shows: frames,
// title bars, placement. Both programs end with the session, and with this process however it
// ends (a crash, a kill), so no run leaves them behind. Their home and settings folders are a
// temporary folder of the session's, never the user's.
#include "tests/support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace testing_support {

class XSession {
  public:
    // Starts the server with one screen of width x height pixels (24 bits), then the window
    // manager, and waits (boundedly) until the manager runs; sets DISPLAY for this process.
    XSession(int width, int height);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // "" when the server and the window manager run; else what went wrong, with their output.
    const std::string& Error() const { return error_; }

  private:
    bool StartServer(int width, int height);
    bool StartManager();
    std::string Logs() const;

    TempDir dir_;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string error_;
};

// Where the X server has a top-level window: its client area in screen coordinates and the
// frame extents that the window manager reports (all 0 while it has not framed the window).
struct ServerPlace {
    int x = 0, y = 0, width = 0, height = 0;
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;

    bool operator==(const ServerPlace&) const = default;
};

// Asks the server (through xwininfo and xprop); false, with `error`, when it cannot.
bool ReadServerPlace(unsigned long window, ServerPlace& place, std::string& error);

} // namespace testing_support
