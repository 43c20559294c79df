/*
 * Gathers every window and routine that asks a question whose Yes gives up the user's work, each
 * as a named factory of a Scene. A factory builds a fixture (an editor with an unsaved change, a
 * started Tavrel with typed text, a catalogue window with a new or renamed record, a fresh
 * installation beside files of the user's) and hands it to the scene through a shared_ptr that the
 * scene's lambdas also capture. It then fills in the text the question must contain, the action
 * that asks it, and the check that the work survived. `before` holds the answers to questions that
 * come ahead of the one under test.
 */
#include "tests/tavrel/app/questions_of_lost_work.h"

#include "platform/recording_launcher.h"
#include "shared/file_ops.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/level/dialog_addobject.h"
#include "tavrel/tools/level/dialog_mostraoggetti.h"
#include "tavrel/tools/level/object_database.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_archives.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/settings_window_fixture.h"
#include "tests/tavrel/tools/level/object_catalogue.h"
#include "tests/tavrel/tools/wad/font_swd.h"
#include "tests/tavrel/tools/wad/picture_files.h"
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tavrel;
using platform::MsgResult;

namespace lost_work {
namespace {

// The scene owns the fixture through `world`, so windows, folders and the fake UI outlive the
// factory that built them; `ui` is a plain pointer into that same fixture and stays valid only
// while `scene.world` holds it.
template <typename World> Scene SceneOf(std::shared_ptr<World> world, platform::FakeUi& ui) {
    Scene scene;
    scene.world = world;
    scene.ui = &ui;
    return scene;
}

// The catalogue fixtures call this before opening their windows; a failed load throws, so the
// scene stops at once instead of running without the built-in texts.
void LoadBuiltInTexts() {
    if (!CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn))
        throw std::runtime_error("the built-in UI texts do not load");
}

// ---- the wad tools: a texture or a font changed and not saved ----

// The sprite editor on a swd of two slots; the user replaced the first texture of the second
// slot (page 1 at 0, 0) by a red one.
struct SpriteEditor {
    // The world comes first so its folders and fake UI exist before the window is built and are
    // destroyed after it.
    wad_testing::WadWorld world;
    std::string swd, other;
    Dialog_EditorSprite window;

    // The fake UI's file answers are queued before each click that opens a chooser: a.swd for the
    // load, then red.bmp for the import. Slot index 1 is selected first so the import lands in the
    // second slot. b.swd is only written here, for the "another wad" scene to switch to. The shown
    // messages are cleared last so only the question under test counts.
    SpriteEditor() {
        wad_testing::SwdBuilder b;
        b.AddSlot(5, 3, 32, 32, 0);
        b.AddSlot(7, 2, 32, 32, 1);
        b.SetPages(2);
        swd = world.dir.Write("trle/graphics/wads/a.swd", b.Build());
        wad_testing::SwdBuilder c;
        c.AddSlot(9, 1);
        c.SetPages(1);
        other = world.dir.Write("trle/graphics/wads/b.swd", c.Build());
        window.ImpostaValori();
        world.ui.fileAnswers.push_back(swd);
        window.Pul_ScegliWad_Click();
        SelectListIndex(window.Combo_Sprites, 1);
        world.ui.fileAnswers.push_back(
            world.dir.Write("red.bmp", wad_testing::OneColourBmp(32, qRgb(255, 0, 0))));
        window.Pul_ImportTexture_Click();
        window.show();
        world.ui.shown.clear();
    }
    void ExpectKept() const {
        EXPECT_TRUE(State().View.Unsaved);
        EXPECT_EQ(State().View.SwdPath, swd);
        // Page 0 fills the first kSwdPageBytes bytes, so page 1's pixel at 0, 0 starts there; the
        // expected three bytes are built with an explicit length because the embedded zeros would
        // end a C string.
        EXPECT_TRUE(State().Swd.Pages.substr(kSwdPageBytes, 3) == std::string("\xff\0\0", 3))
            << "the red texture is gone";
    }
};

// The font editor on the shipped font whose shade box the user ticked.
struct FontEditor {
    wad_testing::WadWorld world;
    std::string swd, other;
    Dialog_FontEditor window;

