/*
 * Tests for the skin remapper: its stages on small hand-built meshes, its whole run against a
 * character wad written to a test folder, and the reports built from the loaded wad. The fixture
 * writes the wad, reads its meshes into the shared state's record, then computes chain offsets and
 * fills the placement table before a test calls any stage. Loose-wad tests build their own
 * SkinRemapper over a local record and share only the manual hair and placement state. Run tests
 * also check the backup copy, the wait prompts for another program's save, and the refusals that
 * leave the file untouched.
 */
#include "platform/atomic_file.h"
#include "shared/file_ops.h"
#include "tavrel/tools/mesh/remap_reports.h"
#include "tavrel/tools/mesh/skin_remap.h"
#include "tavrel/tools/wad/wad_reader.h"
#include "tests/support/other_program_save.h"
#include "tests/tavrel/tools/mesh/character_wad.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel;
using remap_testing::CharacterWad;
using remap_testing::MakeMesh;

namespace {

// Owns one test world and a remapper bound to three members of that world's state, so every stage
// a test calls reads and changes the same record that Load fills.
class SkinRemapTest : public ::testing::Test {
  protected:
    // Slot names are set before any wad is written, so slot lookups see the character slots.
    SkinRemapTest() { world.SetSlots(remap_testing::CharacterSlotNames()); }

    // The character wad on disk, loaded into the remapper.
    std::string Load(const CharacterWad& wad = CharacterWad()) {
        // Rewrites lara.wad on each call, so a test that calls Load in a loop starts every pass
        // from the unchanged model bytes.
        path = world.WriteWad("lara.wad", wad.b);
        std::string chosen = path;
        EXPECT_TRUE(ReadWadMeshes(chosen, world.scope.state().RemapWad));
        // Chain offsets come first because the expectations in the placement test are built from
        // the skeleton words; the placement table is filled from those offsets.
        EXPECT_TRUE(remap.ComputeChainOffsets());
        remap.FillPlacementTable();
        return path;
    }

    // Skin, scream and hair moveables 0, 2 and 3 are the standard slots; the run test relies on
    // this to expect that no swap slot is remapped.
    RemapOptions StandardOptions() const {
        RemapOptions o;
        o.HairTypeText = "Adult hair";
        o.SkinMoveable = 0;
        o.ScreamMoveable = 2;
        o.HairMoveable = 3;
        return o;
    }

    WadRecord& Wad() { return world.scope.state().RemapWad; }

    wad_testing::WadWorld world;
    // Bound by reference to the world's record, manual hair settings and placement table, so Load
    // and direct edits through Wad() are what the remapper sees.
    SkinRemapper remap{world.scope.state().RemapWad, world.scope.state().ManualHair,
                       world.scope.state().Placements};
    std::string path;
};

// A wad record of loose meshes for the stages that need no file.
WadRecord LooseWad(const std::vector<WadMesh>& meshes) {
    WadRecord wad;
    wad.Meshes = meshes;
    wad.MeshCount = int16_t(meshes.size());
    return wad;
}

} // namespace

// Each expected placement is the sum of offsets along a chain: mesh 3 is
// (0,10,0)+(0,20,0)+(5,0,0), mesh 7 starts afresh at (1,2,3), and mesh 10 adds 100 for each of
// meshes 8 to 10 to give 301.
TEST_F(SkinRemapTest, PlacementsWalkTheSkeletonChains) {
    CharacterWad wad;
    // Records k give the offset of mesh k + 1: 1 (0,10,0), 2 (0,20,0), 3 (5,0,0), 7 (1,2,3),
    // 8-10 (100,0,0) each, 11 (0,0,7), 14 (0,-9,0).
    auto set = [&](int k, int x, int y, int z) {
        wad.b.MeshTreeWords[size_t(4 * k + 1)] = x;
        wad.b.MeshTreeWords[size_t(4 * k + 2)] = y;
        wad.b.MeshTreeWords[size_t(4 * k + 3)] = z;
    };
    set(0, 0, 10, 0);
    set(1, 0, 20, 0);
    set(2, 5, 0, 0);
    set(6, 1, 2, 3);
    // Records 7 to 9 give meshes 8, 9 and 10 their offsets of 100 in x.
    for (int k = 7; k <= 9; ++k) set(k, 100, 0, 0);
    set(10, 0, 0, 7);
    set(13, 0, -9, 0);
    Load(wad);
    // Mesh 11 expects mesh 7's (1,2,3) plus its own (0,0,7); mesh 12 has a zero offset, and mesh
    // 99 lies past the table and expects the same value as mesh 14, the last entry.
    const struct {
        int mesh;
        MeshPlacement expected;
    } cases[] = {{0, {0, 0, 0}},   {2, {0, 30, 0}},  {3, {5, 30, 0}},  {7, {1, 2, 3}},  {10, {301, 2, 3}},
                 {11, {1, 2, 10}}, {12, {1, 2, 10}}, {14, {1, -7, 3}}, {99, {1, -7, 3}}};
    for (const auto& c : cases) EXPECT_EQ(remap.GetMeshPlacement(c.mesh), c.expected) << c.mesh;
    // Fifteen entries, meshes 0 to 14, are filled whatever mesh number was asked for.
    EXPECT_EQ(world.scope.state().Placements.PlacementCount, 15);
    EXPECT_EQ(world.scope.state().Placements.Placements[14], (MeshPlacement{1, -7, 3}));
}

// The level only rises: a later call at the same level keeps the slot and mesh of the first call,
// and a lower level changes nothing.
TEST_F(SkinRemapTest, ChangeLevelKeepsTheFirstRaiserOfTheHighestLevel) {
    remap.Changes.assign(3, MeshChange{});
    remap.SetMeshChangeLevel(1, 2, 8, 4);
    // Level 1 after level 2 is below the stored level, so slot 8 and mesh 4 stay.
    remap.SetMeshChangeLevel(1, 1, 30, 5);
    // Same level 2 with slot 30 and mesh 5: the first raiser still holds the entry.
    remap.SetMeshChangeLevel(1, 2, 30, 5);
    EXPECT_EQ(remap.Changes[1].Level, 2);
    EXPECT_EQ(remap.Changes[1].SlotId, 8);
    EXPECT_EQ(remap.Changes[1].MeshNumber, 4);
}

