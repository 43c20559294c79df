// The wad readers on synthesized wads: both forms, the offsets they keep, and files that are
// short, impossible or of another version.
#include "tavrel/tools/wad/wad_reader.h"
#include "tests/tavrel/tools/wad/wad_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

using namespace tavrel;
using wad_testing::WadBuilder;

namespace {

// Builds a mesh with five sphere words, vertex i at (i, i+1, i+2) and normals (-i, 0, 7). AddMesh
// writes lights instead of normals whenever any lights are given, so a mesh with both keeps only
// the lights in the built bytes.
WadMesh Mesh(int vertices, int normals, int lights, std::vector<WadPolygon> polygons) {
    WadMesh m;
    m.SphereWords = {1, 2, 3, 4, 5};
    for (int i = 0; i < vertices; ++i) m.Vertices.push_back({int16_t(i), int16_t(i + 1), int16_t(i + 2)});
    for (int i = 0; i < normals; ++i) m.Normals.push_back({int16_t(-i), 0, 7});
    for (int i = 0; i < lights; ++i) m.Lights.push_back(int16_t(100 + i));
    m.Polygons = std::move(polygons);
    return m;
}

// Shape 9 is the one shape AddMesh writes with four corners, so a quad takes 7 words (14 bytes):
// shape, four corners, texture and attributes.
WadPolygon Quad() {
    return {9, {0, 1, 2, 3}, 77, 1};
}
// Any other shape is written with three corners (12 bytes), so the fourth corner here never
// reaches the file and must read back as 0.
WadPolygon Triangle() {
    return {8, {2, 1, 0, 0}, 66, 0};
}

// A wad with two meshes, two slots, commands, state changes and mesh-tree words.
WadBuilder SampleWad() {
    // Worked offsets: 3 samples give 24 filler bytes, so the mesh pointers start at 12 + 24 + 256
    // = 292. The mesh data is 40 + 72 = 112 bytes, so the animations start at 292 + 8 + 12 + 112 =
    // 424. The commands start at 424 + 4 + 120 + 4 + 12 + 4 + 8 + 4 = 580. The mesh tree starts at
    // 580 + 6 + 4 = 590.
    WadBuilder b;
    b.TextureSampleCount = 3;
    b.TextureMap = std::string(256, '\x7f');
    // Slot 0 gets animations 0 and 1; slot 5 gets animation 2, which has frame size 0. Three
    // animations in all, which is the count checked after a failed read.
    b.AddSlot(0, {WadBuilder::Anim(0, 10, 2, 1), WadBuilder::Anim(11, 20, 3, 0)}, 2, 0);
    b.AddSlot(5, {WadBuilder::Absent()});
    b.StateChanges = {{2, 1, 0}, {3, 1, 1}};
    b.Dispatches = {{{1, 2, 3, 4}}};
    // Animation 0 points at command word 0, with one command spread over three words.
    b.SetCommands(0, 1, {5, 12, 99});
    b.MeshTreeWords = {0, 10, 20, 30, 1, 11, 21, 31};
    b.KeyframeWords = {1, 2, 3};
    b.AddMesh(Mesh(1, 1, 0, {Triangle()})); // 12 + 6 + 2 + 6 + 2 + 12 = 40 bytes
    b.AddMesh(Mesh(4, 0, 3, {Quad(), Triangle()}));
    // The 40 is the byte offset of the second mesh, since the first is exactly 40 bytes and needs
    // no padding.
    b.MeshPointers = {0, 40, 0};
    return b;
}

// Chooses between the offsets form (animations and tables only) and the full form, which also
// parses meshes.
WadParse Parse(const std::string& bytes, WadRecord& record, bool full = false) {
    MemoryWadSource source(bytes);
    return full ? ParseWadMeshes(source, record) : ParseWadAnimations(source, record);
}

} // namespace

