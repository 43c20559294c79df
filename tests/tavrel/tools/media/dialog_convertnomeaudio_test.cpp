/*
 * Tests the audio-track renaming window against a temporary level-editor folder. Each test builds
 * a RenamerWindow, which writes the track-name table, fills the audio folder, sets the current
 * level-editor folder, builds the dialog and calls ImpostaValori. The test then presses the
 * window's buttons and checks which files remain in the audio folder and which messages the fake
 * UI recorded. Folder and input answers are queued on world.ui before a click, and the dialog's
 * prompts take them in order. The last test reaches the window through the main frame's tools
 * button instead.
 */
#include "tavrel/tools/media/dialog_convertnomeaudio.h"

#include "platform/qt/qt_text.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/app/media_tools.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrel;
using ::testing::ElementsAre;

namespace {

// A level-editor folder whose audio folder holds the given files, our track-name table in the
// program folder, and the window set up on it.
struct RenamerWindow {
    frame_testing::FrameWorld world;
    std::unique_ptr<Dialog_ConvertNomeAudio> dialog;
    std::string audio;

    // The table and the folder setting must exist before the dialog is built, because
    // ImpostaValori is what reads them. The default empty list gives an empty audio folder.
    explicit RenamerWindow(std::initializer_list<const char*> files = {}) {
        world.dir.Write("program/chronicles_track_names.txt",
                        ReadWholeFile(SUITE_SOURCE_DIR "/data/chronicles_track_names.txt"));
        audio = world.dir.MakeFolder("trle/audio");
        // Each file holds its own name as its contents, so any file's bytes show where it came
        // from.
        for (const char* name : files) world.dir.Write(std::string("trle/audio/") + name, name);
        // The folder is stored with two trailing spaces. The first test still expects AudioFolder
        // to be trle/audio, so the setting is used trimmed.
        State().Settings.CurrentTrleFolder.Set(world.trle + "  ");
        // The captions come from the built-in UI texts.
        CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn);
        dialog = std::make_unique<Dialog_ConvertNomeAudio>();
        dialog->ImpostaValori();
    }
    // Looks the name up under the world's folder, so it sees the file's name after a rename.
    bool Has(const std::string& name) const { return world.dir.Exists("trle/audio/" + name); }
};

TEST(DialogConvertNomeAudio, CaptionsFolderAndBrowse) {
    RenamerWindow w;
    EXPECT_EQ(w.dialog->windowTitle(), " Rename Adio tracks - Long Names Management");
    EXPECT_EQ(w.dialog->Label1->text(), "All operations will be performed in this audio folder:");
    EXPECT_EQ(w.dialog->Pul_Sfoglia->text(), "Browse...");
    EXPECT_EQ(w.dialog->Pul_Esci->text(), "Quit");
    EXPECT_EQ(w.dialog->AudioFolder(), JoinPath(w.world.trle, "audio"));
    frame_testing::SaveWindowPicture(*w.dialog, "dialog_convertnomeaudio");

    // An empty answer is a cancelled folder dialog, and it leaves the folder as it was.
    w.world.ui.folderAnswers = {""};
    w.dialog->Pul_Sfoglia_Click();
    EXPECT_EQ(w.dialog->AudioFolder(), JoinPath(w.world.trle, "audio"));
    EXPECT_EQ(w.world.ui.shown.back().text, "Select a folder with audio track to convert");
    // A real folder answer replaces the audio folder outright, even one that is not named "audio".
    w.world.ui.folderAnswers = {w.world.program};
    w.dialog->Pul_Sfoglia_Click();
    EXPECT_EQ(w.dialog->AudioFolder(), w.world.program);
}

TEST(DialogConvertNomeAudio, ShortToLongAndRestoreReport) {
    // Six files go in. The report expects four of them to count as short tracks and two to be
    // renamed. 008.wav stays short because its long name, 008_Action_Part_v.wav, is already
    // present.
    RenamerWindow w({"005.wav", "5.wav", "Theme.wav", "007.WAV", "008.wav", "008_Action_Part_v.wav"});
    w.dialog->Pul_Tomb4_Short2Long_Click();
    EXPECT_TRUE(w.Has("005_Secret.wav"));
    EXPECT_TRUE(w.Has("007_Action_Part_iv.wav"));
    EXPECT_TRUE(w.Has("008.wav"));
    EXPECT_EQ(w.dialog->ProgressBar1->value(), 100);
    EXPECT_THAT(w.world.ui.Messages(),
                ElementsAre("Found 4 short audio tracks\r\nRenamed 2 audio track in long format name",
                            "These files kept their names, because the new name is already taken or the file could "
                            "not be renamed:\r\n008.wav"));

    // Clearing the shown list makes Messages() report only what the restore says.
    w.world.ui.shown.clear();
    w.dialog->Pul_RestoreTracce_Click();
    EXPECT_TRUE(w.Has("005.wav"));
    // Restore counts all six files and brings back 005 and 007. The long 008 file stays because
    // 008.wav already holds its short name.
    EXPECT_TRUE(w.Has("008_Action_Part_v.wav")); // 008.wav is there
    // The bar ends at 100 after the long-name pass but at 0 after a restore.
    EXPECT_EQ(w.dialog->ProgressBar1->value(), 0);
    EXPECT_THAT(w.world.ui.Messages(),
                ElementsAre("Found 6 audio tracks\r\nRestored 2 audio tracks to short format",
                            "These files kept their names, because the new name is already taken or the file could "
                            "not be renamed:\r\n008_Action_Part_v.wav"));

    // With no wav file, short-to-long only warns, while restore still reports two zero counts.
    RenamerWindow empty;
    empty.dialog->Pul_Tomb4_Short2Long_Click();
    empty.dialog->Pul_RestoreTracce_Click();
    EXPECT_THAT(empty.world.ui.Messages(), ElementsAre("WARNING: in current folder there is NO wav file",
                                                       "Found 0 audio tracks\r\nRestored 0 audio tracks to short format"));
}

