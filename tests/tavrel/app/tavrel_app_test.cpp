/*
 * Starts the whole Tavrel over a folder world written by the test: the main window with every part
 * installed, and scripted message answers that are used up in order. The tests check that start-up
 * fills every tab from the folders, and that a folder switch, a reload and a command-line build
 * read the files again. They check the captions and the stretching of the tabs. They also check
 * the tool windows: one window per button, unloaded by Quit, and asking about unsaved work before
 * the program closes. AppWorld writes the files and installs the parts but leaves Form_Load to
 * Start; ToolsWorld adds what every tool needs and starts at once.
 */
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/editors/reference_tab.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tests/tavrel/app/editor_world.h"
#include "tests/tavrel/app/unsaved_tools.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <sys/stat.h>

using namespace tavrel;
using app_testing::AnsweringUi;
using app_testing::ChooseAFontLayout;
using app_testing::EditAnAnimation;
using app_testing::ImportASpriteTexture;
using app_testing::UnsavedTool;
using frame_testing::FrameWorld;
using frame_testing::SaveTabPictures;
using frame_testing::ShownText;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Binary, so "\r\n" comes back as stored; a path that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program folder with the help files and one plug-in, and a level-editor folder with two
// languages, for a Tavrel started with all its parts.
struct AppWorld {
    // Declared before the window, so the folders and the scripted services exist when the window
    // is made and are destroyed after it.
    FrameWorld world;
    Principale window;
    // Filled by InstallTavrelParts in the constructor, so tests can reach each tab's part before
    // Start.
    TavrelParts parts;

    // Everything the load handler reads is written here, before Start runs it.
    AppWorld() {
        // The three help files come from the suite's data folder into the program folder.
        for (const char* help :
             {"help_new_script_command.txt", "help_old_script_command.txt", "help_ocb_list.txt"})
            world.dir.Write(std::string("program/") + help,
                            ReadFile(std::string(SUITE_SOURCE_DIR) + "/data/" + help));
        // One plug-in, plugin_alpha, whose NAME line is the short info that the start-up test
        // reads back.
        world.dir.Write("program/plugin_alpha.btn",
                        "NAME#Alpha triggers\r\nBUTTON#Read me#OPEN#readme.txt\r\n");
        world.dir.Write("program/plugin_alpha/readme.txt", "Alpha adds triggers.");
        world.MakeTrleFolder();
        world.MakeEngineFolder();
        // Two [Language] entries, so the Strings tab gets two language paths and the conversion
        // test is offered two files.
        world.dir.Write("trle/script/script.txt", "[Options]\r\nDiagnostic= ENABLED\r\n\r\n[Language]\r\n"
                                                  "File= 0,ENGLISH.TXT\r\nFile= 1,FRENCH.TXT\r\n");
        world.dir.Write("trle/script/french.txt", "[Strings]\r\nBonjour\r\n");
        // The settings list this one folder, at index 0.
        world.WriteSettings({world.trle});
        parts = InstallTavrelParts(window);
    }

    // Runs the main window's load handler, as the program's main function does.
    void Start() {
        window.Form_Load();
        QApplication::processEvents();
    }

    // The "Nothing to do for:" lines of the program log: the steps whose part is missing.
    std::set<std::string> MissingParts() const {
        std::set<std::string> missing;
        // Each "Nothing to do for: " mark gives the rest of its line. For "Nothing to do for:
        // Foo\r\n" that is "Foo"; the set keeps a part named twice only once.
        const std::string log = world.Log();
        const std::string_view mark = "Nothing to do for: ";
        // The next search starts one past the last mark, so each mark is read once.
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            // When the last mark has no line end, find_first_of gives npos, and substr then takes
            // everything up to the end of the log.
            missing.insert(log.substr(start, log.find_first_of("\r\n", start) - start));
        }
        return missing;
    }
};

std::vector<std::string> Entries(const QComboBox* box) {
    std::vector<std::string> entries;
    for (int i = 0; i < box->count(); ++i) entries.push_back(box->itemText(i).toStdString());
    return entries;
}

std::vector<std::string> Rows(const QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

// The widget counts as inside itself; the walk ends at the top-level widget, and a null widget
// gives false.
bool IsInside(const QWidget* widget, const QWidget* container) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == container) return true;
    return false;
}

