/*
 * Exercises ExtractArchive, ListArchive and ListArchiveBytes against archives built on the fly in
 * a TempDir by the testing_support writers (zip, and stored RAR in both versions). Extraction
 * results are read back through the ExtractReport lists (extracted, refused, skipped) and its
 * error text, and checked against the files actually left in the target folder. The cases cover
 * entries that would leave the target, folders kept or flattened and merged without regard to
 * case, overwrite on or off, damaged or missing archives, and listing that flags the entries
 * extraction would refuse.
 */
#include "platform/archive.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_archives.h"

#include <archive_entry.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;

namespace {

using Entry = testing_support::ArchiveEntry;

std::string MakeZip(const std::string& path, const std::vector<Entry>& entries) {
    return testing_support::WriteZip(path, entries);
}

// lstat does not follow the link, so this is true only when the path itself is a symbolic link; a
// missing path gives false.
bool IsSymlink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

TEST(Archive, RefusesEveryEntryThatWouldLeaveTheTargetAndExtractsTheRest) {
    TempDir t;
    const std::string out = t.MakeFolder("out");
    t.MakeFolder("outside");
    // A link already in the target that points outside it, so that entries written through it, or
    // replacing it, can be checked for refusal.
    ASSERT_EQ(symlink((t / "outside").c_str(), (t / "out/escape").c_str()), 0);
    const std::string zip = MakeZip(t / "bad.zip", {
                                                       {"good.txt", "good"},
                                                       {"../evil.txt", "x"},
                                                       {t / "abs.txt", "x"},
                                                       {"C:/drive.txt", "x"},
                                                       {"..\\evil2.txt", "x"},
                                                       {"sub/../../evil3.txt", "x"},
                                                       {"link", "", AE_IFLNK, t / "outside"},
                                                       {"link/through.txt", "x"},
                                                       {"escape/through.txt", "x"},
                                                       {"escape", "replaced"},
                                                       {"sub/inner.txt", "inner"},
                                                   });
    ExtractReport report;
    // A single refused entry makes the whole call return false and fill report.error, even though
    // the good entries are still extracted.
    EXPECT_FALSE(ExtractArchive(zip, out, {}, report));
    // "link/through.txt" is extracted because the "link" entry before it was refused, so "link"
    // becomes a plain folder inside the target rather than a path through a link.
    EXPECT_EQ(report.extracted, (std::vector<std::string>{"good.txt", "link/through.txt", "sub/inner.txt"}));
    EXPECT_EQ(report.refused,
              (std::vector<std::string>{"../evil.txt", t / "abs.txt", "C:/drive.txt",
                                        "../evil2.txt", // the reader turns "\\" into "/"
                                        "sub/../../evil3.txt", "link", "escape/through.txt", "escape"}));
    EXPECT_FALSE(report.error.empty());
    EXPECT_EQ(t.Read("out/good.txt"), "good");
    EXPECT_EQ(t.Read("out/sub/inner.txt"), "inner");
    // The refused symbolic link was not made, so "link/" is an ordinary folder of the target.
    EXPECT_FALSE(IsSymlink(t / "out/link"));
    EXPECT_EQ(t.Read("out/link/through.txt"), "x");
    EXPECT_TRUE(IsSymlink(t / "out/escape"));
    // None of the escaping names may appear beside the target, and nothing may reach "outside"
    // through the pre-made link.
    for (const char* outside : {"evil.txt", "abs.txt", "evil2.txt", "evil3.txt", "outside/through.txt"}) {
        EXPECT_FALSE(t.Exists(outside)) << outside;
    }
}

TEST(Archive, KeepsOrFlattensFoldersAndMergesWithExistingFoldersWithoutRegardToCase) {
    const std::vector<Entry> entries = {
        {"Data/", "", AE_IFDIR},
        {"data/Sub/level.tr4", "level"},
        {"DATA/top.txt", "top"},
        {"empty/", "", AE_IFDIR},
    };
    for (const bool keep : {true, false}) {
        TempDir t;
        const std::string out = t.MakeFolder("out");
        t.MakeFolder("out/data");
        ExtractReport report;
        // The options here are {keep folders, overwrite}; with keep false every file goes straight
        // into the target and folder entries make nothing.
        EXPECT_TRUE(ExtractArchive(MakeZip(t / "a.zip", entries), out, {keep, true}, report)) << report.error;
        if (keep) {
            EXPECT_EQ(t.Read("out/data/Sub/level.tr4"), "level");
            EXPECT_EQ(t.Read("out/data/top.txt"), "top");
            EXPECT_TRUE(t.Exists("out/empty"));
            EXPECT_FALSE(t.Exists("out/Data"));
        } else {
            EXPECT_EQ(t.Read("out/level.tr4"), "level");
            EXPECT_EQ(t.Read("out/top.txt"), "top");
            EXPECT_FALSE(t.Exists("out/empty"));
            EXPECT_FALSE(t.Exists("out/data/Sub"));
        }
    }
}

TEST(Archive, UnpacksStoredRarArchivesOfBothVersions) {
    const struct {
        const char* name;
        // Each case brings its own writer, because RAR4 names use "\\" as separator while RAR5
        // names use "/" and list the folder as an entry of its own.
        std::string (*write)(const std::string&, const std::vector<Entry>&);
        std::vector<Entry> entries;
    } cases[] = {
        {"rar4", testing_support::WriteStoredRar4, {{"a.txt", "first file"}, {"Sub\\b.tr4", "level bytes"}}},
        {"rar5",
         testing_support::WriteStoredRar5,
         {{"a.txt", "first file"}, {"Sub", "", AE_IFDIR}, {"Sub/b.tr4", "level bytes"}}},
    };
    for (const auto& c : cases) {
        TempDir t;
        const std::string archive = c.write(t / "a.rar", c.entries);
        std::vector<ArchiveEntry> listed;
        std::string error;
        ASSERT_TRUE(ListArchive(archive, listed, error)) << c.name << ": " << error;
        ASSERT_EQ(listed.size(), c.entries.size()) << c.name;
        // 10 is the length of "first file", the first entry in both cases.
        EXPECT_EQ(listed.front().size, 10u) << c.name;
        const std::string out = t.MakeFolder("out");
        ExtractReport report;
        EXPECT_TRUE(ExtractArchive(archive, out, {}, report)) << c.name << ": " << report.error;
        EXPECT_EQ(t.Read("out/a.txt"), "first file") << c.name;
        EXPECT_EQ(t.Read("out/Sub/b.tr4"), "level bytes") << c.name;
        // A stored file whose bytes no longer match their checksum is not taken as good.
        std::string damaged = t.Read("a.rar");
        // The entries are stored, so the text appears verbatim in the archive; changing one byte
        // breaks only that entry's checksum.
        damaged[damaged.find("level bytes")] = 'L';
        const std::string badOut = t.MakeFolder("bad");
        EXPECT_FALSE(ExtractArchive(t.Write("bad.rar", damaged), badOut, {}, report)) << c.name;
        EXPECT_NE(report.error.find("checksum"), std::string::npos) << c.name << ": " << report.error;
        EXPECT_FALSE(t.Exists("bad/Sub/b.tr4")) << c.name;
        // The entry before the damaged one is still written, while the damaged one leaves no file.
        EXPECT_EQ(t.Read("bad/a.txt"), "first file") << c.name;
    }
}

TEST(Archive, OverwritesExistingFilesOnlyWhenAsked) {
    for (const bool overwrite : {true, false}) {
        TempDir t;
        const std::string out = t.MakeFolder("out");
        t.Write("out/README.TXT", "old");
        ExtractReport report;
        EXPECT_TRUE(
            ExtractArchive(MakeZip(t / "a.zip", {{"readme.txt", "new"}}), out, {true, overwrite}, report));
        // The existing name is reused, never a second file beside it.
        EXPECT_EQ(t.Read("out/README.TXT"), overwrite ? "new" : "old");
        EXPECT_FALSE(t.Exists("out/readme.txt"));
        // When overwrite is off, the existing file counts as one skipped entry.
        EXPECT_EQ(report.skipped.size(), overwrite ? 0u : 1u);
    }
}

TEST(Archive, UnreadableArchivesFailAndKeepTheOldFiles) {
    TempDir t;
    const std::string out = t.MakeFolder("out");
    t.Write("out/keep.txt", "old");
    // Data that does not compress, so that the damage below falls into it.
    std::string noise(5000, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) {
        // A linear congruential generator with a fixed seed gives the same noise on every run;
        // deflate cannot shrink it much, so bytes 1000 to 1009 fall inside the first entry's data
        // and not in a header.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    const std::string good = MakeZip(t / "good.zip", {{"keep.txt", noise}, {"b.txt", "b"}});
    const std::string bytes = t.Read("good.zip");
    // A zip whose first entry's data is damaged: the central directory is intact.
    std::string damaged = bytes;
    for (size_t i = 1000; i < 1010; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    t.Write("damaged.zip", damaged);
    // Starts with the zip local header signature but is followed by nothing valid.
    t.Write("garbage.zip", "PK\x03\x04 this is no archive at all");
    t.Write("truncated.zip", bytes.substr(0, bytes.size() / 2));

    for (const char* name : {"damaged.zip", "garbage.zip", "truncated.zip", "missing.zip"}) {
        ExtractReport report;
        EXPECT_FALSE(ExtractArchive(t / name, out, {}, report)) << name;
        EXPECT_FALSE(report.error.empty()) << name;
        // The first entry of the damaged archives is also named keep.txt, so a failed extraction
        // must not replace the existing file.
        EXPECT_EQ(t.Read("out/keep.txt"), "old") << name;
    }
    for (const auto& file : std::filesystem::directory_iterator(out)) {
        // Names beginning with "." are taken here to be partial files left behind by a failed
        // extraction; none may remain.
        EXPECT_NE(file.path().filename().string()[0], '.') << "a partial file was left: " << file.path();
    }
    ExtractReport report;
    EXPECT_FALSE(ExtractArchive(good, t / "no-such-folder", {}, report));
    // The error names the missing target folder.
    EXPECT_NE(report.error.find("no-such-folder"), std::string::npos);
}

TEST(Archive, ListsNamesSizesAndWhatExtractionWouldRefuse) {
    TempDir t;
    const std::string zip = MakeZip(
        t / "l.zip",
        {{"dir/", "", AE_IFDIR}, {"dir/a.txt", "hello"}, {"../up.txt", "x"}, {"ln", "", AE_IFLNK, "/etc"}});
    std::vector<ArchiveEntry> entries;
    std::string error;
    ASSERT_TRUE(ListArchive(zip, entries, error)) << error;
    ASSERT_EQ(entries.size(), 4u);
    // Each tuple is name, size, isFolder, refused; the entry "../up.txt" and the link are flagged
    // as refused without anything being extracted.
    const std::vector<std::tuple<std::string, uint64_t, bool, bool>> expected = {
        {"dir/", 0, true, false},
        {"dir/a.txt", 5, false, false},
        {"../up.txt", 1, false, true},
        {"ln", 0, false, true}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(std::tie(entries[i].name, entries[i].size, entries[i].isFolder, entries[i].refused),
                  expected[i]);
    }
    std::vector<ArchiveEntry> fromMemory;
    // Listing the same bytes from memory must give the names in the same order as listing the
    // file.
    ASSERT_TRUE(ListArchiveBytes(t.Read("l.zip"), fromMemory, error)) << error;
    ASSERT_EQ(fromMemory.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(fromMemory[i].name, entries[i].name);
    EXPECT_FALSE(ListArchiveBytes("not an archive", fromMemory, error));
    EXPECT_FALSE(error.empty());
}
