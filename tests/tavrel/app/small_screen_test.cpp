// Tool windows on a small screen (1024 x 600, a netbook's): each opens with its title bar and its
// bottom on the screen, whatever the main window's place.
#include "tavrel/app/tavrel_parts.h"
#include "tests/tavrel/app/tall_tool_windows.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace tavrel;

TEST(SmallScreen, TheScreenIsTheSmallOne) {
    // The program runs on the small test screen; otherwise the test below proves nothing.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(area.size(), QSize(1024, 600));
}

TEST(SmallScreen, TallToolWindowsOpenWithTheirFrameOnTheScreen) {
    frame_testing::FrameWorld world;
    ASSERT_TRUE(app_testing::PrepareToolWindows(world));
    Principale window;
    InstallTavrelParts(window);
    window.show();
    const QRect area = window.screen()->availableGeometry();
    window.move(area.topLeft());
    QApplication::processEvents();
    for (const auto& [button, name] : app_testing::kTallToolWindows) {
        SCOPED_TRACE(name);
        QWidget* tool = app_testing::OpenToolWindow(window, button, name);
        QApplication::processEvents();
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->isVisible());
        // The title bar and the bottom on the screen; a window wider than this small test screen keeps
        // its left edge on it at its narrowest.
        const QRect frame = tool->frameGeometry();
        EXPECT_GE(frame.top(), area.top());
        EXPECT_LE(frame.bottom(), area.bottom());
        EXPECT_GE(frame.left(), area.left());
        EXPECT_TRUE(frame.right() <= area.right() || tool->width() == tool->minimumWidth())
            << frame.width() << " on " << area.width();
        frame_testing::SaveWindowPicture(*tool, QString("on_screen_") + name);
        tool->close();
    }
}
