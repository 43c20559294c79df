/*
 * Tests the main window's start-up and the helpers it relies on. They cover Form_Load on a
 * prepared test folder, the order of the log banners and the text shown on each control. They also
 * cover tab frames and resizing, the ways a start ends (no folder, a bad constants file, a folder
 * that cannot be loaded), command-line builds, and parsing of command lines and OCB text. Each
 * test builds a FrameWorld for its files and scripted dialog answers, then a Principale, usually
 * through Started, which counts ProgramEnded. Results are read back through State(), the world's
 * log and UI records, and the settings file written on close.
 */
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/startup.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using frame_testing::FrameWorld;
using frame_testing::SaveTabPictures;
using frame_testing::ShownText;
using ::testing::HasSubstr;

namespace {

// Counts matches of part in text, overlapping ones included, because each search restarts one
// character after the last match start; for example "aaa" holds "aa" twice. The tests use it to
// prove "Terminate program" is logged once.
size_t Count(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A main window whose end is counted.
struct Started {
    Principale window;
    int ended = 0;
    Started() {
        // The connection is made before any test calls Form_Load, because a start that fails emits
        // ProgramEnded from inside Form_Load itself.
        QObject::connect(&window, &Principale::ProgramEnded, [this] { ++ended; });
    }
};

// A full interactive start: with a current project the window shows, no message box appears, the
// log banners come in order and the temp folders appear in the TRLE folder. The script is opened
// once through the hook, and closing writes the settings file at kSettingsFileSize bytes with the
// folder as current.
TEST(TavrelStart, StartsOnAFolderShowsEveryTextAndSavesOnClose) {
    FrameWorld world;
    world.MakeCurrentProject();
    std::vector<std::string> opened;
    // The hook collects each path the start asks to open, so the test can check that exactly one
    // script was opened.
    State().Hooks.OpenScriptFile = [&opened](const std::string& path) { opened.push_back(path); };

    Started s;
    s.window.Form_Load();
    QApplication::processEvents();
    ASSERT_TRUE(s.window.isVisible());
    EXPECT_EQ(s.ended, 0);
    // The streamed message is only built when the check fails, that is when shown is not empty, so
    // front() is never reached on an empty list.
    EXPECT_TRUE(world.ui.shown.empty()) << world.ui.Messages().front();

    // The banners, in their order.
    const std::string log = world.Log();
    // Each search starts where the previous banner was found, so a banner logged out of order is
    // not found. The position is not moved past the match.
    size_t at = 0;
    for (std::string_view banner :
         {"INIZIALIZZA VALORI E VETTORI GLOBALI", "CARICARE PREFERENZE", "SE COMPILA DA LINEA COMANDI",
          "INIZIALIZZA PER ENCODER WMV", "IMPOSTAZIONE CARTELLA TRLE", "IMPOSTAZIONE CARTELLE TEMP TRLE",
          "INIZIALIZZA PLUGINS", "DECOMPRIME FILE .RAR", "SPOSTA help_ButtonsWindow.txt",
          "Initialise global arrays", "Day from last update check: 0"}) {
        const size_t found = log.find(banner, at);
        ASSERT_NE(found, std::string::npos) << banner << "\n" << log;
        at = found;
    }
    EXPECT_TRUE(world.dir.Exists("trle/Temp_Files"));
    EXPECT_TRUE(world.dir.Exists("trle/TEMP_LOGs"));
    EXPECT_EQ(State().LoadedTrleFolder, world.trle);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_THAT(opened[0], HasSubstr("script.txt"));
    EXPECT_EQ(GetObjectSlotName(1), "BAT");
    EXPECT_GT(State().NewCommands.Commands.size(), 0u);

    // Every caption and tool tip of the window comes from the text table; the Plugins tab's
    // controls come with its own content.
    for (const MainWindowText& entry : MainWindowTexts()) {
        QWidget* control = s.window.Control(entry.name);
        const std::string name = entry.name;
        if (name == "Label_CurrentPlugin" || name.starts_with("Pul_Plu") || name == "Pul_PuginAggiungiNuovo")
            continue;
        ASSERT_NE(control, nullptr) << entry.name;
        QString expected = DisplayText(entry.number);
        // CaptionWithDots entries show their table text followed by " [...]", so the expected
        // string gets the same suffix before comparing.
        if (entry.kind == MainWindowText::Kind::CaptionWithDots) expected += " [...]";
        EXPECT_EQ(ShownText(control, entry.kind), expected) << entry.name;
        // An "INTERNAL ERROR" text would mean the entry's number is empty or outside the text
        // table, as the GetUiText cases in ui_texts_test show.
        EXPECT_FALSE(expected.contains("INTERNAL ERROR")) << entry.name;
    }
    EXPECT_EQ(s.window.TabStrip1->tabText(0), DisplayText(436));
    EXPECT_EQ(s.window.TabStrip1->tabText(4), DisplayText(609));
    SaveTabPictures(s.window, "tavrel_");

    // Closing emits ProgramEnded once and saves the notify database, the old update list and the
    // settings file.
    s.window.close();
    EXPECT_EQ(s.ended, 1);
    EXPECT_TRUE(world.dir.Exists("program/notifydb.bin"));
    EXPECT_TRUE(world.dir.Exists("program/old_updates.txt"));
    ASSERT_TRUE(world.dir.Exists("program/tavrel_settings.bin"));
    EXPECT_EQ(world.dir.Read("program/tavrel_settings.bin").size(), kSettingsFileSize);
    EXPECT_EQ(world.ReadSettings().CurrentTrleFolder.Value(), world.trle);
}

TEST(TavrelStart, SwitchingTabsShowsOneFrameAndTheStretchingTabsFollowTheWindow) {
    FrameWorld world;
    Principale window;
    window.resize(1200, 700);
    window.show();
    // The lower-case tag selects the frame later looked up as "REFERENCE_TAG", so tags match in
    // either letter case.
    ASSERT_TRUE(window.SelectTab("reference_tag"));
    QApplication::processEvents();
    // Only the selected tab's frame may be visible; tags that have no frame are skipped.
    for (std::string_view tag : TabTagList) {
        if (QWidget* frame = window.FrameOfTag(tag)) {
            EXPECT_EQ(frame->isVisible(), tag == "REFERENCE_TAG") << tag;
        }
    }
    // A tab's content fills its frame and gets its texts with the window's.
    auto* content = new QListWidget;
    int texts = 0;
    // The callback passed with the content runs each time SetMainWindowTexts runs, counted once
    // below. An unknown tag makes HostTabContent return false.
    ASSERT_TRUE(window.HostTabContent("reference_tag", content, [&texts] { ++texts; }));
    // The refused widget is parented to the window so it is still deleted with it.
    EXPECT_FALSE(window.HostTabContent("NO_TAG", new QWidget(&window)));
    EXPECT_EQ(window.TabContent("REFERENCE_TAG"), content);
    window.SetMainWindowTexts();
    EXPECT_EQ(texts, 1);

    // The frame of a stretching tab follows the window one for one; what it holds fills it.
    const QSize frame = window.Frame_Reference->size();
    window.resize(1300, 800);
    QApplication::processEvents();
    // Growing the window by 100 by 100 grows the Reference frame by exactly 100 by 100, and the
    // hosted list keeps the frame's size.
    EXPECT_EQ(window.Frame_Reference->size(), frame + QSize(100, 100));
    EXPECT_EQ(content->size(), window.Frame_Reference->size());

    // A tab that does not stretch keeps its frame's size; a tiny window gives no negative size.
    window.SelectTab("TOOLS_TAG");
    const QSize tools = window.Frame_Tools->size();
    window.resize(1400, 900);
    QApplication::processEvents();
    // Frame_Tools keeps its size when the window grows by another 100 by 100, since the Tools tab
    // does not stretch.
    EXPECT_EQ(window.Frame_Tools->size(), tools);
    window.SelectTab("SCRIPT_TAG");
    window.resize(120, 90);
    QApplication::processEvents();
    EXPECT_GE(window.Frame_Script->height(), 0);
    EXPECT_GE(window.Frame_Script->width(), 0);
}

// The empty folder answer cancels the prompt. The start ends from inside Form_Load and unloads the
// window, and the later close neither emits ProgramEnded again nor logs a second "Terminate
// program". No settings file is written and the tables are never built.
TEST(TavrelStart, WithoutAFolderTheProgramEndsOnceAndWritesNoSettings) {
    FrameWorld world;
    world.ui.folderAnswers.push_back(""); // the user cancels the folder choice
    Started s;
    s.window.Form_Load();
    EXPECT_EQ(s.ended, 1);
    EXPECT_TRUE(s.window.Unloaded());
    EXPECT_TRUE(world.ui.ShowedMessageContaining("Please select now the TRLE folder you mean use"));
    EXPECT_TRUE(world.ui.ShowedMessageContaining("Tavrel cann't work without a TRLE folder"));
    s.window.close(); // a later close does not unload again
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(Count(world.Log(), "Terminate program"), 1u);
    EXPECT_FALSE(world.dir.Exists("program/tavrel_settings.bin"));
    EXPECT_FALSE(State().InitialisationDone) << "the tables were never built";
}

// The translation file names version Testish, and the matching LANG_Testish folder exists. Its
// constants section holds a line without ":", which is a fatal error during Form_Load.
TEST(TavrelStart, ABadConstantsFileEndsTheProgramOnce) {
    FrameWorld world;
    world.MakeCurrentProject();
    // A translation whose constants lines lack their ":" cannot be used.
    world.dir.Write("program/My_Velquin_Constants.txt",
                    "<START_CONFIGURATION>\r\nVersion=Testish\r\n<END>\r\n<START_CONSTANTS>\r\nNO COLON "
                    "HERE\r\n<END>\r\n");
    world.dir.MakeFolder("program/LANG_Testish");
    Started s;
    s.window.Form_Load();
    EXPECT_EQ(s.ended, 1);
    EXPECT_TRUE(world.ui.ShowedMessageContaining("Syntax error in 'my_Velquin_constants.txt' file"));
    EXPECT_EQ(State().LoadedTrleFolder, "") << "the folder's data is not loaded after a fatal error";
    EXPECT_EQ(Count(world.Log(), "Terminate program"), 1u);
    EXPECT_TRUE(world.dir.Exists("program/tavrel_settings.bin")) << "the settings are saved on the way out";
}

// The same broken start runs twice, once with the folder prompt cancelled and once answered with a
// good folder. Both cases must log "Terminate program" exactly once.
TEST(TavrelStart, AFolderWhoseDataCannotBeLoadedAsksForAnotherOrEnds) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another folder chosen" : "cancelled");
        FrameWorld world;
        world.MakeTrleFolder();
        world.MakeTrleFolder("good");
        world.MakeEngineFolder();
        // Removing sounds.txt makes the current folder's data fail to load, which leads to the
        // error messages and the folder prompt.
        std::filesystem::remove(world.dir / "trle/sound/LevelSFX Creator/sounds.txt");
        world.WriteSettings({world.trle});
        world.ui.folderAnswers.push_back(another ? world.dir / "good" : "");
        Started s;
        s.window.Form_Load();
        EXPECT_TRUE(world.ui.ShowedMessageContaining("ERROR: cann't find file: "));
        EXPECT_TRUE(world.ui.ShowedMessageContaining("cann't be loaded: missing file " + world.trle +
                                                     "/sound/LevelSFX Creator/sounds.txt"));
        // With another folder the window shows with that folder loaded, and closing saves it as
        // current. A cancel ends the program and hides the window.
        if (another) {
            EXPECT_EQ(s.ended, 0);
            EXPECT_TRUE(s.window.isVisible());
            EXPECT_EQ(State().LoadedTrleFolder, world.dir / "good");
            s.window.close();
            EXPECT_EQ(world.ReadSettings().CurrentTrleFolder.Value(), world.dir / "good");
        } else {
            EXPECT_EQ(s.ended, 1);
            EXPECT_FALSE(s.window.isVisible());
            EXPECT_TRUE(world.ui.ShowedMessageContaining("Tavrel cann't work without a TRLE folder"));
        }
        // In the cancelled case the one log line comes from the failed start; with another folder
        // it comes from the close.
        EXPECT_EQ(Count(world.Log(), "Terminate program"), 1u);
    }
}

