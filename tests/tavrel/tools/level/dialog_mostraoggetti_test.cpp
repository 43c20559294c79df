/*
 * Exercises the object images manager dialog against a scratch catalogue of three records whose
 * pictures are tiny solid-colour PNGs. Each test builds a ManagerWorld, which loads the built-in
 * UI texts, writes the pictures and the catalogue, and opens a fresh dialog through Open. The
 * dialog reads and writes the shared State: the database setting and the Objects table. Tests call
 * the dialog's click handlers directly and script message boxes, input boxes and file pickers
 * through queued answers in the fixture's ui. They then check labels, the found list, the shared
 * table and the bytes on disk through Saved or Read.
 */
#include "platform/qt/qt_text.h"
#include "shared/file_ops.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/object_tools.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/level/dialog_mostraoggetti.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/tools/level/object_catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tavrel;
using platform::MsgResult;
using ::testing::ElementsAre;

namespace {

// Converts the label's QString so tests compare against std::string literals and get readable
// failure output.
std::string Shown(const QLabel* label) {
    return platform::FromQString(label->text());
}

// A catalogue of three records with tiny pictures in its image folder.
struct ManagerWorld {
    frame_testing::FrameWorld world;
    std::string database;
    std::unique_ptr<Dialog_MostraOggetti> dialog;

    ManagerWorld() {
        // Throws so no test runs without the UI texts, which every title, label and message
        // checked below comes from.
        if (!CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn))
            throw std::runtime_error("the built-in UI texts do not load");
        // The pictures are named ObjImage1.png to ObjImage3.png, one colour each, in an ObjImages
        // folder beside the catalogue; the missing-picture test shows the dialog resolves image
        // names against that folder.
        const std::string images = world.dir.MakeFolder("cat/ObjImages");
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(colours[i]);
            image.save(QString::fromStdString(images + "/ObjImage" + std::to_string(i + 1) + ".png"));
        }
        database = world.dir / "cat/objects.od";
        // The first record's remarks are stored with CRLF; the navigation test shows the editor
        // displays them with a plain newline.
        level_testing::SaveThreeObjectCatalogue(database, "gold\r\nface");
    }
    bool Open() {
        // A fresh dialog each time lets a test reopen after rewriting the file; ImpostaValori does
        // the load and returns false when no catalogue can be read.
        dialog = std::make_unique<Dialog_MostraOggetti>();
        return dialog->ImpostaValori();
    }
    // Reads the file back independently of the dialog, so a test sees what was actually written,
    // not the shared in-memory table.
    ObjectTable Saved() const {
        ObjectTable table;
        if (!LoadObjectDatabase(database, table)) ADD_FAILURE() << "the database does not load";
        return table;
    }
};

} // namespace

TEST(DialogMostraOggetti, OpensModalFromItsButtonOnceTheDatabaseLoads) {
    ManagerWorld w;
    Principale window;
    InstallObjectTools(window);
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_MostraOggetti"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // click() returns only once the dialog's event loop ends, so a zero-delay timer is what
    // inspects and closes the dialog while it is up; counting visible managers shows it appeared
    // exactly once.
    int opened = 0;
    QTimer::singleShot(0, [&opened] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<Dialog_MostraOggetti*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            ++opened;
            EXPECT_TRUE(dialog->isModal());
            EXPECT_EQ(dialog->windowTitle(), " Object Images Manager");
            EXPECT_EQ(Shown(dialog->Label_TrovatoNow), "Found (1 / 3)  Abs=0");
            EXPECT_EQ(dialog->Pul_Aggiorna->text().toStdString(), "Update values");
            EXPECT_EQ(dialog->Frame_Cerca->title().toStdString(), " Search Parameters ");
            frame_testing::SaveWindowPicture(*dialog, "object_manager");
            // Steps to the second record before the double click enlarges its picture;
            // Pul_QuitAndSave_Click then hides the dialog so click() can return.
            dialog->Pul_CercaDopo_Click();
            dialog->Image1_DblClick();
            EXPECT_TRUE(dialog->PictureEnlarged());
            QApplication::processEvents();
            frame_testing::SaveWindowPicture(*dialog, "object_manager_enlarged");
            dialog->Pul_QuitAndSave_Click();
        }
    });
    button->click();
    EXPECT_EQ(opened, 1);
    // No message box appeared during the whole run.
    EXPECT_TRUE(w.world.ui.shown.empty());

    // With no database anywhere the window is not shown.
    State().Settings.ObjectDatabasePath.Set(w.world.dir / "gone.od");
    Dialog_MostraOggetti dialog;
    EXPECT_FALSE(dialog.ImpostaValori());
    const std::string fallback = w.world.program + "/ObjImages.od";
    EXPECT_THAT(
        w.world.ui.Messages(),
        ElementsAre(
            "WARNING: it's missing in Tavrel folder the default object database: " + fallback +
            "\r\nYou need to download and install the Ulmaran Zarnak Full Installer to use the Object "
            "Images manager"));
}