// Swapping vertices 5 and 9 must also swap their normals or lights and rename every polygon corner
// that points at either index.
TEST_F(SkinRemapTest, SwapExchangesVerticesWithTheirNormalOrLightAndCorners) {
    WadMesh normals = MakeMesh(std::vector<WadVertex>(10, {1, 1, 1}));
    normals.Vertices[5] = {5, 5, 5};
    normals.Polygons = {WadPolygon{9, {3, 5, 7, 9}, 0, 0}, WadPolygon{8, {9, 5, 5, 9}, 0, 0}};
    // Polygon 0 has two affected corners and the triangle has three among its first three words,
    // which gives the five changed vertices named in the log.
    remap.SwapMeshVertices(normals, 5, 9);
    EXPECT_EQ(normals.Vertices[9], (WadVertex{5, 5, 5}));
    EXPECT_EQ(normals.Normals[9], (WadVertex{5, 0, -5}));
    EXPECT_EQ(normals.Polygons[0].Corners, (std::array<int16_t, 4>{3, 9, 7, 5}));
    // The fourth word of a triangle is no corner.
    EXPECT_EQ(normals.Polygons[1].Corners, (std::array<int16_t, 4>{5, 9, 9, 9}));
    // The detail log names the normal swap with the higher index first.
    EXPECT_NE(
        remap.Log.DetailLog.find("Swap NormalVertex: [9] <-> [5]\r\nChanged 5 vertices in Polygons()\r\n"),
        std::string::npos);

    WadMesh lights = MakeMesh(std::vector<WadVertex>(4, {0, 0, 0}), true);
    // A negative NormalCount marks the list as lights, so the light entries 0 and 3 trade places
    // rather than any normals.
    lights.NormalCount = -4;
    remap.SwapMeshVertices(lights, 0, 3);
    EXPECT_EQ(lights.Lights, (std::vector<int16_t>{1003, 1001, 1002, 1000}));
    EXPECT_NE(remap.Log.DetailLog.find("Swap LightVertex: [3] <-> [0]"), std::string::npos);

    // Refused whole: an index outside the mesh, or a normal list too short for it.
    WadMesh bare = MakeMesh(std::vector<WadVertex>(4, {0, 0, 0}));
    bare.NormalCount = 0;
    bare.Normals.clear();
    bare.Vertices[0] = {9, 9, 9};
    // With no normals the swap still moves the vertex itself: (9,9,9) moves from index 0 to index
    // 2.
    remap.SwapMeshVertices(bare, 0, 2); // no normals: vertices only
    EXPECT_EQ(bare.Vertices[2], (WadVertex{9, 9, 9}));
    const WadMesh before = normals;
    // The log is cleared so the check below sees only what the two refused swaps add.
    remap.Log = {};
    // Index 10 lies outside the ten vertices of this mesh.
    remap.SwapMeshVertices(normals, 2, 10);
    normals.NormalCount = 12;
    // Each refused call counts one error and writes no detail line, and the vertex list stays as
    // it was before both calls.
    remap.SwapMeshVertices(normals, 2, 11);
    EXPECT_EQ(normals.Vertices, before.Vertices);
    EXPECT_EQ(remap.Log.ErrorCount, 2);
    EXPECT_TRUE(remap.Log.DetailLog.empty());
}

// Errors and warnings are counted and listed in sections of their own before the detail log, whose
// lines keep the indent current when each was added.
TEST_F(SkinRemapTest, LogFileListsCountsErrorsWarningsThenDetails) {
    remap.ResetRemapLog();
    remap.AddLogLine("WARNING: w", kWarning);
    remap.IndentLog();
    remap.AddLogLine("detail");
    remap.OutdentLog();
    // The second outdent comes with no indent left; "top" is still expected without a tab.
    remap.OutdentLog();
    remap.AddLogLine("ERROR: e", kError);
    remap.AddLogLine("top");
    remap.Stats.HairRemapped = 3;
    remap.Stats.JointsElaborated = 12;
    // Both hair and joint statistics are printed even when zero; the two numbers set above appear
    // as Vertices Remapped and Vertices Elaborated.
    EXPECT_EQ(remap.ComposeLogFile(),
              "===================== STATISTICS AND MEXAGES =====================\r\n"
              "ERRORS = 1\r\nWARNINGS = 1\r\nHAIR:\r\n\tVertices Elaborated = 0\r\n\tVertices Aligned = 0\r\n"
              "\tVertices Remapped   = 3\r\n\tVertices Already Correct = 0\r\n"
              "\tVertices Already in Correct Order = 0\r\nJOINTS:\r\n\tVertices Elaborated =  12\r\n"
              "\tVertices Already Correct = 0\r\n\tVertices Matched = 0\r\n\tVertices Aligned = 0\r\n"
              "\tVertices Remapped = 0\r\n\r\nERROR: e\r\n\r\nWARNING: w\r\n\r\n"
              "===================== DETAILED LOG OF REMAPPING ================\r\n"
              "SKIN REMAPPING LOG\r\n\tdetail\r\ntop\r\n");
}

// Critical vertices outside the usable range move to the lowest free indices, while one already
// inside it keeps its place and blocks that index for the others.
TEST_F(SkinRemapTest, CriticalVerticesMoveToTheLowestFreeIndices) {
    // In the first case vertex 5 stays at 5 and vertices 150 and 160 take 0 and 1; with 266
    // vertices only ten of twelve find a place, so the last two get -1 and add two errors.
    const struct {
        int vertices;
        std::vector<int> criticals;
        std::vector<int> targets;
        int errors;
    } cases[] = {
        {200, {5, 150, 160}, {5, 0, 1}, 0},
        {129, {3, 128}, {3, 0}, 0},
        {266, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1}, 2},
    };
    for (const auto& c : cases) {
        std::vector<WadVertex> vertices;
        // Each vertex stores its own index in X, so the X found at a target proves which original
        // vertex landed there.
        for (int i = 0; i < c.vertices; ++i) vertices.push_back({int16_t(i), 0, 0});
        WadRecord wad = LooseWad({MakeMesh({{0, 0, 0}}), MakeMesh(vertices)});
        SkinRemapper r(wad, world.scope.state().ManualHair, world.scope.state().Placements);
        r.Changes.assign(2, {});
        CriticalVertexList list{8, "S", {}};
        for (int v : c.criticals) r.AddCriticalVertex(list, 1, v, 4);
        // The second argument is false in every call in this test.
        r.RemapCriticalVertices(list, false);
        for (size_t k = 0; k < c.criticals.size(); ++k) {
            EXPECT_EQ(list.Entries[0].CriticalVertices[k].Target, c.targets[k]) << c.vertices << " " << k;
            if (c.targets[k] >= 0) {
                EXPECT_EQ(wad.Meshes[1].Vertices[size_t(c.targets[k])].X, c.criticals[k]);
            }
        }
        // Moving vertices changes polygon corners, so mesh 1 is expected at change level 2 after
        // every case.
        EXPECT_EQ(r.Log.ErrorCount, c.errors);
        EXPECT_EQ(r.Changes[1].Level, 2);
    }
}

