/*
 * Tests the language text reader, its line processor and its saver against files in a temporary
 * folder. Each fixture points the program folder at a fresh temporary folder, loads the built-in
 * constants into a scoped state, and routes reports through a scoped build context and a fake UI.
 * A read's messages land in BuildMessageList and a save's dialogs in the fake UI. ReadLanguageTxt
 * fills the context's CurrentLanguage only when it succeeds, and SaveLanguageTxt writes that
 * record back to its FilePath, so several tests read, then alter or fail, then save.
 */
#include "tavrel/builder/language_file.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

class LanguageFileTest : public ::testing::Test {
  protected:
    // Points the program folder at the temporary folder for as long as the test runs.
    LanguageFileTest() {
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn);
    }
    // The destructor body runs before the members are destroyed, so the override is cleared while
    // the temporary folder still exists, and no later test inherits it.
    ~LanguageFileTest() override { platform::SetProgramFolderOverride(""); }

    LanguageFile& Current() { return build.context().CurrentLanguage; }
    const std::vector<BuildMessage>& Messages() { return build.context().BuildMessageList; }
    // Checks that exactly one message was reported, that it is an ordinary error with no line (-1)
    // and not an internal one, and returns its text. On an empty list it returns an empty string,
    // so the caller's find() fails instead of indexing past the end.
    std::string OnlyError() {
        EXPECT_EQ(Messages().size(), 1u);
        if (Messages().empty()) return {};
        EXPECT_TRUE(Messages()[0].IsError);
        EXPECT_EQ(Messages()[0].Line, -1);
        EXPECT_EQ(Messages()[0].Text.find("INTERNAL ERROR"), std::string::npos) << Messages()[0].Text;
        return Messages()[0].Text;
    }

    // Declared first, so it is built before the scopes and the fake UI and destroyed after them.
    TempDir dir;
    StateScope scope;
    BuildContextScope build;
    platform::FakeUi ui;
};

// Everything a real file holds: text before the first header, comments, blank lines, labels, a
// TAB, a lone LF, the escaped control codes, an extra section with its closing line and text
// after it.
const std::string kEnglish = "written by hand\r\n"
                             "[Strings]\r\n"
                             "; the title\r\n"
                             "Intro: Welcome\r\n"
                             "\r\n"
                             "Big Intro: Welcome ; a note\r\n"
                             "   \r\n"
                             "  ; blanks first: a string\r\n"
                             " [Strings]\r\n"
                             "Tab\there\r\n"
                             "two\nlines\r"
                             "A\\x41B\x14\x17\r\n"
                             "[psxstrings]\r\n"
                             "Psx\r\n"
                             "[PCStrings]\r\n"
                             "Pc one\r\n"
                             "Pc two\r\n"
                             "[ExtraQV]\r\n"
                             "; extra\r\n"
                             "  12 :  Key text  \r\n"
                             "\r\n"
                             "0:@intro.txt\r\n"
                             "the last string entry\r\n"
                             "99: never read\r\n";