TEST(DialogMostraOggetti, AMissingSettingFallsBackToTheProgramFolderAndADamagedFileIsReported) {
    ManagerWorld w;
    // Four zero bytes load as a catalogue with no records.
    const std::string fallback = w.world.dir.Write("program/ObjImages.od", std::string(4, '\0'));
    State().Settings.ObjectDatabasePath.Set(w.world.dir / "elsewhere/none.od");
    ASSERT_TRUE(w.Open());
    // When the configured file is missing, the dialog rewrites the setting itself to the
    // program-folder file, not just the label.
    EXPECT_EQ(State().Settings.ObjectDatabasePath.Value(), fallback);
    EXPECT_EQ(Shown(w.dialog->Label_PathDatabase), fallback);
    // An empty catalogue: an empty form, and the record commands do nothing.
    EXPECT_EQ(Shown(w.dialog->Label_TrovatoNow), "Found (0 / 0)");
    w.dialog->Pul_Ultimo_Click();
    w.dialog->Pul_Aggiorna_Click();
    w.dialog->Pul_DeleteRecord_Click();
    // On an empty table Update does not mark anything modified and Delete asks nothing.
    EXPECT_FALSE(w.dialog->Modified);
    EXPECT_TRUE(w.world.ui.shown.empty());

    // The loader rejects these four bytes, so Open fails and names the fallback file it tried.
    w.world.dir.Write("program/ObjImages.od", "\5\0\0\0");
    EXPECT_FALSE(w.Open());
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre("Error trying to load object database: " + fallback));
}