// With 266 vertices the list reports a valid range of 10, so criticals 100 to 109 take the ten
// free indices and 110 and 111 each add an error naming the vertex limit.
TEST_F(SkinRemapTest, NotEnoughFreeIndicesNamesTheVertexLimit) {
    std::vector<WadVertex> vertices(266, {0, 0, 0});
    WadRecord wad = LooseWad({MakeMesh({{0, 0, 0}}), MakeMesh(vertices)});
    SkinRemapper r(wad, world.scope.state().ManualHair, world.scope.state().Placements);
    r.Changes.assign(2, {});
    CriticalVertexList list{8, "S", {}};
    for (int v = 100; v < 112; ++v) r.AddCriticalVertex(list, 1, v, 4);
    EXPECT_EQ(list.Entries[0].ValidRange, 10);
    r.RemapCriticalVertices(list, false);
    EXPECT_EQ(r.Log.ErrorCount, 2);
    EXPECT_NE(r.Log.ErrorLines.find("ERROR trying to remap CriticalVertex[110] of S4 of LARA_SKIN SLOT: "),
              std::string::npos);
    // The message names a 256-vertex limit; the ten remapped joints are counted in the statistics.
    EXPECT_NE(r.Log.ErrorLines.find("lower than 256 vertices\r\n"), std::string::npos);
    EXPECT_EQ(r.Stats.JointsRemapped, 10);
}

// The returned value is the sum of the axis distances, 21 for (7,7,7), and a vertex counts only if
// each axis distance is below the tolerance: (8,0,0) fails at tolerance 8 and returns 1000 with -1
// for mesh and vertex.
TEST_F(SkinRemapTest, NearestSkinVertexKeepsToleranceAndTies) {
    // Skin mesh 1 and 2 around the joint vertex at the origin.
    const struct {
        int tolerance;
        std::vector<WadVertex> first, second;
        int mesh, vertex, sum;
    } cases[] = {
        {8, {{7, 7, 7}}, {}, 1, 0, 21},
        {8, {{8, 0, 0}}, {}, -1, -1, 1000},
        {48, {{47, 47, 47}, {40, 0, 0}}, {}, 1, 1, 40},
        {8, {{0, 3, 0}, {3, 0, 0}}, {{0, 0, 3}}, 1, 0, 3}, // a tie: earlier mesh, lower index
        {8, {{0, 4, 0}}, {{0, 0, 3}, {3, 0, 0}}, 2, 0, 3},
    };
    for (const auto& c : cases) {
        WadRecord wad = LooseWad({MakeMesh({{0, 0, 0}}), MakeMesh(c.first), MakeMesh(c.second)});
        SkinRemapper r(wad, world.scope.state().ManualHair, world.scope.state().Placements);
        // LinkedOrdinals name loose-wad meshes 1 and 2, which is why the expected MeshOrdinal is 1
        // or 2.
        r.Options.Tolerance = c.tolerance;
        r.Context.LinkedMeshes = {5, 6};
        r.Context.LinkedOrdinals = {1, 2};
        r.Context.LinkedOffsets = {{}, {}};
        VertexMatch query{}, result{};
        result.Vertex = -1;
        result.MeshOrdinal = -1;
        // The query is the origin, the joint vertex each case is measured from.
        EXPECT_EQ(r.FindNearestSkinVertex(query, result), c.sum);
        EXPECT_EQ(result.MeshOrdinal, c.mesh);
        EXPECT_EQ(result.Vertex, c.vertex);
    }
}

TEST_F(SkinRemapTest, CompetingJointVerticesShareOutTheSkinVertices) {
    // Joint vertices 0 (at 2,0,0) and 1 (at 1,0,0) both nearest to skin vertex 0 (at 0,0,0): the
    // closer one takes it, the other gets skin vertex 1 (at 5,0,0) in the next pass.
    CharacterWad wad;
    Load(wad);
    WadRecord& w = Wad();
    const int32_t skin1 = OwnMeshOrdinal(w, 0, 1), joint1 = OwnMeshOrdinal(w, 1, 1);
    w.Meshes[size_t(skin1)].Vertices = {{0, 0, 0}, {5, 0, 0}};
    // Skin mesh 0 gets three vertices at 3000 so none of them falls within tolerance of the joint
    // vertices.
    w.Meshes[size_t(OwnMeshOrdinal(w, 0, 0))].Vertices.resize(3, {3000, 3000, 3000});
    w.Meshes[size_t(joint1)].Vertices = {{2, 0, 0}, {1, 0, 0}};
    remap.Options.Tolerance = 8;
    // A change entry is needed for every mesh before a stage can record change levels.
    remap.Changes.assign(w.Meshes.size(), {});
    remap.Context.CurrentSlotId = 8;
    remap.Context.LinkedMeshes = {0, 1};
    // The two matches are returned; joint vertex 1 is 1 unit from skin vertex 0 and 2 units for
    // joint vertex 0, so vertex 1 wins, and joint vertex 0 takes skin vertex 1 at 3 units.
    EXPECT_EQ(remap.AnalyseJointMesh(9, 1), 2);
    ASSERT_EQ(remap.Context.JointMatches.size(), 2u);
    EXPECT_EQ(remap.Context.JointMatches[0].JointVertex, 1);
    EXPECT_EQ(remap.Context.JointMatches[0].SkinVertex, 0);
    EXPECT_EQ(remap.Context.JointMatches[1].JointVertex, 0);
    EXPECT_EQ(remap.Context.JointMatches[1].SkinVertex, 1);
    // Both aligned onto their joint vertices; too few matches is an error.
    EXPECT_EQ(w.Meshes[size_t(skin1)].Vertices, (std::vector<WadVertex>{{1, 0, 0}, {2, 0, 0}}));
    // Skin vertex 1 at (5,0,0) moves by -3 onto joint vertex 0 at (2,0,0), and skin vertex 0 onto
    // (1,0,0), giving two aligned vertices.
    EXPECT_EQ(remap.Stats.JointsAligned, 2);
    EXPECT_EQ(remap.Log.ErrorCount, 1);
    EXPECT_NE(remap.Log.DetailLog.find("Align Vertex[1] of S1 adding offsets: {-3, 0, 0}\r\n"),
              std::string::npos);
}