// A quoted script path with -log and -NoWait makes a build start. The window stays hidden, the
// switches set the options, and the temp folder is the project itself.
TEST(TavrelStart, ACommandLineBuildReportsItsErrorsAndKeepsTheUsersFolder) {
    FrameWorld world;
    world.MakeTrleFolder();
    world.MakeTrleFolder("project");
    world.MakeEngineFolder();
    world.WriteSettings({world.trle});
    const std::string project = world.dir / "project";
    State().CommandLine = "\"" + project + "/script/script.txt\" -log -NoWait";
    std::string builtIn;
    // The hook records which folder was current while the build ran and reports 2 errors with the
    // last error text; the failure message repeats both.
    State().Hooks.RunBuild = [&builtIn] {
        builtIn = State().Settings.CurrentTrleFolder.Value();
        return BuildOutcome{2, "Unknown command: Frobnicate="};
    };
    Started s;
    s.window.Form_Load();
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_TRUE(State().Options.BuildMode);
    EXPECT_TRUE(State().Options.LogToFile);
    EXPECT_TRUE(State().Options.NoWait);
    EXPECT_FALSE(State().Options.NoMsgBox);
    EXPECT_EQ(State().TrleTempFolder, project) << "a build makes no folders in the project";
    // The end of a build arrives only through the event loop after Form_Load has returned. The
    // loop spins it in 20 ms steps, at most 100 times (about 2 s), until ProgramEnded is counted.
    for (int k = 0; k < 100 && s.ended == 0; ++k) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    ASSERT_EQ(s.ended, 1);
    EXPECT_EQ(builtIn, project);
    EXPECT_TRUE(world.ui.ShowedMessageContaining(
        "Failed the compiling, there are 2 errors\r\nLast error: \r\n\r\nUnknown command: Frobnicate="));
    // The build ran in the project folder, but the saved settings keep the user's own folder as
    // current.
    EXPECT_EQ(world.ReadSettings().CurrentTrleFolder.Value(), world.trle);
}

