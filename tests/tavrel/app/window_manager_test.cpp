// Windows placed under a real window manager on a small screen (1024 x 600, the main of this
// program starts both). The manager frames a window only after it is shown, so only here does a
// placement that counts the title bar too early or not at all show.
#include "shared/widgets/controls.h"
#include "tavrel/app/tavrel_parts.h"
#include "tests/support/settled_place.h"
#include "tests/support/x_session.h"
#include "tests/tavrel/app/tall_tool_windows.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace tavrel;
using testing_support::FrameOf;
using testing_support::ServerPlace;
using testing_support::SettledPlace;

namespace {

// The title bar, close box included: the frame's top strip above the client area.
QRect TitleBarOf(const ServerPlace& p) {
    const QRect frame = FrameOf(p);
    return QRect(frame.left(), frame.top(), frame.width(), p.frameTop);
}

std::string Describe(const ServerPlace& p) {
    const QRect f = FrameOf(p);
    return "frame " + std::to_string(f.x()) + "," + std::to_string(f.y()) + " " + std::to_string(f.width()) +
           "x" + std::to_string(f.height()) + ", title bar " + std::to_string(p.frameTop) + " high";
}

// The frame of each window when it was first exposed, as the server has it: where the window
// manager put it, before the window's own code could move it. A window that the manager frames
// is waited for at that exposure until the manager has stated its frame (the wake-up is the
// server's report of it; the limit is for a manager that never does); the event loop stands still
// meanwhile, so the window cannot move.
class FirstExposures : public QObject {
  public:
    FirstExposures() { QApplication::instance()->installEventFilter(this); }
    ~FirstExposures() override { QApplication::instance()->removeEventFilter(this); }

    // The frame at the window's first exposure, none when the manager had not stated it (forgotten
    // then: a window made later may reuse the address).
    std::optional<QRect> Take(const QWidget& window) {
        auto node = frames_.extract(window.windowHandle());
        return node.empty() ? std::nullopt : node.mapped();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || window == nullptr || !window->isExposed() ||
            frames_.contains(window))
            return false;
        frames_[window] = StatedFrame(*window);
        return false;
    }

  private:
    // Popups and tool tips are never framed: they are not waited for.
    static bool Framed(const QWindow& window) {
        const Qt::WindowType type = window.type();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
               !window.flags().testFlag(Qt::BypassWindowManagerHint) &&
               !window.flags().testFlag(Qt::X11BypassWindowManagerHint);
    }

    static std::optional<QRect> StatedFrame(const QWindow& window) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        testing_support::ServerWatch watch(window.winId());
        for (;;) {
            ServerPlace place;
            if (!watch.Read(place)) return std::nullopt;
            if (place.frameTop > 0) return FrameOf(place);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                limit - std::chrono::steady_clock::now());
            if (!Framed(window) || left.count() <= 0) return std::nullopt;
            watch.WaitForChange(left);
        }
    }

    std::map<const QWindow*, std::optional<QRect>> frames_;
};

// The title bar and the close box on the screen; the whole frame when the window could shrink
// onto it; a window that fitted where the manager put it is left there.
void ExpectPlaced(QWidget& window, FirstExposures& exposures) {
    const QRect screen = window.screen()->availableGeometry();
    const ServerPlace place = SettledPlace(window);
    const QRect frame = FrameOf(place);
    EXPECT_TRUE(screen.contains(TitleBarOf(place))) << Describe(place);
    const bool canFit = window.minimumHeight() + place.frameTop + place.frameBottom <= screen.height();
    EXPECT_TRUE(!canFit || screen.contains(frame)) << Describe(place);
    // Without the first frame it is unknown whether the window fitted: that is a failure, not a
    // check passed over.
    const std::optional<QRect> first = exposures.Take(window);
    if (!first) {
        ADD_FAILURE() << "the manager stated no frame at the window's first exposure";
    } else if (screen.contains(*first)) {
        EXPECT_EQ(frame.topLeft(), first->topLeft()) << "moved although it fitted";
    }
}

} // namespace

TEST(WindowManager, TheScreenIsTheSmallOne) {
    // Otherwise the tests below prove nothing.
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 600));
}

TEST(WindowManager, TheMainWindowAndTheTallToolWindowsOpenWithTheirTitleBarOnTheScreen) {
    frame_testing::FrameWorld world;
    ASSERT_TRUE(app_testing::PrepareToolWindows(world));
    FirstExposures exposures;
    Principale window;
    InstallTavrelParts(window);
    window.ShowMainWindow();
    {
        SCOPED_TRACE("Principale");
        ExpectPlaced(window, exposures);
    }
    for (const auto& [button, name] : app_testing::kTallToolWindows) {
        SCOPED_TRACE(name);
        QWidget* tool = app_testing::OpenToolWindow(window, button, name);
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->isVisible());
        ExpectPlaced(*tool, exposures);
        tool->close();
    }
}

TEST(WindowManager, KeepOnScreenCountsTheFrameOnceTheWindowIsFramed) {
    struct Case {
        const char* name;
        QSize size;
        bool fixed;
        QPoint at; // where the frame's top left corner is asked for
    };
    for (const Case& c : {Case{"fits where it is", {300, 200}, false, {100, 80}},
                          Case{"as tall as the screen", {300, 600}, false, {20, 0}},
                          Case{"taller than the screen", {300, 900}, false, {20, 0}},
                          Case{"fixed and taller", {300, 900}, true, {20, 0}},
                          Case{"hanging past the bottom right corner", {200, 100}, false, {900, 560}}}) {
        SCOPED_TRACE(c.name);
        FirstExposures exposures;
        QWidget window;
        if (c.fixed)
            window.setFixedSize(c.size);
        else
            window.resize(c.size);
        window.move(c.at);
        ShowToolWindow(&window);
        ExpectPlaced(window, exposures);
        if (c.fixed) {
            EXPECT_EQ(window.size(), c.size);
        }
    }
}