// The set lookup and the linear scan of used vertices must give identical logs and vertex lists on
// six rounds of random meshes.
TEST_F(SkinRemapTest, SetLookupMatchesThePlainScanOnRandomMeshes) {
    // A fixed seed keeps the random meshes the same from run to run.
    std::mt19937 random(27);
    for (int round = 0; round < 6; ++round) {
        std::uniform_int_distribution<int> coordinate(-30, 30);
        auto mesh = [&](int count) {
            std::vector<WadVertex> v;
            for (int i = 0; i < count; ++i)
                v.push_back(
                    {int16_t(coordinate(random)), int16_t(coordinate(random)), int16_t(coordinate(random))});
            return MakeMesh(v);
        };
        const WadMesh joint = mesh(40), skinA = mesh(150), skinB = mesh(60);
        std::string logs[2];
        std::vector<std::vector<WadVertex>> results[2];
        for (int linear = 0; linear < 2; ++linear) {
            CharacterWad wad;
            Load(wad);
            WadRecord& w = Wad();
            w.Meshes[size_t(OwnMeshOrdinal(w, 1, 4))] = joint;
            w.Meshes[size_t(OwnMeshOrdinal(w, 0, 0))] = skinA;
            w.Meshes[size_t(OwnMeshOrdinal(w, 0, 4))] = skinB;
            // The same meshes are analysed once with each lookup; the fresh Load per pass undoes
            // the first pass's changes.
            remap.LinearUsedScan = linear == 1;
            remap.ResetRemapLog();
            remap.Options.Tolerance = 12;
            remap.Changes.assign(w.Meshes.size(), {});
            remap.SkinCriticals = {8, "S", {}};
            remap.Context.CurrentSlotId = 8;
            remap.Context.LinkedMeshes = {0, 4};
            remap.AnalyseJointMesh(9, 4);
            logs[linear] = remap.Log.DetailLog;
            results[linear] = {w.Meshes[size_t(OwnMeshOrdinal(w, 0, 0))].Vertices,
                               w.Meshes[size_t(OwnMeshOrdinal(w, 0, 4))].Vertices};
        }
        // Equal detail logs mean both lookups matched, aligned and swapped in the same order, not
        // only to the same end.
        EXPECT_EQ(logs[0], logs[1]);
        EXPECT_EQ(results[0], results[1]);
        EXPECT_NE(logs[0].find("MATCHES with S"), std::string::npos);
    }
}

// A head vertex matches the standard place of hair vertex 37 when the axis distances add up to
// less than 8: sum 7 matches and sum 8 does not.
TEST_F(SkinRemapTest, HairHoleToleranceAlignmentAndManualPairs) {
    // Vertex 41 of the head lies beside the standard place of vertex 37 (11, -247, -36).
    const struct {
        WadVertex at;
        bool align;
        bool matched;
        WadVertex after; // what lands at index 37
    } cases[] = {
        {{14, -245, -34}, false, true, {14, -245, -34}}, // 3, 2, 2 away: sum 7
        {{14, -244, -34}, false, false, {}},             // 3, 3, 2 away: sum 8
        {{13, -245, -35}, true, true, {11, -247, -36}},  // aligned first, then swapped
    };
    // Each case reloads the wad, so the head vertex edited in one case never leaks into the next.
    for (const auto& c : cases) {
        Load();
        WadMesh& head = Wad().Meshes[size_t(OwnMeshOrdinal(Wad(), 0, 14))];
        head.Vertices[41] = c.at;
        remap.Options = StandardOptions();
        remap.Options.AlignHair = c.align;
        remap.Changes.assign(Wad().Meshes.size(), {});
        remap.ResetRemapLog();
        remap.Stats = {};
        remap.RemapHairHole();
        // An unmatched vertex 37 shows up as an error line naming it.
        EXPECT_EQ(remap.Log.ErrorLines.find("vertex[37]") == std::string::npos, c.matched);
        if (c.matched) {
            EXPECT_EQ(head.Vertices[37], c.after);
            EXPECT_EQ(remap.Stats.HairAligned, c.align ? 1 : 0);
        }
    }
    // Manual pairs: the targets become the chosen head vertices, which match themselves.
    Load();
    // The manual hair settings live in the shared state the remapper was built with, so the pairs
    // set here reach RemapHairHole.
    ManualHairSettings& hair = world.scope.state().ManualHair;
    hair = {};
    hair.ManualHairSet = true;
    hair.PairCount = 4;
    hair.HairPairs[0] = {37, 20};
    hair.HairPairs[1] = {38, 21};
    hair.HairPairs[2] = {39, 5};
    hair.HairPairs[3] = {40, 99}; // no such head vertex: the standard place is searched
    WadMesh& head = Wad().Meshes[size_t(OwnMeshOrdinal(Wad(), 0, 14))];
    const std::vector<WadVertex> before = head.Vertices;
    remap.Options = StandardOptions();
    remap.Changes.assign(Wad().Meshes.size(), {});
    remap.ResetRemapLog();
    remap.RemapHairHole();
    EXPECT_EQ(head.Vertices[37], before[20]);
    EXPECT_EQ(head.Vertices[38], before[21]);
    EXPECT_EQ(head.Vertices[39], before[5]);
    // Pair 40's head vertex 99 does not exist, and the expectation puts head vertex 44 at index 40
    // after the standard place is searched.
    EXPECT_EQ(head.Vertices[40], before[44]);
    // One error is expected in this manual run.
    EXPECT_EQ(remap.Log.ErrorCount, 1);
}

// The young hair type changes the labels logged for the hair search and reorders the hair meshes'
// rings.
TEST_F(SkinRemapTest, YoungHairLabelsAndHairMeshRings) {
    Load();
    remap.Options = StandardOptions();
    remap.Options.HairTypeIndex = 1;
    remap.Options.HairTypeText = "Young";
    remap.Changes.assign(Wad().Meshes.size(), {});
    remap.RemapHairHole();
    // The character 13 places after each "Looking for H" is the label that follows it.
    std::string labels;
    for (size_t at = remap.Log.DetailLog.find("Looking for H"); at != std::string::npos;
         at = remap.Log.DetailLog.find("Looking for H", at + 1))
        labels += remap.Log.DetailLog[at + 13];
    EXPECT_EQ(labels, "'()*+,-.");
    // Every ring vertex ends at the index of its pattern; the last mesh has four.
    for (int i = 0; i < 6; ++i) {
        // Slot index 3 holds the hair meshes; five have eight ring vertices and the sixth has
        // four.
        const WadMesh& ring = Wad().Meshes[size_t(OwnMeshOrdinal(Wad(), 3, i))];
        for (int p = 0; p < (i == 5 ? 4 : 8); ++p)
            EXPECT_TRUE(FitsHairPattern(ring.Vertices[size_t(p)], p)) << i << p;
    }
    // 22 is four remapped vertices in each of five meshes plus two in the last one.
    EXPECT_EQ(remap.Stats.HairRemapped, 5 * 4 + 2);
    EXPECT_EQ(remap.Stats.HairAlreadyInOrder, 5 * 4 + 2);
}

