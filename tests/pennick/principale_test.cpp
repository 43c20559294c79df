/*
 * Tests the Principale main window through its menu handlers and QTest key and mouse events, with
 * FakeUi standing in for message boxes, file dialogs and the clipboard: it answers from queued
 * answers and records what was shown. Each test points the program folder at a temporary folder,
 * so the Untitled document and the recent-file list land there. The tests cover editing and undo,
 * find, the save questions at close, the end on SIGTERM in a child process, the recent-file menu
 * and how document positions with CR LF map to the editor widget. They also cover markbooks,
 * compare, byte-exact saving, print, find files and whether each button can be clicked.
 */
#include "pennick/principale.h"

#include "pennick/dialog_cerca.h"
#include "pennick/dialog_progress.h"
#include "pennick/document.h"
#include "pennick/text_file_edit.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui_services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_checks.h"
#include "tests/support/window_pictures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using pennick::Principale;
using platform::MsgResult;

namespace {

class Pennick : public ::testing::Test {
  protected:
    // Set before each window is built, so CurrentDocumentPath and LoadRecentFiles use the
    // temporary folder; TearDown clears the override again.
    void SetUp() override { platform::SetProgramFolderOverride(programFolder.Path()); }
    void TearDown() override { platform::SetProgramFolderOverride(""); }

    // The path in quotes, as a command line gives it; the window is also built with a bare path
    // elsewhere.
    std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
    // The document text, with each line break as CR LF.
    static std::string Text(Principale& w) { return w.text_file->Text(); }
    static void Grab(QWidget& widget, const char* name) { testing_support::SaveWindowPicture(widget, name); }

    testing_support::TempDir programFolder;
    testing_support::TempDir files;
    platform::FakeUi ui;
};

} // namespace

TEST_F(Pennick, OpenEditUndoFindSaveAndQuit) {
    const std::string path = files.Write("notes.txt", "alpha\r\nbeta gamma\r\n");
    Principale w(Quoted(path));
    w.show();
    // The title is the file name, " - ", then the full path.
    EXPECT_EQ(w.windowTitle().toStdString(), "notes.txt - " + path);
    EXPECT_EQ(Text(w), "alpha\r\nbeta gamma\r\n");
    EXPECT_FALSE(w.DocumentChanged());
    EXPECT_EQ(w.State().RecentFiles.Entry(0), path);

    // Typing: each keystroke is a change and a snapshot; undo goes back one keystroke.
    w.text_file->SetCaret(5);
    // Each keystroke is its own change and snapshot, so one undo removes only the Y and leaves the
    // caret at 6.
    QTest::keyClicks(w.text_file, "XY");
    EXPECT_EQ(Text(w), "alphaXY\r\nbeta gamma\r\n");
    EXPECT_TRUE(w.DocumentChanged());
    w.mnu_Undo_Click();
    EXPECT_EQ(Text(w), "alphaX\r\nbeta gamma\r\n");
    EXPECT_EQ(w.text_file->SelStart(), 6);
    w.mnu_Redo_Click();
    EXPECT_EQ(Text(w), "alphaXY\r\nbeta gamma\r\n");

    // Find from the find window: the match is selected in the document's positions.
    w.text_file->SetCaret(0);
    w.mnu_Cerca_Click();
    // A QPointer, so the check after quitting still works if the find window is deleted.
    QPointer<pennick::Dialog_Cerca> find = w.FindWindow();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->windowTitle(), " Find and Replace");
    find->Text_Find->setText("GAMMA");
    find->Pul_Find_Click();
    // The find ignores case and reports document positions: "alphaXY" plus CR LF is 9 characters,
    // plus "beta " makes 14.
    EXPECT_EQ(w.text_file->SelStart(), 14);
    EXPECT_EQ(w.text_file->SelText(), "gamma");
    Grab(*find, "pennick_find");

    w.mnu_Salva_Click();
    EXPECT_EQ(files.Read("notes.txt"), "alphaXY\r\nbeta gamma\r\n");
    EXPECT_FALSE(w.DocumentChanged());
    Grab(w, "pennick_main");

    // Quit with a change: the question, answered Yes, saves first; no second question.
    QTest::keyClicks(w.text_file, "!");
    // One Yes for the save question; the document already has a path, so saving asks nothing more.
    ui.messageAnswers = {MsgResult::Yes};
    w.mnu_Esci_Click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(files.Read("notes.txt"), "alphaXY\r\nbeta !\r\n");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "Current Document " + path + " has been changed. Do you want save it?");
    EXPECT_TRUE(!find || !find->isVisible()); // the find window closes with the main window
    // Quitting writes the recent-file list to the program folder.
    EXPECT_EQ(pennick::LoadRecentFiles(programFolder.Path()).Entry(0), path);
}