TEST(WadReader, OffsetsFormReadsEveryTableAndItsOffsets) {
    const WadBuilder b = SampleWad();
    WadRecord wad;
    ASSERT_EQ(Parse(b.Build(), wad), WadParse::Ok);
    EXPECT_EQ(wad.Animations, b.Animations);
    EXPECT_EQ(wad.StateChanges, b.StateChanges);
    EXPECT_EQ(wad.Dispatches, b.Dispatches);
    EXPECT_EQ(wad.CommandWords, b.CommandWords);
    EXPECT_EQ(wad.MeshTreeWords, b.MeshTreeWords);
    EXPECT_EQ(wad.KeyframeWords, b.KeyframeWords);
    EXPECT_EQ(wad.Moveables, b.Moveables);
    EXPECT_EQ(wad.MeshPointers, b.MeshPointers); // raw values in this form
    EXPECT_EQ(size_t(wad.MeshPointersOffset), b.MeshPointersOffset());
    EXPECT_EQ(size_t(wad.AnimationsOffset), b.AnimationsOffset());
    EXPECT_EQ(size_t(wad.CommandsOffset), b.CommandsOffset());
    EXPECT_EQ(size_t(wad.MeshTreeOffset), b.MeshTreeOffset());
    // 8 is the two count words (pointer count and mesh data word count); each pointer adds 4; then
    // come the mesh data bytes.
    EXPECT_EQ(wad.AnimationsOffset - wad.MeshPointersOffset,
              int32_t(8 + 4 * wad.MeshPointerCount + b.MeshData.size()));
    EXPECT_TRUE(wad.Meshes.empty());
}

// An empty input is expected to give WrongVersion, not Damaged: the version word itself cannot be
// read.
TEST(WadReader, Versions129And130ReadAlikeAndOthersAreRefused) {
    WadBuilder b = SampleWad();
    WadRecord v130, v129, other;
    ASSERT_EQ(Parse(b.Build(), v130), WadParse::Ok);
    b.Version = 129;
    ASSERT_EQ(Parse(b.Build(), v129), WadParse::Ok);
    EXPECT_EQ(v129.Animations, v130.Animations);
    EXPECT_EQ(v129.Moveables, v130.Moveables);
    EXPECT_EQ(v129.CommandsOffset, v130.CommandsOffset);
    b.Version = 131;
    EXPECT_EQ(Parse(b.Build(), other), WadParse::WrongVersion);
    EXPECT_EQ(Parse("", other), WadParse::WrongVersion);
}

TEST(WadReader, FullFormParsesMeshesWithTheirOffsetsAndPadding) {
    const WadBuilder b = SampleWad();
    WadRecord wad;
    ASSERT_EQ(Parse(b.Build(), wad, true), WadParse::Ok);
    ASSERT_EQ(wad.MeshCount, 2);
    // 292 + 8 + 12 = 312: past the pointer count, three pointers and the mesh data word count.
    const int32_t dataStart = int32_t(b.MeshPointersOffset() + 8 + 4 * b.MeshPointers.size());
    const WadMesh& first = wad.Meshes[0];
    // 12 bytes skips the five sphere words and the vertex count word.
    EXPECT_EQ(first.VerticesOffset, dataStart + 12);
    EXPECT_EQ(first.Vertices.size(), 1u);
    EXPECT_EQ(first.Normals.size(), 1u);
    EXPECT_EQ(first.Polygons[0].Corners[3], 0); // a triangle's fourth corner
    // 40 bytes: a multiple of 4, so the second mesh follows directly.
    const WadMesh& second = wad.Meshes[1];
    EXPECT_EQ(second.VerticesOffset, dataStart + 40 + 12);
    EXPECT_TRUE(second.Normals.empty());
    EXPECT_EQ(second.Lights, (std::vector<int16_t>{100, 101, 102}));
    // Past the negative light count word comes the polygon count, after three 2-byte lights.
    EXPECT_EQ(second.PolygonsOffset, second.NormalsOffset + 2 * 3 + 2);
    ASSERT_EQ(second.Polygons.size(), 2u);
    EXPECT_EQ(second.Polygons[0], Quad());
    EXPECT_EQ(second.Polygons[1].Texture, 66); // a quad takes 14 bytes, the triangle follows
    // 12 + 24 + 2 + 6 + 2 + 14 + 12 = 72 bytes: no padding, and the tables after it are in place.
    EXPECT_EQ(wad.Animations, b.Animations);
    EXPECT_EQ(wad.Moveables, b.Moveables);
}

