/*
 * Tests for reading mnemonic constant lines into the shared table, naming plug-ins by id, the
 * clash-resolving sort, renaming a constant inside a plug-in's script file, loading plug-in files
 * by age and building the translated tables. MnemonicTest points the program folder at a temporary
 * folder and fills the numbered UI texts that messages are built from. Its FakeUi records every
 * message instead of showing it and hands back queued answers. Each test starts from an empty
 * constant table, as the size checks rely on. ClashTest adds a registered plug-in with its script
 * on disk, so the answers to a clash question can be checked against the file. The sort test holds
 * SortMnemonicConstantTable to the same result as a plain exchange sort over random tables.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace tavrel;
using testing_support::TempDir;

namespace {

using Lines = std::vector<std::string>;

class MnemonicTest : public ::testing::Test {
  protected:
    MnemonicTest() {
        // Script files that renames read and write resolve inside this temporary "program" folder,
        // and the destructor clears the override again.
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        // Numbered texts the messages of these tests use.
        UiTexts().resize(710);
        // "~1", "~2" and "~3" are filled in order. For example, text 700 with HUGE,
        // PluginRain.script and $123456789 gives "bad value HUGE in PluginRain.script:
        // $123456789".
        UiTexts()[604] = "bad name ~1";
        UiTexts()[700] = "bad value ~1 in ~2: ~3";
        UiTexts()[701] = "cannot update ~1: ~2";
    }
    // An empty override lets the path of this fixture's folder end with the fixture.
    ~MnemonicTest() override { platform::SetProgramFolderOverride(""); }

    std::vector<MnemonicConstant>& Table() { return State().Constants.MnemonicConstantTable; }

    // Members are built in this order, so dir exists before the constructor body uses it, and ui
    // is destroyed first.
    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
};

TEST_F(MnemonicTest, ConstantLines) {
    struct Case {
        const char* line;
        const char* name;
        int32_t value;
        const char* description;
    };
    // The name is the text before the first colon, and the description is the text after the first
    // " ;". The value is read from the leading numeric text only. "$1F" gives 31 and "12abc" gives
    // 12, while "abc" and an empty value give 0. Fractions round half to even: 2.5 gives 2 and 3.5
    // gives 4. "$FFFFFFFF" wraps to -1 in 32 bits. In "$$1$0" the extra dollar signs are passed
    // over, which gives 0x10, that is 16. In a description, ">" becomes CRLF.
    const Case cases[] = {
        {"NAME:$1F ;some words", "NAME", 31, "some words"},
        {"NAME:12abc", "NAME", 12, ""},
        {"NAME:abc", "NAME", 0, ""},
        {"NAME:", "NAME", 0, ""},
        {"NAME: -7", "NAME", -7, ""},
        {"NAME:2.5", "NAME", 2, ""},
        {"NAME:3.5e0x", "NAME", 4, ""},
        {"NAME:$FFFFFFFF", "NAME", -1, ""},
        {"NAME:$$1$0", "NAME", 16, ""},
        {"NAME:$ZZ", "NAME", 0, ""},
        {"NAME: $10", "NAME", 16, ""}, // a blank before "$" does not make it decimal
        {"A:1:2 ;x: y ; z", "A", 1, "x: y ; z"},
        {"LINES:5 ;one>two", "LINES", 5, "one\r\ntwo"},
    };
    Lines lines;
    for (const Case& c : cases) lines.push_back(c.line);
    // The second argument is the plug-in id stamped on every entry read. Id 0 stands for the
    // engine itself, as GetPluginName(0) shows.
    ASSERT_TRUE(ParseMnemonicConstants(lines, 0));
    ASSERT_EQ(Table().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Table()[i].Name, cases[i].name) << cases[i].line;
        EXPECT_EQ(Table()[i].Value, cases[i].value) << cases[i].line;
        EXPECT_EQ(Table()[i].Description, cases[i].description) << cases[i].line;
        EXPECT_EQ(Table()[i].PluginId, 0);
    }
    // Lines that parse without error add no message at all.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MnemonicTest, BadLinesAreShownAndHandled) {
    // With id 4 registered, messages can name the file of the lines as "PluginRain.script".
    State().Constants.PluginConstantsTable.push_back({"PluginRain", 4, {}, {}});
    // The parse still succeeds. The line without a colon gets the long syntax message and no
    // entry. The line holding only a description is skipped with no message. "TWO WORDS" and the
    // 41-letter name are kept but each gets text 604. $123456789 and 3e9 do not fit in 32 bits, so
    // they get text 700 and no entry.
    ASSERT_TRUE(ParseMnemonicConstants({"NO COLON ;but a description", "\t;only a description", "TWO WORDS:1",
                                        std::string(41, 'L') + ":2", "HUGE:$123456789", "BIG:3e9", "FINE:3"},
                                       4));
    const auto messages = ui.Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0],
              "Syntax error in 'PluginRain.script' file, in line: \r\n\r\nNO COLON ;but a description"
              "\r\n\r\nPerhaps have you forgotten to remove return from description?\r\nMissing colons "
              "(:) character. You must use a single ':' separator between constant name and numeric "
              "value");
    EXPECT_EQ(messages[1], "bad name TWO WORDS");
    EXPECT_EQ(messages[2], "bad name " + std::string(41, 'L'));
    EXPECT_EQ(messages[3], "bad value HUGE in PluginRain.script: $123456789");
    EXPECT_EQ(messages[4], "bad value BIG in PluginRain.script: 3e9");
    // Bad names are kept; values that do not fit are left out.
    ASSERT_EQ(Table().size(), 3u);
    // The kept entries are TWO WORDS, the 41-letter name and FINE, in the order they were read.
    EXPECT_EQ(Table()[0].Name, "TWO WORDS");
    EXPECT_EQ(Table()[2].Name, "FINE");
    EXPECT_EQ(Table()[2].PluginId, 4);
}

TEST_F(MnemonicTest, PluginNames) {
    State().Constants.PluginConstantsTable = {
        {"PluginA", 3, {}, {}}, {"PluginB", 5, {}, {}}, {"PluginC", 5, {}, {}}};
    // Id 0 always gives the engine's name rather than an entry of the plug-in table.
    EXPECT_EQ(GetPluginName(0), "Morvesk");
    // PluginB and PluginC share id 5, and the first entry registered with that id wins.
    EXPECT_EQ(GetPluginName(5), "PluginB");
    // An id with no registered plug-in gets this fallback text instead of an empty name.
    EXPECT_EQ(GetPluginName(9), "Plugin with ID=9 (Not yet found a Plugin= script command for it)");
}

// The exchange sort exactly as the program's design states it: every position against every
// later one.
void ReferenceExchangeSort(std::vector<MnemonicConstant>& table, const ClashResolver& resolve) {
    for (size_t w = 0; w + 1 < table.size(); ++w) {
        for (size_t y = w + 1; y < table.size(); ++y) {
            // A clash needs names that are equal ignoring case and values that differ; equal
            // values are left as two entries. The resolver runs before the comparison below, so
            // the swap already sees the renamed name.
            if (platform::EqualsNoCase(table[w].Name, table[y].Name) && table[w].Value != table[y].Value)
                resolve(table[w], table[y]);
            // Swapping on each out-of-order pair puts the least name at position w by the end of
            // the inner loop.
            if (platform::CompareText(table[w].Name, table[y].Name) > 0) std::swap(table[w], table[y]);
        }
    }
}

TEST(MnemonicSort, GivesExactlyTheResultOfTheExchangeSort) {
    // Renames one of the two, chosen from both entries, so that the order of clashes matters.
    const ClashResolver resolve = [](MnemonicConstant& atW, MnemonicConstant& atY) {
        // The parity of the two description lengths picks which entry is renamed, so the same pair
        // of names can resolve either way. For example, atW "abc" with description "entry 3" (7
        // characters) and atY "ABC" with "entry 12" (8) sum to 15, which is odd, so atY becomes
        // "abc_2".
        MnemonicConstant& renamed = ((atW.Description.size() + atY.Description.size()) % 2 == 0) ? atW : atY;
        renamed.Name = atW.Name + "_2";
    };
    // "B_2" and "abc_2" are in the pool so that names made by renaming can clash again with names
    // already in the table.
    const char* pool[] = {"abc",
                          "ABC",
                          "Abc",
                          "abd",
                          "ab",
                          "\xE1"
                          "bc" /* á */,
                          "b",
                          "B_2",
                          "abc_2",
                          "ZZ",
                          "a"};
    // A fixed seed makes every round, and any failure it shows, repeat exactly.
    std::mt19937 random(20240601);
    for (int round = 0; round < 200; ++round) {
        std::vector<MnemonicConstant> table;
        // Sizes run from 0 to 39, so empty and one-entry tables are covered too.
        const size_t n = random() % 40;
        for (size_t i = 0; i < n; ++i) {
            // With values 0 to 2, equal names often carry different values and so clash. "entry i"
            // makes each description unique.
            table.push_back({pool[random() % std::size(pool)], static_cast<int32_t>(random() % 3),
                             "entry " + std::to_string(i), static_cast<int32_t>(random() % 3)});
        }
        std::vector<MnemonicConstant> expected = table;
        ReferenceExchangeSort(expected, resolve);
        SortMnemonicConstantTable(table, resolve);
        ASSERT_EQ(table.size(), expected.size());
        for (size_t i = 0; i < table.size(); ++i) {
            ASSERT_EQ(table[i].Name, expected[i].Name) << "round " << round << " position " << i;
            // The descriptions are unique, so matching them shows that the same entry, not only
            // the same name, sits at each position.
            ASSERT_EQ(table[i].Description, expected[i].Description)
                << "round " << round << " position " << i;
        }
        // Whatever renames happened, the final table is in CompareText order.
        for (size_t i = 1; i < table.size(); ++i)
            EXPECT_LE(platform::CompareText(table[i - 1].Name, table[i].Name), 0);
    }
}

