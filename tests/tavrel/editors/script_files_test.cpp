// The script editor's files on a temporary level-editor folder: the coloured copy, the include
// keys, saving that fails, and the first free ID of F1.
#include "platform/atomic_file.h"
#include "shared/file_ops.h"
#include "tavrel/editors/rtf_copy.h"
#include "tavrel/editors/script_files.h"
#include "tests/support/other_program_save.h"
#include "tests/tavrel/builder/script_folder.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavrel {
namespace {

using builder_test::ScriptFolderTest;

// ---------------------------------------------------------------------------------------------
// The coloured copy's format

TEST(RtfCopyTest, TextAndMarkbooksSurviveTheRoundTrip) {
    const std::string text = "[Level]\r\n\tName= {Caf\xe9} \\ back\r\n\r\n; end\r\nlast";
    const std::vector<bool> red = {false, true, true, false, true};
    const std::string rtf = WriteColouredRtf(text, red);
    EXPECT_EQ(rtf.find('\xe9'), std::string::npos) << "8-bit characters are escaped";
    std::string back;
    std::vector<bool> backRed;
    std::string error;
    ASSERT_TRUE(ReadColouredRtf(rtf, back, backRed, error)) << error;
    EXPECT_EQ(back, text);
    EXPECT_EQ(backRed, red);

    // A text ending in a line break keeps its empty last line.
    ASSERT_TRUE(ReadColouredRtf(WriteColouredRtf("a\r\n", {true, false}), back, backRed, error));
    EXPECT_EQ(back, "a\r\n");
    EXPECT_EQ(backRed, (std::vector<bool>{true, false}));
}

TEST(RtfCopyTest, ReadsRichTextOfOtherWriters) {
    // Red is the first colour here, a Unicode escape with its fallback, a hidden font table and
    // a line that is only partly red.
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}"
        "{\\*\\generator Other;}\\pard\\cf1 Red line\\par\r\n\\cf2 Euro \\u8364?\\par\r\n"
        "\\cf1 half\\cf2 black\\par\\cf1\\par}";
    std::string text;
    std::vector<bool> red;
    std::string error;
    ASSERT_TRUE(ReadColouredRtf(rtf, text, red, error)) << error;
    EXPECT_EQ(text, "Red line\r\nEuro \x80\r\nhalfblack\r\n\r\n");
    EXPECT_EQ(red, (std::vector<bool>{true, false, false, true, true}));
}