// A user vertex moves onto a standard vertex's index when its axis distances add to at most three:
// (1,1,1) is 1+1+1 = 3 from (0,0,0) and moves; (102,1,1) is 2+1+1 = 4 from (100,0,0) and stays.
TEST_F(SkinRemapTest, SwapSlotMovesVerticesWithinThreeUnits) {
    // Slot 17's head follows the scream head of slot 10: its vertex 2 lies at 3 units from the
    // standard vertex 0, its vertex 3 at 4 units from the standard vertex 1.
    Load();
    WadRecord& w = Wad();
    WadMesh& standard = w.Meshes[size_t(OwnMeshOrdinal(w, 2, 14))];
    WadMesh& user = w.Meshes[size_t(OwnMeshOrdinal(w, 4, 14))];
    // The standard head keeps only two vertices, so only indices 0 and 1 can be targets.
    standard.Vertices.resize(2);
    standard.Vertices[0] = {0, 0, 0};
    standard.Vertices[1] = {100, 0, 0};
    // Filler at 3000 keeps every other user vertex far from both standard ones.
    user.Vertices.assign(45, {3000, 3000, 3000});
    user.Vertices[2] = {1, 1, 1};
    user.Vertices[3] = {102, 1, 1};
    remap.Options = StandardOptions();
    remap.Changes.assign(w.Meshes.size(), {});
    // Slot 17 is remapped to follow slot 10, the scream head.
    remap.RemapSwapSlot(10, 17);
    EXPECT_EQ(user.Vertices[0], (WadVertex{1, 1, 1}));
    EXPECT_EQ(user.Vertices[3], (WadVertex{102, 1, 1}));
    EXPECT_NE(remap.Log.DetailLog.find("Move Vertex[2] in Vertex[0] position"), std::string::npos);
    // Some mesh of the user slot is reported missing during the same remap.
    EXPECT_NE(remap.Log.DetailLog.find("MISSING Mesh S0"), std::string::npos);
}

// A ticked swap joint box with no slot chosen costs exactly one error line but does not stop the
// run.
TEST_F(SkinRemapTest, SwapSlotPairsFollowTheChosenSlots) {
    // The swap joint box ticked without a slot: an error, and the scream slot chosen elsewhere is
    // still remapped after the standard one.
    const std::string file = Load();
    RemapOptions options = StandardOptions();
    options.DebugMode = true;
    options.RemapSwapJoint = true;
    // Moveable 4 is not the standard scream slot 2, so a swap slot remap is expected after the
    // standard one.
    options.ScreamMoveable = 4;
    remap.Run(options, file);
    EXPECT_EQ(remap.Log.ErrorLines,
              "ERROR: it has not been selected the slot for Lara_skin_joint to remap\r\n");
    EXPECT_NE(remap.Log.DetailLog.find("REMAPPING SWAP SLOTS ====="), std::string::npos);
    EXPECT_NE(
        remap.Log.DetailLog.find("============== REMAP LARA_HEAD_X SLOT IN ACCORDING WITH LARA_SCREAM SLOT"),
        std::string::npos);
}

// A full run makes one backup of the original bytes, rewrites only changed mesh lists, and a rerun
// on the written wad finds nothing to do.
TEST_F(SkinRemapTest, RunRewritesOnlyTheChangedListsAfterABackup) {
    const std::string file = Load();
    // The original bytes are kept to check the backup and to restore the wad for the third run.
    const std::string before = ReadWholeFile(file);
    const WadRecord loaded = Wad();
    RemapOptions options = StandardOptions();
    const RemapOutcome outcome = remap.Run(options, file);
    EXPECT_TRUE(outcome.Written);
    // The first free backup name is lara_OLD_1.wad beside the wad.
    EXPECT_EQ(outcome.BackupPath, world.wads + "/lara_OLD_1.wad");
    EXPECT_EQ(ReadWholeFile(outcome.BackupPath), before);
    EXPECT_EQ(remap.Log.ErrorCount, 0) << remap.Log.ErrorLines;
    EXPECT_EQ(world.ui.Messages().back(), GetUiText(245));
    // The skin, joint and scream slots are the standard ones: no swap slot to remap.
    EXPECT_EQ(remap.Log.DetailLog.find("REMAPPING SWAP SLOTS"), std::string::npos);

    // Every changed byte lies in a list of a changed mesh, and the file reads back as the model.
    const std::string after = ReadWholeFile(file);
    // The rewrite never changes the file's length, so bytes can be compared one by one.
    ASSERT_EQ(after.size(), before.size());
    for (size_t at = 0; at < after.size(); ++at) {
        if (after[at] == before[at]) continue;
        bool inList = false;
        for (size_t m = 0; m < loaded.Meshes.size() && !inList; ++m) {
            const WadMesh& mesh = loaded.Meshes[m];
            // Meshes at level 0 were not changed, so none of their bytes may differ.
            if (remap.Changes[m].Level == 0) continue;
            auto in = [&](int32_t offset, size_t bytes) {
                return at >= size_t(offset) && at < size_t(offset) + bytes;
            };
            // Each vertex and normal takes 6 bytes and each light 2; polygon bytes, 14 each, may
            // change only at level 2, where corners were renumbered.
            inList = in(mesh.VerticesOffset, 6 * mesh.Vertices.size()) ||
                     in(mesh.NormalsOffset, 6 * mesh.Normals.size() + 2 * mesh.Lights.size()) ||
                     (remap.Changes[m].Level == 2 && in(mesh.PolygonsOffset, 14 * mesh.Polygons.size()));
        }
        ASSERT_TRUE(inList) << "byte " << at;
    }
    // Reading the written file back must give exactly the meshes the remapper holds in memory.
    WadRecord reread;
    std::string again = file;
    ASSERT_TRUE(ReadWadMeshes(again, reread));
    EXPECT_EQ(reread.Meshes, Wad().Meshes);
    // The skin's mesh 0 holds the coupled vertices at the lowest indices now.
    EXPECT_EQ(remap.Stats.JointsRemapped, 15);
    // Four head hair vertices are remapped before the 22 ring vertices of the young-hair test.
    EXPECT_EQ(remap.Stats.HairRemapped, 4 + 5 * 4 + 2);

    // A second run after loading again finds nothing to change: it writes nothing and keeps no copy.
    std::string chosen = file;
    // The written wad is loaded again so the second run starts from what was written.
    ASSERT_TRUE(ReadWadMeshes(chosen, Wad()));
    RemapOptions second = StandardOptions();
    const RemapOutcome unchanged = remap.Run(second, file);
    // Nothing changed, so no write, an empty backup path and no lara_OLD_2.wad.
    EXPECT_FALSE(unchanged.Written);
    EXPECT_EQ(unchanged.BackupPath, "");
    EXPECT_FALSE(FileExists(world.wads + "/lara_OLD_2.wad"));
    EXPECT_EQ(ReadWholeFile(file), after);

    // A run that writes again, on the wad as it was, takes the next backup number.
    ASSERT_TRUE(platform::WriteFileAtomic(file, before));
    ASSERT_TRUE(ReadWadMeshes(chosen, Wad()));
    RemapOptions third = StandardOptions();
    const RemapOutcome rewritten = remap.Run(third, file);
    EXPECT_TRUE(rewritten.Written);
    // lara_OLD_1.wad is still present, so the next backup takes number 2 and again holds the
    // original bytes.
    EXPECT_EQ(rewritten.BackupPath, world.wads + "/lara_OLD_2.wad");
    EXPECT_EQ(ReadWholeFile(rewritten.BackupPath), before);
}

