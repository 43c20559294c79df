// The Script tab's files and build commands in the real widget, on a temporary level-editor
// folder.
#include "platform/qt/qt_text.h"
#include "shared/file_ops.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/editors/build_command.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/builder/script_folder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>

namespace tavrel {
namespace {

// Fixture that shows a real ScriptTab with its build buttons on the base's temporary level folder.
// Its main script includes level2.txt, whose Cut=NOSUCHNAME line the first test expects as the
// build's first error. Documents the tab asks to open are recorded in opened instead of being
// opened.
class BuildCommandTest : public builder_test::ScriptFolderTest {
  protected:
    BuildCommandTest() {
        crLfScripts = true;
        BuildState().SelectedMainLanguage = "english";
        tab.resize(1000, 520);
        // Added before show(); the tests click Pul_CompilaScript, Pul_ShowLastScriptErrors and
        // Pul_ShowLogScript from these.
        commands.AddBuildButtons();
        tab.show();
        // Records each path and reports success, so Show Log opens nothing outside the test and
        // the first test can read the one file it was given.
        commands.OpenDocument = [this](const std::string& path) {
            opened.push_back(path);
            return true;
        };
        WriteMain("[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\n#INCLUDE \"level2.txt\"\nLevel=X,1\n");
        WriteScript("level2.txt", "Fog=1,2,0\nCut=NOSUCHNAME\n");
    }
    // Closes the build window the builds may have opened, before the tab and the base folder go
    // away.
    ~BuildCommandTest() override { CloseBuildWindow(); }

    // Replaces the dat writers with ones that write the fixed words script and language, so a
    // clean build leaves a script.dat whose content a test can compare.
    void InstallWriters() {
        BuildState().WriteScriptDat = [](const std::string& path) { return WriteTextFile(path, "script"); };
        BuildState().WriteLanguageDat = [](const std::string& path) {
            return WriteTextFile(path, "language");
        };
    }
    // Plain text of the tab's info box, where the build and Show Errors put their one-line report.
    std::string Info() const { return platform::FromQString(tab.Text_Info_Script->toPlainText()); }
    ScriptEditorModel& Model() { return tab.Model(); }

    ScriptTab tab;
    // Declared after tab because members are built in declaration order, so the hooks are
    // installed on a tab that already exists.
    ScriptCommands& commands = InstallScriptFileHooks(tab);
    std::vector<std::string> opened;
};

// Builds from script.txt with an unsaved edit. The file is saved first, the first message is an
// error in the include, and the editor moves to that file with the failing line selected.
TEST_F(BuildCommandTest, ErrorsAreCountedAndShowErrorsOpensTheIncludeAtTheLine) {
    ASSERT_TRUE(State().Hooks.OpenScriptFile);
    State().Hooks.OpenScriptFile(ScriptPath());
    // Caret at the end with an empty selection, so SetSelText appends the line.
    Model().SetSelection(Model().TextLength(), 0);
    Model().SetSelText("; edited\r\n");
    commands.Pul_CompilaScript->click();

    EXPECT_THAT(ReadWholeFile(ScriptPath()), testing::EndsWith("; edited\r\n")) << "saved before the build";
    ASSERT_FALSE(Messages().empty());
    const BuildMessage first = Messages().front();
    ASSERT_TRUE(first.IsError) << AllMessages();
    EXPECT_EQ(first.SourceFile, dir / "trle/script/level2.txt");
    // One box only: text 233 filled with the error count and the count of the other messages,
    // which is the size minus the errors.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0],
              GetUiText(233, std::to_string(ErrorCount()), std::to_string(Messages().size() - ErrorCount())));
    const std::string count = std::to_string(Messages().size());
    // Info line format: position and total in brackets, the include's file name in angle brackets,
    // then the message text.
    EXPECT_EQ(Info(), "[1/" + count + "] <level2.txt> " + first.Text);
    EXPECT_EQ(commands.Files().EditorFile.Path, dir / "trle/script/level2.txt");
    EXPECT_THAT(Model().SelText(), testing::StartsWith("Cut=NOSUCHNAME"));
    // The model's selection only has to start with the line; the widget's selection must equal it.
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), "Cut=NOSUCHNAME");

    // The list goes round; a message of script.txt has no file prefix and brings it back.
    BuildState().BuildMessageList.push_back({14, false, "A warning", "", ScriptPath()});
    // Counted after the push, so the pushed warning is last. Starting from message 1, total - 1
    // clicks reach it; with 3 messages, two clicks give [3/3].
    const size_t total = Messages().size();
    for (size_t i = 1; i < total; ++i) commands.Pul_ShowLastScriptErrors->click();
    EXPECT_EQ(Info(), "[" + std::to_string(total) + "/" + std::to_string(total) + "] A warning");
    EXPECT_EQ(commands.Files().EditorFile.Path, ScriptPath());
    EXPECT_THAT(Model().SelText(), testing::StartsWith("Name=Level One")) << "line 14 of script.txt";
    // One more click goes past the last message and back to the first.
    commands.Pul_ShowLastScriptErrors->click();
    EXPECT_THAT(Info(), testing::StartsWith("[1/"));

    // Show Log writes the build's log and opens it.
    commands.Pul_ShowLogScript->click();
    // Show Log hands exactly one path to OpenDocument, and that file holds the build log.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(ReadWholeFile(opened[0]), BuildState().BuildLogText);
    EXPECT_NE(BuildState().BuildLogText.find("SCRIPT.TXT"), std::string::npos);

    // A picture of the tab for a look at it.
    EXPECT_TRUE(testing_support::SaveWindowPicture(tab, "ScriptTab"));
}