TEST(WadReader, MeshOfLengthTwoModFourIsFollowedByTwoSkippedBytes) {
    WadBuilder b;
    // The padding is w.Size() % 4 zero bytes. Every mesh is whole words, so its size mod 4 is 0 or
    // 2 and this always reaches a 4-byte boundary.
    b.AddMesh(Mesh(0, 0, 1, {})); // 12 + 2 + 2 + 2 = 18 bytes, 2 of padding
    b.AddMesh(Mesh(1, 0, 0, {})); // 12 + 6 + 2 + 2 = 22 bytes, 2 of padding
    EXPECT_EQ(b.MeshData.size(), 20u + 24);
    b.MeshPointers = {0, 10};
    WadRecord wad;
    ASSERT_EQ(Parse(b.Build(), wad, true), WadParse::Ok);
    // 18 bytes of mesh plus 2 skipped bytes put the second mesh 20 bytes later.
    EXPECT_EQ(wad.Meshes[1].VerticesOffset - wad.Meshes[0].VerticesOffset, 20);
    EXPECT_EQ(wad.Meshes[1].Vertices.size(), 1u);
}

TEST(WadReader, FullFormTurnsPointersIntoMeshOrdinals) {
    WadBuilder b;
    // Each empty mesh is 10 + 2 + 2 + 2 = 16 bytes, with no padding.
    b.AddMesh(Mesh(0, 0, 0, {}));
    b.AddMesh(Mesh(0, 0, 0, {}));
    b.AddMesh(Mesh(0, 0, 0, {}));
    // In the full form the pointer values are replaced by mesh ordinals; the expected ordinals are
    // listed below, and repeated values need not map alike.
    b.MeshPointers = {0, 8, 8, 16, 4};
    WadRecord wad;
    ASSERT_EQ(Parse(b.Build(), wad, true), WadParse::Ok);
    EXPECT_EQ(wad.MeshPointers, (std::vector<int32_t>{0, 1, 0, 2, 0}));
    EXPECT_EQ(wad.MeshCount, 3);
}