TEST_F(Pennick, TheSaveQuestionCanCancelTheClose) {
    Principale w;
    w.show();
    // With no argument the document is Untitled.txt in the program folder.
    EXPECT_EQ(w.CurrentDocumentPath(), programFolder.Path() + "/Untitled.txt");
    QTest::keyClicks(w.text_file, "new text");

    // Cancel to the save question makes close return false and keeps the window.
    ui.messageAnswers = {MsgResult::Cancel};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());

    // Yes, then a cancelled save dialog: the document is still unsaved, so the close stops.
    ui.messageAnswers = {MsgResult::Yes};
    // Yes opens the save dialog, since the document has no file yet; no file answer is queued, so
    // the dialog gives none and the close stops.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(ui.shown.back().kind, "save");
    EXPECT_TRUE(w.DocumentChanged());

    // A save that fails says so and the document stays changed.
    const std::string notAFolder = files.Write("plain", "x");
    // A path below a regular file cannot be created, so the save fails, shows its error and keeps
    // the old path.
    ui.fileAnswers = {notAFolder + "/new.txt"};
    EXPECT_FALSE(w.SaveDocument(false));
    EXPECT_TRUE(ui.ShowedMessageContaining("ERROR: the document has not been saved in the file"));
    EXPECT_TRUE(w.DocumentChanged());
    EXPECT_EQ(w.CurrentDocumentPath(), programFolder.Path() + "/Untitled.txt");

    // No closes without saving.
    ui.messageAnswers = {MsgResult::No};
    EXPECT_TRUE(w.close());
}

// The session ends (SIGTERM) with a changed document: nobody is left to answer the save
// question, so the document stays as it is on disk, and Pennick ends through its own end (its
// recent-file list saved). The end is the process's own: it runs in a child of the test.
TEST_F(Pennick, AnEndRequestEndsWithoutSavingTheChangedDocument) {
    // The threadsafe style runs the child as a new run of the test binary, so the child builds its
    // own application and window.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = files.Write("notes.txt", "as saved\r\n");
    const auto endWithAChange = [&] {
        platform::InstallDesktopServices();
        Principale w(Quoted(path));
        w.show();
        QTest::keyClicks(w.text_file, "typed, not saved");
        // Posted to the event loop, so the signal arrives only after exec is running.
        QTimer::singleShot(0, [] { kill(getpid(), SIGTERM); });
        // If exec has not returned after 20 seconds, the child exits with 3 and the test fails
        // instead of hanging.
        QTimer::singleShot(20000, [] {
            std::fprintf(stderr, "Pennick did not end\n");
            _exit(3);
        });
        QApplication::exec();
        // The file on disk must still hold the saved text, and the recent list must name it first.
        const bool kept = files.Read("notes.txt") == "as saved\r\n";
        const bool listed = pennick::LoadRecentFiles(programFolder.Path()).Entry(0) == path;
        // The "ended: " line is what EXPECT_EXIT matches, and it shows which check failed.
        std::fprintf(stderr, "ended: %s, %s, %s\n", w.isVisible() ? "open" : "closed",
                     kept ? "document kept" : "document changed", listed ? "list saved" : "list not saved");
        std::error_code ignored;
        // _exit runs no destructors, so the child removes its temporary folders itself.
        std::filesystem::remove_all(files.Path(), ignored); // the child's own folders
        std::filesystem::remove_all(programFolder.Path(), ignored);
        std::fflush(stderr);
        // Exit code 0 only if the window closed, the file was kept and the list was saved.
        _exit(!w.isVisible() && kept && listed ? 0 : 1);
    };
    EXPECT_EXIT(endWithAChange(), ::testing::ExitedWithCode(0), "ended: ");
}

