/*
 * These tests drive the object-capture strip (Dialog_AddObject) and the object manager that opens
 * it, with a fake screen, a recording launcher and a two-record catalogue. Each test builds a
 * CaptureWorld, which installs FakeScreen as the screen source, writes two gray pictures and a
 * viewer file, and fills State().Objects. Open then constructs the dialog and calls ImpostaValori,
 * which launches the viewer and appends a new record. The tests call the button handlers and check
 * State().Objects, the files in the image folder and the messages recorded by world.ui. Later
 * tests reach the strip through Dialog_MostraOggetti or Principale, using QTimer::singleShot
 * callbacks that run inside the nested modal loops.
 */
#include "platform/qt/qt_text.h"
#include "platform/qt/screen_grab.h"
#include "platform/recording_launcher.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/object_tools.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/level/dialog_addobject.h"
#include "tavrel/tools/level/dialog_mostraoggetti.h"
#include "tavrel/tools/level/object_database.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using platform::MsgResult;
using ::testing::ElementsAre;

namespace {

// Opaque black fill for a cleared screen; a grab of only this colour is reported as "no image
// captured".
constexpr QRgb kBackground = 0xff000000;

// A screen the tests paint; a null picture stands for a display that cannot be read.
class FakeScreen : public platform::ScreenSource {
  public:
    // Registers itself as the active screen source and keeps the one it replaced so the destructor
    // can restore it; copying is deleted so that restore happens only once.
    FakeScreen() : previous_(platform::SetScreenSource(this)) { Clear(); }
    ~FakeScreen() override { platform::SetScreenSource(previous_); }
    FakeScreen(const FakeScreen&) = delete;
    FakeScreen& operator=(const FakeScreen&) = delete;

    QImage picture;
    // Sized 1024x768 to match what Size reports at ratio 1.
    void Clear() {
        picture = QImage(1024, 768, QImage::Format_RGB32);
        picture.fill(kBackground);
    }
    // Paints a 60x40 block covering x 500–559 and y 300–339, which gives a capture something other
    // than the background.
    void PaintObject(QRgb colour) {
        for (int y = 300; y < 340; ++y)
            for (int x = 500; x < 560; ++x) picture.setPixel(x, y, colour);
    }
    // A display scaled to 200% shows the same picture on twice the device pixels.
    double ratio = 1.0;
    // Reports device pixels, so ratio 2.0 gives 2048x1536 while the picture itself stays 1024x768.
    bool Size(int& width, int& height) override {
        width = static_cast<int>(1024 * ratio);
        height = static_cast<int>(768 * ratio);
        return true;
    }
    double DevicePixelRatio() override { return ratio; }
    // A null picture makes the grab fail, and its error text reappears in the dialog's message
    // after a CRLF.
    bool Grab(QImage& image, std::string& error) override {
        if (picture.isNull()) {
            error = "no display here";
            return false;
        }
        image = picture;
        return true;
    }

  private:
    platform::ScreenSource* previous_;
};

std::string Shown(const QLabel* label) {
    return platform::FromQString(label->text());
}

// A catalogue of two records and a capture window opened on it.
struct CaptureWorld {
    // Members are built in declaration order and destroyed in reverse, so the dialog goes first,
    // then the screen override, then the launcher and the folder world.
    frame_testing::FrameWorld world;
    platform::RecordingLauncher launcher;
    FakeScreen screen;
    std::string images;
    std::string viewer;
    std::unique_ptr<Dialog_AddObject> dialog;

    // The built-in constants must load first, or GetUiText has nothing to return to the
    // assertions.
    CaptureWorld() {
        if (!CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn))
            throw std::runtime_error("the built-in UI texts do not load");
        images = world.dir.MakeFolder("cat/ObjImages");
        // ObjImage1.jpg and ObjImage2.jpg already exist, so the first capture is stored as
        // ObjImage3.jpg.
        for (const char* name : {"ObjImage1.jpg", "ObjImage2.jpg"}) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            picture.save(QString::fromStdString(images + "/" + name), "JPG");
        }
        // The viewer only has to exist as a file; the launcher records the launch and runs
        // nothing.
        viewer = world.dir.Write("viewer/TrViewer.exe", "MZ");
        // count is set together with records, because the dialog reads and changes both.
        State().Objects.count = 2;
        State().Objects.records = {
            {"ObjImage1.jpg", "Torch", "karnak.tr4", "Karnak", 2, "lit"},
            {"ObjImage2.jpg", "Mask", "cave.tr4", "Caves", 1, "stone\r\nface"},
        };
        // A launched child counts as still running, so the tests can check that leaving the strip
        // terminates it.
        launcher.defaultResult.keepsRunning = true;
    }
    // Each call replaces any earlier dialog; ImpostaValori receives the viewer and image folder
    // paths.
    Dialog_AddObject& Open() {
        dialog = std::make_unique<Dialog_AddObject>();
        dialog->ImpostaValori(viewer, images);
        return *dialog;
    }
    const ObjectImageRecord& Record(int i) const { return State().Objects.records[static_cast<size_t>(i)]; }
};

} // namespace

