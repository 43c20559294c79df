/*
 * Exercises the constants-file reader. ParseConstantsText splits text into per-section line lists
 * and numbered texts. ParseNumberText and ParseDecimalText read single numbers. CaricaCostanti
 * loads a named file from the program folder, empties every section first and passes its constant
 * lines to the plugin entry named after the file. ApplyConstantsConfiguration turns configuration
 * lines into the active UI language. The folder tests point the program folder at a temporary
 * directory and hold a fresh state and a fake UI, so shown and logged messages can be checked.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

using Lines = std::vector<std::string>;

// Parses text that is expected to load. A failure is reported with the parser's error text, but
// the partly filled file is still returned so the caller's checks still run.
ConstantsFile Parse(std::string_view text) {
    ConstantsFile file;
    std::string error;
    EXPECT_TRUE(ParseConstantsText(text, file, error)) << error;
    return file;
}

TEST(ConstantsFormat, SectionsCommentsAndLineEnds) {
    // Lines outside any section are dropped. Inside a section, only a ';' in the first column
    // marks a comment. Blank and empty lines are skipped, spaces are trimmed from both ends, and
    // any tag other than the end tag is kept as data. Repeated sections of one kind add to the
    // same list.
    const std::string crlf = "; a comment outside\r\n"
                             "stray line outside any section\r\n"
                             "<START_CONSTANTS>\r\n"
                             "  A:1 ;first  \r\n"
                             "  ; indented: data, not a comment\r\n"
                             "; a real comment\r\n"
                             "\r\n"
                             "   \r\n"
                             "<start_new_commands>\r\n" // a tag inside a section is a data line
                             "<end>\r\n"
                             "<START_DAMAGE_ENEMY>\r\n"
                             "Guard\r\n"
                             "\tbite: 5\r\n"
                             "<END>\r\n"
                             "<START_CONSTANTS>\r\n"
                             "B:2\r\n"
                             "<END>\r\n"
                             "<START_SCANCODES>\r1:Esc\r<END>\r" // CR alone ends a line too
                             " <START_PLACEFOLDERS>\r\n"         // blanks around a tag: not a tag
                             "FFFF:none\r\n"
                             "<START_CONFIGURATION>\r\nVersion=X\r\n<END>\r\n"
                             "<START_NEW_COMMANDS>\r\n20#-1#Adjust=:Long\r\n"; // no <END>: still collected
    const ConstantsFile file = Parse(crlf);
    // The second <START_CONSTANTS> section appends B:2 after the first section's lines instead of
    // replacing them.
    EXPECT_EQ(file.ConstantLines,
              (Lines{"A:1 ;first", "; indented: data, not a comment", "<start_new_commands>", "B:2"}));
    // The leading tab survives, so trimming removes spaces but not tabs.
    EXPECT_EQ(file.DamageEnemyLines, (Lines{"Guard", "\tbite: 5"}));
    EXPECT_EQ(file.ScanCodeLines, (Lines{"1:Esc"}));
    // The placefolders tag had a leading blank, so it and the FFFF:none line after it count as
    // outside any section.
    EXPECT_TRUE(file.PlaceFolderLines.empty());
    EXPECT_EQ(file.ConfigurationLines, (Lines{"Version=X"}));
    EXPECT_EQ(file.NewCommandLines, (Lines{"20#-1#Adjust=:Long"}));

    // Reduces each CR LF to LF by erasing the CR at every match. The CR-only endings in the
    // scancodes section stay as they are.
    std::string lf = crlf;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    const ConstantsFile same = Parse(lf);
    EXPECT_EQ(same.ConstantLines, file.ConstantLines);
    EXPECT_EQ(same.DamageEnemyLines, file.DamageEnemyLines);
    EXPECT_EQ(same.NewCommandLines, file.NewCommandLines);
}

// A text line is a number, one '@' and the text. The number field may carry blanks and is rounded
// like any number. The text is kept exactly, blanks included.
TEST(ConstantsFormat, TextLines) {
    platform::FakeUi ui;
    const ConstantsFile file = Parse("<START_TEXTS>\n"
                                     "12@Hello>World\n"
                                     " 3 @ kept as is \n"
                                     "2.5@rounded to even\n"
                                     "13@a@b\n"      // more than one "@": ignored
                                     "no at sign\n"  // ignored
                                     "x@text\n"      // not a number: reported, skipped
                                     "12@Replaced\n" // a later line wins
                                     "<END>\n");
    // The size is one past the highest stored number, 12. The ignored 13@a@b line does not grow
    // it.
    ASSERT_EQ(file.Texts.size(), 13u);
    EXPECT_EQ(file.Texts[12], "Replaced");
    EXPECT_EQ(file.Texts[3], " kept as is ");
    EXPECT_EQ(file.Texts[2], "rounded to even");
    // Numbers that no line used stay as empty strings.
    EXPECT_EQ(file.Texts[0], "");
    // Only the line whose number cannot be read produces a message. Lines with no '@' or with
    // several '@' are dropped silently.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0],
              "ERROR: the text of line: \r\nx@text\r\nhan not a valid decimal number in first field");

    const ConstantsFile breaks = Parse("<START_TEXTS>\n12@Hello>World\n<END>\n");
    // A '>' inside a text becomes a CR LF line break.
    EXPECT_EQ(breaks.Texts[12], "Hello\r\nWorld");
}

// A number below zero or far too large fails the whole parse with an error text. It does not
// resize Texts up to that number.
TEST(ConstantsFormat, TextNumbersThatCannotBeStoredEndTheLoad) {
    for (const char* line : {"-1@negative", "100000@far too big"}) {
        ConstantsFile file;
        std::string error;
        EXPECT_FALSE(ParseConstantsText(std::string("<START_TEXTS>\n") + line + "\n<END>\n", file, error))
            << line;
        EXPECT_FALSE(error.empty());
        EXPECT_LE(file.Texts.size(), 1u) << "nothing may be reserved for the number";
    }
}

// Numbers may have surrounding blanks, a sign, '$' or '#' for hexadecimal, a fraction or an
// exponent. Fractions round half to even. Hexadecimal is limited by value, not digit count:
// $FFFFFFFF wraps to -1 and $000000001 is 1, while $123456789 fails.
TEST(ParseNumberText, Cases) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {" $ff ", true, 255},     {"#10", true, 16},        {"-12", true, -12},
        {"+7", true, 7},          {"$FFFFFFFF", true, -1},  {"$000000001", true, 1},
        {"2.5", true, 2},         {"3.5", true, 4},         {"-2.5", true, -2},
        {"1e3", true, 1000},      {".5", true, 0},          {"2147483647", true, 2147483647},
        {"$", false, 0},          {"#", false, 0},          {"12abc", false, 0},
        {"", false, 0},           {"   ", false, 0},        {"$1G", false, 0},
        {"$123456789", false, 0}, {"2147483648", false, 0}, {"1e", false, 0},
        {"1,5", false, 0},        {"- 3", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from 99 proves that every call writes the value, including the 0 it stores on
        // failure.
        int32_t value = 99;
        EXPECT_EQ(ParseNumberText(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    int32_t value = 0;
    // ParseDecimalText accepts no hexadecimal prefix.
    EXPECT_FALSE(ParseDecimalText("$10", value)) << "decimal only";
}

// The members are built before the constructor body runs, so the temporary folder exists when it
// becomes the program folder. The destructor clears the override before those members go.
class ConstantsFolderTest : public ::testing::Test {
  protected:
    ConstantsFolderTest() { platform::SetProgramFolderOverride(dir.MakeFolder("program")); }
    ~ConstantsFolderTest() override { platform::SetProgramFolderOverride(""); }

    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
};

TEST_F(ConstantsFolderTest, LoadsAFileOfTheProgramFolderAndFeedsItsPlugin) {
    dir.Write("program/PluginFog.script", "<START_CONSTANTS>\r\nFOG_THICK:3\r\n<END>\r\n");
    // The plugin entry already holds OLD:1. After the load it must hold only the file's line, so
    // the old content is replaced, not appended to.
    State().Constants.PluginConstantsTable.push_back({"pluginfog", 7, {"OLD:1"}, {}});
    ConstantsFile& work = State().Constants.TranslationConstants;
    work.ConfigurationLines = {"left from before"};

    ASSERT_TRUE(CaricaCostanti(work, kConstantsFromFile, "PluginFog.script"));
    EXPECT_TRUE(work.ConfigurationLines.empty()) << "every section is emptied first";
    EXPECT_EQ(work.ConstantLines, (Lines{"FOG_THICK:3"}));
    EXPECT_EQ(State().Constants.PluginConstantsTable[0].ConstantLines, (Lines{"FOG_THICK:3"}));
}

// A missing file and an empty file both make the load fail. Each is written to log.txt and never
// shown in a message box.
TEST_F(ConstantsFolderTest, MissingAndEmptyFilesAreLoggedNotShown) {
    dir.Write("program/Empty.script", "");
    ConstantsFile file;
    EXPECT_FALSE(CaricaCostanti(file, kConstantsFromFile, "Missing.script"));
    EXPECT_FALSE(CaricaCostanti(file, kConstantsFromFile, "Empty.script"));
    EXPECT_TRUE(ui.shown.empty());
    const std::string log = dir.Read("program/log.txt");
    EXPECT_NE(log.find("No translation file. Missing in root folder: "), std::string::npos);
    EXPECT_NE(log.find("ERROR: constant file is empty: "), std::string::npos);
}

TEST_F(ConstantsFolderTest, BadTextNumberIsReportedAsALoadError) {
    dir.Write("program/My_Velquin_Constants.txt", "<START_TEXTS>\r\n-4@x\r\n<END>\r\n");
    ConstantsFile file;
    EXPECT_FALSE(CaricaCostanti(file, kConstantsFromFile, "My_Velquin_Constants.txt"));
    ASSERT_EQ(ui.shown.size(), 1u);
    // rfind with start position 0 matches only at the front, so this checks that the text begins
    // with the prefix.
    EXPECT_EQ(ui.shown[0].text.rfind("ERROR in CaricaCostanti(): ", 0), 0u);
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
}

TEST_F(ConstantsFolderTest, Configuration) {
    ConstantsFile file;
    // Keys match without regard to case ("charset") and values are trimmed. A line that splits
    // into more than two parts at '=' is skipped with no message.
    file.ConfigurationLines = {"Version= Deutsch ", "charset=204", "PropFont=Tahoma",
                               "FixedFont= Lucida Console", "a=b=c" /* not two parts: skipped */};
    ASSERT_TRUE(ApplyConstantsConfiguration(file));
    const UiLanguageState& languages = State().UiLanguages;
    EXPECT_TRUE(languages.UiFontActive);
    EXPECT_EQ(languages.ActiveUiLanguage.Name, "Deutsch");
    EXPECT_EQ(languages.ActiveUiLanguage.Charset, 204);
    EXPECT_EQ(languages.ActiveUiLanguage.PropFont, "Tahoma");
    EXPECT_EQ(languages.ActiveUiLanguage.FixedFont, "Lucida Console");
    EXPECT_TRUE(ui.shown.empty());
}

