/*
 * Checks the mesh operations behind the Fast3d window on small meshes built by hand: turning a
 * point or a whole mesh, moving and resizing only the float coordinates, reading and filling the
 * resize boxes, mirroring corners together with layer orders and flip flags, setting texture
 * flags, merging, and making file-name parts from operation names. SampleMesh gives one quad and
 * one triangle, with two layers that differ in flip flag and corner order. Each test copies or
 * rebuilds its mesh, so no state passes from one test to the next.
 */
#include "tavrel/tools/mesh/fast3d_operations.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tavrel;

namespace {

// Only the floats are set and the hundredth fields stay 0, so a comparison of whole corners sees
// only the float change.
DxfCorner At(float x, float y, float z) {
    return DxfCorner{x, y, z, 0, 0, 0};
}

DxfFace Face(std::array<DxfCorner, 4> corners, bool triangle,
             DxfLayer layer = {12, false, 1, 0, "TEXTUR_0012_1_0"}) {
    DxfFace face;
    face.Layer = std::move(layer);
    face.CornerCount = 4;
    face.Corners = corners;
    face.IsTriangle = triangle;
    return face;
}

DxfMesh SampleMesh() {
    DxfMesh mesh;
    // The triangle's own layer has order 5, which is above the range that mirrors, while the
    // quad's layer has order 1.
    mesh.Layers = {DxfLayer{12, false, 1, 0, "TEXTUR_0012_1_0"}, DxfLayer{3, true, 0, 1, "FLIPED_0003_0_1"}};
    mesh.Faces = {Face({At(1, 2, 3), At(4, 5, 6), At(7, 8, 9), At(-1, -2, -3)}, false),
                  Face({At(0.5f, 0, 1), At(2, 2, 2), At(3, 1, 0), At(3, 1, 0)}, true,
                       DxfLayer{3, true, 5, 1, "FLIPED_0003_5_1"})};
    return mesh;
}

} // namespace

TEST(Fast3dRotate, PointTurns) {
    const struct {
        float a, b, p, q;
        int32_t angle;
        float p2, q2;
    } cases[] = {
        {0, 0, 0, 1, 90, 1, -4.371139e-08f}, // the corner at X 1, Z 0 turned about Y by +90
        {0, 0, 0, 0, 90, 0, 0},              // at the centre: no move
        {5, 5, 7, 2, 0, 7, 2},               // no angle: no move
        {1, 1, 1, 3, 180, 1, -1},
        {0, 0, -2, 0, -90, -1.7484555e-07f, -2},
    };
    // Each case turns (p, q) about (a, b). The tiny non-zero results come from float sine and
    // cosine of a rounded pi/2, so they are pinned with near-equality.
    for (const auto& c : cases) {
        float p = c.p, q = c.q;
        RotatePoint(c.a, c.b, p, q, c.angle);
        EXPECT_FLOAT_EQ(p, c.p2) << c.angle;
        EXPECT_FLOAT_EQ(q, c.q2) << c.angle;
    }
    // The polar angle is taken in whole degrees first: a point at 30.4 degrees turned by 90
    // lands at 120 degrees.
    const float r = 10;
    // Trace: 30.4 degrees is taken as 30, and adding 90 gives 120 rather than 120.4. The radius of
    // 10 is kept.
    float p = r * std::sin(30.4f * 3.1415927f / 180), q = r * std::cos(30.4f * 3.1415927f / 180);
    RotatePoint(0, 0, p, q, 90);
    EXPECT_NEAR(p, r * std::sin(120 * 3.1415927 / 180), 1e-4);
    EXPECT_NEAR(q, r * std::cos(120 * 3.1415927 / 180), 1e-4);
    // 0.5 rounds to 0 and 1.5 rounds to 2, so a half goes to the even whole degree.
    EXPECT_EQ(RadiansToDegrees(0.5f * 3.1415927f / 180), 0); // half a degree rounds to even
    EXPECT_EQ(RadiansToDegrees(1.5f * 3.1415927f / 180), 2);
}

