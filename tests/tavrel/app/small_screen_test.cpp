// Tool windows on a small screen (1024 x 600, a netbook's): each opens with its title bar and its
// bottom on the screen, whatever the main window's place.
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace tavrel;

TEST(SmallScreen, TheScreenIsTheSmallOne) {
    // The program runs on the small test screen; otherwise the test below proves nothing.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(area.size(), QSize(1024, 600));
}

TEST(SmallScreen, TallToolWindowsOpenWithTheirFrameOnTheScreen) {
    frame_testing::FrameWorld world;
    ASSERT_TRUE(CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn));
    std::ifstream font(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin", std::ios::binary);
    world.dir.Write("program/setfont.bin", std::string(std::istreambuf_iterator<char>(font), {}));
    Principale window;
    InstallTavrelParts(window);
    window.show();
    const QRect area = window.screen()->availableGeometry();
    window.move(area.topLeft());
    QApplication::processEvents();
    for (const auto& [button, name] : {std::pair{"Pul_SearchAnimazioni", "Dialog_AnimazioniWad"},
                                       {"Pul_AnimationEditor", "Dialog_AnimEditor"},
                                       {"Pul_ShowFontEditor", "Dialog_FontEditor"},
                                       {"Pul_Fast3d", "Dialog_Fast3d"}}) {
        SCOPED_TRACE(name);
        auto* press = qobject_cast<QAbstractButton*>(window.Control(button));
        ASSERT_NE(press, nullptr);
        press->click();
        QApplication::processEvents();
        auto* tool = window.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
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
