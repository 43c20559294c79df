/*
 * Drives the settings tab of a started main window through its handlers and controls. A fake UI
 * answers with queued folder, file and message answers, and its shown list records every dialog.
 * The folder tests follow the list in State().Settings and the combo box together, through
 * loading, adding up to ten, dropping vanished folders and removing. Tool-path buttons store the
 * chosen programs; for TrViewer, a newer copy from the tools folder may be stored instead. The
 * keep-on-top box sets a single option bit. Language and version changes back up or copy files,
 * save the settings, and hand the restart to kelbrin through a recording launcher.
 */
#include "tavrel/frame/settings_tab.h"

#include "platform/recording_launcher.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/dialog_scegliversione.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/frame/settings_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using frame_testing::StartedWindow;
using platform::MsgResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Returns a combo box's item texts in order, for comparison with the folder list.
std::vector<std::string> ComboTexts(const QComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(box->itemText(i).toStdString());
    return texts;
}

// Only the first TrleFolderCount slots count as listed; slots past the count are ignored.
std::vector<std::string> ListedFolders() {
    const ProgramSettings& settings = State().Settings;
    std::vector<std::string> folders;
    for (int i = 0; i < settings.TrleFolderCount; ++i) folders.push_back(settings.TrleFolders[i].Value());
    return folders;
}

// Moves a file's modification time back by the given number of seconds, so tests can order a
// tools-folder program against the user's copy.
void SetModified(const std::string& path, int secondsAgo) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(secondsAgo));
}

} // namespace

TEST(SettingsTab, ChoosingAFolderLoadsItAndTheLoadedOneInAnyCaseDoesNothing) {
    // Two folders are listed and index 0 is chosen. If any message came up during start, the
    // assertion prints the first one.
    StartedWindow s({"trle", "trle2"});
    ASSERT_TRUE(s.world.ui.shown.empty()) << s.world.ui.Messages().front();
    QComboBox* combo = s.settings->Combo_DirTrle;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);

    // Choosing index 1 loads trle2. It becomes current, its Temp_Files folder becomes the temp
    // folder, and both Temp_Files and TEMP_LOGs are created.
    SelectListIndex(combo, 1);
    EXPECT_EQ(State().LoadedTrleFolder, s.Path("trle2"));
    EXPECT_EQ(State().Settings.CurrentTrleFolder.Value(), s.Path("trle2"));
    EXPECT_EQ(State().Settings.CurrentTrleIndex, 1);
    EXPECT_EQ(State().TrleTempFolder, s.Path("trle2") + "/Temp_Files");
    EXPECT_TRUE(s.world.dir.Exists("trle2/Temp_Files"));
    EXPECT_TRUE(s.world.dir.Exists("trle2/TEMP_LOGs"));

    // The loaded folder listed in other letters is the same folder: nothing is loaded again.
    std::string upper = s.Path("trle2");
    // The last five characters, "trle2", become "TRLE2", so slot 0 names the loaded folder in
    // other letters.
    upper.replace(upper.size() - 5, 5, "TRLE2");
    State().Settings.TrleFolders[0].Set(upper);
    State().LoadedTrleFolder = s.Path("trle2");
    State().Settings.CurrentTrleIndex = 1;
    // If the folder were loaded again, the changed script would be reopened and the hook would
    // count it.
    s.world.dir.Write("trle2/script/script.txt", "changed"); // a load would reopen it
    int opened = 0;
    State().Hooks.OpenScriptFile = [&opened](const std::string&) { ++opened; };
    SelectListIndex(combo, 0);
    EXPECT_EQ(opened, 0);
    // CurrentTrleIndex stays 1 even though slot 0 was chosen, and no message is shown.
    EXPECT_EQ(State().Settings.CurrentTrleIndex, 1);
    EXPECT_TRUE(s.world.ui.shown.empty());
}