class ClashTest : public MnemonicTest {
  protected:
    ClashTest() {
        State().Constants.PluginConstantsTable.push_back({"PluginRain", 2, {}, {}});
        dir.Write("program/PluginRain.script", kScript);
    }
    // The script has leading blanks on the constant, a longer name starting with SPEED, a comment
    // and a texts section holding "SPEED:5". These show that a rename touches only the one name
    // field.
    static constexpr const char* kScript = "; SPEED is used by the rain\r\n"
                                           "<START_CONSTANTS>\r\n"
                                           "  SPEED:5 ;how SPEED works\r\n"
                                           "SPEED_MAX:9 ;more than SPEED\r\n"
                                           "<END>\r\n"
                                           "<START_TEXTS>\r\n"
                                           "1@SPEED:5\r\n"
                                           "<END>\r\n";
    std::string ScriptFile() const { return dir.Read("program/PluginRain.script"); }
};

TEST_F(ClashTest, SameNameSameValueIsKeptTwiceWithoutAQuestion) {
    ParseMnemonicConstants({"SPEED:5"}, 0);
    // This differs from the engine's entry only in letter case and has the same value, so it is no
    // clash.
    ParseMnemonicConstants({"speed:5"}, 2);
    SortMnemonicConstantTable(Table(), ResolveConstantNameClash);
    EXPECT_TRUE(ui.shown.empty());
    ASSERT_EQ(Table().size(), 2u);
    EXPECT_TRUE(platform::EqualsNoCase(Table()[0].Name, Table()[1].Name));
}

