/*
 * Tests for the list of level-editor folders kept in the settings. They cover adding a chosen
 * folder, refusing or cancelling a choice, offering missing subfolders, picking syntax lines out
 * of the command constants, and loading a folder's data. The fixture loads the built-in constants
 * into State() first and gives each test a FrameWorld. Its folderAnswers and messageAnswers script
 * the dialogs opened by AddTrleFolder and CheckTrleSubfolders, one answer per dialog in order.
 */
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/trle_folders.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::ElementsAre;

namespace {

class TrleFolders : public ::testing::Test {
  protected:
    // Every test starts with the built-in constants loaded into State(), where the code under test
    // reads them.
    TrleFolders() { CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn); }
    // Makes a full TRLE folder of that name under the test folder and returns its path, ready to
    // be given as a folder answer.
    std::string Folder(const std::string& name) {
        world.MakeTrleFolder(name);
        return world.dir / name;
    }
    frame_testing::FrameWorld world;
};

// Folder names are compared ignoring letter case, and the list holds 10 slots. Adding A and then
// F1 to F9 fills all 10 with index 9 current, and the eleventh folder replaces slot 0 and becomes
// current.
TEST_F(TrleFolders, AddingListsSelectsOrReplacesTheFirst) {
    ProgramSettings& settings = State().Settings;
    const std::string a = Folder("A");
    // The second answer differs from the first only in letter case, so it must find the existing
    // slot instead of adding one.
    world.ui.folderAnswers = {a, world.dir / "a"};
    ASSERT_TRUE(AddTrleFolder());
    EXPECT_EQ(settings.TrleFolderCount, 1);
    // The same folder in another letter case selects its slot.
    ASSERT_TRUE(AddTrleFolder());
    EXPECT_EQ(settings.TrleFolderCount, 1);
    EXPECT_EQ(settings.CurrentTrleIndex, 0);
    EXPECT_TRUE(world.ui.ShowedMessageContaining("Current trle folder was already present in settings"));

    for (int i = 1; i < 10; ++i) world.ui.folderAnswers.push_back(Folder("F" + std::to_string(i)));
    for (int i = 1; i < 10; ++i) ASSERT_TRUE(AddTrleFolder());
    EXPECT_EQ(settings.TrleFolderCount, 10);
    EXPECT_EQ(settings.CurrentTrleIndex, 9);
    const std::string eleventh = Folder("Eleventh");
    world.ui.folderAnswers.push_back(eleventh);
    ASSERT_TRUE(AddTrleFolder());
    EXPECT_EQ(settings.TrleFolderCount, 10);
    EXPECT_EQ(settings.CurrentTrleIndex, 0);
    EXPECT_EQ(settings.TrleFolders[0].Value(), eleventh);
    EXPECT_EQ(settings.CurrentTrleFolder.Value(), eleventh);
}

// A folder that has tomb4.exe but no data subfolder is refused with a message and a log line. The
// empty answer, a cancel, also returns false. Neither adds a slot or sets a current folder.
TEST_F(TrleFolders, RefusedAndCancelledChoicesChangeNothing) {
    const std::string noData = world.dir.Write("nodata/tomb4.exe", "");
    world.ui.folderAnswers = {world.dir / "nodata", ""};
    EXPECT_FALSE(AddTrleFolder());
    EXPECT_TRUE(world.ui.ShowedMessageContaining("ERROR: folder you selected is not a standard TRLE folder"));
    EXPECT_THAT(world.Log(), ::testing::HasSubstr("Missing subfolder 'data'. It's not a valid trle folder"));
    EXPECT_FALSE(AddTrleFolder());
    EXPECT_EQ(State().Settings.TrleFolderCount, 0);
    EXPECT_TRUE(State().Settings.CurrentTrleFolder.IsEmpty());
}

