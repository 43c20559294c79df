/*
 * Checks the object database file format and its load, save and path helpers. EncodeObjectDatabase
 * writes a little-endian 32-bit count, then for each record its texts as length-prefixed bytes and
 * its type as a 32-bit number; Le32 and Str build the expected bytes by hand. Decoding refuses
 * damaged bytes and leaves the caller's table as it was. Loading adds one spare empty record after
 * the counted ones, and a failed save leaves the file on disk unchanged.
 */
#include "tavrel/tools/level/object_database.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tavrel;

namespace {

// count is taken from the vector, so tables built here carry no spare record.
ObjectTable TableOf(std::vector<ObjectImageRecord> records) {
    ObjectTable table;
    table.count = static_cast<int32_t>(records.size());
    table.records = std::move(records);
    return table;
}

// Little-endian 32-bit form, where byte i holds bits 8i to 8i+7, so 2 becomes 02 00 00 00.
std::string Le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}
// A text as saved: its byte length as Le32, then its bytes, so an empty text is just four zero
// bytes.
std::string Str(std::string_view text) {
    return Le32(static_cast<int32_t>(text.size())) + std::string(text);
}

} // namespace

TEST(ObjectDatabase, WritesTheFieldsInFileOrderWithBareImageNames) {
    const ObjectTable table = TableOf({
        {"C:\\pics\\ObjImage1.jpg", "Kokoro Mask", "karnak.tr4", "Karnak", 0, "gold"},
        {"ObjImage2.jpg", "Torch", "", "Cave", 2, ""},
    });
    // Each record is written as image name, level, object name, remarks, type, then tr4 file. The
    // Windows path is cut to ObjImage1.jpg, and the second record's empty remarks and tr4 file are
    // each a bare zero length.
    const std::string expected = Le32(2) + Str("ObjImage1.jpg") + Str("Karnak") + Str("Kokoro Mask") +
                                 Str("gold") + Le32(0) + Str("karnak.tr4") + Str("ObjImage2.jpg") +
                                 Str("Cave") + Str("Torch") + Le32(0) + Le32(2) + Le32(0);
    EXPECT_EQ(EncodeObjectDatabase(table), expected);
}

TEST(ObjectDatabase, EmptyTableIsFourBytesAndLoadsWithOneSpare) {
    testing_support::TempDir dir;
    const std::string path = dir / "empty.od";
    // An empty table saves as the zero count alone.
    ASSERT_TRUE(SaveObjectDatabase(path, ObjectTable{}));
    EXPECT_EQ(dir.Read("empty.od"), Le32(0));
    ObjectTable loaded = TableOf({{"x.jpg", "old", "", "", 1, ""}});
    // Loading replaces the old contents entirely: count 0 and one default record, with nothing
    // left of "old".
    ASSERT_TRUE(LoadObjectDatabase(path, loaded));
    EXPECT_EQ(loaded.count, 0);
    ASSERT_EQ(loaded.records.size(), 1u);
    EXPECT_EQ(loaded.records[0], ObjectImageRecord{});
}

TEST(ObjectDatabase, RoundTripKeepsLineBreaksAndEmptyTextsAndShortensALongerFile) {
    testing_support::TempDir dir;
    // The file starts longer than the encoding, so an equal size after saving shows that the old
    // tail was dropped.
    const std::string path = dir.Write("objects.od", std::string(5000, 'x'));
    const ObjectTable table = TableOf({
        {"/home/u/ObjImage1.jpg", "Mask", "a.tr4", "Level A", 3, "first line\r\nsecond line\r\n"},
        {"", "", "", "", 0, ""},
        {"ObjImage3.bmp", "Stone \xE9", "b.tr4", "", 1, "\r\n"},
    });
    ASSERT_TRUE(SaveObjectDatabase(path, table));
    EXPECT_EQ(dir.Read("objects.od").size(), EncodeObjectDatabase(table).size());
    ObjectTable loaded;
    ASSERT_TRUE(LoadObjectDatabase(path, loaded));
    ASSERT_EQ(loaded.count, 3);
    // The three counted records plus the spare.
    ASSERT_EQ(loaded.records.size(), 4u);
    // A POSIX directory is also dropped on save, and the CRLF pairs inside the remarks survive.
    EXPECT_EQ(loaded.records[0].ImageFile, "ObjImage1.jpg");
    EXPECT_EQ(loaded.records[0].Remarks, "first line\r\nsecond line\r\n");
    EXPECT_EQ(loaded.records[0].ObjectType, 3);
    EXPECT_EQ(loaded.records[1], ObjectImageRecord{});
    // The third record already has a bare name and holds a byte above ASCII; it comes back
    // exactly.
    EXPECT_EQ(loaded.records[2], table.records[2]);
    EXPECT_EQ(loaded.records[3], ObjectImageRecord{});
}

