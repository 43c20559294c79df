/*
 * Checks cabinet files: a 276-byte header followed by the meta tr4 level, saved again, and then
 * its QV block. CabinetWorld gives each test a temporary folder, a FakeUi that collects the
 * messages shown, and a fixed header built from a meta path. BuildLevel synthesizes the tr4 files,
 * and Saved gives the expected bytes of their level part. The tests cover creation, replacing a
 * larger file, failures that leave the old cabinet, header checks on reading, header-only updates,
 * waiting for another program's save, and reporting a kept copy.
 */
#include "platform/binary_io.h"
#include "platform/fake_ui.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/tools/level/cabinet_file.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/tools/level/tr4_builder.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using namespace level_testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct CabinetWorld {
    testing_support::TempDir dir;
    platform::FakeUi ui;

    CabinetHeader Header(const std::string& metaPath) const {
        CabinetHeader header;
        header.MetaTr4Path = metaPath;
        header.MetaTr4Date = 46000.25;
        // These two flags read back as 12, as the header-reading test shows.
        header.OnErrorFlags = kOnErrorWarnAndSkip | kOnErrorCreateLog;
        header.ImportFlags = 0x3A03;
        return header;
    }
    bool Create(const std::string& cabinet, const CabinetHeader& header) {
        Tr4Io io;
        return CreateCabinetFile(cabinet, header, io);
    }
};

// Loads and saves the synthesized level with a fresh Tr4Io, which gives the level bytes a cabinet
// should hold. It throws if either step fails, so a broken synthesized level stops the test.
std::string Saved(const std::string& file) {
    platform::FakeUi quiet;
    Tr4Level level;
    Tr4Io io;
    std::string error;
    platform::BinaryReader reader(file);
    if (!LoadTr4File(reader, level, io, error))
        throw std::runtime_error("the synthesized level does not load");
    platform::BinaryWriter writer;
    if (!SaveTr4File(level, writer, io, error))
        throw std::runtime_error("the synthesized level does not save");
    return writer.Data();
}

} // namespace

TEST(CabinetFile, HoldsTheHeaderTheLevelWithPlainGeometryAndTheMetaQVHeader) {
    // Covers QV blocks of zero, one and three words.
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        CabinetWorld w;
        LevelShape layout;
        layout.qvWords = n;
        const BuiltLevel built = BuildLevel(layout);
        const std::string meta = w.dir.Write("meta.tr4", built.file);
        const std::string cabinet = w.dir / "level.mtcab";
        ASSERT_TRUE(w.Create(cabinet, w.Header(meta)));
        EXPECT_TRUE(w.ui.shown.empty());
        const std::string bytes = w.dir.Read("level.mtcab");

        // The header, field by field.
        platform::BinaryWriter header;
        // The header is 4 + 256 + 8 + 4 + 4 = 276 bytes: the size, the blank-padded path, the
        // date, the on-error flags and the import flags.
        header.I32(276);
        header.Fixed(meta, 256, ' ');
        header.F64(46000.25);
        header.U32(12);
        header.U32(0x3A03);
        ASSERT_EQ(header.Size(), 276u);
        EXPECT_EQ(bytes.substr(0, 276), header.Data());
        // Then the meta tr4's first bytes, its level with the geometry plain, and its QV header.
        EXPECT_EQ(bytes.substr(276, 10), built.file.substr(0, 10));
        const std::string level = Saved(built.file);
        EXPECT_EQ(bytes.substr(276, level.size()), level);
        // The QV block is two bytes per word plus 14, so three words give 20 bytes after the
        // level.
        ASSERT_EQ(bytes.size(), 276 + level.size() + static_cast<size_t>(2 * n + 14));
        EXPECT_EQ(bytes.substr(276 + level.size()), QVBlock(QVWords(n)));
        QVHeaderImage fromMeta;
        QVHeaderImage fromCabinet;
        ASSERT_TRUE(ReadQVHeaderFromBytes(built.file, fromMeta));
        // The QV header read from the cabinet file matches the one read from the meta file.
        ASSERT_TRUE(ReadQVHeader(cabinet, fromCabinet));
        EXPECT_EQ(fromCabinet.Words, fromMeta.Words);
    }
}

TEST(CabinetFile, AHeaderPathWithTrailingBlanksFindsTheLevelAndIsWrittenWithThem) {
    CabinetWorld w;
    const std::string meta = w.dir.Write("meta.tr4", BuildLevel({}).file);
    // The blanks after the path do not stop the meta file from being found, and the stored path
    // field is padded with blanks to 256.
    ASSERT_TRUE(w.Create(w.dir / "a.mtcab", w.Header(meta + "   ")));
    CabinetHeader read;
    ASSERT_TRUE(DecodeCabinetHeader(w.dir.Read("a.mtcab"), read));
    EXPECT_EQ(read.MetaTr4Path, meta + std::string(256 - meta.size(), ' '));
}