TEST_F(LanguageFileTest, ReadsSectionsStringsAndOffsets) {
    const std::string path = dir.Write("script/english.txt", kEnglish);
    ASSERT_TRUE(ReadLanguageTxt(path));
    EXPECT_TRUE(Messages().empty());
    const LanguageFile& f = Current();

    EXPECT_EQ(f.FilePath, path);
    // Only the three headed sections count. The text before the first header belongs to none, and
    // " [Strings]" with its leading blank is a string, not a header.
    EXPECT_EQ(f.SectionCount, 3);
    // Eight strings: the comment line and the blank line are skipped, while the all-blank line,
    // the line whose ';' follows blanks and the two lines split by the lone CR each add one.
    EXPECT_EQ(f.StringCount, 8);
    EXPECT_EQ(f.PsxStringCount, 1);
    EXPECT_EQ(f.PcStringCount, 2);
    EXPECT_EQ(f.TotalCount, 11);
    const std::vector<std::string> strings = {"Intro: Welcome",
                                              "Big Intro: Welcome ; a note",
                                              "   ",
                                              "  ; blanks first: a string",
                                              " [Strings]",
                                              "Tab\\there",
                                              "two\\nlines",
                                              "A\\x41B\\x14\\x17",
                                              "Psx",
                                              "Pc one",
                                              "Pc two"};
    // Strings are kept as written except that control characters are stored escaped: the TAB as
    // \t, the lone LF as \n, and bytes 20 and 23 as \x14 and \x17.
    EXPECT_EQ(f.Strings, strings);
    // Game texts: "Welcome", "Big Intro: Welcome", "", "", "[Strings]", "Tab<TAB>here",
    // "two<LF>lines", "AAB" + codes 20 and 23; each takes its length + 1.
    const std::vector<int32_t> offsets = {0, 8, 27, 28, 29, 39, 48, 58, 64, 68, 75};
    // Each offset is the previous one plus that game text's length plus one. "Big Intro: Welcome"
    // keeps its label because of the blank inside it, so it takes 19 and the third string starts
    // at 8 + 19 = 27. The last PC string starts at 75 and ends the data at 82.
    EXPECT_EQ(f.StringOffsets, offsets);
    // Sizes are byte spans of game text: 64 for the eight standard strings, 4 for "Psx", and 7 + 7
    // for the two PC strings.
    EXPECT_EQ(f.SectionSize[0], 64);
    EXPECT_EQ(f.SectionSize[1], 4);
    EXPECT_EQ(f.SectionSize[2], 14);
    // SectionFirst holds each section's first string index plus one closing entry, 11, equal to
    // TotalCount.
    EXPECT_EQ(f.SectionFirst[0], 0);
    EXPECT_EQ(f.SectionFirst[1], 8);
    EXPECT_EQ(f.SectionFirst[2], 9);
    EXPECT_EQ(f.SectionFirst[3], 11);
    ASSERT_EQ(f.ExtraCount, 2);
    // Numbers and texts are trimmed around the colon. After the entry written as 0 nothing more is
    // read, so the colonless line and "99: never read" add nothing and raise no error.
    EXPECT_EQ(f.ExtraStrings, (std::vector<ExtraString>{{12, "Key text"}, {0, "@intro.txt"}}));
    EXPECT_EQ(build.context().BuildLogText, "Scanning english.txt\r\n"
                                            "\tFound 11 standard strings\r\n"
                                            "\tFound 2 extra qv strings\r\n");
}

TEST_F(LanguageFileTest, SavesWhatItReadAndReadsItBackTheSame) {
    const std::string path = dir.Write("script/english.txt", kEnglish);
    ASSERT_TRUE(ReadLanguageTxt(path));
    const LanguageFile first = Current();
    ASSERT_TRUE(SaveLanguageTxt());
    // The save drops the text before the first header and the comment and blank lines, spells the
    // headers in one form, writes extras as "number: text" and keeps strings escaped.
    EXPECT_EQ(dir.Read("script/english.txt"), "[Strings]\r\n"
                                              "Intro: Welcome\r\n"
                                              "Big Intro: Welcome ; a note\r\n"
                                              "   \r\n"
                                              "  ; blanks first: a string\r\n"
                                              " [Strings]\r\n"
                                              "Tab\\there\r\n"
                                              "two\\nlines\r\n"
                                              "A\\x41B\\x14\\x17\r\n"
                                              "[PSXStrings]\r\n"
                                              "Psx\r\n"
                                              "[PCStrings]\r\n"
                                              "Pc one\r\n"
                                              "Pc two\r\n"
                                              "[ExtraQV]\r\n"
                                              "12: Key text\r\n"
                                              "0: @intro.txt\r\n");
    ASSERT_TRUE(ReadLanguageTxt(path));
    // The record read back equals the first because it never held what the save dropped; a second
    // save and read give the same record again.
    EXPECT_EQ(Current(), first);
    ASSERT_TRUE(SaveLanguageTxt());
    ASSERT_TRUE(ReadLanguageTxt(path));
    EXPECT_EQ(Current(), first);
}

TEST_F(LanguageFileTest, MissingSectionsAreSavedEmptyAndExtraSectionsAreKept) {
    const std::string path = dir.Write("script/short.txt", "[Strings]\r\nOne\r\n[ExtraQV]\r\n");
    ASSERT_TRUE(ReadLanguageTxt(path));
    // The [ExtraQV] header with no entries adds no section.
    EXPECT_EQ(Current().SectionCount, 1);
    EXPECT_EQ(Current().PsxStringCount, 0);
    EXPECT_EQ(Current().PcStringCount, 0);
    EXPECT_EQ(Current().ExtraCount, 0);
    ASSERT_TRUE(SaveLanguageTxt());
    // The two absent sections are written as empty headers, and the empty extra section is not
    // written at all.
    EXPECT_EQ(dir.Read("script/short.txt"), "[Strings]\r\nOne\r\n[PSXStrings]\r\n[PCStrings]\r\n");

    // A repeated header opens a further section; a save must not lose its strings.
    const std::string five =
        "[Strings]\r\na\r\n[PSXStrings]\r\nb\r\n[PCStrings]\r\nc\r\n[Strings]\r\nd\r\n[PCStrings]\r\ne\r\n";
    const std::string fivePath = dir.Write("script/five.txt", five);
    ASSERT_TRUE(ReadLanguageTxt(fivePath));
    const LanguageFile read = Current();
    // Five headers give five sections of one string each, repeated names included.
    EXPECT_EQ(read.SectionCount, 5);
    EXPECT_EQ(read.TotalCount, 5);
    ASSERT_TRUE(SaveLanguageTxt());
    ASSERT_TRUE(ReadLanguageTxt(fivePath));
    EXPECT_EQ(Current(), read);

    // More than the six sections a record holds is refused.
    std::string seven;
    for (int i = 0; i < 7; ++i) seven += "[Strings]\r\nx\r\n";
    // Seven headers exceed the six sections, so the read fails and reports the file by name.
    EXPECT_FALSE(ReadLanguageTxt(dir.Write("script/seven.txt", seven)));
    EXPECT_NE(OnlyError().find("seven.txt"), std::string::npos);
    // The failed read leaves the record from five.txt in place.
    EXPECT_EQ(Current(), read);
}