// Each subfolder in kTrleSubfolders that fresh lacks gets one question, in list order, so a parent
// is asked before its children. A Yes makes the folder and copies the files lying directly in the
// same subfolder of the previous folder, not its deeper folders.
TEST_F(TrleFolders, MissingSubfoldersAreOfferedParentsFirstAndFilledFromThePreviousFolder) {
    const std::string previous = Folder("previous");
    world.dir.Write("previous/sound/LevelSFX Creator/sounds.txt", "FROM PREVIOUS\r\n");
    world.dir.Write("previous/sound/LevelSFX Creator/deeper/x.txt", "not copied");
    const std::string fresh = world.dir.MakeFolder("fresh");
    // Yes only to the two sound folders: answers are given in the order of the questions.
    for (std::string_view sub : kTrleSubfolders)
        world.ui.messageAnswers.push_back(std::string(sub).starts_with("\\sound") && sub != "\\sound\\samples"
                                              ? platform::MsgResult::Yes
                                              : platform::MsgResult::No);
    std::string from = previous;
    CheckTrleSubfolders(fresh, from);
    // fresh has no subfolders at all, so there is exactly one question per entry; indices 7 and 8
    // show the sound folder asked before its LevelSFX Creator child.
    ASSERT_EQ(world.ui.shown.size(), kTrleSubfolders.size());
    EXPECT_THAT(world.ui.shown[7].text, ::testing::HasSubstr("\\sound"));
    EXPECT_THAT(world.ui.shown[8].text, ::testing::HasSubstr("\\sound\\LevelSFX Creator"));
    EXPECT_EQ(world.dir.Read("fresh/sound/LevelSFX Creator/sounds.txt"), "FROM PREVIOUS\r\n");
    EXPECT_FALSE(world.dir.Exists("fresh/sound/LevelSFX Creator/deeper"));
    EXPECT_FALSE(world.dir.Exists("fresh/script"));
}

// An entry is kept only when its name is of a kind the function selects and its description holds
// a "Syntax:" line. Here that is CUST_X and add_light, not OTHER. The syntax is cut at the line's
// end, so "More text" is dropped.
TEST_F(TrleFolders, SyntaxLinesOfTheCommandConstants) {
    State().Constants.MnemonicConstantTable = {
        {"CUST_X", 1, "Syntax: a, b", 0},
        {"add_light", 2, "Adds a light.\r\nSyntax: AddLight=id, colour\r\nMore text", 0},
        {"PARAM_NONE", 3, "No syntax here", 0},
        {"OTHER", 4, "Syntax: ignored", 0},
    };
    const std::vector<SyntaxEntry> entries = ConstantSyntaxEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Syntax, "Syntax: a, b");
    EXPECT_EQ(entries[0].ConstantName, "CUST_X");
    EXPECT_EQ(entries[1].Syntax, "Syntax: AddLight=id, colour");
}

// With sounds.txt missing, LoadTrleFolderData returns false and never opens the script. The engine
// files, object enums and both syntax lists are already loaded by then.
TEST_F(TrleFolders, AFolderWithoutItsSoundListLoadsEverythingButTheScript) {
    world.MakeEngineFolder();
    const std::string folder = Folder("project");
    std::filesystem::remove(world.dir / "project/sound/LevelSFX Creator/sounds.txt");
    State().Settings.CurrentTrleFolder.Set(folder);
    State().Hooks.ReadHelpEntries = [](const std::string& file, std::vector<HelpEntry>& entries) {
        // The hook is used for the new and old command help alike. Keys come back trimmed and the
        // syntax keeps only the first line, so the second old entry's syntax is the help file name
        // the hook received.
        entries = {{" Organizer= ", "Organizer=Id, Flags\r\nMore lines"}, {"Zap=", file}};
        return true;
    };
    bool scriptOpened = false;
    State().Hooks.OpenScriptFile = [&scriptOpened](const std::string&) { scriptOpened = true; };
    EXPECT_FALSE(LoadTrleFolderData());
    EXPECT_TRUE(world.ui.ShowedMessageContaining("ERROR: cann't find file: "));
    EXPECT_FALSE(scriptOpened);
    EXPECT_TRUE(world.dir.Exists("project/Morvesk.dll")) << "engine files";
    EXPECT_EQ(State().ObjectsEnums.size(), 1u);
    ASSERT_EQ(State().Syntax.NewCommandSyntaxList.size(), 2u);
    EXPECT_EQ(State().Syntax.NewCommandSyntaxList[0].Key, "Organizer=");
    EXPECT_EQ(State().Syntax.NewCommandSyntaxList[0].Syntax, "Organizer=Id, Flags");
    ASSERT_EQ(State().Syntax.OldCommandSyntaxList.size(), 2u);
    EXPECT_EQ(State().Syntax.OldCommandSyntaxList[1].Syntax, "help_old_script_command.txt");
}

} // namespace