TEST_F(ClashTest, YesRenamesThePluginConstantInItsFileToo) {
    ParseMnemonicConstants({"SPEED:3 ;engine speed"}, 0);
    ParseMnemonicConstants({"SPEED:5"}, 2);
    // The queued Yes is the answer to the one question the clash asks.
    ui.messageAnswers.push_back(platform::MsgResult::Yes);
    SortMnemonicConstantTable(Table(), ResolveConstantNameClash);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(ui.shown[0].text,
              "WARNING: two mnemonic constants have same name but different values: \r\n"
              "The mnemonic constant [SPEED] exists for <Morvesk> engine and for <PluginRain> engine\r\n"
              "The name for <PluginRain> will be changed as [SPEED_2]\r\n\r\n"
              "Do you want gettin permanent this replacing?\r\n"
              "(If you chose YES, the 'PluginRain.script' file (in Tavrel folder), will be changed to get "
              "permanent "
              "the substitution.If you chose NO, you'll get newly this message, for every launch of Tavrel, "
              "at least "
              "you don't uninstall one of these two engines");
    ASSERT_EQ(Table().size(), 2u);
    EXPECT_EQ(Table()[0].Name, "SPEED");
    EXPECT_EQ(Table()[0].PluginId, 0);
    EXPECT_EQ(Table()[1].Name, "SPEED_2");
    EXPECT_EQ(Table()[1].PluginId, 2);
    // Only the name field changed: descriptions, longer names, comments and texts stay.
    std::string expected = kScript;
    // The pattern "  SPEED:5" is 9 characters. With its two leading blanks it first matches the
    // constants line, not "1@SPEED:5" in the texts section.
    expected.replace(expected.find("  SPEED:5"), 9, "  SPEED_2:5");
    EXPECT_EQ(ScriptFile(), expected);
}

