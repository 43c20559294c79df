/*
 * Tests the tail-table routines on project bytes built by the project fixtures. FindTailMarker
 * locates the ".tga" that ends the map name, ReadTailTable reads the count and records after it,
 * and PatchTailTable writes an edited table and version back in place. FindMapNameInText picks a
 * map name out of free text. Because every input comes from ProjectBytes, expected offsets can be
 * computed from the shape.
 */
#include "platform/binary_io.h"
#include "shared/formats/tail_table.h"
#include "tests/shared/project_fixtures.h"

#include <gtest/gtest.h>
#include <set>

using namespace sorvane;
using namespace project_fixtures;
using namespace std::string_literals;

namespace {

ProjectShape ThreeRecords() {
    ProjectShape p;
    // The later records carry negative, zero and largest field values.
    p.records = {Tail(96, 200, 31, 31), Tail(0, -5, 63, 15, 0xFFFF, 0xFF), Tail(255, 32767, 255, 0, 0, 0)};
    return p;
}

size_t MarkerOf(const ProjectShape& p) {
    // Offsets 0 to 11 hold the head and the two words, so the map name starts at 12 plus the text
    // before it. With the default shape the dot is at 12 + 14 + 22 - 4 = 44.
    return 12 + p.beforeName.size() + p.mapName.size() - 4; // the "." of ".tga"
}

} // namespace

TEST(TailTable, BothSearchesFindTheTableWhateverTheLetterCase) {
    for (const char* name : {"C:\\TRLE\\maps\\level.tga", "C:\\TRLE\\MAPS\\LEVEL.TGA", "d:\\x\\Mixed.tGa"}) {
        SCOPED_TRACE(name);
        ProjectShape p = ThreeRecords();
        p.mapName = name;
        // A ".tga" not followed by a space earlier in the file is no marker.
        p.beforeName = "old.tga\x01 room data ";
        const std::string bytes = ProjectBytes(p);
        for (const bool byteSearch : {false, true}) {
            const size_t marker = FindTailMarker(bytes, byteSearch);
            ASSERT_EQ(marker, MarkerOf(p));
            ProjectTailTable table;
            int count = 0;
            ASSERT_EQ(ReadTailTable(bytes, marker, table, count), TailTableResult::Ok);
            EXPECT_EQ(count, 3);
            EXPECT_EQ(table.TailCount, 3);
            // The count comes after the four bytes of ".tga" and the space, so it sits at marker +
            // 5, which is 49 in the default shape.
            EXPECT_EQ(table.offset, marker + 5);
            EXPECT_EQ(table.records, p.records);
        }
    }
    EXPECT_EQ(FindTailMarker("no map name here .tg a", false), std::string_view::npos);
    EXPECT_EQ(FindTailMarker("no map name here .tg a", true), std::string_view::npos);
    // A ".tga" at the very end has no space after it, so the byte search finds no marker.
    EXPECT_EQ(FindTailMarker(".tga", true), std::string_view::npos);
}

