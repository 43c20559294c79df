/*
 * Tests how plug-in button files are read and how the plug-in table is loaded. ApplyButtonFileLine
 * checks one line against the plug-in folder and changes a PluginRecord only when the line is
 * valid. ReadPluginButtons splits a file into lines, applies each of them, and shows one error
 * message for every faulty line. LoadPluginTable does this for the button files in the program
 * folder and fills the table in the state. The fixture points the program folder override at a
 * temporary folder and puts the files the lines refer to into plugin_test.
 */
#include "tavrel/plugins/button_file.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_table.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// The symbolic link link.exe lies inside the plug-in folder but leads to /bin/sh, so a name that
// looks local can still lead out of the folder.
class ButtonFileTest : public ::testing::Test {
  protected:
    ButtonFileTest() {
        platform::SetProgramFolderOverride(program);
        dir.Write("program/plugin_test/tool.exe", "MZ");
        dir.Write("program/plugin_test/bin/helper.exe", "MZ");
        dir.Write("program/plugin_test/readme.txt", "read me");
        dir.Write("program/plugin_test/logo.png", "png");
        dir.Write("program/plugin_test/logo2.png", "png");
        dir.Write("program/outside.png", "png");
        std::filesystem::create_symlink("/bin/sh", dir / "program/plugin_test/link.exe");
    }
    // Clearing the override stops later tests from seeing this folder.
    ~ButtonFileTest() override { platform::SetProgramFolderOverride(""); }

    TempDir dir;
    std::string program = dir.MakeFolder("program");
    std::string folder = dir.MakeFolder("program/plugin_test");
    StateScope scope;
    platform::FakeUi ui;
};

struct LineCase {
    std::string line;
    std::string error; // "" for a line that is taken
};