// Opening launches the viewer once and places the compact strip 120 pixels above the bottom edge,
// at 768 - 120 = 648. It adds record 3, which copies level, tr4 file, note and type from the last
// record and leaves the name empty.
TEST(DialogAddObject, OpensOnANewRecordCopyingTheLastOneAndQuitDropsItUnnamed) {
    CaptureWorld w;
    auto& d = w.Open();
    ASSERT_EQ(w.launcher.calls.size(), 1u);
    EXPECT_EQ(w.launcher.calls[0].program, w.viewer);
    EXPECT_EQ(d.windowTitle(), "  Add new Object");
    EXPECT_EQ(d.Pul_Ok->text().toStdString(), GetUiText(58));
    EXPECT_FALSE(d.Expanded());
    EXPECT_EQ(d.ScreenWidth, 1024);
    EXPECT_EQ(d.y(), 768 - 120);
    EXPECT_EQ(State().Objects.count, 3);
    EXPECT_EQ(d.CurrentIndex, 2);
    EXPECT_EQ(Shown(d.Label_NumeroOggetto), "(3 / 3)");
    EXPECT_EQ(d.Text_LevelName->text().toStdString(), "Caves");
    EXPECT_EQ(d.Text_FileTr4->text().toStdString(), "cave.tr4");
    // The note's CRLF is shown in the editor as a single newline.
    EXPECT_EQ(d.Text_Note->toPlainText().toStdString(), "stone\nface");
    EXPECT_EQ(d.Combo_TipoOggetto->currentData().toInt(), 1);
    EXPECT_TRUE(d.Text_NomeOggetto->text().isEmpty());
    d.show();
    QApplication::processEvents();
    frame_testing::SaveWindowPicture(d, "add_object_compact");

    // Moving on from a record without a picture is refused; next from the last does nothing.
    d.Pul_OggettoPrima_Click();
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre("Missing image for current object"));
    EXPECT_EQ(d.CurrentIndex, 2);
    d.Pul_OggettoDopo_Click();
    EXPECT_EQ(d.CurrentIndex, 2);

    // Quit with an empty name drops the new record, so count goes back from 3 to 2, and the viewer
    // is terminated.
    d.Pul_Ok_Click();
    EXPECT_EQ(State().Objects.count, 2);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(w.launcher.calls[0].child->terminated);
}

// Both ways of leaving go through the same store-or-drop logic as Quit and leave the dialog
// Accepted.
TEST(DialogAddObject, TheCloseBoxAndEscapeQuitTheStrip) {
    const struct {
        const char* name;
        std::function<void(Dialog_AddObject&)> leave;
    } ways[] = {
        {"close box or Alt+F4", [](Dialog_AddObject& d) { d.close(); }},
        {"Escape",
         [](Dialog_AddObject& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Unnamed, the new record is dropped; named, it is kept, as Quit does.
        for (const char* name : {"", "Urn"}) {
            CaptureWorld w;
            auto& d = w.Open();
            d.show();
            d.Text_NomeOggetto->setText(name);
            // Gives the record a picture name without a capture, so the store check passes.
            d.CurrentImageName = "ObjImage2.jpg";
            way.leave(d);
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result(), QDialog::Accepted);
            // *name is nonzero only for "Urn", the case in which the record is kept.
            EXPECT_EQ(State().Objects.count, *name ? 3 : 2);
            if (*name) {
                EXPECT_EQ(w.Record(2).ObjectName, name);
            }
            ASSERT_EQ(w.launcher.calls.size(), 1u);
            EXPECT_TRUE(w.launcher.calls[0].child->terminated);
        }
    }
    // A record Quit refuses to store keeps the strip open.
    CaptureWorld w;
    auto& d = w.Open();
    d.show();
    d.Text_NomeOggetto->setText("Urn");
    d.close();
    EXPECT_TRUE(d.isVisible());
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre("Missing image for current object"));
    EXPECT_FALSE(w.launcher.calls[0].child->terminated);
}

