/*
 * Tests loading and saving tr4 levels by building files with the level_testing builder, reading
 * them through LoadTr4File and writing them back through SaveTr4File. Load and Save gather the
 * step texts, progress fractions and error text that the Tr4Io callbacks and the calls report,
 * while a platform::FakeUi made for each case captures the message boxes. The tests compare round
 * trips with ExpectedSave, check the fields of the loaded record and the order of steps, and check
 * that encrypted levels, wrong check texts, mismatched counts, cut files, huge counts and bad or
 * oversized zlib streams all fail with a named cause.
 */
#include "platform/fake_ui.h"
#include "tavrel/tools/level/tr4_file.h"
#include "tests/tavrel/tools/level/tr4_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using namespace level_testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Returns the offset of the first section with that name and throws when there is none, so a
// misspelt name stops the test instead of giving an offset.
size_t SectionAt(const std::vector<Section>& sections, const std::string& name) {
    for (const Section& s : sections)
        if (s.name == name) return s.offset;
    throw std::runtime_error("no section " + name);
}

// Everything one load reports; level holds what LoadTr4File filled in, and the tests read it only
// when ok is true.
struct LoadResult {
    bool ok = false;
    Tr4Level level;
    std::string error;
    std::vector<std::string> steps;
    std::vector<double> progress;
};

// ceiling is passed as InflateCeiling, the largest inflated geometry allowed; tests lower it to
// reach that limit.
LoadResult Load(const std::string& file, size_t ceiling = kGeometryInflateCeiling) {
    LoadResult r;
    Tr4Io io;
    io.Step = [&r](std::string_view text) { r.steps.emplace_back(text); };
    io.Progress = [&r](double fraction) { r.progress.push_back(fraction); };
    // Progress is measured against the whole file's length, which is why the last fraction stays
    // below 1 when a QV block follows the samples.
    io.ProgressTotal = static_cast<int64_t>(file.size());
    io.InflateCeiling = ceiling;
    platform::BinaryReader reader(file);
    r.ok = LoadTr4File(reader, r.level, io, r.error);
    return r;
}

struct SaveResult {
    bool ok = false;
    std::string bytes;
    std::string error;
    std::vector<std::string> steps;
};

SaveResult Save(const Tr4Level& level) {
    SaveResult r;
    Tr4Io io;
    io.Step = [&r](std::string_view text) { r.steps.emplace_back(text); };
    platform::BinaryWriter writer;
    r.ok = SaveTr4File(level, writer, io, r.error);
    // The written bytes are taken even when saving fails.
    r.bytes = writer.Data();
    return r;
}

// What saving a loaded level must give: the source's bytes before the geometry, the plain
// geometry up to its tail with both size words its size, the source's samples.
std::string ExpectedSave(const BuiltLevel& built) {
    const size_t sizes = SectionAt(built.sections, "geometry sizes");
    const size_t samples = SectionAt(built.sections, "sample count");
    // Cut at the end mark, so bytes past the tail are not expected back.
    const std::string plain = built.plainGeometry.substr(0, SectionAt(built.geometrySections, "end"));
    ByteWriter w;
    // The source's version, texture counts and maps, up to the size words.
    w.Text(built.file.substr(0, sizes));
    w.U32(static_cast<uint32_t>(plain.size()));
    w.U32(static_cast<uint32_t>(plain.size()));
    w.Text(plain);
    // Only the span from the sample count to samplesEnd, so the QV block is not expected in the
    // saved file.
    w.Text(built.file.substr(samples, built.samplesEnd - samples));
    return w.bytes;
}

struct RoundTripCase {
    const char* name;
    LevelShape level;
    GeometryShape geometry;
};

LevelShape WithVersion(std::string version) {
    LevelShape s;
    s.version = std::move(version);
    return s;
}

// Abbreviated template: change is any callable taking a GeometryShape&, applied to the defaults.
GeometryShape Geometry(auto change) {
    GeometryShape g;
    change(g);
    return g;
}

} // namespace

