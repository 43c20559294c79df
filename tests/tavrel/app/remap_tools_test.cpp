/*
 * Presses the main window's skin-remapping button twice and checks that each press opens the modal
 * window with Start disabled and 48 tolerance entries. It also checks that after Cancel no such
 * window is left among the main window's children.
 */
#include "platform/fake_ui.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace tavrel;

TEST(RemapToolButton, OpensTheSkinRemappingModalAndFreshEachTime) {
    frame_testing::FrameWorld world;
    world.MakeCurrentProject();
    platform::FakeUi ui;
    Principale window;
    InstallTavrelParts(window);
    window.Form_Load();
    QApplication::processEvents();
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_RemapSkin"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());

    for (int opening = 0; opening < 2; ++opening) {
        bool sawStartDisabled = false;
        // Queued before the click, because the click does not return while the modal window is up.
        // The zero-delay timer fires inside that window's event loop, where it can look at the
        // window and press Cancel.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<Dialog_RemapSkin*>(QApplication::activeModalWidget())) {
                sawStartDisabled = !dialog->Pul_Start->isEnabled() && dialog->Combo_Tollerance->count() == 48;
                dialog->Pul_Cancel->click();
            }
        });
        button->click();
        EXPECT_TRUE(sawStartDisabled) << opening;
        EXPECT_TRUE(window.findChildren<Dialog_RemapSkin*>().isEmpty());
    }
}