// A capture of the painted block saves a 160x160 thumbnail as ObjImage3.jpg, shows it in Image1,
// expands the window and moves it to y 100.
TEST(DialogAddObject, ACaptureStoresTheThumbnailUnderTheNextNumberAndExpandsTheWindow) {
    CaptureWorld w;
    auto& d = w.Open();
    w.screen.PaintObject(qRgb(200, 60, 60));
    d.Pul_Cattura_Click();
    EXPECT_TRUE(w.world.ui.shown.empty());
    EXPECT_TRUE(d.Expanded());
    EXPECT_EQ(d.y(), 100);
    EXPECT_EQ(d.CurrentImageName, "ObjImage3.jpg");
    EXPECT_EQ(QImage(QString::fromStdString(w.images + "/ObjImage3.jpg")).size(), QSize(160, 160));
    EXPECT_FALSE(d.Image1->pixmap().isNull());

    // The name is needed, then the type; fields copied before a failing check stay.
    d.Text_LevelName->setText("New level");
    // Clearing the type combo to -1 sets up the second check; the first press fails on the empty
    // name.
    d.Combo_TipoOggetto->setCurrentIndex(-1);
    d.Pul_NewOggetto_Click();
    // The stored name is trimmed of surrounding blanks, and the level name typed before the
    // failing checks is already in record 2.
    d.Text_NomeOggetto->setText("  Red box ");
    d.Pul_NewOggetto_Click();
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre("Missing Name for current object", "Missing Type Object"));
    EXPECT_EQ(State().Objects.count, 3);
    EXPECT_EQ(w.Record(2).ObjectName, "Red box");
    EXPECT_EQ(w.Record(2).LevelName, "New level");
    // Selects the item whose data is 3, which the record's ObjectType receives below.
    SelectListIndex(d.Combo_TipoOggetto, 3);
    d.show();
    QApplication::processEvents();
    frame_testing::SaveWindowPicture(d, "add_object_expanded");

    // Another object: the record is stored and a new one starts compact.
    d.Pul_NewOggetto_Click();
    EXPECT_FALSE(d.Expanded());
    EXPECT_EQ(State().Objects.count, 4);
    EXPECT_EQ(w.Record(2).ImageFile, "ObjImage3.jpg");
    EXPECT_EQ(w.Record(2).ObjectType, 3);
    EXPECT_EQ(w.Record(3).LevelName, "New level");

    // One colour, an unreadable display, a missing image folder: each reported, no new picture.
    w.world.ui.shown.clear();
    w.screen.Clear();
    d.Pul_Cattura_Click();
    w.screen.picture = QImage();
    d.Pul_Cattura_Click();
    w.screen.Clear();
    w.screen.PaintObject(qRgb(0, 200, 0));
    // The folder does not exist, so saving the thumbnail fails and the message starts with that
    // path.
    d.ImageFolder = w.world.dir / "gone";
    d.Pul_Cattura_Click();
    const auto messages = w.world.ui.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Error: no image captured");
    EXPECT_EQ(messages[1], "Error: no image captured\r\nThe screen cannot be read: no display here");
    EXPECT_THAT(messages[2],
                ::testing::StartsWith("Error converting image in jpg format: " + w.world.dir / "gone"));
    EXPECT_TRUE(d.CurrentImageName.empty());
    EXPECT_TRUE(d.Expanded());
}