TEST_F(LanguageFileTest, AFailedReadLeavesTheCurrentLanguageAsItWas) {
    const std::string good = dir.Write("script/english.txt", kEnglish);
    ASSERT_TRUE(ReadLanguageTxt(good));
    const LanguageFile before = Current();

    struct Case {
        const char* name;
        std::string text;
        std::string_view messageHolds;
    };
    // Each case fails the whole read with one error naming the file and quoting the line or the
    // escape's message. \x needs two hex digits, so a sign, a non-hex digit or the file's end
    // before the second digit all fail.
    const Case cases[] = {
        {"extra line without colon", "[Strings]\r\na\r\n[ExtraQV]\r\n12: Key\r\nno colon here\r\n",
         "no colon here"},
        {"extra number not numeric", "[Strings]\r\na\r\n[ExtraQV]\r\n12: Key\r\nx: Bad\r\n", "x: Bad"},
        {"empty extra number", "[ExtraQV]\r\n: Bad\r\n", ": Bad"},
        {"bad escape", "[Strings]\r\nA\\x4G\r\n", "non hexadecimal value after '0x' in line: A\\x4G"},
        {"escape with a sign", "[Strings]\r\nA\\x-1\r\n", "in line: A\\x-1"},
        {"escape cut short", "[Strings]\r\nA\\x4", "in line: A\\x4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so OnlyError sees just this case's message.
        build.context().BuildMessageList.clear();
        const std::string path = dir.Write("script/bad.txt", c.text);
        EXPECT_FALSE(ReadLanguageTxt(path));
        const std::string text = OnlyError();
        EXPECT_NE(text.find(c.messageHolds), std::string::npos) << text;
        EXPECT_NE(text.find("bad.txt"), std::string::npos) << text;
        EXPECT_EQ(Current(), before);
    }

    build.context().BuildMessageList.clear();
    // A file that cannot be opened fails the same way and names the missing file.
    EXPECT_FALSE(ReadLanguageTxt(dir / "script/missing.txt"));
    EXPECT_NE(OnlyError().find("missing.txt"), std::string::npos);
    EXPECT_EQ(Current(), before);

    // The record still names the good file, so a save writes the good file, not the bad one.
    ASSERT_TRUE(SaveLanguageTxt());
    // bad.txt still holds the last case's text, so the save went to english.txt, the file the
    // record names.
    EXPECT_EQ(dir.Read("script/bad.txt"), cases[std::size(cases) - 1].text);
}

TEST_F(LanguageFileTest, ExtraNumbersOutsideTheRangeAreReportedAndKept) {
    const std::string path =
        dir.Write("script/range.txt",
                  "[ExtraQV]\r\n40000: Big\r\n-5: Negative\r\n99999999999999999999: Huge\r\n7:x\r\n");
    ASSERT_TRUE(ReadLanguageTxt(path));
    // Out-of-range numbers do not fail the read. 40000 and the number too large to parse are
    // stored as 0, and -5 is kept as written.
    EXPECT_EQ(Current().ExtraStrings,
              (std::vector<ExtraString>{{0, "Big"}, {-5, "Negative"}, {0, "Huge"}, {7, "x"}}));
    // Three errors, one for each bad number. The valid 7 adds none, and the read still returns
    // true.
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_NE(Messages()[0].Text.find("40000: Big"), std::string::npos) << Messages()[0].Text;
    for (const BuildMessage& m : Messages()) {
        EXPECT_TRUE(m.IsError);
        EXPECT_NE(m.Text.find("range.txt"), std::string::npos) << m.Text;
    }
}

TEST(ProcessLanguageLine, GivesTheGameText) {
    struct Case {
        const char* line;
        bool cutLabel;
        const char* gameText;
    };
    // A label is cut only when cutLabel is set and the text before the colon has no blank inside
    // it, leading blanks aside. Escapes are matched in either case, as \X41 and \N show. The
    // comment is removed before escapes are read, so the bad \xZZ after ';' raises no error.
    const Case cases[] = {
        {"  Intro: Welcome", true, "Welcome"},
        {"Big Intro: Welcome", true, "Big Intro: Welcome"},
        {":x", true, "x"},
        {"Intro: Welcome", false, "Intro: Welcome"},
        {"A\\x41B", true, "AAB"},
        {"a\\X41\\x41 \\x4a", false, "aAA J"},
        {"\\x5Cx41", false, "A"},         // a resolved "\" forms a new escape
        {"Hello ; note", true, "Hello "}, // the caller trims the game text
        {"; only a comment \\xZZ", true, ""},
        {"A\\tB\\N", false, "A\tB\n"},
        {"Key:  X", true, "X"}, // the label goes, and with it the blanks before the rest
    };
    // A default report is enough because every case here succeeds.
    const LanguageReport report;
    for (const Case& c : cases) {
        std::string text = c.line;
        EXPECT_TRUE(ProcessLanguageLine(text, c.cutLabel, "f.txt", report)) << c.line;
        EXPECT_EQ(text, c.gameText) << c.line;
    }
    std::string gameText;
    ASSERT_TRUE(GameTextOf("  Hello ; note", gameText, "f.txt", report));
    // GameTextOf strips the comment and then trims both ends, so "  Hello ; note" ends as "Hello".
    EXPECT_EQ(gameText, "Hello");
    EXPECT_EQ(StripComment(";x"), "");
    // StripComment cuts at the first ';' and keeps the blank before it.
    EXPECT_EQ(StripComment("a ; b ; c"), "a ");
    // EscapeControlChars turns each control byte back into the escaped form that Strings holds, as
    // in the record checked above.
    EXPECT_EQ(EscapeControlChars("\t\n\x17\x14"), "\\t\\n\\x17\\x14");
}

TEST_F(LanguageFileTest, TheBoundLineProcessorNamesTheCurrentFile) {
    ASSERT_TRUE(ReadLanguageTxt(dir.Write("script/german.txt", "[Strings]\r\n")));
    std::string text = "bad \\xG1";
    // The two-argument overload takes the file name from the record read last, so its message
    // names german.txt with its full path.
    EXPECT_FALSE(ProcessLanguageLine(text, false));
    EXPECT_EQ(OnlyError(), "ERROR in " + (dir / "script/german.txt") +
                               " file: non hexadecimal value after '0x' in line: bad \\xG1");
}

TEST_F(LanguageFileTest, AFailedSaveIsReportedAndKeepsTheFile) {
    const std::string path = dir.Write("script/english.txt", kEnglish);
    ASSERT_TRUE(ReadLanguageTxt(path));
    // Pointing the record at a missing folder makes the save fail without touching the file that
    // was read.
    Current().FilePath = dir / "no such folder/english.txt";
    EXPECT_FALSE(SaveLanguageTxt());
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The failure is shown once through the UI and names the missing folder.
    EXPECT_NE(ui.Messages()[0].find("no such folder"), std::string::npos) << ui.Messages()[0];
    EXPECT_EQ(dir.Read("script/english.txt"), kEnglish);
}

// Another program's save of the language file lands while the Update waits for it: the lines it
// added are not dropped without the user's word (No by default).
TEST_F(LanguageFileTest, AnotherProgramsSaveThatLandsWhileTheUpdateWaitsIsAskedAbout) {
    const std::string path = dir.Write("script/english.txt", kEnglish);
    ASSERT_TRUE(ReadLanguageTxt(path));
    const std::string theirs = kEnglish + "added elsewhere\r\n";
    {
        // Holds() confirms the helper has the file. After the 200 ms it writes their text and lets
        // the save go on.
        testing_support::OtherProgramSave other(path, theirs);
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        // The save finds the file changed since the read and asks; with no answer queued it gets
        // No, writes nothing and returns false.
        EXPECT_FALSE(SaveLanguageTxt());
        ASSERT_TRUE(other.Landed());
    }
    EXPECT_EQ(dir.Read("script/english.txt"), theirs);
    // Exactly one question was shown.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("has been changed by another program"), std::string::npos);
    // With Yes queued, the next save overwrites their lines with the record's own text.
    ui.messageAnswers = {platform::MsgResult::Yes};
    EXPECT_TRUE(SaveLanguageTxt());
    EXPECT_EQ(dir.Read("script/english.txt"), BuildLanguageText(Current()));
}

} // namespace