TEST(Tr4File, LoadThenSaveKeepsMapsAndSamplesAndStoresTheGeometryPlain) {
    // Built one by one: g++ warns falsely of the clean-up of a half-built array of these at -O3.
    std::vector<RoundTripCase> cases;
    const auto add = [&cases](const char* name, LevelShape level, GeometryShape geometry) {
        cases.push_back({name, std::move(level), std::move(geometry)});
    };
    add("ordinary level", {}, {});
    // Only a version reading TR4c in some letter case is refused, as the encryption test checks.
    add("any version text but the encrypted one", WithVersion("abcd"), {});
    // Sound map words other than 2048 make the builder write the 370-word map.
    add("short sound map from 0", {}, Geometry([](GeometryShape& g) { g.soundMapWord = 0; }));
    add("short sound map from 370", {}, Geometry([](GeometryShape& g) { g.soundMapWord = 370; }));
    add("short sound map from 1024", {}, Geometry([](GeometryShape& g) { g.soundMapWord = 1024; }));
    // Check texts are accepted whatever their letter case.
    add("check texts in other case", {}, Geometry([](GeometryShape& g) {
            g.spriteCheck = "spr";
            g.textureCheck = "Tex";
        }));
    add("counts 0", {}, Geometry([](GeometryShape& g) {
            g.arrayCount = 0;
            g.rooms = 0;
        }));
    // Negative counts are written with no payload after them, and such a level must still load and
    // save back byte for byte.
    add("negative counts", {}, Geometry([](GeometryShape& g) {
            g.arrayCount = -3;
            g.portals = -1;
            g.lights = -2;
            g.statics = -7;
            g.roomData = -9;
            g.sectorRows = -2;
        }));
    // The bytes after the end mark are dropped from the save, as ExpectedSave expects.
    add("bytes past the tail", {}, Geometry([](GeometryShape& g) { g.afterTail = "leftover"; }));
    add("no samples, empty maps",
        [] {
            LevelShape s;
            s.samples = 0;
            s.mapSizes = {0, 0, 0};
            return s;
        }(),
        {});
    add("negative sample count and map size",
        [] {
            LevelShape s;
            s.samples = -4;
            s.mapSizes = {-1, 3, 0};
            return s;
        }(),
        {});
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new FakeUi for each case, so shown holds only this case's boxes.
        platform::FakeUi ui;
        const BuiltLevel built = BuildLevel(c.level, c.geometry);
        const LoadResult loaded = Load(built.file);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        const SaveResult saved = Save(loaded.level);
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(saved.bytes, ExpectedSave(built));
        // No valid level may show a message box.
        EXPECT_TRUE(ui.shown.empty());
        // No samples: no step for them.
        const bool hasSamples = c.level.samples > 0;
        // A sample count of zero or below, as in the -4 case, gives no sample step.
        EXPECT_EQ(std::count(saved.steps.begin(), saved.steps.end(), "Saving Sound Samples"),
                  hasSamples ? 1 : 0);
    }
}

TEST(Tr4File, TheRecordHoldsEachArrayAtItsFileWidth) {
    platform::FakeUi ui;
    GeometryShape g;
    g.spriteCheck = "spr";
    const BuiltLevel built = BuildLevel({}, g);
    const LoadResult loaded = Load(built.file);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const Tr4Level& level = loaded.level;
    EXPECT_EQ(level.Version, std::string("TR4\0", 4));
    EXPECT_EQ(level.ObjectTextureCount, 0x0304);
    // Each map's bytes skip its 8-byte head (the leading long and the size word), so map 1 holds
    // its 24 bytes, while map 2 has size 0 and holds none.
    EXPECT_EQ(level.TextureMaps[0].Bytes,
              built.file.substr(SectionAt(built.sections, "texture map 1") + 8, 24));
    EXPECT_TRUE(level.TextureMaps[1].Bytes.empty());
    ASSERT_EQ(level.Samples.size(), 2u);
    // Sample 2's 7 bytes exclude its own long and size word.
    EXPECT_EQ(level.Samples[1].Bytes.size(), 7u);
    // The size words as read, though the record holds the geometry inflated.
    EXPECT_EQ(level.GeometryUncompressedSize, built.plainGeometry.size());
    // The stored size equals the length of the compressed block, from geometryStart up to the
    // sample count.
    EXPECT_EQ(level.GeometryStoredSize,
              static_cast<int32_t>(SectionAt(built.sections, "sample count") - built.geometryStart));

    const Tr4Geometry& geo = level.Geometry;
    ASSERT_EQ(geo.Rooms.size(), 2u);
    const Tr4Room& room = geo.Rooms[1];
    // Sectors are kept as raw bytes: 2 rows x 3 columns x 8 bytes = 48, taken after the 4 bytes of
    // the row and column words.
    EXPECT_EQ(room.Sectors.size(), 2u * 3u * 8u);
    EXPECT_EQ(room.Lights.Count, 2);
    EXPECT_EQ(room.Lights.Bytes.size(), 2u * 46u);
    EXPECT_EQ(room.Statics.Bytes.size(), 20u);
    EXPECT_EQ(room.Portals.Bytes.size(), 32u);
    // 0x5A is the single byte the builder writes between the room's flag words.
    EXPECT_EQ(room.WaterScheme, 0x5A);
    EXPECT_EQ(room.Sectors,
              built.plainGeometry.substr(SectionAt(built.geometrySections, "room 1 sectors") + 4, 48));
    EXPECT_EQ(geo.Moveables.Bytes.size(), 2u * 18u);
    EXPECT_EQ(geo.ObjectTextures.Bytes.size(), 2u * 38u);
    EXPECT_EQ(geo.Items.Bytes.size(), 2u * 24u);
    EXPECT_EQ(geo.AIObjects.Bytes.size(), 2u * 24u);
    // Zones hold 2 x 10 words = 40 bytes, and the sound map is 4096 bytes for the 2048 form.
    EXPECT_EQ(geo.Zones.size(), 2u * 10u * 2u);
    EXPECT_EQ(geo.SoundMap.size(), 4096u);
    EXPECT_EQ(geo.AnimatedTextureUVCount, 0xA5);
    EXPECT_EQ(geo.SpriteCheck, "spr");
    EXPECT_EQ(geo.Tail, built.plainGeometry.substr(SectionAt(built.geometrySections, "tail"), 6));
    // The writer makes room for exactly the block it writes.
    EXPECT_EQ(Tr4GeometryFileSize(geo), built.plainGeometry.size());
}