// Another program saves the plug-in's file while the rename waits for it: the name is changed in
// the file as that save left it.
TEST_F(ClashTest, ARenameThatWaitsForAnotherProgramsSaveRenamesInIt) {
    // The other program's content adds a trailing comment, so the result shows whether the rename
    // worked on their content or on the old file.
    const std::string theirs = std::string(kScript) + "; theirs\r\n";
    std::string error;
    {
        // The helper holds the script file until GoOnAfter lets its save proceed, 200 ms later.
        testing_support::OtherProgramSave other(dir / "program/PluginRain.script", theirs);
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        // The rename has to wait out that hold. If it succeeded without waiting, the other save
        // would land on top and drop the new name.
        EXPECT_TRUE(RenameConstantInScriptFile("PluginRain", "SPEED", "SPEED_2", error)) << error;
        // The other save did finish, so the file read below was written after it.
        ASSERT_TRUE(other.Landed());
    }
    std::string expected = theirs;
    expected.replace(expected.find("  SPEED:5"), 9, "  SPEED_2:5");
    EXPECT_EQ(ScriptFile(), expected);
}

TEST_F(ClashTest, NoRenamesForThisRunOnly) {
    ParseMnemonicConstants({"SPEED:5"}, 2); // the plug-in's entry comes first this time
    ParseMnemonicConstants({"SPEED:3"}, 0);
    ui.messageAnswers.push_back(platform::MsgResult::No);
    SortMnemonicConstantTable(Table(), ResolveConstantNameClash);
    ASSERT_EQ(ui.shown.size(), 1u);
    // The plug-in entry is renamed even when it sits before the engine's entry. The choice follows
    // the ids, not the positions.
    EXPECT_NE(ui.shown[0].text.find("The name for <PluginRain> will be changed as [SPEED_2]"),
              std::string::npos);
    EXPECT_EQ(Table()[0].Name, "SPEED");
    EXPECT_EQ(Table()[0].PluginId, 0);
    EXPECT_EQ(Table()[1].Name, "SPEED_2");
    // No still renames the entry for this run, but the script file keeps the old name.
    EXPECT_EQ(ScriptFile(), kScript);
}

// With message boxes off, no question is asked. The table is renamed and the file is not written.
TEST_F(ClashTest, WithoutMessageBoxesTheFileStaysUntouched) {
    State().Options.NoMsgBox = true;
    ParseMnemonicConstants({"SPEED:3"}, 0);
    ParseMnemonicConstants({"SPEED:5"}, 2);
    // No answer is queued, so a question here would find no answer to take.
    SortMnemonicConstantTable(Table(), ResolveConstantNameClash);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(Table()[1].Name, "SPEED_2");
    EXPECT_EQ(ScriptFile(), kScript);
}

// Both entries come from the engine, id 0, so Yes has no script file to update.
TEST_F(ClashTest, TheEngineNeverGetsAScriptFile) {
    ParseMnemonicConstants({"FOG:1", "fog:2"}, 0);
    ui.messageAnswers.push_back(platform::MsgResult::Yes);
    SortMnemonicConstantTable(Table(), ResolveConstantNameClash);
    ASSERT_EQ(ui.shown.size(), 1u);
    // "FOG", the first one read, is the one renamed. "FOG_2" with value 1 then sorts after "fog".
    EXPECT_EQ(Table()[0].Name, "fog");
    EXPECT_EQ(Table()[1].Name, "FOG_2");
    EXPECT_EQ(Table()[1].Value, 1);
    EXPECT_FALSE(dir.Exists("program/Morvesk.script"));
}

// Plug-in id 3 is registered, but it has no script file in the program folder.
TEST_F(ClashTest, AMissingPluginFileIsNotCreated) {
    State().Constants.PluginConstantsTable.push_back({"PluginGone", 3, {}, {}});
    ParseMnemonicConstants({"SPEED:3"}, 0);
    ParseMnemonicConstants({"SPEED:8"}, 3);
    ui.messageAnswers.push_back(platform::MsgResult::Yes);
    SortMnemonicConstantTable(Table(), ResolveConstantNameClash);
    EXPECT_FALSE(dir.Exists("program/PluginGone.script"));
    // The first message is the clash question. The second comes from text 701 because the file
    // could not be updated.
    ASSERT_EQ(ui.Messages().size(), 2u);
    // rfind with position 0 matches only at the start, so this checks the message's prefix.
    EXPECT_EQ(ui.Messages()[1].rfind("cannot update PluginGone.script: ", 0), 0u);
    EXPECT_EQ(Table()[1].Name, "SPEED_2");
}

