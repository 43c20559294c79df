// Tool windows on a small screen (1024 x 600, a netbook's): each opens with its title bar and its
// bottom on the screen, whatever the main window's place. The tests also run with taller fonts
// (tests/tavrel/app/CMakeLists.txt).
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tests/tavrel/app/tall_tool_windows.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrel;

namespace {

// The title bar and the bottom on the screen; a window wider than this small test screen keeps its
// left edge on it at its narrowest.
void ExpectFrameOnScreen(const QWidget& window, const QRect& area) {
    const QRect frame = window.frameGeometry();
    EXPECT_GE(frame.top(), area.top());
    EXPECT_LE(frame.bottom(), area.bottom()) << frame.height() << " on " << area.height();
    EXPECT_GE(frame.left(), area.left());
    EXPECT_TRUE(frame.right() <= area.right() || window.width() == window.minimumWidth())
        << frame.width() << " on " << area.width();
}

} // namespace

// The main window shown at the top-left corner of the screen, in the UI language's fonts.
class SmallScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_testing::PrepareToolWindows(world));
        window = std::make_unique<Principale>();
        InstallTavrelParts(*window);
        window->show();
        area = window->screen()->availableGeometry();
        window->move(area.topLeft());
        QApplication::processEvents();
    }

    frame_testing::FrameWorld world;
    std::unique_ptr<Principale> window;
    QRect area;
};

TEST_F(SmallScreen, TheScreenIsTheSmallOne) {
    // The program runs on the small test screen; otherwise the test below proves nothing.
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 600));
}

TEST_F(SmallScreen, TallToolWindowsOpenWithTheirFrameOnTheScreen) {
    for (const auto& [button, name] : app_testing::kTallToolWindows) {
        SCOPED_TRACE(name);
        QWidget* tool = app_testing::OpenToolWindow(*window, button, name);
        QApplication::processEvents();
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->isVisible());
        ExpectFrameOnScreen(*tool, area);
        frame_testing::SaveWindowPicture(*tool, QString("on_screen_") + name);
        tool->close();
    }
}

TEST_F(SmallScreen, TheSkinRemappingWindowOpensWithItsFrameOnTheScreen) {
    auto* button = qobject_cast<QAbstractButton*>(window->Control("Pul_RemapSkin"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    bool seen = false;
    // The window is modal: it is looked at once it is up, then closed.
    QTimer::singleShot(0, [&] {
        auto* remap = qobject_cast<Dialog_RemapSkin*>(QApplication::activeModalWidget());
        if (remap == nullptr) return;
        seen = true;
        ExpectFrameOnScreen(*remap, area);
        frame_testing::SaveWindowPicture(*remap, "on_screen_Dialog_RemapSkin");
        remap->Pul_Cancel->click();
    });
    button->click();
    EXPECT_TRUE(seen);
}