TEST(Tr4File, StepsFollowTheFile) {
    platform::FakeUi ui;
    const BuiltLevel built = BuildLevel({});
    const LoadResult loaded = Load(built.file);
    ASSERT_TRUE(loaded.ok);
    // Three map steps, four geometry steps, one sample step and then the closing step; the save
    // list below has no decompression steps.
    EXPECT_THAT(loaded.steps,
                ElementsAre("Loading Tex Map 1", "Loading Tex Map 2", "Loading Tex Map 3",
                            "Decompressing Geometry of Tr4 file", "Decompressing geometry in progress...",
                            "Loading of Geometry of Tr4 File", "Completed Loading of Geometry",
                            "Loading Sound Samples", "Completed loading of tr4 data"));
    ASSERT_FALSE(loaded.progress.empty());
    // The fractions never go back, start above zero and end below one.
    EXPECT_TRUE(std::is_sorted(loaded.progress.begin(), loaded.progress.end()));
    EXPECT_GT(loaded.progress.front(), 0.0);
    EXPECT_LT(loaded.progress.back(), 1.0); // the QV header is still to come
    const SaveResult saved = Save(loaded.level);
    EXPECT_THAT(saved.steps, ElementsAre("Saving Tex Map 1", "Saving Tex Map 2", "Saving Tex Map 3",
                                         "Saving of Geometry of Tr4 File", "Completed Saving of Geometry",
                                         "Saving Sound Samples", "Completed Saving of tr4 data"));
}

TEST(Tr4File, AnEncryptedLevelIsRefusedInAnyLetterCase) {
    for (const char* version : {"TR4c", "tr4c", "Tr4C"}) {
        SCOPED_TRACE(version);
        platform::FakeUi ui;
        const LoadResult loaded = Load(BuildLevel(WithVersion(version)).file);
        EXPECT_FALSE(loaded.ok);
        // The refusal comes through a message box rather than the error text, and before any step
        // is reported.
        EXPECT_TRUE(loaded.error.empty());
        EXPECT_THAT(ui.Messages(),
                    ElementsAre("Tr4 file has been crypted. It's not possible parsing crypted files"));
        EXPECT_TRUE(loaded.steps.empty());
    }
}

TEST(Tr4File, WrongCheckTextsGiveTheirMessagesOnReadAndWrite) {
    // For check-text failures this box ends right after its prefix, and the specific message
    // appears in a box of its own before it.
    const std::string loadBox = "Error loading tr4 geometry.\r\nError message: ";
    const std::string saveBox = "Error saving tr4 geometry.\r\nError message: ";
    const std::string badSprite = "Bad alignment parsing geometry: unvalid SPR check text";
    {
        platform::FakeUi ui;
        EXPECT_FALSE(Load(BuildLevel({}, Geometry([](GeometryShape& g) { g.spriteCheck = "SPX"; })).file).ok);
        EXPECT_THAT(ui.Messages(), ElementsAre(badSprite, loadBox));
    }
    {
        platform::FakeUi ui;
        EXPECT_FALSE(
            Load(BuildLevel({}, Geometry([](GeometryShape& g) { g.textureCheck = "TEZ"; })).file).ok);
        EXPECT_THAT(ui.Messages(), ElementsAre("Error in obj check tex, parsing geometry", loadBox));
    }
    platform::FakeUi ui;
    const LoadResult loaded = Load(BuildLevel({}).file);
    ASSERT_TRUE(loaded.ok);
    Tr4Level level = loaded.level;
    // A two-letter text fails on save, so length counts as well as letters; Spr below passes, so
    // the next failure comes from the texture check alone.
    level.Geometry.SpriteCheck = "SP";
    EXPECT_FALSE(Save(level).ok);
    EXPECT_THAT(ui.Messages(), ElementsAre(badSprite, saveBox));
    // Clearing shown keeps the first save's boxes out of the second check.
    ui.shown.clear();
    level.Geometry.SpriteCheck = "Spr";
    level.Geometry.TextureCheck = "TXE";
    EXPECT_FALSE(Save(level).ok);
    EXPECT_THAT(ui.Messages(), ElementsAre("Error in obj check tex, writing geometry", saveBox));
}

