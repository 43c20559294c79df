#pragma once
// Fast 3D's one-step operations on a DXF mesh, in the axes of its window (Y up, -Z forward):
// turn, move, resize, mirror, the texture flags of every face, and the merge of a second mesh.
// They change the floats of the corners (the merge shift also their hundredths); the reload
// after a save computes the rest again.
#include "tavrel/tools/mesh/dxf_mesh.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The angle in degrees, rounded to a whole number (halves to even), of `radians`.
int32_t RadiansToDegrees(float radians);
float DegreesToRadians(float degrees);

// Turns the point (p, q) about (a, b) by `angle` whole degrees, from +q towards +p. The point's
// polar angle is taken in whole degrees first, as the tool has always done.
void RotatePoint(float a, float b, float& p, float& q, int32_t angle);

enum class TurnAxis { Vertical, Horizontal, Depth }; // about Y, about X, about Z
void RotateMesh(DxfMesh& mesh, TurnAxis axis, float centreX, float centreY, float centreZ, int32_t angle);

void MoveMesh(DxfMesh& mesh, float dx, float dy, float dz);
// Scales about the file's origin, not about the mesh's middle.
void ResizeMesh(DxfMesh& mesh, float fx, float fy, float fz);

// The number of a resize box: "%" signs dropped, trimmed, rounded to whole; False when it is no number.
bool ReadResizeValue(std::string_view text, int32_t& value);

// Proportional sizes: the texts of the two other boxes when one box of the edited axis holds
// `value` (percentages: "v %"; absolute: each axis's size times the same factor). False, leaving
// the boxes alone, for an axis of size 0 or a result outside the signed 16-bit range.
bool ProportionalSizes(int32_t value, bool absolute, int editedAxis, const std::array<int32_t, 3>& sizes,
                       std::array<std::string, 3>& texts);

enum class MirrorKind { FrontBack, TopBottom }; // Z becomes -Z; Y becomes -Y
// Reverses the corner order of a face by a pattern of letters A to D naming the old corners.
void ReorderCorners(DxfFace& face, std::string_view pattern);
int32_t MirrorCornerOrder(int32_t code);
void FlipLayer(DxfLayer& layer);
void MirrorMesh(DxfMesh& mesh, MirrorKind kind);

// Bit 0 semi-transparent; a shining strength above 0 adds bit 1 and four times the strength.
int32_t TextureFlagsValue(bool semiTransparent, int32_t shining);
void SetAllTextureFlags(DxfMesh& mesh, int32_t value);

// Appends the second mesh's layers and faces; the head stays the first mesh's.
void MergeMeshes(DxfMesh& mesh, const DxfMesh& second);

// An operation's name as part of a file name: anything but letters, digits, "-" and "_" becomes
// "_".
std::string PlainOperationName(std::string_view name);

} // namespace tavrel
