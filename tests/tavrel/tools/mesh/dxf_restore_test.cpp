#include "tavrel/tools/mesh/dxf_restore.h"

#include <gtest/gtest.h>
#include <random>

using namespace tavrel;

namespace {

using P = std::array<int16_t, 3>;

DxfCorner C(P p) {
    return DxfCorner{p[0] / 100.0f, p[1] / 100.0f, p[2] / 100.0f, p[0], p[1], p[2]};
}

DxfFace Face(P a, P b, P c, P d, int32_t texture = 0) {
    DxfFace face;
    face.Layer = DxfLayer{texture, false, 1, 0, "TEXTUR_" + std::to_string(texture) + "_1_0"};
    face.CornerCount = 4;
    face.Corners = {C(a), C(b), C(c), C(d)};
    face.IsTriangle = face.Corners[3].SameHundredths(face.Corners[2]);
    return face;
}
DxfFace Tri(P a, P b, P c, int32_t texture = 0) {
    return Face(a, b, c, c, texture);
}

DxfMesh Mesh(std::vector<DxfFace> faces) {
    DxfMesh mesh;
    mesh.Faces = std::move(faces);
    return mesh;
}

// The pairing as a plain scan of the faces in file order, the rule the index must keep.
PairingCounts PlainScan(DxfMesh& meta, DxfMesh& strPix, DxfMesh* second, bool unsure) {
    PairingCounts counts;
    const auto tryMesh = [](DxfFace& m, DxfMesh& mesh, auto accept) {
        for (DxfFace& s : mesh.Faces) {
            if (m.Matched || s.Matched) continue;
            int matches = 0;
            bool repeat = false;
            CompareFaces(m, s, matches, repeat);
            if (accept(matches, repeat)) {
                m.Layer = s.Layer;
                m.Matched = s.Matched = true;
                return true;
            }
        }
        return false;
    };
    const auto exact = [](int matches, bool) { return matches == 4; };
    const auto loose = [](int matches, bool repeat) { return matches - (repeat ? 1 : 0) >= 2; };
    for (DxfFace& m : meta.Faces) {
        if (tryMesh(m, strPix, exact) || (second && tryMesh(m, *second, exact))) ++counts.Exact;
    }
    if (unsure)
        for (DxfFace& m : meta.Faces)
            if (!m.Matched && tryMesh(m, strPix, loose)) ++counts.Unsure;
    return counts;
}

} // namespace

TEST(DxfRestore, CompareFaces) {
    const P a{0, 0, 0}, b{100, 0, 0}, c{100, 100, 0}, d{0, 100, 0}, x{5, 5, 5}, y{6, 6, 6};
    const struct {
        DxfFace meta, strPix;
        int matches;
        bool repeat;
    } cases[] = {
        {Face(a, b, c, d), Face(a, b, c, d), 4, false},
        {Tri(a, b, c), Face(a, b, c, d), 0, false}, // a triangle never pairs with a quad
        {Face(a, b, c, d), Tri(a, b, c), 0, false},
        {Tri(a, b, c), Tri(a, b, c), 4, true},          // the repeated corner matches too
        {Tri(x, y, c), Tri(a, b, c), 2, true},          // only the third and its repeat: 2 - 1
        {Face(a, b, x, y), Face(a, b, c, d), 2, false}, // two in place: unsure
        {Face(a, x, c, y), Face(a, b, c, d), 2, false},
        {Face(a, x, y, x), Face(a, b, c, d), 1, false},
        {Face(b, c, d, a), Face(a, b, c, d), 0, false}, // the same corners from another place
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        int matches = -1;
        bool repeat = !cases[i].repeat;
        CompareFaces(cases[i].meta, cases[i].strPix, matches, repeat);
        EXPECT_EQ(matches, cases[i].matches) << i;
        EXPECT_EQ(repeat, cases[i].repeat) << i;
    }
}

TEST(DxfRestore, PairsInFileOrderOnceEach) {
    const P a{0, 0, 0}, b{100, 0, 0}, c{100, 100, 0}, d{0, 100, 0}, e{7, 7, 7}, f{8, 8, 8};
    DxfMesh meta = Mesh(
        {Face(a, b, c, d), Face(a, b, c, d), Face(a, b, e, f), Tri(a, b, c), Tri(e, f, c), Face(e, f, e, d)});
    DxfMesh strPix = Mesh(
        {Face(a, b, c, d, 1), Face(a, b, c, d, 2), Face(e, e, c, d, 3), Tri(a, b, c, 4), Tri(a, b, c, 5)});
    const PairingCounts counts = PairFaces(meta, strPix, nullptr, true);
    EXPECT_EQ(counts.Exact, 3);
    EXPECT_EQ(counts.Unsure, 1);
    std::vector<int32_t> textures;
    for (const DxfFace& face : meta.Faces) textures.push_back(face.Matched ? face.Layer.TextureNumber : -1);
    // Each export face gives its layer once, to the first face that pairs with it. The last
    // quad shares two places (its first and fourth corners) with texture 3: an unsure pair. The
    // triangle that shares only its third corner, and the quad with nothing in place, stay unpaired.
    EXPECT_EQ(textures, (std::vector<int32_t>{1, 2, -1, 4, -1, 3}));
    EXPECT_FALSE(strPix.Faces[4].Matched);
}

