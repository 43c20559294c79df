/*
 * Checks how plug-in declarations are read from the level script or the editor's text, and how
 * GetPluginId declares a new plug-in. A line parser sorts each line as a declaration, another line
 * or a faulty one, with the message the user sees. A fixture points the program and level-editor
 * folders at a temporary tree. Reading fills State().Plugins.Declarations. GetPluginId then uses
 * that list to pick the lowest free identifier, insert the script line after the first [Options]
 * line, and append an [ExtraQV] entry to every language file that lacks the name.
 */
#include "tavrel/plugins/plugin_declarations.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// One parser case: the kind expected, and for a declaration its name and identifier. The error is
// empty except for faulty lines.
struct LineCase {
    std::string line;
    DeclarationLine kind;
    std::string name;
    int32_t id = 0;
    std::string error;
};

TEST(DeclarationLineTest, LinesAndTheirMessages) {
    // Identifiers may be decimal, '$' hex ("$A" is 10) or '#' hex ("#1F" is 31), and extra fields
    // are accepted. A space before '=', a leading ';', a second '=' or another key makes the line
    // Other. A ';' before the third field, a non-numeric identifier or a name the parser rejects
    // makes it Faulty.
    const std::vector<LineCase> cases = {
        {"Plugin=\t3, Plugin_Mine, IGNORE ; the third one", DeclarationLine::Declaration, "Plugin_Mine", 3,
         ""},
        {"PLUGIN=$A,pluginX,IGNORE", DeclarationLine::Declaration, "pluginX", 10, ""},
        {"plugin= #1F , PluginY , z , more, fields", DeclarationLine::Declaration, "PluginY", 31, ""},
        {"Plugin=5, PluginZ, x // a comment", DeclarationLine::Declaration, "PluginZ", 5, ""},
        {"Plugin =3, PluginX, IGNORE", DeclarationLine::Other, "", 0, ""},
        {"; Plugin=3, PluginX, IGNORE", DeclarationLine::Other, "", 0, ""},
        {"Plugin=1=2, PluginX, IGNORE", DeclarationLine::Other, "", 0, ""},
        {"PluginX=1, PluginX, IGNORE", DeclarationLine::Other, "", 0, ""},
        {"[Options]", DeclarationLine::Other, "", 0, ""},
        {"Plugin=3, PluginX ; , IGNORE", DeclarationLine::Faulty, "", 0,
         "Syntax error in line: \r\nPlugin=3, PluginX ; , IGNORE"},
        {"Plugin=three, PluginX, IGNORE", DeclarationLine::Faulty, "", 0,
         "Syntax error in line: \r\nPlugin=three, PluginX, IGNORE\r\nCann't get the pluginId value in first "
         "field"},
        {"Plugin=3,\tMyThing, IGNORE", DeclarationLine::Faulty, "", 0,
         "Syntax error: plugin name is non standard in line: \r\nPlugin=3,\tMyThing, IGNORE"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        PluginDeclaration declaration;
        std::string error;
        // The error is checked for every kind, so Declaration and Other lines must leave it empty.
        EXPECT_EQ(ParseDeclarationLine(c.line, declaration, error), c.kind);
        EXPECT_EQ(error, c.error);
        // Name and Id are only compared for declarations; other kinds leave them unchecked.
        if (c.kind == DeclarationLine::Declaration) {
            EXPECT_EQ(declaration.Name, c.name);
            EXPECT_EQ(declaration.Id, c.id);
        }
    }
}

class DeclarationsTest : public ::testing::Test {
  protected:
    // The trailing spaces on the level-editor folder go into the setting on purpose. The expected
    // messages show the folder without them, so the reader trims them.
    DeclarationsTest() {
        platform::SetProgramFolderOverride(program);
        State().Settings.CurrentTrleFolder.Set(trle + "  ");
    }
    // Clears the override so later tests use the real program folder again.
    ~DeclarationsTest() override { platform::SetProgramFolderOverride(""); }

    std::string Script(std::string_view text) { return dir.Write("trle/script/script.txt", text); }
    std::string Language(std::string_view name, std::string_view text) {
        return dir.Write("trle/script/" + std::string(name), text);
    }
    std::string Read(std::string_view name) { return dir.Read("trle/script/" + std::string(name)); }
    std::vector<std::pair<std::string, int32_t>> Declared() {
        std::vector<std::pair<std::string, int32_t>> pairs;
        for (const PluginDeclaration& d : State().Plugins.Declarations.Entries)
            pairs.emplace_back(d.Name, d.Id);
        return pairs;
    }

    // Declared before program and trle, so the temporary directory exists when their initializers
    // make folders in it.
    TempDir dir;
    std::string program = dir.MakeFolder("program");
    std::string trle = dir.MakeFolder("trle");
    StateScope scope;
    platform::FakeUi ui;
};

using Pairs = std::vector<std::pair<std::string, int32_t>>;

TEST_F(DeclarationsTest, ReadsTheScriptAndShowsEachFaultyLine) {
    // A line ending in a bare "\n" is still read. The 'x' identifier and the name "Other" each
    // give one faulty line, and reading goes on past both.
    Script("[Options]\r\nPlugin=1, Plugin_A, IGNORE\r\nPlugin=x, Plugin_B, IGNORE\r\n"
           "Plugin=$2, plugin_c, IGNORE ; note\nPlugin=4, Other, IGNORE\r\n");
    State().Plugins.Declarations.Entries.push_back({"Plugin_Old", 9}); // replaced by the read
    ReadPluginDeclarations(DeclarationSource::ScriptFile);
    EXPECT_EQ(Declared(), (Pairs{{"Plugin_A", 1}, {"plugin_c", 2}}));
    EXPECT_THAT(ui.Messages(),
                ::testing::ElementsAre(::testing::EndsWith("Cann't get the pluginId value in first field"),
                                       ::testing::StartsWith("Syntax error: plugin name is non standard")));
    // Faulty-line notices are shown with no icon.
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::None);
}