TEST(Fast3dRotate, AxesOfTheWindow) {
    // +90 degrees: about Y from +X towards +Z, about X from +Z towards +Y, about Z from +X towards +Y.
    const struct {
        TurnAxis axis;
        DxfCorner from;
        std::array<float, 3> to;
    } cases[] = {
        {TurnAxis::Vertical, At(1, 0, 0), {0, 0, 1}},
        {TurnAxis::Horizontal, At(0, 0, 1), {0, 1, 0}},
        {TurnAxis::Depth, At(1, 0, 0), {0, 1, 0}},
    };
    for (const auto& c : cases) {
        DxfMesh mesh;
        mesh.Faces = {Face({c.from, c.from, c.from, c.from}, true)};
        RotateMesh(mesh, c.axis, 0, 0, 0, 90);
        for (const DxfCorner& corner : mesh.Faces[0].Corners) {
            EXPECT_NEAR(corner.X, c.to[0], 1e-6);
            EXPECT_NEAR(corner.Y, c.to[1], 1e-6);
            EXPECT_NEAR(corner.Z, c.to[2], 1e-6);
        }
    }
    // Around a centre of its own: the centre's corner stays.
    DxfMesh mesh;
    mesh.Faces = {Face({At(2, 3, 4), At(2, 3, 5), At(2, 3, 5), At(2, 3, 5)}, true)};
    RotateMesh(mesh, TurnAxis::Vertical, 2, 3, 4, 45);
    EXPECT_EQ(mesh.Faces[0].Corners[0], At(2, 3, 4));
}

TEST(Fast3dMoveResize, ChangeTheFloatsOnly) {
    DxfMesh mesh = SampleMesh();
    // A non-zero X100 shows that MoveMesh leaves the hundredths alone: the field is still 100
    // after the move, while X becomes 1 + 2.56.
    mesh.Faces[0].Corners[0].X100 = 100;
    MoveMesh(mesh, 2.56f, -10.24f, 0);
    EXPECT_EQ(mesh.Faces[0].Corners[0], (DxfCorner{3.56f, 2 - 10.24f, 3, 100, 0, 0}));
    EXPECT_EQ(mesh.Faces[1].Corners[3].X, 3 + 2.56f); // the repeated corner moves too
    DxfMesh doubled = SampleMesh();
    // Trace: the quad's last corner (-1, -2, -3) doubles to (-2, -4, -6), and the triangle's (0.5,
    // 0, 1) doubles to (1, 0, 2).
    ResizeMesh(doubled, 2, 2, 2); // about the origin, the mesh's place included
    EXPECT_EQ(doubled.Faces[0].Corners[3], At(-2, -4, -6));
    EXPECT_EQ(doubled.Faces[1].Corners[0], At(1, 0, 2));
}