TEST(RtfCopyTest, RefusesWhatIsNotWholeRichText) {
    const std::string deep = "{\\rtf1 " + std::string(500, '{') + std::string(500, '}') + "}";
    for (const std::string& bad : {std::string("plain text"), std::string("{\\rtf1 cut short"),
                                   std::string("{\\rtf1 \\'zz}"), deep, std::string("{\\rtf1 \\")}) {
        std::string text;
        std::vector<bool> red;
        std::string error;
        EXPECT_FALSE(ReadColouredRtf(bad, text, red, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(RtfCopyTest, StampIsTwelveLittleEndianBytes) {
    const std::string bytes = WriteColourStamp({0x01020304, 45000.5});
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    ColourStamp back;
    ASSERT_TRUE(ReadColourStamp(bytes, back));
    EXPECT_EQ(back.Size, 0x01020304);
    EXPECT_EQ(back.Modified, 45000.5);
    EXPECT_FALSE(ReadColourStamp(bytes.substr(0, 11), back));
}

// ---------------------------------------------------------------------------------------------
// Files of the editor

class ScriptFilesTest : public ScriptFolderTest {
  protected:
    ScriptFilesTest() {
        crLfScripts = true;
        files.SetCaption = [this](const std::string& text) { caption = text; };
    }

    // Puts the caret at the end of the first line that starts with `start`.
    void CaretAtEndOf(const std::string& start) {
        const size_t at = model.Text().find(start);
        ASSERT_NE(at, std::string::npos) << start;
        model.SetSelection(model.LineEnd(model.LineIndexAt(static_cast<int32_t>(at))), 0);
    }
    void CaretOn(const std::string& start) {
        const size_t at = model.Text().find(start);
        ASSERT_NE(at, std::string::npos) << start;
        model.SetSelection(static_cast<int32_t>(at + 1), 0);
    }
    std::string LineOfCaret() const {
        const int32_t line = model.LineIndexAt(model.SelStart());
        return model.Text().substr(static_cast<size_t>(model.LineStart(line)),
                                   static_cast<size_t>(model.LineEnd(line) - model.LineStart(line)));
    }

    ScriptEditorModel model;
    ScriptFiles files{model};
    std::string caption;
};

TEST_F(ScriptFilesTest, SavedMarkbooksComeBackUntilAnotherProgramChangesTheFile) {
    WriteMain("[Level]\nName=One\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    EXPECT_THAT(caption, testing::StartsWith("Tavrel Ulmaran (v. "));
    EXPECT_THAT(caption, testing::EndsWith(") " + ScriptPath()));
    model.SetLineRed(1, true);
    ASSERT_TRUE(files.SaveEditorFile(false));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], GetUiText(297) + ScriptPath());
    EXPECT_EQ(dir.Read("trle/script/clr_script.bin").size(), 12u);
    EXPECT_TRUE(dir.Exists("trle/script/clr_script.rtf"));

    model.LoadText("other");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    EXPECT_EQ(model.Text().substr(0, 16), "[PSXExtensions]\r");
    EXPECT_TRUE(model.IsLineRed(1));
    EXPECT_FALSE(model.IsLineRed(2));

    // Changed by another program: the text as it is, without markbooks.
    ASSERT_TRUE(WriteTextFile(ScriptPath(), "[Level]\r\nName=Changed elsewhere\r\n"));
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    EXPECT_EQ(model.Text(), "[Level]\r\nName=Changed elsewhere\r\n");
    EXPECT_FALSE(model.IsLineRed(1));
}

TEST_F(ScriptFilesTest, IncludeKeysOpenTheFileAndComeBackToItsLine) {
    WriteMain("[Level]\nName=One\n  #include \"level2.txt\"\n#INCLUDE  \"level2.txt\"\n");
    WriteScript("level2.txt", "Fog=1,2,0\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    std::string hint;
    files.ShowHint = [&](const std::string& text) { hint = text; };
    model.Hooks.OpenIncludeAtCaret = [this] { files.OpenIncludeAtCaret(); };
    model.Hooks.BackToMainScript = [this] { files.BackToMainScript(); };

    CaretOn("Name=One");
    model.KeyDown(EditorKey::F5, false, false, false);
    CaretOn("#INCLUDE  ");
    model.KeyDown(EditorKey::F5, false, false, false);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{GetUiText(554), GetUiText(552)}));
    EXPECT_EQ(files.EditorFile.Path, ScriptPath());

    CaretOn("  #include");
    model.KeyDown(EditorKey::F6, false, false, false); // only from an include file
    EXPECT_EQ(files.EditorFile.Path, ScriptPath());
    model.KeyDown(EditorKey::F5, false, false, false);
    ASSERT_EQ(files.EditorFile.Path, dir / "trle/script/level2.txt");
    EXPECT_TRUE(files.IncludeFileOpen());
    EXPECT_EQ(hint, GetUiText(557));
    EXPECT_EQ(files.EditorFile.ReturnLine, 15);

    model.SetSelection(model.TextLength(), 0);
    model.SetSelText("Cut=2");
    model.KeyDown(EditorKey::F5, false, false, false); // nothing in an include file
    model.KeyDown(EditorKey::F6, false, false, false);
    EXPECT_EQ(dir.Read("trle/script/level2.txt"), "Fog=1,2,0\r\nCut=2") << "saved on the way back";
    EXPECT_EQ(files.EditorFile.Path, ScriptPath());
    EXPECT_FALSE(files.IncludeFileOpen());
    EXPECT_EQ(model.SelText(), "  #include \"level2.txt\"\r");
    EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST_F(ScriptFilesTest, F5OnAnIncludeOfTheFileItselfKeepsTheTypedText) {
    for (const char* line : {"#INCLUDE \"script.txt\"", "#include \"SCRIPT.TXT\""}) {
        SCOPED_TRACE(line);
        WriteMain("[Level]\n" + std::string(line) + "\n");
        ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
        const std::string saved = ReadWholeFile(ScriptPath());
        model.Hooks.OpenIncludeAtCaret = [this] { files.OpenIncludeAtCaret(); };
        model.SetSelection(0, 0);
        model.SetSelText("; typed\r\n");
        const std::string typed = model.Text();
        ui.shown.clear();

        CaretOn(line);
        model.KeyDown(EditorKey::F5, false, false, false);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The file " + (dir / "trle/script/") +
                                                          std::string(line).substr(10, 10) +
                                                          " is already open in the editor."});
        EXPECT_EQ(model.Text(), typed);
        EXPECT_TRUE(files.Changed());
        EXPECT_EQ(ReadWholeFile(ScriptPath()), saved);
        EXPECT_EQ(files.EditorFile.Path, ScriptPath());
        EXPECT_EQ(files.EditorFile.ReturnLine, 0);
    }
}

TEST_F(ScriptFilesTest, AFailedSaveKeepsTheEditorOnItsFile) {
    WriteMain("[Level]\n#INCLUDE \"inc.txt\"\n");
    WriteScript("inc.txt", "Fog=1,2,0\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    ASSERT_TRUE(files.OpenEditorFile(dir / "trle/script/inc.txt"));
    model.SetSelText("; my work\r\n");
    // The include file's place is taken by a folder: it cannot be written.
    ASSERT_TRUE(RemoveFile(dir / "trle/script/inc.txt"));
    dir.MakeFolder("trle/script/inc.txt");

    EXPECT_FALSE(files.SaveEditorFile(true));
    EXPECT_FALSE(files.OpenEditorFile(ScriptPath()));
    files.BackToMainScript();
    EXPECT_EQ(files.EditorFile.Path, dir / "trle/script/inc.txt");
    EXPECT_EQ(model.Text(), "; my work\r\nFog=1,2,0\r\n");
    ASSERT_GE(ui.shown.size(), 3u);
    for (const auto& shown : ui.shown) {
        EXPECT_THAT(shown.text, testing::StartsWith("Error saving .txt/,rtf file ["));
        EXPECT_EQ(shown.icon, platform::MsgIcon::Error);
    }
}

TEST_F(ScriptFilesTest, AMissingFileLeavesTheEditorOnItsOwn) {
    WriteMain("[Level]\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    model.SetSelText("typed ");
    EXPECT_FALSE(files.OpenEditorFile(dir / "trle/script/gone.txt"));
    EXPECT_EQ(ui.Messages().back(), "ERROR: not found file: " + (dir / "trle/script/gone.txt"));
    EXPECT_EQ(files.EditorFile.Path, ScriptPath());
    EXPECT_THAT(model.Text(), testing::StartsWith("typed "));
    EXPECT_THAT(ReadWholeFile(ScriptPath()), testing::StartsWith("typed ")) << "saved before the switch";
    EXPECT_FALSE(FileExists(dir / "trle/script/gone.txt"));
}

// While it lives, this thread reads and searches only where the file modes let it, also as root.
class WithoutReadOverride {
  public:
    WithoutReadOverride() {
        ok_ = syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutReadOverride() {
        if (ok_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;
    bool Ok() const { return ok_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

// A file the editor may not read is named with the system's reason, and the editor stays on the
// file it holds.
TEST_F(ScriptFilesTest, AFileThatCannotBeReadIsNamedWithTheReason) {
    WriteMain("[Level]\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    const std::string locked = WriteScript("locked.txt", "Fog=1,2,0\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    {
        const WithoutReadOverride asUser;
        ASSERT_TRUE(asUser.Ok());
        EXPECT_FALSE(files.OpenEditorFile(locked));
    }
    chmod(locked.c_str(), 0644);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "ERROR: cann't read file: " + locked + ": Permission denied");
    EXPECT_EQ(ui.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_EQ(files.EditorFile.Path, ScriptPath());
    EXPECT_THAT(model.Text(), testing::StartsWith("[PSXExtensions]"));
}

// Another program appends a line to the file in the editor while the user edits it.
void AppendAsAnotherProgram(const std::string& path, const std::string& line) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line;
    ASSERT_TRUE(out.good()) << path;
}

TEST_F(ScriptFilesTest, AFileChangedOnDiskIsOverwrittenOnlyAfterAYes) {
    using platform::MsgResult;
    WriteMain("[Level]\n#INCLUDE \"inc.txt\"\n");
    WriteScript("inc.txt", "Fog=1,2,0\r\n");
    for (const std::string& path : {ScriptPath(), dir / "trle/script/inc.txt"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(files.OpenEditorFile(path));
        model.SetSelection(0, 0);
        model.SetSelText("; mine\r\n");
        const std::string edited = model.Text();
        AppendAsAnotherProgram(path, "; theirs\r\n");
        const std::string theirs = ReadWholeFile(path);
        ui.shown.clear();

        // Unanswered, the question gives its default: No.
        EXPECT_FALSE(files.SaveEditorFile(false));
        ASSERT_EQ(ui.shown.size(), 1u) << "asked, and no \"saved\" notice";
        EXPECT_THAT(ui.shown[0].text, testing::HasSubstr("The file " + path + " has been changed"));
        EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
        // The saves the user does not start ask the same: a build's, and the one at closing.
        ui.messageAnswers = {MsgResult::No};
        EXPECT_FALSE(files.SaveAnyEditorFile());
        std::string why;
        ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
        EXPECT_FALSE(files.AskSaveChanges(ProgramEnd::Close, why));
        EXPECT_EQ(why, "you chose not to overwrite the change another program made to " + path);
        EXPECT_TRUE(files.IsOverwriteRefusal(why));
        EXPECT_EQ(ui.shown.size(), 4u);
        EXPECT_EQ(ReadWholeFile(path), theirs);
        EXPECT_EQ(model.Text(), edited);
        EXPECT_TRUE(files.Changed());

        ui.messageAnswers = {MsgResult::Yes};
        EXPECT_TRUE(files.SaveEditorFile(true));
        EXPECT_EQ(ReadWholeFile(path), edited);
        // The program's own save is no change of another program.
        ui.shown.clear();
        model.SetSelText("; again\r\n");
        EXPECT_TRUE(files.SaveEditorFile(true));
        EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
        EXPECT_THAT(ReadWholeFile(path), testing::StartsWith("; mine\r\n; again\r\n"));
    }
}

// Nothing typed in the file: the steps that save it first take it as another program left it,
// without a question that would offer to throw that change away, and say so in the info line.
TEST_F(ScriptFilesTest, AFileWithoutEditsChangedOnDiskIsReadAgainInsteadOfAsked) {
    WriteMain("[Level]\nName=One\n#INCLUDE \"inc.txt\"\n");
    WriteScript("inc.txt", "Fog=1,2,0\r\n");
    const std::string include = dir / "trle/script/inc.txt";
    model.Hooks.OpenIncludeAtCaret = [this] { files.OpenIncludeAtCaret(); };
    model.Hooks.BackToMainScript = [this] { files.BackToMainScript(); };
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    ui.shown.clear();

    // F5 on the script, which another program changed.
    CaretOn("#INCLUDE");
    AppendAsAnotherProgram(ScriptPath(), "; theirs\r\n");
    const std::string theirs = ReadWholeFile(ScriptPath());
    model.KeyDown(EditorKey::F5, false, false, false);
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
    EXPECT_EQ(ReadWholeFile(ScriptPath()), theirs);
    ASSERT_EQ(files.EditorFile.Path, include);
    EXPECT_EQ(model.InfoText(),
              "Read again as another program changed it (it held no unsaved edits): script.txt");

    // F6 from the include file, changed too; the script then opens as the other program left it.
    AppendAsAnotherProgram(include, "; theirs too\r\n");
    model.KeyDown(EditorKey::F6, false, false, false);
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
    EXPECT_EQ(ReadWholeFile(include), "Fog=1,2,0\r\n; theirs too\r\n");
    EXPECT_EQ(files.EditorFile.Path, ScriptPath());
    EXPECT_EQ(model.Text(), theirs);
    EXPECT_FALSE(files.Changed());

    // Read again, the file is the editor's: a save after typing asks nothing.
    AppendAsAnotherProgram(ScriptPath(), "; LF only\n");
    EXPECT_TRUE(files.SaveEditorFile(true));
    EXPECT_EQ(model.Text(), theirs + "; LF only\r\n");
    EXPECT_THAT(model.InfoText(), testing::EndsWith("script.txt; it has mixed line ends (CR LF and LF): "
                                                    "once saved, it has CR LF at every line end"));
    model.SetSelection(0, 0);
    model.SetSelText("; mine\r\n");
    EXPECT_TRUE(files.SaveEditorFile(true));
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
    EXPECT_EQ(ReadWholeFile(ScriptPath()), "; mine\r\n" + theirs + "; LF only\r\n");
}

// Another program's save of the file lands while the editor's save waits for it: with edits, the
// user is asked before that save is overwritten (No by default, and nothing is said to be saved);
// without, the editor reads the file again.
TEST_F(ScriptFilesTest, AnotherProgramsSaveThatLandsWhileTheSaveWaitsIsAskedAbout) {
    using platform::MsgResult;
    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "with edits" : "without edits");
        WriteMain("[Level]\nName=One\n");
        ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
        if (edited) {
            model.SetSelection(0, 0);
            model.SetSelText("; mine\r\n");
        }
        const std::string mine = model.Text();
        const std::string theirs = ReadWholeFile(ScriptPath()) + "; theirs\r\n";
        ui.shown.clear();
        {
            testing_support::OtherProgramSave other(ScriptPath(), theirs);
            ASSERT_TRUE(other.Holds());
            other.GoOnAfter(std::chrono::milliseconds(200));
            EXPECT_EQ(files.SaveEditorFile(false), !edited);
            ASSERT_TRUE(other.Landed());
        }
        EXPECT_EQ(ReadWholeFile(ScriptPath()), theirs);
        if (edited) {
            ASSERT_EQ(ui.shown.size(), 1u) << "asked, and no \"saved\" notice";
            EXPECT_THAT(ui.shown[0].text, testing::HasSubstr("has been changed by another program"));
            EXPECT_EQ(model.Text(), mine);
            ui.messageAnswers = {MsgResult::Yes};
            EXPECT_TRUE(files.SaveEditorFile(true));
            EXPECT_EQ(ReadWholeFile(ScriptPath()), mine);
        } else {
            EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
            EXPECT_EQ(model.Text(), theirs);
        }
    }
}

// A plug-in step rewrites script.txt while the editor shows it (its declarations become
// remarks): the editor takes the text as written, and its next save is no overwrite of another
// program's change. A save of another program that lands after the rewrite, before the editor
// takes its text, is such a change: the editor knows the file as the rewrite left it.
TEST_F(ScriptFilesTest, AScriptRewrittenForTheEditorSavesWithoutAQuestion) {
    for (const bool theirsAfter : {false, true}) {
        SCOPED_TRACE(theirsAfter ? "another program's save after the rewrite" : "the rewrite alone");
        WriteMain("[Level]\nName=One\n");
        ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
        const std::string rewritten = "; UNINSTALLED PLUGIN: " + ReadWholeFile(ScriptPath());
        ASSERT_TRUE(WriteTextFile(ScriptPath(), rewritten));
        const FileStamp written = StampOfFile(ScriptPath());
        const std::string theirs = rewritten + "; theirs\r\n";
        if (theirsAfter) {
            ASSERT_TRUE(WriteTextFile(ScriptPath(), theirs));
        }
        files.TakeRewrittenFile(rewritten, written);
        EXPECT_EQ(model.Text(), rewritten);
        EXPECT_FALSE(files.Changed());
        ui.shown.clear();

        model.SetSelection(model.TextLength(), 0);
        model.SetSelText("; mine\r\n");
        if (theirsAfter) {
            EXPECT_FALSE(files.SaveEditorFile(true)); // No, the default
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_THAT(ui.shown[0].text, testing::HasSubstr("has been changed by another program"));
            EXPECT_EQ(ReadWholeFile(ScriptPath()), theirs);
        } else {
            EXPECT_TRUE(files.SaveEditorFile(true));
            EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
            EXPECT_EQ(ReadWholeFile(ScriptPath()), rewritten + "; mine\r\n");
        }
    }
}

TEST_F(ScriptFilesTest, AFileReplacedBySameSizeAndDateCountsAsChanged) {
    WriteMain("[Level]\nName=One\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    model.SetSelText("; mine\r\n");
    // Another program writes a file of the same size beside it, gives it the old date and
    // renames it over the script.
    std::string theirs = ReadWholeFile(ScriptPath());
    theirs.replace(theirs.find("One"), 3, "Two");
    const std::string beside = WriteScript("script.tmp", theirs);
    std::filesystem::last_write_time(beside, std::filesystem::last_write_time(ScriptPath()));
    std::filesystem::rename(beside, ScriptPath());
    ui.shown.clear();

    EXPECT_FALSE(files.SaveEditorFile(true));
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ReadWholeFile(ScriptPath()), theirs);
}

// The editor saves CR LF at every line end: a file whose lines end otherwise is told so once,
// when it opens.
TEST_F(ScriptFilesTest, LineEndsOtherThanCrLfAreToldOnceWhenTheFileOpens) {
    const struct {
        const char* bytes;
        const char* told; // "" when nothing is to be told
    } cases[] = {
        {"a\r\nb\nc\r\n", "mixed line ends (CR LF and LF)"},
        {"a\rb\r\n", "mixed line ends (CR LF and CR)"},
        {"a\nb\rc\r\n", "mixed line ends (CR LF, LF and CR)"},
        {"a\nb\n", "LF line ends"},
        {"a\rb\r", "CR line ends"},
        {"a\r\nb", ""},
        {"a", ""},
    };
    WriteMain("[Level]\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
        const std::string path = dir.Write("trle/script/inc.txt", c.bytes);
        ui.shown.clear();
        ASSERT_TRUE(files.OpenEditorFile(path));
        if (*c.told == 0) {
            EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
            continue;
        }
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "The file: \"" + path + "\" has " + c.told +
                                        ".\r\nOnce saved, it has CR LF at every line end.");
        EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Warning);
        // Saved once, the file has CR LF everywhere and opens without a word.
        ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
        EXPECT_EQ(ReadWholeFile(path), NormaliseLineBreaks(c.bytes));
        ASSERT_TRUE(files.OpenEditorFile(path));
        EXPECT_EQ(ui.shown.size(), 1u);
    }
}

TEST_F(ScriptFilesTest, NewIncludeFileNeverOverwritesOne) {
    WriteMain("[Level]\n");
    WriteScript("Old.txt", "keep me");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    model.SetSelection(model.TextLength(), 0);
    ui.inputAnswers = {"..\\New", "Old"};
    files.NewIncludeFile();
    EXPECT_EQ(ReadWholeFile(dir / "trle/script/New.txt"),
              "; You can type in this include file your script command like in the mai script\r\n\r\n");
    files.NewIncludeFile();
    EXPECT_EQ(ReadWholeFile(dir / "trle/script/Old.txt"), "keep me");
    EXPECT_THAT(model.Text(), testing::EndsWith("#INCLUDE \"New.txt\"#INCLUDE \"Old.txt\""));
    EXPECT_EQ(files.EditorFile.Path, ScriptPath());
}

// ---------------------------------------------------------------------------------------------
// F1

class FirstFreeIdTest : public ScriptFilesTest {
  protected:
    FirstFreeIdTest() {
        model.Hooks.InsertFirstFreeId = [this] { files.InsertFirstFreeId(); };
    }
    // F1 at the end of the line starting with `start`; the line's text after the key.
    std::string PressF1On(const std::string& start) {
        CaretAtEndOf(start);
        model.KeyDown(EditorKey::F1, false, false, false);
        return LineOfCaret();
    }
};

TEST_F(FirstFreeIdTest, InsertsTheFirstIdNotUsedInTheLevelAndItsIncludes) {
    WriteScript("ids.txt", "TriggerGroup=3, $2000, 1\n#INCLUDE \"ids.txt\"\n");
    WriteMain("[Level]\nName=One\nTriggerGroup= 2, $2000, 1\n"
              "[Level]\nName=Two\nTriggerGroup=1,$2000,1\n TriggerGroup=2,$2000,1 ; two\n"
              "TriggerGroup=4, $2000, 1\nTriggerGroup=5 >\n$2000, 1\nName=\nTriggerGroup=\nOrganizer=\n"
              "[Level]\nName=Three\n#INCLUDE \"ids.txt\"\nTriggerGroup=1,$2000,1\nTriggerGroup=\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    EXPECT_EQ(PressF1On("TriggerGroup=\r\nOrganizer"), "TriggerGroup=3");
    EXPECT_EQ(PressF1On("Organizer="), "Organizer=1");
    EXPECT_EQ(PressF1On("Name=\r\n"), "Name=") << "not an ID command";
    // The include file (which names itself) gives 3: the next free one is 2.
    EXPECT_EQ(PressF1On("TriggerGroup=\r\n"), "TriggerGroup=2");
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
    EXPECT_FALSE(dir.Exists("trle/script/temp_level_section_script.txt"));
}

TEST_F(FirstFreeIdTest, FirstIdDirectiveOfTheSectionAndDuplicates) {
    WriteMain("[Level]\nName=One\n#FIRST_ID TriggerGroup=10\nTriggerGroup=10,$2000,1\nTriggerGroup=1,1,1\n"
              "TriggerGroup=1,1,1\nTriggerGroup=\nItemGroup=BAD_NAME,1\nItemGroup=\n");
    ASSERT_TRUE(files.OpenEditorFile(ScriptPath()));
    EXPECT_EQ(PressF1On("TriggerGroup=\r\n"), "TriggerGroup=11");
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{GetUiText(562, "TriggerGroup=", "1")}));

    // A bad ID is shown as the first build message of the key, which then leaves the list.
    EXPECT_EQ(PressF1On("ItemGroup=\r\n"), "ItemGroup=");
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_THAT(ui.Messages()[1], testing::HasSubstr("BAD_NAME"));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FirstFreeIdTest, InAnIncludeFileTheLevelIsFoundInScriptTxt) {
    WriteMain("[Level]\nName=One\nTriggerGroup=1,$2000,1\n"
              "[Level]\nName=Two\nTriggerGroup=1,$2000,1\n#INCLUDE \"inc.txt\"\n");
    WriteScript("inc.txt", "#FIRST_ID TriggerGroup=1\nTriggerGroup=2,$2000,1\nTriggerGroup=\n");
    ASSERT_TRUE(files.OpenEditorFile(dir / "trle/script/inc.txt"));
    EXPECT_EQ(PressF1On("TriggerGroup=\r\n"), "TriggerGroup=3");
    WriteMain("[Level]\nName=One\n");
    EXPECT_EQ(PressF1On("TriggerGroup=3"), "TriggerGroup=3");
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{GetUiText(561, "inc.txt")}));
}

} // namespace
} // namespace tavrel
