// The script editor's changes are never lost unasked: closing the main window asks about a
// changed file, and a step that leaves the file (a folder switch, the restart of the language
// and version changes) is not taken when the file cannot be saved first.
#include "platform/recording_launcher.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/editors/build_command.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/file_tree.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tavrel;
using platform::MsgResult;
using ::testing::HasSubstr;

namespace {

constexpr std::string_view kScript = "[Options]\r\nDiagnostic= ENABLED\r\n#INCLUDE \"levels.txt\"\r\n\r\n"
                                     "[Language]\r\nFile= 0,ENGLISH.TXT\r\n";
constexpr std::string_view kInclude = "; the levels\r\n";

// Tavrel with all its parts on two level-editor folders, "trle" (current, its script naming an
// include file) and "other", with a UI language to change to and Kelbrin to restart through.
struct EditorWorld {
    frame_testing::FrameWorld world;
    platform::RecordingLauncher launcher;
    Principale window;
    TavrelParts parts;
    int ended = 0;
    std::string trle;
    std::string other;

    EditorWorld() {
        world.MakeEngineFolder();
        trle = world.MakeFullTrleFolder("trle");
        other = world.MakeFullTrleFolder("other");
        world.dir.Write("trle/script/script.txt", kScript);
        world.dir.Write("trle/script/levels.txt", kInclude);
        world.dir.Write("program/LANG_Italiano/My_Velquin_Constants.txt", "italian texts");
        world.dir.Write("program/kelbrin", "#!/bin/sh\n");
        world.dir.Write("program/Versions/v1_0_0_0/UpdateZarnak.txt",
                        "<HISTORY>\r\nA version\r\n</HISTORY>\r\n");
        world.WriteSettings({trle, other});
        parts = InstallTavrelParts(window);
        QObject::connect(&window, &Principale::ProgramEnded, [this] { ++ended; });
        window.Form_Load();
        QApplication::processEvents();
        world.ui.shown.clear();
    }

    ScriptFiles& Files() { return parts.Commands->Files(); }
    std::string EditorText() { return parts.Script->Model().Text(); }
    // Typed at the start of the file in the editor, as the user types.
    void Type(const char* text) {
        parts.Script->Model().SetSelection(0, 0);
        QTest::keyClicks(parts.Script->Text_Script, QString::fromLatin1(text));
    }
    // F5 on the #INCLUDE line of script.txt.
    void OpenInclude() {
        const size_t line = EditorText().find("#INCLUDE");
        parts.Script->Model().SetSelection(static_cast<int32_t>(line), 0);
        QTest::keyClick(parts.Script->Text_Script, Qt::Key_F5);
    }
    std::string ScriptPath() const { return world.dir / "trle/script/script.txt"; }
    // What the folders hold, but the program log.
    testing_support::FileTree Tree() const {
        testing_support::FileTree tree =
            testing_support::ReadFileTree(world.dir.Path(), {"program", "trle", "other"});
        tree.erase("program/log.txt");
        return tree;
    }
};

TEST(ScriptEdits, ClosingWithAChangedFileAsksToSaveItDiscardItOrStay) {
    const struct {
        const char* name;
        MsgResult answer;
        bool readOnly;
        bool ends;
        bool saved;
    } answers[] = {
        {"Save", MsgResult::Yes, false, true, true},
        {"Discard", MsgResult::No, false, true, false},
        {"Cancel", MsgResult::Cancel, false, false, false},
        {"Save, but the file is read-only", MsgResult::Yes, true, false, false},
    };
    for (const bool include : {false, true}) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(include ? "include file, " : "script.txt, ") + a.name);
            EditorWorld app;
            if (include) app.OpenInclude();
            const std::string name = include ? "trle/script/levels.txt" : "trle/script/script.txt";
            const std::string original(include ? kInclude : kScript);
            ASSERT_EQ(app.Files().EditorFile.Path, app.world.dir / name);
            if (a.readOnly) chmod((app.world.dir / name).c_str(), 0444);
            app.Type("Typed ");
            app.world.ui.shown.clear();
            app.world.ui.messageAnswers = {a.answer};

            EXPECT_EQ(app.window.close(), a.ends);
            const std::vector<std::string> messages = app.world.ui.Messages();
            ASSERT_FALSE(messages.empty());
            EXPECT_THAT(messages[0],
                        HasSubstr("The script file " + (app.world.dir / name) + " has been changed"));
            EXPECT_EQ(app.world.ui.shown[0].buttons, platform::MsgButtons::YesNoCancel);
            if (a.readOnly) {
                ASSERT_EQ(messages.size(), 2u);
                EXPECT_THAT(messages[1], HasSubstr("the file is read-only"));
            } else {
                EXPECT_EQ(messages.size(), 1u);
            }
            EXPECT_EQ(app.ended, a.ends ? 1 : 0);
            EXPECT_EQ(app.world.dir.Read(name), a.saved ? "Typed " + original : original);
            if (!a.ends) {
                // Staying keeps the edit, and the next close asks again.
                EXPECT_TRUE(app.window.isVisible());
                EXPECT_EQ(app.EditorText(), "Typed " + original);
                app.world.ui.shown.clear();
                app.world.ui.messageAnswers = {MsgResult::No};
                EXPECT_TRUE(app.window.close());
                EXPECT_EQ(app.world.ui.Messages().size(), 1u);
                EXPECT_EQ(app.world.dir.Read(name), original);
            }
        }
    }
}