TEST_F(DeclarationsTest, MissingScriptIsReportedAndLeavesNoDeclarations) {
    State().Plugins.Declarations.Entries.push_back({"Plugin_Old", 9});
    // No script file: the old entry is still cleared, and only the missing-file message is shown.
    ReadPluginDeclarations(DeclarationSource::ScriptFile);
    EXPECT_TRUE(Declared().empty());
    EXPECT_THAT(ui.Messages(),
                ::testing::ElementsAre("Error: cann't find script.txt file in folder: " + trle + "/script"));
}

TEST_F(DeclarationsTest, EditorTextIsSavedAndRead) {
    Script("[Options]\r\nPlugin=1, Plugin_Disk, IGNORE\r\n");
    const std::string edited = "[Options]\r\nPlugin=7, Plugin_Edited, IGNORE\r\n";
    // The editor text is used instead of the script on disk, and it is also saved as
    // temp_lastscript.txt in the program folder.
    ReadPluginDeclarations(DeclarationSource::Editor, edited);
    EXPECT_EQ(Declared(), (Pairs{{"Plugin_Edited", 7}}));
    EXPECT_EQ(dir.Read("program/temp_lastscript.txt"), edited);
}

TEST_F(DeclarationsTest, NewPluginsAreDeclaredAndEnteredInTheLanguageFiles) {
    Script("; level script\r\n[Options]  ; options\r\nPlugin=1, Plugin_A, IGNORE\r\nPlugin=2, Plugin_B, "
           "IGNORE\r\n"
           "Plugin=4, Plugin_D, IGNORE\n\n[Options]\r\n[Level]");
    const std::string english = "[Strings]\r\n1: Hello";
    Language("english.txt", english);
    const std::string italian = "[Strings]\r\nCiao\r\n[ExtraQV]\r\n16: Plugin_X\r\n17: Plugin_Y";
    Language("italian.txt", italian);
    const std::string german = "[ExtraQV]\r\n1: PLUGIN_NEW \r\n";
    Language("german.txt", german);
    const std::string french = "[ExtraQV]\r\nNote: first\r\n";
    Language("french.txt", french);
    ReadPluginDeclarations(DeclarationSource::ScriptFile);

    // Identifiers 1, 2 and 4 are taken, so the lowest free one, 3, is chosen; the second argument
    // does not decide it.
    EXPECT_EQ(GetPluginId("Plugin_New", 2), 3);
    // The new line goes right after the first [Options] line, with a tab after '='. Every line end
    // becomes "\r\n", and the last line gets one too.
    EXPECT_EQ(Read("script.txt"),
              "; level script\r\n[Options]  ; options\r\nPlugin=\t3, Plugin_New, IGNORE\r\n"
              "Plugin=1, Plugin_A, IGNORE\r\nPlugin=2, Plugin_B, IGNORE\r\nPlugin=4, Plugin_D, IGNORE\r\n\r\n"
              "[Options]\r\n[Level]\r\n");
    // english.txt has no [ExtraQV] section, so one is appended and its first entry is numbered 1.
    EXPECT_EQ(Read("english.txt"), english + "\r\n[ExtraQV]\r\n1: Plugin_New\r\n");
    // Italian's last entry is 17, so its new entry is 18.
    EXPECT_EQ(Read("italian.txt"), italian + "\r\n18: Plugin_New\r\n");
    EXPECT_EQ(Read("german.txt"), german); // lists the plug-in already
    // The entry number is worked out once, at the first file that needs it.
    EXPECT_EQ(Read("french.txt"), french + "\r\n18: Plugin_New\r\n");
    EXPECT_FALSE(dir.Exists("trle/script/spanish.txt"));

    // The next undeclared plug-in of the same start gets the next free identifier.
    EXPECT_EQ(GetPluginId("Plugin_Two", 5), 5);
    // The new declarations are added after the ones read from the script.
    EXPECT_EQ(
        Declared(),
        (Pairs{{"Plugin_A", 1}, {"Plugin_B", 2}, {"Plugin_D", 4}, {"Plugin_New", 3}, {"Plugin_Two", 5}}));
    // english.txt, first in line, now has the section: its last entry decides the number.
    EXPECT_THAT(Read("english.txt"), ::testing::EndsWith("1: Plugin_New\r\n\r\n2: Plugin_Two\r\n"));
    // The number is taken from english.txt's last entry (1, plus one), not from Italian's own 18.
    // The extra blank line comes from the "\r\n" the file already ended with.
    EXPECT_THAT(Read("italian.txt"), ::testing::EndsWith("18: Plugin_New\r\n\r\n2: Plugin_Two\r\n"));
    EXPECT_TRUE(ui.shown.empty());

    // A declared plug-in (any case) gets its identifier and nothing is written.
    const std::string script = Read("script.txt");
    EXPECT_EQ(GetPluginId("PLUGIN_D", 9), 4);
    EXPECT_EQ(Read("script.txt"), script);
}

