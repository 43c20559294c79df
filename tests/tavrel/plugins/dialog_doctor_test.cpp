/*
 * Drives the doctor dialog through its buttons against a DoctorWorld fixture: browsing for a
 * project, running the analysis and saving the report to a desktop folder. The fixture fills the
 * UI text slots the dialog shows and points the shared settings at the world's TRLE and WadMerger
 * paths. It also aims XDG_DESKTOP_DIR at a temporary desktop folder, and its destructor undoes
 * that. File choosers are answered from the fake UI's queue of file answers, so a browse with
 * nothing queued changes nothing.
 */
#include "tavrel/plugins/dialog_doctor.h"

#include "tests/support/window_pictures.h"
#include "tests/tavrel/plugins/doctor_world.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using doctor_testing::DoctorWorld;
using ::testing::HasSubstr;

namespace {

class DoctorWindowTest : public ::testing::Test {
  protected:
    // Slots 54 to 59 must hold their texts before any Dialog_Doctor is built, because the tests
    // read the button texts straight after construction.
    DoctorWindowTest() {
        auto& texts = UiTexts();
        texts[54] = "Project to analyse: ";
        texts[55] = "[No project chosen: the doctor analyses the last changed project]";
        texts[56] = "Save Response on Desktop";
        texts[57] = "Start Analyse";
        texts[58] = "Quit";
        texts[59] = "Browse...";
        State().Settings.CurrentTrleFolder.Set(world.trle);
        State().Settings.WadMergerPath.Set(world.wadMerger);
        State().InstalledProgramVersion = "1.0.0.0";
        desktop = world.dir.MakeFolder("desktop");
        // The old value is copied into a string before setenv runs, because setenv may invalidate
        // the pointer that getenv returned.
        const char* saved = getenv("XDG_DESKTOP_DIR");
        hadDesktop = saved != nullptr;
        if (saved) savedDesktop = saved;
        setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    }
    // Restores the variable exactly as it was: reset when it existed, removed when it did not.
    ~DoctorWindowTest() override {
        if (hadDesktop)
            setenv("XDG_DESKTOP_DIR", savedDesktop.c_str(), 1);
        else
            unsetenv("XDG_DESKTOP_DIR");
    }

    DoctorWorld world;
    std::string desktop, savedDesktop;
    bool hadDesktop = false;
};

TEST_F(DoctorWindowTest, AnalysesOnceShowsAndSavesTheReport) {
    Dialog_Doctor dialog;
    EXPECT_EQ(dialog.windowTitle(), "  QV Doctor");
    EXPECT_EQ(dialog.Pul_Start->text(), "Start Analyse");
    EXPECT_FALSE(dialog.Pul_SalvaDesktop->isEnabled());

    // Cancelling the dialog keeps the hint; a chosen project replaces it.
    dialog.Pul_SfogliaPrj->click();
    // No answer was queued, so the label keeps its hint while the request is still recorded. The
    // initial folder joins the TRLE folder and maps with a backslash.
    EXPECT_THAT(dialog.Label_NomePrj->text().toStdString(), testing::StartsWith("[No project"));
    ASSERT_EQ(world.ui.fileRequests.size(), 1u);
    EXPECT_EQ(world.ui.fileRequests[0].initialFolder, world.trle + "\\maps");
    EXPECT_EQ(world.ui.fileRequests[0].filter, "Project Files (*.prj)|*.prj");
    world.ui.fileAnswers.push_back(world.trle + "/maps/level.prj");
    dialog.Pul_SfogliaPrj->click();
    EXPECT_EQ(dialog.Label_NomePrj->text().toStdString(), world.trle + "/maps/level.prj");

    dialog.show();
    // The analysis runs within the click, so when the click returns the buttons are enabled and
    // the report is complete.
    dialog.Pul_Start->click();
    EXPECT_TRUE(dialog.Pul_Start->isEnabled());
    EXPECT_TRUE(dialog.Pul_Quit->isEnabled());
    EXPECT_TRUE(dialog.Pul_SalvaDesktop->isEnabled());
    EXPECT_EQ(dialog.Label_Info->text(), "Analyse has been completed");
    EXPECT_THAT(dialog.Report(), HasSubstr("Last Project .. : \"" + world.trle + "/maps/level.prj\"\r\n"));
    EXPECT_THAT(dialog.Report(), HasSubstr("NO ERROR\r\n"));
    // The report keeps CRLF line ends, while the text box shows the same text with LF.
    EXPECT_EQ(dialog.Text_Responso->toPlainText().toStdString(), ReplaceText(dialog.Report(), "\r\n", "\n"));

    testing_support::SaveWindowPicture(dialog, "tavrel_doctor_window");

    // Saving twice replaces the file; the message names it.
    const std::string saved = desktop + "/Doctor_Response.txt";
    // A stale file already sits at that path, so the checks prove that the save replaces it.
    world.dir.Write("desktop/Doctor_Response.txt", "an older report");
    dialog.Pul_SalvaDesktop->click();
    dialog.Pul_SalvaDesktop->click();
    EXPECT_EQ(world.dir.Read("desktop/Doctor_Response.txt"), dialog.Report());
    EXPECT_EQ(world.ui.Messages().back(), "Saved response in: \"" + saved + "\"");

    // A desktop folder not made yet is made; one that cannot be made is named in the error.
    setenv("XDG_DESKTOP_DIR", (desktop + "/missing").c_str(), 1);
    dialog.Pul_SalvaDesktop->click();
    EXPECT_EQ(world.dir.Read("desktop/missing/Doctor_Response.txt"), dialog.Report());
    EXPECT_EQ(world.ui.Messages().back(),
              "Saved response in: \"" + desktop + "/missing/Doctor_Response.txt\"");
    // The parent of this path is the report file saved above, so the folder cannot be created and
    // the save must fail.
    setenv("XDG_DESKTOP_DIR", (saved + "/Desktop").c_str(), 1);
    dialog.Pul_SalvaDesktop->click();
    EXPECT_THAT(world.ui.Messages().back(), testing::StartsWith("ERROR: cann't save the response in: \""));
    EXPECT_THAT(world.ui.Messages().back(), HasSubstr(saved + "/Desktop"));
}

TEST_F(DoctorWindowTest, AnotherAnalysisFollowsABrowse) {
    Dialog_Doctor dialog;
    dialog.show();
    dialog.Pul_Start->click();
    EXPECT_THAT(dialog.Report(), HasSubstr("Last Project .. : \"" + world.trle + "/maps/level.prj\""));
    ASSERT_TRUE(dialog.Pul_Start->isEnabled());

    // A byte copy of level.prj parses the same way, so only the project path differs in the second
    // report.
    world.dir.Write("trle/maps/other.prj", world.dir.Read("trle/maps/level.prj"));
    world.ui.fileAnswers.push_back(world.trle + "/maps/other.prj");
    dialog.Pul_SfogliaPrj->click();
    dialog.Pul_Start->click();
    EXPECT_THAT(dialog.Report(), HasSubstr("Last Project .. : \"" + world.trle + "/maps/other.prj\""));
    EXPECT_EQ(dialog.Label_Info->text(), "Analyse has been completed");
}

} // namespace