TEST(DialogMostraOggetti, SearchNeedsEveryWordAndFallsBackToAllWhenNothingMatches) {
    ManagerWorld w;
    ASSERT_TRUE(w.Open());
    auto& d = *w.dialog;
    // Each case sets all four search controls, so no value carries over from one case to the next.
    const struct {
        const char* name;
        const char* level;
        const char* remarks;
        int type; // item data of the type filter
        std::vector<int32_t> found;
    } cases[] = {
        {"ma ko", "", "", -1, {0}}, {"MASK", "", "", -1, {0, 1}},   {"", "karnak", "", -1, {0, 2}},
        {"", "karnak", "", 2, {2}}, {"", "", "", -1, {0, 1, 2}},    {"", "", "gold face", -1, {0}},
        {"", "", "", 1, {1}},       {"mask  ", "", "", -1, {0, 1}}, // trailing blanks are trimmed
        {"a  b", "", "", -1, {}},                                   // "a", "" and "b": no name has a b
        {"to  h", "", "", -1, {2}}, // an empty word matches any non-empty field
    };
    // Every word must appear; MASK finding the Mask records shows that case is ignored. The type
    // filter's -1 item means any type, and a search that finds nothing shows a message and resets
    // the found list to every record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string("|") + c.level + "|" + c.remarks);
        // Cleared so that each case's messages are checked on their own.
        w.world.ui.shown.clear();
        d.Text_CercaObjectName->setText(c.name);
        d.Text_CercaLevelName->setText(c.level);
        d.Text_CercaDescrizione->setText(c.remarks);
        // The type combo is chosen by its item data, not by its position.
        SelectListIndex(d.Combo_CercaObjectType, d.Combo_CercaObjectType->findData(c.type));
        d.Pul_FindObjects_Click();
        if (c.found.empty()) {
            EXPECT_THAT(w.world.ui.Messages(), ElementsAre("No object found"));
            EXPECT_THAT(d.FoundList, ElementsAre(0, 1, 2));
        } else {
            EXPECT_EQ(d.FoundList, c.found);
            // A new search always starts at its first hit.
            EXPECT_EQ(d.FoundPosition, 0);
        }
    }
    // Remarks words of an earlier search are forgotten when the box is empty.
    d.Text_CercaObjectName->clear();
    d.Text_CercaDescrizione->setText("stone");
    d.Pul_FindObjects_Click();
    EXPECT_THAT(d.FoundList, ElementsAre(1));
    // Reset parameters puts the type filter back on its any item and clears the text boxes, so the
    // next search finds all three records.
    d.Pul_AzzeraParametri_Click();
    EXPECT_EQ(d.Combo_CercaObjectType->currentData().toInt(), -1);
    EXPECT_TRUE(d.Text_CercaDescrizione->text().isEmpty());
    d.Pul_FindObjects_Click();
    EXPECT_THAT(d.FoundList, ElementsAre(0, 1, 2));
}

TEST(DialogMostraOggetti, NavigationShowsTheRecordAndGotoRoundsHalvesToEven) {
    ManagerWorld w;
    State().Settings.ObjectDatabasePath.Set(w.database);
    ObjectTable five = w.Saved();
    // Appends copies of an Extra record, making five records so Goto can be tried on indices past
    // the fixture's three; count and records are set together before saving.
    five.count = 5;
    five.records.resize(5, ObjectImageRecord{"ObjImage1.png", "Extra", "", "", 0, ""});
    ASSERT_TRUE(SaveObjectDatabase(w.database, five));
    ASSERT_TRUE(w.Open());
    auto& d = *w.dialog;
    EXPECT_EQ(platform::FromQString(d.Text_Descrizione->toPlainText()), "gold\nface");
    d.Pul_Ultimo_Click();
    // The label shows the one-based position in the found list and the zero-based absolute record
    // index.
    EXPECT_EQ(Shown(d.Label_TrovatoNow), "Found (5 / 5)  Abs=4");
    // Next at the last hit stays there instead of wrapping.
    d.Pul_CercaDopo_Click();
    EXPECT_EQ(d.FoundPosition, 4);
    d.Pul_Primo_Click();
    d.Pul_CercaPrimo_Click();
    EXPECT_EQ(d.FoundPosition, 0);
    d.Pul_CercaDopo_Click();
    EXPECT_EQ(platform::FromQString(d.Text_ObjectName->text()), "Mask");
    EXPECT_EQ(d.Combo_OggettoTipo->currentData().toInt(), 1);
    EXPECT_EQ(Shown(d.Label_NameImage), "ObjImage2.png");

    // Goto asks for a zero-based record index. 2.5 rounds to 2 and 3.5 to 4 (halves to even), abc
    // is not a number, and 5 and -1 fall outside 0 to 4; each answer feeds one Goto below.
    w.world.ui.inputAnswers = {"2.5", "3.5", "abc", "5", "-1"};
    d.Pul_Goto_Click();
    EXPECT_EQ(Shown(d.Label_TrovatoNow), "Found (3 / 5)  Abs=2");
    d.Pul_Goto_Click();
    EXPECT_EQ(Shown(d.Label_TrovatoNow), "Found (5 / 5)  Abs=4");
    d.Pul_Goto_Click();
    d.Pul_Goto_Click();
    d.Pul_Goto_Click();
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre("Not valid decimal number", "Index is out of the range",
                                                   "Index is out of the range"));
    // The range errors are shown with the error icon.
    EXPECT_EQ(w.world.ui.shown.back().icon, platform::MsgIcon::Error);
    // An index not in the found list becomes the whole list.
    d.Text_CercaObjectName->setText("mask");
    d.Pul_FindObjects_Click();
    w.world.ui.inputAnswers = {"3"};
    d.Pul_Goto_Click();
    EXPECT_THAT(d.FoundList, ElementsAre(3));
    EXPECT_EQ(Shown(d.Label_TrovatoNow), "Found (1 / 1)  Abs=3");
}

