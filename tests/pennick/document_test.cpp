/*
 * Checks the recent-file list: where a path goes when it is added or when another list is merged
 * in, and the fixed-size pnk.bin that holds a count followed by 256-byte slots. It also checks
 * that damaged files are read without harm and that a save merges what another instance wrote
 * meanwhile. A last test covers the helpers that take a path from a command line, build a window
 * caption and tell whether a document still needs a name. ListOf and Entries convert between plain
 * vectors and the list's slots and count.
 */
#include "pennick/document.h"

#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace pennick;

namespace {

RecentFileList ListOf(const std::vector<std::string>& paths) {
    RecentFileList list;
    for (size_t i = 0; i < paths.size(); ++i) list.paths[i] = paths[i];
    list.count = static_cast<int32_t>(paths.size());
    return list;
}

std::vector<std::string> Entries(const RecentFileList& list) {
    std::vector<std::string> entries;
    // Entry drops the trailing blanks of a slot, so a padded path compares equal to the bare one.
    for (int i = 0; i < list.count; ++i) entries.push_back(list.Entry(i));
    return entries;
}

} // namespace

TEST(RecentFiles, AddPutsThePathFirstOnceAndKeepsTen) {
    RecentFileList list = ListOf({"C:\\a.txt", "C:\\b.txt" + std::string(240, ' '), "C:\\c.txt"});

    // Already first (another case): nothing changes.
    EXPECT_FALSE(AddRecentFile(list, "c:\\A.TXT"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"}));

    // Further down: moved to the top, the others keep their order; a padded entry still matches.
    EXPECT_TRUE(AddRecentFile(list, "C:\\B.txt"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\B.txt", "C:\\a.txt", "C:\\c.txt"}));

    // Eight new paths bring the list to ten, with a.txt the oldest at 9.
    for (int i = 0; i < 8; ++i) AddRecentFile(list, "C:\\n" + std::to_string(i) + ".txt");
    EXPECT_EQ(list.count, 10);
    EXPECT_EQ(list.Entry(9), "C:\\a.txt");
    // The eleventh drops the oldest.
    AddRecentFile(list, "C:\\eleventh.txt");
    EXPECT_EQ(list.count, 10);
    EXPECT_EQ(list.Entry(0), "C:\\eleventh.txt");
    EXPECT_EQ(list.Entry(9), "C:\\B.txt");
}

TEST(RecentFiles, MergeTakesAtMostFourMissingEntriesOfTheOtherList) {
    RecentFileList list = ListOf({"C:\\mine.txt", "C:\\shared.txt"});
    const RecentFileList other =
        ListOf({"C:\\o1.txt", "C:\\SHARED.TXT", "C:\\o2.txt", "C:\\o3.txt", "C:\\o4-not-taken.txt"});
    // Only the first four entries of the other list are looked at. SHARED.TXT is already present
    // without regard to case, and each of the other three goes on top in turn, so they end
    // reversed. o4 is fifth and left out.
    MergeRecentFiles(list, other);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\o3.txt", "C:\\o2.txt", "C:\\o1.txt",
                                                       "C:\\mine.txt", "C:\\shared.txt"}));
}

TEST(RecentFiles, FileRoundTripKeepsEntriesAndTheSpareSlot) {
    RecentFileList list = ListOf({"C:\\one.txt", "/home/me/two.txt"});
    // Slot 10 lies past the ten entries; it travels through the file untouched, outside the count.
    list.paths[10] = "carried";
    const std::string bytes = FormatRecentFiles(list);
    ASSERT_EQ(bytes.size(), RecentFileList::kFileSize);
    // Four bytes of count lead the file; each path then fills a 256-byte slot padded with blanks.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4, 12), "C:\\one.txt  ");
    EXPECT_EQ(bytes.substr(4 + 10 * 256, 7), "carried");

    const RecentFileList back = ParseRecentFiles(bytes);
    EXPECT_EQ(Entries(back), Entries(list));
    EXPECT_EQ(back.Entry(10), "carried");

    testing_support::TempDir dir;
    ASSERT_TRUE(SaveRecentFiles(dir.Path(), list));
    EXPECT_EQ(dir.Read("pnk.bin"), bytes);
    EXPECT_EQ(Entries(LoadRecentFiles(dir.Path())), Entries(list));
}

// Another instance saves its list while this one's save waits for it: its newest entries are merged
// in, as they stand once the save holds the file's lock.
TEST(RecentFiles, AListAnotherInstanceSavesWhileTheSaveWaitsIsMergedIn) {
    testing_support::TempDir dir;
    RecentFileList first = ListOf({"C:\\old.txt"});
    ASSERT_TRUE(SaveRecentFiles(dir.Path(), first));
    RecentFileList mine = ListOf({"C:\\mine.txt", "C:\\old.txt"});
    {
        // The other program holds pnk.bin locked and writes its own list only after 200 ms, while
        // SaveRecentFiles waits for the lock.
        testing_support::OtherProgramSave other(dir / "pnk.bin",
                                                FormatRecentFiles(ListOf({"C:\\theirs.txt", "C:\\old.txt"})));
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        EXPECT_TRUE(SaveRecentFiles(dir.Path(), mine));
        ASSERT_TRUE(other.Landed());
    }
    const std::vector<std::string> merged = {"C:\\theirs.txt", "C:\\mine.txt", "C:\\old.txt"};
    // The merge changes the caller's list as well as the file, with theirs.txt on top.
    EXPECT_EQ(Entries(mine), merged);
    EXPECT_EQ(Entries(LoadRecentFiles(dir.Path())), merged);
}

TEST(RecentFiles, DamagedFilesAreReadSafely) {
    const std::string good = FormatRecentFiles(ListOf({"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"}));
    struct Case {
        const char* what;
        std::string bytes;
        int count;
    };
    std::string badCount = good;
    badCount[0] = 11;
    std::string negative = good;
    negative.replace(0, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    // A cut file keeps only the slots it holds in full: the third slot here has 10 of its 256
    // bytes, so 2 entries stay although the count says 3.
    const std::vector<Case> cases = {
        {"count above ten", badCount, 0},
        {"negative count", negative, 0},
        {"empty file", "", 0},
        {"count cut short", good.substr(0, 3), 0},
        {"two slots complete", good.substr(0, 4 + 2 * 256 + 10), 2},
        {"whole file", good, 3},
    };
    for (const Case& c : cases) {
        const RecentFileList list = ParseRecentFiles(c.bytes);
        EXPECT_EQ(list.count, c.count) << c.what;
        if (c.count >= 2) {
            EXPECT_EQ(list.Entry(1), "C:\\b.txt") << c.what;
        }
    }
    testing_support::TempDir dir;
    EXPECT_EQ(LoadRecentFiles(dir.Path()).count, 0); // no pnk.bin yet
}

TEST(RecentFiles, APathLongerThanItsSlotIsNotStoredCut) {
    const std::string longPath = "/" + std::string(300, 'x');
    const RecentFileList back = ParseRecentFiles(FormatRecentFiles(ListOf({longPath, "C:\\short.txt"})));
    // The 301-character path does not fit a 256-byte slot and is dropped, not stored cut.
    EXPECT_EQ(Entries(back), (std::vector<std::string>{"C:\\short.txt"}));
}

TEST(Documents, CommandLineCaptionAndTheNameQuestion) {
    const std::vector<std::pair<std::string, std::string>> commandLines = {
        {"\"C:\\my docs\\a.txt\"", "C:\\my docs\\a.txt"},
        {"C:\\my docs\\a.txt", "C:\\my docs\\a.txt"},
        {"\"C:\\my docs\\a.txt", "C:\\my docs\\a.tx"}, // no closing quote: the last character is lost
        {"\"a\" \"b\"", "a"},
        {"\"", ""},
        {"", ""},
    };
    // Quotes around the path are stripped, and of two quoted paths only the first is taken.
    for (const auto& [line, path] : commandLines) EXPECT_EQ(PathFromCommandLine(line), path) << line;

    // The caption is the file name, a dash and the full path, with either kind of separator.
    EXPECT_EQ(DocumentCaption("C:\\texts\\read me.txt"), "read me.txt - C:\\texts\\read me.txt");
    EXPECT_EQ(DocumentCaption("/home/me/notes.txt"), "notes.txt - /home/me/notes.txt");

    EXPECT_TRUE(NeedsFileName(UntitledPath("/opt/pennick")));
    EXPECT_EQ(UntitledPath("/opt/pennick"), "/opt/pennick/Untitled.txt");
    // UNTITLED in a folder name, without regard to case, is enough to ask for a name.
    EXPECT_TRUE(NeedsFileName("C:\\UNTITLED stuff\\notes.txt"));
    EXPECT_FALSE(NeedsFileName("C:\\titled\\notes.txt"));
}
