#include "pennick/find_files.h"

#include "platform/fake_ui.h"
#include "platform/save_steps.h"
#include "shared/path_text.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace pennick;

namespace {

// root/ a.TXT b.txt e.wri f.doc  sub/ c.Bin d.bin g.txt  sub/loop -> root
class FileTree : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Write("a.TXT", "needle in a");
        dir.Write("b.txt", "no match here");
        dir.Write("e.wri", "write file");
        dir.Write("f.doc", "word file");
        dir.Write("sub/c.Bin", "binary needle");
        dir.Write("sub/d.bin", "binary");
        dir.Write("sub/g.txt", "deeper");
        std::filesystem::create_directory_symlink(dir.Path(), dir / "sub/loop");
    }
    // Names below the root, in the order found.
    std::vector<std::string> Names(const std::vector<std::string>& paths) const {
        std::vector<std::string> names;
        for (const std::string& path : paths) names.push_back(ListedPath(path, dir.Path()));
        return names;
    }

    testing_support::TempDir dir;
};

} // namespace

TEST_F(FileTree, CandidatesFollowTheTypeWithoutRegardToCase) {
    EXPECT_EQ(Names(CollectCandidateFiles(dir.Path(), ".txt", false)),
              (std::vector<std::string>{"/a.TXT", "/b.txt"}));
    EXPECT_EQ(Names(CollectCandidateFiles(dir.Path(), ".wri", false)), (std::vector<std::string>{"/e.wri"}));
    // The tree, without entering the link that leads back to the root.
    EXPECT_EQ(Names(CollectCandidateFiles(dir.Path(), ".BIN", true)),
              (std::vector<std::string>{"/sub/c.Bin", "/sub/d.bin"}));
    EXPECT_EQ(Names(CollectCandidateFiles(dir.Path(), ".txt", true)),
              (std::vector<std::string>{"/a.TXT", "/b.txt", "/sub/g.txt"}));
    EXPECT_EQ(CollectCandidateFiles(dir.Path(), "", true).size(), 7u);
    EXPECT_EQ(CollectCandidateFiles(dir.Path(), "", false).size(), 4u);
    EXPECT_TRUE(CollectCandidateFiles(dir.Path(), ".cpp", true).empty());
}

TEST_F(FileTree, NamesOnlyAndSixteenBitText) {
    const std::string utf16("F\0o\0u\0n\0d\0 \0m\0e\0", 16);
    const std::string wide = dir.Write("wide.txt", utf16);
    const std::string named = dir.Write("needle-name.txt", "nothing inside");

    FileSearchOptions options;
    EXPECT_TRUE(SearchFile(dir / "a.TXT", "NEEDLE", options).found);
    EXPECT_FALSE(SearchFile(named, "needle", options).found);
    EXPECT_FALSE(SearchFile(wide, "found me", options).found);
    EXPECT_FALSE(SearchFile(dir / "missing.txt", "x", options).found); // gone: empty

    options.namesOnly = true;
    EXPECT_TRUE(SearchFile(named, "needle", options).found);
    EXPECT_FALSE(SearchFile(dir / "a.TXT", "needle", options).found);

    options = {};
    options.unicode = true;
    EXPECT_TRUE(SearchFile(wide, "found me", options).found);
    options.mode = kNearAnyOrder;
    EXPECT_TRUE(SearchFile(wide, "me found", options).found);
}

TEST(FindFiles, ExtensionsPatternsAndListedPaths) {
    EXPECT_EQ(ExtensionPattern(".txt"), "*.txt");
    EXPECT_EQ(ExtensionPattern(".tar.gz"), "*.tar*.gz");
    EXPECT_EQ(ExtensionPattern(""), "*.*");
    EXPECT_TRUE(IsValidCustomExtension(".bin"));
    EXPECT_FALSE(IsValidCustomExtension("bin"));
    EXPECT_FALSE(IsValidCustomExtension(""));

    // Only the folder at the front goes; the same text further on stays.
    EXPECT_EQ(ListedPath("C:\\Docs\\sub\\c:\\docs\\x.txt", "c:\\docs"), "\\sub\\c:\\docs\\x.txt");
    EXPECT_EQ(ListedPath("C:\\x.txt", "C:"), "\\x.txt");
    EXPECT_EQ(ListedPath("/other/x.txt", "/docs"), "/other/x.txt");
    EXPECT_EQ(kFileTypes[2].caption, "Write Files (.wri)");
    EXPECT_EQ(kFileTypes[kCustomExtensionIndex].caption, "Custom Extension");
}

