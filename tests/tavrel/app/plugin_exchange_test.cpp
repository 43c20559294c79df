// A plug-in program (a shell script) started by its SWAP button answers through the real channel
// with the tavrel-plugin-message client: Tavrel applies its swap.bin before the client returns.
#include "platform/binary_io.h"
#include "shared/path_text.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/swap_file.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/app/plugin_exchange_world.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::HasSubstr;

namespace {

// The plug-in's program: puts its prepared answer in place as swap.bin, sends the message for
// the index it is given and notes what it sees once the client has returned.
constexpr std::string_view kPluginScript = R"sh(#!/bin/sh
cd "$(dirname "$0")"
trle=$(head -c 256 datapath.bin | sed 's/ *$//')
cp "answer$1.bin" swap.bin
"$TAVREL_TEST_CLIENT" "$1" > reply.tmp
echo "exit $?" >> reply.tmp
[ -f "$trle/script.dat" ] && echo "built before the return" >> reply.tmp
mv reply.tmp "reply$1.txt"
)sh";

TEST(PluginExchange, TheAnswerOfAPluginProgramIsAppliedBeforeItsMessageReturns) {
    // Button 0 runs the script for plug-in index 0, button 1 for index 7 (no such plug-in).
    ExchangeWorld app("kit.sh", kPluginScript, {"0 SWAP", "7 swap"});
    app.window.Form_Load();
    QApplication::processEvents();
    ASSERT_NE(State().Plugins.PluginHookHandle, 0);
    ASSERT_TRUE(app.parts.Plugins->SelectPluginEntry(0));
    app.window.SelectTab("PLUGIN_TAG");

    // The answer: a new script with a selection, a new english.txt, the Script tab, a build.
    SwapData answer;
    answer.Record.UpdateScript = answer.Record.UpdateLanguage = answer.Record.BuildRequest = true;
    answer.Record.TabNumber = 1;
    answer.Record.LanguageName = "ENGLISH";
    const std::string script = app.world.dir.Read("trle/script/script.txt");
    answer.ScriptText = "; set by the kit\r\n" + script;
    answer.Record.ScriptSelStart = 2;
    answer.Record.ScriptSelLength = 3;
    std::string english = app.world.dir.Read("trle/script/english.txt");
    english.replace(english.find("somewhere below."), 16, "far below.");
    answer.LanguageText = english;
    app.world.dir.Write("program/plugin_kit/answer0.bin", EncodeSwapFile(answer));
    app.world.dir.Write("program/plugin_kit/answer7.bin", EncodeSwapFile(answer));

    const std::string reply = app.RunButton(0, "0");
    EXPECT_EQ(reply, "done\nexit 0\nbuilt before the return\n");
    EXPECT_TRUE(app.world.ui.shown.empty()) << app.world.ui.Messages().front();
    // What the program was given: the editor as it was, Plugins tab, plug-in 0.
    SwapData given;
    std::string error;
    ASSERT_EQ(DecodeSwapFile(app.world.dir.Read("program/plugin_kit/Swap.bin"), given, error),
              SwapReadResult::Ok);
    EXPECT_EQ(given.ScriptText, script);
    EXPECT_EQ(given.Record.Windows, (std::array<uint32_t, 7>{})); // a native program has no window to send to
    EXPECT_EQ(given.Record.TabNumber, 5);
    EXPECT_EQ(TrimBlanks(given.Record.LanguageName), "ENGLISH");

    ScriptEditorModel& editor = app.parts.Script->Model();
    EXPECT_EQ(editor.Text(), answer.ScriptText);
    EXPECT_EQ(editor.SelStart(), 2); // the build puts the caret back where it was
    EXPECT_EQ(app.world.dir.Read("trle/script/english.txt"), english);
    EXPECT_EQ(app.window.CurrentTabTag(), "SCRIPT_TAG");
    EXPECT_THAT(app.world.dir.Read("trle/script/script.txt"), HasSubstr("; set by the kit"));
    // The Strings tab shows the language file as written.
    EXPECT_EQ(app.parts.Strings->Combo_Language->currentText().toStdString(), "ENGLISH");
    testing_support::SaveWindowPicture(app.window, "plugin_exchange_script");
    // One step of the undo ring brings the old script back.
    app.parts.Script->Pul_Undo_Click();
    EXPECT_EQ(editor.Text(), script);

    // An index outside the table applies nothing and says why.
    app.world.dir.Write("trle/script/script.txt", script);
    std::filesystem::remove(app.world.dir / "trle/script.dat");
    EXPECT_EQ(app.RunButton(1, "7"), "error no plug-in with index 7\nexit 2\n");

    // A language name that leaves the script folder is refused; the rest is applied.
    answer.Record.LanguageName = "..\\ENGLISH";
    answer.Record.BuildRequest = false;
    answer.Record.TabNumber = 4;
    app.world.dir.Write("program/plugin_kit/answer0.bin", EncodeSwapFile(answer));
    std::filesystem::remove(app.world.dir / "program/plugin_kit/reply0.txt");
    EXPECT_EQ(app.RunButton(0, "0"),
              "error language name \"..\\ENGLISH\" is not a plain file name\nexit 2\n");
    EXPECT_EQ(editor.SelText(), "set");
    EXPECT_FALSE(app.world.dir.Exists("trle/ENGLISH.txt"));
    EXPECT_EQ(app.window.CurrentTabTag(), "SETTINGS_TAG");

    // The exit closes the channel.
    app.window.Form_Unload();
    EXPECT_EQ(State().Plugins.PluginHookHandle, 0);
}

TEST(PluginExchange, NoChannelInABuildOrWithDashD) {
    for (const char* commandLine : {"-D", "-d "}) {
        ExchangeWorld app("kit.sh", kPluginScript, {"0 SWAP", "7 swap"});
        State().CommandLine = commandLine;
        app.window.Form_Load();
        EXPECT_EQ(State().Plugins.PluginHookHandle, 0) << commandLine;
        app.window.Form_Unload();
    }
}

} // namespace