    FontEditor() {
        world.dir.Write("program/setfont.bin", wad_testing::ShippedBlock());
        const FontFormatting block = wad_testing::ParsedShipped();
        swd = world.dir.Write("trle/graphics/wads/font.swd", wad_testing::FontSwd(block));
        other = world.dir.Write("trle/graphics/wads/other.swd", wad_testing::FontSwd(block));
        // ImpostaValori reports failure through its result, and the constructor throws rather than
        // build a scene on a closed window.
        if (!window.ImpostaValori()) throw std::runtime_error("the font editor does not open");
        world.ui.fileAnswers.push_back(swd);
        window.Pul_ScegliWad_Click();
        window.show();
        // The box is flipped from whatever state it opened in, so the flags always differ from the
        // file; the snapshot is taken after the flip and is what ExpectKept compares.
        SetChecked(window.Check_Graph_NoSfuma, !window.Check_Graph_NoSfuma->isChecked());
        flags = State().Font.Flags;
        world.ui.shown.clear();
    }
    void ExpectKept() const {
        EXPECT_TRUE(State().View.Unsaved);
        EXPECT_EQ(State().View.SwdPath, swd);
        EXPECT_EQ(State().Font.Flags, flags);
    }
    // State().Font.Flags as they stood right after the user's change.
    uint16_t flags = 0;
};

// ---- Tavrel's main window: a typed script, a language file ----

// Tavrel started on a level-editor folder whose script names one language file, English, which
// holds a text in the old character coding.
struct StartedTavrel {
    frame_testing::FrameWorld world;
    Principale window;
    TavrelParts parts;

    // The script names ENGLISH.TXT, which resolves to english.txt; `english` keeps its bytes as
    // first written so the conversion scene can check that the file was left as it was.
    // InstallTavrelParts runs before Form_Load so the tabs exist when the window loads.
    StartedTavrel() {
        world.MakeCurrentProject();
        world.dir.Write("trle/script/script.txt", "[Options]\r\nDiagnostic= ENABLED\r\n\r\n[Language]\r\n"
                                                  "File= 0,ENGLISH.TXT\r\n");
        world.dir.Write("trle/script/english.txt", "[Strings]\r\nHello \\x14\r\n");
        english = world.dir.Read("trle/script/english.txt");
        parts = InstallTavrelParts(window);
        window.Form_Load();
        QApplication::processEvents();
        world.ui.shown.clear();
    }
    // Types `text` at the start of the script, as the keyboard does.
    void Type(const QString& text) const {
        // Keys go to the script editor itself, so its own key handling inserts the text and marks
        // it changed, as real typing would.
        QWidget* editor = parts.Script->Text_Script;
        for (const QChar c : text) {
            // Qt's key codes for letters are the upper-case codes, so "a" is sent as Qt::Key_A
            // with "a" as its text; other characters send their own code.
            const int key = c.isLetter() ? QChar(c.toUpper()).unicode() : c.unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &release);
        }
    }
    // Another program appends `line` to the file `relative` of the level-editor folder; the
    // file as it then is.
    std::string AppendElsewhere(const std::string& relative, const std::string& line) const {
        // The temporary stream is flushed and closed at the end of this statement, so the Read
        // below already sees the appended line.
        std::ofstream(world.dir / relative, std::ios::binary | std::ios::app) << line;
        return world.dir.Read(relative);
    }
    // english.txt as written by the constructor.
    std::string english;
    // The file after another program's change, set by the scenes that use AppendElsewhere.
    std::string theirs;
};

// ---- the object catalogue: records and pictures of the user's ----

// A catalogue of two records with their pictures, the capture strip open on a new record the
// user named "Lamp".
struct CaptureStrip {
    frame_testing::FrameWorld world;
    platform::RecordingLauncher launcher; // TrViewer is recorded, not started
    std::string images;
    Dialog_AddObject window;