// The three input answers are used by the three double-clicks in order.
TEST(DialogAddObject, GotoSearchRemoveAndSort) {
    CaptureWorld w;
    auto& d = w.Open();
    w.world.ui.inputAnswers = {"abc", "9", "1.5"};
    d.Label_NumeroOggetto_DblClick();
    d.Label_NumeroOggetto_DblClick();
    EXPECT_THAT(w.world.ui.Messages(),
                ElementsAre("You must type a number", "Index not valid: valid range is 1-3"));
    // Only "message" entries are collected, so the non-number error shows the Error icon and the
    // range error shows no icon.
    std::vector<platform::MsgIcon> icons;
    for (const auto& shown : w.world.ui.shown)
        if (shown.kind == "message") icons.push_back(shown.icon);
    EXPECT_THAT(icons, ElementsAre(platform::MsgIcon::Error, platform::MsgIcon::None));
    // 1.5 goes to record 2, but the new record has no picture: moving away from it is refused.
    d.Label_NumeroOggetto_DblClick();
    EXPECT_EQ(d.CurrentIndex, 2);

    // With a name and a picture the new record can be stored, so the jumps below are allowed.
    d.Text_NomeOggetto->setText("Lamp");
    d.CurrentImageName = "ObjImage2.jpg";
    w.world.ui.shown.clear();
    // Search covers the picture name, without regard to case; past the last match: "Not found".
    w.world.ui.inputAnswers = {"objimage1"};
    d.Pul_Find_Click();
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_EQ(w.Record(2).ObjectName, "Lamp"); // stored first
    d.Pul_FindDopo_Click();
    EXPECT_EQ(d.CurrentIndex, 0);
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre("Not found"));
    // "STONE" matches the note "stone\r\nface" of record index 1, so the search also covers notes;
    // FindPrima finds no earlier match and stays there.
    w.world.ui.inputAnswers = {"STONE"};
    d.Pul_Find_Click();
    EXPECT_EQ(d.CurrentIndex, 1);
    d.Pul_FindPrima_Click();
    EXPECT_EQ(d.CurrentIndex, 1);

    // Sort: ascending names, an empty name first; the form shows the record now at its place.
    State().Objects.records[0].ObjectName = "";
    w.world.ui.messageAnswers = {MsgResult::Yes};
    d.Pul_Ordina_Click();
    EXPECT_EQ(w.Record(0).ObjectName, "");
    EXPECT_EQ(w.Record(1).ObjectName, "Lamp");
    EXPECT_EQ(w.Record(2).ObjectName, "Mask");
    EXPECT_EQ(d.Text_NomeOggetto->text().toStdString(), "Lamp");

    // Remove the shown record and, asked, its picture.
    d.Pul_OggettoDopo_Click();
    EXPECT_EQ(d.CurrentImageName, "ObjImage2.jpg");
    w.world.ui.shown.clear();
    // The first Yes confirms removing the record, the second confirms deleting its picture file.
    w.world.ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    d.Pul_EliminaOggetto_Click();
    EXPECT_THAT(w.world.ui.Messages(),
                ElementsAre("Remove current object?",
                            "Do you want remove image file: " + w.images + "/ObjImage2.jpg"));
    EXPECT_EQ(State().Objects.count, 2);
    EXPECT_FALSE(w.world.dir.Exists("cat/ObjImages/ObjImage2.jpg"));
    // After removing index 2 of 3, the form moves to the new last record, index 1, shown as "(2 /
    // 2)".
    EXPECT_EQ(d.CurrentIndex, 1);
    EXPECT_EQ(Shown(d.Label_NumeroOggetto), "(2 / 2)");
    EXPECT_EQ(d.Text_NomeOggetto->text().toStdString(), "Lamp");
}

// With an empty catalogue, Open still creates record 1, whose type data is 0.
TEST(DialogAddObject, RemovingTheOnlyRecordEmptiesTheFormAndAloofImagesSpareNamedOnes) {
    CaptureWorld w;
    State().Objects.count = 0;
    State().Objects.records.clear();
    // ObjImage7.jpg is used by no record. Other.jpg does not follow the ObjImageN name pattern, so
    // the cleanup leaves it alone.
    w.world.dir.Write("cat/ObjImages/ObjImage7.jpg", "aloof");
    w.world.dir.Write("cat/ObjImages/Other.jpg", "not ours");
    auto& d = w.Open();
    EXPECT_EQ(State().Objects.count, 1);
    EXPECT_EQ(d.Combo_TipoOggetto->currentData().toInt(), 0);
    d.Text_NomeOggetto->setText("Gem");
    d.CurrentImageName = "ObjImage2.jpg"; // captured, not stored yet
    // Set after Open so that the stored record names the picture in other case; ObjImage1.jpg is
    // still kept.
    State().Objects.records[0].ImageFile = "objimage1.JPG";

    w.world.ui.messageAnswers = {MsgResult::Yes};
    d.Pul_RemoveImmaginiNonUsate_Click();
    EXPECT_EQ(w.world.ui.Messages().back(), "Removed 1 images");
    EXPECT_FALSE(w.world.dir.Exists("cat/ObjImages/ObjImage7.jpg"));
    for (const char* kept : {"ObjImage1.jpg", "ObjImage2.jpg", "Other.jpg"})
        EXPECT_TRUE(w.world.dir.Exists(std::string("cat/ObjImages/") + kept)) << kept;
    // A second cleanup finds nothing left to remove.
    w.world.ui.messageAnswers = {MsgResult::Yes};
    d.Pul_RemoveImmaginiNonUsate_Click();
    EXPECT_EQ(w.world.ui.Messages().back(), "Removed 0 images");

    // Yes removes the only record, No keeps its picture. A fresh empty record takes its place, so
    // count stays 1 and the type combo has no selection.
    w.world.ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
    d.Pul_EliminaOggetto_Click();
    EXPECT_EQ(State().Objects.count, 1);
    EXPECT_TRUE(d.Text_NomeOggetto->text().isEmpty());
    EXPECT_TRUE(d.CurrentImageName.empty());
    EXPECT_EQ(d.Combo_TipoOggetto->currentIndex(), -1);
    EXPECT_TRUE(w.world.dir.Exists("cat/ObjImages/ObjImage2.jpg"));
}

