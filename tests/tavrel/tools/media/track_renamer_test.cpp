/*
 * Exercises the track renamer on real temporary folders. ShortToLongNames and RestoreShortNames
 * switch between bare three-digit names and longer names. ParseChroniclesTrackNames and
 * LoadChroniclesTrackNames read and check the name table, and RemapChroniclesTracks numbers the
 * table tracks it finds in a folder. Each test writes files whose content is their own name, so
 * the folder map after a run shows both each new name and the old file it came from. A rename that
 * would hit an existing name must appear in the report's skipped list instead.
 */
#include "tavrel/tools/media/track_renamer.h"

#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace tavrel {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

// The folder's file names with their contents.
std::map<std::string, std::string> Folder(const testing_support::TempDir& dir) {
    std::map<std::string, std::string> files;
    // directory_iterator is not recursive, so only direct entries are listed; the std::map sorts
    // names, so the comparison ignores listing order.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files[entry.path().filename().string()] = dir.Read(entry.path().filename().string());
    return files;
}

TEST(TrackRenamer, ShortToLongRenamesExactThreeDigitNamesWithoutReplacing) {
    testing_support::TempDir dir;
    for (const char* name : {"005.wav", "5.wav", "0005.wav", "Theme.wav", "001.wav", "007.WAV", "006.wav", "cue.txt"})
        dir.Write(name, name);
    // This file already holds the name 006.wav would be renamed to, so 006.wav must be skipped and
    // "mine" kept as its content.
    dir.Write("006_lyre_01.WAV", "mine");
    std::vector<std::pair<size_t, size_t>> steps;
    const RenameReport report =
        ShortToLongNames(dir.Path(), [&](size_t i, size_t total) { steps.emplace_back(i, total); });
    // cue.txt is left out of the count, while 007.WAV and 006_lyre_01.WAV count despite their
    // upper-case extension.
    EXPECT_EQ(report.files, 8);
    EXPECT_EQ(report.found, 6); // 001, 005, 0005, 5, 006, 007
    EXPECT_EQ(report.renamed, 2);
    EXPECT_THAT(report.skipped, ElementsAre("006.wav"));
    // The progress callback fires once per counted file with a zero-based index, so the last call
    // is (7, 8).
    EXPECT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps.back(), std::make_pair(size_t{7}, size_t{8}));
    // 5.wav and 0005.wav are found but stay, since only exactly three digits are renamed; 001.wav
    // is found and also unchanged; 007.WAV's new name ends in lower-case .wav.
    const std::map<std::string, std::string> expected = {
        {"005_Secret.wav", "005.wav"}, {"5.wav", "5.wav"}, {"0005.wav", "0005.wav"}, {"Theme.wav", "Theme.wav"},
        {"001.wav", "001.wav"}, {"007_Action_Part_iv.wav", "007.WAV"}, {"006.wav", "006.wav"},
        {"006_lyre_01.WAV", "mine"}, {"cue.txt", "cue.txt"}};
    EXPECT_EQ(Folder(dir), expected);

    testing_support::TempDir empty;
    empty.Write("notes.txt", "");
    // A folder with no wav file counts zero, and an empty progress callback is accepted.
    EXPECT_EQ(ShortToLongNames(empty.Path(), {}).files, 0);
}

TEST(TrackRenamer, RestoreTurnsOnlyLongNamesBackAndKeepsTheFirstOfTwo) {
    testing_support::TempDir dir;
    // 12_x.wav has only two digits and 007.wav is already short, so neither may change; 042_a and
    // 042_b both restore to 042.wav.
    for (const char* name : {"005_Secret.wav", "120_xa1_Bridge.wav", "007.wav", "Theme.wav", "12_x.wav",
                             "042_a.wav", "042_b.wav", "111_A3_Out_Night.WAV"})
        dir.Write(name, name);
    const RenameReport report = RestoreShortNames(dir.Path(), {});
    EXPECT_EQ(report.files, 8);
    EXPECT_EQ(report.renamed, 4);
    // The first of the two 042 names takes 042.wav and the second is skipped, not overwritten.
    EXPECT_THAT(report.skipped, ElementsAre("042_b.wav"));
    const std::map<std::string, std::string> expected = {
        {"005.wav", "005_Secret.wav"}, {"120.wav", "120_xa1_Bridge.wav"}, {"007.wav", "007.wav"},
        {"Theme.wav", "Theme.wav"},    {"12_x.wav", "12_x.wav"},          {"042.wav", "042_a.wav"},
        {"042_b.wav", "042_b.wav"},    {"111.wav", "111_A3_Out_Night.WAV"}};
    EXPECT_EQ(Folder(dir), expected);
    // Restoring is idempotent: a second run finds nothing left to rename.
    EXPECT_EQ(RestoreShortNames(dir.Path(), {}).renamed, 0);
}