    // The table is filled straight into State().Objects: two records, count 2. The viewer file
    // only has to exist; the launcher reports it as still running, and nothing is started.
    CaptureStrip() {
        LoadBuiltInTexts();
        images = world.dir.MakeFolder("cat/ObjImages");
        for (const char* name : {"ObjImage1.jpg", "ObjImage2.jpg"})
            world.dir.Write("cat/ObjImages/" + std::string(name), "jpg");
        State().Objects.count = 2;
        State().Objects.records = {
            {"ObjImage1.jpg", "Torch", "karnak.tr4", "Karnak", 2, "lit"},
            {"ObjImage2.jpg", "Mask", "cave.tr4", "Caves", 1, "stone"},
        };
        launcher.defaultResult.keepsRunning = true;
        window.ImpostaValori(world.dir.Write("viewer/TrViewer.exe", "MZ"), images);
        window.Text_NomeOggetto->setText("Lamp");
        world.ui.shown.clear();
    }
};

// The object manager on a catalogue of three records, the first renamed by the user and not
// saved.
struct ObjectManager {
    frame_testing::FrameWorld world;
    std::string database;
    std::unique_ptr<Dialog_MostraOggetti> window;

    // The catalogue is saved first and then opened by the window. The first record is renamed in
    // the name box, and Pul_Aggiorna_Click writes the rename into the table without saving the
    // file, so there is unsaved work to lose.
    ObjectManager() {
        LoadBuiltInTexts();
        world.dir.MakeFolder("cat/ObjImages");
        database = world.dir / "cat/objects.od";
        level_testing::SaveThreeObjectCatalogue(database);
        window = std::make_unique<Dialog_MostraOggetti>();
        if (!window->ImpostaValori()) throw std::runtime_error("the object manager does not open");
        window->show();
        window->Text_ObjectName->setText("Golden Mask");
        window->Pul_Aggiorna_Click();
        world.ui.shown.clear();
    }
    // The renamed record is in the window, or saved in the catalogue's file.
    void ExpectRenameKept() const {
        // The rename counts only together with all three records, so a deletion that left the
        // rename in place would still fail.
        auto renamed = [](const ObjectTable& table) {
            return table.count == 3 && table.records[0].ObjectName == "Golden Mask";
        };
        ObjectTable saved;
        // The work is kept either in memory or saved to the catalogue's file, because keeping it
        // may also mean saving it; a failed load of the file counts as lost.
        EXPECT_TRUE(renamed(State().Objects) || (LoadObjectDatabase(database, saved) && renamed(saved)))
            << "the renamed record is gone";
    }
};

// ---- first run after an installation: files the user already has ----

struct FreshInstallation {
    frame_testing::FrameWorld world;

    // No window is opened here; the first-run scenes call AnalisiPrimaEsecuzione themselves with
    // the marker file in place and the level-editor folder already set.
    FreshInstallation() {
        world.MakeEngineFolder();
        world.dir.Write("program/JUST_INSTALLED.txt", "");
        State().Settings.CurrentTrleFolder.Set(world.trle);
    }
};

} // namespace

