// Every end or restart that Tavrel makes itself asks what its close box asks: a changed script and
// the unsaved work of every open tool window. A refusal, or a save that fails, keeps Tavrel open
// with all that work, changes no file from the moment the user agreed to the end, and says why.
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_archives.h"
#include "tests/tavrel/app/editor_world.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>

using namespace tavrel;
using app_testing::AnsweringUi;
using app_testing::EditorWorld;
using app_testing::kScript;
using platform::MsgResult;
using ::testing::HasSubstr;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tavrel, with an update ready on its update server and the font editor's default block.
struct EndsWorld : EditorWorld {
    testing_support::LoopbackHttpServer server;

    EndsWorld() {
        world.dir.Write("program/setfont.bin", ReadFile(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin"));
        world.dir.Write("program/update_servers.txt", "UpdateServer=" + server.Url("/download") + "\r\n");
        server.ServeFile("/download/dll_update_list.txt", "UPDATE#B002#info_b.txt#13/7/2012\r\n");
        server.ServeFile("/download/info_b.txt",
                         "UPDATE|13\r\nDLL|1.3.0.8\r\nVELQUIN|1.2.0\r\nNEWS|Newer\r\nFILE|update_13.zip\r\n");
        server.ServeFile("/download/update_13.zip",
                         testing_support::ZipBytes({{"Zarnak_Installer.exe", "MZ"}}));
        State().InstalledEngineVersion = "1.3.0.7";
        State().InstalledProgramVersion = "1.2.0";
        window.show();
    }

    // The font editor with a layout chosen and not saved; its question about that.
    QPointer<Dialog_FontEditor> ChangeAFontLayout() {
        qobject_cast<QAbstractButton*>(window.Control("Pul_ShowFontEditor"))->click();
        auto* editor = window.findChild<Dialog_FontEditor*>("Dialog_FontEditor");
        EXPECT_NE(editor, nullptr);
        if (editor) SelectListIndex(editor->Combo_Layout, 2);
        return editor;
    }
    // Uninstalls plugin_y, installed without changes of its own.
    void Uninstall() {
        world.dir.Write("program/plugin_y.btn", "NAME#Y triggers\r\n");
        world.dir.Write("program/plugin_y/readme.txt", "y");
        LoadPluginRecord("plugin_y");
        State().Settings.CurrentPluginName.Set("plugin_y");
        parts.Plugins->Fill();
        parts.Plugins->Pul_PluginRimuovi_Click();
    }
    bool KelbrinStarted() const {
        for (const auto& call : launcher.calls)
            if (call.program == world.dir / "program/kelbrin") return true;
        return false;
    }
};

// An end that Tavrel makes itself: how the user starts it, the question or message after which
// only the end is left to do (nullptr: none comes before the end's own questions), what the
// box says when the end is not taken, and how to see that it was taken.
struct SelfEnd {
    const char* name;
    std::function<void(EndsWorld&)> start;
    const char* agreed;
    std::string notTaken;
    std::function<bool(EndsWorld&)> taken;
};

bool Restarting(EndsWorld& app) {
    return app.window.Timer_ChiudiProgramma->isActive() && app.KelbrinStarted();
}

std::vector<SelfEnd> SelfEnds() {
    return {
        {"restart after a plug-in installation",
         [](EndsWorld& app) {
             app.world.dir.Write("program/plugin_x.btn", "NAME#X triggers\r\n");
             app.parts.Plugins->ShowInstallDialog = [](std::string& name) {
                 name = "plugin_x";
                 return true;
             };
             app.parts.Plugins->Pul_PuginAggiungiNuovo_Click();
         },
         "Restart Tavrel now?", "The plugin is installed. Tavrel has not been restarted, because ",
         Restarting},
        {"restart after a plug-in removal", [](EndsWorld& app) { app.Uninstall(); },
         "Restart Tavrel now to complete the removal?",
         "The plugin has been removed. Tavrel has not been restarted, because ", Restarting},
        {"UI-language change",
         [](EndsWorld& app) {
             SelectListIndex(app.parts.Settings->Combo_ListLingueTavrel,
                             app.parts.Settings->Combo_ListLingueTavrel->findText("Italiano"));
         },
         "To change the language", "The language of Tavrel has not been changed, because ", Restarting},
        {"version change",
         [](EndsWorld& app) {
             app.parts.Settings->ChooseVersion = [&app](std::string& folder) {
                 folder = app.world.dir / "program/Versions/v1_0_0_0";
                 return true;
             };
             app.parts.Settings->Pul_CambiaVersione_Click();
         },
         nullptr, "The version has not been changed, because ",
         [](EndsWorld& app) { return app.ended == 1 && app.KelbrinStarted(); }},
        {"end after the update check",
         [](EndsWorld& app) {
             auto* updates = qobject_cast<QListWidget*>(app.window.Control("List_Updates"));
             qobject_cast<QAbstractButton*>(app.window.Control("Pul_CheckUpdates"))->click();
             ASSERT_EQ(updates->count(), 1);
             updates->setCurrentRow(0);
             qobject_cast<QAbstractButton*>(app.window.Control("Pul_CheckSelUpdated"))->click();
         },
         "Zarnak_Installer.exe", "The update is ready. Tavrel has not been closed, because ",
         [](EndsWorld& app) { return app.window.Unloaded(); }},
    };
}

// What the user answers: Yes or OK to the step itself, `script` to the changed script, `font`
// to the font editor. The files are taken when the end is agreed to.
struct Answers {
    MsgResult script;
    MsgResult font;
};

void TakeTheStep(EndsWorld& app, const SelfEnd& end, Answers answers, AnsweringUi& ui,
                 std::optional<testing_support::FileTree>& agreed) {
    if (!end.agreed) agreed = app.Tree();
    ui.answer = [&app, &end, &agreed, answers, font = GetUiText(319),
                 language = GetUiText(579)](const std::string& text, int) {
        if (end.agreed && !agreed && text.find(end.agreed) != std::string::npos) agreed = app.Tree();
        if (text.find(" has been changed.") != std::string::npos) return answers.script;
        if (text == font) return answers.font;
        if (text == language) return MsgResult::Ok; // OK and Cancel
        return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
    };
    end.start(app);
    QApplication::processEvents();
}

TEST(TavrelEnds, AnEndOfTavrelsOwnKeepsEveryUnsavedWorkThatTheUserKeeps) {
    const struct {
        const char* name;
        bool scriptReadOnly;
        bool fontChanged;
        Answers answers;
        std::string why; // "" for the font editor's
    } states[] = {
        {"a changed script that cannot be saved", true, false, {MsgResult::Yes, MsgResult::Yes}, "script"},
        {"a tool window whose user keeps its work", false, true, {MsgResult::Yes, MsgResult::No}, ""},
    };
    for (const SelfEnd& end : SelfEnds()) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(end.name) + ", " + state.name);
            EndsWorld app;
            app.Type("Typed ");
            QPointer<Dialog_FontEditor> font = state.fontChanged ? app.ChangeAFontLayout() : nullptr;
            if (state.scriptReadOnly) chmod(app.ScriptPath().c_str(), 0444);
            AnsweringUi ui;
            std::optional<testing_support::FileTree> agreed;
            TakeTheStep(app, end, state.answers, ui, agreed);

            EXPECT_FALSE(end.taken(app));
            EXPECT_EQ(app.ended, 0);
            EXPECT_TRUE(app.window.isVisible());
            EXPECT_FALSE(app.window.Timer_ChiudiProgramma->isActive());
            EXPECT_FALSE(app.KelbrinStarted());
            EXPECT_TRUE(agreed.has_value());
            if (agreed) {
                EXPECT_EQ(testing_support::TreeDifferences(*agreed, app.Tree()), "");
            }
            // The edit stays in the editor, as typed.
            EXPECT_EQ(app.EditorText(), "Typed " + std::string(kScript));
            EXPECT_EQ(app.Files().EditorFile.Path, app.ScriptPath());
            const std::string why = state.why.empty()
                                        ? "the window \"QV Font Editor\" keeps its unsaved work"
                                        : "the changed script " + app.ScriptPath() + " could not be saved";
            EXPECT_TRUE(ui.ShowedMessageContaining(end.notTaken + why));
            if (state.fontChanged) {
                EXPECT_TRUE(font && font->isVisible());
                EXPECT_TRUE(State().View.Unsaved);
            }
        }
    }
}