TEST(TrackRenamer, TableIsSortedByGroupThenBytesAndRefusesOtherNames) {
    std::vector<std::string> names;
    std::string error;
    // Both CRLF and LF line ends are read, while blank lines and lines starting with ';' are
    // dropped.
    ASSERT_TRUE(ParseChroniclesTrackNames("; comment\r\nxa10_A.wav\r\nxa2_b.wav\r\n\r\nxa2_C.WAV\nxa2__x.wav\nxa2_Z9.wav\n",
                                          names, error))
        << error;
    // Groups sort numerically (xa2 before xa10), then names sort bytewise, so in ASCII upper case
    // comes before '_', which comes before lower case.
    EXPECT_THAT(names, ElementsAre("xa2_C.WAV", "xa2_Z9.wav", "xa2__x.wav", "xa2_b.wav", "xa10_A.wav"));
    // Refused: groups 0 and 18, a leading zero, an empty name, a non-wav extension, a path
    // separator, a space, a wrong prefix, a dash, and two lines that differ only in case.
    for (const char* bad : {"xa0_a.wav", "xa18_a.wav", "xa01_a.wav", "xa1_.wav", "xa1_a.mp3", "xa1_../x.wav",
                            "xa1_a b.wav", "ya1_a.wav", "xa1-a.wav", "xa1_a.wav\nxa1_A.WAV"}) {
        EXPECT_FALSE(ParseChroniclesTrackNames(bad, names, error)) << bad;
        EXPECT_THAT(error, testing::StartsWith("Line ")) << bad;
    }
}

TEST(TrackRenamer, OurTableHas136NamesEightToAGroup) {
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ParseChroniclesTrackNames(ReadWholeFile(SUITE_SOURCE_DIR "/data/chronicles_track_names.txt"), names,
                                          error))
        << error;
    // 136 is 17 groups of eight, which the loop below checks group by group.
    ASSERT_EQ(names.size(), 136u);
    for (int group = 1; group <= 17; ++group) {
        const std::string prefix = "xa" + std::to_string(group) + "_";
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(prefix); }),
                  8)
            << prefix;
    }
    EXPECT_EQ(LongTrackNames().size(), 54u);

    testing_support::TempDir programFolder;
    // The override points the loader at an empty temporary folder, so the table file cannot be
    // found there.
    platform::SetProgramFolderOverride(programFolder.Path());
    EXPECT_FALSE(LoadChroniclesTrackNames(names, error));
    EXPECT_THAT(error, testing::HasSubstr("is missing"));
    programFolder.Write("chronicles_track_names.txt", "xa1_ok.wav\r\nsomething else\r\n");
    EXPECT_FALSE(LoadChroniclesTrackNames(names, error));
    // The loader's error quotes the failing line's number and its text.
    EXPECT_THAT(error, testing::HasSubstr("Line 2: 'something else'"));
    platform::SetProgramFolderOverride("");
}

TEST(TrackRenamer, RemapNumbersThePresentTracksInTableOrder) {
    testing_support::TempDir dir;
    // xa1_Crypt.wav is absent from the folder and xa3_Dome.wav is present only in lower case, so
    // the match ignores case.
    const std::vector<std::string> table = {"xa1_Bell.wav", "xa1_Crypt.wav", "xa2_Tide.WAV", "xa3_Dome.wav"};
    dir.Write("xa3_dome.wav", "d");
    dir.Write("xa1_Bell.wav", "b");
    dir.Write("xa2_Tide.WAV", "t");
    dir.Write("113_xa2_Tide.WAV", "taken");
    // Numbering starts at 112. Bell takes 112, and Tide would take 113 but that name is taken, so
    // it is skipped. Dome then gets 113, so a skipped track does not use up its number, and the
    // new name keeps the table's spelling.
    const RenameReport report = RemapChroniclesTracks(dir.Path(), table, 112, {});
    EXPECT_EQ(report.renamed, 2);
    EXPECT_THAT(report.skipped, ElementsAre("xa2_Tide.WAV"));
    const std::map<std::string, std::string> expected = {
        {"112_xa1_Bell.wav", "b"}, {"xa2_Tide.WAV", "t"}, {"113_xa2_Tide.WAV", "taken"}, {"113_xa3_Dome.wav", "d"}};
    EXPECT_EQ(Folder(dir), expected);
    // Once renamed, a second run finds only what was left.
    EXPECT_EQ(RemapChroniclesTracks(dir.Path(), {"xa1_Bell.wav", "xa3_Dome.wav"}, 112, {}).renamed, 0);
}

} // namespace
} // namespace tavrel