// The configured viewer path does not exist, so the manager asks for TrViewer before opening the
// strip.
TEST(DialogAddObject, TheManagerAsksForTrViewerHidesItselfAndReloadsTheListAfter) {
    CaptureWorld w;
    const std::string database = w.world.dir / "cat/objects.od";
    ASSERT_TRUE(SaveObjectDatabase(database, State().Objects));
    State().Settings.ObjectDatabasePath.Set(database);
    State().Settings.TrViewerPath.Set(w.world.dir / "nowhere/TrViewer.exe");
    Dialog_MostraOggetti manager;
    ASSERT_TRUE(manager.ImpostaValori());
    manager.show();

    // Cancel to the prompt stops the add, and nothing is launched.
    w.world.ui.messageAnswers = {MsgResult::Cancel};
    manager.Pul_AddNewObjects->click();
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre(GetUiText(317)));
    EXPECT_TRUE(w.launcher.calls.empty());

    bool sawCapture = false;
    // Queued before the click, this callback fires inside the strip's modal loop, where the strip
    // is the visible Dialog_AddObject.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* capture = qobject_cast<Dialog_AddObject*>(top);
            if (!capture || !capture->isVisible()) continue;
            sawCapture = true;
            EXPECT_FALSE(manager.isVisible());
            // The image folder is the ObjImages folder beside the database file.
            EXPECT_EQ(capture->ImageFolder, w.images);
            capture->Text_NomeOggetto->setText("Statue");
            capture->CurrentImageName = "ObjImage2.jpg";
            capture->Pul_Ok_Click();
        }
    });
    // Ok to the prompt, then the file dialog answer supplies the viewer path, which is saved to
    // the settings.
    w.world.ui.messageAnswers = {MsgResult::Ok};
    w.world.ui.fileAnswers = {w.viewer};
    manager.Pul_AddNewObjects->click();
    EXPECT_TRUE(sawCapture);
    EXPECT_EQ(w.world.ui.fileRequests.back().title, "Select TrViewer program");
    EXPECT_EQ(State().Settings.TrViewerPath.Value(), w.viewer);
    EXPECT_TRUE(manager.isVisible());
    EXPECT_TRUE(manager.Modified);
    EXPECT_EQ(State().Objects.count, 3);
    // The manager reloads its list after the strip closes, so its found count includes the new
    // record.
    EXPECT_EQ(manager.FoundCount, 3);
    ASSERT_EQ(w.launcher.calls.size(), 1u);
    EXPECT_TRUE(w.launcher.calls[0].child->terminated);
}