TEST(Tr4File, ARecordWhoseBytesDoNotMatchItsCountsIsNotWritten) {
    platform::FakeUi ui;
    const LoadResult loaded = Load(BuildLevel({}).file);
    ASSERT_TRUE(loaded.ok);
    Tr4Level level = loaded.level;
    // Three lights need 3 x 46 = 138 bytes, while the record still holds the 92 bytes of two.
    level.Geometry.Rooms[1].Lights.Count = 3;
    EXPECT_FALSE(Save(level).ok);
    EXPECT_THAT(ui.Messages(),
                ElementsAre("Error saving tr4 geometry.\r\nError message: the lights of room 1 hold "
                            "92 bytes instead of 138"));
    level = loaded.level;
    // A sample count above the 2 samples held fails through the error text.
    level.SampleCount = 3;
    ui.shown.clear();
    const SaveResult saved = Save(level);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, "the level holds 2 sound samples for a sample count of 3");
}

TEST(Tr4File, AFileCutAtAnySectionFailsCleanly) {
    const BuiltLevel built = BuildLevel({});
    for (const Section& section : built.sections) {
        // Each section is cut at its start and one byte in, so both a missing field and a field
        // cut partway are tried.
        for (size_t cut : {section.offset, section.offset + 1}) {
            SCOPED_TRACE(section.name + " cut at " + std::to_string(cut));
            platform::FakeUi ui;
            const LoadResult loaded = Load(built.file.substr(0, cut));
            EXPECT_FALSE(loaded.ok);
            // Either the reader named what was missing or a message box said it.
            EXPECT_TRUE(!loaded.error.empty() || !ui.shown.empty());
            // Cut right at the block, both size words are whole, so the reader can tell how many
            // bytes the block needs.
            if (section.name == "geometry block" && cut == section.offset) {
                EXPECT_THAT(loaded.error, StartsWith("the geometry block needs"));
            }
        }
    }
}

TEST(Tr4File, AGeometryCutAtAnySectionNamesTheFieldThatIsMissing) {
    const BuiltLevel whole = BuildLevel({});
    for (const Section& section : whole.geometrySections) {
        if (section.name == "end") continue;
        SCOPED_TRACE(section.name);
        platform::FakeUi ui;
        LevelShape layout;
        // Rebuilt from the same layout each time; the builder has a fixed seed and counter, so its
        // offsets match those of whole.
        BuiltLevel built = BuildLevel(layout);
        // The same level around a geometry block cut short.
        const std::string cutPlain = built.plainGeometry.substr(0, section.offset);
        const std::string compressed = Deflate(cutPlain);
        const size_t blockEnd = SectionAt(built.sections, "sample count");
        ByteWriter sizes;
        sizes.U32(static_cast<uint32_t>(cutPlain.size()));
        sizes.U32(static_cast<uint32_t>(compressed.size()));
        // The size words before the block are replaced to fit the cut stream, so the stream
        // inflates fully and only the geometry parse runs out.
        const std::string file = built.file.substr(0, built.geometryStart - 8) + sizes.bytes + compressed +
                                 built.file.substr(blockEnd);
        EXPECT_FALSE(Load(file).ok);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_THAT(ui.Messages()[0], StartsWith("Error loading tr4 geometry.\r\nError message: the "));
        // The message names the field that is missing and how many bytes remain.
        EXPECT_THAT(ui.Messages()[0], HasSubstr("are left in the block"));
    }
}