TEST(DxfRestore, SecondExportOnlyInTheExactPass) {
    const P a{0, 0, 0}, b{100, 0, 0}, c{100, 100, 0}, d{0, 100, 0}, e{7, 7, 7};
    DxfMesh meta = Mesh({Face(a, b, c, d), Face(a, b, c, e), Face(e, b, c, e)});
    DxfMesh strPix = Mesh({Face(a, b, c, d, 1)});
    DxfMesh second = Mesh({Face(a, b, c, e, 2), Face(e, b, c, d, 3)});
    const PairingCounts counts = PairFaces(meta, strPix, &second, true);
    EXPECT_EQ(counts.Exact, 2);
    EXPECT_EQ(counts.Unsure, 0); // the third face shares two places only with the second export
    EXPECT_EQ(meta.Faces[1].Layer.TextureNumber, 2);
    EXPECT_FALSE(meta.Faces[2].Matched);
}

TEST(DxfRestore, TheIndexPairsAsThePlainScan) {
    std::mt19937 random(28);
    for (int round = 0; round < 40; ++round) {
        // Few distinct places, so that faces share corners often.
        std::uniform_int_distribution<int> place(0, 4 + round % 6);
        const auto point = [&] {
            return P{static_cast<int16_t>(place(random)), static_cast<int16_t>(place(random) * 3), 0};
        };
        const auto faces = [&](int count, int textureBase) {
            std::vector<DxfFace> list;
            for (int i = 0; i < count; ++i) {
                const P p = point(), q = point(), r = point();
                list.push_back(random() % 3 == 0 ? Tri(p, q, r, textureBase + i)
                                                 : Face(p, q, r, point(), textureBase + i));
            }
            return list;
        };
        DxfMesh meta = Mesh(faces(60, 0)), strPix = Mesh(faces(50, 100)), second = Mesh(faces(30, 200));
        DxfMesh meta2 = meta, strPix2 = strPix, second2 = second;
        const bool merge = round % 2 == 0, unsure = round % 4 < 2;
        const PairingCounts indexed = PairFaces(meta, strPix, merge ? &second : nullptr, unsure);
        const PairingCounts plain = PlainScan(meta2, strPix2, merge ? &second2 : nullptr, unsure);
        EXPECT_EQ(indexed.Exact, plain.Exact) << round;
        EXPECT_EQ(indexed.Unsure, plain.Unsure) << round;
        EXPECT_EQ(meta.Faces, meta2.Faces) << round;
        EXPECT_EQ(strPix.Faces, strPix2.Faces) << round;
        EXPECT_EQ(second.Faces, second2.Faces) << round;
    }
}

TEST(DxfRestore, LayerListFromTheFaces) {
    DxfMesh mesh = Mesh({Tri({}, {1, 0, 0}, {2, 0, 0}, 0), Tri({}, {1, 0, 0}, {2, 0, 0}, 5),
                         Tri({}, {1, 0, 0}, {2, 0, 0}, 3), Tri({}, {1, 0, 0}, {2, 0, 0}, 5)});
    mesh.Faces[3].Layer.Name = "textur_5_1_0"; // the same name, case aside
    mesh.Layers = {DxfLayer{9, false, 1, 0, "TEXTUR_0009_1_0"}};
    RebuildLayerList(mesh);
    ASSERT_EQ(mesh.LayerCount(), 2);
    EXPECT_EQ(mesh.Layers[0].Name, "TEXTUR_5_1_0");
    EXPECT_EQ(mesh.Layers[1].Name, "TEXTUR_3_1_0");
}

TEST(DxfRestore, MovedObjectShift) {
    // The reference corner: the first corner above the one before it on every axis.
    DxfMesh meta = Mesh({Face({10, 10, 10}, {50, 5, 60}, {20, 20, 20}, {30, 30, 30})});
    DxfMesh strPix = Mesh({Face({0, 0, 0}, {10, 10, 10}, {5, 50, 5}, {-10, 0, 0})});
    EXPECT_EQ(FindReferenceCorner(meta), (std::array<int16_t, 3>{30, 30, 30}));
    EXPECT_EQ(FindReferenceCorner(Mesh({})), (std::array<int16_t, 3>{-10000, -10000, -10000}));
    std::array<int32_t, 3> shift{};
    ASSERT_TRUE(ComputeMoveShift(meta, strPix, shift));
    EXPECT_EQ(shift, (std::array<int32_t, 3>{20, 20, 20}));
    ASSERT_TRUE(ShiftMeshHundredths(strPix, shift, true));
    EXPECT_EQ(strPix.Faces[0].Corners[3], (DxfCorner{0.1f, 0.2f, 0.2f, 10, 20, 20}));

    // A shift that takes a value out of the 16-bit range is refused and changes nothing.
    DxfMesh far = Mesh({Face({32000, 0, 0}, {32700, 100, 100}, {0, 0, 0}, {0, 0, 0})});
    DxfMesh near = Mesh({Face({0, 0, 0}, {5000, -5000, 0}, {0, 0, 0}, {0, 0, 0})});
    EXPECT_FALSE(ComputeMoveShift(far, near, shift));
    const DxfMesh before = near;
    EXPECT_FALSE(ShiftMeshHundredths(near, {40000, 0, 0}, true));
    EXPECT_EQ(near.Faces, before.Faces);
}

TEST(DxfRestore, OutputBesideTheEditedFile) {
    EXPECT_EQ(RestoredFilePath("C:\\m\\obj.dxf"), "C:\\m\\obj_RE_TEX.dxf");
    EXPECT_EQ(RestoredFilePath("/home/u/a.b.dxf"), "/home/u/a.b_RE_TEX.dxf");
}