// A clean build started while an include file is open. The include is saved, script.dat is written
// and text 232 is reported. The editor stays on the include with the caret where it was.
TEST_F(BuildCommandTest, ACleanBuildFromAnIncludeFileReportsSuccessAndStaysThere) {
    WriteScript("level2.txt", "Fog=1,2,0\n");
    InstallWriters();
    ASSERT_TRUE(commands.Files().OpenEditorFile(dir / "trle/script/level2.txt"));
    // Offset 9 is the end of Fog=1,2,0, so the six characters go before the line end and the caret
    // lands at 9 + 6 = 15, which the last check expects after the build.
    Model().SetSelection(9, 0);
    Model().SetSelText(" ; fog");
    commands.CompilaScript();
    EXPECT_TRUE(Messages().empty()) << AllMessages();
    EXPECT_EQ(Info(), GetUiText(232));
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ui.shown.empty());
    // The saved include holds the edit and a \r\n line end.
    EXPECT_EQ(ReadWholeFile(dir / "trle/script/level2.txt"), "Fog=1,2,0 ; fog\r\n");
    EXPECT_EQ(ReadWholeFile(dir / "trle/script.dat"), "script");
    EXPECT_EQ(commands.Files().EditorFile.Path, dir / "trle/script/level2.txt");
    EXPECT_EQ(Model().SelStart(), 15);
}

// Each refusal in turn: nothing built yet, no script loaded, a plugin not declared, and a save
// that fails.
TEST_F(BuildCommandTest, NoBuildOnAFailedSaveOrAnUndeclaredPlugin) {
    // Before any build there are no messages, so Show Errors only shows text 234.
    commands.Pul_ShowLastScriptErrors->click();
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{GetUiText(234)}));

    commands.CompilaScript();
    EXPECT_EQ(ui.Messages().back(), "No script.txt loaded to build");

    ASSERT_TRUE(commands.Files().OpenEditorFile(ScriptPath()));
    // A message left from an earlier build, to show that a refused build keeps the list.
    BuildState().BuildMessageList.push_back({1, true, "from before", "", ScriptPath()});
    // Plugin_Foo in the plugin table but not in the script stops the build with text 634 naming
    // it, before any log is written.
    State().Constants.PluginConstantsTable.push_back({.Name = "Plugin_Foo"});
    commands.CompilaScript();
    EXPECT_EQ(ui.Messages().back(), GetUiText(634, "Plugin_Foo"));
    EXPECT_TRUE(BuildState().BuildLogText.empty()) << "no build";
    EXPECT_EQ(Messages().size(), 1u) << "the previous messages stay";

    State().Constants.PluginConstantsTable.clear();
    ASSERT_TRUE(RemoveFile(ScriptPath()));
    // A folder named script.txt in place of the file makes the save fail, and the build must not
    // run.
    dir.MakeFolder("trle/script/script.txt");
    commands.CompilaScript();
    EXPECT_THAT(ui.Messages().back(), testing::StartsWith("Error saving .txt/,rtf file ["));
    EXPECT_TRUE(BuildState().BuildLogText.empty()) << "no build on a file that could not be saved";
}

