/*
 * Applies Fast 3D's mesh edits in place on the corner floats and leaves each corner's hundredths
 * as they were. Every per-corner edit goes through ForEachCorner, which visits only a face's
 * clamped slots. Rotation works on one coordinate plane at a time through RotatePoint, which
 * rounds the point's polar angle to whole degrees before turning it. Mirroring negates one axis,
 * reverses each face's corner order, and flips the layers both in the list and on the faces. The
 * resize helpers only turn the dialog's texts into numbers and back.
 */
#include "tavrel/tools/mesh/fast3d_operations.h"

#include "shared/numbers.h"
#include "shared/path_text.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

constexpr float kPi = 3.1415927f;

template <typename Change> void ForEachCorner(DxfMesh& mesh, Change change) {
    for (DxfFace& face : mesh.Faces) {
        const int slots = std::clamp<int32_t>(face.CornerCount, 0, 4);
        for (int c = 0; c < slots; ++c) change(face.Corners[static_cast<size_t>(c)]);
    }
}

} // namespace

int32_t RadiansToDegrees(float radians) {
    const float degrees = radians * 180.0f / kPi;
    // For example, 0.7854 gives about 45.0001, which rounds to 45; 2.5 degrees would round to 2.
    return static_cast<int32_t>(RoundHalfEven(degrees));
}

float DegreesToRadians(float degrees) {
    return degrees * kPi / 180.0f;
}

void RotatePoint(float a, float b, float& p, float& q, int32_t angle) {
    // A point on the centre has no polar angle, and a turn of 0 degrees changes nothing.
    if ((p == a && q == b) || angle == 0) return;
    const float ap = a - p;
    const float bq = b - q;
    const float ap2 = ap * ap;
    const float bq2 = bq * bq;
    const float sum = ap2 + bq2;
    // r is the point's distance from the centre; the sign of a - p does not matter once it is
    // squared.
    const float r = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    const float dp = p - a;
    const float dq = q - b;
    int32_t polar = 0;
    // The polar angle is measured from +q towards +p. The axis cases come first, because the atan
    // quotient would otherwise divide by zero.
    if (dp == 0) {
        polar = dq < 0 ? 180 : 0;
    } else if (dq == 0) {
        polar = dp > 0 ? 90 : 270;
    } else {
        // atan only covers -90 to 90 degrees, so the signs pick the quadrant: p > 0 with q < 0
        // gives 90 to 180, both negative give 180 to 270, and p < 0 with q > 0 gives 270 to 360.
        polar = RadiansToDegrees(static_cast<float>(std::atan(static_cast<double>(dp / dq))));
        if (dp > 0 && dq < 0) polar += 180;
        if (dp < 0 && dq < 0) polar += 180;
        if (dp < 0 && dq > 0) polar += 360;
    }
    // For example, centre (0, 0) and point p = 1, q = 0 give polar 90; a turn of 90 makes 180, so
    // p becomes about 0 and q becomes -1. A point at 30.4 degrees turned by 10 lands on 40, not
    // 40.4, because the polar angle was rounded.
    const double turned = DegreesToRadians(static_cast<float>(polar + angle));
    p = static_cast<float>(a + r * std::sin(turned));
    q = static_cast<float>(b + r * std::cos(turned));
}

void RotateMesh(DxfMesh& mesh, TurnAxis axis, float centreX, float centreY, float centreZ, int32_t angle) {
    ForEachCorner(mesh, [&](DxfCorner& corner) {
        switch (axis) {
        case TurnAxis::Vertical:
            // The plane about Y is (Z, X), about X it is (Y, Z), and about Z it is (Y, X); p takes
            // the first coordinate and q the second.
            RotatePoint(centreZ, centreX, corner.Z, corner.X, angle);
            break;
        case TurnAxis::Horizontal:
            RotatePoint(centreY, centreZ, corner.Y, corner.Z, angle);
            break;
        case TurnAxis::Depth:
            RotatePoint(centreY, centreX, corner.Y, corner.X, angle);
            break;
        }
    });
}

void MoveMesh(DxfMesh& mesh, float dx, float dy, float dz) {
    ForEachCorner(mesh, [&](DxfCorner& corner) {
        corner.X += dx;
        corner.Y += dy;
        corner.Z += dz;
    });
}

void ResizeMesh(DxfMesh& mesh, float fx, float fy, float fz) {
    ForEachCorner(mesh, [&](DxfCorner& corner) {
        corner.X *= fx;
        corner.Y *= fy;
        corner.Z *= fz;
    });
}

bool ReadResizeValue(std::string_view text, int32_t& value) {
    // Every "%" is dropped wherever it stands, so "150 %" and "15%0" both read as 150, and "12.5%"
    // rounds to 12.
    std::string plain;
    for (const char c : text)
        if (c != '%') plain += c;
    double d = 0;
    if (!ReadDecimalNumber(TrimBlanks(plain), d)) return false;
    const double r = RoundHalfEven(d);
    // The range is checked before the cast, which would be undefined outside int32; value is left
    // alone on any failure.
    if (r < -2147483648.0 || r > 2147483647.0) return false;
    value = static_cast<int32_t>(r);
    return true;
}