// Each factory builds a new fixture when called, so no two scenes share windows or folders; they
// do share the global State().
std::vector<Question> Questions() {
    return {
        {"sprite_editor_quit",
         [] {
             auto w = std::make_shared<SpriteEditor>();
             Scene s = SceneOf(w, w->world.ui);
             // The question is matched as a substring of the shown message, so a fragment is
             // enough.
             s.question = "WARNING: you have not saved the WAD file.";
             s.ask = [w] { w->window.Pul_Chiudi_Click(); };
             s.expectKept = [w] {
                 // A Close whose question is not answered Yes must leave the editor open as well
                 // as keep its data.
                 EXPECT_TRUE(w->window.isVisible());
                 w->ExpectKept();
             };
             return s;
         }},
        {"sprite_editor_another_wad",
         [] {
             auto w = std::make_shared<SpriteEditor>();
             Scene s = SceneOf(w, w->world.ui);
             s.question = "WARNING: you have not yet saved the changes applied on previous wad file.";
             s.ask = [w] {
                 // b.swd is queued before the click so the chooser returns it, and switching to it
                 // raises the question about the unsaved a.swd.
                 w->world.ui.fileAnswers.push_back(w->other);
                 w->window.Pul_ScegliWad_Click();
             };
             s.expectKept = [w] { w->ExpectKept(); };
             return s;
         }},
        {"font_editor_cancel",
         [] {
             auto w = std::make_shared<FontEditor>();
             Scene s = SceneOf(w, w->world.ui);
             // The texts of this window come from the loaded UI texts by number, so the expected
             // question follows them.
             s.question = GetUiText(319);
             s.ask = [w] { w->window.Pul_Annulla_Click(); };
             s.expectKept = [w] {
                 EXPECT_TRUE(w->window.isVisible());
                 w->ExpectKept();
             };
             return s;
         }},
        {"font_editor_another_swd",
         [] {
             auto w = std::make_shared<FontEditor>();
             Scene s = SceneOf(w, w->world.ui);
             s.question = GetUiText(323);
             s.ask = [w] {
                 w->world.ui.fileAnswers.push_back(w->other);
                 w->window.Pul_ScegliWad_Click();
             };
             s.expectKept = [w] { w->ExpectKept(); };
             return s;
         }},
        {"script_reload",
         [] {
             auto w = std::make_shared<StartedTavrel>();
             // The text is typed before the scene is built, so the question sees a changed script.
             w->Type("; typed ");
             Scene s = SceneOf(w, w->world.ui);
             s.question = GetUiText(296);
             s.ask = [w] { w->parts.Script->Pul_Reload_Click(); };
             s.expectKept = [w] {
                 EXPECT_NE(w->parts.Script->Model().Text().find("; typed "), std::string::npos)
                     << "the typed text is gone";
             };
             return s;
         }},
        {"script_changed_on_disk",
         [] {
             auto w = std::make_shared<StartedTavrel>();
             w->Type("; typed ");
             // The file is changed on disk after the typing, so the save meets a file newer than
             // the one loaded; the check then wants the file to still match the other program's
             // version.
             w->theirs = w->AppendElsewhere("trle/script/script.txt", "; theirs\r\n");
             Scene s = SceneOf(w, w->world.ui);
             s.question = "has been changed by another program";
             s.ask = [w] { w->parts.Script->Pul_SaveScript->click(); };
             s.expectKept = [w] {
                 EXPECT_EQ(w->world.dir.Read("trle/script/script.txt"), w->theirs);
                 EXPECT_NE(w->parts.Script->Model().Text().find("; typed "), std::string::npos)
                     << "the typed text is gone";
             };
             return s;
         }},
        {"strings_tab_changed_on_disk",
         [] {
             auto w = std::make_shared<StartedTavrel>();
             w->theirs = w->AppendElsewhere("trle/script/english.txt", "Added elsewhere\r\n");
             StringsTab& tab = *w->parts.Strings;
             // A missing entry is recorded with ADD_FAILURE instead of a return, so the factory
             // still hands back a full scene.
             if (!SelectListIndex(tab.List_Stringhe, 0)) ADD_FAILURE() << "no string listed";
             tab.Text_EditString->setPlainText("Edited");
             Scene s = SceneOf(w, w->world.ui);
             s.question = "has been changed by another program";
             s.ask = [w] { w->parts.Strings->Pul_UpdateString->click(); };
             s.expectKept = [w] {
                 EXPECT_EQ(w->world.dir.Read("trle/script/english.txt"), w->theirs);
                 // The typed text waits in the edit box; the list shows the file as it stands.
                 EXPECT_EQ(w->parts.Strings->Text_EditString->toPlainText(), "Edited") << "the edit is gone";
             };
             return s;
         }},
        {"language_file_conversion",
         [] {
             auto w = std::make_shared<StartedTavrel>();
             Scene s = SceneOf(w, w->world.ui);
             // The first question is answered Yes; only the second, the conversion itself, is left
             // to Return or to closing.
             s.before = {MsgResult::Yes}; // the extra strings too
             // The question names the language as written in the script, in capitals.
             s.question = GetUiText(134) + "ENGLISH";
             s.ask = [w] {
                 // The button is looked up by name; qobject_cast gives null both when no control
                 // has that name and when it is not a button.
                 if (auto* convert = qobject_cast<QAbstractButton*>(w->window.Control("Pul_ConvertiText")))
                     convert->click();
                 else
                     ADD_FAILURE() << "no conversion button";
             };
             s.expectKept = [w] { EXPECT_EQ(w->world.dir.Read("trle/script/english.txt"), w->english); };
             return s;
         }},
        {"trviewer_copied_over",
         [] {
             auto w = std::make_shared<frame_testing::StartedWindow>();
             w->world.dir.Write("trle/tools/TrViewer.exe", "new viewer");
             const std::string mine = w->world.dir.Write("viewer/TrViewer.exe", "my viewer");
             // The user's viewer is set an hour into the past, so the copy in trle/tools is the
             // newer of the two when the question is asked.
             std::filesystem::last_write_time(mine, std::filesystem::file_time_type::clock::now() -
                                                        std::chrono::hours(1));
             // Messages shown while the window started are dropped, so only the copy question
             // counts.
             w->world.ui.shown.clear();
             Scene s = SceneOf(w, w->world.ui);
             s.question = GetUiText(298);
             // The path is captured by value, so the lambda keeps its own copy after the factory
             // returns.
             s.ask = [w, mine] {
                 w->world.ui.fileAnswers.push_back(mine);
                 w->settings->Pul_SfogliaTrViewer_Click();
             };
             s.expectKept = [w] { EXPECT_EQ(w->world.dir.Read("viewer/TrViewer.exe"), "my viewer"); };
             return s;
         }},
        {"first_run_object_database",
         [] {
             auto w = std::make_shared<FreshInstallation>();
             w->world.dir.Write("program/ObjImages.od", "my catalogue");
             for (const char* name : {"ObjImage1.jpg", "ObjImage2.jpg"})
                 w->world.dir.Write(std::string("program/ObjImages/") + name, "mine");
             // The archive holds a standard catalogue under the same name as the user's, so
             // unpacking it would replace "my catalogue".
             testing_support::WriteStoredRar4(w->world.dir / "program/objdatabase.rar",
                                              {{"ObjImages.od", "standard catalogue"}});
             Scene s = SceneOf(w, w->world.ui);
             s.question = "Do you want replace the Object Image Database";
             s.ask = [] { AnalisiPrimaEsecuzione(); };
             s.expectKept = [w] { EXPECT_EQ(w->world.dir.Read("program/ObjImages.od"), "my catalogue"); };
             return s;
         }},
        {"first_run_help_pictures",
         [] {
             auto w = std::make_shared<FreshInstallation>();
             // Eleven pictures, pic0 to pic10, sit in both help folders; the check reads pic0
             // only.
             for (int i = 0; i < 11; ++i) {
                 const std::string name = "/pic" + std::to_string(i) + ".jpg";
                 w->world.dir.Write("trle/Help" + name, "mine");
                 w->world.dir.Write("program/Help" + name, "shipped");
             }
             Scene s = SceneOf(w, w->world.ui);
             s.question = "Help file of qvlt looks already existing. Do you want overwrite it?";
             s.ask = [] { AnalisiPrimaEsecuzione(); };
             s.expectKept = [w] { EXPECT_EQ(w->world.dir.Read("trle/Help/pic0.jpg"), "mine"); };
             return s;
         }},
        {"capture_strip_remove_record",
         [] {
             auto w = std::make_shared<CaptureStrip>();
             Scene s = SceneOf(w, w->world.ui);
             s.question = "Remove current object?";
             s.ask = [w] { w->window.Pul_EliminaOggetto_Click(); };
             s.expectKept = [w] {
                 EXPECT_EQ(State().Objects.count, 3);
                 EXPECT_EQ(w->window.Text_NomeOggetto->text(), "Lamp");
             };
             return s;
         }},
        {"capture_strip_remove_picture",
         [] {
             auto w = std::make_shared<CaptureStrip>();
             // CurrentImageName points the window at a picture that exists on disk, so removing
             // the record goes on to ask about that file.
             w->world.dir.Write("cat/ObjImages/ObjImage3.jpg", "captured");
             w->window.CurrentImageName = "ObjImage3.jpg";
             Scene s = SceneOf(w, w->world.ui);
             s.before = {MsgResult::Yes}; // the record goes
             s.question = "Do you want remove image file: ";
             s.ask = [w] { w->window.Pul_EliminaOggetto_Click(); };
             s.expectKept = [w] { EXPECT_TRUE(w->world.dir.Exists("cat/ObjImages/ObjImage3.jpg")); };
             return s;
         }},
        {"capture_strip_remove_unused_pictures",
         [] {
             auto w = std::make_shared<CaptureStrip>();
             // ObjImage7 exists in the folder but no record names it, so it counts as unused and
             // would be removed on Yes.
             w->world.dir.Write("cat/ObjImages/ObjImage7.jpg", "mine, not in the catalogue yet");
             Scene s = SceneOf(w, w->world.ui);
             s.question = "Do you want remove all images in folder";
             s.ask = [w] { w->window.Pul_RemoveImmaginiNonUsate_Click(); };
             s.expectKept = [w] { EXPECT_TRUE(w->world.dir.Exists("cat/ObjImages/ObjImage7.jpg")); };
             return s;
         }},
        {"object_manager_delete_record",
         [] {
             auto w = std::make_shared<ObjectManager>();
             Scene s = SceneOf(w, w->world.ui);
             s.question = "Do you want delete this object?";
             s.ask = [w] { w->window->Pul_DeleteRecord_Click(); };
             s.expectKept = [w] { w->ExpectRenameKept(); };
             return s;
         }},
        {"object_manager_cancel",
         [] {
             auto w = std::make_shared<ObjectManager>();
             Scene s = SceneOf(w, w->world.ui);
             s.question = GetUiText(318);
             s.ask = [w] { w->window->Pul_Cancel_Click(); };
             s.expectKept = [w] {
                 EXPECT_TRUE(w->window->isVisible());
                 w->ExpectRenameKept();
             };
             return s;
         }},
        {"object_manager_another_catalogue",
         [] {
             auto w = std::make_shared<ObjectManager>();
             // An empty table is saved as the other catalogue, so the browse opens a file that
             // loads.
             ObjectTable empty;
             const std::string other = w->world.dir / "other.od";
             if (!SaveObjectDatabase(other, empty))
                 throw std::runtime_error("cannot write the other database");
             Scene s = SceneOf(w, w->world.ui);
             s.question = "Before loading another database do you want save the changes";
             s.ask = [w, other] {
                 w->world.ui.fileAnswers.push_back(other);
                 w->window->Pul_SfogliaDatabase_Click();
             };
             s.expectKept = [w] { w->ExpectRenameKept(); };
             return s;
         }},
        {"copy_of_a_folder_replaces_a_file",
         [] {
             // A bare folder and fake UI are enough here, because CopiaTutti works on plain paths
             // without any Tavrel window.
             struct Folders {
                 testing_support::TempDir dir;
                 platform::FakeUi ui;
             };
             auto w = std::make_shared<Folders>();
             w->dir.Write("new/level.txt", "shipped");
             w->dir.Write("mine/level.txt", "mine");
             Scene s = SceneOf(w, w->ui);
             s.question = "Replace it?";
             s.ask = [w] { CopiaTutti(w->dir / "new", w->dir / "mine", false, "*.txt"); };
             s.expectKept = [w] { EXPECT_EQ(w->dir.Read("mine/level.txt"), "mine"); };
             return s;
         }},
    };
}

} // namespace lost_work