TEST(TavrelApp, StartsWithEveryTabFilledFromTheFolder) {
    AppWorld app;
    app.Start();
    ASSERT_TRUE(app.window.isVisible());
    // When this fails, the first message shown is printed with it.
    EXPECT_TRUE(app.world.ui.shown.empty()) << app.world.ui.Messages().front();

    // Every part that start-up calls is there.
    EXPECT_THAT(app.MissingParts(), ::testing::IsEmpty());

    // Script: script.txt in the editor, named in the caption.
    EXPECT_THAT(app.parts.Script->Text_Script->toPlainText().toStdString(), HasSubstr("File= 1,FRENCH.TXT"));
    EXPECT_THAT(app.window.windowTitle().toStdString(), HasSubstr("script.txt"));
    // Right after loading, the script editor's undo count stands at 1.
    EXPECT_EQ(app.parts.Script->Model().Undo().Count, 1);

    // Plugins: the plug-in of the program folder, in the Plugins frame.
    EXPECT_THAT(Entries(app.parts.Plugins->Combo_PluginNow), ElementsAre("plugin_alpha"));
    EXPECT_TRUE(IsInside(app.parts.Plugins, app.window.Frame_Plugins));
    // Selecting the plug-in fills the short-info label from the NAME line of plugin_alpha.btn.
    ASSERT_TRUE(app.parts.Plugins->SelectPluginEntry(0));
    EXPECT_EQ(app.parts.Plugins->Label_Plugin_ShortInfo->text(), "Alpha triggers");

    // Reference: the ten categories; the folder's objects and sounds make rows.
    ReferenceTab& reference = *app.parts.Reference;
    EXPECT_EQ(reference.Combo_ShowReference->count(), 10);
    // Category 0 lists the folder's objects and category 1 its sounds.
    ASSERT_TRUE(reference.ChooseCategory(0));
    EXPECT_THAT(Rows(reference.List_Reference), Contains(HasSubstr("BAT")));
    ASSERT_TRUE(reference.ChooseCategory(1));
    EXPECT_THAT(Rows(reference.List_Reference), Contains(HasSubstr("LARA_FEET")));

    // Strings: the script's languages; the first is shown.
    StringsTab& strings = *app.parts.Strings;
    ASSERT_EQ(strings.LanguagePaths().size(), 2u);
    EXPECT_THAT(strings.LanguagePaths()[1], HasSubstr("FRENCH.TXT"));
    // The Strings tab reads the shown language only when it is shown, so it is selected before its
    // rows are checked.
    ASSERT_TRUE(app.window.SelectTab("STRINGS_TAG"));
    EXPECT_THAT(Rows(strings.List_Stringhe), Contains(HasSubstr("Hello")));

    // Settings: the UI languages.
    auto* languages = qobject_cast<QComboBox*>(app.window.Control("Combo_ListLingueTavrel"));
    ASSERT_NE(languages, nullptr);
    EXPECT_THAT(Entries(languages), Contains("English"));

    // The build commands stand in the editor's command row.
    EXPECT_TRUE(IsInside(app.window.Control("Pul_CompilaScript"), app.parts.Script->Frame_ComandiScript));

    // Saves a picture of each tab as it was started.
    SaveTabPictures(app.window, "tavrel_app_");
}

TEST(TavrelApp, SwitchingTheFolderShowsTheNewFoldersData) {
    AppWorld app;
    // trle2's objects.h lists WOLF but not BAT, and its script has a single language. So each
    // check below tells the two folders apart.
    app.world.MakeTrleFolder("trle2");
    app.world.dir.Write("trle2/objects.h", "enum object_types { LARA, WOLF, NUMBER_OBJECTS };\r\n");
    app.world.dir.Write("trle2/script/script.txt", "[Language]\r\nFile= 0,ENGLISH.TXT\r\n");
    app.world.dir.Write("trle2/script/english.txt", "[Strings]\r\nGood morning\r\n");
    // Both folders are listed, so index 1 of the folder box is trle2.
    app.world.WriteSettings({app.world.trle, app.world.dir / "trle2"});
    app.Start();
    ReferenceTab& reference = *app.parts.Reference;
    ASSERT_TRUE(reference.ChooseCategory(0));
    ASSERT_THAT(Rows(reference.List_Reference), Contains(HasSubstr("BAT")));

    auto* folders = qobject_cast<QComboBox*>(app.window.Control("Combo_DirTrle"));
    ASSERT_NE(folders, nullptr);
    // Taking the second entry goes through the same handler as a user's choice.
    ASSERT_TRUE(SelectListIndex(folders, 1));
    EXPECT_EQ(State().LoadedTrleFolder, app.world.dir / "trle2");
    // The Reference tab stays on the category it showed; only its rows change.
    EXPECT_EQ(reference.ReferenceCategory(), 0);
    EXPECT_THAT(Rows(reference.List_Reference), Contains(HasSubstr("WOLF")));
    EXPECT_THAT(Rows(reference.List_Reference), Not(Contains(HasSubstr("BAT"))));
    // The Strings tab reads the shown language when it is shown.
    ASSERT_TRUE(app.window.SelectTab("STRINGS_TAG"));
    EXPECT_THAT(Rows(app.parts.Strings->List_Stringhe), Contains(HasSubstr("Good morning")));
}

