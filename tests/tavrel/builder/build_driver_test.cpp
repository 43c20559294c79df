// The build driver headless, up to the writers, and its log window.
#include "script_folder.h"
#include "shared/file_ops.h"
#include "tavrel/builder/build_driver.h"
#include "tavrel/builder/dialog_compila.h"
#include "tests/support/window_pictures.h"

#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace tavrel;
using builder_test::ScriptFolderTest;

namespace {

// The save helpers' refusal of a read-only file, after the file's name.
const std::string kReadOnly =
    "the file is read-only. Make the file writable (or ask its owner to), or save under another name.";

class BuildDriverTest : public ScriptFolderTest {
  protected:
    // The script has one [Level] section with just a name, a load camera and a level line, which
    // these tests expect to scan without an error of its own.
    void WriteGoodScript() { WriteMain("[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=X,1\n"); }
};

// The stale files sit both in trle/script and in trle itself, next to script.dat and an unrelated
// .dat, so one build shows which of them the clean-up takes.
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
    // Log entries are matched with their six-space indent and CRLF ending, so each removal must be
    // a whole line of its own in the log text.
    const std::string& log = BuildState().BuildLogText;
    EXPECT_NE(log.find("      Remove: english.dat\r\n"), std::string::npos);
    EXPECT_NE(log.find("Scanning SCRIPT.TXT completed: OK"), std::string::npos);
    // No writer is set in this test, so failing to write script.dat is the single error; any scan
    // error would raise the count above 1, and AllMessages prints them all.
    ASSERT_EQ(ErrorCount(), 1u) << AllMessages();
    EXPECT_TRUE(HasMessage("ERROR: script.dat cann't be written", true));
    // Each test ends by closing the log window the build opened; the last test checks that this
    // also clears the window pointer and LogView.
    CloseBuildWindow();
}

TEST_F(BuildDriverTest, OnlyTheScriptsLanguagesLoseTheirOldDatFiles) {
    // Only files named in [Language] count as the script's languages: english.txt and GERMAN.TXT,
    // the latter in a different case from the german.txt written below.
    WriteScript("script.txt", "[PSXExtensions]\nLevel=.PSX\nFmv=.FMV\nCut=.CUT\n"
                              "[PCExtensions]\nLevel=.TR4\nFmv=.BIK\nCut=.TR4\n"
                              "[Language]\nFile=0,english.txt\nFile=1,GERMAN.TXT\n"
                              "[Options]\nLoadSave=ENABLED\n"
                              "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=X,1\n");
    WriteLanguage("german.txt", "[Strings]\nEins\n[PSXStrings]\n[PCStrings]\n");
    // A text file of the user's in the script folder is no language of the script.
    WriteScript("notes.txt", "my notes");
    // notes.dat shares its base name with the user's notes.txt but is kept, since notes.txt is not
    // listed under [Language].
    dir.Write("trle/notes.dat", "mine");
    dir.Write("trle/english.dat", "old");
    dir.Write("trle/German.dat", "old");
    // The writers are stubbed with fixed text so the test can tell a built copy ("new") from a
    // left-over file ("old").
    BuildState().WriteScriptDat = [](const std::string& path) { return WriteTextFile(path, "script"); };
    BuildState().WriteLanguageDat = [](const std::string& path) { return WriteTextFile(path, "new"); };
    // The main language's .dat is the one copied into trle: english.dat is overwritten with "new",
    // while German.dat, whose language is not the main one, is deleted.
    BuildState().SelectedMainLanguage = "english";
    CompilaTutto(false);
    EXPECT_EQ(ReadWholeFile(dir / "trle/notes.dat"), "mine");
    EXPECT_EQ(ReadWholeFile(dir / "trle/script/notes.txt"), "my notes");
    EXPECT_EQ(ReadWholeFile(dir / "trle/english.dat"), "new") << "the main language's is built anew";
    EXPECT_FALSE(FileExists(dir / "trle/German.dat")) << "the name's case does not matter";
    const std::string& log = BuildState().BuildLogText;
    EXPECT_EQ(log.find("Remove: english.dat"), std::string::npos) << "its copy replaces it: " << log;
    EXPECT_NE(log.find("      Remove: German.dat\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Remove: notes.dat"), std::string::npos) << log;
    CloseBuildWindow();
}

// Deleting the executable from trle is what makes it no level-editor folder here; the same stale
// files then survive the build.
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