// The file in the editor, script.txt or an include file, without edits and changed by another
// program (so is the other one): the build takes them as they stand, with no question, and its
// info line names the one the editor read again.
TEST_F(BuildCommandTest, FilesWithoutEditsChangedOnDiskAreBuiltAsTheyStand) {
    const std::string include = dir / "trle/script/level2.txt";
    for (const std::string& open : {include, ScriptPath()}) {
        SCOPED_TRACE(open);
        ASSERT_TRUE(commands.Files().OpenEditorFile(open));
        for (const std::string& path : {include, ScriptPath()}) {
            std::ofstream other(path, std::ios::binary | std::ios::app);
            other << "; theirs\r\n";
        }
        const std::string theirs = ReadWholeFile(open);
        const std::string theirScript = ReadWholeFile(ScriptPath());
        const std::string theirInclude = ReadWholeFile(include);
        // Cleared so this round's checks see only this round's build.
        ui.shown.clear();
        BuildState().BuildLogText.clear();
        commands.CompilaScript();

        EXPECT_FALSE(BuildState().BuildLogText.empty()) << "built";
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(ui.Messages(),
                  (std::vector<std::string>{GetUiText(233, std::to_string(ErrorCount()),
                                                      std::to_string(Messages().size() - ErrorCount()))}))
            << "no question about the other program's change";
        // The info line starts with the note that the open file was read again, then the first
        // message.
        EXPECT_THAT(Info(), testing::StartsWith(ReadAgainNote({GetFileName(open)}) + ". [1/"));
        EXPECT_EQ(ReadWholeFile(include), theirInclude);
        EXPECT_EQ(ReadWholeFile(ScriptPath()), theirScript);
        ASSERT_TRUE(commands.Files().OpenEditorFile(open));
        EXPECT_EQ(Model().Text(), theirs);
    }
}

// A build whose save the user refused at the question about another program's change says why
// it did not run, once, in its info line.
TEST_F(BuildCommandTest, ABuildStoppedAtTheQuestionSaysWhy) {
    // An unsaved edit in script.txt plus an outside change to the same file makes the build ask
    // before saving.
    ASSERT_TRUE(commands.Files().OpenEditorFile(ScriptPath()));
    Model().SetSelText("; mine\r\n");
    {
        std::ofstream other(ScriptPath(), std::ios::binary | std::ios::app);
        other << "; theirs\r\n";
    }
    commands.CompilaScript(); // unanswered: No
    // No summary box, since the build never ran.
    ASSERT_EQ(ui.shown.size(), 1u) << "only the question";
    EXPECT_THAT(ui.shown[0].text, testing::HasSubstr("has been changed by another program"));
    EXPECT_EQ(Info(),
              "The build did not start: you chose not to overwrite the change another program made to " +
                  ScriptPath() + ".");
    EXPECT_TRUE(BuildState().BuildLogText.empty()) << "no build";
    EXPECT_THAT(ReadWholeFile(ScriptPath()), testing::EndsWith("; theirs\r\n"));
    // Refusing the save keeps the editor's edit unsaved instead of dropping it.
    EXPECT_TRUE(commands.Files().Changed()) << "the edit stays";
}

// Syntax tips come from NewCommandSyntaxList, whose entries give a command and its syntax line;
// the tip names the argument under the caret.
TEST_F(BuildCommandTest, SyntaxHintFollowsTheCaretWithoutMessages) {
    State().Syntax.NewCommandSyntaxList = {{"Fog=", "Fog= Red, Green, Blue", ""},
                                           {"Cut=", "TriggerGroup= Id", ""}};
    ASSERT_TRUE(commands.Files().OpenEditorFile(dir / "trle/script/level2.txt"));
    // Offset 8 is in the third argument of Fog=, so the tip is the syntax's third name, Blue.
    Model().SetSelection(8, 0); // Fog=1,2,|0
    commands.ShowSyntaxTip();
    EXPECT_EQ(tab.Text_Script->toolTip(), "Blue");
    // The label shows the same name with a trailing space.
    EXPECT_EQ(tab.Label_InfoToolTip->text(), "Blue ");

    // A syntax line that cannot serve the argument: no tip, no message box.
    Model().SetSelection(Model().LineEnd(1), 0);
    Model().SetSelText(", 1, 2");
    commands.ShowSyntaxTip();
    EXPECT_EQ(tab.Text_Script->toolTip(), "");
    // With no usable syntax, the label shows text 557 and the tooltip is cleared.
    EXPECT_EQ(tab.Label_InfoToolTip->text().toStdString(), GetUiText(557));
    EXPECT_TRUE(ui.shown.empty());
}

} // namespace
} // namespace tavrel
