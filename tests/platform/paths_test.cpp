/*
 * Tests the path helpers on real folders in a temporary directory. NativePath maps a Windows-style
 * or wrongly cased path onto the names that exist on disk, and reaches drive letters through the
 * dosdevices links of the prefix named by WINEPREFIX. WindowsPath goes the other way. ListFolder
 * lists a folder without following its links, and MatchPattern applies Windows wildcards to a
 * name.
 */
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;

TEST(Paths, ResolvesEveryComponentWithoutRegardToCase) {
    TempDir t;
    t.Write("data/level.tr4", "x");
    // Backslashes count as separators, and each existing component takes its spelling from the
    // disk.
    EXPECT_EQ(NativePath(t.Path() + "\\DATA\\Level.TR4"), t / "data/level.tr4");
    EXPECT_EQ(NativePath(t.Path() + "/Data/LEVEL.tr4"), t / "data/level.tr4");
    // A missing last component keeps its spelling; its existing folder is still found.
    EXPECT_EQ(NativePath(t.Path() + "\\DATA\\New.txt"), t / "data/New.txt");
    // A missing folder stops the resolution: later names keep their spelling too.
    EXPECT_EQ(NativePath(t.Path() + "\\Nope\\Data"), t / "Nope/Data");
}

TEST(Paths, ExactNameWinsOverACaseVariant) {
    TempDir t;
    t.Write("a/File.txt", "1");
    t.Write("a/file.txt", "2");
    EXPECT_EQ(NativePath(t / "a/file.txt"), t / "a/file.txt");
    EXPECT_EQ(NativePath(t / "a/File.txt"), t / "a/File.txt");
    // Of several case variants, the one that is smallest by bytes wins: 'F' (0x46) sorts before
    // 'f' (0x66), so the result is File.txt.
    EXPECT_EQ(NativePath(t / "a/FILE.TXT"), t / "a/File.txt"); // the smallest name by bytes
}

TEST(Paths, DriveLettersGoThroughTheWinePrefix) {
    TempDir t;
    t.MakeFolder("prefix/drive_c/Program Files");
    t.MakeFolder("prefix/dosdevices");
    ASSERT_EQ(symlink("../drive_c", (t / "prefix/dosdevices/c:").c_str()), 0);
    setenv("WINEPREFIX", (t / "prefix").c_str(), 1);
    // The result keeps the dosdevices link instead of the folder it points to, and "PROGRAM FILES"
    // takes its spelling from the disk.
    EXPECT_EQ(NativePath("C:\\PROGRAM FILES\\x.exe"), t / "prefix/dosdevices/c:/Program Files/x.exe");
    unsetenv("WINEPREFIX");
}

TEST(Paths, WindowsFormNamesTheDriveThatHoldsThePath) {
    TempDir t;
    t.MakeFolder("prefix/drive_c/Games");
    t.MakeFolder("prefix/dosdevices");
    t.MakeFolder("data/levels");
    t.MakeFolder("elsewhere");
    ASSERT_EQ(symlink("../drive_c", (t / "prefix/dosdevices/c:").c_str()), 0);
    ASSERT_EQ(symlink((t / "data").c_str(), (t / "prefix/dosdevices/d:").c_str()), 0);
    ASSERT_EQ(symlink("/", (t / "prefix/dosdevices/z:").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (t / "prefix/dosdevices/c::").c_str()), 0); // a raw device, not a drive
    setenv("WINEPREFIX", (t / "prefix").c_str(), 1);
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::string elsewhere = t / "elsewhere";
    // The expected Z: form uses the canonical path of the folder with its slashes turned to
    // backslashes, and it keeps the name of the missing file as given.
    std::string zForm = "Z:" + std::filesystem::canonical(elsewhere).string() + "/new file.txt";
    std::replace(zForm.begin(), zForm.end(), '/', '\\');
    const Case cases[] = {
        {t / "prefix/drive_c/Games/tomb4.exe", "C:\\Games\\tomb4.exe"},
        {t / "prefix/dosdevices/c:/games", "C:\\Games"},            // through the link, case resolved
        {t / "data/levels/../levels/x.tr4", "D:\\levels\\x.tr4"}, // the closer drive wins over Z:
        {t / "data", "D:\\"},
        {elsewhere + "/new file.txt", zForm},
        {"e:/trle/script.txt", "e:\\trle\\script.txt"}, // already a Windows path
        {"", ""},
    };
    // The same WINEPREFIX serves every case, and it is unset only after all of them have run.
    for (const Case& c : cases) EXPECT_EQ(WindowsPath(c.path), c.expected) << c.path;
    unsetenv("WINEPREFIX");
}

TEST(Paths, ListingsAreSortedAndDoNotFollowLinks) {
    TempDir t;
    t.Write("d/b.txt", "");
    t.Write("d/A.txt", "");
    t.Write("d/.hidden", "");
    t.MakeFolder("d/c");
    // The link points back at the temporary folder, so following it would walk in a loop.
    ASSERT_EQ(symlink(t.Path().c_str(), (t / "d/loop").c_str()), 0);
    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListFolder(t.Path() + "\\D", entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // The names come back sorted, and the dot file is listed along with the rest.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.txt", "b.txt", "c", "loop"}));
    EXPECT_TRUE(entries[0].isHidden);
    EXPECT_TRUE(entries[3].isFolder);
    EXPECT_TRUE(entries[4].isSymlink);
    // A link to a folder is reported as a link, not as a folder.
    EXPECT_FALSE(entries[4].isFolder);
    // A missing folder makes the listing fail.
    EXPECT_FALSE(ListFolder(t / "missing", entries));
}

TEST(Paths, WildcardsMatchLikeWindows) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // As on Windows, "*.*" also matches a name without a dot, and "?" takes exactly one character.
    // A pattern must reach the end of the name, so "x.scripts" fails "*.script". For "abcabd"
    // against "*abd", the star has to grow past the first "ab".
    const Case cases[] = {
        {"Level.TR4", "*.tr4", true}, {"level.tr4", "LEVEL.*", true}, {"readme", "*.*", true},
        {"readme", "readme.*", true}, {"a.txt", "?.txt", true},       {"ab.txt", "?.txt", false},
        {"plugin_x.script", "Plugin*.script", true}, {"x.scripts", "*.script", false},
        {"abcabd", "*abd", true},     {"", "*", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}