TEST(CabinetFile, ALongerCabinetIsReplacedExactly) {
    CabinetWorld w;
    const std::string meta = w.dir.Write("meta.tr4", BuildLevel({}).file);
    // A 5,000,000-byte cabinet is left with exactly the new content and no old tail.
    const std::string cabinet = w.dir.Write("level.mtcab", std::string(5'000'000, 'x'));
    ASSERT_TRUE(w.Create(cabinet, w.Header(meta)));
    EXPECT_EQ(w.dir.Read("level.mtcab"),
              EncodeCabinetHeader(w.Header(meta)) + Saved(BuildLevel({}).file) + QVBlock(QVWords(3)));
}

// An encrypted level, a level with no QV header and a level cut to 30 bytes each fail. Each is run
// once with no cabinet and once with an old one, and the old cabinet is kept unchanged or none is
// made.
TEST(CabinetFile, AFailureLeavesTheOldCabinetOrNone) {
    CabinetWorld w;
    LevelShape encrypted;
    encrypted.version = "tr4C";
    LevelShape noQv;
    noQv.qvWords = -1;
    const std::string encryptedPath = w.dir.Write("crypted.tr4", BuildLevel(encrypted).file);
    const std::string noQvPath = w.dir.Write("plain.tr4", BuildLevel(noQv).file);
    const std::string cutPath = w.dir.Write("cut.tr4", BuildLevel({}).file.substr(0, 30));
    const std::string missingPath = w.dir / "missing.tr4";

    const struct {
        std::string meta;
        std::vector<std::string> messages;
    } cases[] = {
        {encryptedPath,
         {"Tr4 file has been crypted. It's not possible parsing crypted files",
          "Failed to load meta tr4 file: " + encryptedPath}},
        {noQvPath, {"Error trying to extract qv header of meta tr4 file: " + noQvPath}},
        {cutPath,
         {"Failed to load meta tr4 file: " + cutPath +
          "\r\nError message: the texture map 1 needs 24 bytes, only 12 are left in the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta);
        for (bool existing : {false, true}) {
            w.ui.shown.clear();
            const std::string cabinet = w.dir / "level.mtcab";
            // The result is not checked because there may be no file to remove.
            std::remove(cabinet.c_str());
            if (existing) w.dir.Write("level.mtcab", "old cabinet");
            EXPECT_FALSE(w.Create(cabinet, w.Header(c.meta)));
            EXPECT_EQ(w.ui.Messages(), c.messages);
            EXPECT_EQ(w.dir.Exists("level.mtcab"), existing);
            if (existing) {
                EXPECT_EQ(w.dir.Read("level.mtcab"), "old cabinet");
            }
        }
    }

    w.ui.shown.clear();
    // A missing meta file is reported as a cabinet creation error followed by its message.
    EXPECT_FALSE(w.Create(w.dir / "level.mtcab", w.Header(missingPath)));
    ASSERT_EQ(w.ui.Messages().size(), 1u);
    EXPECT_THAT(w.ui.Messages()[0], StartsWith("Error creating cabinet file: " + (w.dir / "level.mtcab") +
                                               "\r\nErrore message: "));
    // A cabinet that cannot be written is reported, not shown as done.
    w.ui.shown.clear();
    const std::string good = w.dir.Write("good.tr4", BuildLevel({}).file);
    // The folder does not exist, so the write fails and one creation error is shown.
    EXPECT_FALSE(w.Create(w.dir / "no such folder/level.mtcab", w.Header(good)));
    ASSERT_EQ(w.ui.Messages().size(), 1u);
    EXPECT_THAT(w.ui.Messages()[0], StartsWith("Error creating cabinet file: "));
}

// A file is taken only if it has at least 276 bytes and its header size field reads 276. Bytes
// after the header do not matter, and the error text says which check failed.
TEST(CabinetFile, OnlyAFileThatStartsWithACabinetHeaderIsTakenForEditing) {
    CabinetWorld w;
    CabinetHeader header = w.Header("/levels/meta.tr4");
    const std::string good = EncodeCabinetHeader(header);
    CabinetHeader other = header;
    other.HeaderSize = 277;
    const struct {
        const char* name;
        std::string bytes;
        const char* reason; // nullptr: taken
    } cases[] = {
        {"header only", good, nullptr},
        {"header and level", good + "TR4\0rest", nullptr},
        {"one byte short", good.substr(0, 275),
         "the file has 275 bytes, fewer than the 276 of a cabinet header"},
        {"empty", "", "the file has 0 bytes, fewer than the 276 of a cabinet header"},
        {"another header size", EncodeCabinetHeader(other), "its header size is 277 instead of 276"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = w.dir.Write("edit.mtcab", c.bytes);
        CabinetHeader read;
        std::string error;
        EXPECT_EQ(ReadCabinetHeader(path, read, error), c.reason == nullptr);
        if (c.reason != nullptr) {
            EXPECT_EQ(error, c.reason);
            continue;
        }
        // The 16-character path reads back with 240 blanks.
        EXPECT_EQ(read.MetaTr4Path, "/levels/meta.tr4" + std::string(256 - 16, ' '));
        EXPECT_EQ(read.MetaTr4Date, 46000.25);
        EXPECT_EQ(read.OnErrorFlags, 12u);
        EXPECT_EQ(read.ImportFlags, 0x3A03u);
    }
    CabinetHeader read;
    std::string error;
    EXPECT_FALSE(ReadCabinetHeader(w.dir / "gone.mtcab", read, error));
    EXPECT_EQ(error, "the file does not exist");
}

TEST(CabinetFile, UpdateRewritesTheHeaderOfAnExistingCabinetOnly) {
    CabinetWorld w;
    // A path field with NULs and odd bytes, as another writer may leave it, comes back as it was.
    std::string raw = EncodeCabinetHeader(w.Header("/levels/meta.tr4"));
    raw[30] = '\0';
    raw[31] = '\xE9';
    const std::string body = "TR4\0 the level and its QV header";
    const std::string path = w.dir.Write("level.mtcab", raw + body);
    CabinetHeader header;
    std::string error;
    ASSERT_TRUE(ReadCabinetHeader(path, header, error));
    header.OnErrorFlags = kOnErrorMsgBox;
    header.ImportFlags = 0x0004;
    ASSERT_TRUE(UpdateCabinetHeader(path, header, error)) << error;
    std::string expected = raw + body;
    // Only the two flag fields change: the on-error flags at 4 + 256 + 8 = 268 and the import
    // flags at 272. The expected bytes put 1 and 4 there, and the path bytes and the body stay as
    // they were.
    platform::PutU32At(expected, 268, 1);
    platform::PutU32At(expected, 272, 4);
    EXPECT_EQ(w.dir.Read("level.mtcab"), expected);

    // Removed or cut short since: reported, nothing created.
    std::remove(path.c_str());
    // A missing file gets an error and is not created. A short file gets the length error and is
    // left as it was.
    EXPECT_FALSE(UpdateCabinetHeader(path, header, error));
    EXPECT_EQ(error, "the file does not exist");
    EXPECT_FALSE(w.dir.Exists("level.mtcab"));
    w.dir.Write("level.mtcab", "short");
    EXPECT_FALSE(UpdateCabinetHeader(path, header, error));
    EXPECT_THAT(error, HasSubstr("fewer than the 276"));
    EXPECT_EQ(w.dir.Read("level.mtcab"), "short");
}

// Another program saves the cabinet while the update of its header waits for it: the header goes
// onto the cabinet as that save left it.
TEST(CabinetFile, AnUpdateThatWaitsForAnotherProgramsSaveKeepsItsBody) {
    CabinetWorld w;
    const std::string raw = EncodeCabinetHeader(w.Header("/levels/meta.tr4"));
    const std::string path = w.dir.Write("level.mtcab", raw + "old body");
    CabinetHeader header;
    std::string error;
    ASSERT_TRUE(ReadCabinetHeader(path, header, error));
    header.ImportFlags = 0x0004;
    {
        // The other program holds the file and, after 200 ms, leaves raw plus "their body" in it.
        // The update waits for that and then writes its header over the result.
        testing_support::OtherProgramSave other(path, raw + "their body");
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        EXPECT_TRUE(UpdateCabinetHeader(path, header, error)) << error;
        ASSERT_TRUE(other.Landed());
    }
    std::string expected = raw + "their body";
    // Only the import flags differ from the other program's save, so only offset 272 changes.
    platform::PutU32At(expected, 272, 4);
    EXPECT_EQ(w.dir.Read("level.mtcab"), expected);
}

// A read of a cabinet or of a built file's header names the old content that a save cut short
// kept beside it, as every read of a user's document does.
TEST(CabinetFile, AReadNamesAKeptCopyBesideTheFile) {
    // Each reader is given a file with a "kept-before-save" copy beside it.
    const struct {
        const char* name;
        std::function<void(const std::string&)> read;
    } readers[] = {
        {"cabinet header",
         [](const std::string& path) {
             CabinetHeader header;
             std::string error;
             (void)ReadCabinetHeader(path, header, error);
         }},
        {"built file header",
         [](const std::string& path) {
             QVHeaderImage image;
             (void)ReadQVHeader(path, image);
         }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        testing_support::TempDir dir;
        const std::string path = dir.Write("level.bin", "part new, part old");
        const std::string kept = dir.Write("level.bin.kept-before-save", "old");
        // The FakeUi made here receives the message even though it is not passed to the reader.
        // There is exactly one message, and it names the kept copy in quotes.
        platform::FakeUi ui;
        reader.read(path);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_THAT(ui.shown[0].text, HasSubstr("was cut short"));
        EXPECT_THAT(ui.shown[0].text, HasSubstr("'" + kept + "'"));
    }
}