TEST(Fast3dMoveResize, ResizeBoxes) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } values[] = {{"150 %", true, 150}, {" 100%", true, 100}, {"12,5", true, 12}, {"13.5", true, 14},
                  {"%", false, 0},      {"abc", false, 0},    {"", false, 0}};
    for (const auto& c : values) {
        int32_t v = -1;
        EXPECT_EQ(ReadResizeValue(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    std::array<std::string, 3> texts = {"150", "x", "y"};
    // In percentage mode (false) the value 150 goes into the other two boxes with " %" added,
    // whatever the sizes are; the edited box is left as typed.
    ASSERT_TRUE(ProportionalSizes(150, false, 0, {1, 2, 3}, texts));
    EXPECT_EQ(texts, (std::array<std::string, 3>{"150", "150 %", "150 %"}));
    texts = {"1500", "2000", "500"};
    // In absolute mode the ratio comes from the edited axis: 1500 / 1000 = 1.5, so 2000 becomes
    // 3000 and 500 becomes 750.
    ASSERT_TRUE(ProportionalSizes(1500, true, 0, {1000, 2000, 500}, texts));
    EXPECT_EQ(texts, (std::array<std::string, 3>{"1500", "3000", "750"}));
    // A size of 0 on the edited axis, or a result out of the 16-bit range: the boxes stay.
    texts = {"5", "2000", "500"};
    // Trace: a size of 0 on axis 0 gives no ratio, and 30000 / 1000 = 30 would turn 2000 into
    // 60000, which is past 32767. Both calls return false and leave the texts as they were.
    EXPECT_FALSE(ProportionalSizes(5, true, 0, {0, 2000, 500}, texts));
    EXPECT_FALSE(ProportionalSizes(30000, true, 0, {1000, 2000, 500}, texts));
    EXPECT_EQ(texts, (std::array<std::string, 3>{"5", "2000", "500"}));
}

TEST(Fast3dMirror, CornersOrdersAndFlipsComeBackAfterTwo) {
    const DxfMesh original = SampleMesh();
    for (const MirrorKind kind : {MirrorKind::FrontBack, MirrorKind::TopBottom}) {
        DxfMesh mesh = original;
        MirrorMesh(mesh, kind);
        const DxfFace& quad = mesh.Faces[0];
        // B, A, D, C with the axis negated.
        const float sign = -1;
        // Corner 0 is the old B (4, 5, 6). X stays 4, FrontBack negates Z to -6 and TopBottom
        // negates Y to -5. Corner 2 is the old D, with X at -1.
        EXPECT_EQ(quad.Corners[0].X, 4);
        EXPECT_EQ(kind == MirrorKind::FrontBack ? quad.Corners[0].Z : quad.Corners[0].Y,
                  sign * (kind == MirrorKind::FrontBack ? 6 : 5));
        EXPECT_EQ(quad.Corners[2].X, -1);
        // A, C, B, B for the triangle.
        EXPECT_EQ(mesh.Faces[1].Corners[1].X, 3);
        EXPECT_EQ(mesh.Faces[1].Corners[3], mesh.Faces[1].Corners[2]);
        EXPECT_EQ(mesh.Faces[1].Corners[2].X, 2);
        // Orders 1 to 4 mirror, 0 stays, a code above 4 becomes 0; the flags stay.
        EXPECT_EQ(quad.Layer, (DxfLayer{12, true, 4, 0, "TEXTUR_0012_1_0"}));
        EXPECT_EQ(mesh.Faces[1].Layer.CornerOrder, 0);
        EXPECT_FALSE(mesh.Faces[1].Layer.Flipped);
        EXPECT_EQ(mesh.Layers[1].CornerOrder, 0);
        EXPECT_EQ(BuildLayerName(quad.Layer), "FLIPED_0012_4_0");
        // A second mirror gives back the whole quad. The triangle's corners return, but its order
        // stays 0, which is why only its corners and its flip flag are compared.
        MirrorMesh(mesh, kind);
        EXPECT_EQ(mesh.Faces[0], original.Faces[0]);
        EXPECT_EQ(mesh.Faces[1].Corners, original.Faces[1].Corners);
        EXPECT_EQ(mesh.Layers[0], original.Layers[0]);
        EXPECT_TRUE(mesh.Faces[1].Layer.Flipped);
    }
    const int32_t mirrored[] = {0, 4, 3, 2, 1, 0, 0};
    for (int32_t code = 0; code <= 6; ++code) EXPECT_EQ(MirrorCornerOrder(code), mirrored[code]) << code;
    DxfLayer negative{1, false, -2, 0, ""};
    FlipLayer(negative);
    EXPECT_EQ(negative.CornerOrder, -2); // only codes above 0 are mirrored
}

TEST(Fast3dTextureFlags, EveryLayerAndFaceTakesTheValue) {
    EXPECT_EQ(TextureFlagsValue(true, 3), 15);
    EXPECT_EQ(TextureFlagsValue(false, 0), 0);
    EXPECT_EQ(TextureFlagsValue(true, 0), 1);
    EXPECT_EQ(TextureFlagsValue(false, 31), 126);
    DxfMesh mesh = SampleMesh();
    // Both the layer list and each face's own copy of a layer take the value, so both loops are
    // needed.
    SetAllTextureFlags(mesh, 15);
    for (const DxfLayer& layer : mesh.Layers) EXPECT_EQ(layer.TextureFlags, 15);
    for (const DxfFace& face : mesh.Faces) EXPECT_EQ(face.Layer.TextureFlags, 15);
}

TEST(Fast3dMerge, AppendsLayersAndFaces) {
    DxfMesh mesh = SampleMesh();
    mesh.Header = {{"0", "SECTION"}};
    DxfMesh second = SampleMesh();
    second.Header = {{"0", "OTHER"}};
    // Merging a mesh into itself doubles both the faces and the layers.
    MergeMeshes(mesh, mesh);
    EXPECT_EQ(mesh.FaceCount(), 4);
    EXPECT_EQ(mesh.LayerCount(), 4);
    MergeMeshes(mesh, second);
    EXPECT_EQ(mesh.FaceCount(), 6);
    EXPECT_EQ(mesh.Header.size(), 1u);
    EXPECT_EQ(mesh.Faces[5], second.Faces[1]);
}

TEST(Fast3dNames, OperationNamesArePlain) {
    // The expected names show that leading and trailing spaces are dropped and that each space,
    // slash, colon, asterisk, backslash and dot becomes an underscore.
    EXPECT_EQ(PlainOperationName("Rotated"), "Rotated");
    EXPECT_EQ(PlainOperationName(" Moved / re:sized* "), "Moved___re_sized_");
    EXPECT_EQ(PlainOperationName("a\\b.c"), "a_b_c");
}