bool ProportionalSizes(int32_t value, bool absolute, int editedAxis, const std::array<int32_t, 3>& sizes,
                       std::array<std::string, 3>& texts) {
    if (editedAxis < 0 || editedAxis > 2) return false;
    // Works on a copy so that texts changes only on success; the edited axis keeps its own text.
    std::array<std::string, 3> result = texts;
    if (!absolute) {
        for (int k = 0; k < 3; ++k)
            if (k != editedAxis) result[static_cast<size_t>(k)] = std::to_string(value) + " %";
        texts = result;
        return true;
    }
    const int32_t size = sizes[static_cast<size_t>(editedAxis)];
    if (size == 0) return false;
    // For example, sizes 200, 100 and 50 with axis 0 set to 300 give a factor of 1.5, so the other
    // boxes become 150 and 75.
    const float factor = static_cast<float>(value) / static_cast<float>(size);
    for (int k = 0; k < 3; ++k) {
        if (k == editedAxis) continue;
        const double v = RoundHalfEven(factor * static_cast<float>(sizes[static_cast<size_t>(k)]));
        // Written as a negated range test so that a NaN also fails.
        if (!(v >= -32768 && v <= 32767)) return false;
        result[static_cast<size_t>(k)] = std::to_string(static_cast<int32_t>(v));
    }
    texts = result;
    return true;
}

void ReorderCorners(DxfFace& face, std::string_view pattern) {
    // Sources are read from a copy, because a pattern such as BADC overwrites slots it still reads
    // from: new slot 0 takes old 1, 1 takes 0, 2 takes 3 and 3 takes 2. A letter outside A to D
    // leaves its slot as it was.
    const std::array<DxfCorner, 4> old = face.Corners;
    const int slots = std::clamp<int32_t>(face.CornerCount, 0, 4);
    for (int i = 0; i < slots && static_cast<size_t>(i) < pattern.size(); ++i) {
        const int from = pattern[static_cast<size_t>(i)] - 'A';
        if (from >= 0 && from < 4) face.Corners[static_cast<size_t>(i)] = old[static_cast<size_t>(from)];
    }
}

// Code 1 swaps with 4 and 2 with 3; any other code gives 0.
int32_t MirrorCornerOrder(int32_t code) {
    switch (code) {
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 1;
    default:
        return 0;
    }
}

void FlipLayer(DxfLayer& layer) {
    layer.Flipped = !layer.Flipped;
    // Codes of 0 and below are kept; codes above 0 are mirrored, so 5 becomes 0.
    if (layer.CornerOrder > 0) layer.CornerOrder = MirrorCornerOrder(layer.CornerOrder);
}

void MirrorMesh(DxfMesh& mesh, MirrorKind kind) {
    for (DxfFace& face : mesh.Faces) {
        const int slots = std::clamp<int32_t>(face.CornerCount, 0, 4);
        for (int c = 0; c < slots; ++c) {
            DxfCorner& corner = face.Corners[static_cast<size_t>(c)];
            if (kind == MirrorKind::FrontBack) corner.Z = -corner.Z;
            if (kind == MirrorKind::TopBottom) corner.Y = -corner.Y;
        }
        // Negating one axis reverses the turning sense of the corners, so the order is reversed as
        // well: a triangle swaps B and C, and a quad swaps A with B and C with D.
        if (face.IsTriangle) {
            ReorderCorners(face, "ACBB");
            // With three slots, ReorderCorners leaves slot 3 as it was, so the repeat of the new
            // third corner is set here.
            face.Corners[3] = face.Corners[2];
        } else {
            ReorderCorners(face, "BADC");
        }
    }
    for (DxfLayer& layer : mesh.Layers) FlipLayer(layer);
    // Each face carries its own layer copy, so flipping only the list would not reach the faces.
    for (DxfFace& face : mesh.Faces) FlipLayer(face.Layer);
}

int32_t TextureFlagsValue(bool semiTransparent, int32_t shining) {
    int32_t value = semiTransparent ? 1 : 0;
    // For example, semi-transparent with strength 3 gives 1 + 2 + 12 = 15; a strength of 0 or
    // below adds nothing.
    if (shining > 0) value += 2 + shining * 4;
    return value;
}

void SetAllTextureFlags(DxfMesh& mesh, int32_t value) {
    for (DxfLayer& layer : mesh.Layers) layer.TextureFlags = value;
    for (DxfFace& face : mesh.Faces) face.Layer.TextureFlags = value;
}

void MergeMeshes(DxfMesh& mesh, const DxfMesh& second) {
    if (&mesh == &second) {
        const DxfMesh copy = second; // a merge with itself: the ranges must not move under the insert
        MergeMeshes(mesh, copy);
        return;
    }
    // Bounds, middles and counts are not recomputed here.
    mesh.Layers.insert(mesh.Layers.end(), second.Layers.begin(), second.Layers.end());
    mesh.Faces.insert(mesh.Faces.end(), second.Faces.begin(), second.Faces.end());
}

std::string PlainOperationName(std::string_view name) {
    std::string plain;
    for (const char c : TrimBlanks(name)) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        // Each byte is tested on its own, so every byte of a non-ASCII character becomes a
        // separate "_"; for example, "Turn 90" gives "Turn_90".
        plain += keep ? c : '_';
    }
    return plain;
}

} // namespace tavrel