TEST(SettingsTab, AddingFoldersAndTheEleventhReplacesTheFirst) {
    // The window starts with one listed folder. No folder answer is queued, so the first click is
    // a cancelled choice.
    StartedWindow s;
    // Cancelled: nothing changes.
    s.settings->Pul_AddNewTrle_Click();
    EXPECT_EQ(ListedFolders().size(), 1u);

    // Folders t2 to t10 bring the list to ten. Each new folder is loaded, and the tenth ends up at
    // index 9.
    for (int n = 2; n <= 10; ++n) {
        s.world.ui.folderAnswers.push_back(s.MakeFullTrleFolder("t" + std::to_string(n)));
        s.settings->Pul_AddNewTrle_Click();
        EXPECT_EQ(State().LoadedTrleFolder, s.Path("t" + std::to_string(n)));
    }
    ASSERT_EQ(ListedFolders().size(), 10u);
    EXPECT_EQ(s.settings->Combo_DirTrle->currentIndex(), 9);

    // With ten folders listed, the eleventh overwrites slot 0, leaves t2 in slot 1, and becomes
    // current and loaded at index 0.
    s.world.ui.folderAnswers.push_back(s.MakeFullTrleFolder("t11"));
    s.settings->Pul_AddNewTrle_Click();
    const std::vector<std::string> folders = ListedFolders();
    ASSERT_EQ(folders.size(), 10u);
    EXPECT_EQ(folders[0], s.Path("t11"));
    EXPECT_EQ(folders[1], s.Path("t2"));
    EXPECT_EQ(State().Settings.CurrentTrleIndex, 0);
    EXPECT_EQ(State().LoadedTrleFolder, s.Path("t11"));
    EXPECT_EQ(s.settings->Combo_DirTrle->currentIndex(), 0);
    EXPECT_EQ(ComboTexts(s.settings->Combo_DirTrle).front(), s.Path("t11"));
    // Only folder choosers were shown, so replacing a slot asks no question.
    for (const auto& shown : s.world.ui.shown) EXPECT_EQ(shown.kind, "folder") << shown.text; // nothing asked
}

TEST(SettingsTab, AVanishedFolderIsDroppedAndTheLoadedOneStaysChosen) {
    struct Case {
        int loaded;   // the slot loaded before
        int vanished; // the slot whose folder is gone
        std::vector<std::string> left;
        int currentAfter;
    };
    // In the first case c is loaded in slot 2 and b in slot 1 vanishes, so c moves down to slot 1.
    // In the second case a is loaded in slot 0 and c in slot 2 vanishes, so a stays where it is.
    const Case cases[] = {
        {2, 1, {"a", "c"}, 1}, // before the current folder: its slot moves down
        {0, 2, {"a", "b"}, 0}, // after it: the slot stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vanished);
        StartedWindow s({"a", "b", "c"});
        QComboBox* combo = s.settings->Combo_DirTrle;
        SelectListIndex(combo, c.loaded);
        const std::string loaded = State().LoadedTrleFolder;
        const std::string gone = ListedFolders()[static_cast<size_t>(c.vanished)];
        // The folder is deleted from disk after the list was filled, and only then chosen.
        std::filesystem::remove_all(gone);

        SelectListIndex(combo, c.vanished);
        // One error message appears, and the folder is dropped from both the list and the combo.
        // The loaded folder stays loaded and current, at its possibly new index.
        ASSERT_EQ(s.world.ui.shown.size(), 1u);
        EXPECT_EQ(s.world.ui.shown[0].text,
                  "ERROR: the folder [" + gone +
                      "] doesn't exist in this computer\r\nPlease select another folder");
        std::vector<std::string> expected;
        for (const std::string& name : c.left) expected.push_back(s.Path(name));
        EXPECT_EQ(ListedFolders(), expected);
        EXPECT_EQ(ComboTexts(combo), expected);
        EXPECT_EQ(combo->currentIndex(), c.currentAfter);
        EXPECT_EQ(State().Settings.CurrentTrleIndex, c.currentAfter);
        EXPECT_EQ(State().LoadedTrleFolder, loaded);
        EXPECT_EQ(State().Settings.CurrentTrleFolder.Value(), loaded);
    }
}