// The first bad line stops the run with one message, and the UI font stays off.
TEST_F(ConstantsFolderTest, ConfigurationErrorsStopWithAMessage) {
    struct Case {
        Lines lines;
        const char* message;
    };
    const Case cases[] = {
        {{"Version=Eesti", "Charset=many"},
         "Internal error: not valid number for 'charset=' command in <START_CONFIGURATION>' section of "
         "My_Velquin_Constants.txt"},
        {{"Version=Eesti", "Version =Suomi"}, // a blank before "=" makes the key unknown
         "Internal error: unknown command in <START CONFIGURATION> section of My_Velquin_Constants.txt file. "
         "Unknown 'Version ' command"},
    };
    for (const Case& c : cases) {
        // A nested state scope and fake UI give each case its own state and message list.
        StateScope fresh;
        platform::FakeUi own;
        ConstantsFile file;
        file.ConfigurationLines = c.lines;
        EXPECT_FALSE(ApplyConstantsConfiguration(file));
        EXPECT_FALSE(State().UiLanguages.UiFontActive);
        EXPECT_EQ(State().UiLanguages.ActiveUiLanguage.Name, "Eesti")
            << "lines before the error stay applied";
        ASSERT_EQ(own.Messages().size(), 1u);
        EXPECT_EQ(own.Messages()[0], c.message);
    }
}

// With NoMsgBox set, the same error is appended to log.txt and no message box appears.
TEST_F(ConstantsFolderTest, WithoutMessageBoxesErrorsGoToTheLog) {
    State().Options.NoMsgBox = true;
    ConstantsFile file;
    file.ConfigurationLines = {"Colour=red"};
    EXPECT_FALSE(ApplyConstantsConfiguration(file));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_NE(dir.Read("program/log.txt").find("Unknown 'Colour' command"), std::string::npos);
}

} // namespace
