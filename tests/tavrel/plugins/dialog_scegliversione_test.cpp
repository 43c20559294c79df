/*
 * Exercises the version chooser over snapshot folders under program/Versions. Each folder holds an
 * engine library carrying a version block, optional program files and an UpdateZarnak.txt history.
 * The fixture overrides the program folder with a temporary one, fills the UI text slots and sets
 * the TRLE folder in shared state. ImpostaValori then builds the list from the folders, so the
 * files must be written before it runs. SelectVersion shows a row's history, and
 * Pul_CambiaVersione refuses an empty selection and the installed engine version, accepting any
 * other row and putting its folder in PathVersion.
 */
#include "tavrel/plugins/dialog_scegliversione.h"

#include "platform/fake_ui.h"
#include "platform/pe_version.h"
#include "platform/program_folder.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <ctime>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utime.h>

using namespace tavrel;
using ::testing::ElementsAre;
using testing_support::TempDir;

namespace {

// Wraps a version resource for `version` in a minimal PE image. Only the first
// VersionBlockSize(version) bytes of the 1024-byte block are passed on.
std::string VersionedLibrary(std::string_view version) {
    const auto block = platform::MakeVersionBlock<1024>(version);
    return testing_support::MinimalPe(
        std::string_view(reinterpret_cast<const char*>(block.data()), platform::VersionBlockSize(version)));
}

// 14 March 2012, noon, local time.
void SetDate(const std::string& path) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from zero, so 112 and 2 give the year and month named
    // above. A tm_isdst of -1 lets mktime decide daylight saving, so the time stays at local noon.
    when.tm_year = 112;
    when.tm_mon = 2;
    when.tm_mday = 14;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    const utimbuf times{std::mktime(&when), std::mktime(&when)};
    utime(path.c_str(), &times);
}

std::vector<std::string> Lines(const QListWidget* list) {
    std::vector<std::string> lines;
    for (int k = 0; k < list->count(); ++k) lines.push_back(list->item(k)->text().toStdString());
    return lines;
}

std::string History(const Dialog_ScegliVersione& dialog) {
    return dialog.Text_History->toPlainText().toStdString();
}

class ChooserTest : public ::testing::Test {
  protected:
    ChooserTest() {
        platform::SetProgramFolderOverride(program);
        UiTexts().resize(400);
        UiTexts()[94] = "Change Version";
        UiTexts()[145] = "Cancel";
        UiTexts()[349] = "Choose the version of the engine files";
        State().Settings.CurrentTrleFolder.Set(trle);
    }
    // Clearing the override keeps the temporary program folder from leaking into later tests.
    ~ChooserTest() override { platform::SetProgramFolderOverride(""); }

    // A snapshot with its engine library (when `library` is given), programs and history.
    std::string Snapshot(const std::string& name, const std::string& library, const std::string& list) {
        // With an empty `library` no DLL is written, so the snapshot has no readable version; only
        // the DLL gets the fixed date.
        if (!library.empty())
            SetDate(dir.Write("program/Versions/" + name + "/Morvesk.dll", VersionedLibrary(library)));
        if (!list.empty()) dir.Write("program/Versions/" + name + "/UpdateZarnak.txt", list);
        return dir.MakeFolder("program/Versions/" + name);
    }

    TempDir dir;
    // program and trle are built from dir, which works only because dir is declared above them and
    // members initialise in declaration order.
    std::string program = dir.MakeFolder("program");
    std::string trle = dir.MakeFolder("trle");
    StateScope scope;
    platform::FakeUi ui;
};

} // namespace

TEST_F(ChooserTest, ListsTheSnapshotsInVersionOrder) {
    Snapshot("v1_5_0_10", "1.5.0.10", "<HISTORY>\r\nten\r\n</HISTORY>\r\n");
    dir.Write("program/Versions/v1_5_0_10/tavrel", VersionedLibrary("1.0.0.0"));
    Snapshot("v1_5_0_9", "1.5.0.9", "<HISTORY>\r\nnine\r\n</HISTORY>\r\n");
    dir.Write("program/Versions/v1_5_0_9/tavrel", VersionedLibrary("1.0.0.0"));
    dir.Write("program/Versions/v1_5_0_9/Velquin.exe", VersionedLibrary("1.2.5.0"));
    // With neither library nor history, this folder yields the row of question marks.
    Snapshot("v1_5_0_100", "", "");
    // The installed version has no snapshot yet: the base snapshot is made first.
    dir.Write("trle/Morvesk.dll", VersionedLibrary("1.6.0.0"));
    dir.Write("program/zarnak/Morvesk.dll", VersionedLibrary("1.6.0.0"));
    SetDate(dir.Write("program/tavrel", VersionedLibrary("1.0.0.0")));

    Dialog_ScegliVersione dialog;
    dialog.ImpostaValori();

    EXPECT_TRUE(dir.Exists("program/Versions/v1_6_0_0/UpdateZarnak.txt"));
    const std::vector<std::string> lines = Lines(dialog.List_Versioni);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1.5.0.9      1.2.5.0      14:03:2012");
    EXPECT_EQ(lines[1], "1.5.0.10     1.0.0.0      14:03:2012");
    EXPECT_EQ(lines[2], "?.?.?.?      ?.?.?        ??:??:????");
    // Only the first two columns, 13 + 13 = 26 characters, are compared, which leaves out the date
    // of the newly made snapshot.
    EXPECT_EQ(lines[3].substr(0, 26), "1.6.0.0      1.0.0.0      ");
    // Each line leads to its own folder.
    dialog.SelectVersion(1);
    EXPECT_EQ(History(dialog), "ten\n");
}

