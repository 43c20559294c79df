// The X session of the window tests is ready only once its window manager frames the windows that
// programs show, however slowly the manager starts.
#include "tests/support/temp_dir.h"
#include "tests/support/x_session.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A window manager slow to start, as on a busy machine: openbox takes the screen, then reads its
// settings from a FIFO, which it gets only once the test's first window has asked to be shown (or,
// when the session waits for the manager and so shows nothing yet, after a while). A session
// ready before the manager handles events shows that window while openbox is still starting.
TEST(XSession, FramesTheFirstWindowOfAWindowManagerSlowToStart) {
    const testing_support::TempDir dir;
    const std::string settings = dir / "rc.xml";
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    std::mutex mutex;
    std::condition_variable changed;
    bool shown = false;
    std::thread feeder([&] {
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, 2s, [&] { return shown; });
        }
        // Waits for openbox to open its settings.
        const int out = ::open(settings.c_str(), O_WRONLY | O_CLOEXEC);
        constexpr std::string_view kSettings =
            "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n";
        if (out >= 0) {
            EXPECT_EQ(::write(out, kSettings.data(), kSettings.size()),
                      static_cast<ssize_t>(kSettings.size()));
            ::close(out);
        }
    });
    const auto release = [&] {
        {
            const std::lock_guard lock(mutex);
            shown = true;
        }
        changed.notify_one();
        // Where openbox never opened its settings, this lets the feeder's open return.
        const int in = ::open(settings.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        feeder.join();
        if (in >= 0) ::close(in);
    };

    const testing_support::XSession session(640, 480, {"--config-file", settings});
    if (!session.Error().empty()) {
        release();
        FAIL() << session.Error();
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 20, 40, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);
    // A round trip: the request to show the window has reached the manager before it goes on.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    release();

    testing_support::ServerWatch watch(window);
    testing_support::ServerPlace place;
    // Only a bound for a window that is never framed.
    const auto limit = Clock::now() + 120s;
    while (watch.Read(place) && place.frameTop == 0 && Clock::now() < limit)
        watch.WaitForChange(std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()));
    EXPECT_EQ(watch.Error(), "");
    EXPECT_GT(place.frameTop, 0) << "the first window was never framed";
    xcb_disconnect(connection);
}

} // namespace