TEST(SettingsTab, RemovingAFolderMakesTheFirstCurrentAndTheLastLeavesTheSettingsFileAlone) {
    StartedWindow s({"a", "b", "c"});
    QComboBox* combo = s.settings->Combo_DirTrle;
    SelectListIndex(combo, 1);
    ASSERT_EQ(State().LoadedTrleFolder, s.Path("b"));

    // No: nothing changes.
    s.world.ui.messageAnswers = {MsgResult::No};
    // The question text is UI text 305 filled with the current folder's path; answering No leaves
    // all three folders.
    s.settings->Pul_RemoveTrle_Click();
    EXPECT_EQ(ListedFolders().size(), 3u);
    ASSERT_EQ(s.world.ui.shown.size(), 1u);
    EXPECT_EQ(s.world.ui.shown[0].text, GetUiText(305, s.Path("b")));

    // Removing another folder than the first still makes the first current.
    SelectListIndex(combo, 2);
    s.world.ui.messageAnswers = {MsgResult::Yes};
    // Removing c leaves a and b, and a, as the first, becomes current and loaded.
    s.settings->Pul_RemoveTrle_Click();
    EXPECT_EQ(ListedFolders(), (std::vector<std::string>{s.Path("a"), s.Path("b")}));
    EXPECT_EQ(State().Settings.CurrentTrleIndex, 0);
    EXPECT_EQ(State().LoadedTrleFolder, s.Path("a"));
    EXPECT_EQ(combo->currentIndex(), 0);

    // The first of these removals drops a and loads b, now first. The second empties the list and
    // sets the index to -1, which is why b stays as the loaded folder.
    s.world.ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    s.settings->Pul_RemoveTrle_Click();
    s.settings->Pul_RemoveTrle_Click();
    EXPECT_TRUE(ListedFolders().empty());
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(State().Settings.CurrentTrleIndex, -1);
    EXPECT_EQ(State().LoadedTrleFolder, s.Path("b")); // the loaded data stays

    s.world.ui.shown.clear();
    s.settings->Pul_RemoveTrle_Click();
    // With nothing listed, the button only reports that there is no folder.
    EXPECT_EQ(s.world.ui.Messages(), std::vector<std::string>{"No trle folder to remove"});

    // With no folder listed, closing the window leaves the settings file byte for byte as it was.
    const std::string before = s.world.dir.Read("program/tavrel_settings.bin");
    s.window.close();
    EXPECT_EQ(s.world.dir.Read("program/tavrel_settings.bin"), before);
}

TEST(SettingsTab, EachToolPathButtonStoresAndShowsTheChosenProgram) {
    StartedWindow s;
    // The handler order must match ToolPathRows(), since row i supplies the label, the title and
    // the setting for handler i.
    const std::vector<void (SettingsTab::*)()> handlers = {
        &SettingsTab::Pul_SfogliaWadMerger_Click,      &SettingsTab::Pul_SfogliaStrPix_Click,
        &SettingsTab::Pul_SfogliaMetaSequoia_Click,    &SettingsTab::Pul_SfogliaTrViewer_Click,
        &SettingsTab::Pul_Sfoglia_ZarnakPatcher_Click, &SettingsTab::Pul_ScegliWmvEncoder_Click,
    };
    ASSERT_EQ(handlers.size(), ToolPathRows().size());
    for (size_t i = 0; i < handlers.size(); ++i) {
        const ToolPathRow& row = ToolPathRows()[i];
        SCOPED_TRACE(row.button);
        auto* label = qobject_cast<QLabel*>(s.window.Control(row.label));
        ASSERT_NE(label, nullptr);
        // row.setting is a pointer to a PathText member of ProgramSettings, so the setting is
        // reached through State().Settings.
        PathText& setting = State().Settings.*row.setting;
        setting.Set("/old/tool.exe");
        label->setText("/old/tool.exe");

        // Cancelled: nothing changes and nothing is said.
        s.world.ui.shown.clear();
        (s.settings->*handlers[i])();
        // The one shown entry is the open-file dialog with the row's title. No file answer is
        // queued, so the setting keeps its old value.
        ASSERT_EQ(s.world.ui.shown.size(), 1u);
        EXPECT_EQ(s.world.ui.shown[0].kind, "open");
        EXPECT_EQ(s.world.ui.shown[0].text, row.title);
        EXPECT_EQ(setting.Value(), "/old/tool.exe");

        // A real file is written so the answer names something on disk. The handler stores its
        // path and shows it in the row's label.
        const std::string chosen = s.world.dir.Write("tools/program" + std::to_string(i) + ".exe", "MZ");
        s.world.ui.fileAnswers.push_back(chosen);
        (s.settings->*handlers[i])();
        EXPECT_EQ(setting.Value(), chosen);
        EXPECT_EQ(label->text().toStdString(), chosen);
    }
    // A picture of the tab for a person to look at, beside the test program.
    s.window.SelectTab("SETTINGS_TAG");
    // The window is shown and its events processed, so it is drawn before the picture is saved.
    s.window.show();
    QApplication::processEvents();
    EXPECT_TRUE(testing_support::SaveWindowPicture(s.window, "tavrel_settings_tab"));

    // The paths reach the settings file at the end.
    s.window.close();
    const ProgramSettings saved = s.world.ReadSettings();
    // program0 and program5 belong to the first and last handlers, the WadMerger and WMV encoder
    // buttons.
    EXPECT_EQ(saved.WadMergerPath.Value(), s.Path("tools/program0.exe"));
    EXPECT_EQ(saved.WmvEncoderPath.Value(), s.Path("tools/program5.exe"));
}