// The script names german.txt, which exists, and missing.txt, which does not.
TEST_F(BuildDriverTest, LanguagesAreCheckedAndCopiedAfterTheWriters) {
    WriteMain("[Language]\nFile=1,german.txt\nFile=2,missing.txt\n"
              "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=X,1\n");
    WriteLanguage("german.txt", "[Strings]\nEins\n[PSXStrings]\n[PCStrings]\n");
    std::vector<std::string> written;
    // Both writers record the file name they were handed, so the check below sees the order and
    // the exact names the build asks for.
    BuildState().WriteScriptDat = [&](const std::string& path) {
        written.push_back(GetFileName(path));
        return WriteTextFile(path, "script");
    };
    BuildState().WriteLanguageDat = [&](const std::string& path) {
        written.push_back(GetFileName(path));
        // Each language .dat gets its own name as content, so the copy in trle can be traced to
        // the file it came from.
        return WriteTextFile(path, GetFileName(path));
    };
    BuildState().SelectedMainLanguage = "english";
    CompilaTutto(false);
    // SCRIPT.DAT is written first, then the main language, then the listed languages in order;
    // missing.txt gets no .dat, and the names handed over end in an upper-case .DAT even though
    // the copies in trle are found under lower-case names.
    EXPECT_EQ(written, (std::vector<std::string>{"SCRIPT.DAT", "english.DAT", "german.DAT"}));
    EXPECT_TRUE(HasMessage(GetUiText(250, "missing.txt"), false));
    EXPECT_EQ(Messages().front().LineText, "missing.txt") << "the name as the script writes it";
    EXPECT_EQ(Messages().front().Line, 0);
    // The comparison message names both files with a number each, here 5 for english.txt and 1 for
    // german.txt.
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

// Only the permission, set-id and sticky bits are kept, so the value compares directly with the
// octal modes set below; a failed stat gives 0, which no case expects.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The built files copied into the level-editor folder replace the files there as a save does:
// every name of them gets the new content and they keep their mode; nothing is deleted before
// its copy; a read-only one is refused, the message says why, and every name keeps its content
// and mode.
TEST_F(BuildDriverTest, TheCopiesInTheLevelEditorFolderKeepTheRuleOfASave) {
    WriteGoodScript();
    BuildState().WriteScriptDat = [](const std::string& path) { return WriteTextFile(path, "script"); };
    BuildState().WriteLanguageDat = [](const std::string& path) { return WriteTextFile(path, "new"); };
    BuildState().SelectedMainLanguage = "english";
    const std::string script = dir / "trle/script.dat";
    const std::string language = dir / "trle/english.dat";
    const std::string scriptOther = dir / "script_other.dat";
    const std::string languageOther = dir / "english_other.dat";
    // Two writable mixes of modes and two read-only ones, each run once without and once with
    // second names.
    const struct {
        mode_t scriptMode;
        mode_t languageMode;
        bool secondNames;
    } cases[] = {{0600, 0640, false}, {0640, 0600, true}, {0444, 0444, false}, {0444, 0444, true}};
    for (const auto& c : cases) {
        // std::to_string prints the modes in decimal, so the trace shows 0600 as 384, 0640 as 416
        // and 0444 as 292.
        SCOPED_TRACE(std::to_string(c.scriptMode) + " " + std::to_string(c.languageMode) +
                     (c.secondNames ? " with second names" : ""));
        // Names from the previous round are removed first so that link() below can make them
        // again; std::remove on an absent name fails quietly.
        std::remove(scriptOther.c_str());
        std::remove(languageOther.c_str());
        dir.Write("trle/script.dat", "old");
        dir.Write("trle/english.dat", "old");
        if (c.secondNames) {
            // link() adds a second directory entry for the same inode, so the content and mode
            // seen under the other name change only if the build writes into the existing file.
            ASSERT_EQ(link(script.c_str(), scriptOther.c_str()), 0);
            ASSERT_EQ(link(language.c_str(), languageOther.c_str()), 0);
        }
        ASSERT_EQ(chmod(script.c_str(), c.scriptMode), 0);
        ASSERT_EQ(chmod(language.c_str(), c.languageMode), 0);
        BuildState().BuildMessageList.clear();
        CompilaTutto(false);
        // Both read-only cases set both files to 0444, so the script's mode alone decides the
        // expected outcome.
        const bool readOnly = c.scriptMode == 0444;
        const std::string expectedScript = readOnly ? "old" : "script";
        const std::string expectedLanguage = readOnly ? "old" : "new";
        if (readOnly) {
            // One error per refused copy, each naming the level-editor folder and then the save
            // helpers' reason with the file's full path.
            ASSERT_EQ(ErrorCount(), 2u) << AllMessages();
            EXPECT_TRUE(HasMessage(
                GetUiText(253) + trle + " (Cannot write '" + script + "': " + kReadOnly + ")", true))
                << AllMessages();
            EXPECT_TRUE(HasMessage(GetUiText(254, "english.dat") + trle + " (Cannot write '" + language +
                                       "': " + kReadOnly + ")",
                                   true))
                << AllMessages();
        } else {
            EXPECT_EQ(ErrorCount(), 0u) << AllMessages();
        }
        // As the main language's file, english.dat is never removed first in any case: it is
        // either overwritten or refused.
        EXPECT_EQ(BuildState().BuildLogText.find("Remove: english.dat"), std::string::npos);
        for (const auto& [name, content, mode] :
             {std::tuple{script, expectedScript, c.scriptMode},
              std::tuple{language, expectedLanguage, c.languageMode},
              std::tuple{scriptOther, expectedScript, c.scriptMode},
              std::tuple{languageOther, expectedLanguage, c.languageMode}}) {
            // The second names exist only in the rounds that made them.
            if (!c.secondNames && name.find("_other") != std::string::npos) continue;
            EXPECT_EQ(ReadWholeFile(name), content) << name;
            EXPECT_EQ(ModeOf(name), mode) << name;
        }
        // Write access is restored so that the next round's dir.Write can reset the content.
        chmod(script.c_str(), 0644);
        chmod(language.c_str(), 0644);
    }
    CloseBuildWindow();
}

// A language file the build removes (not the main one, which its copy replaces) is refused when
// read-only: it stays with its mode under every name, and the log and the build's messages name
// it with the reason.
TEST_F(BuildDriverTest, AReadOnlyLanguageFileIsNotMadeWritableToBeRemoved) {
    // english is made the main language below, so german.dat in trle is an old file the build
    // tries to remove.
    WriteScript("script.txt", "[PSXExtensions]\nLevel=.PSX\nFmv=.FMV\nCut=.CUT\n"
                              "[PCExtensions]\nLevel=.TR4\nFmv=.BIK\nCut=.TR4\n"
                              "[Language]\nFile=0,english.txt\nFile=1,german.txt\n"
                              "[Options]\nLoadSave=ENABLED\n"
                              "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=X,1\n");
    WriteLanguage("german.txt", "[Strings]\nEins\n[PSXStrings]\n[PCStrings]\n");
    const std::string german = dir.Write("trle/german.dat", "old");
    const std::string other = dir / "german_other.dat";
    // The hard link shares the inode's mode, so a chmod by the build would show under it even if
    // the build then removed the german.dat name.
    ASSERT_EQ(link(german.c_str(), other.c_str()), 0);
    ASSERT_EQ(chmod(german.c_str(), 0444), 0);
    BuildState().SelectedMainLanguage = "english";
    CompilaTutto(false);
    EXPECT_EQ(ReadWholeFile(german), "old");
    EXPECT_EQ(ModeOf(other), 0444u);
    // The log line has the same six-space indent and CRLF ending as a removal, with the reason in
    // parentheses.
    EXPECT_NE(BuildState().BuildLogText.find("      Cannot remove: german.dat (the file is read-only)\r\n"),
              std::string::npos)
        << BuildState().BuildLogText;
    // The warning is found by its exact text, which carries the full path of the file.
    const auto warning = std::find_if(Messages().begin(), Messages().end(), [&](const BuildMessage& m) {
        return m.Text ==
               "WARNING: the old language file " + german + " stays as it was (the file is read-only)";
    });
    ASSERT_NE(warning, Messages().end()) << AllMessages();
    EXPECT_FALSE(warning->IsError);
    EXPECT_EQ(warning->SourceFile, ""); // no script file to open for it
    chmod(german.c_str(), 0644);
    CloseBuildWindow();
}

TEST_F(BuildDriverTest, LogWindowShowsTheBuildAndEscEndsTheWait) {
    // A fixed version makes the window title and the log's first row predictable.
    State().InstalledProgramVersion = "1.2.3";
    WriteGoodScript();
    CompilaTutto(false);
    Dialog_Compila* window = BuildWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Velquin v. 1.2.3");
    ASSERT_GT(window->List_Log->count(), 3);
    EXPECT_EQ(window->List_Log->item(0)->text(), "* Velquin v. 1.2.3");
    // The current row is the last one, so the list is scrolled to the newest entry.
    EXPECT_EQ(window->List_Log->currentRow(), window->List_Log->count() - 1);
    EXPECT_TRUE(testing_support::SaveWindowPicture(*window, "Dialog_Compila"));

    // Cleared first so that only the key presses below can set it; 65 is an ordinary key and 27 is
    // Esc.
    BuildState().EscPressed = false;
    window->Form_KeyDown(65);
    EXPECT_FALSE(BuildState().EscPressed);
    window->Form_KeyDown(27);
    EXPECT_TRUE(BuildState().EscPressed);
    // Reset again so that the assertion after close() shows that closing, and not the earlier key,
    // set it.
    BuildState().EscPressed = false;
    window->close();
    EXPECT_TRUE(BuildState().EscPressed) << "closing the window ends the wait too";
    CloseBuildWindow();
    // After closing, neither the window pointer nor the log view is left pointing at the closed
    // window.
    EXPECT_EQ(BuildWindow(), nullptr);
    EXPECT_EQ(BuildState().LogView, nullptr);
}

} // namespace