TEST(DialogConvertNomeAudio, RemapStartNumbers) {
    struct Case {
        const char* answer; // nullptr: Cancel
        const char* message; // nullptr: none
        const char* firstName; // what xa1_Bridge.wav becomes; nullptr: unchanged
    };
    // Each case runs in a fresh window, so a rename in one case never affects the next.
    // "4294967408" is too large for a 32-bit number and is refused. "111.6" ends at 112 rather
    // than being refused as 111. Spaces around " 120 " are ignored.
    const Case cases[] = {
        {nullptr, nullptr, nullptr},
        {"", nullptr, nullptr},
        {"letters", "No valid number", nullptr},
        {"4294967408", "No valid number", nullptr},
        {"111", "You cann't choose a track number less than 112 because otherwise the tr5 tracks will be overlapped "
                "to old tomb4 audio tracks",
         nullptr},
        {"111.6", "Remaped 2 Chronicles audio tracks, from track number: 112", "112_xa1_Bridge.wav"},
        {"112", "Remaped 2 Chronicles audio tracks, from track number: 112", "112_xa1_Bridge.wav"},
        {" 120 ", "Remaped 2 Chronicles audio tracks, from track number: 120", "120_xa1_Bridge.wav"},
    };
    for (const Case& c : cases) {
        RenamerWindow w({"xa1_Bridge.wav", "xa2_Market.WAV", "xa1_Unknown.wav"});
        if (c.answer) w.world.ui.inputAnswers = {c.answer};
        w.dialog->Pul_ConvertTomb5_Click();
        // The input box is always the first thing shown, even when the answer is Cancel (no queued
        // answer).
        ASSERT_FALSE(w.world.ui.shown.empty());
        EXPECT_EQ(w.world.ui.shown[0].kind, "input");
        EXPECT_EQ(w.world.ui.shown[0].text, "The Tr Chronciles audio track will start from number:");
        EXPECT_EQ(w.world.ui.shown[0].title, "Start number for Tr5 wav");
        const std::vector<std::string> messages = w.world.ui.Messages();
        if (c.message)
            EXPECT_THAT(messages, ElementsAre(c.message)) << c.answer;
        else
            EXPECT_TRUE(messages.empty()) << (c.answer ? c.answer : "cancel");
        if (c.firstName) {
            EXPECT_TRUE(w.Has(c.firstName)) << c.answer;
            // The second table entry takes the next number, for example 112 gives
            // 113_xa2_Market.WAV, and the extension keeps its upper case.
            const std::string second = std::to_string(std::stoi(c.firstName) + 1) + "_xa2_Market.WAV";
            EXPECT_TRUE(w.Has(second)) << c.answer;
        } else {
            EXPECT_TRUE(w.Has("xa1_Bridge.wav")) << (c.answer ? c.answer : "cancel");
        }
        EXPECT_TRUE(w.Has("xa1_Unknown.wav"));
    }
    // A separate window checks that refusing a start below 112 shows an error icon.
    RenamerWindow w({"xa1_Bridge.wav"});
    w.world.ui.inputAnswers = {"111"};
    w.dialog->Pul_ConvertTomb5_Click();
    EXPECT_EQ(w.world.ui.shown.back().icon, platform::MsgIcon::Error);
}

TEST(DialogConvertNomeAudio, ADamagedTableStopsTheRemapWithItsReason) {
    RenamerWindow w({"xa1_Bridge.wav"});
    // The second line names a file that climbs out of the folder with "..". The remap must refuse
    // the whole table before renaming anything.
    w.world.dir.Write("program/chronicles_track_names.txt", "xa1_Bridge.wav\r\nxa1_../../x.wav\r\n");
    // ImpostaValori runs again after the table is rewritten, so the window sees the damaged table.
    w.dialog->ImpostaValori();
    w.world.ui.inputAnswers = {"120"};
    w.dialog->Pul_ConvertTomb5_Click();
    ASSERT_EQ(w.world.ui.Messages().size(), 1u);
    // The message points at the bad entry by its line number and its text.
    EXPECT_THAT(w.world.ui.Messages()[0], ::testing::HasSubstr("Line 2: 'xa1_../../x.wav'"));
    EXPECT_TRUE(w.Has("xa1_Bridge.wav"));
}

TEST(DialogConvertNomeAudio, TheToolsButtonOpensItModalOnTheAudioFolder) {
    frame_testing::FrameWorld world;
    State().Settings.CurrentTrleFolder.Set(world.trle);
    Principale window;
    InstallMediaTools(window);
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_SuoniWav"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    int opened = 0;
    // click() below does not return while the modal dialog is open, so this zero-delay timer fires
    // inside the dialog's event loop. It checks the dialog, then Pul_Esci_Click closes it so that
    // click() can return.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<Dialog_ConvertNomeAudio*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            ++opened;
            EXPECT_TRUE(dialog->isModal());
            EXPECT_EQ(dialog->AudioFolder(), JoinPath(world.trle, "audio"));
            dialog->Pul_Esci_Click();
        }
    });
    button->click();
    // Exactly one visible dialog is found, so the button opened a single window.
    EXPECT_EQ(opened, 1);
}

} // namespace