// The write-back meets another program's save of the wad. Stopped at its wait, the run says so and
// leaves the wad as it was, with no backup beside it; let run (whether that save lands before the
// write-back or during its wait), it writes after a backup of what that save left. A wad of two
// names is written into: where another program reads it then, the write waits after the backup was
// made, and a stop there says that the wad is as it was and names the backup, which stays.
TEST_F(SkinRemapTest, AWriteBackStoppedAtItsWaitSaysSoAndKeepsNoBackup) {
    // Both answers to the wait prompt run on a freshly loaded wad, and another program's save
    // changes only the last byte.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let run");
        const std::string file = Load();
        std::string theirs = ReadWholeFile(file);
        theirs.back() = char(theirs.back() ^ 0x55); // a byte no mesh list holds
        // The fake UI answers the wait with the one queued answer; waits are cleared so the count
        // below covers this run only.
        world.ui.waits.clear();
        world.ui.waitAnswers = {stop ? platform::FakeUi::WaitAnswer::Stop
                                     : platform::FakeUi::WaitAnswer::LetRun};
        RemapOptions options = StandardOptions();
        RemapOutcome outcome;
        {
            // The other program's save is held open for the whole run and has landed by the end of
            // the block.
            testing_support::OtherProgramSave other(file, theirs);
            ASSERT_TRUE(other.Holds());
            // Left to run, that save goes on after 200 ms, during or before the write-back's wait.
            if (!stop) other.GoOnAfter(std::chrono::milliseconds(200));
            outcome = remap.Run(options, file);
            EXPECT_TRUE(other.Landed());
        }
        // Stopping means no write and a stopped outcome; letting run means a write.
        EXPECT_EQ(outcome.Written, !stop);
        EXPECT_EQ(outcome.Stopped, stop);
        if (stop) {
            // On a stop there is one wait, the wad holds the other program's bytes, and no backup
            // is left.
            EXPECT_EQ(world.ui.waits.size(), 1u);
            EXPECT_EQ(ReadWholeFile(file), theirs);
            EXPECT_EQ(outcome.BackupPath, "");
            EXPECT_FALSE(FileExists(world.wads + "/lara_OLD_1.wad"));
            EXPECT_EQ(world.ui.Messages().back(), GetUiText(833));
            EXPECT_NE(remap.Log.DetailLog.find("the save was stopped"), std::string::npos)
                << remap.Log.DetailLog;
        } else {
            // Let run, the backup holds what the other save left, and the write-back then changes
            // the file again.
            EXPECT_EQ(outcome.BackupPath, world.wads + "/lara_OLD_1.wad");
            EXPECT_EQ(ReadWholeFile(outcome.BackupPath), theirs);
            EXPECT_NE(ReadWholeFile(file), theirs);
            EXPECT_EQ(world.ui.Messages().back(), GetUiText(245));
        }
        EXPECT_EQ(remap.Log.ErrorCount, 0) << remap.Log.ErrorLines;
        // Removing the backup lets the next pass expect lara_OLD_1.wad again.
        RemoveFile(world.wads + "/lara_OLD_1.wad");
    }

    // The wad with a second name, which another program holds open to read it.
    const std::string file = Load();
    // A hard link gives the same file a second name; the reader opens it only through that name.
    const std::string second = world.wads + "/lara_too.wad";
    ASSERT_EQ(link(file.c_str(), second.c_str()), 0);
    const std::string before = ReadWholeFile(file);
    // One pipe tells the parent whether the child could open the wad; the other keeps the child
    // holding it until the run ends.
    int inside[2], release[2];
    ASSERT_EQ(pipe(inside), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t reader = fork();
    // The child opens the second name, reports success as 1, and blocks on the release pipe.
    if (reader == 0) {
        const int fd = platform::OpenToRead(second);
        char c = fd >= 0 ? 1 : 0;
        (void)write(inside[1], &c, 1);
        (void)read(release[0], &c, 1);
        // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent.
        _exit(fd >= 0 ? 0 : 1);
    }
    char c = 0;
    // Blocking here makes sure the wad is held open for reading before the run starts.
    ASSERT_EQ(read(inside[0], &c, 1), 1);
    ASSERT_EQ(c, 1) << "the other program could not open the wad";
    world.ui.shown.clear();
    world.ui.waits.clear();
    // The single wait that comes after the backup is answered with a stop.
    world.ui.waitAnswers = {platform::FakeUi::WaitAnswer::Stop};
    RemapOptions options = StandardOptions();
    // The release write after this call lets the child close the wad and exit.
    const RemapOutcome outcome = remap.Run(options, file);
    (void)write(release[1], &c, 1);
    int status = 0;
    // The child is reaped before its pipes are closed.
    EXPECT_EQ(waitpid(reader, &status, 0), reader);
    for (int fd : {inside[0], inside[1], release[0], release[1]}) close(fd);
    EXPECT_EQ(world.ui.waits.size(), 1u);
    EXPECT_FALSE(outcome.Written);
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(ReadWholeFile(file), before);
    // Stopped after the backup, the run keeps it and names it in the message and the log.
    EXPECT_EQ(outcome.BackupPath, world.wads + "/lara_OLD_1.wad");
    EXPECT_EQ(ReadWholeFile(outcome.BackupPath), before);
    EXPECT_EQ(
        world.ui.Messages().back(),
        "Remapping stopped: the wad file is as it was. The copy of it made just before its write is kept "
        "as " +
            outcome.BackupPath + ". Press Show Log to read the log; load the wad again to remap it.");
    EXPECT_NE(remap.Log.DetailLog.find("another program was reading it"), std::string::npos)
        << remap.Log.DetailLog;
    EXPECT_NE(remap.Log.DetailLog.find("The backup copy is " + outcome.BackupPath), std::string::npos)
        << remap.Log.DetailLog;
    EXPECT_EQ(remap.Log.ErrorCount, 0) << remap.Log.ErrorLines;
    RemoveFile(second);
    RemoveFile(outcome.BackupPath);
}