TEST(TavrelApp, ReloadStartsOverFromTheFiles) {
    AppWorld app;
    app.Start();
    // Rewritten after start-up with a single language, so the Strings tab must show one path if
    // the reload read the files again.
    app.world.dir.Write("trle/script/script.txt",
                        "[Options]\r\nFlyCheat= ENABLED\r\n\r\n[Language]\r\nFile= 0,ENGLISH.TXT\r\n");
    // Yes answers the reload's question.
    app.world.ui.messageAnswers = {platform::MsgResult::Yes};
    app.parts.Script->Pul_Reload_Click();
    EXPECT_TRUE(app.window.isVisible());
    EXPECT_THAT(app.parts.Script->Text_Script->toPlainText().toStdString(), HasSubstr("FlyCheat"));
    EXPECT_EQ(app.parts.Strings->LanguagePaths().size(), 1u);
    // As after start-up, the undo count is back to 1.
    EXPECT_EQ(app.parts.Script->Model().Undo().Count, 1);
    EXPECT_EQ(app.parts.Reference->Combo_ShowReference->count(), 10);
}

TEST(TavrelApp, TheToolsTabConvertsTheLanguageFilesOfTheStringsTab) {
    AppWorld app;
    app.Start();
    auto* convert = qobject_cast<QAbstractButton*>(app.window.Control("Pul_ConvertiText"));
    ASSERT_NE(convert, nullptr);
    ASSERT_TRUE(convert->isEnabled());
    // Extra strings too; then each language file is offered: the first is skipped, the second
    // ends the conversion.
    app.world.ui.messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::No,
                                   platform::MsgResult::Cancel};
    convert->click();
    const std::vector<std::string> asked = app.world.ui.Messages();
    // The first question is about the extra strings; then one per language file in the script's
    // order.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_THAT(asked[1], HasSubstr("ENGLISH"));
    EXPECT_THAT(asked[2], HasSubstr("FRENCH"));
}

TEST(TavrelApp, ACommandLineBuildOfTheSampleWritesItsFilesAndEnds) {
    // The user works on another folder; the command line names the sample's script.
    AppWorld app;
    // The sample is copied under its own folder, so what the build writes can be told apart from
    // the user's trle folder.
    const std::string project = app.world.dir / "project";
    std::filesystem::copy(std::string(SUITE_SOURCE_DIR) + "/data/sample_trle", project,
                          std::filesystem::copy_options::recursive);
    // The script path is quoted as one argument, followed by -NoWait and -Log.
    State().CommandLine = "\"" + project + "/script/script.txt\" -NoWait -Log";
    int ended = 0;
    QEventLoop running;
    // Counts the ends and stops the local loop, so the wait below ends as soon as the program
    // does.
    QObject::connect(&app.window, &Principale::ProgramEnded, [&ended, &running] {
        ++ended;
        running.quit();
    });
    app.Start();
    // A command-line start does not show the main window.
    EXPECT_FALSE(app.window.isVisible());
    // The build starts from its timer once the start-up is over; a program that never ends fails
    // the test instead of hanging it.
    QTimer::singleShot(60000, &running, &QEventLoop::quit);
    // Start may already have ended the program; only otherwise does the test wait, for at most the
    // 60 seconds set above.
    if (ended == 0) running.exec();
    ASSERT_EQ(ended, 1);
    EXPECT_TRUE(app.world.ui.shown.empty()) << app.world.ui.Messages().front();
    EXPECT_TRUE(app.world.dir.Exists("project/script.dat"));
    EXPECT_TRUE(app.world.dir.Exists("project/ENGLISH.dat"));
    EXPECT_THAT(app.world.dir.Read("project/LastCompilerLog.txt"), HasSubstr("COMPILATION COMPLETED"));
    // Nothing is built in the folder the user works on.
    EXPECT_FALSE(app.world.dir.Exists("trle/script.dat"));
    // The remembered current folder is still the user's, not the command line's project.
    EXPECT_EQ(app.world.ReadSettings().CurrentTrleFolder.Value(), app.world.trle);
}