// Another program saves the script or a language file while the declaration waits for it: the
// declaration goes into the file as that save left it, which keeps the other program's change.
TEST_F(DeclarationsTest, AChangeAnotherProgramSavesWhileTheDeclarationWaitsStays) {
    const std::string english = "[Strings]\r\n1: Hello";
    struct Case {
        std::string file;
        std::string theirs;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"script.txt", "; theirs\r\n[Options]\r\n",
         "; theirs\r\n[Options]\r\nPlugin=\t1, Plugin_New, IGNORE\r\n"},
        {"english.txt", english + "\r\n2: Theirs",
         english + "\r\n2: Theirs\r\n[ExtraQV]\r\n1: Plugin_New\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Script("[Options]\r\n");
        Language("english.txt", english);
        // Clears the declarations so each case starts with no identifiers taken and is given 1.
        State().Plugins.Declarations = {};
        ReadPluginDeclarations(DeclarationSource::ScriptFile);
        {
            // The other program holds the file and saves its own text after 200 ms. GetPluginId
            // must wait for that save and then add its line to the saved content.
            testing_support::OtherProgramSave other(dir / ("trle/script/" + c.file), c.theirs);
            ASSERT_TRUE(other.Holds());
            other.GoOnAfter(std::chrono::milliseconds(200));
            EXPECT_EQ(GetPluginId("Plugin_New", 2), 1);
            ASSERT_TRUE(other.Landed());
        }
        EXPECT_EQ(Read(c.file), c.expected);
        EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
    }
}

