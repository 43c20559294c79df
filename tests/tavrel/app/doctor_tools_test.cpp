/*
 * Opens the main window on a current project and presses its Doctor button, which shows the Doctor
 * dialog as a modal. A zero-delay timer then runs the analysis from inside that dialog and keeps
 * its report. A wrapped declaration hook tries to close the dialog while the analysis is still
 * running. The test checks that the dialog stayed open, that the report lists the TRLE folder and
 * a missing file, and that no modal is left afterwards.
 */
#include "platform/fake_ui.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/dialog_doctor.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::HasSubstr;

TEST(DoctorToolButton, OpensTheDoctorModalWhichStaysOpenWhileItAnalyses) {
    frame_testing::FrameWorld world;
    world.MakeCurrentProject();
    Principale window;
    InstallTavrelParts(window);
    window.Form_Load();
    QApplication::processEvents();

    auto* doctor = qobject_cast<QPushButton*>(window.Control("Pul_Doctor"));
    ASSERT_NE(doctor, nullptr);
    EXPECT_TRUE(doctor->isEnabled());

    // The analysis reads the editor's declarations first: a close tried from there is refused.
    bool stayedOpen = false;
    // The original hook is kept so that the wrapper can still call it after its close attempts,
    // and the analysis gets the declarations as usual.
    const auto read = State().Hooks.ReadPluginDeclarations;
    State().Hooks.ReadPluginDeclarations = [&](bool saved) {
        if (auto* dialog = qobject_cast<Dialog_Doctor*>(QApplication::activeModalWidget())) {
            dialog->close();
            dialog->reject();
            dialog->Pul_Quit_Click();
            stayedOpen = dialog->isVisible();
        }
        read(saved);
    };
    std::string report;
    bool sawDoctor = false;
    // The click below returns only once the modal ends, so a zero-delay timer is the way to act
    // from inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<Dialog_Doctor*>(QApplication::activeModalWidget())) {
            sawDoctor = true;
            dialog->Pul_Start->click();
            report = dialog->Report();
            dialog->Pul_Quit->click();
        }
    });
    doctor->click();
    EXPECT_TRUE(sawDoctor);
    EXPECT_TRUE(stayedOpen);
    EXPECT_THAT(report, HasSubstr("TRLE Folder.... : \"" + world.trle + "\"\r\n"));
    EXPECT_THAT(report, HasSubstr("MISSING FILE \"EDGEPTR.PCX\" in TRLE folder\r\n"));
    // A null active modal means Quit really closed the dialog once the analysis was over.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