TEST_F(ChooserTest, ShowsTheHistoryOfTheSelectedSnapshot) {
    Snapshot("v1_0_0_0", "1.0.0.0",
             "outside\r\n<history>\r\nBase version\r\nsecond line\r\n</HISTORY>\r\nafter\r\n");
    Snapshot("v1_1_0_0", "1.1.0.0", "<HISTORY>\r\nno end marker\r\n");
    const std::string noList = Snapshot("v1_2_0_0", "1.2.0.0", "");

    Dialog_ScegliVersione dialog;
    dialog.ImpostaValori();
    dialog.SelectVersion(0);
    // The opening marker matches in lower case, lines outside the markers are dropped, and CRLF
    // becomes LF.
    EXPECT_EQ(History(dialog), "Base version\nsecond line\n");
    dialog.SelectVersion(1);
    EXPECT_EQ(History(dialog), "");
    dialog.SelectVersion(2);
    EXPECT_EQ(History(dialog), "INTERNAL ERROR: cann't find UpdateZarnak.txt in folder: " + noList);
    dialog.SelectVersion(0);
    // -1 clears the selection and empties the history box.
    dialog.SelectVersion(-1);
    EXPECT_EQ(History(dialog), "");
}

TEST_F(ChooserTest, TheInstalledVersionCannotBeChosen) {
    Snapshot("v1_5_0_9", "1.5.0.9", "<HISTORY>\r\nnine\r\n</HISTORY>\r\n");
    const std::string v10 = Snapshot("v1_5_0_10", "1.5.0.10", "<HISTORY>\r\nten\r\n</HISTORY>\r\n");
    // The TRLE folder's engine library matches v1_5_0_9, which makes row 0 the installed version.
    dir.Write("trle/Morvesk.dll", VersionedLibrary("1.5.0.9"));

    Dialog_ScegliVersione dialog;
    dialog.ImpostaValori();
    dialog.show();
    dialog.SelectVersion(1);
    frame_testing::SaveWindowPicture(dialog, "tavrel_version_chooser");
    dialog.SelectVersion(-1);

    dialog.Pul_CambiaVersione->click();
    dialog.SelectVersion(0);
    dialog.Pul_CambiaVersione->click();
    EXPECT_THAT(ui.Messages(), ElementsAre("No version selected",
                                           "You chose the CURRENT version. You can not choose the current "
                                           "version like it was a change of version"));
    // Both refusals leave the dialog open with ExitValue false.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.ExitValue);

    dialog.SelectVersion(1);
    dialog.Pul_CambiaVersione->click();
    EXPECT_TRUE(dialog.ExitValue);
    EXPECT_EQ(dialog.PathVersion, v10);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ChooserTest, WithoutAnEngineLibraryEverySnapshotCanBeChosenOrCancelled) {
    const std::string v9 = Snapshot("v1_5_0_9", "1.5.0.9", "<HISTORY>\r\nnine\r\n</HISTORY>\r\n");

    Dialog_ScegliVersione dialog;
    dialog.ImpostaValori();
    dialog.SelectVersion(0);
    // Without a TRLE engine library no row counts as installed, so row 0 is accepted. The slot is
    // called directly here instead of through a click.
    dialog.Pul_CambiaVersione_Click();
    EXPECT_TRUE(dialog.ExitValue);
    EXPECT_EQ(dialog.PathVersion, v9);

    Dialog_ScegliVersione other;
    other.ImpostaValori();
    other.SelectVersion(0);
    other.Pul_Cancel->click();
    EXPECT_FALSE(other.ExitValue);
    EXPECT_EQ(other.result(), QDialog::Rejected);
}