TEST(SettingsTab, ANewerTrViewerOfTheToolsFolderIsCopiedBesideTheChosenProgram) {
    StartedWindow s;
    const std::string newer = s.world.dir.Write("trle/tools/TrViewer.exe", "new viewer");
    const std::string mine = s.world.dir.Write("viewer/my_viewer.exe", "old viewer");
    // The user's viewer is made an hour older than the one in the level-editor tools folder.
    SetModified(mine, 3600);

    s.world.ui.fileAnswers = {mine};
    s.world.ui.messageAnswers = {MsgResult::Yes};
    s.settings->Pul_SfogliaTrViewer_Click();
    // With Yes queued, texts 298 and 299 are shown. The newer program is copied as TrViewer.exe
    // into the chosen program's folder, and that copy becomes the stored path.
    EXPECT_EQ(s.world.ui.Messages(), (std::vector<std::string>{GetUiText(298), GetUiText(299)}));
    // Copied under its own name: the user's program is left as it was.
    EXPECT_EQ(s.world.dir.Read("viewer/my_viewer.exe"), "old viewer");
    EXPECT_EQ(s.world.dir.Read("viewer/TrViewer.exe"), "new viewer");
    EXPECT_EQ(State().Settings.TrViewerPath.Value(), s.Path("viewer/TrViewer.exe"));

    // Declined: the chosen program is stored as it is.
    s.world.ui.shown.clear();
    s.world.ui.fileAnswers = {mine};
    // With No queued, only text 298 is shown and the chosen file is stored.
    s.world.ui.messageAnswers = {MsgResult::No};
    s.settings->Pul_SfogliaTrViewer_Click();
    EXPECT_EQ(s.world.ui.Messages(), std::vector<std::string>{GetUiText(298)});
    EXPECT_EQ(State().Settings.TrViewerPath.Value(), mine);

    // A tools-folder program that is not newer is not offered.
    SetModified(newer, 7200);
    s.world.ui.shown.clear();
    s.world.ui.fileAnswers = {mine};
    s.settings->Pul_SfogliaTrViewer_Click();
    EXPECT_TRUE(s.world.ui.Messages().empty());
    EXPECT_EQ(State().Settings.TrViewerPath.Value(), mine);
}