TEST_F(DeclarationsTest, EntryNumberFallsBackWhenTheLastColonFollowsNoNumber) {
    Script("[Options]\r\n");
    // The last colon follows "Title", not a number, so the entry number falls back to 157, as the
    // expected text shows.
    const std::string italian = "[ExtraQV]\r\n16: Plugin_X\r\nTitle: the end";
    Language("italian.txt", italian);
    ReadPluginDeclarations(DeclarationSource::ScriptFile);
    EXPECT_EQ(GetPluginId("Plugin_New", 7), 1);
    EXPECT_EQ(Read("italian.txt"), italian + "\r\n157: Plugin_New\r\n");
}

TEST_F(DeclarationsTest, WithoutOptionsLineTheIdentifierIsOnlyReserved) {
    // There is no [Options] line, so the script is left as it is, bare "\n" endings included.
    Script("[Level]\nName= First\n");
    const std::string english = "[Strings]\r\n";
    Language("english.txt", english);
    ReadPluginDeclarations(DeclarationSource::ScriptFile);

    // Nothing is written to the script or the language files, and nothing is added to the
    // declarations. The identifier is still given out.
    EXPECT_EQ(GetPluginId("Plugin_A", 8), 1);
    EXPECT_EQ(Read("script.txt"), "[Level]\r\nName= First\r\n");
    EXPECT_EQ(Read("english.txt"), english);
    EXPECT_TRUE(Declared().empty());
    // Reserved for this run: the same plug-in keeps it, another gets the next one.
    EXPECT_EQ(GetPluginId("plugin_a", 8), 1);
    // Plugin_A still holds 1, so Plugin_B is given 2.
    EXPECT_EQ(GetPluginId("Plugin_B", 9), 2);
}

TEST_F(DeclarationsTest, NothingIsWrittenWhenTheScriptOrTheNameCannotBeUsed) {
    const std::string english = "[Strings]\r\n";
    Language("english.txt", english);
    // The script was never written here. Reading shows its own message, which is cleared so that
    // only GetPluginId's messages are counted.
    ReadPluginDeclarations(DeclarationSource::ScriptFile);
    ui.shown.clear();

    // When the declaration cannot be made, the second argument comes back unchanged, here 6.
    EXPECT_EQ(GetPluginId("Plugin_A", 6), 6);
    EXPECT_THAT(ui.Messages(),
                ::testing::ElementsAre("Cann't locate script.txt file: " + trle + "/script/script.txt"));
    EXPECT_EQ(Read("english.txt"), english);

    const std::string script = "[Options]\r\n";
    Script(script);
    ReadPluginDeclarations(DeclarationSource::ScriptFile);
    ui.shown.clear();
    // A name that would break the script line is refused.
    EXPECT_EQ(GetPluginId("Plugin_A\r\nLevel=1", 4), 4);
    // Exactly one message is shown for the refused name, and nothing is written.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_THAT(ui.shown[0].text, ::testing::StartsWith("Cann't declare the plugin "));
    EXPECT_EQ(Read("script.txt"), script);
    EXPECT_EQ(Read("english.txt"), english);
    EXPECT_TRUE(Declared().empty());
}

} // namespace