// The captions of the tab widgets: the same UI texts as the window's own controls.
TEST(TavrelApp, EveryCaptionOfTheTabsComesFromTheTextTable) {
    AppWorld app;
    app.Start();
    using Kind = MainWindowText::Kind;
    // The window's own table of controls and text numbers, with the tab widgets' controls appended
    // below.
    std::vector<MainWindowText> texts(MainWindowTexts().begin(), MainWindowTexts().end());
    const MainWindowText tabTexts[] = {
        {"Pul_SearchScript", 126},
        {"Pul_Replace", 637},
        {"Check_All", 638},
        {"Pul_Undo", 146},
        {"Pul_SaveScript", 147},
        {"Pul_Reload", 149},
        {"Label_MarkBook", 536},
        {"Pul_Mark_metti", 537, Kind::ToolTip},
        {"Pul_Mark_Dopo", 538, Kind::ToolTip},
        {"Pul_Mark_Cancella", 539, Kind::ToolTip},
        {"Label1", 141},
        {"Label2", 142},
        {"Pul_Find_String", 126},
        {"Pul_CopyIndexString", 135},
        {"Pul_OutputStirnggs", 128},
        {"Pul_CreaBinaryString", 580},
        {"Pul_RilocaQVStrings", 663},
        {"Pul_UpdateString", 136},
        {"Pul_AppendNewString", 137},
        {"Pul_DeleteString", 138},
        {"Label24", 140},
        {"Label_Show", 125},
        {"Pul_FindReference", 126},
        {"Pul_SoundPreview", 127},
        {"Pul_OutputListReference", 128},
        {"Pul_CopyIdReference", 129},
        {"Pul_CopyNameReference", 130},
        {"Pul_EspandeInfoRef", 131},
        {"Check_SearchInDescription", 627},
    };
    texts.insert(texts.end(), std::begin(tabTexts), std::end(tabTexts));
    for (const MainWindowText& entry : texts) {
        QWidget* control = app.window.Control(entry.name);
        ASSERT_NE(control, nullptr) << entry.name;
        // Compared without surrounding spaces on either side.
        EXPECT_EQ(ShownText(control, entry.kind).trimmed(), DisplayText(entry.number).trimmed())
            << entry.name;
        // Each number must name a real text, not the table's error marker.
        EXPECT_FALSE(DisplayText(entry.number).contains("INTERNAL ERROR")) << entry.name;
    }
    // The Open button names the text file of the selected string; its caption begins with its text.
    EXPECT_TRUE(
        ShownText(app.window.Control("Pul_ApriStringaEsterna"), Kind::Caption).startsWith(DisplayText(139)));
    // The third tab's caption also comes from the table.
    EXPECT_EQ(app.window.TabStrip1->tabText(2), DisplayText(438));
}

TEST(TavrelApp, TheStretchingTabsGiveTheRoomToTheirListAndEditor) {
    AppWorld app;
    app.Start();
    // A first size; the later one is 100 pixels larger each way.
    app.window.resize(1200, 700);
    ASSERT_TRUE(app.window.SelectTab("REFERENCE_TAG"));
    QApplication::processEvents();
    ReferenceTab& reference = *app.parts.Reference;
    const QSize list = reference.List_Reference->size();
    app.window.resize(1300, 800);
    QApplication::processEvents();
    // All 100 pixels of width and height go to the list, none to the strip or the description.
    EXPECT_EQ(reference.List_Reference->size(), list + QSize(100, 100));
    // The strip and the description stay under the list, in their order.
    EXPECT_GE(reference.Frame_ComandiReference->y(), reference.List_Reference->geometry().bottom());
    EXPECT_GE(reference.Text_InfoReference->mapTo(&reference, QPoint(0, 0)).y(),
              reference.Frame_ComandiReference->geometry().bottom());

    ASSERT_TRUE(app.window.SelectTab("SCRIPT_TAG"));
    QApplication::processEvents();
    // Measured at 1300 x 800, the size set for the Reference check.
    const QSize editor = app.parts.Script->Text_Script->size();
    app.window.resize(1400, 900);
    QApplication::processEvents();
    // Only the height is checked: the editor takes all 100 extra pixels of height.
    EXPECT_EQ(app.parts.Script->Text_Script->height(), editor.height() + 100);

    ASSERT_TRUE(app.window.SelectTab("STRINGS_TAG"));
    QApplication::processEvents();
    // Measured at 1400 x 900; going back to 1300 x 800 must take exactly 100 each way from the
    // list.
    const QSize strings = app.parts.Strings->List_Stringhe->size();
    app.window.resize(1300, 800);
    QApplication::processEvents();
    EXPECT_EQ(app.parts.Strings->List_Stringhe->size(), strings - QSize(100, 100));
}

} // namespace