TEST(ObjectDatabase, DamagedFilesAreRefusedAndLeaveTheTable) {
    const std::string good = EncodeObjectDatabase(TableOf({{"a.jpg", "A", "a.tr4", "L", 1, "r"}}));
    // The huge count and length cases claim more data than the bytes hold, so they are refused.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"short count", std::string("\1\0", 2)},
        {"negative count", Le32(-1)},
        {"huge count", Le32(0x7FFFFFFF)},
        {"count past the records", Le32(2) + good.substr(4)},
        {"truncated record", good.substr(0, good.size() - 3)},
        {"negative length", Le32(1) + Le32(-5) + std::string(40, '\0')},
        {"huge length", Le32(1) + Le32(0x7FFFFFF0) + std::string(40, '\0')},
    };
    // Each case starts from a one-record table, so a refused decode can be seen to leave it alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTable table = TableOf({{"keep.jpg", "Keep", "", "", 2, ""}});
        std::string error;
        EXPECT_FALSE(DecodeObjectDatabase(c.bytes, table, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(table.count, 1);
        EXPECT_EQ(table.records[0].ObjectName, "Keep");
    }
    testing_support::TempDir dir;
    ObjectTable table;
    std::string error;
    // The error names the missing path.
    EXPECT_FALSE(LoadObjectDatabase(dir / "missing.od", table, &error));
    EXPECT_NE(error.find("missing.od"), std::string::npos);
}

TEST(ObjectDatabase, FailedSaveKeepsTheOldFile) {
    testing_support::TempDir dir;
    const std::string old = EncodeObjectDatabase(TableOf({{"a.jpg", "Old", "", "", 0, ""}}));
    const std::string path = dir.Write("objects.od", old);
    // Making the file read-only makes the save fail.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(SaveObjectDatabase(path, TableOf({{"b.jpg", "New", "", "", 0, ""}}), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Read("objects.od"), old);
    // A path whose folder does not exist also fails, here without asking for an error string.
    EXPECT_FALSE(SaveObjectDatabase(dir / "no folder/objects.od", ObjectTable{}));
}

TEST(ObjectDatabase, PictureNamesStayInsideTheImageFolder) {
    // The image folder is the database path without its extension.
    EXPECT_EQ(ObjectImageFolder("/data/cat/ObjImages.od"), "/data/cat/ObjImages");
    EXPECT_EQ(ObjectImagePath("/data/cat/ObjImages", "C:\\x\\ObjImage4.jpg"),
              "/data/cat/ObjImages/ObjImage4.jpg");
    // Only the last name part is kept, whichever separator is used, so ../../etc/passwd maps to
    // passwd inside the folder.
    EXPECT_EQ(ObjectImagePath("/data/cat/ObjImages", "../../etc/passwd"), "/data/cat/ObjImages/passwd");
    // Names whose last part is empty, "." or ".." give an empty path.
    for (const char* bad : {"", ".", "..", "a/..", "x\\.", "pics/"})
        EXPECT_EQ(ObjectImagePath("/d/ObjImages", bad), "") << bad;
}
