/*
 * Tests how a version folder's UpdateZarnak.txt list is read and written, how version folder names
 * are ordered by their numbers, and how snapshot folders are made under program/Versions. The list
 * tests pass lines and texts straight to the parsing and adding calls and check which lines become
 * entries, which are refused, and how a history block hides lines. The snapshot tests build a fake
 * program folder in a temporary directory and point the program folder override at it. They then
 * run CreateBaseVersionFolder or ImpostaVersioneFullSetup and read back the copied files, the
 * lists, the log and the messages the fake UI recorded.
 */
#include "platform/fake_ui.h"
#include "platform/pe_version.h"
#include "platform/program_folder.h"
#include "shared/formats/version_snapshots.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/version_setup.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::TempDir;

namespace {

// A Windows library whose FileVersion is `version` ("1.5.0.47").
std::string VersionedLibrary(std::string_view version) {
    // The block is built in a 1024-byte buffer, but only its first VersionBlockSize(version) bytes
    // are passed on to MinimalPe.
    const auto block = platform::MakeVersionBlock<1024>(version);
    return testing_support::MinimalPe(
        std::string_view(reinterpret_cast<const char*>(block.data()), platform::VersionBlockSize(version)));
}

// Moves a file's last write time secondsAgo seconds into the past, so a test can decide which of
// two files counts as the newer one.
void SetModified(const std::string& path, int secondsAgo) {
    namespace fs = std::filesystem;
    // The offset is taken from file_time_type's own clock, so the result is a time point
    // last_write_time accepts without any conversion.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// Keeps each parsed entry's original text in list order, so ElementsAre can compare whole lines.
std::vector<std::string> Lines(const VersionFileListing& listing) {
    std::vector<std::string> lines;
    for (const auto& e : listing.Files) lines.push_back(e.Line);
    return lines;
}

} // namespace

// A line that does not begin with a tag is neither an entry nor refused. A tagged line that leaves
// its folder, names a share, a drive or another tag, sits beside the folder or names no file is
// refused. For an entry, forward slashes come out as backslashes and trailing blanks are cut from
// the path, while Line keeps the text exactly as given.
TEST(VersionFileList, EntriesBeginWithATagAndStayInsideItsFolder) {
    struct Case {
        std::string line;
        bool entry;
        bool refused;
        std::string relative;
        std::string fileName;
    };
    const std::vector<Case> cases = {
        {"<TRLE>\\Morvesk.dll", true, false, "Morvesk.dll", "Morvesk.dll"},
        {"<tavrel>/docs/help_ocb_list.txt", true, false, "docs\\help_ocb_list.txt", "help_ocb_list.txt"},
        {"<WAD_MERGER>\\TR4Objects.dat  ", true, false, "TR4Objects.dat", "TR4Objects.dat"},
        {"  <TRLE>\\Morvesk.dll", false, false, "", ""},    // does not begin with the tag
        {"Copy <TRLE>\\Morvesk.dll", false, false, "", ""}, // a tag inside a text
        {"<TRLE>Morvesk.dll", false, true, "", ""},         // beside the folder, not in it
        {"<TRLE>\\..\\secret.txt", false, true, "", ""},
        {"<TRLE>\\sub\\..\\..\\x.dll", false, true, "", ""},
        {"<TRLE>\\\\server\\share\\x.dll", false, true, "", ""},
        {"<TRLE>\\C:\\Windows\\x.dll", false, true, "", ""},
        {"<TRLE>\\.. \\x.dll", false, true, "", ""}, // Windows drops the blank
        {"<TRLE>\\<TAVREL>\\x.dll", false, true, "", ""},
        {"<TRLE>\\", false, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        VersionFileEntry entry;
        bool refused = false;
        // The return value says whether the line is an entry and refused is a separate out flag,
        // so a line can fail without being refused.
        EXPECT_EQ(ParseVersionFileLine(c.line, entry, refused), c.entry);
        EXPECT_EQ(refused, c.refused);
        // Only entries have their fields checked; for any other line the contents of entry are
        // left unchecked.
        if (c.entry) {
            EXPECT_EQ(entry.RelativePath, c.relative);
            EXPECT_EQ(entry.FileName, c.fileName);
            EXPECT_EQ(entry.Line, c.line);
        }
    }
}

// Lines between <HISTORY> and </HISTORY> are skipped whatever they hold, untagged lines outside
// the block are ignored, and a tagged line that leaves its folder goes to RefusedLines instead of
// Files. The text mixes \r\n and \n endings, and both are read as line ends.
TEST(VersionFileList, HistoryLinesAreNeverEntries) {
    const std::string text = "<HISTORY>\r\n"
                             "<TRLE>\\InHistory.dll\r\n"
                             "</HISTORY>\r\n"
                             "<TRLE>\\Morvesk.dll\n"
                             "some note\r\n"
                             "<TAVREL>\\..\\evil\r\n"
                             "<TAVREL>\\tavrel\r\n";
    const VersionFileListing listing = ParseVersionFileList(text);
    EXPECT_THAT(Lines(listing), ElementsAre("<TRLE>\\Morvesk.dll", "<TAVREL>\\tavrel"));
    EXPECT_THAT(listing.RefusedLines, ElementsAre("<TAVREL>\\..\\evil"));
    EXPECT_FALSE(listing.HistoryOpen);

    // A block without its end swallows the rest.
    const VersionFileListing open = ParseVersionFileList("<HISTORY>\r\nnote\r\n<TRLE>\\x.dll\r\n");
    EXPECT_TRUE(open.Files.empty());
    EXPECT_TRUE(open.HistoryOpen);
}

// The copied text holds a lower-case closing marker. MakeHistoryBlock has to turn it into
// [/history] so it cannot end the block early, and the boot.ini and Extra.dll lines then stay
// history rather than becoming entries.
TEST(VersionFileList, ACopiedHistoryTextCannotCreateEntries) {
    const std::string copied =
        "Release notes\r\n</history>\r\n<TRLE>\\..\\..\\boot.ini\r\n<TRLE>\\Extra.dll\r\n";
    const std::string text = MakeHistoryBlock(copied) + "<TRLE>\\Morvesk.dll\r\n";
    EXPECT_THAT(Lines(ParseVersionFileList(text)), ElementsAre("<TRLE>\\Morvesk.dll"));
    // The chooser still shows the whole copied text.
    EXPECT_EQ(ExtractHistoryText(text),
              "Release notes\r\n[/history]\r\n<TRLE>\\..\\..\\boot.ini\r\n<TRLE>\\Extra.dll\r\n");
}

// The opening marker matches in any case and with trailing blanks. Only the lines between the
// markers come back, each ending in \r\n, and a block without its end, or no block at all, gives
// an empty text.
TEST(VersionFileList, HistoryAsTheChooserShowsIt) {
    EXPECT_EQ(ExtractHistoryText("before\r\n<history>  \r\nBase version\r\nline 2\r\n</HISTORY>\r\nafter"),
              "Base version\r\nline 2\r\n");
    EXPECT_EQ(ExtractHistoryText("<HISTORY>\r\nno end marker\r\n<TRLE>\\x.dll\r\n"), "");
    EXPECT_EQ(ExtractHistoryText("<TRLE>\\x.dll\r\n"), "");
}

// Entries are compared after parsing, not as raw text. sub\Morvesk.dll contains the new line as a
// substring but names another file, so the line is added. The second call differs only in case and
// slash, so it counts as the same entry and leaves the file as it was. The list had no final line
// end, and the expected text shows one put in before the new line.
TEST(VersionFileList, AddingALineComparesWholeEntries) {
    TempDir dir;
    const std::string folder = dir.MakeFolder("v1_0_0_0");
    dir.Write("v1_0_0_0/UpdateZarnak.txt", "<HISTORY>\r\nold\r\n</HISTORY>\r\n<TRLE>\\sub\\Morvesk.dll");

    bool added = false;
    // The existing line contains this one as a text, yet names another file.
    ASSERT_TRUE(AddVersionFileLine(folder, "<TRLE>\\Morvesk.dll", added));
    EXPECT_TRUE(added);
    ASSERT_TRUE(AddVersionFileLine(folder, "<trle>/MORVESK.DLL", added));
    EXPECT_FALSE(added);
    EXPECT_EQ(dir.Read("v1_0_0_0/UpdateZarnak.txt"),
              "<HISTORY>\r\nold\r\n</HISTORY>\r\n<TRLE>\\sub\\Morvesk.dll\r\n<TRLE>\\Morvesk.dll\r\n");

    // A missing list is created; an open history block is closed first; bad lines are refused.
    const std::string other = dir.MakeFolder("v2");
    // In a folder without a list, a new file is made that holds just the new line and \r\n.
    ASSERT_TRUE(AddVersionFileLine(other, "<TAVREL>\\tavrel", added));
    EXPECT_EQ(dir.Read("v2/UpdateZarnak.txt"), "<TAVREL>\\tavrel\r\n");
    // The list now ends inside an open history block. Finding the new line as an entry afterwards
    // shows that the block was closed before the line was written.
    dir.Write("v2/UpdateZarnak.txt", "<HISTORY>\r\nunfinished\r\n");
    ASSERT_TRUE(AddVersionFileLine(other, "<TAVREL>\\tavrel", added));
    EXPECT_THAT(Lines(ParseVersionFileList(dir.Read("v2/UpdateZarnak.txt"))),
                ElementsAre("<TAVREL>\\tavrel"));
    // A line that would leave its folder makes the add return false.
    EXPECT_FALSE(AddVersionFileLine(other, "<TAVREL>\\..\\x", added));
}

// Another program adds a line to the list while an add waits for it: each keeps its line, and a
// line it added already is not added twice.
TEST(VersionFileList, ALineAnotherProgramAddsWhileTheAddWaitsStays) {
    const std::string old = "<TRLE>\\a.dll\r\n";
    const std::string mine = "<TRLE>\\mine.dll";
    // In the second run theirs names mine.dll in another case and with a forward slash, which
    // counts as the same entry as mine.
    for (const std::string theirs : {"<TRLE>\\theirs.dll", "<trle>/MINE.dll"}) {
        SCOPED_TRACE(theirs);
        TempDir dir;
        const std::string folder = dir.MakeFolder("v1");
        const std::string list = dir.Write("v1/UpdateZarnak.txt", old);
        bool added = false;
        std::string error;
        {
            // The helper holds the list and, 200 ms after the add starts waiting, saves old plus
            // theirs. Landed confirms that save happened before the scope ends.
            testing_support::OtherProgramSave other(list, old + theirs + "\r\n");
            ASSERT_TRUE(other.Holds());
            other.GoOnAfter(std::chrono::milliseconds(200));
            EXPECT_TRUE(AddVersionFileLine(folder, mine, added, &error)) << error;
            ASSERT_TRUE(other.Landed());
        }
        // same is true only in the second run, where the add finds its entry already saved by the
        // other program and writes nothing more.
        const bool same = theirs.find("MINE") != std::string::npos;
        EXPECT_EQ(added, !same);
        EXPECT_EQ(dir.Read("v1/UpdateZarnak.txt"), old + theirs + "\r\n" + (same ? "" : mine + "\r\n"));
    }
}

// The Wad Merger folder is the third folder argument. The joined path follows that folder's
// separator style: forward slashes under /home/me/wm and backslashes under C:\WadMerger.
TEST(VersionFileList, DestinationsLieBelowTheTagsFolder) {
    VersionFileEntry entry;
    bool refused = false;
    ASSERT_TRUE(ParseVersionFileLine("<WAD_MERGER>\\data\\TR4Objects.dat", entry, refused));
    EXPECT_EQ(ExpandVersionFileEntry(entry, "/t", "/p", "/home/me/wm"), "/home/me/wm/data/TR4Objects.dat");
    EXPECT_EQ(ExpandVersionFileEntry(entry, "/t", "/p", "C:\\WadMerger"),
              "C:\\WadMerger\\data\\TR4Objects.dat");
    // No Wad Merger: nothing to copy, rather than a file in the root.
    EXPECT_EQ(ExpandVersionFileEntry(entry, "/t", "/p", "  "), "");
}

// Names are compared on the numbers after the v, in either case, split at underscores, each part
// as a number: 9 < 10 < 47 < 100, and v1_5 sorts before v1_5_0_9. A name with no version, such as
// notes, goes last.
TEST(VersionOrder, NumbersComparePartByPart) {
    std::vector<std::string> folders = {
        "/p/Versions/v1_5_0_47", "/p/Versions/v1_5_0_100", "/p/Versions/v2_0_0_0", "/p/Versions/v1_5_0_9",
        "/p/Versions/notes",     "/p/Versions/V1_5_0_10",  "/p/Versions/v1_5"};
    SortVersionFolders(folders);
    EXPECT_THAT(folders, ElementsAre("/p/Versions/v1_5", "/p/Versions/v1_5_0_9", "/p/Versions/V1_5_0_10",
                                     "/p/Versions/v1_5_0_47", "/p/Versions/v1_5_0_100",
                                     "/p/Versions/v2_0_0_0", "/p/Versions/notes"));
    EXPECT_LT(CompareVersionTexts("1.5.0.9", "1.5.0.10"), 0);
    EXPECT_GT(CompareVersionTexts("1.10", "1.5"), 0);
    // Parts too long for an integer still compare by value, so twenty nines sort below a one
    // followed by twenty zeros.
    EXPECT_LT(CompareVersionTexts("1.5.0.99999999999999999999", "1.5.0.100000000000000000000"), 0);
    // A text with no numbers sorts after a real version.
    EXPECT_LT(CompareVersionTexts("1.5.0.10", "?.?.?.?"), 0);
}

// Each test gets a fresh temporary directory whose program folder is the override, plus a fresh
// state scope and a fake UI that records the messages shown. dir is declared before program, so it
// already exists when MakeFolder is called on it.
class SnapshotTest : public ::testing::Test {
  protected:
    SnapshotTest() { platform::SetProgramFolderOverride(program); }
    // Clearing the override stops later tests from reading this test's folder.
    ~SnapshotTest() override { platform::SetProgramFolderOverride(""); }

    TempDir dir;
    std::string program = dir.MakeFolder("program");
    StateScope scope;
    platform::FakeUi ui;
};

TEST_F(SnapshotTest, BaseSnapshotHoldsTheInstalledFilesAndTheNewestHistory) {
    dir.Write("program/zarnak/Morvesk.dll", VersionedLibrary("1.2.3.0"));
    SetModified(dir.Write("program/zarnak/history_old.txt", "Old history"), 500);
    SetModified(dir.Write("program/zarnak/History_new.txt", "New history\r\nsecond line"), 10);
    dir.Write("program/help_ocb_list.txt", "ocb");
    dir.Write("program/tavrel", "program bytes");

    CreateBaseVersionFolder();

    ASSERT_TRUE(dir.Exists("program/Versions/v1_2_3_0"));
    EXPECT_EQ(dir.Read("program/Versions/v1_2_3_0/Morvesk.dll"), dir.Read("program/zarnak/Morvesk.dll"));
    EXPECT_EQ(dir.Read("program/Versions/v1_2_3_0/help_ocb_list.txt"), "ocb");
    EXPECT_EQ(dir.Read("program/Versions/v1_2_3_0/tavrel"), "program bytes");
    // help_new_script_command.txt is listed in the file but not copied, because it does not exist
    // in the program folder.
    EXPECT_FALSE(dir.Exists("program/Versions/v1_2_3_0/help_new_script_command.txt"));
    // The history block opens with a fixed base line followed by the newest history text. After it
    // comes one TRLE line for the library and one TAVREL line per program file, each ending in
    // \r\n.
    EXPECT_EQ(dir.Read("program/Versions/v1_2_3_0/UpdateZarnak.txt"),
              "<HISTORY>\r\n"
              "This is the base version of Zarnak Full Installer (no update)\r\n"
              "New history\r\nsecond line\r\n"
              "</HISTORY>\r\n"
              "<TRLE>\\Morvesk.dll\r\n"
              "<TAVREL>\\help_new_script_command.txt\r\n"
              "<TAVREL>\\help_ocb_list.txt\r\n"
              "<TAVREL>\\tavrel\r\n");
}

// Without Morvesk.dll, an empty Versions folder is made but no snapshot. With the library present
// and v1_2_3_0 already there, that folder stays empty, so an existing snapshot is left untouched.
TEST_F(SnapshotTest, AnExistingSnapshotIsNeverRewrittenAndNoLibraryMakesNone) {
    CreateBaseVersionFolder();
    EXPECT_TRUE(dir.Exists("program/Versions"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "program/Versions"));

    dir.Write("program/zarnak/Morvesk.dll", VersionedLibrary("1.2.3.0"));
    dir.Write("program/tavrel", "program bytes");
    dir.MakeFolder("program/Versions/v1_2_3_0");
    CreateBaseVersionFolder();
    EXPECT_TRUE(std::filesystem::is_empty(dir / "program/Versions/v1_2_3_0"));
}

TEST_F(SnapshotTest, FullSetupPutsTheLauncherIntoOldSnapshots) {
    dir.Write("program/velquin.exe", "old program");
    dir.Write("program/Old_Tavrel_launcher.exe", "launcher");
    dir.Write("program/zarnak/Morvesk.dll", VersionedLibrary("1.6.0.0"));
    dir.Write("program/Versions/v1_0_0_0/tavrel", VersionedLibrary("1.4.2.0"));
    dir.Write("program/Versions/v1_0_0_0/UpdateZarnak.txt", "<HISTORY>\r\nfirst\r\n</HISTORY>\r\n");
    dir.MakeFolder("program/Versions/v1_1_0_0"); // no program at all
    dir.Write("program/Versions/v1_2_0_0/tavrel", VersionedLibrary("1.10.0.0"));
    dir.Write("program/Versions/v1_3_0_0/tavrel", VersionedLibrary("2.0.0.0"));

    EXPECT_TRUE(ImpostaVersioneFullSetup());

    EXPECT_FALSE(dir.Exists("program/velquin.exe"));
    EXPECT_EQ(dir.Read("program/Versions/v1_0_0_0/tavrel"), "launcher");
    EXPECT_EQ(dir.Read("program/Versions/v1_0_0_0/UpdateZarnak.txt"),
              "<HISTORY>\r\nfirst\r\n</HISTORY>\r\n<TAVREL>\\tavrel\r\n");
    EXPECT_EQ(dir.Read("program/Versions/v1_1_0_0/tavrel"), "launcher");
    // A snapshot without a list gets a new one holding only the added line.
    EXPECT_EQ(dir.Read("program/Versions/v1_1_0_0/UpdateZarnak.txt"), "<TAVREL>\\tavrel\r\n");
    // 1.10 is newer than 1.5.
    EXPECT_NE(dir.Read("program/Versions/v1_2_0_0/tavrel"), "launcher");
    EXPECT_NE(dir.Read("program/Versions/v1_3_0_0/tavrel"), "launcher");
    EXPECT_TRUE(dir.Exists("program/Versions/v1_6_0_0/UpdateZarnak.txt"));
    // The log must show the start of the setup, the update notice and the end.
    const std::string log = dir.Read("program/log.txt");
    EXPECT_THAT(log, HasSubstr("ImpostaVersioneFullSetup() ---"));
    EXPECT_THAT(log, HasSubstr("Require updating"));
    EXPECT_THAT(log, HasSubstr("End function ---"));
}

TEST_F(SnapshotTest, FullSetupStopsWhenTheLauncherIsMissing) {
    dir.Write("program/zarnak/Morvesk.dll", VersionedLibrary("1.6.0.0"));
    dir.MakeFolder("program/Versions/v1_0_0_0");

    EXPECT_FALSE(ImpostaVersioneFullSetup());

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_THAT(ui.shown[0].text, HasSubstr("ERROR: missing '"));
    EXPECT_THAT(ui.shown[0].text, HasSubstr("Old_Tavrel_launcher.exe' file"));
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(dir.Exists("program/Versions/v1_6_0_0"));
}