TEST(TavrelApp, TheWadToolButtonsOpenOneWindowEachSetUpOnEveryPress) {
    AppWorld app;
    app.Start();
    app.window.show();
    // Both buttons must be usable before they are pressed.
    for (const char* name : {"Pul_SearchAnimazioni", "Pul_AnimationEditor"}) {
        SCOPED_TRACE(name);
        auto* button = qobject_cast<QAbstractButton*>(app.window.Control(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
    }
    // Counts only windows parented directly to the main window, which is where the tool windows
    // are made.
    const auto windowsNamed = [&](const char* name) {
        return app.window.findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly).size();
    };
    // Without a remembered wad the watcher's first view asks for one: cancelled here.
    for (int press = 0; press < 2; ++press) {
        qobject_cast<QAbstractButton*>(app.window.Control("Pul_SearchAnimazioni"))->click();
        qobject_cast<QAbstractButton*>(app.window.Control("Pul_AnimationEditor"))->click();
    }
    EXPECT_EQ(windowsNamed("Dialog_AnimazioniWad"), 1);
    EXPECT_EQ(windowsNamed("Dialog_AnimEditor"), 1);
    QWidget* watcher = app.window.findChild<QWidget*>("Dialog_AnimazioniWad");
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->isVisible());
    int opens = 0;
    for (const auto& shown : app.world.ui.shown)
        opens += shown.kind == "open" && shown.text == "Select wad file";
    // One open box per press, so the second press set the watcher up again rather than only
    // raising it.
    EXPECT_EQ(opens, 2) << "set up on each press";
    watcher->close();
    app.window.findChild<QWidget*>("Dialog_AnimEditor")->close();
}

