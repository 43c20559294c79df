/*
 * Opens the main window on a current project and presses its two mesh buttons. The DXF texture
 * restorer opens as a modal and is cancelled from inside its own event loop. Fast 3D opens a
 * non-modal window. A second press reuses that same window and sets it up again rather than adding
 * another.
 */
#include "platform/fake_ui.h"
#include "tavrel/app/mesh_tools.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrel;

TEST(MeshToolButtons, OpenTheRestorerModalAndOneFast3dWindow) {
    frame_testing::FrameWorld world;
    world.MakeCurrentProject();
    platform::FakeUi ui;
    Principale window;
    InstallTavrelParts(window);
    window.Form_Load();
    QApplication::processEvents();

    auto* texturize = qobject_cast<QPushButton*>(window.Control("Pul_TexturizeDxfFile"));
    auto* fast3d = qobject_cast<QPushButton*>(window.Control("Pul_Fast3d"));
    ASSERT_NE(texturize, nullptr);
    ASSERT_NE(fast3d, nullptr);
    EXPECT_TRUE(texturize->isEnabled());
    EXPECT_TRUE(fast3d->isEnabled());

    // The restorer runs modal: the check closes it from inside its event loop.
    bool sawRestorer = false;
    // Texturize's click blocks until the modal ends, so this zero-delay timer is what cancels the
    // restorer from inside its loop.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<Dialog_TextureDxf*>(QApplication::activeModalWidget())) {
            sawRestorer = true;
            dialog->Pul_Cancel_Click();
        }
    });
    texturize->click();
    EXPECT_TRUE(sawRestorer);

    // Fast 3D: one window, set up again by a second press.
    EXPECT_EQ(OpenFast3dWindow(window), nullptr);
    fast3d->click();
    Dialog_Fast3d* first = OpenFast3dWindow(window);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // Moving away from index 0 makes the reset by the second press visible.
    first->Combo_Operazione->setCurrentIndex(4);
    fast3d->click();
    // The second press returns the same window with its operation set back to index 0. It stays
    // the only Fast3d child of the main window.
    EXPECT_EQ(OpenFast3dWindow(window), first);
    EXPECT_EQ(first->Combo_Operazione->currentIndex(), 0);
    EXPECT_EQ(window.findChildren<Dialog_Fast3d*>().size(), 1);
}
