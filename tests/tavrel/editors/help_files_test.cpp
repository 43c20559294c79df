/*
 * Checks the help and sound readers on small texts and on a temporary program folder.
 * ParseHelpText splits text at #START_TAG#= markers into a HelpTable whose entry 0 holds what
 * comes before the first marker. ReadHelpFile reads such a file, and ReadHelpOverrideFile reads
 * the My_ file of the same name into a second table, from which GetHelpOverrideText takes texts.
 * The hooks' ReadHelpEntries combines both into trimmed entries, plugin OCB tags and texts are
 * merged into a table, and sounds.txt lines become names, sample paths and list lines.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/editors/help_files.h"
#include "tavrel/editors/sound_table.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// Tags and texts of the real entries, skipping the unused entry 0.
std::vector<std::pair<std::string, std::string>> EntriesOf(const HelpTable& table) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t i = 1; i < table.Count(); ++i) out.emplace_back(table.Entries[i].Tag, table.Entries[i].Text);
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(HelpFileTest, ParsesEntriesFromMarkerLines) {
    HelpTable table;
    // Markers are found regardless of case and in the middle of a line, where the text before them
    // is dropped; the rest of the marker line, trailing space included, becomes the tag. Every
    // text line ends in \r\n, even an LF-only or unterminated one. A repeated tag gives a second
    // entry, so the count is 1 unused + 3 = 4.
    ParseHelpText("intro line\r\nmore intro\r\n"
                  "#START_TAG#=Organizer=\r\nSyntax: Organizer=Id, Flags\r\n\r\nRuns things.\r\n"
                  "some text #start_tag#=Switch= \nline\n"
                  "#START_TAG#=Organizer=\n"
                  "last line without end",
                  table);
    ASSERT_EQ(table.Count(), 4);
    EXPECT_EQ(table.Entries[0].Tag, "");
    EXPECT_EQ(EntriesOf(table), (Pairs{
                                    {"Organizer=", "Syntax: Organizer=Id, Flags\r\n\r\nRuns things.\r\n"},
                                    {"Switch= ", "line\r\n"},
                                    {"Organizer=", "last line without end\r\n"},
                                }));

    // A file without markers has the unused entry only; reading again replaces the table.
    ParseHelpText("only text\r\n", table);
    EXPECT_EQ(table.Count(), 1);
}

class HelpFolderTest : public ::testing::Test {
  protected:
    // Help files resolve in a fresh program folder; the destructor clears the override so later
    // tests get the real folder.
    HelpFolderTest() { platform::SetProgramFolderOverride(dir.MakeFolder("program")); }
    ~HelpFolderTest() override { platform::SetProgramFolderOverride(""); }

    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
};

TEST_F(HelpFolderTest, MissingFileIsReportedAndOverrideIsOptional) {
    HelpTable table;
    // A missing help file fails with one message naming its path.
    const std::string missing = dir / "program/help_x.txt";
    EXPECT_FALSE(ReadHelpFile(missing, table));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "ERROR: cann't find file: " + missing);

    const std::string path = dir.Write("program/help_x.txt", "#START_TAG#=A=\r\na\r\n");
    HelpTable overrides;
    // A failed override read empties the table to 0 entries, not 1.
    overrides.Entries.resize(3); // left from an earlier file
    EXPECT_FALSE(ReadHelpOverrideFile(path, overrides));
    EXPECT_EQ(overrides.Count(), 0);
    EXPECT_EQ(ui.Messages().size(), 1u) << "a missing override is silent";
}

TEST_F(HelpFolderTest, OverridesReplaceNonBlankTextsOfTheirFileOnly) {
    // My_help_one.txt overrides help_one.txt. Tags match regardless of case and texts are trimmed.
    // A blank text falls back to the standard one, and the first of two overrides for a tag wins.
    const std::string first = dir.Write("program/help_one.txt", "#START_TAG#=Fog=\r\nstandard fog\r\n"
                                                                "#START_TAG#=Rain=\r\nstandard rain\r\n");
    dir.Write("program/My_help_one.txt", "#START_TAG#=fog=\r\n  my fog  \r\n\r\n"
                                         "#START_TAG#=Rain=\r\n   \r\n\r\n"
                                         "#START_TAG#=Fog=\r\nsecond override is ignored\r\n");
    const std::string second = dir.Write("program/help_two.txt", "#START_TAG#=Fog=\r\nother fog\r\n");

    HelpTable help, overrides;
    ASSERT_TRUE(ReadHelpFile(first, help));
    ASSERT_TRUE(ReadHelpOverrideFile(first, overrides));
    EXPECT_EQ(GetHelpOverrideText(overrides, "FOG=", "standard fog"), "my fog");
    EXPECT_EQ(GetHelpOverrideText(overrides, "Rain=", "standard rain"), "standard rain") << "blank override";
    // A tag with no override gives the default passed in.
    EXPECT_EQ(GetHelpOverrideText(overrides, "Snow=", "dflt"), "dflt");

    ASSERT_TRUE(ReadHelpFile(second, help));
    // help_two.txt has no My_ file, so the read fails and help_one's overrides no longer apply.
    EXPECT_FALSE(ReadHelpOverrideFile(second, overrides));
    EXPECT_EQ(GetHelpOverrideText(overrides, "Fog=", "other fog"), "other fog");
}

TEST_F(HelpFolderTest, ReadHelpEntriesGivesTrimmedTextsWithOverrides) {
    // The tag is trimmed to Fog=, and the texts lose their last line end.
    dir.Write("program/help_new_script_command.txt",
              "#START_TAG#= Fog= \r\nSyntax: Fog=Id\r\nmore\r\n#START_TAG#=Rain=\r\nSyntax: Rain=\r\n");
    dir.Write("program/My_help_new_script_command.txt", "#START_TAG#=Rain=\r\nSyntax: Rain=Strength\r\n");
    StartupHooks hooks;
    InstallHelpFileHooks(hooks);
    std::vector<HelpEntry> entries;
    // Two entries without the unused one, with Rain= taking the override's text.
    ASSERT_TRUE(hooks.ReadHelpEntries("help_new_script_command.txt", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Tag, "Fog=");
    EXPECT_EQ(entries[0].Text, "Syntax: Fog=Id\r\nmore");
    EXPECT_EQ(entries[1].Text, "Syntax: Rain=Strength");
    // help_old_script_command.txt is not in the folder, so this fails with the missing-file
    // message.
    EXPECT_FALSE(hooks.ReadHelpEntries("help_old_script_command.txt", entries));
    EXPECT_TRUE(ui.ShowedMessageContaining("cann't find file"));
}

// The last plugin in the list counts as newest. Tags are added regardless of case, so animating1
// adds no second ANIMATING1, and sorting moves the texts with their tags.
TEST(PluginOcbTest, TagsAreAddedSortedAndTextsMergedNewestPluginFirst) {
    std::vector<PluginConstants> plugins(2);
    plugins[0].Name = "Plugin_old";
    plugins[0].OcbEntries = {{"ANIMATING1", "old text"}, {"WATERFALL", "old waterfall"}};
    plugins[1].Name = "Plugin_new";
    plugins[1].OcbEntries = {{"animating1", "new text"}, {"BIRD", "bird"}};

    HelpTable table;
    ParseHelpText("#START_TAG#=LARA\r\nlara\r\n#START_TAG#=ANIMATING1\r\nstandard\r\n", table);
    AddPluginOcbTags(table, plugins);
    SortHelpTable(table);
    std::vector<std::string> tags;
    for (int32_t i = 1; i < table.Count(); ++i) tags.push_back(table.Entries[i].Tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"ANIMATING1", "BIRD", "LARA", "WATERFALL"}));
    EXPECT_EQ(table.Entries[1].Text, "standard\r\n") << "texts move with their tags";

    // Each plugin's text comes after FROM: and its name, last plugin first. A standard text gets a
    // blank line and STANDARD OCBs: before it, an empty one adds nothing, and a tag no plugin has
    // keeps the standard text alone.
    EXPECT_EQ(
        MergePluginOcbTexts(plugins, "Animating1", "standard"),
        "FROM: Plugin_new\r\nnew text\r\nFROM: Plugin_old\r\nold text\r\n\r\nSTANDARD OCBs:\r\nstandard");
    EXPECT_EQ(MergePluginOcbTexts(plugins, "WATERFALL", ""), "FROM: Plugin_old\r\nold waterfall\r\n");
    EXPECT_EQ(MergePluginOcbTexts(plugins, "LARA", "lara"), "lara");
}

TEST(SoundListTest, LinesGiveNamesSamplesAndListLines) {
    // Comment and blank lines give no entry. Spacing and the ; comment are dropped from the list
    // line, and a line without VOL: gets no samples.
    const SoundTable table = ParseSoundsText("; comment line\r\n"
                                             "\r\n"
                                             "  LARA_FEET: feet1   feet2\tVOL:80 CH:2 ; steps\r\n"
                                             "GUNSHOT: shot\r\n"
                                             "SILENCE\n"
                                             "BAD: ..\\..\\secret c:evil ok VOL:1\n",
                                             "/lvl/sound/samples");
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].Name, "LARA_FEET");
    EXPECT_EQ(table[0].SampleText, "feet1 feet2");
    EXPECT_EQ(table[0].SamplePaths,
              (std::vector<std::string>{"/lvl/sound/samples/feet1.wav", "/lvl/sound/samples/feet2.wav"}));
    EXPECT_EQ(table[0].ListLine, "LARA_FEET: feet1 feet2 VOL:80 CH:2");

    EXPECT_EQ(table[1].Name, "GUNSHOT");
    EXPECT_EQ(table[1].SampleCount(), 0) << "no VOL: no samples";
    EXPECT_EQ(table[2].Name, "SILENCE");
    EXPECT_EQ(table[2].SampleCount(), 0);
    // Names that are not plain file names never become paths outside the samples folder.
    EXPECT_EQ(table[3].SampleText, "..\\..\\secret c:evil ok");
    EXPECT_EQ(table[3].SamplePaths, (std::vector<std::string>{"/lvl/sound/samples/ok.wav"}));
}

TEST_F(HelpFolderTest, ReadSoundsTxtUsesTheCurrentFolder) {
    // The trailing spaces of the level folder are ignored when the sample paths are built.
    const std::string level = dir.MakeFolder("level");
    State().Settings.CurrentTrleFolder.Set(level + "  ");
    const std::string list =
        dir.Write("level/sound/LevelSFX Creator/sounds.txt", "DOOR: door_open VOL:50\r\n");
    // Old entries that the read must replace.
    State().Sounds.resize(5);
    EXPECT_TRUE(ReadSoundsTxt(list));
    ASSERT_EQ(State().Sounds.size(), 1u);
    EXPECT_EQ(State().Sounds[0].SamplePaths,
              (std::vector<std::string>{level + "/sound/samples/door_open.wav"}));
    // A missing list still succeeds and leaves no sounds.
    EXPECT_TRUE(ReadSoundsTxt(dir / "level/none.txt"));
    EXPECT_TRUE(State().Sounds.empty());
}

} // namespace