TEST(TavrelApp, TheSpriteToolButtonsOpenOneWindowEach) {
    AppWorld app;
    app.Start();
    app.window.show();
    for (const char* name : {"Pul_FormattaSprite", "Pul_EditSprite", "Pul_IconaPusher"}) {
        SCOPED_TRACE(name);
        auto* button = qobject_cast<QAbstractButton*>(app.window.Control(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        button->click();
        // A second press must raise the same window, not make another.
        button->click();
    }
    for (const char* name : {"Dialog_Sprite", "Dialog_EditorSprite", "Dialog_Icona"}) {
        SCOPED_TRACE(name);
        const auto windows = app.window.findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly);
        ASSERT_EQ(windows.size(), 1);
        EXPECT_TRUE(windows[0]->isVisible());
        windows[0]->close();
    }
}

TEST(TavrelApp, TheFontEditorOpensOnlyWithAReadableDefaultBlock) {
    AppWorld app;
    app.Start();
    app.window.show();
    auto* button = qobject_cast<QAbstractButton*>(app.window.Control("Pul_ShowFontEditor"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    const auto editor = [&] {
        return app.window.findChild<QWidget*>("Dialog_FontEditor", Qt::FindDirectChildrenOnly);
    };
    // The font list shipped with the program.
    const std::string shipped = ReadFile(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin");
    std::string damaged = shipped;
    // One byte changed, so the file is the right size but not the shipped one.
    damaged[20] = char(damaged[20] + 1);
    struct Case {
        const char* name;
        const char* file; // nullptr: no setfont.bin
        bool opens;
    };
    // The cases run in this order because files are only written, never removed. "missing" comes
    // first, before any setfont.bin exists, since AppWorld writes none.
    for (const auto& [name, file, opens] :
         {Case{"missing", nullptr, false}, Case{"damaged", damaged.c_str(), false},
          Case{"shipped", shipped.c_str(), true}}) {
        SCOPED_TRACE(name);
        // Built from the pointer with the shipped length, so zero bytes inside the file are kept;
        // a plain c_str() copy would stop at the first one.
        if (file) app.world.dir.Write("program/setfont.bin", std::string(file, shipped.size()));
        app.world.ui.shown.clear();
        button->click();
        // A window that was not shown is unloaded at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(editor() && editor()->isVisible(), opens);
        // No window at all, not merely a hidden one, when the font list is refused.
        EXPECT_EQ(editor() != nullptr, opens);
        EXPECT_EQ(app.world.ui.ShowedMessageContaining("Internal error: cann't locate the font list"),
                  !opens);
    }
    // The last case opened the editor, so there is one to close.
    editor()->close();
}

namespace {

// The tool window of that name while it is open (not one whose Quit is still to be carried out).
QWidget* OpenToolWindowNamed(const Principale& main, const char* name) {
    for (QWidget* window : main.findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly))
        if (window->isVisible() && window->testAttribute(Qt::WA_DeleteOnClose)) return window;
    return nullptr;
}

// A Tavrel whose tools can all open: the shipped font list and an encoder utility.
struct ToolsWorld : AppWorld {
    ToolsWorld() {
        // Both the shipped font list and an executable encoder are needed before Start, for the
        // font editor and the encode window to open.
        world.dir.Write("program/setfont.bin", ReadFile(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin"));
        // Write returns the file's path; 0755 makes the shell stub executable.
        chmod(world.dir.Write("program/wm8eutil", "#!/bin/sh\n").c_str(), 0755);
        Start();
        window.show();
    }
    // Presses the button and gives back the window it left open, or null.
    QWidget* Open(const char* button, const char* name) {
        qobject_cast<QAbstractButton*>(window.Control(button))->click();
        return OpenToolWindowNamed(window, name);
    }
};

} // namespace

TEST(TavrelApp, QuitUnloadsEveryToolWindowAndTheNextOpeningStartsAfresh) {
    ToolsWorld app;
    const struct {
        const char* button;
        const char* window;
        const char* quit; // "": the close box
    } tools[] = {
        {"Pul_Fast3d", "Dialog_Fast3d", "Pul_Quit"},
        {"Pul_WmvEncoder", "Dialog_Encode", "Pul_Close"},
        {"Pul_FormattaSprite", "Dialog_Sprite", "Pul_Cancel"},
        {"Pul_EditSprite", "Dialog_EditorSprite", "Pul_Chiudi"},
        {"Pul_IconaPusher", "Dialog_Icona", "Pul_Cancel"},
        {"Pul_ShowFontEditor", "Dialog_FontEditor", "Pul_Annulla"},
        {"Pul_SearchAnimazioni", "Dialog_AnimazioniWad", ""},
        {"Pul_AnimationEditor", "Dialog_AnimEditor", "Pul_Cancel"},
        {"Pul_OcbCalculator", "Dialog_OCB_Calculator", "Pul_Quit"},
    };
    // Each tool is marked, quit, deleted, and opened again.
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.window);
        // A QPointer, so it turns null once the window is deleted.
        QPointer<QWidget> first = app.Open(tool.button, tool.window);
        ASSERT_NE(first, nullptr);
        // A dynamic property that only this object carries; a fresh window will not have it.
        first->setProperty("changedByTheUser", true);
        // An empty quit name means the close box is used.
        if (*tool.quit) {
            auto* quit = first->findChild<QAbstractButton*>(tool.quit);
            ASSERT_NE(quit, nullptr);
            quit->click();
        } else {
            first->close();
        }
        // Runs the pending deferred deletions, so a quit window is really gone before the pointer
        // is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(first, nullptr) << "unloaded by its Quit";
        QWidget* again = app.Open(tool.button, tool.window);
        ASSERT_NE(again, nullptr);
        // The property is missing, so the window opened again is a new object.
        EXPECT_FALSE(again->property("changedByTheUser").isValid());
        again->close();
    }

    // What Fast 3D showed of its last files is gone with it.
    auto* fast3d = qobject_cast<Dialog_Fast3d*>(app.Open("Pul_Fast3d", "Dialog_Fast3d"));
    ASSERT_NE(fast3d, nullptr);
    // Texts that a fresh window would not show.
    fast3d->Label_DXF_File->setText("old.dxf");
    fast3d->Label_Dxf_Esterno->setText("second.dxf");
    fast3d->Pul_Quit_Click();
    fast3d = qobject_cast<Dialog_Fast3d*>(app.Open("Pul_Fast3d", "Dialog_Fast3d"));
    ASSERT_NE(fast3d, nullptr);
    // A window made directly and set up as it opens gives the texts a fresh Fast 3D shows.
    Dialog_Fast3d design;
    design.ImpostaValori();
    EXPECT_EQ(fast3d->Label_DXF_File->text(), design.Label_DXF_File->text());
    EXPECT_EQ(fast3d->Label_Dxf_Esterno->text(), design.Label_Dxf_Esterno->text());
    fast3d->close();
}

TEST(TavrelApp, ClosingTheMainWindowFirstAsksEveryOpenToolWindowWithUnsavedWork) {
    using platform::MsgResult;
    // Each entry holds the button and the window, a change that leaves work unsaved and returns
    // the question it raises, the answer that stays, and the answer that gives the work up.
    const UnsavedTool tools[] = {
        {"Pul_EditSprite", "Dialog_EditorSprite", ImportASpriteTexture, MsgResult::No, MsgResult::Yes},
        {"Pul_ShowFontEditor", "Dialog_FontEditor", ChooseAFontLayout, MsgResult::No, MsgResult::Yes},
        {"Pul_AnimationEditor", "Dialog_AnimEditor", EditAnAnimation, MsgResult::Cancel, MsgResult::No},
    };
    for (const UnsavedTool& tool : tools) {
        SCOPED_TRACE(tool.window);
        ToolsWorld app;
        int ended = 0;
        QObject::connect(&app.window, &Principale::ProgramEnded, [&ended] { ++ended; });
        QWidget* editor = app.Open(tool.button, tool.window);
        ASSERT_NE(editor, nullptr);
        // The text the window must ask, and nothing else.
        const std::string question = tool.change(app.world, editor);

        // The close box and Escape ask as Quit does.
        for (const auto& closeBy : std::vector<std::function<void()>>{
                 [editor] { editor->close(); }, [editor] { qobject_cast<QDialog*>(editor)->reject(); }}) {
            app.world.ui.shown.clear();
            app.world.ui.messageAnswers = {tool.stay};
            closeBy();
            EXPECT_EQ(app.world.ui.Messages(), std::vector<std::string>{question});
            EXPECT_TRUE(editor->isVisible());
        }

        app.world.ui.shown.clear();
        app.world.ui.messageAnswers = {tool.stay};
        // Staying calls off the main window's close: no end, and both windows stay shown.
        EXPECT_FALSE(app.window.close());
        EXPECT_EQ(app.world.ui.Messages(), std::vector<std::string>{question});
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(app.window.isVisible());
        EXPECT_TRUE(editor->isVisible());

        app.world.ui.shown.clear();
        app.world.ui.messageAnswers = {tool.leave};
        // Giving the work up lets the close go through, with the same single question.
        EXPECT_TRUE(app.window.close());
        EXPECT_EQ(app.world.ui.Messages(), std::vector<std::string>{question});
        EXPECT_EQ(ended, 1);
    }
    // Nothing unsaved: nothing is asked.
    ToolsWorld app;
    for (const UnsavedTool& tool : tools) ASSERT_NE(app.Open(tool.button, tool.window), nullptr);
    app.world.ui.shown.clear();
    EXPECT_TRUE(app.window.close());
    EXPECT_TRUE(app.world.ui.Messages().empty());
}

TEST(TavrelApp, AClosingCalledOffByALaterToolWindowGivesNoWorkUp) {
    using platform::MsgResult;
    ToolsWorld app;
    int ended = 0;
    QObject::connect(&app.window, &Principale::ProgramEnded, [&ended] { ++ended; });
    const UnsavedTool tools[] = {
        {"Pul_EditSprite", "Dialog_EditorSprite", ImportASpriteTexture, MsgResult::No, MsgResult::Yes},
        {"Pul_AnimationEditor", "Dialog_AnimEditor", EditAnAnimation, MsgResult::Cancel, MsgResult::No},
    };
    // Maps each question text to the tool that asks it, so the answer function can tell the
    // windows apart whichever asks first.
    std::map<std::string, const UnsavedTool*> toolAsking;
    std::map<const UnsavedTool*, QWidget*> windowOf;
    for (const UnsavedTool& tool : tools) {
        QWidget* window = app.Open(tool.button, tool.window);
        ASSERT_NE(window, nullptr);
        toolAsking[tool.change(app.world, window)] = &tool;
        windowOf[&tool] = window;
    }
    // The wad as it was before any change, to prove later that nothing was written.
    const std::string wad = app.world.dir.Read("trle/graphics/wads/tut1.wad");
    AnsweringUi ui;
    const auto asking = [&](const std::string& question) {
        const auto found = toolAsking.find(question);
        // A question from neither tool gives null, and is answered Cancel below.
        return found == toolAsking.end() ? nullptr : found->second;
    };

    // Whichever window is asked first gives its work up; the second calls the close off.
    ui.answer = [&](const std::string& question, int before) {
        const UnsavedTool* tool = asking(question);
        // before counts the questions already asked. At 0 the first window gives its work up; the
        // second window is told to stay, which stops the close.
        return tool == nullptr ? MsgResult::Cancel : before == 0 ? tool->leave : tool->stay;
    };
    EXPECT_FALSE(app.window.close());
    // Both windows were asked.
    EXPECT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ended, 0);

    // Both still hold their work: each asks again, and staying keeps it.
    for (const UnsavedTool& tool : tools) {
        SCOPED_TRACE(tool.window);
        ui.shown.clear();
        // From here each window's own close is answered so that it stays.
        ui.answer = [&](const std::string& question, int) {
            const UnsavedTool* t = asking(question);
            return t == nullptr ? MsgResult::Cancel : t->stay;
        };
        windowOf[&tool]->close();
        ASSERT_EQ(ui.Messages().size(), 1u);
        // The question came from this window.
        EXPECT_EQ(asking(ui.Messages()[0]), &tool);
        EXPECT_TRUE(windowOf[&tool]->isVisible());
    }
    // The shared state still holds both windows' unsaved changes, so the earlier give-up was not
    // carried out.
    EXPECT_TRUE(State().View.Unsaved);
    EXPECT_TRUE(State().MainWad.AnimationsChanged);

    // Given up for good when the program really closes: nothing written.
    ui.shown.clear();
    ui.answer = [&](const std::string& question, int) {
        const UnsavedTool* t = asking(question);
        return t == nullptr ? MsgResult::Cancel : t->leave;
    };
    // Both questions are now answered with giving up, so the program ends.
    EXPECT_TRUE(app.window.close());
    EXPECT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ended, 1);
    // The wad file is byte for byte what it was.
    EXPECT_EQ(app.world.dir.Read("trle/graphics/wads/tut1.wad"), wad);
}

// An end that leaves the user no choice (an end request, a restart) gives the tool windows'
// unsaved work up without questions whose answer could not be honoured.
TEST(TavrelApp, AnEndRequestClosesToolWindowsWithUnsavedWorkUnasked) {
    ToolsWorld app;
    int ended = 0;
    QObject::connect(&app.window, &Principale::ProgramEnded, [&ended] { ++ended; });
    for (const UnsavedTool& tool :
         {UnsavedTool{"Pul_EditSprite", "Dialog_EditorSprite", ImportASpriteTexture, {}, {}},
          UnsavedTool{"Pul_AnimationEditor", "Dialog_AnimEditor", EditAnAnimation, {}, {}}}) {
        QWidget* window = app.Open(tool.button, tool.window);
        ASSERT_NE(window, nullptr);
        tool.change(app.world, window);
    }
    app.world.ui.shown.clear();
    // Ends without asking either window, and leaves neither open.
    app.window.RequestEnd();
    EXPECT_TRUE(app.world.ui.Messages().empty());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(OpenToolWindowNamed(app.window, "Dialog_EditorSprite"), nullptr);
    EXPECT_EQ(OpenToolWindowNamed(app.window, "Dialog_AnimEditor"), nullptr);
}

// The sprite editor and the font editor share what they show; the changes one of them made are
// asked about by that window alone, however the other opened around them.
TEST(TavrelApp, TheSpriteAndFontEditorsEachAskOnceAboutTheirOwnChanges) {
    const UnsavedTool sprite{"Pul_EditSprite", "Dialog_EditorSprite", ImportASpriteTexture, {}, {}};
    const UnsavedTool font{"Pul_ShowFontEditor", "Dialog_FontEditor", ChooseAFontLayout, {}, {}};
    const struct {
        const char* name;
        const UnsavedTool& changed;
        const UnsavedTool& other;
        bool otherFirst; // the other window opens before the change, else after it
    } cases[] = {
        {"the font editor opens after an import", sprite, font, false},
        {"the sprite editor opens after a layout change", font, sprite, false},
        {"an import with the font editor open", sprite, font, true},
        {"a layout change with the sprite editor open", font, sprite, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolsWorld app;
        // QPointer, so a window deleted on closing shows up as null rather than dangling.
        QPointer<QWidget> other = c.otherFirst ? app.Open(c.other.button, c.other.window) : nullptr;
        QPointer<QWidget> changed = app.Open(c.changed.button, c.changed.window);
        ASSERT_NE(changed, nullptr);
        const std::string question = c.changed.change(app.world, changed);
        // In the cases where the other window opens after the change, it is opened here.
        if (!c.otherFirst) other = app.Open(c.other.button, c.other.window);
        ASSERT_NE(other, nullptr);

        if (!c.otherFirst) {
            // The other window has nothing of its own to lose: it closes without a question, and
            // opening it once more changes nothing either.
            app.world.ui.shown.clear();
            app.world.ui.messageAnswers = {platform::MsgResult::No};
            // close() returns true: the window closed without a question.
            EXPECT_TRUE(other->close());
            EXPECT_TRUE(app.world.ui.Messages().empty());
            other = app.Open(c.other.button, c.other.window);
        }

        app.world.ui.shown.clear();
        // Two answers are given, so a second, wrong question would still be answered and would
        // show up in the message list.
        app.world.ui.messageAnswers = {platform::MsgResult::No, platform::MsgResult::No};
        // No to the changed window's question stops the close, with that single question asked.
        EXPECT_FALSE(app.window.close());
        EXPECT_EQ(app.world.ui.Messages(), std::vector<std::string>{question});
        EXPECT_TRUE(changed->isVisible());

        app.world.ui.shown.clear();
        // Yes gives the work up, and the close goes through with the same single question.
        app.world.ui.messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::Yes};
        EXPECT_TRUE(app.window.close());
        EXPECT_EQ(app.world.ui.Messages(), std::vector<std::string>{question});
    }
}