TEST_F(Pennick, RecentFilesMenuAndLoads) {
    const std::string a = files.Write("a.txt", "first");
    // The "&" in the name checks that the menu text doubles it, since Qt would otherwise read it
    // as a shortcut marker.
    const std::string b = files.Write("b&c.txt", "second");
    Principale w(a);
    ASSERT_EQ(w.State().RecentFiles.count, 1);
    EXPECT_TRUE(w.mnu_Sbarra->isVisible());

    ui.fileAnswers = {b};
    w.mnu_LoadFile_Click();
    EXPECT_EQ(Text(w), "second");
    EXPECT_EQ(w.CurrentDocumentPath(), b);
    // Newest first: b in slot 0, a in slot 1.
    ASSERT_EQ(w.mnu_ListaOldFile.size(), 2u);
    EXPECT_EQ(w.mnu_ListaOldFile[0]->text(), QString::fromStdString(b).replace("&", "&&"));

    // Loading a from the menu also moves it back to the front of the list.
    w.mnu_ListaOldFile[1]->trigger();
    EXPECT_EQ(Text(w), "first");
    EXPECT_EQ(w.State().RecentFiles.Entry(0), a);

    // A recent file that went away: a message, and the list stays as it is.
    std::remove(b.c_str());
    // A missing file gives a message; the list keeps both entries and the document stays "first".
    w.mnu_ListaOldFile_Click(1);
    EXPECT_TRUE(ui.ShowedMessageContaining("The file: \"" + b + "\" is missing"));
    EXPECT_EQ(w.State().RecentFiles.count, 2);
    EXPECT_EQ(Text(w), "first");

    // "Save as ..." cancelled still puts the document first.
    w.State().RecentFiles.paths[0] = "other";
    w.mnu_SalvaConNome_Click();
    EXPECT_EQ(w.State().RecentFiles.Entry(0), a);

    // A file that cannot be read leaves the document as it was.
    ui.fileAnswers = {files.MakeFolder("folder.txt")};
    // The path is a folder, so the load fails and the document and its path stay as they were.
    w.mnu_LoadFile_Click();
    EXPECT_EQ(Text(w), "first");
    EXPECT_EQ(w.CurrentDocumentPath(), a);
}

TEST_F(Pennick, TheEditorMapsLineBreaksToTwoCharacters) {
    Principale w;
    pennick::TextFileEdit& edit = *w.text_file;
    const std::string text = "caf\xE9 \x80\r\n\xA0nbsp\r\n\r\nend";
    edit.SetText(text);
    EXPECT_EQ(edit.Text(), text);
    EXPECT_EQ(edit.TextLength(), static_cast<long>(text.size()));
    // The widget holds one '\n' for each of the three CR LF breaks, while the document length
    // counts two characters for each.
    EXPECT_EQ(edit.toPlainText().count(QChar('\n')), 3);

    // Document positions 4 to 10 span a CR LF break.
    edit.SetSelection(4, 6); // " \x80\r\n\xA0n"
    EXPECT_EQ(edit.SelText(), " \x80\r\n\xA0n");
    EXPECT_EQ(edit.SelStart(), 4);
    EXPECT_EQ(edit.SelLength(), 6);
    // Position 7 lies between CR and LF; the caret goes before the break, at widget position 6.
    edit.SetSelection(7, 0); // inside a line break: before it
    EXPECT_EQ(edit.textCursor().position(), 6);
    // The end of the widget text maps to the full document length.
    EXPECT_EQ(edit.ToDocumentPosition(edit.toPlainText().size()), static_cast<long>(text.size()));

    edit.SetSelection(8, 5);
    // Positions 8 to 12 are replaced by 8 characters, so the caret ends at 8 + 8 = 16 with nothing
    // selected.
    edit.ReplaceSelection("one\r\ntwo");
    EXPECT_EQ(edit.Text(), "caf\xE9 \x80\r\none\r\ntwo\r\n\r\nend");
    EXPECT_EQ(edit.SelStart(), 16);
    EXPECT_EQ(edit.SelLength(), 0);
}