TEST(WadReader, DamagedFilesAreRefusedInBothForms) {
    const WadBuilder good = SampleWad();
    const std::string bytes = good.Build();
    struct Case {
        const char* what;
        std::string bytes;
        bool offsetsFormReads;
    };
    std::vector<Case> cases;
    // Cut at every table boundary and in the middle of tables.
    for (size_t cut : {size_t(4), size_t(10), good.MeshPointersOffset() + 2, good.AnimationsOffset() + 20,
                       good.CommandsOffset(), good.MeshTreeOffset() + 3, bytes.size() - good.Tail.size() - 1})
        cases.push_back({"truncated", bytes.substr(0, cut), false});
    // Overwrites one 32-bit word of an intact build, so only that field is wrong.
    const auto patched = [&](size_t offset, int32_t value) {
        std::string b = bytes;
        platform::PutU32At(b, offset, static_cast<uint32_t>(value));
        return b;
    };
    cases.push_back({"huge sample count", patched(4, 0x7fffffff), false});
    // With 3 samples, the texture map size word sits at 8 + 24 = 32.
    cases.push_back({"negative texture map size", patched(8 + 24, -1), false});
    cases.push_back({"huge animation count", patched(good.AnimationsOffset(), 50000000), false});
    cases.push_back({"negative command count", patched(good.CommandsOffset() - 4, -2), false});
    cases.push_back(
        {"mesh data past the end", patched(good.MeshPointersOffset() + 4 + 12, 0x40000000), false});
    {
        WadBuilder none = good;
        none.MeshPointers.clear();
        // The offsets form accepts a wad with no mesh pointers; the full form refuses it.
        cases.push_back({"no mesh pointers (the full form needs them)", none.Build(), true});
    }
    {
        // The second mesh claims more polygons than the mesh data holds: its end lies past W.
        WadBuilder b;
        b.AddMesh(Mesh(0, 0, 0, {}));
        // These 16 bytes give the second mesh zero sphere words, a zero vertex count and a zero
        // normal count. The last word is the polygon count, too large for the bytes that follow.
        b.MeshData += std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x50\0", 16);
        b.MeshPointers = {0, 8};
        cases.push_back({"mesh past the mesh data", b.Build(), true});
    }
    // Each damaged case must be refused by the full form; the offsets form reads only the cases
    // flagged to read.
    for (const Case& c : cases) {
        WadRecord offsets, full;
        EXPECT_EQ(Parse(c.bytes, offsets), c.offsetsFormReads ? WadParse::Ok : WadParse::Damaged) << c.what;
        EXPECT_EQ(Parse(c.bytes, full, true), WadParse::Damaged) << c.what;
    }
}

namespace {

// A source that counts the bytes asked of it.
class CountingSource : public MemoryWadSource {
  public:
    using MemoryWadSource::MemoryWadSource;
    // Counts the bytes asked for before delegating, so reads that fail still add to the total.
    bool ReadInto(uint64_t offset, size_t count, char* dest) override {
        bytesRead += count;
        return MemoryWadSource::ReadInto(offset, count, dest);
    }
    size_t bytesRead = 0;
};

// The comparison read next to the offsets form: the same verdict, and on success the same
// tables and offsets that the comparisons use, with nothing else kept.
void ExpectComparisonReadAgrees(const std::string& bytes, const std::string& what) {
    // Each parse gets its own source over the same bytes. An ASSERT failure returns from this
    // helper only, and on any verdict but Ok only the verdicts are compared.
    WadRecord offsets, light;
    MemoryWadSource a(bytes), b(bytes);
    const WadParse expected = ParseWadAnimations(a, offsets);
    ASSERT_EQ(ParseWadComparisonTables(b, light), expected) << what;
    if (expected != WadParse::Ok) return;
    EXPECT_EQ(light.Animations, offsets.Animations) << what;
    EXPECT_EQ(light.AnimationCount, offsets.AnimationCount) << what;
    EXPECT_EQ(light.CommandWords, offsets.CommandWords) << what;
    EXPECT_EQ(light.CommandWordCount, offsets.CommandWordCount) << what;
    EXPECT_EQ(light.Moveables, offsets.Moveables) << what;
    EXPECT_EQ(light.MoveableCount, offsets.MoveableCount) << what;
    EXPECT_EQ(light.AnimationsOffset, offsets.AnimationsOffset) << what;
    EXPECT_EQ(light.CommandsOffset, offsets.CommandsOffset) << what;
    EXPECT_EQ(light.Version, offsets.Version) << what;
    // The comparison read must leave these tables empty, even when they are present in the file.
    EXPECT_TRUE(light.KeyframeWords.empty() && light.StateChanges.empty() && light.Dispatches.empty() &&
                light.MeshTreeWords.empty() && light.MeshPointers.empty())
        << what;
}

} // namespace

