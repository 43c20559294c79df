/*
 * Drives Dialog_Cerca through its button handlers in two setups: FindWindow gives it an editor
 * holding three lines, and FileSearch gives it no editor and a temporary folder of files with
 * mixed extensions and contents. Each test clicks by calling a handler directly. It then checks
 * the editor's selection and text, the listed files, the labels, the saved SearchSettings and the
 * messages the scripted UI showed. ProbeUi's hook runs at each DoEvents the dialog calls while
 * searching, so a test can inspect or disturb a search midway, press Break or close the dialog.
 * Answers to questions and input boxes are queued in the UI before the click that asks them.
 */
#include "pennick/dialog_cerca.h"

#include "shared/widgets/dialog_getdir.h"

#include "pennick/find_files.h"
#include "pennick/text_file_edit.h"
#include "platform/fake_ui.h"
#include "platform/recording_launcher.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using pennick::Dialog_Cerca;
using platform::MsgResult;

namespace {

// The scripted UI, with a look inside each yield of a running search.
struct ProbeUi : platform::FakeUi {
    // Set by a test to run after each yield; left empty, DoEvents does only what FakeUi does.
    std::function<void()> onDoEvents;
    void DoEvents() override {
        FakeUi::DoEvents();
        if (onDoEvents) onDoEvents();
    }
};

class FindWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Matches of "one" without regard to case fall at 0, 8 and 17, each \r\n taking two
        // positions.
        editor.SetText("One two one\r\nTWO one\r\nthree");
        dialog.ImpostaValori("one", "", "", 0, false);
    }
    std::string Selected() const { return editor.SelText(); }

    ProbeUi ui;
    pennick::SearchSettings settings;
    pennick::TextFileEdit editor;
    // Members are built in declaration order, so settings and editor already exist when the dialog
    // takes them.
    Dialog_Cerca dialog{settings, &editor};
};

class FileSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Write("a.txt", "alpha needle");
        dir.Write("b.TXT", "nothing");
        dir.Write("deep/c.Bin", "needle in a bin");
        dir.Write("deep/d.bin", "plain");
        dir.Write("w.wri", "write");
        dir.Write("report.doc", "needle in a word file");
        // The explicit length of 12 keeps the zero bytes; a string built from the bare literal
        // would stop at the first.
        dir.Write("wide.txt", std::string("n\0e\0e\0d\0l\0e\0", 12));
        dialog.ImpostaValori("needle", "", dir.Path(), 0, true);
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> items;
        // Entries show the path below the searched folder with a leading slash, as "/deep/c.Bin".
        for (int i = 0; i < dialog.List_Files->count(); ++i)
            items.push_back(dialog.List_Files->item(i)->text().toStdString());
        return items;
    }

    ProbeUi ui;
    testing_support::TempDir dir;
    pennick::SearchSettings settings;
    // No editor: here the dialog searches files only.
    Dialog_Cerca dialog{settings, nullptr};
};

} // namespace

TEST_F(FindWindow, FindNextAndPrevious) {
    // The first Find takes "One" at 0, each Find Next moves to the following match (8, then 17),
    // and a fourth finds none.
    dialog.Pul_Find_Click();
    EXPECT_EQ(editor.SelStart(), 0);
    EXPECT_EQ(Selected(), "One");
    dialog.Pul_CercaDopo_Click();
    EXPECT_EQ(editor.SelStart(), 8);
    dialog.Pul_CercaDopo_Click();
    EXPECT_EQ(editor.SelStart(), 17); // after a line break, which counts two
    dialog.Pul_CercaDopo_Click();
    EXPECT_EQ(ui.Messages().back(), "Not found");
    // Find Previous looks before the caret: from 17 it reaches 8, and from 0 there is nothing.
    editor.SetCaret(17);
    dialog.Pul_CercaPrima_Click();
    EXPECT_EQ(editor.SelStart(), 8);
    editor.SetCaret(0);
    dialog.Pul_CercaPrima_Click();
    EXPECT_EQ(ui.Messages().back(), "Not Found");
    EXPECT_EQ(settings.LastFindText, "one");

    dialog.Text_Find->clear();
    dialog.Pul_Find_Click();
    EXPECT_EQ(ui.Messages().back(), "Missing text to find");
}

