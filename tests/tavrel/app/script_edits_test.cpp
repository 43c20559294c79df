// The script editor's changes are never lost unasked: closing the main window asks about a
// changed file, and a folder switch is not taken when the file cannot be saved first.
#include "shared/file_ops.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tests/tavrel/app/editor_world.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tavrel;
using app_testing::EditorWorld;
using app_testing::kInclude;
using app_testing::kScript;
using platform::MsgResult;
using ::testing::HasSubstr;

namespace {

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

// The user's Yes to saving at the close meets the question about another program's change to the
// file, answered No: the close box's end is not taken, and says why once.
TEST(ScriptEdits, ACloseStoppedAtTheQuestionAboutAnotherProgramsChangeSaysWhy) {
    EditorWorld app;
    app.Type("Typed ");
    const std::string theirs = std::string(kScript) + "; theirs\r\n";
    app.world.dir.Write("trle/script/script.txt", theirs);
    app.world.ui.shown.clear();
    app.world.ui.messageAnswers = {MsgResult::Yes, MsgResult::No};

    EXPECT_FALSE(app.window.close());
    const std::vector<std::string> messages = app.world.ui.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_THAT(messages[0], HasSubstr("Do you want to save the changes before Tavrel closes?"));
    EXPECT_THAT(messages[1], HasSubstr("has been changed by another program"));
    EXPECT_EQ(messages[2],
              "Tavrel has not been closed, because you chose not to overwrite the change another "
              "program made to " +
                  app.ScriptPath() + ".");
    EXPECT_EQ(app.ended, 0);
    EXPECT_TRUE(app.window.isVisible());
    EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), theirs);
    EXPECT_EQ(app.EditorText(), "Typed " + std::string(kScript));
}

// A plug-in's removal makes its declarations remarks in script.txt and hands the editor the text
// it wrote: whether the editor showed the script or an include file, the script's next save is
// no overwrite of another program's change.
TEST(ScriptEdits, AScriptRewrittenByAPlugInStepSavesWithoutAQuestion) {
    for (const bool include : {false, true}) {
        SCOPED_TRACE(include ? "include file open" : "script.txt open");
        EditorWorld app;
        if (include) app.OpenInclude();
        const std::string rewritten = "; UNINSTALLED PLUGIN: " + std::string(kScript);
        ASSERT_TRUE(WriteTextFile(app.ScriptPath(), rewritten));
        ASSERT_TRUE(app.parts.Plugins->ScriptFileRewritten);
        app.parts.Plugins->ScriptFileRewritten(app.ScriptPath(), rewritten, StampOfFile(app.ScriptPath()));
        if (include) app.Files().BackToMainScript();
        EXPECT_EQ(app.EditorText(), rewritten);
        app.world.ui.shown.clear();

        app.Type("Typed ");
        EXPECT_TRUE(app.Files().SaveEditorFile(true));
        EXPECT_TRUE(app.world.ui.shown.empty()) << app.world.ui.Messages().front();
        EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), "Typed " + rewritten);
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

// With a script that cannot be saved, the folder switch is not taken: the program stays on its
// folder, the editor and the Strings tab keep that folder's script, no file changes, and the user
// is told. Once the script can be saved again, the switch goes through. (The steps that end
// Tavrel ask as its close box does: tavrel_ends_test.cpp.)
TEST(ScriptEdits, AStepThatCannotSaveTheScriptFirstChangesNothing) {
    const struct {
        const char* name;
        std::function<void(EditorWorld&)> take;
        std::function<bool(EditorWorld&)> taken;
    } steps[] = {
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
        // The system's reason, not an internal error.
        EXPECT_TRUE(app.world.ui.ShowedMessageContaining("Error saving .txt/,rtf file [" + app.ScriptPath() +
                                                         "]: Cannot write '" + app.ScriptPath() +
                                                         "': the file is read-only"));
        EXPECT_FALSE(app.world.ui.ShowedMessageContaining("Internal error"));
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