TEST(TavrelEnds, AnEndOfTavrelsOwnGoesThroughOnceTheUserAgrees) {
    for (const SelfEnd& end : SelfEnds()) {
        SCOPED_TRACE(end.name);
        EndsWorld app;
        app.Type("Typed ");
        QPointer<Dialog_FontEditor> font = app.ChangeAFontLayout();
        AnsweringUi ui;
        std::optional<testing_support::FileTree> agreed;
        TakeTheStep(app, end, {MsgResult::Yes, MsgResult::Yes}, ui, agreed);

        EXPECT_TRUE(end.taken(app));
        EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), "Typed " + std::string(kScript));
        EXPECT_TRUE(ui.ShowedMessageContaining(GetUiText(319)));
        EXPECT_FALSE(ui.ShowedMessageContaining(end.notTaken));
    }
}

// The removal saves the editor's script and makes the plug-in's declarations remarks, in the file
// and in the editor: the restart then has no changed script to ask about.
TEST(TavrelEnds, TheRestartAfterARemovalFindsTheScriptAsTheRemovalSavedIt) {
    EndsWorld app;
    app.Type("Plugin= 1, plugin_y, IGNORE\r");
    AnsweringUi ui;
    ui.answer = [](const std::string& text, int) {
        return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
    };
    app.Uninstall();

    const std::string script = "; UNINSTALLED PLUGIN: Plugin= 1, plugin_y, IGNORE\r\n" + std::string(kScript);
    EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), script);
    EXPECT_EQ(app.EditorText(), script);
    EXPECT_FALSE(ui.ShowedMessageContaining(" has been changed."));
    EXPECT_TRUE(Restarting(app));
}

} // namespace