TEST(WadReader, ComparisonReadRefusesWhatTheOffsetsFormRefuses) {
    WadBuilder b = SampleWad();
    // With no tail, the file ends at the moveable table, so every cut from 0 to the full size
    // lands in some table. The full size itself must read Ok.
    b.Tail.clear();
    const std::string bytes = b.Build();
    // Cut anywhere: in a table that is read, one that is jumped over, or a count word.
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
        ExpectComparisonReadAgrees(bytes.substr(0, cut), "cut at " + std::to_string(cut));
    // Every count word made impossible, negative or one too large.
    const size_t keyframes = b.MeshTreeOffset() + 4 * b.MeshTreeWords.size();
    const size_t moveables = keyframes + 4 + 2 * b.KeyframeWords.size();
    const size_t states = b.AnimationsOffset() + 4 + 40 * b.Animations.size();
    // The eleven count words of Build, in file order, from the sample count to the moveable count.
    const size_t counts[] = {4,
                             8 + 8 * size_t(b.TextureSampleCount),
                             b.MeshPointersOffset(),
                             b.MeshPointersOffset() + 4 + 4 * b.MeshPointers.size(),
                             b.AnimationsOffset(),
                             states,
                             states + 4 + 6 * b.StateChanges.size(),
                             b.CommandsOffset() - 4,
                             b.MeshTreeOffset() - 4,
                             keyframes,
                             moveables};
    for (size_t at : counts) {
        // Reads the true count so that count + 1 is exactly one too many.
        uint32_t word = 0;
        ASSERT_TRUE(platform::ReadU32At(bytes, at, word));
        const auto count = static_cast<int32_t>(word);
        for (int32_t value : {-1, count + 1, 0x7fffffff, 50000000}) {
            std::string patched = bytes;
            platform::PutU32At(patched, at, static_cast<uint32_t>(value));
            ExpectComparisonReadAgrees(patched, "count at " + std::to_string(at) + " = " + std::to_string(value));
        }
    }
    b.Version = 129;
    ExpectComparisonReadAgrees(b.Build(), "version 129");
    b.Version = 131;
    ExpectComparisonReadAgrees(b.Build(), "version 131");
}

TEST(WadReader, ComparisonReadJumpsOverTheLargeTables) {
    WadBuilder b = SampleWad();
    // These sizes make the file well over a megabyte (the keyframe and mesh-tree tables alone are
    // 800000 and 200000 bytes). Staying under 64 KiB of requests means the read must jump over
    // them, not read them.
    b.TextureMap = std::string(300000, '\x40');
    b.MeshData = std::string(200000, '\x01');
    b.KeyframeWords = std::vector<int16_t>(400000, 3);
    b.MeshTreeWords = std::vector<int32_t>(50000, 2);
    const std::string bytes = b.Build();
    ExpectComparisonReadAgrees(bytes, "large wad");
    CountingSource source(bytes);
    WadRecord light;
    ASSERT_EQ(ParseWadComparisonTables(source, light), WadParse::Ok);
    EXPECT_LT(source.bytesRead, 64u * 1024) << "of " << bytes.size();
}