// Each faulty line must return false with its exact message and leave ShortInfo, LogoPath and
// Buttons as they were, so a bad line never half applies. Messages quote the tag as it was read:
// #x gives an empty tag and ICON#x gives ICON. Names leading outside the folder are refused,
// whether through .., a rooted path, a drive, a blank before a separator or a link.
TEST_F(ButtonFileTest, FaultyLinesGiveTheirErrorAndChangeNothing) {
    const std::vector<LineCase> cases = {
        {"NAME#a#b", "NAME tag requires only one argument"},
        {"LOGO#a#b", "LOGO tag requires only one argument"},
        {"LOGO#missing.png", "LOGO tag: cann't find image \"missing.png\" in plugin files"},
        {"BUTTON#Run", "Too few arguments for BUTTON tag (1). BUTTON tag requires at least 2 fields"},
        {"BUTTON#a#b#c#d", "Too much arguments for BUTTON tag (4). BUTTON tag accepts max 3 fields"},
        {"BUTTON#Run#missing.exe", "Missing file executable \"missing.exe\" in plugin files"},
        {"BUTTON#Help#OPEN", "Missing name of file to OPEN"},
        {"BUTTON#Help#Open#gone.txt", "Missing file \"gone.txt\" to open in plugin files"},
        // A name must name one file, not a folder's contents or a pattern.
        {"BUTTON#Help#OPEN#", "Missing file \"\" to open in plugin files"},
        {"BUTTON#Run#bin\\", "Missing file executable \"bin\\\" in plugin files"},
        {"BUTTON#Run#*.exe", "Missing file executable \"*.exe\" in plugin files"},
        {"LOGO#logo?.png", "LOGO tag: cann't find image \"logo?.png\" in plugin files"},
        {"#x", "Unknown tag: "},
        {"ICON#x", "Unknown tag: ICON"},
        // Files outside the plug-in folder are refused, however they are named.
        {"LOGO#..\\outside.png", "LOGO tag: image \"..\\outside.png\" is outside the plugin folder"},
        {"LOGO#bin/../../outside.png",
         "LOGO tag: image \"bin/../../outside.png\" is outside the plugin folder"},
        {"BUTTON#Run#/bin/sh", "File executable \"/bin/sh\" is outside the plugin folder"},
        {"BUTTON#Run#C:\\tool.exe", "File executable \"C:\\tool.exe\" is outside the plugin folder"},
        {"BUTTON#Run#link.exe", "File executable \"link.exe\" is outside the plugin folder"},
        {"BUTTON#Run#.. \\outside.png", "File executable \".. \\outside.png\" is outside the plugin folder"},
        {"BUTTON#Help#OPEN#..\\..\\etc\\passwd",
         "File \"..\\..\\etc\\passwd\" to open is outside the plugin folder"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        PluginRecord record;
        // These values are set before the call so that any change to them can be seen.
        record.ShortInfo = "before";
        record.LogoPath = "default.jpg";
        std::string error;
        EXPECT_FALSE(ApplyButtonFileLine(c.line, folder, record, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(record.ShortInfo, "before");
        EXPECT_EQ(record.LogoPath, "default.jpg");
        EXPECT_TRUE(record.Buttons.empty());
    }
}

// The whole line is trimmed, so NAME gets Test plugin, while fields keep their inner blanks. LOGO
// stores the full path under the folder. A BUTTON with OPEN in any case makes its fourth field a
// document to open. Empty lines, lines without #, and COPY or obj_rename lines are accepted and
// change nothing.
TEST_F(ButtonFileTest, ValidLinesFillTheRecord) {
    PluginRecord record;
    std::string error;
    const auto apply = [&](std::string_view line) {
        const bool ok = ApplyButtonFileLine(line, folder, record, error);
        EXPECT_TRUE(ok) << line << ": " << error;
    };
    apply("  NAME#Test plugin  ");
    apply("LOGO#logo.png");
    apply("BUTTON#Run #tool.exe");
    apply("BUTTON#Helper#bin\\helper.exe#SWAP -x");
    apply("button#Help#open#readme.txt");
    // Lines without two fields and install actions change nothing.
    apply("");
    apply("no fields here");
    apply("COPY#tool.exe#$TRLE$");
    apply("obj_rename#200#MY_SLOT");

    EXPECT_EQ(record.ShortInfo, "Test plugin");
    EXPECT_EQ(record.LogoPath, folder + "/logo.png");
    ASSERT_EQ(record.ButtonCount(), 3);
    EXPECT_EQ(record.Buttons[0].Caption, "Run "); // the blank before "#" stays
    EXPECT_EQ(record.Buttons[0].Program, folder + "/tool.exe");
    EXPECT_EQ(record.Buttons[0].Argument, "");
    EXPECT_FALSE(record.Buttons[0].IsDocument());
    // The path is the folder, a slash and the name as written; backslashes inside the name are
    // left as they are.
    EXPECT_EQ(record.Buttons[1].Program, folder + "/bin\\helper.exe");
    EXPECT_EQ(record.Buttons[1].Argument, "SWAP -x");
    // For a document, Program keeps the OPEN word as written and Argument holds the document's
    // full path.
    EXPECT_EQ(record.Buttons[2].Program, "open"); // kept as written
    EXPECT_EQ(record.Buttons[2].Argument, folder + "/readme.txt");
    EXPECT_TRUE(record.Buttons[2].IsDocument());
}

// The file mixes \r\n, \n and no end on the last line. Reading goes on after each faulty line: the
// last NAME wins, LOGO#none.png fails and leaves logo2.png, and the call still returns true.
TEST_F(ButtonFileTest, ReadShowsEachFaultyLineAndKeepsTheValidOnes) {
    const std::string file = dir.Write("program/plugin_test.btn", "NAME#First\r\n"
                                                                  "  NAME#x#y  \r\n"
                                                                  "LOGO#logo.png\n"
                                                                  "LOGO#logo2.png\r\n"
                                                                  "LOGO#none.png\r\n"
                                                                  "BUTTON#Run#tool.exe#-a\r\n"
                                                                  "BUTTON#Bad\r\n"
                                                                  "NAME#Second");
    PluginRecord record;
    // A button present before reading; since only Run remains afterwards, the buttons are cleared
    // when reading starts.
    record.Buttons.push_back({"old", "old", ""});
    record.ShortInfo = "old";
    EXPECT_TRUE(ReadPluginButtons(file, folder, record));

    EXPECT_EQ(record.ShortInfo, "Second");
    EXPECT_EQ(record.LogoPath, folder + "/logo2.png"); // the last logo that exists
    ASSERT_EQ(record.ButtonCount(), 1);
    EXPECT_EQ(record.Buttons[0].Caption, "Run");
    EXPECT_EQ(record.Buttons[0].Argument, "-a");

    ASSERT_EQ(ui.shown.size(), 3u);
    // The message gives the file, then the line as written with its blanks, then the error,
    // separated by \r\n.
    EXPECT_EQ(ui.shown[0].text, "Syntax error in file: " + file +
                                    "\r\nIn line:   NAME#x#y  \r\n"
                                    "ERROR: NAME tag requires only one argument");
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::Ok);
    EXPECT_THAT(ui.shown[1].text,
                ::testing::EndsWith("ERROR: LOGO tag: cann't find image \"none.png\" in plugin files"));
    EXPECT_THAT(ui.shown[2].text, ::testing::HasSubstr("In line: BUTTON#Bad\r\n"));
}

// A missing button file counts as no error. The record is reset to empty info, the program
// folder's def_plugin_logo.jpg and no buttons, and no message is shown.
TEST_F(ButtonFileTest, MissingFileGivesAResetRecordWithoutMessage) {
    PluginRecord record;
    record.ShortInfo = "old";
    record.LogoPath = "old.jpg";
    record.Buttons.push_back({"old", "old", ""});
    EXPECT_TRUE(ReadPluginButtons(program + "/plugin_none.btn", folder, record));
    EXPECT_EQ(record.ShortInfo, "");
    EXPECT_EQ(record.LogoPath, program + "/def_plugin_logo.jpg");
    EXPECT_TRUE(record.Buttons.empty());
    EXPECT_TRUE(ui.shown.empty());
}

TEST(SplitIntoLinesTest, EndsOfLineAsALineReaderSeesThem) {
    using ::testing::ElementsAre;
    // \r\n, \n and \r each end a line.
    EXPECT_THAT(SplitIntoLines("a\r\nb\nc\rd"), ElementsAre("a", "b", "c", "d"));
    // An empty line in the middle is kept, but a final line end adds no empty line.
    EXPECT_THAT(SplitIntoLines("a\r\n\r\nb\r\n"), ElementsAre("a", "", "b"));
    EXPECT_TRUE(SplitIntoLines("").empty());
}

// Reuses the button file fixture's folder, files and override.
class PluginTableTest : public ButtonFileTest {};

// Long info comes from <name>.txt inside the plug-in folder. A missing plug-in folder is made with
// a copy of the button file. A refused name gives one message and no folder, other.btn is skipped
// silently, and the progress callback gets a single text. The earlier record is replaced, so the
// table holds two records.
TEST_F(PluginTableTest, StartUpLoadsEveryButtonFileOfTheProgramFolder) {
    dir.Write("program/plugin_test.btn", "NAME#Tested\r\nBUTTON#Run#tool.exe\r\n");
    dir.Write("program/plugin_test/plugin_test.txt", "Long\r\ninformation");
    dir.Write("program/Plugin_Fresh.btn", "NAME#Fresh one\r\n");
    dir.Write("program/plugin bad name.btn", "NAME#Refused\r\n");
    dir.Write("program/other.btn", "NAME#Not a plugin\r\n");
    State().Plugins.Table.Records.push_back({}); // a table from before is replaced

    std::vector<std::string> steps;
    // The callback collects each progress text the load reports.
    LoadPluginTable([&](std::string_view text) { steps.emplace_back(text); });

    const PluginTable& table = State().Plugins.Table;
    ASSERT_EQ(table.PluginCount(), 2);
    EXPECT_EQ(table.Records[0].Name, "Plugin_Fresh");
    EXPECT_EQ(table.Records[0].ShortInfo, "Fresh one");
    EXPECT_EQ(table.Records[0].LongInfo, "");
    EXPECT_EQ(table.Records[0].Folder, program + "/Plugin_Fresh");
    // A missing plug-in folder is made again with a copy of the button file.
    EXPECT_EQ(dir.Read("program/Plugin_Fresh/Plugin_Fresh.btn"), "NAME#Fresh one\r\n");
    EXPECT_EQ(table.Records[1].Name, "plugin_test");
    EXPECT_EQ(table.Records[1].LongInfo, "Long\r\ninformation");
    EXPECT_EQ(table.Records[1].LogoPath, program + "/def_plugin_logo.jpg");
    EXPECT_EQ(table.Records[1].ButtonCount(), 1);
    EXPECT_FALSE(dir.Exists("program/plugin_test/plugin_test.btn")); // an existing folder is left alone

    EXPECT_THAT(steps, ::testing::ElementsAre("Loading plugins in progress..."));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_THAT(ui.shown[0].text, ::testing::StartsWith("Plugin not loaded: plugin bad name\r\nERROR: "));
    EXPECT_FALSE(dir.Exists("program/plugin bad name"));
}

// An empty string means the name is taken. Letters, digits, underscores, hyphens, inner dots and
// the byte \xE9 pass. Blanks, separators, the listed punctuation, line ends, a leading or trailing
// dot, \xD7 and a name of 101 characters are refused.
TEST(PluginNameTest, OnlyPlainNamesAreTaken) {
    for (const char* good : {"plugin_quorvel", "Plugin-2.1", "plugin\xE9t\xE9"})
        EXPECT_EQ(CheckPluginName(good), "") << good;
    for (const char* bad : {"", "plugin x", "plugin,x", "plugin;x", "plugin=x", "..", "plugin.", ".plugin",
                            "plugin\\x", "plugin/x", "plugin:x", "plugin\r\nx", "plugin*", "plugin\xD7"})
        EXPECT_NE(CheckPluginName(bad), "") << bad;
    EXPECT_NE(CheckPluginName(std::string(101, 'p')), "");
}

} // namespace