TEST(SettingsTab, KeepOnTopSetsOnlyItsOwnOptionBit) {
    StartedWindow s;
    // Bits 2 and 4 are set beforehand and must survive both changes.
    State().Settings.OptionFlags = 6;
    SetChecked(s.settings->Check_MantieniDavanti, true);
    // Checking the box adds bit 1 (6 becomes 7) and sets the stays-on-top hint; unchecking it
    // takes off that bit alone.
    EXPECT_EQ(State().Settings.OptionFlags, 7);
    EXPECT_TRUE(s.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    SetChecked(s.settings->Check_MantieniDavanti, false);
    EXPECT_EQ(State().Settings.OptionFlags, 6);
    EXPECT_FALSE(s.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    SetChecked(s.settings->Check_MantieniDavanti, true);
    s.window.close();
    // Closing the window writes the bit to the settings file.
    EXPECT_EQ(s.world.ReadSettings().OptionFlags & kOptionAlwaysOnTop, kOptionAlwaysOnTop);
}

class LanguageChange : public ::testing::Test {
  protected:
    // Sets up an Italian translation folder, the active language's text files in the program and
    // level-editor folders, a user's own file and a kelbrin script.
    void SetUp() override {
        // A translation to switch to, the active one and some files of the user's.
        s.world.dir.Write("program/LANG_Italiano/My_Velquin_Constants.txt", "italian texts");
        s.world.dir.Write("program/LANG_Italiano/my_qv_constants.txt", "italian constants");
        s.world.dir.Write("program/LANG_Italiano/readme.txt", "italian readme");
        s.world.dir.Write("program/My_Velquin_Constants.txt", "german texts");
        s.world.dir.Write("program/my_notes.txt", "notes");
        s.world.dir.Write("trle/My_QV_Constants.txt", "german constants");
        s.world.dir.Write("program/kelbrin", "#!/bin/sh\n");
        // The languages are reset and the combo refilled so it lists the translation folder; index
        // 0 is the active language.
        ResetUiLanguages();
        s.settings->FillUiLanguageCombo();
        combo = s.settings->Combo_ListLingueTavrel;
    }
    // Returns the combo index of Italiano, or -1 if it is not listed.
    int Italiano() const { return combo->findText("Italiano"); }

    StartedWindow s;
    platform::RecordingLauncher launcher;
    QComboBox* combo = nullptr;
};

TEST_F(LanguageChange, CancelKeepsTheLanguageAndEveryFile) {
    ASSERT_GT(Italiano(), 0);
    // Cancel answers question 579. The combo returns to 0, nothing is moved or launched, and the
    // close timer stays idle.
    s.world.ui.messageAnswers = {MsgResult::Cancel};
    SelectListIndex(combo, Italiano());
    EXPECT_EQ(s.world.ui.Messages(), std::vector<std::string>{GetUiText(579)});
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 0);
    EXPECT_EQ(s.world.dir.Read("program/My_Velquin_Constants.txt"), "german texts");
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(s.window.Timer_ChiudiProgramma->isActive());
}

TEST_F(LanguageChange, BacksUpTheUsersFilesCopiesTheTranslationAndRestartsThroughKelbrin) {
    // The restart asks what the close box asks, before anything changes.
    std::vector<std::string> askedWith;
    // The hook reads the user's text file at the moment it is asked, so "german texts" proves the
    // question came before any file was moved.
    State().Hooks.MayLoseScriptEdits = [&](ProgramEnd, std::string&) {
        askedWith.push_back(s.world.dir.Read("program/My_Velquin_Constants.txt"));
        return true;
    };
    State().Settings.StrPixPath.Set("/chosen/strpix.exe");
    // Ok confirms the change.
    s.world.ui.messageAnswers = {MsgResult::Ok};
    SelectListIndex(combo, Italiano());

    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, Italiano());
    // The user's files are moved aside, not destroyed.
    EXPECT_EQ(s.world.dir.Read("program/Backup_my_files_1/My_Velquin_Constants.txt"), "german texts");
    EXPECT_EQ(s.world.dir.Read("program/Backup_my_files_1/my_notes.txt"), "notes");
    EXPECT_FALSE(s.world.dir.Exists("program/my_notes.txt"));
    EXPECT_EQ(s.world.dir.Read("trle/Backup_my_files_1/My_QV_Constants.txt"), "german constants");
    // The new translation in place: the level-editor folder's file there, the others here.
    EXPECT_EQ(s.world.dir.Read("program/My_Velquin_Constants.txt"), "italian texts");
    EXPECT_EQ(s.world.dir.Read("program/readme.txt"), "italian readme");
    EXPECT_EQ(s.world.dir.Read("trle/my_qv_constants.txt"), "italian constants");
    EXPECT_FALSE(s.world.dir.Exists("program/my_qv_constants.txt"));

    EXPECT_EQ(askedWith, std::vector<std::string>{"german texts"});
    // The settings are on disk before Kelbrin starts the new Tavrel.
    EXPECT_EQ(s.world.ReadSettings().StrPixPath.Value(), "/chosen/strpix.exe");
    // One Open call starts kelbrin with the single argument "#RESTART#", and the close timer is
    // running.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
    EXPECT_EQ(launcher.calls[0].program, s.Path("program/kelbrin"));
    EXPECT_THAT(launcher.calls[0].arguments, ElementsAre("#RESTART#"));
    EXPECT_TRUE(s.window.Timer_ChiudiProgramma->isActive());

    // A second change keeps the first backup.
    s.world.dir.Write("program/my_notes.txt", "newer notes");
    // Stopping the timer keeps the window open for a second change.
    s.window.Timer_ChiudiProgramma->stop();
    s.world.ui.messageAnswers = {MsgResult::Ok};
    // The second backup goes into Backup_my_files_2, leaving the first as it was. Choosing index 0
    // copies nothing, so the translated files are gone.
    SelectListIndex(combo, 0); // back to English: files moved, nothing copied
    EXPECT_EQ(s.world.dir.Read("program/Backup_my_files_1/my_notes.txt"), "notes");
    EXPECT_EQ(s.world.dir.Read("program/Backup_my_files_2/my_notes.txt"), "newer notes");
    EXPECT_FALSE(s.world.dir.Exists("program/My_Velquin_Constants.txt"));
    EXPECT_FALSE(s.world.dir.Exists("trle/my_qv_constants.txt"));
}