TEST_F(FindWindow, ReplaceOnlyTheSelectedMatchThenFindTheNext) {
    dialog.Text_Replace->setText("one one");
    // Before any Find nothing is selected, so Replace refuses.
    dialog.Pul_Replace_Click();
    EXPECT_EQ(ui.Messages().back(), "No more selected text to replace. Perform another Find operation");

    dialog.Pul_Find_Click();
    dialog.Pul_Replace_Click();
    // The replacement is not searched again: the next match is the old second "one".
    EXPECT_EQ(editor.Text(), "one one two one\r\nTWO one\r\nthree");
    // "one one " is 8 characters and "two " 4 more, so the old match at 8 now starts at 12.
    EXPECT_EQ(editor.SelStart(), 12);
    EXPECT_EQ(Selected(), "one");

    // A near-mode hit selects the whole zone, which is not the text to replace.
    dialog.Combo_TipoRicerca->setCurrentIndex(1);
    // Index 1 of the mode combo is the near mode with the words in the same order, as the saved
    // SearchMode shows.
    dialog.Text_Find->setText("two one");
    dialog.Pul_Find_Click();
    EXPECT_EQ(Selected(), "two one");
    EXPECT_EQ(settings.SearchMode, pennick::kNearSameOrder);
    dialog.Text_Find->setText("one");
    dialog.Pul_Replace_Click();
    EXPECT_EQ(ui.Messages().back(), "No more selected text to replace. Perform another Find operation");
}

TEST_F(FindWindow, ReplaceAllAfterTheQuestionInOnePass) {
    dialog.Text_Replace->setText("<one>");
    editor.SetCaret(5);
    ui.messageAnswers = {MsgResult::No};
    // No to the question leaves the text alone, yet the replace text is already stored in
    // settings.
    dialog.Pul_ReplaceAll_Click();
    EXPECT_EQ(editor.Text(), "One two one\r\nTWO one\r\nthree");
    EXPECT_EQ(ui.Messages().back(), "Are you sure to wish an ALL Find and Replace?");
    EXPECT_EQ(settings.LastReplaceText, "<one>");

    ui.messageAnswers = {MsgResult::Yes};
    // Yes replaces every match, "One" included, and puts the caret back at 5.
    dialog.Pul_ReplaceAll_Click();
    EXPECT_EQ(editor.Text(), "<one> two <one>\r\nTWO <one>\r\nthree");
    EXPECT_EQ(editor.SelStart(), 5);

    dialog.Text_Find->clear();
    dialog.Pul_ReplaceAll_Click();
    EXPECT_EQ(ui.Messages().back(), "Nessun testo da cercare");
}

TEST_F(FindWindow, SwapTwiceRestoresBothBoxes) {
    dialog.Text_Replace->setText("other");
    // Swap exchanges the two boxes and stores the new replace text in settings.
    dialog.Pul_Scambia_Click();
    EXPECT_EQ(dialog.Text_Find->text(), "other");
    EXPECT_EQ(dialog.Text_Replace->text(), "one");
    EXPECT_EQ(settings.LastReplaceText, "one");
    dialog.Pul_Scambia_Click();
    EXPECT_EQ(dialog.Text_Find->text(), "one");
    EXPECT_EQ(dialog.Text_Replace->text(), "other");
}

TEST_F(FindWindow, ARunningSearchLocksTheEditorAndStopsAtBreak) {
    // "one zz" never matches: the search yields at each "one" until Break is pressed.
    dialog.Combo_TipoRicerca->setCurrentIndex(2);
    dialog.Text_Find->setText("one zz");
    editor.SetSelection(1, 2);
    int yields = 0;
    // At the first yield the search has locked the editor and put Break in place of Find and
    // Close; reject then only asks it to stop.
    ui.onDoEvents = [&] {
        ++yields;
        EXPECT_TRUE(editor.isReadOnly());
        EXPECT_TRUE(dialog.IsSearching());
        EXPECT_TRUE(dialog.Pul_Break->isEnabled());
        EXPECT_FALSE(dialog.Pul_Find->isEnabled());
        EXPECT_FALSE(dialog.Pul_Chiudi->isEnabled());
        dialog.reject(); // closing while searching asks the search to stop instead
    };
    dialog.show();
    dialog.Pul_Find_Click();
    // A single yield means the stop took effect before the next "one" was reached.
    EXPECT_EQ(yields, 1);
    EXPECT_TRUE(dialog.isVisible());
    // A stopped search shows no message, gives back the editor and buttons, and leaves the
    // progress label at 100 %.
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(editor.SelStart(), 1); // the selection stays
    EXPECT_EQ(editor.SelLength(), 2);
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_TRUE(dialog.Pul_Find->isEnabled());
    EXPECT_FALSE(dialog.Pul_Break->isEnabled());
    EXPECT_EQ(dialog.Label_Perc->text(), "100 %");
}