TEST(ScriptEdits, AFileAsOpenedOrSavedClosesWithoutAQuestion) {
    for (const bool saveFirst : {false, true}) {
        SCOPED_TRACE(saveFirst ? "typed and saved" : "as opened");
        EditorWorld app;
        if (saveFirst) {
            app.Type("Typed ");
            app.parts.Script->Pul_SaveScript_Click();
            EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), "Typed " + std::string(kScript));
        }
        app.world.ui.shown.clear();
        EXPECT_TRUE(app.window.close());
        EXPECT_TRUE(app.world.ui.Messages().empty()) << app.world.ui.Messages().front();
        EXPECT_EQ(app.ended, 1);
    }
}

// With a script that cannot be saved, the UI-language change, the version change and the folder
// switch are not taken: the program stays open on its folder, the editor and the Strings tab keep
// that folder's script, no file changes, and the user is told. Once the script can be saved
// again, each step goes through.
TEST(ScriptEdits, AStepThatCannotSaveTheScriptFirstChangesNothing) {
    const struct {
        const char* name;
        std::function<void(EditorWorld&)> take;
        std::function<bool(EditorWorld&)> taken;
    } steps[] = {
        {"UI-language change",
         [](EditorWorld& app) {
             app.world.ui.messageAnswers = {MsgResult::Ok}; // the question before a restart
             SelectListIndex(app.parts.Settings->Combo_ListLingueTavrel,
                             app.parts.Settings->Combo_ListLingueTavrel->findText("Italiano"));
         },
         [](EditorWorld& app) { return app.window.Timer_ChiudiProgramma->isActive(); }},
        {"version change",
         [](EditorWorld& app) {
             app.parts.Settings->ChooseVersion = [&app](std::string& folder) {
                 folder = app.world.dir / "program/Versions/v1_0_0_0";
                 return true;
             };
             app.parts.Settings->Pul_CambiaVersione_Click();
         },
         [](EditorWorld& app) { return app.ended == 1; }},
        {"folder switch", [](EditorWorld& app) { SelectListIndex(app.parts.Settings->Combo_DirTrle, 1); },
         [](EditorWorld& app) {
             return State().LoadedTrleFolder == app.other &&
                    app.Files().EditorFile.Path == app.world.dir / "other/script/script.txt";
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EditorWorld app;
        app.Type("Typed ");
        chmod(app.ScriptPath().c_str(), 0444);
        const testing_support::FileTree before = app.Tree();
        app.world.ui.shown.clear();

        step.take(app);
        EXPECT_FALSE(step.taken(app));
        EXPECT_TRUE(app.world.ui.ShowedMessageContaining("Internal error: error saving .txt/,rtf file [" +
                                                         app.ScriptPath() + "]"));
        EXPECT_TRUE(
            app.world.ui.ShowedMessageContaining("has not been changed, since the script in the editor "
                                                 "could not be saved"));
        EXPECT_EQ(app.ended, 0);
        EXPECT_TRUE(app.window.isVisible());
        EXPECT_FALSE(app.window.Timer_ChiudiProgramma->isActive());
        EXPECT_TRUE(app.launcher.calls.empty());
        EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 0);
        EXPECT_EQ(app.parts.Settings->Combo_ListLingueTavrel->currentIndex(), 0);
        EXPECT_EQ(State().LoadedTrleFolder, app.trle);
        EXPECT_EQ(State().Settings.CurrentTrleFolder.Value(), app.trle);
        EXPECT_EQ(State().Settings.CurrentTrleIndex, 0);
        EXPECT_EQ(app.parts.Settings->Combo_DirTrle->currentIndex(), 0);
        EXPECT_EQ(app.Files().EditorFile.Path, app.ScriptPath());
        EXPECT_EQ(app.parts.Strings->ScriptPath(), app.ScriptPath());
        EXPECT_EQ(app.EditorText(), "Typed " + std::string(kScript));
        EXPECT_EQ(testing_support::TreeDifferences(before, app.Tree()), "");

        chmod(app.ScriptPath().c_str(), 0644);
        app.world.ui.messageAnswers = {MsgResult::Ok};
        step.take(app);
        EXPECT_TRUE(step.taken(app));
        EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), "Typed " + std::string(kScript));
    }
}

} // namespace
