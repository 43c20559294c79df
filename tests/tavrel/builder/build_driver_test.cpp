// The build driver headless, up to the writers, and its log window.
#include "script_folder.h"
#include "shared/file_ops.h"
#include "tavrel/builder/build_driver.h"
#include "tavrel/builder/dialog_compila.h"
#include "tests/support/window_pictures.h"

#include <QListWidget>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel;
using builder_test::ScriptFolderTest;

namespace {

class BuildDriverTest : public ScriptFolderTest {
  protected:
    void WriteGoodScript() { WriteMain("[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=X,1\n"); }
};

TEST_F(BuildDriverTest, ClearsOldFilesParsesAndStopsWithoutAWriter) {
    WriteGoodScript();
    dir.Write("trle/script/old.dat", "x");
    dir.Write("trle/english.dat", "x");
    dir.Write("trle/script.dat", "keep");
    // Not a language's built file: a plug-in's or the user's own.
    dir.Write("trle/plugin_data.dat", "mine");
    CompilaTutto(true);
    EXPECT_FALSE(FileExists(dir / "trle/script/old.dat"));
    EXPECT_FALSE(FileExists(dir / "trle/english.dat"));
    EXPECT_EQ(ReadWholeFile(dir / "trle/script.dat"), "keep");
    EXPECT_EQ(ReadWholeFile(dir / "trle/plugin_data.dat"), "mine");
    const std::string& log = BuildState().BuildLogText;
    EXPECT_NE(log.find("      Remove: english.dat\r\n"), std::string::npos);
    EXPECT_NE(log.find("Scanning SCRIPT.TXT completed: OK"), std::string::npos);
    ASSERT_EQ(ErrorCount(), 1u) << AllMessages();
    EXPECT_TRUE(HasMessage("ERROR: script.dat cann't be written", true));
    CloseBuildWindow();
}

TEST_F(BuildDriverTest, OnlyTheScriptsLanguagesLoseTheirOldDatFiles) {
    WriteScript("script.txt", "[PSXExtensions]\nLevel=.PSX\nFmv=.FMV\nCut=.CUT\n"
                              "[PCExtensions]\nLevel=.TR4\nFmv=.BIK\nCut=.TR4\n"
                              "[Language]\nFile=0,english.txt\nFile=1,GERMAN.TXT\n"
                              "[Options]\nLoadSave=ENABLED\n"
                              "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=X,1\n");
    WriteLanguage("german.txt", "[Strings]\nEins\n[PSXStrings]\n[PCStrings]\n");
    // A text file of the user's in the script folder is no language of the script.
    WriteScript("notes.txt", "my notes");
    dir.Write("trle/notes.dat", "mine");
    dir.Write("trle/english.dat", "old");
    dir.Write("trle/German.dat", "old");
    BuildState().WriteScriptDat = [](const std::string& path) { return WriteTextFile(path, "script"); };
    BuildState().WriteLanguageDat = [](const std::string& path) { return WriteTextFile(path, "new"); };
    BuildState().SelectedMainLanguage = "english";
    CompilaTutto(false);
    EXPECT_EQ(ReadWholeFile(dir / "trle/notes.dat"), "mine");
    EXPECT_EQ(ReadWholeFile(dir / "trle/script/notes.txt"), "my notes");
    EXPECT_EQ(ReadWholeFile(dir / "trle/english.dat"), "new") << "the main language's is built anew";
    EXPECT_FALSE(FileExists(dir / "trle/German.dat")) << "the name's case does not matter";
    const std::string& log = BuildState().BuildLogText;
    EXPECT_NE(log.find("      Remove: english.dat\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("      Remove: German.dat\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Remove: notes.dat"), std::string::npos) << log;
    CloseBuildWindow();
}

TEST_F(BuildDriverTest, NothingIsDeletedOutsideALevelEditorFolder) {
    WriteGoodScript();
    RemoveFile(dir / "trle/tomb4.exe");
    dir.Write("trle/script/old.dat", "x");
    dir.Write("trle/english.dat", "x");
    CompilaTutto(false);
    EXPECT_TRUE(FileExists(dir / "trle/script/old.dat"));
    EXPECT_TRUE(FileExists(dir / "trle/english.dat"));
    CloseBuildWindow();
}

TEST_F(BuildDriverTest, LanguagesAreCheckedAndCopiedAfterTheWriters) {
    WriteMain("[Language]\nFile=1,german.txt\nFile=2,missing.txt\n"
              "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=X,1\n");
    WriteLanguage("german.txt", "[Strings]\nEins\n[PSXStrings]\n[PCStrings]\n");
    std::vector<std::string> written;
    BuildState().WriteScriptDat = [&](const std::string& path) {
        written.push_back(GetFileName(path));
        return WriteTextFile(path, "script");
    };
    BuildState().WriteLanguageDat = [&](const std::string& path) {
        written.push_back(GetFileName(path));
        return WriteTextFile(path, GetFileName(path));
    };
    BuildState().SelectedMainLanguage = "english";
    CompilaTutto(false);
    EXPECT_EQ(written, (std::vector<std::string>{"SCRIPT.DAT", "english.DAT", "german.DAT"}));
    EXPECT_TRUE(HasMessage(GetUiText(250, "missing.txt"), false));
    EXPECT_EQ(Messages().front().LineText, "missing.txt") << "the name as the script writes it";
    EXPECT_EQ(Messages().front().Line, 0);
    EXPECT_TRUE(HasMessage(GetUiText(252, "english.txt", "5", "german.txt", "1"), false)) << AllMessages();
    EXPECT_EQ(ReadWholeFile(dir / "trle/script.dat"), "script");
    EXPECT_EQ(ReadWholeFile(dir / "trle/english.dat"), "english.DAT");

    // A main language other than english must carry every extra string of the first one.
    BuildState().BuildMessageList.clear();
    BuildState().SelectedMainLanguage = "german";
    CompilaTutto(false);
    EXPECT_TRUE(HasMessage(GetUiText(251, "german.txt", "5", "Extra five"), true)) << AllMessages();
    CloseBuildWindow();
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The built files copied into the level-editor folder keep the mode the user gave the files
// they replace, also a language file that the build removed first; a copy that cannot be made
// says why.
TEST_F(BuildDriverTest, TheCopiesInTheLevelEditorFolderKeepTheModeOfTheFilesTheyReplace) {
    WriteGoodScript();
    BuildState().WriteScriptDat = [](const std::string& path) { return WriteTextFile(path, "script"); };
    BuildState().WriteLanguageDat = [](const std::string& path) { return WriteTextFile(path, "new"); };
    BuildState().SelectedMainLanguage = "english";
    const struct {
        mode_t scriptMode;
        mode_t languageMode;
    } cases[] = {{0600, 0640}, {0640, 0600}, {0444, 0444}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scriptMode) + " " + std::to_string(c.languageMode));
        const std::string script = dir.Write("trle/script.dat", "old");
        const std::string language = dir.Write("trle/english.dat", "old");
        ASSERT_EQ(chmod(script.c_str(), c.scriptMode), 0);
        ASSERT_EQ(chmod(language.c_str(), c.languageMode), 0);
        BuildState().BuildMessageList.clear();
        CompilaTutto(false);
        EXPECT_EQ(ErrorCount(), 0u) << AllMessages();
        EXPECT_EQ(ReadWholeFile(script), "script");
        EXPECT_EQ(ReadWholeFile(language), "new");
        EXPECT_EQ(ModeOf(script), c.scriptMode);
        EXPECT_EQ(ModeOf(language), c.languageMode);
        chmod(script.c_str(), 0644);
        chmod(language.c_str(), 0644);
    }

    // A read-only script.dat with a second name can only be written in place: where that is
    // refused, the message says why, and both names keep their content.
    const std::string script = dir.Write("trle/script.dat", "old");
    const std::string other = dir / "other.dat";
    ASSERT_EQ(link(script.c_str(), other.c_str()), 0);
    ASSERT_EQ(chmod(script.c_str(), 0444), 0);
    const bool writable = access(script.c_str(), W_OK) == 0; // root writes it all the same
    BuildState().BuildMessageList.clear();
    CompilaTutto(false);
    EXPECT_EQ(ModeOf(script), 0444u);
    if (writable) {
        EXPECT_EQ(ErrorCount(), 0u) << AllMessages();
        EXPECT_EQ(ReadWholeFile(other), "script");
    } else {
        ASSERT_EQ(ErrorCount(), 1u) << AllMessages();
        EXPECT_TRUE(HasMessage(GetUiText(253) + trle + " (", true)) << AllMessages();
        EXPECT_NE(Messages().back().Text.find("read-only"), std::string::npos) << AllMessages();
        EXPECT_EQ(ReadWholeFile(script), "old");
        EXPECT_EQ(ReadWholeFile(other), "old");
    }
    chmod(script.c_str(), 0644);
    CloseBuildWindow();
}

TEST_F(BuildDriverTest, LogWindowShowsTheBuildAndEscEndsTheWait) {
    State().InstalledProgramVersion = "1.2.3";
    WriteGoodScript();
    CompilaTutto(false);
    Dialog_Compila* window = BuildWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Velquin v. 1.2.3");
    ASSERT_GT(window->List_Log->count(), 3);
    EXPECT_EQ(window->List_Log->item(0)->text(), "* Velquin v. 1.2.3");
    EXPECT_EQ(window->List_Log->currentRow(), window->List_Log->count() - 1);
    EXPECT_TRUE(testing_support::SaveWindowPicture(*window, "Dialog_Compila"));

    BuildState().EscPressed = false;
    window->Form_KeyDown(65);
    EXPECT_FALSE(BuildState().EscPressed);
    window->Form_KeyDown(27);
    EXPECT_TRUE(BuildState().EscPressed);
    BuildState().EscPressed = false;
    window->close();
    EXPECT_TRUE(BuildState().EscPressed) << "closing the window ends the wait too";
    CloseBuildWindow();
    EXPECT_EQ(BuildWindow(), nullptr);
    EXPECT_EQ(BuildState().LogView, nullptr);
}

} // namespace