TEST(WadReader, ReadingKeepsTheRecordOnFailureAndReplacesItOnSuccess) {
    wad_testing::WadWorld world;
    WadBuilder first = SampleWad();
    const std::string firstPath = world.WriteWad("first.wad", first);
    WadBuilder empty;
    // One mesh pointer and no animations or moveables.
    empty.MeshPointers = {0};
    const std::string emptyPath = world.WriteWad("empty.wad", empty);
    WadBuilder wrong = SampleWad();
    wrong.Version = 131;
    const std::string wrongPath = world.WriteWad("wrong.wad", wrong);
    // Sixty bytes stop inside the texture map, so this file is damaged rather than of a wrong
    // version.
    const std::string shortPath = world.dir.Write("short.wad", first.Build().substr(0, 60));

    WadRecord record;
    std::string path = firstPath;
    ASSERT_TRUE(ReadWadAnimations(path, record));
    EXPECT_EQ(record.WadPath, firstPath);

    path = wrongPath;
    // A wrong version keeps the previous record whole, including its path and its three
    // animations, and shows the error message.
    EXPECT_FALSE(ReadWadAnimations(path, record));
    EXPECT_EQ(world.ui.Messages().back(), "File wrong.wad is not a correct wad file");
    EXPECT_EQ(world.ui.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_EQ(record.WadPath, firstPath);
    EXPECT_EQ(record.AnimationCount, 3);

    path = shortPath;
    EXPECT_FALSE(ReadWadAnimations(path, record));
    // A damaged file gets a different message from a wrong version and also leaves the record as
    // it was.
    EXPECT_EQ(world.ui.Messages().back(), "Unhandled error trying to load wad file: " + shortPath);
    EXPECT_EQ(record.WadPath, firstPath);

    // A wad without animations leaves no stale animations and reads later tables in place.
    path = emptyPath;
    // A successful read replaces every table, so the earlier three animations do not survive.
    ASSERT_TRUE(ReadWadAnimations(path, record));
    EXPECT_EQ(record.AnimationCount, 0);
    EXPECT_TRUE(record.Animations.empty());
    EXPECT_TRUE(record.Moveables.empty());

    // The full form empties the record after a damaged file.
    WadRecord full;
    path = firstPath;
    ASSERT_TRUE(ReadWadMeshes(path, full));
    EXPECT_EQ(full.MeshCount, 2);
    path = shortPath;
    // Unlike the offsets form, a failed full read clears the record: path, counts and meshes.
    EXPECT_FALSE(ReadWadMeshes(path, full));
    EXPECT_TRUE(full.WadPath.empty());
    EXPECT_EQ(full.AnimationCount, 0);
    EXPECT_TRUE(full.Meshes.empty());
}

TEST(WadReader, AnEmptyPathAsksForTheFile) {
    wad_testing::WadWorld world;
    const std::string wadPath = world.WriteWad("chosen.wad", SampleWad());
    WadRecord record;
    std::string path;
    // An empty answer to the file prompt gives false with no message shown.
    world.ui.fileAnswers = {""};
    EXPECT_FALSE(ReadWadAnimations(path, record));
    EXPECT_TRUE(world.ui.Messages().empty());
    ASSERT_EQ(world.ui.shown.back().kind, "open");
    EXPECT_EQ(world.ui.shown.back().text, "Select wad file");
    world.ui.fileAnswers = {wadPath};
    // The chosen file is written back into the path passed in.
    EXPECT_TRUE(ReadWadAnimations(path, record));
    EXPECT_EQ(path, wadPath);
}

TEST(WadReader, SlotRangesFollowTheMoveableTable) {
    WadBuilder b;
    b.AddSlot(3, {WadBuilder::Anim(), WadBuilder::Anim()});
    b.AddSlot(4, {});
    b.AddSlot(7, {WadBuilder::Anim(), WadBuilder::Anim(), WadBuilder::Anim()});
    // The expected counts match the gap to the next moveable that has animations: 2 − 0 for slot 3
    // (slot 4 has AnimIndex -1) and 5 − 2 for slot 7. The later slot 3 entry is not the one used.
    b.AddSlot(3, {WadBuilder::Anim()}); // a second moveable of slot 3 is never used
    WadRecord wad;
    ASSERT_EQ(Parse(b.Build(), wad), WadParse::Ok);
    struct Case {
        int32_t slot, first, count;
    } cases[] = {{3, 0, 2}, {4, 0, 0}, {7, 2, 3}, {9, 0, 0}};
    for (const Case& c : cases) {
        const SlotRange range = GetSlotRange(wad, c.slot);
        EXPECT_EQ(range.Count, c.count) << c.slot;
        // First is checked only for slots that have animations.
        if (c.count) {
            EXPECT_EQ(range.First, c.first) << c.slot;
        }
    }
    // An AnimIndex past the table (a damaged wad) gives nothing to walk.
    wad.Moveables[0].AnimIndex = 40;
    EXPECT_EQ(GetSlotRange(wad, 3).Count, 0);
}