// Without a settings file, a build command line shows a message and drops build mode. The window
// then starts normally, taking its folder from the prompt and saving it as the only slot.
TEST(TavrelStart, ABuildWithoutSettingsBecomesAnInteractiveStart) {
    FrameWorld world;
    world.MakeTrleFolder();
    world.MakeEngineFolder();
    State().CommandLine = "\"" + world.trle + "/script/script.txt\"";
    world.ui.folderAnswers.push_back(world.trle);
    Started s;
    s.window.Form_Load();
    EXPECT_TRUE(world.ui.ShowedMessageContaining("You have to perform Tavrel in normal way at least once"));
    EXPECT_FALSE(State().Options.BuildMode);
    EXPECT_TRUE(s.window.isVisible());
    EXPECT_EQ(State().Settings.TrleFolderCount, 1);
    s.window.close();
    EXPECT_EQ(world.ReadSettings().TrleFolders[0].Value(), world.trle);
}

TEST(CommandLine, QuotesSwitchesAndTheBuildFolder) {
    struct Case {
        std::string_view text, between;
    };
    // Cases: without quotes the text is trimmed. With a single quote, the rest after it is taken
    // and trimmed. Between two quotes the spaces are kept as written.
    for (const Case& c : {Case{"-Log", "-Log"}, Case{"  plain text  ", "plain text"},
                          Case{"\"C:\\a b\\script.txt\" -Log", "C:\\a b\\script.txt"},
                          Case{"x \" rest after one quote ", "rest after one quote"},
                          Case{"\" kept as written \"", " kept as written "}})
        EXPECT_EQ(TextBetweenQuotes(c.text), c.between) << c.text;

    bool log = false, noWait = false, noMsgBox = false, concise = false;
    // Switches are matched as whole words in any letter case: -Log glued to the closing quote is
    // missed, and -NoMsgBoxes is not read as -NoMsgBox.
    ReadBuildSwitches("\"x\\script.txt\"-Log -nowait -NoMsgBoxes -CONCISE", log, noWait, noMsgBox, concise);
    EXPECT_FALSE(log) << "a switch glued to the quote is not seen";
    EXPECT_TRUE(noWait);
    EXPECT_FALSE(noMsgBox) << "a longer word is not a switch";
    EXPECT_TRUE(concise);

    // A quoted path ending in script.txt, in any letter case, counts as a build command line; a
    // bare switch does not.
    EXPECT_TRUE(IsBuildCommandLine("\"/x/SCRIPT.TXT\""));
    EXPECT_FALSE(IsBuildCommandLine("-D"));

    testing_support::TempDir dir;
    dir.Write("proj/script/script.txt", "");
    dir.Write("other/script.txt", "");
    // A script inside a "script" subfolder gives that subfolder's parent. A script elsewhere gives
    // the folder that holds it. A script file that does not exist gives "".
    EXPECT_EQ(BuildTrleFolder(dir / "proj/script/script.txt"), dir / "proj");
    EXPECT_EQ(BuildTrleFolder(dir / "other/script.txt"), dir / "other");
    EXPECT_EQ(BuildTrleFolder(dir / "missing/script.txt"), "");
}

// Lines before the first tag are dropped and the tag is matched in any letter case. Lines are
// rejoined with "\r\n" even where the input used "\n".
TEST(OcbFiles, StartLinesGroupTheLinesThatFollow) {
    const std::vector<OcbEntry> entries =
        ParseOcbText("ignored before\r\n#START_TAG#=FLAME\r\nline 1\r\nline 2\r\n"
                     "#start_tag#=SPARK\nonly\n#START_TAG#=a=b\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Tag, "FLAME");
    EXPECT_EQ(entries[0].Text, "line 1\r\nline 2\r\n");
    EXPECT_EQ(entries[1].Tag, "SPARK");
    EXPECT_EQ(entries[1].Text, "only\r\n#START_TAG#=a=b\r\n") << "a tag holding \"=\" is an ordinary line";
}

} // namespace
