/*
 * Drives the reference tab widget over real data: the help files copied from the suite's data
 * folder, the built-in constants loaded by CaricaCostanti, a small set of object enums and a level
 * folder holding two sample files. Clicks on the tab's buttons go to its ReferenceList, and the
 * tests observe the results through the FakeUi (messages, clipboard, beeps), the RecordingLauncher
 * (files opened and sounds played) and the files written to Temp_Files. SoundOutputAvailable is
 * replaced with a function so that a sound preview never depends on the machine's audio.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/recording_launcher.h"
#include "tavrel/editors/reference_tab.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>
#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// The tab over the program's own data: the built-in constants, the help files the build puts
// beside the programs and a small level-editor folder.
class ReferenceTabTest : public ::testing::Test {
  protected:
    ReferenceTabTest() {
        const std::string program = dir.MakeFolder("program");
        // Must come before the copies and before ReferenceTab is used, because the tab reads its
        // help files from the program folder.
        platform::SetProgramFolderOverride(program);
        for (const char* name :
             {"help_new_script_command.txt", "help_old_script_command.txt", "help_ocb_list.txt"}) {
            std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/data/" + name, program + "/" + name);
        }
        TavrelState& state = State();
        state.ProgramTempFolder = dir.MakeFolder("program/Temp_Files");
        // Plugin id 0 ties the parsed mnemonic constants to no plugin.
        EXPECT_TRUE(CaricaCostanti(state.Constants.BuiltInConstants, kConstantsFromBuiltIn));
        ParseMnemonicConstants(state.Constants.BuiltInConstants.ConstantLines, 0);
        state.ObjectsEnums = {{"object_types", {"LARA", "PISTOLS_ANIM", "UZI_ANIM", "ANIMATING1"}},
                              {"static_types", {"PLANT0", "ROCK1", "NUMBER_STATIC_OBJECTS"}}};
        level = dir.MakeFolder("level");
        state.Settings.CurrentTrleFolder.Set(level);
        dir.Write("level/sound/samples/door1.wav", "RIFF");
        dir.Write("level/sound/samples/door2.wav", "RIFF");
        // Sample names are resolved against the level's sound/samples folder, so DOOR_OPEN finds
        // both files written above and SILENCE finds none.
        state.Sounds =
            ParseSoundsText("DOOR_OPEN: door1 door2 VOL:80\r\nSILENCE\r\n", level + "/sound/samples");
        tab.resize(900, 560);
        // Reporting output as available lets the preview go through to the launcher instead of
        // being refused.
        tab.SoundOutputAvailable = [](std::string&) { return true; };
        tab.SetTexts();
    }
    ~ReferenceTabTest() override { platform::SetProgramFolderOverride(""); }

    std::string Info() const { return platform::FromQString(tab.Text_InfoReference->toPlainText()); }

    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    std::string level;
    ReferenceTab tab;
};

TEST_F(ReferenceTabTest, ListsEveryCategory) {
    // Sorted by caption; the first entry is chosen at once.
    ASSERT_EQ(tab.Combo_ShowReference->count(), kReferenceCategoryCount);
    EXPECT_EQ(tab.Combo_ShowReference->currentIndex(), 0);
    for (int i = 1; i < tab.Combo_ShowReference->count(); ++i) {
        // The captions are compared without regard to case. The combo's item data, not its
        // position, is the category id.
        EXPECT_LT(tab.Combo_ShowReference->itemText(i - 1).compare(tab.Combo_ShowReference->itemText(i),
                                                                   Qt::CaseInsensitive),
                  0);
    }
    EXPECT_EQ(tab.ReferenceCategory(), tab.Combo_ShowReference->itemData(0).toInt());

    for (int32_t k = 0; k < kReferenceCategoryCount; ++k) {
        // ChooseCategory takes a category id, not a combo index, so every category is filled once
        // in turn.
        ASSERT_TRUE(tab.ChooseCategory(k));
        EXPECT_EQ(tab.ReferenceCategory(), k);
        EXPECT_GT(tab.List_Reference->count(), 0) << "category " << k;
        EXPECT_EQ(tab.List_Reference->count(), tab.List().RowCount());
        const ReferenceControls controls = ReferenceControlsFor(k);
        // isVisibleTo is used because the tab is never shown on screen, so isVisible would always
        // be false.
        EXPECT_EQ(tab.Text_InfoReference->isVisibleTo(&tab), controls.InfoShown) << k;
        EXPECT_EQ(tab.Pul_SoundPreview->isVisibleTo(&tab), controls.SoundPreview) << k;
        EXPECT_EQ(tab.Pul_CopyIdReference->isEnabled(), controls.CopyValue) << k;
        tab.SelectRow(0);
        if (controls.InfoShown) {
            EXPECT_FALSE(Info().empty()) << "category " << k;
        }
        testing_support::SaveWindowPicture(tab, QString("reference_tab_%1").arg(k));
    }
    // The streamed front() is evaluated only when the check fails, which means at least one
    // message exists.
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
}

TEST_F(ReferenceTabTest, CopiesValuesAndNames) {
    ASSERT_TRUE(tab.ChooseCategory(kRefPlaceFolders));
    // With no row selected, copying only reports the missing selection, and the clipboard is left
    // alone.
    tab.SelectRow(-1);
    tab.Pul_CopyIdReference->click();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No item selected"});
    tab.SelectRow(0);
    tab.Pul_CopyIdReference->click();
    EXPECT_EQ(ui.clipboard, "#FFFF");
    // A successful copy beeps exactly once.
    EXPECT_EQ(ui.beeps, 1);

    ASSERT_TRUE(tab.ChooseCategory(kRefObjectSlots));
    tab.SelectRow(2);
    tab.Pul_CopyNameReference->click();
    EXPECT_EQ(ui.clipboard, "UZI_ANIM");
    tab.Pul_CopyIdReference->click();
    EXPECT_EQ(ui.clipboard, "2");
}

TEST_F(ReferenceTabTest, SearchSelectsTheRowAndTheWordsInItsDescription) {
    ASSERT_TRUE(tab.ChooseCategory(kRefNewCommands));
    tab.Pul_FindReference->click();
    EXPECT_TRUE(ui.ShowedMessageContaining("No text to search."));

    // A word that only a constant's description holds is found with descriptions ticked, and
    // selected in the description box.
    ASSERT_TRUE(tab.ChooseCategory(kRefConstants));
    tab.Text_SearchReference->setText("CORNER frames");
    tab.Pul_FindReference->click();
    // The word is only in a description, so without descriptions nothing is found and the search
    // just beeps.
    EXPECT_EQ(ui.beeps, 1);
    tab.Check_SearchInDescription->setChecked(true);
    tab.Pul_FindReference->click();
    const int found = tab.List_Reference->currentRow();
    ASSERT_GE(found, 0);
    EXPECT_NE(platform::FromQString(tab.List_Reference->item(found)->text()).find("SET_SHOW_FPS"),
              std::string::npos);
    // "CORNER" and "frames" have the same length, so the first of them is selected, in the case
    // the description uses.
    EXPECT_EQ(tab.Text_InfoReference->textCursor().selectedText(), "corner")
        << "the first of the longest words";

    ASSERT_TRUE(tab.ChooseCategory(kRefNewCommands));
    // "<" with nothing selected searches from the top, forwards.
    tab.SelectRow(-1);
    tab.Text_SearchReference->setText("syntax");
    // Previous with no selection searches from the top, forwards, so it lands on row 0. Next and
    // Previous then step from there.
    tab.Pul_PreviousReference->click();
    EXPECT_EQ(tab.List_Reference->currentRow(), 0);
    tab.Pul_NextReference->click();
    EXPECT_EQ(tab.List_Reference->currentRow(), 1);
    tab.Pul_PreviousReference->click();
    EXPECT_EQ(tab.List_Reference->currentRow(), 0);
}

TEST_F(ReferenceTabTest, ExportsGoToTempFilesAndOpenWithTheShell) {
    ASSERT_TRUE(tab.ChooseCategory(kRefScanCodes));
    tab.Pul_OutputListReference->click();
    const std::string caption = platform::FromQString(tab.Combo_ShowReference->currentText());
    // The export file is named after the combo caption and written into ProgramTempFolder.
    const std::string listFile = "program/Temp_Files/List_" + caption + ".txt";
    ASSERT_TRUE(dir.Exists(listFile)) << listFile;
    EXPECT_TRUE(dir.Read(listFile).starts_with(tab.List().Rows()[0].Text + "\r\n"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
    EXPECT_NE(launcher.calls[0].program.find("List_" + caption + ".txt"), std::string::npos);

    ASSERT_TRUE(tab.ChooseCategory(kRefConstants));
    tab.Text_SearchReference->setText("SET_PROTECT_SCRIPT");
    tab.Pul_FindReference->click();
    // The info export needs a selected row, which the Find click above has provided.
    tab.Pul_EspandeInfoRef->click();
    ASSERT_TRUE(dir.Exists("program/Temp_Files/info_SET_PROTECT_SCRIPT.txt"));
    EXPECT_NE(dir.Read("program/Temp_Files/info_SET_PROTECT_SCRIPT.txt").find("protects script.dat"),
              std::string::npos);
    // Each export is opened once through the launcher, so this makes two calls in all.
    EXPECT_EQ(launcher.calls.size(), 2u);
}

TEST_F(ReferenceTabTest, AnExportThatCannotBeWrittenIsReportedAndNotOpened) {
    // The temp folder lies under a plain file, so it cannot be created and the write fails.
    State().ProgramTempFolder = dir.Write("program/not_a_folder", "x") + "/Temp_Files";
    ASSERT_TRUE(tab.ChooseCategory(kRefScanCodes));
    tab.Pul_OutputListReference->click();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_TRUE(ui.Messages()[0].starts_with("ERROR: cann't write the file ")) << ui.Messages()[0];
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(ReferenceTabTest, SoundPreviewPlaysEverySampleOrExplains) {
    ASSERT_TRUE(tab.ChooseCategory(kRefSounds));
    tab.Pul_SoundPreview->click();
    EXPECT_EQ(ui.Messages().back(), "No sound selected");
    tab.SelectRow(1);
    tab.Pul_SoundPreview->click();
    // Row 1 is SILENCE, which has no sample files.
    EXPECT_EQ(ui.Messages().back(), "No real sound linked with this item");

    tab.SelectRow(0);
    EXPECT_EQ(Info(), "DOOR_OPEN: door1 door2 VOL:80");
    tab.Pul_SoundPreview->click();
    // One player call is made for each sample, in the order of the list line.
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(launcher.calls[0].program, "aplay");
    EXPECT_NE(launcher.calls[0].arguments.back().find("door1.wav"), std::string::npos);
    EXPECT_NE(launcher.calls[1].arguments.back().find("door2.wav"), std::string::npos);

    // Without a player or a sound device: nothing starts, the log says why.
    tab.SoundOutputAvailable = [](std::string& why) {
        why = "no sound device was found";
        return false;
    };
    tab.Pul_SoundPreview->click();
    EXPECT_EQ(launcher.calls.size(), 2u);
    // When sound output is refused, the reason is written to the program folder's log.txt and no
    // player is started.
    EXPECT_NE(dir.Read("program/log.txt").find("no sound device was found"), std::string::npos);
}

} // namespace
