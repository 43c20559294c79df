/*
 * Tests for interface texts and languages: GetUiText's placeholder filling and error texts,
 * finding LANG_ folders, and loading and naming the translation file. They also cover copying that
 * file into its language folder, applying translated texts and code pages, and applying a
 * translation's fonts to widgets. UiLanguageTest points the program folder at a temporary folder
 * and fills a 710-entry English table with the few texts the code asks for. It also takes a
 * StateScope and a FakeUi that records every dialog. The calls run in order: ResetUiLanguages,
 * LoadTranslationFile, then SettleTranslationLanguage or ApplyTranslatedTexts.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// Placeholders ~1 to ~4 are replaced one after another, each everywhere it occurs. An empty
// replacement leaves its placeholder as it is. A blank or empty entry gives an "is empty" error,
// and a number outside the table, negative included, a "missing" error.
TEST(GetUiText, PlaceholdersAndMissingTexts) {
    const UiTextTable table = {"zero", "~1 and ~2, ~1 again", "~1~2~3~4", "   ",
                               "",     "keep ~1 here",        "~4~3~2~1"};
    struct Case {
        int32_t number;
        const char* r1;
        const char* r2;
        const char* r3;
        const char* r4;
        const char* expected;
    };
    const Case cases[] = {
        {0, "", "", "", "", "zero"},
        {1, "A", "B", "", "", "A and B, A again"},
        {1, "", "B", "", "", "~1 and B, ~1 again"},
        {2, "1", "2", "3", "4", "1234"},
        {2, "~2", "x", "", "", "xx~3~4"},  // a "~2" brought in by ~1 is replaced by ~2
        {2, "", "", "", "~1", "~1~2~3~1"}, // replacements run in order: ~4's "~1" stays
        {5, "", "", "", "", "keep ~1 here"},
        {6, "a", "b", "c", "d", "dcba"},
        {3, "", "", "", "", "INTERNAL ERROR: the string with index=3 is empty"},
        {4, "x", "", "", "", "INTERNAL ERROR: the string with index=4 is empty"},
        {7, "", "", "", "", "INTERNAL ERROR: missing string with index = 7"},
        {-1, "", "", "", "", "INTERNAL ERROR: missing string with index = -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetUiText(table, c.number, c.r1, c.r2, c.r3, c.r4), c.expected) << c.number << " " << c.r1;
}

class UiLanguageTest : public ::testing::Test {
  protected:
    UiLanguageTest() {
        program = dir.MakeFolder("program");
        trle = dir.MakeFolder("trle");
        platform::SetProgramFolderOverride(program);
        // 710 entries reach index 702; only four texts are set and every other entry is empty.
        UiTexts() = UiTextTable(710);
        UiTexts()[5] = "English five";
        UiTexts()[6] = "English six";
        UiTexts()[577] = "Which language?";
        UiTexts()[702] = "not a folder name: ~1";
    }
    // Clearing the override keeps later tests from using this test's temporary program folder
    // after it is gone.
    ~UiLanguageTest() override { platform::SetProgramFolderOverride(""); }

    void WriteTranslation(const std::string& text) { dir.Write("program/My_Velquin_Constants.txt", text); }

    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
    std::string program;
    std::string trle;
};

// A folder counts when it is LANG_ plus a non-empty name and holds the translation file, letter
// case ignored in both. LANG_Empty lacks the file, LANG_ has no name and LANGUAGES has no
// underscore, and the two DEUTSCH2 folders fold into one. That gives English, Deutsch and one
// DEUTSCH2, so 3 entries. AddUiLanguage returns the index of a name already listed in any case, or
// appends and returns the new index.
TEST_F(UiLanguageTest, LanguageFolders) {
    dir.Write("program/LANG_Deutsch/My_Velquin_Constants.txt", "x");
    dir.Write("program/lang_DEUTSCH2/my_velquin_constants.txt", "x");
    dir.Write("program/LANG_deutsch2/My_Velquin_Constants.txt", "x"); // same name in another case
    dir.Write("program/LANG_Empty/readme.txt", "x");
    dir.Write("program/LANG_/My_Velquin_Constants.txt", "x");
    dir.Write("program/LANGUAGES/My_Velquin_Constants.txt", "x");
    ResetUiLanguages();
    const auto& list = State().UiLanguages.UiLanguageList;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "English");
    EXPECT_EQ(AddUiLanguage("deutsch"), 1);
    EXPECT_EQ(AddUiLanguage("Dansk"), 3);
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 0);
    EXPECT_FALSE(State().UiLanguages.UiFontActive);
}

// A translation without a Version line makes SettleTranslationLanguage ask for the name once,
// using text 577. The answer goes into a configuration block in front of the body, and the
// language is appended and selected. The file and its help and qv companions from the program and
// TRLE folders are copied in lower case into LANG_Deutsch; a companion that does not exist is
// skipped.
TEST_F(UiLanguageTest, UnnamedTranslationAsksOnceAndGetsItsFolder) {
    const std::string body = "<START_TEXTS>\r\n5@Fuenf\r\n6@   \r\n<END>\r\n";
    WriteTranslation(body);
    dir.Write("program/my_help_ocb_list.txt", "ocb");
    dir.Write("program/MY_HELP_REMAP_SKIN.TXT", "remap");
    dir.Write("trle/my_qv_constants.txt", "qv");
    ui.inputAnswers.push_back("Deutsch");

    ResetUiLanguages();
    ASSERT_TRUE(LoadTranslationFile());
    SettleTranslationLanguage(trle);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, "input");
    EXPECT_EQ(ui.shown[0].text, "Which language?");
    EXPECT_EQ(ui.shown[0].title, "Set the name of translation language you are using");
    EXPECT_EQ(dir.Read("program/My_Velquin_Constants.txt"),
              "<START_CONFIGURATION>\r\nVersion=Deutsch\r\n<END>\r\n\r\n" + body);
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 1);
    EXPECT_EQ(State().UiLanguages.UiLanguageList.back(), "Deutsch");
    EXPECT_EQ(dir.Read("program/LANG_Deutsch/my_velquin_constants.txt"),
              dir.Read("program/My_Velquin_Constants.txt"));
    EXPECT_EQ(dir.Read("program/LANG_Deutsch/my_help_ocb_list.txt"), "ocb");
    EXPECT_EQ(dir.Read("program/LANG_Deutsch/my_help_remap_skin.txt"), "remap");
    EXPECT_EQ(dir.Read("program/LANG_Deutsch/my_qv_constants.txt"), "qv");
    EXPECT_FALSE(dir.Exists("program/LANG_Deutsch/my_help_wmv_encoder.txt"));

    ApplyTranslatedTexts();
    EXPECT_EQ(GetUiText(5), "Fuenf");
    EXPECT_EQ(GetUiText(6), "English six") << "a blank translation keeps the English text";

    // The next start finds the name in the file and the language in its folder.
    ResetUiLanguages();
    ASSERT_TRUE(LoadTranslationFile());
    SettleTranslationLanguage(trle);
    // Still one dialog in all: the second start asks nothing, and the language is found again at
    // index 1.
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 1);
}

// Another program saves the translation file while the name waits to be written into it: the name
// goes in front of the file as that save left it.
TEST_F(UiLanguageTest, ANameThatWaitsForAnotherProgramsSaveGoesInFrontOfIt) {
    WriteTranslation("<START_TEXTS>\r\n5@Fuenf\r\n<END>\r\n");
    const std::string theirs = "<START_TEXTS>\r\n5@Fuenf\r\n6@Sechs\r\n<END>\r\n";
    ui.inputAnswers.push_back("Deutsch");
    ResetUiLanguages();
    ASSERT_TRUE(LoadTranslationFile());
    {
        // The other save holds the file and lands after 200 ms. SettleTranslationLanguage must
        // wait for it, so the name lands in front of their text, including the 6@Sechs line the
        // first load never saw.
        testing_support::OtherProgramSave other(dir / "program/My_Velquin_Constants.txt", theirs);
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        SettleTranslationLanguage(trle);
        ASSERT_TRUE(other.Landed());
    }
    EXPECT_EQ(dir.Read("program/My_Velquin_Constants.txt"),
              "<START_CONFIGURATION>\r\nVersion=Deutsch\r\n<END>\r\n\r\n" + theirs);
}

// A Version name without its LANG_ folder makes the folder and copies the file but leaves English
// selected for now. The next reset lists the folder, and the name then selects index 1.
TEST_F(UiLanguageTest, ANamedLanguageWithoutFolderIsListedFromTheNextStart) {
    WriteTranslation("<START_CONFIGURATION>\r\nVersion=Eesti\r\n<END>\r\n");
    ResetUiLanguages();
    ASSERT_TRUE(LoadTranslationFile());
    SettleTranslationLanguage(trle);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(dir.Exists("program/LANG_Eesti/my_velquin_constants.txt"));
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 0);
    EXPECT_EQ(State().UiLanguages.UiLanguageList.size(), 1u);

    ResetUiLanguages();
    ASSERT_TRUE(LoadTranslationFile());
    SettleTranslationLanguage(trle);
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 1);
}

// Names holding a path separator, "..", or a tab are refused with text 702 and make no folder.
// Each loop turn takes fresh state and a fresh FakeUi, so exactly one message is counted per name.
TEST_F(UiLanguageTest, ALanguageNameThatIsNotAPlainNameMakesNoFolder) {
    for (const char* name : {"../../escape", "a/b", "..", "tab\there"}) {
        StateScope fresh;
        platform::FakeUi own;
        UiTexts() = UiTextTable(710);
        UiTexts()[702] = "not a folder name: ~1";
        WriteTranslation(std::string("<START_CONFIGURATION>\r\nVersion=") + name + "\r\n<END>\r\n");
        ResetUiLanguages();
        ASSERT_TRUE(LoadTranslationFile());
        SettleTranslationLanguage(trle);
        ASSERT_EQ(own.Messages().size(), 1u) << name;
        EXPECT_EQ(own.Messages()[0], std::string("not a folder name: ") + name);
    }
    EXPECT_FALSE(dir.Exists("escape"));
    EXPECT_FALSE(dir.Exists("program/LANG_a"));
    // A name holding a byte above 127 still counts as plain.
    EXPECT_TRUE(IsPlainLanguageName("Portugu\xEAs"));
}

// In a build with no message boxes nothing is asked, the translation file is left byte for byte as
// it was, and English stays selected.
TEST_F(UiLanguageTest, CommandLineBuildWithoutMessageBoxesNeverAsks) {
    State().Options.BuildMode = true;
    State().Options.NoMsgBox = true;
    const std::string body = "<START_TEXTS>\r\n5@x\r\n<END>\r\n";
    WriteTranslation(body);
    ResetUiLanguages();
    ASSERT_TRUE(LoadTranslationFile());
    SettleTranslationLanguage(trle);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(dir.Read("program/My_Velquin_Constants.txt"), body);
    EXPECT_EQ(State().UiLanguages.UiLanguageIndex, 0);
}

// A translated number at or past the table's end (12 in a table of 10) is reported once with its
// line and dropped. The table is not grown, and numbers inside it still apply.
TEST_F(UiLanguageTest, TranslatedTextPastTheTableIsReported) {
    UiTexts().resize(10);
    WriteTranslation("<START_CONFIGURATION>\r\nVersion=Eesti\r\n<END>\r\n<START_TEXTS>\r\n5@Viis\r\n12@"
                     "Kaksteist\r\n<END>\r\n");
    ResetUiLanguages();
    ASSERT_TRUE(LoadTranslationFile());
    ApplyTranslatedTexts();
    EXPECT_EQ(GetUiText(5), "Viis");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(
        ui.Messages()[0],
        "ERROR: a translated text has a ID number greater than default text in line: \r\n\r\n12@Kaksteist");
    EXPECT_EQ(UiTexts().size(), 10u);
}

TEST_F(UiLanguageTest, CyrillicTranslationIsDecodedInItsCodePage) {
    // "Привет" in Windows-1251.
    WriteTranslation("<START_CONFIGURATION>\r\nVersion=Russian\r\nCharset=204\r\n<END>\r\n"
                     "<START_TEXTS>\r\n5@\xCF\xF0\xE8\xE2\xE5\xF2, ~1\r\n<END>\r\n");
    ResetUiLanguages();
    // The code page stays at its default after the reset and changes only when the loaded texts
    // are applied. The text is then decoded with it, and ~1 is still filled.
    EXPECT_EQ(UiCodePage(), 1252);
    ASSERT_TRUE(LoadTranslationFile());
    ApplyTranslatedTexts();
    EXPECT_EQ(UiCodePage(), 1251);
    EXPECT_EQ(UiQString(GetUiText(5, "Tavrel")), QString::fromUtf8("Привет, Tavrel"));
}

// A window with a proportional label and button, and a fixed-pitch list.
struct SampleWindow {
    // Each widget gets its own font, so ApplyUiFont's effect on each can be told apart from the
    // window's Arial 11. The button's lower-case "courier" is later treated as a fixed-pitch
    // family like the list's.
    SampleWindow() {
        window.setFont(QFont("Arial", 11));
        label = new QLabel("text", &window);
        label->setFont(QFont("Arial", 9));
        list = new QListWidget(&window);
        list->setFont(QFont("Courier New", 10));
        button = new QPushButton("ok", &window);
        button->setFont(QFont("courier", 8));
    }
    QWidget window;
    QLabel* label;
    QListWidget* list;
    QPushButton* button;
};

TEST_F(UiLanguageTest, FontsOfATranslation) {
    {
        dir.Write("program/LANG_Polski/My_Velquin_Constants.txt", "x");
        ResetUiLanguages(); // no translation file: nothing changes
        SampleWindow sample;
        ApplyUiFont(&sample.window);
        EXPECT_EQ(sample.label->font().family(), "Arial");
        EXPECT_FALSE(sample.label->property(kUiCharsetProperty).isValid());
    }
    {
        // A Charset line alone sets kUiCharsetProperty to 238 on the window and its children but
        // keeps every font family.
        WriteTranslation("<START_CONFIGURATION>\r\nCharset=238\r\n<END>\r\n");
        ResetUiLanguages();
        ASSERT_TRUE(LoadTranslationFile());
        SampleWindow sample;
        ApplyUiFont(&sample.window);
        for (QWidget* w : {static_cast<QWidget*>(&sample.window), static_cast<QWidget*>(sample.label),
                           static_cast<QWidget*>(sample.list)})
            EXPECT_EQ(w->property(kUiCharsetProperty).toInt(), 238);
        EXPECT_EQ(sample.label->font().family(), "Arial");
        EXPECT_EQ(sample.list->font().family(), "Courier New");
    }
    {
        // PropFont and FixedFont replace proportional and fixed-pitch families while keeping each
        // point size. The window's own font stays, and without a Charset line the property is not
        // set.
        WriteTranslation("<START_CONFIGURATION>\r\nPropFont=Tahoma\r\nFixedFont=Lucida Console\r\n<END>\r\n");
        ResetUiLanguages();
        ASSERT_TRUE(LoadTranslationFile());
        SampleWindow sample;
        ApplyUiFont(&sample.window);
        EXPECT_EQ(sample.label->font().family(), "Tahoma");
        EXPECT_EQ(sample.label->font().pointSize(), 9);
        EXPECT_EQ(sample.list->font().family(), "Lucida Console");
        EXPECT_EQ(sample.list->font().pointSize(), 10);
        EXPECT_EQ(sample.button->font().family(), "Lucida Console");
        EXPECT_EQ(sample.window.font().family(), "Arial") << "the window's own font stays";
        EXPECT_FALSE(sample.label->property(kUiCharsetProperty).isValid());
    }
}

} // namespace