TEST_F(FileSearch, FindsTheFilesOfTheChosenType) {
    // Type 0 takes a.txt, b.TXT and wide.txt, without subfolders and without regard to case: 3
    // files searched, and only a.txt holds needle as plain text.
    dialog.Pul_Find_Click();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"/a.txt"}));
    EXPECT_EQ(dialog.Label_Info->text(), "Found 1 / 3 files");
    EXPECT_FALSE(dialog.Pul_Chiudi->isHidden());
    EXPECT_TRUE(dialog.Label_PercAllFiles->isHidden());

    dialog.Check_Unicode->setChecked(true);
    // With Unicode checked only the two-byte form is looked for, so a.txt drops out.
    dialog.Pul_Find_Click();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"/wide.txt"}));

    dialog.Check_Unicode->setChecked(false);
    // Name-only search matches WIDE against the file name without regard to case.
    dialog.Check_FindSoloNome->setChecked(true);
    dialog.Text_Find->setText("WIDE");
    dialog.Pul_Find_Click();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"/wide.txt"}));

    dialog.Check_FindSoloNome->setChecked(false);
    dialog.Text_Find->setText("no such text");
    dialog.Pul_Find_Click();
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(ui.Messages().back(), "No file found");

    dialog.Combo_FileType->setCurrentIndex(2);
    dialog.Pul_Find_Click();
    const std::string wri = dir.Path() + "/w.wri";
    EXPECT_EQ(dialog.CandidateFiles, std::vector<std::string>{wri});
}

TEST_F(FileSearch, CustomExtensionsAndSubfolders) {
    dialog.Combo_FileType->setCurrentIndex(pennick::kCustomExtensionIndex);
    ui.inputAnswers = {"bin"};
    // The custom type asks for the extension in an input box and refuses an answer without a
    // leading dot.
    dialog.Pul_Find_Click();
    EXPECT_EQ(ui.Messages().back(), "Unvalid extension: missing the beginning '.' character");

    ui.inputAnswers = {".BIN"};
    // Without subfolders the two .bin files under deep are not seen, so the type has no file here.
    dialog.Pul_Find_Click();
    EXPECT_EQ(ui.Messages().back(),
              "ERROR: there is no file of [Custom Extension] type in folder: " + dir.Path());

    dialog.Check_SubFolder->setChecked(true);
    ui.inputAnswers = {".BIN"};
    // With subfolders both deep files are candidates, their extensions matched without regard to
    // case, and only c.Bin holds needle.
    dialog.Pul_Find_Click();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"/deep/c.Bin"}));
    EXPECT_EQ(dialog.CandidateFiles.size(), 2u);
}

TEST_F(FileSearch, AMissingFolderAsksForOneAndBreakKeepsWhatWasFound) {
    dialog.Label_PathFolder->setText("/no/such/folder");
    int asked = 0;
    // The picker is called because the label names a folder that does not exist; the folder it
    // returns is the one searched.
    dialog.SetFolderPicker([&](std::string& folder) {
        ++asked;
        folder = dir.Path();
        return true;
    });
    dialog.Combo_FileType->setCurrentIndex(5); // all files
    dialog.Check_SubFolder->setChecked(true);
    // Break once a file was found: the search ends in the next file, the first stays listed.
    ui.onDoEvents = [&] {
        if (dialog.FoundFiles.empty()) return;
        // A choice in the list waits for the end of the search.
        dialog.List_Files->setCurrentRow(0);
        dialog.List_Files_DblClick();
        EXPECT_FALSE(dialog.ExitValue);
        // Break comes at the first yield after a hit.
        dialog.Pul_Break_Click();
    };
    dialog.Pul_Find_Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.Label_PathFolder->text().toStdString(), dir.Path());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"/a.txt"}));
    // The second figure stays at 7, every file in the tree, although the search broke off; the
    // break flag is cleared for the next run.
    EXPECT_EQ(dialog.Label_Info->text(), "Found 1 / 7 files");
    EXPECT_FALSE(dialog.BreakRequested);
    EXPECT_FALSE(dialog.IsSearching());

    // Again from the first file, to the end.
    ui.onDoEvents = nullptr;
    dialog.Pul_Find_Click();
    // Run to the end, the three files holding needle as plain text are listed; wide.txt holds it
    // only in two-byte form.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"/a.txt", "/report.doc", "/deep/c.Bin"}));
    EXPECT_EQ(dialog.Label_Info->text(), "Found 3 / 7 files");
}