// Diagnostic mode, a failed backup, a wad changed since loading and a read-only wad each end the
// run without touching the file.
TEST_F(SkinRemapTest, DiagnosticModeFailedBackupChangedAndReadOnlyFileWriteNothing) {
    const struct {
        const char* name;
        bool debug;
        bool blockBackup;
        bool changeFile;
        bool readOnly;
    } cases[] = {{"diagnostic", true, false, false, false},
                 {"backup", false, true, false, false},
                 {"changed", false, false, true, false},
                 {"read-only", false, false, false, true}};
    // Each case reloads the wad so the fixture's state matches the file before it is altered.
    for (const auto& c : cases) {
        const std::string file = Load();
        // A read-only wad is refused before its backup is made: nothing is left beside it.
        if (c.readOnly) {
            // Mode 0444 makes the wad read-only; it is restored at the end of the case.
            ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        }
        // A folder in the way of the backup's free name makes the copy fail.
        if (c.blockBackup) {
            ASSERT_TRUE(MakeFolder(world.wads + "/lara_OLD_1.wad")) << c.name;
        }
        std::string bytes = ReadWholeFile(file);
        if (c.changeFile) {
            // Flipping the low bit of the word just before mesh 1's vertex list makes the file
            // differ from what was loaded.
            bytes[size_t(Wad().Meshes[1].VerticesOffset - 2)] ^= 1; // another vertex count
            ASSERT_TRUE(platform::WriteFileAtomic(file, bytes));
        }
        RemapOptions options = StandardOptions();
        options.DebugMode = c.debug;
        const RemapOutcome outcome = remap.Run(options, file);
        EXPECT_FALSE(outcome.Written) << c.name;
        EXPECT_EQ(ReadWholeFile(file), bytes) << c.name;
        // Diagnostic mode is the one case with no error; each of the others adds exactly one.
        EXPECT_EQ(remap.Log.ErrorCount, c.debug ? 0 : 1) << c.name << remap.Log.ErrorLines;
        if (c.debug || c.readOnly) {
            EXPECT_FALSE(FileExists(world.wads + "/lara_OLD_1.wad")) << c.name;
        }
        // A wad changed since it was loaded is not written: no copy of it is kept either.
        if (c.changeFile) {
            EXPECT_FALSE(FileExists(world.wads + "/lara_OLD_1.wad"));
            EXPECT_EQ(remap.Log.ErrorLines.find("The backup copy is "), std::string::npos);
        }
        if (c.readOnly) {
            EXPECT_NE(remap.Log.ErrorLines.find(platform::ReadOnlyRefusal(file)), std::string::npos)
                << remap.Log.ErrorLines;
            EXPECT_EQ(remap.Log.ErrorLines.find("The backup copy is "), std::string::npos);
            // Write permission is restored so the next case's Load can rewrite the file.
            chmod(file.c_str(), 0644);
        }
        // Either a backup file or the blocking folder may be left; both removals run so the next
        // case starts clean.
        RemoveFile(world.wads + "/lara_OLD_1.wad");
        RemoveFolder(world.wads + "/lara_OLD_1.wad");
    }
}

// Each case must stop before any mesh changes, with one error, no backup and the UI text 247.
TEST_F(SkinRemapTest, MissingSkeletonOrSlotsStopBeforeAnyChange) {
    // Renumbering slot 8 or 9 to object 25 removes the skin or joints slot; 55 tree words instead
    // of 56 leaves the fourteenth four-word record incomplete.
    const struct {
        const char* name;
        int dropSlot;
        size_t treeWords;
    } cases[] = {{"no skin", 8, 56}, {"no joints", 9, 56}, {"short tree", -1, 55}};
    for (const auto& c : cases) {
        CharacterWad wad;
        for (auto& m : wad.b.Moveables)
            if (m.ObjectId == c.dropSlot) m.ObjectId = 25;
        // The full tree of 56 words is kept in the first two cases.
        wad.b.MeshTreeWords.resize(c.treeWords);
        const std::string file = world.WriteWad("lara.wad", wad.b);
        std::string chosen = file;
        ASSERT_TRUE(ReadWadMeshes(chosen, Wad()));
        const WadRecord before = Wad();
        RemapOptions options = StandardOptions();
        remap.Run(options, file);
        // The in-memory meshes are compared with a copy taken before the run.
        EXPECT_EQ(Wad().Meshes, before.Meshes) << c.name;
        EXPECT_EQ(remap.Log.ErrorCount, 1) << c.name;
        EXPECT_FALSE(FileExists(world.wads + "/lara_OLD_1.wad")) << c.name;
        EXPECT_EQ(world.ui.Messages().back(), GetUiText(247));
    }
}