TEST(DialogMostraOggetti, DeleteTheFirstOfThreeUpdateAndSaveAndQuit) {
    ManagerWorld w;
    ASSERT_TRUE(w.Open());
    auto& d = *w.dialog;
    // The first delete is refused with No and the second confirmed with Yes.
    w.world.ui.messageAnswers = {MsgResult::No, MsgResult::Yes};
    d.Pul_DeleteRecord_Click();
    EXPECT_EQ(State().Objects.count, 3);
    d.Pul_DeleteRecord_Click();
    EXPECT_EQ(State().Objects.count, 2);
    // Removing record 0 shifts the rest down and rebuilds the found list, which then shows the new
    // first record.
    EXPECT_EQ(State().Objects.records[0].ObjectName, "Torch");
    EXPECT_THAT(d.FoundList, ElementsAre(0, 1));
    EXPECT_EQ(Shown(d.Label_TrovatoNow), "Found (1 / 2)  Abs=0");

    // Update copies the form into the current record without trimming the level name and stores
    // editor newlines as CRLF; the type comes from the combo item at index 3.
    d.Text_LevelName->setText(" New level ");
    d.Text_Descrizione->setPlainText("one\ntwo");
    SelectListIndex(d.Combo_OggettoTipo, 3);
    d.Pul_Aggiorna_Click();
    EXPECT_TRUE(d.Modified);
    // Quit and save writes the modified table to the database file.
    d.Pul_QuitAndSave_Click();
    const ObjectTable saved = w.Saved();
    ASSERT_EQ(saved.count, 2);
    EXPECT_EQ(saved.records[0].LevelName, " New level ");
    EXPECT_EQ(saved.records[0].Remarks, "one\r\ntwo");
    EXPECT_EQ(saved.records[0].ObjectType, 3);
    EXPECT_EQ(saved.records[1].ObjectName, "Mask");
}

TEST(DialogMostraOggetti, CancelAsksOnlyAfterAChangeAndAFailedSaveKeepsTheWindowOpen) {
    ManagerWorld w;
    ASSERT_TRUE(w.Open());
    auto& d = *w.dialog;
    d.show();
    const std::string before = w.world.dir.Read("cat/objects.od");
    d.Pul_QuitAndSave_Click(); // nothing changed: nothing written
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(w.world.dir.Read("cat/objects.od"), before);
    EXPECT_TRUE(w.world.ui.shown.empty());

    d.show();
    // Update with nothing edited still marks the table modified, which is what makes Cancel ask.
    d.Pul_Aggiorna_Click();
    // Cancel answered No keeps the window open; answered Yes it closes without writing the file.
    w.world.ui.messageAnswers = {MsgResult::No, MsgResult::Yes};
    d.Pul_Cancel_Click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre(GetUiText(318)));
    d.Pul_Cancel_Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(w.world.dir.Read("cat/objects.od"), before);

    d.show();
    // A read-only file makes the save fail; the permission is restored before any assertion, so a
    // failing ASSERT cannot leave the file unwritable for cleanup.
    chmod(w.database.c_str(), 0444);
    w.world.ui.shown.clear();
    d.Pul_QuitAndSave_Click();
    chmod(w.database.c_str(), 0644);
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(w.world.ui.shown.size(), 1u);
    EXPECT_THAT(w.world.ui.shown[0].text,
                ::testing::StartsWith("Error trying to save object database: " + w.database));
    // A failed save keeps the window open with the change still pending.
    EXPECT_TRUE(d.Modified);
}