TEST_F(FileTree, OneSearcherServesManyFiles) {
    const std::string big = dir.Write("big.txt", std::string(100'000, 'x') + "NEEDLE");
    const std::string small = dir.Write("small.txt", "nee");
    const std::string pipe = dir / "pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    FileSearcher searcher("needle", {});
    const SearchHit hit = searcher.Search(big);
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.start, 100'001);
    EXPECT_FALSE(searcher.Search(small).found) << "nothing of the larger file is left over";
    EXPECT_TRUE(searcher.Search(dir / "A.txt").found) << "a name in another case is looked up";
    EXPECT_FALSE(searcher.Search(dir / "e.wri").found) << "no form of the first letter at all";
    EXPECT_FALSE(searcher.Search(pipe).found) << "a pipe is not waited on";
    EXPECT_TRUE(searcher.Search(dir / "sub/c.Bin").found);
    // Nor is what a pipe holds taken from the program that reads it, also in a folder that has stood
    // unchanged, whose files are read before they are looked at.
    const int end = open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(end, 0);
    ASSERT_EQ(write(end, "needle", 6), 6);
    const time_t hourAgo = time(nullptr) - 3600;
    const struct timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.Path().c_str(), times, 0), 0);
    FileSearcher settled("needle", {});
    EXPECT_FALSE(settled.Search(pipe).found);
    EXPECT_EQ(settled.ReadProblem(), "not a regular file");
    char held[8] = {};
    EXPECT_EQ(read(end, held, sizeof held), 6) << "the search took what the pipe held";
    close(end);
}

// A file that cannot be read is not searched as an empty one: the searcher tells why, and the files
// after it are searched as ever. A file gone meanwhile holds nothing. The reason is the system's,
// but where the read waited for a save of another program that writes into the file (one of two
// names, here): given up after the wait, or stopped by the user, it is said in the program's words,
// never as "Resource temporarily unavailable" or "Operation canceled".
TEST_F(FileTree, AFileThatCannotBeReadIsNotSearchedAndTellsWhy) {
    using Wait = platform::FakeUi::WaitAnswer;
    dir.MakeFolder("folder.txt");
    ASSERT_EQ(symlink("loop.txt", (dir / "loop.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    dir.Write("saved.txt", "needle, the old content");
    ASSERT_EQ(link((dir / "saved.txt").c_str(), (dir / "saved_too.txt").c_str()), 0);
    FileSearcher searcher("needle", {});
    const struct {
        std::string name;
        std::string problem;
        std::optional<Wait> saveWaitedFor; // another program's save writes into it; what the wait gets
    } cases[] = {
        {"folder.txt", std::strerror(EISDIR), {}},
        {"loop.txt", std::strerror(ELOOP), {}},
        {"pipe.txt", "not a regular file", {}},
        {"gone.txt", "", {}},
        {"saved.txt",
         "a save of another program was writing into it and had not finished when the wait for it ended",
         Wait::LetRun},
        {"saved.txt", "the wait for a save of another program that was writing into it was stopped",
         Wait::Stop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(searcher.Search(dir / "a.TXT").found);
        EXPECT_EQ(searcher.ReadProblem(), "");
        platform::FakeUi ui;
        std::unique_ptr<testing_support::OtherProgramSave> other;
        // The wait shows its box: let run, it ends at its limit; stopped, at once.
        const auto limit = platform::SetSaveWaitLimit(
            std::chrono::milliseconds(c.saveWaitedFor == Wait::LetRun ? 100 : 30'000));
        if (c.saveWaitedFor) {
            other = std::make_unique<testing_support::OtherProgramSave>(
                dir / c.name, "the new content", testing_support::OtherProgramSave::HoldAt::WriteIntoTheFile);
            ASSERT_TRUE(other->Holds());
            ui.waitAnswers = {*c.saveWaitedFor};
        }
        EXPECT_FALSE(searcher.Search(dir / c.name).found);
        platform::SetSaveWaitLimit(limit);
        EXPECT_EQ(searcher.ReadProblem(), c.problem);
        EXPECT_EQ(ui.waits.size(), c.saveWaitedFor ? 1u : 0u);
        if (other) {
            EXPECT_TRUE(other->Landed());
        }
        EXPECT_TRUE(searcher.Search(dir / "sub/c.Bin").found) << "after " << c.name;
        EXPECT_EQ(searcher.ReadProblem(), "");
    }
}