// A file that cannot be read (here one that became a folder once listed, and a pipe) is named with
// the reason and not counted among the files searched; the others are found as ever.
TEST_F(FileSearch, FilesThatCannotBeReadAreNamedAndNotCounted) {
    // A named pipe with a .txt extension: it becomes a candidate but is refused as not a regular
    // file.
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    bool swapped = false;
    // Once candidates are collected, b.TXT is turned into a folder, so reading it fails with
    // EISDIR.
    ui.onDoEvents = [&] {
        if (swapped || dialog.CandidateFiles.empty()) return;
        swapped = true;
        std::filesystem::remove(dir / "b.TXT");
        dir.MakeFolder("b.TXT");
    };
    dialog.show();
    dialog.Pul_Find_Click();
    testing_support::SaveWindowPicture(dialog, "pennick_find_files_not_read");
    ASSERT_TRUE(swapped);
    // Four candidates (a.txt, b.TXT, wide.txt, pipe.txt); only the two that were read count in the
    // second figure.
    EXPECT_EQ(dialog.CandidateFiles.size(), 4u);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"/a.txt"}));
    EXPECT_EQ(dialog.Label_Info->text(), "Found 1 / 2 files, 2 could not be read");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages().back(), "These files could not be read and were not searched:\r\n/b.TXT: " +
                                        std::string(std::strerror(EISDIR)) +
                                        "\r\n/pipe.txt: not a regular file");

    // Nothing found: one box says so and names the file (a folder is no longer listed as one).
    ui.onDoEvents = nullptr;
    dialog.Text_Find->setText("no such text");
    // On this run b.TXT is a folder from the start and no candidate, so only the pipe is named, in
    // the same box as the not-found message.
    dialog.Pul_Find_Click();
    EXPECT_EQ(dialog.Label_Info->text(), "Found 0 / 2 files, 1 could not be read");
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages().back(), "No file found\r\n\r\nThis file could not be read and was not "
                                    "searched:\r\n/pipe.txt: not a regular file");
}

TEST_F(FileSearch, ADoubleClickedWordFileMayGoToTheShell) {
    platform::RecordingLauncher launcher;
    dialog.Combo_FileType->setCurrentIndex(1);
    dialog.Pul_Find_Click();
    ASSERT_EQ(Listed(), (std::vector<std::string>{"/report.doc"}));
    dialog.List_Files->setCurrentRow(0);

    ui.messageAnswers = {MsgResult::Cancel};
    dialog.List_Files_DblClick();
    EXPECT_FALSE(dialog.ExitValue);
    ui.messageAnswers = {MsgResult::Yes};
    dialog.List_Files_DblClick();
    EXPECT_FALSE(dialog.ExitValue);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
    EXPECT_TRUE(
        ui.ShowedMessageContaining("do you want open the file \"report.doc\" using the Word Program?"));

    // No takes the file into the program: the dialog is accepted with the full path in NuovoFile,
    // and the folder and type index are saved.
    ui.messageAnswers = {MsgResult::No};
    dialog.List_Files_DblClick();
    EXPECT_TRUE(dialog.ExitValue);
    EXPECT_EQ(dialog.NuovoFile, dir.Path() + "/report.doc");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.LastSearchFolder, dir.Path());
    EXPECT_EQ(settings.LastFileTypeIndex, 1);
}

TEST_F(FileSearch, ChooseFolderUsesTheFolderOnlyPicker) {
    const std::string sub = dir.MakeFolder("deep");
    bool pickerShown = false;
    // The zero timer fires inside the picker's modal loop once Pul_BrowseFolder_Click has opened
    // it, so the picker can be driven from there.
    QTimer::singleShot(0, &dialog, [&] {
        auto* picker = qobject_cast<Dialog_GetDir*>(QApplication::activeModalWidget());
        if (!picker) {
            ADD_FAILURE() << "no folder picker";
            return;
        }
        pickerShown = true;
        EXPECT_TRUE(picker->Pul_NuovaCartella->isHidden());
        picker->OpenFolder(sub);
        QApplication::processEvents();
        testing_support::SaveWindowPicture(*picker, "pennick_choose_folder");
        picker->Pul_Ok_Click();
    });
    dialog.Pul_BrowseFolder_Click();
    EXPECT_TRUE(pickerShown);
    EXPECT_EQ(dialog.Label_PathFolder->text().toStdString(), sub);
}