TEST(DialogMostraOggetti, APictureFromOutsideIsCopiedUnderTheFirstFreeNumber) {
    ManagerWorld w;
    // Adds .jpg files numbered 1 and 2 beside the three .png pictures.
    w.world.dir.Write("cat/ObjImages/ObjImage1.jpg", "taken");
    w.world.dir.Write("cat/ObjImages/ObjImage2.jpg", "taken");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const std::string outside = w.world.dir / "pictures/Yellow.JPG";
    QDir().mkpath(QString::fromStdString(w.world.dir / "pictures"));
    ASSERT_TRUE(image.save(QString::fromStdString(outside), "JPG"));
    ASSERT_TRUE(w.Open());
    auto& d = *w.dialog;
    // The first pick comes from outside the image folder, the second from inside it.
    w.world.ui.fileAnswers = {outside, w.world.dir / "cat/ObjImages/ObjImage2.png"};
    d.Pul_NomeImage_Click();
    EXPECT_EQ(w.world.ui.fileRequests[0].title, "Select an image");
    EXPECT_EQ(w.world.ui.fileRequests[0].initialFolder, w.world.dir / "cat/ObjImages");
    // The copy takes number 3 and keeps the extension as written. ObjImage3.png does not block
    // that number, while ObjImage1.jpg and ObjImage2.jpg do block 1 and 2 for a .JPG file.
    EXPECT_EQ(State().Objects.records[0].ImageFile, "ObjImage3.JPG");
    EXPECT_EQ(w.world.dir.Read("cat/ObjImages/ObjImage3.JPG"), w.world.dir.Read("pictures/Yellow.JPG"));
    EXPECT_EQ(Shown(d.Label_NameImage), "ObjImage3.JPG");
    EXPECT_TRUE(d.Modified);
    // One inside the folder is taken by name, nothing copied.
    d.Pul_NomeImage_Click();
    EXPECT_EQ(State().Objects.records[0].ImageFile, "ObjImage2.png");
    EXPECT_FALSE(w.world.dir.Exists("cat/ObjImages/ObjImage4.png"));
    EXPECT_TRUE(w.world.ui.Messages().empty());
}

TEST(DialogMostraOggetti, AMissingPictureIsReportedAndChangeKeepsTheTableWhenTheNewFileIsBad) {
    ManagerWorld w;
    ObjectTable table = w.Saved();
    // An image name of .. resolves to the folder itself, which cannot be loaded as a picture.
    table.records[1].ImageFile = "..";
    ASSERT_TRUE(SaveObjectDatabase(w.database, table));
    ASSERT_TRUE(w.Open());
    auto& d = *w.dialog;
    // Moving to record 1 tries to show that picture and reports the full joined path.
    d.Pul_CercaDopo_Click();
    EXPECT_THAT(w.world.ui.Messages(),
                ElementsAre("ERROR cann't find the image file for current object. Image path not found: " +
                            w.world.dir / "cat/ObjImages/.."));
    EXPECT_TRUE(d.Image1->pixmap().isNull());

    w.world.ui.shown.clear();
    const std::string bad = w.world.dir.Write("other/bad.od", "\7\0\0\0");
    // A change is pending before browsing; the one question the browse asks is answered No.
    d.Pul_Aggiorna_Click();
    w.world.ui.messageAnswers = {MsgResult::No};
    w.world.ui.fileAnswers = {bad};
    d.Pul_SfogliaDatabase_Click();
    // A database that fails to load leaves the label, the loaded table and the pending change as
    // they were.
    EXPECT_EQ(w.world.ui.Messages().back(), "Error trying to load object database: " + bad);
    EXPECT_EQ(Shown(d.Label_PathDatabase), w.database);
    EXPECT_EQ(State().Objects.count, 3);
    EXPECT_TRUE(d.Modified);

    const std::string good = w.world.dir.Write("other/good.od", std::string(4, '\0'));
    w.world.ui.messageAnswers = {MsgResult::No};
    w.world.ui.fileAnswers = {good};
    // A good file replaces the table and the label, but the stored setting keeps pointing at the
    // first database.
    d.Pul_SfogliaDatabase_Click();
    EXPECT_EQ(Shown(d.Label_PathDatabase), good);
    EXPECT_EQ(State().Objects.count, 0);
    EXPECT_EQ(State().Settings.ObjectDatabasePath.Value(), w.database);
}