TEST_F(LanguageChange, WithoutKelbrinTheProgramDoesNotClose) {
    // Without kelbrin, a message names it, the combo and language stay at 0, the user's file stays
    // unmoved, nothing is launched and the timer stays idle.
    std::filesystem::remove(s.Path("program/kelbrin"));
    SelectListIndex(combo, Italiano());
    ASSERT_EQ(s.world.ui.shown.size(), 1u);
    EXPECT_THAT(s.world.ui.shown[0].text, HasSubstr("I cann't find the utilty Kelbrin.exe"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 0);
    EXPECT_EQ(s.world.dir.Read("program/my_notes.txt"), "notes");
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(s.window.Timer_ChiudiProgramma->isActive());
}

TEST(SettingsTab, VersionChangeClosesTavrelAndHandsTheSnapshotFolderToKelbrin) {
    StartedWindow s;
    platform::RecordingLauncher launcher;
    // Two version snapshot folders are created, each holding an update text with a history block.
    for (const char* version : {"v1_0_0_0", "v1_1_0_0"})
        s.world.dir.Write(std::string("program/Versions/") + version + "/UpdateZarnak.txt",
                          "<HISTORY>\r\nA version\r\n</HISTORY>\r\n");
    int asked = 0;
    // Counts how often the question is asked and always allows the end.
    State().Hooks.MayLoseScriptEdits = [&asked](ProgramEnd, std::string&) { return ++asked > 0; };

    // Without Kelbrin the chooser does not even open.
    s.settings->Pul_CambiaVersione_Click();
    // Without kelbrin the chooser is never opened; only a message naming it is shown.
    EXPECT_THAT(s.world.ui.Messages(), ElementsAre(HasSubstr("I cann't find the utilty Kelbrin.exe")));
    s.world.dir.Write("program/kelbrin", "#!/bin/sh\n");

    // Cancelled in the chooser: nothing happens.
    const auto chooser = [&s](std::string& folder) { return ChooseVersionFolder(&s.window, folder); };
    // A replacement chooser that returns false acts as a cancel: nothing is launched and ended
    // stays 0.
    s.settings->ChooseVersion = [](std::string&) { return false; };
    s.settings->Pul_CambiaVersione_Click();
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(s.ended, 0);

    // The chooser window lists both snapshots; the second one is chosen.
    s.settings->ChooseVersion = chooser;
    int listed = 0;
    // The zero-delay timer fires once the chooser's own event loop runs. It finds the visible
    // Dialog_ScegliVersione, records how many versions it lists, picks index 1 and confirms.
    QTimer::singleShot(0, [&listed] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<Dialog_ScegliVersione*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            listed = dialog->List_Versioni->count();
            dialog->SelectVersion(1);
            dialog->Pul_CambiaVersione_Click();
            if (dialog->isVisible()) dialog->reject(); // refused: the test fails, it never hangs
        }
    });
    State().Settings.StrPixPath.Set("/chosen/strpix.exe");
    // Afterwards ended and the question count are both 1 and the settings are saved. Kelbrin gets
    // one argument, the folder whose last name is v1_1_0_0.
    s.settings->Pul_CambiaVersione_Click();
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s.world.ReadSettings().StrPixPath.Value(), "/chosen/strpix.exe");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, s.Path("program/kelbrin"));
    ASSERT_EQ(launcher.calls[0].arguments.size(), 1u);
    EXPECT_EQ(GetFileName(launcher.calls[0].arguments[0]), "v1_1_0_0");
}