// The ages in hours are A 30, B 10 and C 20, so oldest first gives A, C, B. Other.script is not
// taken as a plug-in file.
TEST_F(MnemonicTest, PluginFilesLoadOldestFirst) {
    namespace fs = std::filesystem;
    const auto now = fs::file_time_type::clock::now();
    const std::pair<const char*, int> files[] = {
        {"PluginA.script", 30}, {"PluginB.script", 10}, {"PluginC.script", 20}};
    for (const auto& [name, age] : files) {
        // name[6] is the letter after "Plugin", so each file holds one constant named after its
        // own letter.
        const std::string path =
            dir.Write(std::string("program/") + name,
                      std::string("<START_CONSTANTS>\r\nFROM_") + name[6] + ":1\r\n<END>\r\n");
        fs::last_write_time(path, now - std::chrono::hours(age));
    }
    dir.Write("program/Other.script", "<START_CONSTANTS>\r\nNOT_A_PLUGIN:1\r\n<END>\r\n");

    std::vector<std::pair<std::string, int32_t>> asked;
    // The callback gets each plug-in's name and a fallback id, and its return value becomes that
    // plug-in's id.
    LoadPluginConstantsFiles([&](const std::string& name, int32_t fallback) {
        asked.emplace_back(name, fallback);
        return fallback * 10;
    });
    const auto& plugins = State().Constants.PluginConstantsTable;
    // Only the three Plugin files were loaded, so Other.script added no entry.
    ASSERT_EQ(plugins.size(), 3u);
    EXPECT_EQ(plugins[0].Name, "PluginA");
    EXPECT_EQ(plugins[1].Name, "PluginC");
    EXPECT_EQ(plugins[2].Name, "PluginB");
    EXPECT_EQ(plugins[1].PluginId, 20);
    EXPECT_EQ(plugins[2].ConstantLines, (Lines{"FROM_B:1"}));
    // The fallback is the load position counting from 1. PluginC comes second, so it gets 2 and
    // its id becomes 20. PluginB comes third and gets 3.
    EXPECT_EQ(asked[2], (std::pair<std::string, int32_t>{"PluginB", 3}));
}

TEST_F(MnemonicTest, TablesWithTranslatedDescriptions) {
    auto& constants = State().Constants;
    constants.BuiltInConstants.ConstantLines = {"ZETA:1 ;last", "ALPHA:2 ;first", "BETA:3 ;English"};
    constants.PluginConstantsTable.push_back({"PluginX", 6, {"GAMMA:4 ;plugin"}, {}});
    // Translations match built-in names ignoring case and surrounding blanks, as " beta " shows.
    // ALPHA:9 does not match the built-in value 2, so "first" stays.
    constants.TranslationConstants.ConstantLines = {" beta :3 ;Deutsch>zweite Zeile", "ALPHA:9 ;wrong value",
                                                    "ZETA:1 ;   "};
    std::vector<std::string> steps;
    std::string fatal;
    // The step callback gets the progress texts in order; the first is the parse and the last is
    // the translation.
    ASSERT_TRUE(BuildConstantTables(fatal, [&](std::string_view s) { steps.emplace_back(s); }));
    const auto& table = constants.MnemonicConstantTable;
    // The built-in and plug-in lines make four entries. The translation lines change descriptions
    // only and add no entries.
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].Name, "ALPHA");
    EXPECT_EQ(table[0].Description, "first");
    // BETA's translated description has its ">" turned into CRLF, just as English descriptions do.
    EXPECT_EQ(table[1].Description, "Deutsch\r\nzweite Zeile");
    EXPECT_EQ(table[2].Name, "GAMMA");
    EXPECT_EQ(table[2].PluginId, 6);
    EXPECT_EQ(table[3].Description, "last") << "a blank translation keeps the English text";
    EXPECT_EQ(steps.front(), "Parsing of Mnemonic Constants in progress...");
    EXPECT_EQ(steps.back(), "Translation of Mnemonic Constants in progress");
}

// Here no table is built: the failure comes back as text for the caller instead.
TEST_F(MnemonicTest, TranslatedConstantWithoutColonEndsTheStart) {
    State().Constants.TranslationConstants.ConstantLines = {"BROKEN ;a description that lost its >"};
    std::string fatal;
    EXPECT_FALSE(BuildConstantTables(fatal));
    // The quoted line is cut before " ;", so only "BROKEN" appears in the message.
    EXPECT_EQ(fatal,
              "Syntax error in 'my_Velquin_constants.txt' file, in line: \r\n\r\nBROKEN\r\n\r\nPerhaps you "
              "forgot to replace return characters with '>' characters\r\nMissing colons (:) character. You "
              "must use a single ':' separator between constant name and numeric value");
    // BuildConstantTables itself shows nothing; the text is only returned in fatal.
    EXPECT_TRUE(ui.shown.empty()) << "the caller shows it";
}

} // namespace