TEST_F(Pennick, KeysShortcutsAndDoubleClick) {
    Principale w;
    w.show();
    w.activateWindow();
    // Waits until the window is active, so the key events reach the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.text_file->setFocus();
    w.text_file->SetText("one two\r\na b c\r\nlast");
    w.text_file->SetCaret(9);

    // Ctrl+Y cuts the line even though the edit control knows the key too.
    QTest::keyClick(w.text_file, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(w), "one two\r\nlast");
    EXPECT_EQ(ui.clipboard, "a b c\r\n");
    QTest::keyClick(w.text_file, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(Text(w), "one two\r\na b c\r\nlast");

    // End and Home reach the very end and the very start of the text, as checked through SelStart.
    QTest::keyClick(w.text_file, Qt::Key_End);
    EXPECT_EQ(w.text_file->SelStart(), w.text_file->TextLength());
    QTest::keyClick(w.text_file, Qt::Key_Home);
    EXPECT_EQ(w.text_file->SelStart(), 0);

    // A double click on a one-letter word selects that letter alone.
    QTextCursor at(w.text_file->document());
    // Document position 11 is "b" in "a b c" (a at 9, space at 10).
    at.setPosition(w.text_file->ToWidgetPosition(11));
    // Two pixels right of the caret's centre lands on the letter rather than on the space before
    // it.
    const QPoint where = w.text_file->cursorRect(at).center() + QPoint(2, 0);
    QTest::mouseDClick(w.text_file->viewport(), Qt::LeftButton, Qt::NoModifier, where);
    EXPECT_EQ(w.text_file->SelText(), "b");

    // F12 keeps the window on top and says so in the menu bar.
    w.mnu_SempreDavanti->trigger();
    EXPECT_TRUE(w.mnu_SempreDavanti->isChecked());
    EXPECT_EQ(w.mnu_Davanti->title(), "OverTheTop=Yes");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w.mnu_SempreDavanti_Click();
    EXPECT_FALSE(w.mnu_SempreDavanti->isChecked());
    EXPECT_EQ(w.mnu_Davanti->title(), "OverTheTop=No");
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(Pennick, MarkbooksAreRedAndNoChange) {
    Principale w;
    w.text_file->SetText("zero\r\none\r\ntwo\r\n");
    // The current snapshot and the write index are kept to show that marking adds no snapshot.
    const std::string saved = w.State().Undo.TextAt(w.State().Undo.CurrentIndex());
    const int snapshots = w.State().Undo.WriteIndex();
    // The caret is on "one", which starts at 6, where the colour is checked.
    w.text_file->SetCaret(7);
    w.mnu_AddSegnalibro_Click();
    EXPECT_EQ(w.text_file->ColourAt(6), pennick::kMarkColour);
    EXPECT_EQ(w.text_file->ColourAt(0), pennick::kPlainColour);
    EXPECT_EQ(w.State().Undo.WriteIndex(), snapshots); // colours are not text
    EXPECT_EQ(w.State().Undo.TextAt(w.State().Undo.CurrentIndex()), saved);

    w.text_file->SetCaret(0);
    // From the start of the text, the next markbook selects the marked line "one".
    w.Menu_CercaSegnalibro_Click();
    EXPECT_EQ(w.text_file->SelText(), "one");
    ui.messageAnswers = {MsgResult::Yes};
    w.mnu_ClearMarkBooks_Click();
    EXPECT_EQ(w.text_file->ColourAt(6), pennick::kPlainColour);
    EXPECT_EQ(w.Markbooks().count, 0);
}

TEST_F(Pennick, CompareMarksTheDifferingLines) {
    const std::string other = files.Write("other.txt", "a\r\nb\r\nc\r\nd\r\n");
    Principale w;
    w.show();
    // "B  " differs from "b" only in case and trailing spaces and is not marked; only "X", at
    // position 8, is.
    w.text_file->SetText("a\r\nB  \r\nX\r\nd\r\n");
    w.text_file->SetCaret(1);
    ui.fileAnswers = {other};
    w.mnu_TrovaDifferenze_Click();
    // The compared file's path is kept on the window.
    EXPECT_EQ(w.CompareDocumentPath, other);
    EXPECT_EQ(w.Markbooks().count, 1);
    EXPECT_EQ(w.text_file->ColourAt(8), pennick::kMarkColour);
    // The clipboard receives the differing line as shown, and the caret stays at 1.
    EXPECT_EQ(ui.clipboard, "X\r\n\r\n");
    EXPECT_EQ(w.text_file->SelStart(), 1);
    Grab(w, "pennick_compare");

    // A progress dialog opened by hand, so that its picture can be saved.
    pennick::Dialog_Progress progress(&w);
    progress.Open("Looking for differences, wait pleas...");
    progress.SetProgress(4, 3);
    Grab(progress, "pennick_compare_progress");
    progress.Close();
}

TEST_F(Pennick, AFileOpenedAfterACompareShowsInThePlainColour) {
    const std::string other = files.Write("other.txt", "a\r\nb\r\nc\r\nd\r\n");
    const std::string next = files.Write("next.txt", "one\r\ntwo\r\n");
    Principale w;
    w.show();
    w.text_file->SetText("a\r\nB  \r\nX\r\nd\r\n");
    w.text_file->SetCaret(9); // after the X that the compare marks
    ui.fileAnswers = {other};
    w.mnu_TrovaDifferenze_Click();
    ASSERT_EQ(w.text_file->ColourAt(8), pennick::kMarkColour);
    ASSERT_EQ(w.text_file->SelStart(), 9);

    // The mark colour from the compare carries over neither into the newly opened text nor into
    // text typed in it.
    ASSERT_TRUE(w.OpenDocument(next));
    for (const long at : {0L, 2L, 5L, 7L}) EXPECT_EQ(w.text_file->ColourAt(at), pennick::kPlainColour) << at;
    w.text_file->SetCaret(3);
    QTest::keyClicks(w.text_file, "z"); // typed text too
    EXPECT_EQ(w.text_file->ColourAt(3), pennick::kPlainColour);
}

TEST_F(Pennick, AnUneditedFileIsSavedByteForByte) {
    // Lone CRs and LFs, a NUL, and bytes that Windows-1252 leaves undefined.
    std::string bytes;
    // The length 10 takes the nine written characters plus the literal's closing NUL, so each of
    // the 300 copies holds a NUL, and the tail does the same with 12.
    for (int k = 0; k < 300; ++k) bytes += std::string("ab\rcd\ne\r\n", 10);
    bytes += std::string("\0\x81\x8d\x90\x9d\xff end\r", 12);
    const std::string path = files.Write("data.bin", bytes);
    Principale w(Quoted(path));
    // Opening warns once, naming the NUL bytes, the mixed line ends and the path.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("holds NUL bytes"), std::string::npos) << ui.Messages()[0];
    EXPECT_NE(ui.Messages()[0].find("mixed line ends (CR LF, LF and CR)"), std::string::npos);
    EXPECT_NE(ui.Messages()[0].find(path), std::string::npos);

    // An unedited document is written back byte for byte, by Save and by Save as.
    w.mnu_Salva_Click();
    EXPECT_EQ(files.Read("data.bin"), bytes);
    ui.fileAnswers = {files / "copy.bin"};
    w.mnu_SalvaConNome_Click();
    EXPECT_EQ(files.Read("copy.bin"), bytes);

    // Opened from the menu: the same; a plain text file opens without a word.
    const std::string plain = files.Write("plain.txt", "x\ry");
    // "x\ry" has one kind of line end and no NUL, so it opens with no message; reopening data.bin
    // warns again.
    ASSERT_TRUE(w.OpenDocument(plain));
    EXPECT_EQ(ui.Messages().size(), 1u);
    ASSERT_TRUE(w.OpenDocument(path));
    EXPECT_EQ(ui.Messages().size(), 2u);
    w.mnu_Salva_Click();
    EXPECT_EQ(files.Read("data.bin"), bytes);

    // Once edited, the document is saved as the editor holds it.
    w.text_file->SetCaret(0);
    // After an edit the editor's text is saved, so the lone CR after "ab" becomes CR LF.
    QTest::keyClicks(w.text_file, "Z");
    w.mnu_Salva_Click();
    const std::string saved = files.Read("data.bin");
    EXPECT_EQ(saved, w.text_file->Text());
    EXPECT_TRUE(saved.starts_with("Zab\r\ncd"));
}

TEST_F(Pennick, AnEditedFileKeepsItsLineEnds) {
    // Each file gets "X" and a new line typed at the start of its second line.
    const struct {
        const char* what;
        std::string bytes;
        std::string saved;
        const char* warning; // the line ends named when the file opens; "" for none
    } cases[] = {
        {"LF", "caf\xE9\ntwo\t\n\nlast", "caf\xE9\nX\ntwo\t\n\nlast", ""},
        {"CR LF", "one\r\ntwo\r\n\r\n", "one\r\nX\r\ntwo\r\n\r\n", ""},
        {"CR", "one\rtwo\r", "one\rX\rtwo\r", ""},
        {"no line end", "one", "oneX\r\n", ""},
        {"mixed", "one\ntwo\r\nthree\r", "one\r\nX\r\ntwo\r\nthree\r\n",
         "mixed line ends (CR LF, LF and CR)"},
        {"mixed, two kinds", "one\r\ntwo\n", "one\r\nX\r\ntwo\r\n", "mixed line ends (CR LF and LF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so each case counts only its own messages.
        ui.shown.clear();
        const std::string path = files.Write("lines.txt", c.bytes);
        Principale w(Quoted(path));
        // An empty warning means the file opened with no message.
        if (*c.warning == '\0') {
            EXPECT_EQ(ui.Messages().size(), 0u);
        } else {
            ASSERT_EQ(ui.Messages().size(), 1u);
            const std::string message = ui.Messages()[0];
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.warning), std::string::npos) << message;
            EXPECT_NE(message.find("with CR LF at every line end"), std::string::npos) << message;
        }
        // The caret goes to the start of the second line, just after the first CR LF, or to the
        // end when there is none, as with "one".
        const size_t firstBreak = Text(w).find("\r\n");
        w.text_file->SetCaret(
            static_cast<long>(firstBreak == std::string::npos ? Text(w).size() : firstBreak + 2));
        QTest::keyClicks(w.text_file, "X");
        QTest::keyClick(w.text_file, Qt::Key_Return);
        w.mnu_Salva_Click();
        // A file with one kind of line end keeps it; a mixed file, or one with none, is saved with
        // CR LF.
        EXPECT_EQ(files.Read("lines.txt"), c.saved);
        // The editor's own text keeps its CR LF breaks, at which the compare and the find split it.
        EXPECT_NE(Text(w).find("X\r\n"), std::string::npos) << Text(w);
    }
}

TEST_F(Pennick, PrintSendsTheIndentedSelection) {
    Principale w;
    std::string printed;
    QFont font;
    // The sink takes the place of the printer and keeps the text and font it gets.
    w.SetPrintSink([&](const std::string& text, const QFont& f) {
        printed = text;
        font = f;
    });
    w.text_file->SetText("one\r\ntwo");
    w.mnu_SelezionaTutto_Click();
    // The one question asked before printing is answered Yes.
    ui.messageAnswers = {MsgResult::Yes};
    w.mnu_Stampa_Click();
    // Each line of the selection starts with a tab, and the font is 10 points in the editor's
    // family.
    EXPECT_EQ(printed, "\tone\r\n\ttwo");
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(font.family(), w.text_file->font().family());
}

TEST_F(Pennick, FindFilesOpensTheChosenFile) {
    files.Write("docs/readme.txt", "nothing");
    const std::string hit = files.Write("docs/sub/Notes.TXT", "the needle is here");
    files.Write("docs/sub/other.bin", "needle too");
    Principale w;
    w.show();
    // The dialog opens with the last find text and folder set here.
    w.State().Search.LastFindText = "NEEDLE";
    w.State().Search.LastSearchFolder = files / "docs";
    bool shown = false;
    w.SetFindFilesSetup([&](pennick::Dialog_Cerca& dialog) {
        // Deferred to the event loop with the dialog as context, so it runs while the dialog is
        // showing, which shown records.
        QTimer::singleShot(0, &dialog, [&] {
            shown = dialog.isVisible();
            EXPECT_EQ(dialog.windowTitle(), " Find Files in folder");
            EXPECT_EQ(dialog.Label_PathFolder->text().toStdString(), files / "docs");
            dialog.Check_SubFolder->setChecked(true);
            dialog.Pul_Find_Click();
            // One match out of two candidates, readme.txt and Notes.TXT; other.bin holds the text
            // too but is not a candidate.
            EXPECT_EQ(dialog.Label_Info->text().toStdString(), "Found 1 / 2 files");
            Grab(dialog, "pennick_find_files");
            if (dialog.List_Files->count() != 1) {
                ADD_FAILURE() << "expected one file in the list";
                // If the list is wrong, reject ends the dialog, so the test goes on instead of
                // waiting.
                dialog.reject();
                return;
            }
            // The entry is listed below the searched folder.
            EXPECT_EQ(dialog.List_Files->item(0)->text().toStdString(), "/sub/Notes.TXT");
            // The file type is changed before opening, to check that index 2 is kept in the search
            // settings.
            dialog.Combo_FileType->setCurrentIndex(2);
            dialog.List_Files->setCurrentRow(0);
            dialog.List_Files_DblClick();
        });
    });
    w.mnu_FindFiles_Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(w.CurrentDocumentPath(), hit);
    EXPECT_EQ(Text(w), "the needle is here");
    EXPECT_EQ(w.State().Search.LastFileTypeIndex, 2);
    EXPECT_EQ(w.State().Search.LastSearchFolder, files / "docs");
    EXPECT_EQ(w.State().RecentFiles.Entry(0), hit);
}

TEST_F(Pennick, EveryButtonOfEveryWindowCanBeClickedAtItsOpeningSize) {
    Principale w;
    // CoveredButtons names each button that cannot be clicked at the window's opening size; every
    // list must be empty.
    EXPECT_EQ(testing_support::CoveredButtons(w), std::vector<std::string>{});
    pennick::Dialog_Progress progress(&w);
    EXPECT_EQ(testing_support::CoveredButtons(progress), std::vector<std::string>{});
    pennick::SearchSettings settings;
    pennick::TextFileEdit editor;
    pennick::Dialog_Cerca find(settings, &editor);
    EXPECT_EQ(testing_support::CoveredButtons(find), std::vector<std::string>{});
}