TEST(DialogMostraOggetti, HtmlExportWritesThePageAndCopiesThePictures) {
    ManagerWorld w;
    ASSERT_TRUE(w.Open());
    auto& d = *w.dialog;
    const std::string page = w.world.dir.MakeFolder("site") + "/objects.html";
    // Answers in order: Yes to making a table of the three found objects, Ok to a message, and No
    // to viewing the page now. The two inputs give the page title and a second text.
    w.world.ui.messageAnswers = {MsgResult::Yes, MsgResult::Ok, MsgResult::No};
    w.world.ui.fileAnswers = {page};
    w.world.ui.inputAnswers = {"My objects", "Hello"};
    d.Pul_CreaHtmlTable_Click();
    EXPECT_EQ(w.world.ui.shown[0].text.substr(0, 56),
              "Do you want create an html table with the 3 found object");
    EXPECT_EQ(w.world.ui.Messages().back(),
              "Created table objects.html\r\n\r\nDo you want watch now the table?");
    const std::string html = w.world.dir.Read("site/objects.html");
    EXPECT_NE(html.find("<CENTER><H2>My objects</H2></CENTER>"), std::string::npos);
    // Pictures are referenced by bare file name, which is why they must be copied next to the
    // page.
    EXPECT_NE(html.find("<IMG SRC=\"ObjImage3.png\">"), std::string::npos);
    for (const char* name : {"ObjImage1.png", "ObjImage2.png", "ObjImage3.png"})
        EXPECT_TRUE(w.world.dir.Exists(std::string("site/") + name)) << name;
    // The progress bar is back at zero once the export ends.
    EXPECT_EQ(d.ProgressBar1->value(), 0);
}

TEST(DialogMostraOggetti, TheStarterCatalogueOpensFromTheProgramFolderWithEveryPicture) {
    ManagerWorld w;
    // The suite's data folder holds the starter catalogue and its pictures.
    const std::string source = std::string(SUITE_SOURCE_DIR) + "/data";
    ASSERT_TRUE(CopyFileOverwrite(source + "/ObjImages.od", w.world.program + "/ObjImages.od"));
    w.world.dir.MakeFolder("program/ObjImages");
    // An empty setting makes Open fall back to the program folder's ObjImages.od.
    State().Settings.ObjectDatabasePath.Set("");
    // Loaded here only to learn which picture files to copy; Open loads it again.
    ASSERT_TRUE(LoadObjectDatabase(source + "/ObjImages.od", State().Objects));
    for (int32_t i = 0; i < State().Objects.count; ++i) {
        const std::string name = State().Objects.records[static_cast<size_t>(i)].ImageFile;
        ASSERT_TRUE(CopyFileOverwrite(source + "/ObjImages/" + name, w.world.program + "/ObjImages/" + name))
            << name;
    }
    ASSERT_TRUE(w.Open());
    EXPECT_GE(State().Objects.count, 3);
    w.dialog->show();
    // Walks every record with Next, checking that each one's picture was found and drawn; the
    // screenshot is taken once the first record is painted.
    for (int32_t i = 0; i < State().Objects.count; ++i) {
        if (i == 0) {
            QApplication::processEvents();
            frame_testing::SaveWindowPicture(*w.dialog, "object_manager_starter");
        }
        EXPECT_FALSE(w.dialog->Image1->pixmap().isNull()) << i;
        w.dialog->Pul_CercaDopo_Click();
    }
    // Not one record reported a missing picture.
    EXPECT_TRUE(w.world.ui.shown.empty());
}