TEST(Tr4File, HugeCountsAreRefusedBeforeAnythingIsTaken) {
    struct Case {
        const char* section;
        size_t offset; // from the section's start
        uint32_t value;
        const char* named;
    };
    // Each case writes a count far larger than the bytes left in the block, and the message must
    // name the field and say what it needs.
    const Case geometryCases[] = {
        {"room count", 0, 0x7FFF, "rooms (room count)"},
        {"room 0 data", 0, 0x7FFFFFFF, "room data of room 0"},
        {"room 0 sectors", 0, 0x7FFF7FFF, "sectors (rows x columns) of room 0"},
        {"room 1 lights", 0, 0x7FFF, "lights of room 1"},
        {"floor data", 0, 0x7FFFFFFF, "floor data"},
        {"boxes", 0, 0x0FFFFFFF, "boxes"},
        {"sample indices", 0, 0x40000000, "sample indices"},
    };
    const BuiltLevel built = BuildLevel({});
    for (const Case& c : geometryCases) {
        SCOPED_TRACE(c.section);
        platform::FakeUi ui;
        std::string plain = built.plainGeometry;
        const size_t at = SectionAt(built.geometrySections, c.section) + c.offset;
        // Room count and light counts are 16-bit, so only two bytes change for them; the other
        // counts are 32-bit.
        const bool word = std::string(c.section) == "room count" || std::string(c.section) == "room 1 lights";
        for (int k = 0; k < (word ? 2 : 4); ++k)
            plain[at + static_cast<size_t>(k)] = static_cast<char>(c.value >> (8 * k));
        const std::string compressed = Deflate(plain);
        ByteWriter sizes;
        // The size words are rewritten for the edited plain block and its new compressed length.
        sizes.U32(static_cast<uint32_t>(plain.size()));
        sizes.U32(static_cast<uint32_t>(compressed.size()));
        const std::string file = built.file.substr(0, built.geometryStart - 8) + sizes.bytes + compressed +
                                 built.file.substr(SectionAt(built.sections, "sample count"));
        EXPECT_FALSE(Load(file).ok);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_THAT(ui.Messages()[0], HasSubstr("Error message: the " + std::string(c.named) + " need"));
    }

    // An offset of 4 skips the leading long to reach a size word, and for geometry sizes it
    // reaches the compressed size; 17179869176 is 2147483647 x 8, the 8-byte head each sample
    // needs at least.
    const Case fileCases[] = {
        {"texture map 2", 4, 0x7FFFFFFF, "texture map 2 needs 2147483647 bytes"},
        {"geometry sizes", 4, 0x7FFFFFF0, "geometry block needs 2147483632 bytes"},
        {"sample count", 0, 0x7FFFFFFF, "sample count 2147483647 needs at least 17179869176 bytes"},
        {"sample 2", 4, 0x10000000, "sound sample 2 needs 268435456 bytes"},
    };
    for (const Case& c : fileCases) {
        SCOPED_TRACE(c.section);
        platform::FakeUi ui;
        std::string file = built.file;
        const size_t at = SectionAt(built.sections, c.section) + c.offset;
        for (int k = 0; k < 4; ++k) file[at + static_cast<size_t>(k)] = static_cast<char>(c.value >> (8 * k));
        const LoadResult loaded = Load(file);
        EXPECT_FALSE(loaded.ok);
        EXPECT_THAT(loaded.error, HasSubstr(c.named));
        // These file-level refusals come back through the error text, with no message box.
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST(Tr4File, StreamsCutShortCorruptOrTooLargeAreNotInflated) {
    const BuiltLevel built = BuildLevel({});
    const std::string prefix = "Error decompressing zl: ";
    {
        // The stored size says the block ends early: the stream is cut.
        platform::FakeUi ui;
        LevelShape layout;
        // Ten bytes short of the stream, so inflation runs out of input.
        layout.storedSizeDelta = -10;
        EXPECT_FALSE(Load(BuildLevel(layout).file).ok);
        EXPECT_THAT(ui.Messages(), ElementsAre(prefix + "the compressed data end before the stream does"));
    }
    {
        platform::FakeUi ui;
        std::string file = built.file;
        file[built.geometryStart] = 0x11; // no zlib header
        EXPECT_FALSE(Load(file).ok);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_THAT(ui.Messages()[0], StartsWith(prefix + "corrupt data"));
    }
    {
        platform::FakeUi ui;
        // A ceiling one byte below the plain size is refused, while a ceiling equal to it loads.
        EXPECT_FALSE(Load(built.file, built.plainGeometry.size() - 1).ok);
        EXPECT_THAT(ui.Messages(), ElementsAre(prefix + "the geometry is larger than " +
                                               std::to_string(built.plainGeometry.size() - 1) + " bytes"));
    }
    {
        platform::FakeUi ui;
        EXPECT_TRUE(Load(built.file, built.plainGeometry.size()).ok) << "the ceiling itself is allowed";
    }
}