// The manager decides whether to ask by whether the catalogue changed; the third case keeps the
// record count the same and must still ask.
TEST(DialogAddObject, CancelInTheManagerAsksOnlyWhenTheCaptureChangedTheCatalogue) {
    const struct {
        const char* name;
        std::function<void(Dialog_AddObject&)> session;
        bool asks;
    } cases[] = {
        {"nothing kept", [](Dialog_AddObject&) {}, false},
        {"a record added",
         [](Dialog_AddObject& capture) {
             capture.Text_NomeOggetto->setText("Statue");
             capture.CurrentImageName = "ObjImage2.jpg";
         },
         true},
        {"as many records as before: one added, another removed",
         [](Dialog_AddObject& capture) {
             capture.Text_NomeOggetto->setText("Statue");
             capture.CurrentImageName = "ObjImage2.jpg";
             capture.Pul_OggettoPrima_Click();
             capture.Pul_EliminaOggetto_Click(); // the Mask, its picture kept
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureWorld w;
        const std::string database = w.world.dir / "cat/objects.od";
        ASSERT_TRUE(SaveObjectDatabase(database, State().Objects));
        State().Settings.ObjectDatabasePath.Set(database);
        State().Settings.TrViewerPath.Set(w.viewer);
        Dialog_MostraOggetti manager;
        ASSERT_TRUE(manager.ImpostaValori());
        manager.show();
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* capture = qobject_cast<Dialog_AddObject*>(top);
                if (!capture || !capture->isVisible()) continue;
                // Answers set inside the callback apply only to the strip session: Yes to remove
                // the record, No to deleting its picture.
                w.world.ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
                c.session(*capture);
                capture->Pul_Ok_Click();
            }
        });
        manager.Pul_AddNewObjects_Click();
        w.world.ui.shown.clear();
        // No to the manager's discard prompt keeps the manager open, which is why its visibility
        // matches asks.
        w.world.ui.messageAnswers = {MsgResult::No};
        manager.Pul_Cancel_Click();
        EXPECT_EQ(w.world.ui.Messages(),
                  c.asks ? std::vector<std::string>{GetUiText(318)} : std::vector<std::string>{});
        EXPECT_EQ(manager.isVisible(), c.asks);
    }
}

// The strip's position is computed in device pixels and then divided by the ratio. For example,
// (1536 - 120) / 2 = 708, which keeps it inside the 768-pixel logical screen.
TEST(DialogAddObject, OnAScaledDisplayTheCompactStripStaysOnTheScreen) {
    CaptureWorld w;
    w.screen.ratio = 2.0;
    auto& d = w.Open();
    EXPECT_EQ(d.ScreenHeight, 1536); // the grab keeps counting device pixels
    EXPECT_EQ(d.y(), (1536 - 120) / 2);
    EXPECT_LE(d.y() + d.height(), 768);
}

// The full path runs from the main window button to the manager, to the strip, back to the
// manager, then to the saved database. Each nested singleShot fires inside the next modal loop
// that opens.
TEST(DialogAddObject, QuitComesBackToTheManagerWhichStoresTheNewRecord) {
    CaptureWorld w;
    const std::string database = w.world.dir / "cat/objects.od";
    ASSERT_TRUE(SaveObjectDatabase(database, State().Objects));
    State().Settings.ObjectDatabasePath.Set(database);
    State().Settings.TrViewerPath.Set(w.viewer);
    // The painted block gives the capture a real picture, which is stored as ObjImage3.jpg.
    w.screen.PaintObject(qRgb(200, 60, 60));
    Principale window;
    InstallObjectTools(window);
    window.show();
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_MostraOggetti"));
    ASSERT_NE(button, nullptr);

    // The pointer argument only carries the type; the lambda returns the first visible top-level
    // widget of that type, or null.
    const auto visibleTop = [](auto* type) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<decltype(type)>(top); found && found->isVisible()) return found;
        return decltype(type){};
    };
    bool captured = false;
    bool managerBack = false;
    QTimer::singleShot(0, [&] {
        auto* manager = visibleTop(static_cast<Dialog_MostraOggetti*>(nullptr));
        ASSERT_NE(manager, nullptr);
        QTimer::singleShot(0, [&] {
            auto* capture = visibleTop(static_cast<Dialog_AddObject*>(nullptr));
            ASSERT_NE(capture, nullptr);
            EXPECT_FALSE(window.isVisible());
            capture->Pul_Cattura->click();
            capture->Text_NomeOggetto->setText("Red box");
            capture->Pul_Ok->click();
            captured = true;
        });
        manager->Pul_AddNewObjects->click();
        // The manager is back, still modal, and takes clicks once the handler is over.
        QTimer::singleShot(0, manager, [&, manager] {
            managerBack = manager->isVisible() && manager->isModal();
            EXPECT_TRUE(window.isVisible());
            manager->Pul_QuitAndSave->click();
        });
    });
    button->click();
    EXPECT_TRUE(captured);
    EXPECT_TRUE(managerBack);
    // Once QuitAndSave has closed the manager, no modal widget remains, and the database on disk
    // holds the third record.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ObjectTable saved;
    ASSERT_TRUE(LoadObjectDatabase(database, saved));
    ASSERT_EQ(saved.count, 3);
    EXPECT_EQ(saved.records[2].ObjectName, "Red box");
    EXPECT_EQ(saved.records[2].ImageFile, "ObjImage3.jpg");
}