TEST(TailTable, CountKeepsItsLowWordAndRefusesZeroAndAbove1023) {
    struct Case {
        uint32_t field;
        size_t records;
        TailTableResult result;
        int count;
    };
    // Only the low 16 bits of the stored count are used, so 0x00010005 reads as 5 and 0x00050000
    // as 0. Zero and values above 1023 are refused. The count is reported even when refused, and
    // records are kept only on Ok. In the last row, three records need 24 bytes but only 16
    // follow.
    const std::vector<Case> cases = {
        {0x00010005, 5, TailTableResult::Ok, 5},       {1023, 1023, TailTableResult::Ok, 1023},
        {0, 0, TailTableResult::BadCount, 0},          {0x00050000, 2, TailTableResult::BadCount, 0},
        {1024, 1024, TailTableResult::BadCount, 1024}, {0xFFFF, 3, TailTableResult::BadCount, 65535},
        {3, 2, TailTableResult::PastEnd, 3}, // the table would run past the end of the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ProjectShape p;
        p.records.assign(c.records, Tail(1, 2, 3, 4));
        p.countField = c.field;
        // With the trailing data cleared, the file ends right after the records.
        p.afterTable.clear();
        const std::string bytes = ProjectBytes(p);
        ProjectTailTable table;
        int count = -1;
        EXPECT_EQ(ReadTailTable(bytes, FindTailMarker(bytes, false), table, count), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(table.records.size(), c.result == TailTableResult::Ok ? c.records : 0u);
    }
    // The count itself cut off by the end of the file.
    const std::string cut = "PROJFILE\x31\x00\x00\x00 C:\\a.tga \x02\x00"s;
    ProjectTailTable table;
    int count = 0;
    EXPECT_EQ(ReadTailTable(cut, FindTailMarker(cut, false), table, count), TailTableResult::PastEnd);
}

TEST(TailTable, RewriteChangesOnlyVersionCountAndRecords) {
    ProjectShape p = ThreeRecords();
    // The count's high word is not kept: after the patch the count reads back as plain 3.
    p.countField = 0x00070003;
    const std::string original = ProjectBytes(p);
    ProjectTailTable table;
    int count = 0;
    ASSERT_EQ(ReadTailTable(original, FindTailMarker(original, true), table, count), TailTableResult::Ok);
    table.records[0] = Tail(192, 784, 63, 63);
    table.records[2].OrgY = -32768;

    std::string patched = original;
    std::string error;
    ASSERT_TRUE(PatchTailTable(patched, table, 50, error)) << error;
    ASSERT_EQ(patched.size(), original.size());

    // Only the version bytes at 8 and 9, plus the count and the three records from the table
    // offset on, may differ.
    std::set<size_t> changedAllowed = {8, 9};
    for (size_t k = 0; k < 4 + 3 * kTailInfoSize; ++k) changedAllowed.insert(table.offset + k);
    for (size_t k = 0; k < original.size(); ++k) {
        if (!changedAllowed.count(k)) {
            EXPECT_EQ(patched[k], original[k]) << "offset " << k;
        }
    }
    uint32_t v = 0;
    ASSERT_TRUE(platform::ReadU32At(patched, 8, v));
    // The word at offsets 10 and 11 keeps 0xBEEF while the version becomes 50.
    EXPECT_EQ(v, 0xBEEF0000u | 50u);
    ASSERT_TRUE(platform::ReadU32At(patched, table.offset, v));
    EXPECT_EQ(v, 3u);
    ProjectTailTable reread;
    ASSERT_EQ(ReadTailTable(patched, FindTailMarker(patched, false), reread, count), TailTableResult::Ok);
    EXPECT_EQ(reread.records, table.records);

    // A project that shrank under us is not written past its end.
    std::string shrunk = original.substr(0, table.offset + 10);
    EXPECT_FALSE(PatchTailTable(shrunk, table, 50, error));
    EXPECT_EQ(shrunk, original.substr(0, table.offset + 10));
}

TEST(TailTable, MapNameIsTheFirstExistingCandidateOrTheLastOne) {
    const std::set<std::string> existing = {"C:\\maps\\real.tga", "D:\\x\\Other.TGA"};
    const auto exists = [&](const std::string& n) { return existing.count(n) > 0; };
    struct Case {
        const char* what;
        std::string text;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"missing then existing", "junk C:\\old\\gone.tga \x05 C:\\maps\\real.tga \x01",
         "C:\\maps\\real.tga"},
        {"existing first stops", "D:\\x\\Other.TGA C:\\maps\\real.tga", "D:\\x\\Other.TGA"},
        {"both missing", "C:\\a\\one.tga .. C:\\b\\two.tga tail", "C:\\b\\two.tga"},
        {"relative name ends the search", "C:\\a\\one.tga then rel.tga then C:\\maps\\real.tga",
         "C:\\a\\one.tga"},
        {"no drive path at all", "texture.tga and more", ""},
        {"no name", "nothing here", ""},
        {"colon at the start", ":\\x.tga", ":\\x.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // FindMapNameInText walks the ".tga" names that carry a drive, in order. It returns the
        // first one the callback says exists, and otherwise the last one seen. A name without a
        // drive stops the walk, and text with no drive name gives "". A colon at the very start
        // still counts as a drive.
        EXPECT_EQ(FindMapNameInText(c.text, exists), c.name);
    }
}