// Report lines are built from the loaded wad: mesh numbers per slot, placements and vertex views.
TEST_F(SkinRemapTest, ReportsAndVertexViewLines) {
    CharacterWad wad;
    Load(wad);
    WadRecord& w = Wad();
    w.WadPath = "/x/lara.wad";
    // Slot 9's first meshes with the ordinals 5, 0, 6, 6, at moveable index 1: S1 is a dummy all
    // the same; only in object slot 1 (wherever it stands in the list) is mesh S1 a real one.
    const int16_t at = w.Moveables[1].MeshPointerIndex;
    ASSERT_EQ(w.Moveables[1].ObjectId, 9);
    w.Moveables[1].NumMeshes = 4;
    w.MeshPointers[size_t(at)] = 5;
    w.MeshPointers[size_t(at + 1)] = 0;
    w.MeshPointers[size_t(at + 2)] = 6;
    w.MeshPointers[size_t(at + 3)] = 6;
    const std::string rule(45, '-');
    // Pointer 0 is listed as DUMMY MESH here because the moveable's object id is 9, not 1.
    EXPECT_EQ(MeshNumbersReport(w, 1), "WAD : lara.wad\r\nSLOT: LARA_SKIN_JOINTS\r\n" + rule +
                                           "\r\nS0 mesh = 5 (StrPix index)\r\nS1 mesh = DUMMY MESH\r\n"
                                           "S2 mesh = 6 (StrPix index)\r\nS3 mesh = 6 (StrPix index)\r\n" +
                                           rule + "\r\n");
    // Lines for one moveable, keeping only their texts.
    const auto lineTexts = [&w](int32_t moveable) {
        std::vector<std::string> texts;
        for (const MeshLine& line : OwnMeshLines(w, moveable)) texts.push_back(line.Text);
        return texts;
    };
    EXPECT_EQ(lineTexts(1), (std::vector<std::string>{"S0", "S2", "S3"}));
    // After the swap the moveable at index 2 gets object id 1, where pointer 0 is a real mesh
    // whatever its list position.
    std::swap(w.Moveables[1], w.Moveables[2]);
    w.Moveables[2].ObjectId = 1;
    // Now S1 shows its mesh number and also appears among the mesh lines.
    EXPECT_NE(MeshNumbersReport(w, 2).find("S1 mesh = 0 (StrPix index)\r\n"), std::string::npos);
    EXPECT_EQ(lineTexts(2), (std::vector<std::string>{"S0", "S1", "S2", "S3"}));
    w.Moveables[2].ObjectId = 9;
    // The report's file name joins the slot name and the wad's base name.
    EXPECT_EQ(MeshNumbersReportName(w, 2), "StrPix_Indices_LARA_SKIN_JOINTS_lara.txt");

    MeshPlacementTable table;
    // The expected lines print y with its sign flipped: -25 shows as 25 and 5 as -5.
    table.Placements[3] = {10, -25, 0};
    table.Placements[12] = {-1000, 5, 12345};
    const std::string report = PlacementReport(table);
    EXPECT_NE(report.find("\r\nS3 and J3 meshes:   x=  10    y=  25    z=   0\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nS12 and J12 meshes: x=-1000    y=  -5    z=12345\r\n"), std::string::npos);

    const std::vector<WadVertex> vertices = {{0, 5, 0}, {0, -20, 0}, {0, 12, 0}, {0, 0, 0},
                                             {0, 0, 0}, {0, 0, 0},   {0, 0, 0},  {-3, 120, 45}};
    // With the second argument true the view is sorted; in these expectations Y is shown negated
    // when the fifth argument is true, so sorting gives 2, 0, 1 for Y 5, -20, 12, and ascending 1,
    // 0, 2 when it is false.
    const VertexView sorted =
        BuildVertexView({vertices.begin(), vertices.begin() + 3}, true, {}, false, true, false);
    EXPECT_EQ(sorted.Order, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(BuildVertexView({vertices.begin(), vertices.begin() + 3}, true, {}, false, false, false).Order,
              (std::vector<int32_t>{1, 0, 2}));
    // Unsorted, the lines keep the list order and show Y as -120 for 120.
    const VertexView shown = BuildVertexView(vertices, false, {}, false, true, false);
    // The min and max lines are taken over the values as shown: y1 = -120 and y2 = 20 from the
    // stored -20.
    EXPECT_EQ(shown.Lines[7], "[  7] X=  -3     Y=-120     Z=  45");
    EXPECT_EQ(shown.MinLine, "x1=   -3    y1= -120    z1=    0");
    EXPECT_EQ(shown.MaxLine, "x2=    0    y2=   20    z2=   45");
    // The fourth argument applies the placement; vertex (1,2,3) with placement (40000,0,-1) is
    // expected as X=-40001, Y=2, Z=2.
    const VertexView placed =
        BuildVertexView({{1, 2, 3}}, false, MeshPlacement{40000, 0, -1}, true, false, false);
    EXPECT_EQ(placed.Lines[0], "[  0] X=-40001     Y=   2     Z=   2");
    EXPECT_EQ(VertexListFile(placed, "S14", "LARA_SKIN"),
              "Vertices of S14 mesh of LARA_SKIN\r\n" + std::string(64, '-') + "\r\n" + placed.Lines[0] +
                  "\r\n" + std::string(64, '-') + "\r\nMIN: " + placed.MinLine +
                  "\r\nMAX: " + placed.MaxLine + "\r\n");
}

// Expected use counts fit one per triangle corner and two per quad corner: vertex 2 in both quads
// gives 4, vertex 0 in one quad gives 2.
TEST_F(SkinRemapTest, VertexUsesAndEdgeVertices) {
    WadMesh twoQuads = MakeMesh(std::vector<WadVertex>(6, {0, 0, 0}));
    twoQuads.Polygons = {WadPolygon{9, {0, 1, 2, 3}, 0, 0}, WadPolygon{9, {2, 3, 4, 5}, 0, 0}};
    EXPECT_EQ(CountVertexUses(twoQuads, 2), 4);
    EXPECT_EQ(CountVertexUses(twoQuads, 0), 2);
    // Every vertex of two quads sharing one edge is reported as an edge vertex.
    EXPECT_EQ(FindEdgeVertices(twoQuads), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    WadMesh fan = MakeMesh(std::vector<WadVertex>(8, {0, 0, 0}));
    fan.Polygons.clear();
    for (int k = 1; k <= 6; ++k)
        fan.Polygons.push_back(WadPolygon{8, {0, int16_t(k), int16_t(k % 6 + 1), 0}, 0, 0});
    // Vertex 7 in this triangle's fourth word is not counted as a use.
    fan.Polygons[5].Corners[3] = 7; // the fourth word of a triangle is not a corner
    // Vertex 0 is a corner of all six triangles of the fan.
    EXPECT_EQ(CountVertexUses(fan, 0), 6);
    WadMesh mixed = fan;
    mixed.Polygons.resize(3);
    mixed.Polygons.push_back(WadPolygon{9, {1, 2, 3, 0}, 0, 0});
    // Three triangles plus one quad give 3 + 2 = 5 uses of vertex 0.
    EXPECT_EQ(CountVertexUses(mixed, 0), 5);
    // In the closed fan vertex 1 comes first among the edge vertices; once the fan is opened and a
    // quad added, vertex 0 is first.
    EXPECT_EQ(FindEdgeVertices(fan).front(), 1);
    EXPECT_EQ(FindEdgeVertices(mixed).front(), 0);
}
